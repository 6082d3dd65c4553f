// The report designer: its window, the undo history, the queries and saving.
#include "reports/report_designer.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/foundation/program_files.h"
#include "core/data_module/rights.h"
#include "data/data_error.h"
#include "data/query.h"
#include "reports/p_repmodul.h"
#include "reports/report_engine.h"
#include "reports/report_layout_fit.h"
#include "reports/report_query_panel.h"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QToolBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

// The order of this list is the order of the "Add band" menu; each entry becomes one menu action
// that calls addBand with that type.
const BandType kBandTypes[] = {BandType::Title, BandType::PageHeader, BandType::ColumnHeader, BandType::GroupHeader,
                               BandType::Data,  BandType::GroupFooter, BandType::Summary,     BandType::PageFooter};
// The paper names the Paper combo offers; pageChanged copies the chosen text as it stands into
// PageSetup::size.
const char* const kPapers[] = {"A4", "A5", "Letter", "Legal", "Custom"};

// Every millimetre box in the designer comes from here. Keyboard tracking is off, so valueChanged
// fires when typing is finished (Enter, focus loss or the arrows), not once per keystroke. Without
// it, typing "125" into the band height would call setBandHeight for 1, 12 and 125.
QDoubleSpinBox* spin(QWidget* parent, double min, double max)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

}  // namespace

// m_saved starts as a copy of the layout as loaded, so done() asks about saving only for changes
// made in this window. The widgets are built and connected first; fillFieldList and rebuild run
// last, once every control they fill exists.
Tf_design::Tf_design(Report& report, QWidget* parent) : QDialog(parent), m_report(report), m_saved(report.layout)
{
    setObjectName(QStringLiteral("Tf_design"));
    setWindowTitle(report.fileName.isEmpty() ? QStringLiteral("Designer")
                                             : QStringLiteral("Designer - %1").arg(report.fileName));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 800);

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // Both are filtered because key events reach the view itself, while mouse and drag-and-drop
    // events reach its viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        // While the designer fills the scene itself it sets m_updating, so those selection changes
        // are not fed back as if the user had made them.
        if (!m_updating)
            syncSelectionFromScene();
    });

    // Tools above the layout: editing, grid and zoom. A tool bar folds what does not fit
    // behind its extension button, so the designer fits a small screen.
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(QStringLiteral("Undo"), this, [this] { undo(); });
    tools->addAction(QStringLiteral("Redo"), this, [this] { redo(); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("Cut"), this, [this] { cutSelected(); });
    tools->addAction(QStringLiteral("Copy"), this, [this] { copySelected(); });
    tools->addAction(QStringLiteral("Paste"), this, [this] { paste(); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("Align left"), this, [this] { alignSelected(AlignEdge::Left); });
    tools->addAction(QStringLiteral("Align right"), this, [this] { alignSelected(AlignEdge::Right); });
    tools->addAction(QStringLiteral("Align top"), this, [this] { alignSelected(AlignEdge::Top); });
    tools->addAction(QStringLiteral("Align bottom"), this, [this] { alignSelected(AlignEdge::Bottom); });
    tools->addAction(QStringLiteral("Same size"), this, [this] { sameSizeSelected(); });
    tools->addSeparator();
    m_snapBox = new QCheckBox(QStringLiteral("Snap to grid"), this);
    m_snapBox->setChecked(true);
    tools->addWidget(m_snapBox);
    m_zoomBox = new QComboBox(this);
    // Each item stores its factor as data, so 150% is kept as 1.5 and passed to setZoom as it
    // stands.
    for (int percent : {50, 75, 100, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 is 100%. It is set before the zoom box is connected, so no setZoom call happens
    // while the window is built.
    m_zoomBox->setCurrentIndex(2);
    tools->addWidget(m_zoomBox);
    auto* left = new QVBoxLayout;
    left->addWidget(tools);
    left->addWidget(m_view, 1);

    // The side: bands, page, object properties, fields, queries.
    auto* bandRow = new QHBoxLayout;
    auto* addBandBtn = new QPushButton(QStringLiteral("Add band"), this);
    addBandBtn->setObjectName(QStringLiteral("addBand"));
    // "Add band" asks which band each time.
    m_bandMenu = new QMenu(addBandBtn);
    for (BandType t : kBandTypes)
        m_bandMenu->addAction(bandTypeName(t), this, [this, t] { addBand(t); });
    addBandBtn->setMenu(m_bandMenu);
    auto* removeBandBtn = new QPushButton(QStringLiteral("Remove band"), this);
    bandRow->addWidget(addBandBtn);
    bandRow->addWidget(removeBandBtn);

    auto* objRow = new QHBoxLayout;
    const struct { const char* caption; ObjectKind kind; } adds[] = {
        {"Text", ObjectKind::Text}, {"Picture", ObjectKind::Picture}, {"Line", ObjectKind::Line},
        {"Rectangle", ObjectKind::Rect}};
    for (const auto& a : adds) {
        auto* b = new QPushButton(QString::fromLatin1(a.caption), this);
        b->setObjectName(QStringLiteral("add") + QString::fromLatin1(a.caption));
        const ObjectKind kind = a.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] {
            // New objects go into the selected band, else into the last band. When the layout has
            // no band at all, the index passed is -1.
            addObjectInFreeSpace(m_band >= 0 ? m_band : int(m_report.layout.bands.size()) - 1, kind);
        });
        objRow->addWidget(b);
    }
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    objRow->addWidget(del);

    auto* bandForm = new QFormLayout;
    // Band heights are limited to 0 through 1000 mm.
    m_bandHeight = spin(this, 0, 1000);
    m_bandHeight->setObjectName(QStringLiteral("bandHeight"));
    m_bandDataset = new QLineEdit(this);
    m_bandCondition = new QLineEdit(this);
    m_bandCondition->setPlaceholderText(QStringLiteral("frxpatdet.\"MARAD\""));
    bandForm->addRow(QStringLiteral("Band height"), m_bandHeight);
    bandForm->addRow(QStringLiteral("Band data"), m_bandDataset);
    bandForm->addRow(QStringLiteral("Group condition"), m_bandCondition);

    auto* pageForm = new QFormLayout;
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const char* p : kPapers)
        m_paper->addItem(QLatin1String(p));
    m_paperWidth = spin(this, 20, 2000);
    m_paperHeight = spin(this, 20, 2000);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    auto* paperSize = new QHBoxLayout;
    paperSize->addWidget(m_paperWidth);
    paperSize->addWidget(m_paperHeight);
    auto* margins = new QHBoxLayout;
    // Taken by reference, so the four boxes are stored in m_margins. Their order (left, top,
    // right, bottom) matches the tooltips below and the reads in pageChanged. The " mm" suffix is
    // dropped because the row label carries the unit.
    for (QDoubleSpinBox*& m : m_margins) {
        m = spin(this, 0, 200);
        m->setSuffix(QString());
        margins->addWidget(m);
    }
    m_margins[0]->setToolTip(QStringLiteral("Left"));
    m_margins[1]->setToolTip(QStringLiteral("Top"));
    m_margins[2]->setToolTip(QStringLiteral("Right"));
    m_margins[3]->setToolTip(QStringLiteral("Bottom"));
    pageForm->addRow(QStringLiteral("Paper"), m_paper);
    pageForm->addRow(QStringLiteral("Size"), paperSize);
    pageForm->addRow(QStringLiteral("Orientation"), m_orientation);
    pageForm->addRow(QStringLiteral("Margins (l t r b, mm)"), margins);

    auto* form = new QFormLayout;
    m_text = new QPlainTextEdit(this);
    m_text->setMaximumHeight(90);
    m_font = new QFontComboBox(this);
    m_size = new QDoubleSpinBox(this);
    m_size->setRange(4, 72);
    m_bold = new QCheckBox(QStringLiteral("Bold"), this);
    m_italic = new QCheckBox(QStringLiteral("Italic"), this);
    m_align = new QComboBox(this);
    // The first item is an empty text; choosing it passes an empty string to setSelectedAlignment.
    m_align->addItems({QString(), QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                       QStringLiteral("justify")});
    m_direction = new QComboBox(this);
    m_direction->addItems({QStringLiteral("auto"), QStringLiteral("rtl"), QStringLiteral("ltr")});
    m_frame = new QLineEdit(this);
    m_frame->setPlaceholderText(QStringLiteral("all, or l t r b"));
    m_format = new QLineEdit(this);
    m_format->setPlaceholderText(QStringLiteral("dd/MM/yyyy, #,##0.00"));
    m_format->setObjectName(QStringLiteral("format"));
    m_frame->setObjectName(QStringLiteral("frame"));
    m_bandDataset->setObjectName(QStringLiteral("bandData"));
    m_bandCondition->setObjectName(QStringLiteral("groupCondition"));
    m_stretch = new QCheckBox(QStringLiteral("Stretch: the band grows to fit the text"), this);
    m_stretch->setObjectName(QStringLiteral("stretch"));
    auto* styles = new QHBoxLayout;
    styles->addWidget(m_size);
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    form->addRow(QStringLiteral("Text"), m_text);
    form->addRow(QStringLiteral("Font"), m_font);
    form->addRow(QString(), styles);
    form->addRow(QStringLiteral("Alignment"), m_align);
    form->addRow(QStringLiteral("Direction"), m_direction);
    form->addRow(QStringLiteral("Frame"), m_frame);
    form->addRow(QStringLiteral("Format"), m_format);
    form->addRow(QString(), m_stretch);

    m_fields = new FieldTree(this);
    m_fields->setHeaderLabel(QStringLiteral("Data"));

    auto* layoutPage = new QWidget(this);
    auto* layoutSide = new QVBoxLayout(layoutPage);
    layoutSide->addLayout(bandRow);
    layoutSide->addLayout(bandForm);
    layoutSide->addLayout(objRow);
    layoutSide->addLayout(form);
    layoutSide->addWidget(m_fields, 1);
    auto* pagePage = new QWidget(this);
    auto* pageSide = new QVBoxLayout(pagePage);
    pageSide->addLayout(pageForm);
    pageSide->addStretch();
    m_queries = new QueryPanel(*this, this);
    auto* tabs = m_tabs = new QTabWidget(this);
    tabs->addTab(layoutPage, QStringLiteral("Layout"));
    tabs->addTab(pagePage, QStringLiteral("Page"));
    tabs->addTab(m_queries, QStringLiteral("Queries"));

    auto* bottom = new QHBoxLayout;
    auto* previewBtn = new QPushButton(QStringLiteral("Preview"), this);
    auto* saveBtn = new QPushButton(QStringLiteral("Save"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {previewBtn, saveBtn, closeBtn, addBandBtn, removeBandBtn, del})
        b->setAutoDefault(false);
    bottom->addWidget(previewBtn);
    bottom->addStretch();
    bottom->addWidget(saveBtn);
    bottom->addWidget(closeBtn);
    auto* side = new QVBoxLayout;
    side->addWidget(tabs, 1);
    side->addLayout(bottom);

    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 3);
    panes->addLayout(side, 1);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addWidget(m_status);
    // Enter finishes the field it is typed in; no button of the designer is pressed by it.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Each tab change runs commitEditors, the same step that Enter, preview, save and close take
    // first.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { commitEditors(); });
    // Drops must be accepted on the viewport too, because that is the widget the drag events
    // reach.
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);

    connect(removeBandBtn, &QPushButton::clicked, this, [this] { removeBand(m_band); });
    connect(del, &QPushButton::clicked, this, &Tf_design::deleteSelected);
    connect(previewBtn, &QPushButton::clicked, this, &Tf_design::preview);
    connect(saveBtn, &QPushButton::clicked, this, &Tf_design::save);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_snapBox, &QCheckBox::toggled, this, &Tf_design::setSnapToGrid);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
            [this] { setZoom(m_zoomBox->currentData().toDouble()); });
    // Changes made while the form is being filled (m_updating), or while no band is selected, do
    // not reach the layout.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (!m_updating && m_band >= 0)
            setBandHeight(m_band, h);
    });
    // These line edits answer only editingFinished (Enter or focus loss), so setting their text in
    // code does not call the setter. That is why they need no m_updating check.
    connect(m_bandDataset, &QLineEdit::editingFinished, this, [this] {
        if (m_band >= 0)
            setBandDataset(m_band, m_bandDataset->text());
    });
    connect(m_bandCondition, &QLineEdit::editingFinished, this, [this] {
        if (m_band >= 0)
            setBandCondition(m_band, m_bandCondition->text());
    });
    // Starts from a copy of the current page, so any PageSetup field the form does not show keeps
    // its value. askToScale is asked only when scaling is offered and the printable width moves by
    // more than 0.05 mm. For example, 190.00 to 190.04 differs by 0.04, so nothing is asked and
    // the objects are not scaled.
    const auto pageChanged = [this](bool offerToScale) {
        if (m_updating)
            return;
        PageSetup p = m_report.layout.page;
        p.size = m_paper->currentText();
        p.width = m_paperWidth->value();
        p.height = m_paperHeight->value();
        p.landscape = m_orientation->currentIndex() == 1;
        p.left = m_margins[0]->value();
        p.top = m_margins[1]->value();
        p.right = m_margins[2]->value();
        p.bottom = m_margins[3]->value();
        const double from = printableWidth(m_report.layout.page), to = printableWidth(p);
        setPageSetup(p, offerToScale && qAbs(from - to) > 0.05 && askToScale(from, to));
    };
    // A new paper or orientation offers to fit the objects to the new width.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [pageChanged] { pageChanged(true); });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [pageChanged] { pageChanged(true); });
    // Size and margin edits apply the new page without offering to scale the objects.
    for (QDoubleSpinBox* s : {m_paperWidth, m_paperHeight, m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        connect(s, &QDoubleSpinBox::valueChanged, this, [pageChanged] { pageChanged(false); });
    // Every keystroke in the text box is passed to the selected object.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating)
            setSelectedText(m_text->toPlainText());
    });
    // Any one of the four font controls sends the whole font as the controls show it: family,
    // size, bold and italic.
    const auto fontChanged = [this] {
        if (!m_updating)
            setSelectedFont(m_font->currentFont().family(), m_size->value(), m_bold->isChecked(), m_italic->isChecked());
    };
    connect(m_font, &QFontComboBox::currentFontChanged, this, fontChanged);
    connect(m_size, &QDoubleSpinBox::valueChanged, this, fontChanged);
    connect(m_bold, &QCheckBox::toggled, this, fontChanged);
    connect(m_italic, &QCheckBox::toggled, this, fontChanged);
    connect(m_align, &QComboBox::currentTextChanged, this, [this](const QString& a) {
        if (!m_updating)
            setSelectedAlignment(a);
    });
    connect(m_direction, &QComboBox::currentTextChanged, this, [this](const QString& d) {
        if (!m_updating)
            setSelectedDirection(d);
    });
    connect(m_frame, &QLineEdit::editingFinished, this, [this] { setSelectedFrame(m_frame->text()); });
    connect(m_format, &QLineEdit::editingFinished, this, [this] { setSelectedFormat(m_format->text()); });
    connect(m_stretch, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            setSelectedStretch(on);
    });
    // Only child items whose UserRole data is true are fields. The parent's text is taken as the
    // dataset and the item's text as the field. A memo field also turns on stretch when the
    // selected object is a text object.
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item->parent() && item->data(0, Qt::UserRole).toBool()) {
            insertField(item->parent()->text(0), item->text(0));
            if (FieldTree::isMemo(item) && selected() && selected()->kind == ObjectKind::Text)
                setSelectedStretch(true);
        }
    });

    fillFieldList();
    rebuild();
}

// The selectionChanged lambda captures this. Disconnecting stops deletions in the scene from
// calling syncSelectionFromScene on a designer that is being destroyed.
Tf_design::~Tf_design()
{
    // The scene empties itself after this object is gone; its selection no longer matters.
    m_scene->disconnect(this);
}

const ReportTemplate& Tf_design::layout() const { return m_report.layout; }

// Returns null for any reference outside the bands or their objects, so a -1 band or object gives
// null. The pointer points into the layout's vectors and is valid only until those change.
ReportObject* Tf_design::objectAt(const ObjectRef& r)
{
    auto& bands = m_report.layout.bands;
    if (r.band < 0 || r.band >= bands.size() || r.object < 0 || r.object >= bands[r.band].objects.size())
        return nullptr;
    return &bands[r.band].objects[r.object];
}

// Null when no band or no object is selected (either index is -1), or when the indices no longer
// exist.
ReportObject* Tf_design::selected() { return objectAt({m_band, m_object}); }

// With snapping on, v rounds to the nearest multiple of GridStep. With it off, v rounds to a
// tenth: 12.347 becomes qRound(123.47) = 123, which gives 12.3.
double Tf_design::snapped(double v) const
{
    if (m_snap)
        return qRound(v / GridStep) * GridStep;
    return qRound(v * 10) / 10.0;  // the mouse is no finer than a tenth of a millimetre
}

// Shows a warning box in the user's language, titled with the window title.
void Tf_design::warn(const QString& arabic, const QString& english)
{
    core::message(this, QMessageBox::Warning, windowTitle(), core::isEnglishUser() ? english : arabic);
}

// Must be called before the layout changes, because it stores the state to go back to. Only the
// last 100 states are kept: the oldest is dropped. A new change empties the redo list, since those
// states no longer follow from the current one.
void Tf_design::remember()
{
    m_history.push_back(m_report.layout);
    if (m_history.size() > 100)
        m_history.removeFirst();
    m_future.clear();
}

namespace {

// Keeps the selection to objects that still exist after the layout was swapped.
void dropMissing(QVector<ObjectRef>& sel, const ReportTemplate& t)
{
    // Erase-remove keeps only references whose band and object indices exist in t.
    sel.erase(std::remove_if(sel.begin(), sel.end(),
                             [&t](const ObjectRef& r) {
                                 return r.band < 0 || r.band >= t.bands.size() || r.object < 0
                                        || r.object >= t.bands[r.band].objects.size();
                             }),
              sel.end());
}

}  // namespace

// Undo and redo are the same step with the two lists swapped: the state left behind goes onto the
// other list.
void Tf_design::undo() { stepThrough(m_history, m_future); }

// Takes the latest state from m_future and pushes the current one onto m_history.
void Tf_design::redo() { stepThrough(m_future, m_history); }

void Tf_design::stepThrough(QVector<ReportTemplate>& from, QVector<ReportTemplate>& to)
{
    // Steps that changed nothing (a move onto the grid the object already stood on) are
    // passed over, so every undo and redo takes back or brings back something.
    while (!from.isEmpty() && from.last() == m_report.layout)
        from.removeLast();
    // Nothing to step to, so the layout and the other list stay as they were.
    if (from.isEmpty())
        return;
    // With history [A, B] and B equal to the current layout, B is passed over. The current layout
    // then goes onto the other list and A becomes the layout.
    to.push_back(m_report.layout);
    m_report.layout = from.takeLast();
    // The restored layout may have fewer bands. A band index past its end is cleared before
    // selected() reads it.
    if (m_band >= m_report.layout.bands.size())
        m_band = -1;
    // selected() is null when the band was just cleared or the object no longer exists, so the
    // object index is reset too.
    if (!selected())
        m_object = -1;
    dropMissing(m_selection, m_report.layout);
    // The scene, the field list and the query panel are rebuilt, since the restored layout carries
    // its own bands and queries.
    rebuild();
    fillFieldList();
    m_queries->reload();
}

void Tf_design::keyPressEvent(QKeyEvent* event)
{
    // Enter is consumed here and never reaches QDialog's own handling, so it only commits what is
    // being typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commitEditors();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tf_design::say(const QString& arabic, const QString& english)
{
    // The message stays in the status bar for 8000 ms (8 seconds).
    m_status->showMessage(core::isEnglishUser() ? english : arabic, 8000);
}

bool Tf_design::mayChangeQueries()
{
    // Only users with the administration right may change queries; everyone else gets a warning
    // and false.
    if (core::currentUserRights().administration)
        return true;
    warn(QStringLiteral("تعديل الاستعلامات يحتاج إلى صلاحية الإدارة"),
         QStringLiteral("Changing queries needs the administration right"));
    return false;
}

// An index of -1 adds a new query, an index inside the list replaces that query, and an index at
// or past the end is refused. Every refusal returns false before remember, so a failed attempt
// leaves neither a change nor an undo step.
bool Tf_design::applyQuery(int index, const ReportQuery& query)
{
    if (!mayChangeQueries())
        return false;
    QVector<ReportQuery>& queries = m_report.layout.queries;
    ReportQuery q = query;
    q.name = q.name.trimmed();
    if (index >= queries.size())
        return false;
    if (q.name.isEmpty()) {
        warn(QStringLiteral("أعط الاستعلام اسماً"), QStringLiteral("Give the query a name"));
        return false;
    }
    // Names compare without case against every other query. With queries "Patients" and "Visits",
    // applying "visits " at index 0 trims to "visits", matches entry 1 and is refused.
    for (int i = 0; i < queries.size(); ++i)
        if (i != index && queries[i].name.compare(q.name, Qt::CaseInsensitive) == 0) {
            warn(QStringLiteral("يوجد استعلام بالاسم %1").arg(q.name),
                 QStringLiteral("There is already a query named %1").arg(q.name));
            return false;
        }
    // Stored only once it ran.
    try {
        // The query is opened against the report's current views, so a query that cannot run is
        // never stored.
        openTemplateQuery(q, m_report.views());
    } catch (const data::DataError& e) {
        warn(QStringLiteral("لم يعمل الاستعلام %1:\n%2").arg(q.name, e.message()),
             QStringLiteral("The query %1 did not run:\n%2").arg(q.name, e.message()));
        return false;
    } catch (const ReportError& e) {
        warn(QStringLiteral("لم يعمل الاستعلام %1:\n%2").arg(q.name, e.message()),
             QStringLiteral("The query %1 did not run:\n%2").arg(q.name, e.message()));
        return false;
    }
    // The undo step is recorded only after the query ran, just before the list changes.
    remember();
    if (index < 0)
        queries.push_back(q);
    else
        queries[index] = q;
    fillFieldList();
    return true;
}

bool Tf_design::renameQuery(int index, const QString& name)
{
    QVector<ReportQuery>& queries = m_report.layout.queries;
    // A name that is the same once trimmed is not applied. Otherwise applyQuery trims it, checks
    // the rights and duplicates, and runs the query again under its new name.
    if (index < 0 || index >= queries.size() || queries[index].name == name.trimmed())
        return false;
    ReportQuery q = queries[index];
    q.name = name;
    return applyQuery(index, q);
}

bool Tf_design::removeQuery(int index)
{
    // The index is checked before the rights, so an index out of range returns false without a
    // warning.
    if (index < 0 || index >= m_report.layout.queries.size() || !mayChangeQueries())
        return false;
    remember();
    m_report.layout.queries.removeAt(index);
    fillFieldList();
    return true;
}

void Tf_design::preview()
{
    // Editors are committed first, so the preview shows what was just typed. Data and report
    // errors become a warning and leave the designer open.
    commitEditors();
    try {
        m_report.showPreview(this);
    } catch (const data::DataError& e) {
        warn(QStringLiteral("تعذرت المعاينة:\n%1").arg(e.message()),
             QStringLiteral("The preview cannot be shown:\n%1").arg(e.message()));
    } catch (const ReportError& e) {
        warn(QStringLiteral("تعذرت المعاينة:\n%1").arg(e.message()),
             QStringLiteral("The preview cannot be shown:\n%1").arg(e.message()));
    }
}

bool Tf_design::save()
{
    commitEditors();
    const QStringList untested = m_queries->untestedQueries();
    // Untested query edits only warn. Saving goes on with the query text that last ran.
    if (!untested.isEmpty())
        warn(QStringLiteral("لم تجرَّب تعديلات الاستعلامات %1 بنجاح، فتُحفظ بآخر نص عمل. النص المكتوب باقٍ في المحرر.")
                 .arg(untested.join(QStringLiteral(", "))),
             QStringLiteral("The changes to the queries %1 did not run, so they are saved as they last worked. "
                            "What you typed stays in the editor.")
                 .arg(untested.join(QStringLiteral(", "))));
    QString path = m_report.fileName;
    // When the template has no file yet, the user chooses one. A trimmed title of " Visits "
    // proposes "Visits.fr3", and an empty title proposes "template.fr3".
    if (path.isEmpty()) {
        // A template that belongs to no file is proposed in the user's documents.
        const QString name = m_report.layout.title.trimmed().isEmpty() ? QStringLiteral("template")
                                                                        : m_report.layout.title.trimmed();
        QFileDialog dlg(this, QStringLiteral("Save template"),
                        documentsFolder());
        dlg.selectFile(name + QStringLiteral(".fr3"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(QStringLiteral("Templates (*.fr3 *.rtm)"));
        dlg.setDefaultSuffix(QStringLiteral("fr3"));
        // Cancelling, or accepting with no file selected, returns false, and nothing is written.
        if (core::showModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        path = dlg.selectedFiles().first();
    }
    path = core::writablePath(path, Trepmodul::programFolder());  // shipped templates stay as they came
    try {
        // When saving fails, the error is shown and false is returned. fileName and m_saved stay
        // unchanged, so the template still counts as unsaved.
        m_report.layout.save(path);
    } catch (const ReportError& e) {
        core::message(this, QMessageBox::Warning, windowTitle(), e.message());
        return false;
    }
    m_report.fileName = path;
    // After a successful save, m_saved matches the layout, so done() closes without asking.
    m_saved = m_report.layout;
    setWindowTitle(QStringLiteral("Designer - %1").arg(path));
    const QString where = QDir::toNativeSeparators(path);
    say(QStringLiteral("حُفظ القالب في %1").arg(where), QStringLiteral("Saved to %1").arg(where));
    return true;
}

// Every way of closing passes through here, including the Close button's accept. Editors are
// committed first, so text still being typed counts as a change.
void Tf_design::done(int result)
{
    commitEditors();
    // Untested query edits trigger the question even when the layout itself equals what was saved.
    if (m_report.layout != m_saved || !m_queries->untestedQueries().isEmpty()) {
        const bool english = core::isEnglishUser();
        const QMessageBox::StandardButton answer = core::message(
            this, QMessageBox::Question, windowTitle(),
            english ? QStringLiteral("The template has changes that are not saved. Save them?")
                    : QStringLiteral("في القالب تعديلات لم تُحفظ. هل تريد حفظها؟"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        // Cancel, or dismissing the question, keeps the designer open. A Save that fails or is
        // cancelled also keeps it open; only Discard or a good save closes it.
        if (answer != QMessageBox::Save && answer != QMessageBox::Discard)
            return;
        if (answer == QMessageBox::Save && !save())
            return;
    }
    QDialog::done(result);
}

}  // namespace reports
