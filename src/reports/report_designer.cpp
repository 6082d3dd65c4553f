// The report designer.
#include "reports/report_designer.h"

#include "core/modal.h"
#include "reports/p_repmodul.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

constexpr double kCaption = 5.0;  // millimetres of the band's caption strip
constexpr double kSnap = 0.5;

double snap(double v) { return qRound(v / kSnap) * kSnap; }

// An object on the layout: moved by dragging, resized by dragging its lower right corner.
class ObjectItem : public QGraphicsRectItem {
public:
    ObjectItem(Tf_design* designer, int band, int object, const QRectF& rect, const QRectF& limits)
        : QGraphicsRectItem(rect), m_designer(designer), m_band(band), m_object(object), m_limits(limits)
    {
        setFlags(ItemIsSelectable | ItemIsMovable);
        setPen(QPen(Qt::darkBlue, 0, Qt::DashLine));
        setBrush(QColor(220, 230, 255, 90));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        const QRectF r = rect();
        m_resizing = (r.bottomRight() - e->pos()).manhattanLength() < 8;
        m_designer->selectObject(m_band, m_object);
        if (m_resizing) {
            e->accept();
            return;
        }
        QGraphicsRectItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (m_resizing) {
            QRectF r = rect();
            r.setBottomRight(QPointF(qMax(r.left() + 3, e->pos().x()), qMax(r.top() + 3, e->pos().y())));
            setRect(r);
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsRectItem::mouseReleaseEvent(e);
        const QRectF r = rect().translated(pos());
        const QRectF mm((r.left() - m_limits.left()) / Tf_design::Scale, (r.top() - m_limits.top()) / Tf_design::Scale,
                        r.width() / Tf_design::Scale, r.height() / Tf_design::Scale);
        m_designer->objectGeometryChanged(m_band, m_object, mm);
    }

private:
    Tf_design* m_designer;
    int m_band, m_object;
    QRectF m_limits;
    bool m_resizing = false;
};

const BandType kBandTypes[] = {BandType::Title, BandType::PageHeader, BandType::ColumnHeader, BandType::GroupHeader,
                               BandType::Data,  BandType::GroupFooter, BandType::Summary,     BandType::PageFooter};

}  // namespace

Tf_design::Tf_design(Report& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("Tf_design"));
    setWindowTitle(report.fileName.isEmpty() ? QStringLiteral("Designer")
                                             : QStringLiteral("Designer - %1").arg(report.fileName));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 800);

    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* side = new QVBoxLayout;
    auto* bandRow = new QHBoxLayout;
    m_bandType = new QComboBox(this);
    for (BandType t : kBandTypes)
        m_bandType->addItem(bandTypeName(t), int(t));
    auto* addBandBtn = new QPushButton(QStringLiteral("Add band"), this);
    auto* removeBandBtn = new QPushButton(QStringLiteral("Remove band"), this);
    bandRow->addWidget(m_bandType);
    bandRow->addWidget(addBandBtn);
    bandRow->addWidget(removeBandBtn);
    side->addLayout(bandRow);

    auto* objRow = new QHBoxLayout;
    const struct { const char* caption; ObjectKind kind; } adds[] = {
        {"Text", ObjectKind::Text}, {"Picture", ObjectKind::Picture}, {"Line", ObjectKind::Line},
        {"Rectangle", ObjectKind::Rect}};
    for (const auto& a : adds) {
        auto* b = new QPushButton(QString::fromLatin1(a.caption), this);
        const ObjectKind kind = a.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] {
            const int band = m_band >= 0 ? m_band : int(m_report.layout.bands.size()) - 1;
            if (band >= 0)
                addObject(band, kind, QRectF(2, 1, kind == ObjectKind::Line ? 60 : 40, kind == ObjectKind::Line ? 0 : 6));
        });
        objRow->addWidget(b);
    }
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    objRow->addWidget(del);
    side->addLayout(objRow);

    auto* form = new QFormLayout;
    m_bandDataset = new QLineEdit(this);
    m_text = new QPlainTextEdit(this);
    m_text->setMaximumHeight(90);
    m_font = new QFontComboBox(this);
    m_size = new QDoubleSpinBox(this);
    m_size->setRange(4, 72);
    m_bold = new QCheckBox(QStringLiteral("Bold"), this);
    m_italic = new QCheckBox(QStringLiteral("Italic"), this);
    m_align = new QComboBox(this);
    m_align->addItems({QString(), QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                       QStringLiteral("justify")});
    m_direction = new QComboBox(this);
    m_direction->addItems({QStringLiteral("auto"), QStringLiteral("rtl"), QStringLiteral("ltr")});
    m_frame = new QLineEdit(this);
    m_frame->setPlaceholderText(QStringLiteral("all, or l t r b"));
    m_format = new QLineEdit(this);
    m_format->setPlaceholderText(QStringLiteral("dd/MM/yyyy, #,##0.00"));
    auto* styles = new QHBoxLayout;
    styles->addWidget(m_size);
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    form->addRow(QStringLiteral("Band data"), m_bandDataset);
    form->addRow(QStringLiteral("Text"), m_text);
    form->addRow(QStringLiteral("Font"), m_font);
    form->addRow(QString(), styles);
    form->addRow(QStringLiteral("Alignment"), m_align);
    form->addRow(QStringLiteral("Direction"), m_direction);
    form->addRow(QStringLiteral("Frame"), m_frame);
    form->addRow(QStringLiteral("Format"), m_format);
    side->addLayout(form);

    m_fields = new QTreeWidget(this);
    m_fields->setHeaderLabel(QStringLiteral("Data"));
    side->addWidget(m_fields, 1);

    auto* bottom = new QHBoxLayout;
    auto* undoBtn = new QPushButton(QStringLiteral("Undo"), this);
    auto* saveBtn = new QPushButton(QStringLiteral("Save"), this);
    auto* closeBtn = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(undoBtn);
    bottom->addStretch();
    bottom->addWidget(saveBtn);
    bottom->addWidget(closeBtn);
    side->addLayout(bottom);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 3);
    layout->addLayout(side, 1);

    connect(addBandBtn, &QPushButton::clicked, this,
            [this] { addBand(BandType(m_bandType->currentData().toInt())); });
    connect(removeBandBtn, &QPushButton::clicked, this, [this] { removeBand(m_band); });
    connect(del, &QPushButton::clicked, this, &Tf_design::deleteSelected);
    connect(undoBtn, &QPushButton::clicked, this, &Tf_design::undo);
    connect(saveBtn, &QPushButton::clicked, this, &Tf_design::save);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating)
            setSelectedText(m_text->toPlainText());
    });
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
    connect(m_bandDataset, &QLineEdit::editingFinished, this, [this] {
        if (m_band >= 0)
            setBandDataset(m_band, m_bandDataset->text());
    });
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item->parent())
            insertField(item->parent()->text(0), item->text(0));
    });

    fillFieldList();
    rebuild();
}

Tf_design::~Tf_design() = default;

const ReportTemplate& Tf_design::layout() const { return m_report.layout; }

ReportObject* Tf_design::selected()
{
    auto& bands = m_report.layout.bands;
    if (m_band < 0 || m_band >= bands.size() || m_object < 0 || m_object >= bands[m_band].objects.size())
        return nullptr;
    return &bands[m_band].objects[m_object];
}

void Tf_design::remember()
{
    m_history.push_back(m_report.layout);
    if (m_history.size() > 100)
        m_history.removeFirst();
}

void Tf_design::undo()
{
    if (m_history.isEmpty())
        return;
    m_report.layout = m_history.takeLast();
    if (m_band >= m_report.layout.bands.size())
        m_band = -1;
    if (!selected())
        m_object = -1;
    rebuild();
}

double Tf_design::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band; ++i)
        y += kCaption + m_report.layout.bands[i].height + 2;
    return y;
}

void Tf_design::rebuild()
{
    m_scene->clear();
    const ReportTemplate& t = m_report.layout;
    const double width = t.page.widthMm() - t.page.left - t.page.right;
    for (int b = 0; b < t.bands.size(); ++b) {
        const Band& band = t.bands[b];
        const double top = bandTop(b);
        auto* caption = m_scene->addRect(0, top * Scale, width * Scale, kCaption * Scale, QPen(Qt::NoPen),
                                         b == m_band ? QColor(250, 220, 150) : QColor(230, 230, 230));
        auto* label = m_scene->addSimpleText(
            bandTypeName(band.type) + (band.dataset.isEmpty() ? QString() : QStringLiteral(": ") + band.dataset));
        label->setPos(2, top * Scale);
        Q_UNUSED(caption);
        const QRectF area(0, (top + kCaption) * Scale, width * Scale, band.height * Scale);
        m_scene->addRect(area, QPen(Qt::gray, 0), QBrush(Qt::white));
        for (int o = 0; o < band.objects.size(); ++o) {
            const ReportObject& obj = band.objects[o];
            const QRectF r(area.left() + obj.x * Scale, area.top() + obj.y * Scale, qMax(2.0, obj.width * Scale),
                           qMax(2.0, obj.height * Scale));
            auto* item = new ObjectItem(this, b, o, r, area);
            m_scene->addItem(item);
            if (obj.kind == ObjectKind::Text) {
                auto* text = new QGraphicsSimpleTextItem(obj.text.left(60), item);
                text->setPos(r.topLeft());
            }
            item->setSelected(b == m_band && o == m_object);
        }
    }
    showProperties();
}

void Tf_design::showProperties()
{
    m_updating = true;
    const ReportObject* o = selected();
    const bool haveBand = m_band >= 0 && m_band < m_report.layout.bands.size();
    m_bandDataset->setText(haveBand ? m_report.layout.bands[m_band].dataset : QString());
    m_text->setPlainText(o ? o->text : QString());
    if (o) {
        m_font->setCurrentFont(QFont(o->fontFamily));
        m_size->setValue(o->fontSize);
        m_bold->setChecked(o->bold);
        m_italic->setChecked(o->italic);
        m_align->setCurrentText(o->align);
        m_direction->setCurrentText(o->direction);
        m_frame->setText(o->frame);
        m_format->setText(o->format);
    }
    m_updating = false;
}

void Tf_design::fillFieldList()
{
    m_fields->clear();
    const DataViews views = m_report.views();
    for (const QString& name : views.names()) {
        auto* top = new QTreeWidgetItem(m_fields, {name});
        const DataView v = views.view(name);
        if (v.dataset)
            for (const data::FieldDef& d : v.dataset->fieldDefs())
                new QTreeWidgetItem(top, {d.name});
    }
    for (const ReportQuery& q : m_report.layout.queries)
        new QTreeWidgetItem(m_fields, {q.name});
}

void Tf_design::addBand(BandType type)
{
    remember();
    Band b;
    b.type = type;
    b.height = type == BandType::Data ? 7 : 10;
    // Bands keep the order they print in.
    int at = int(m_report.layout.bands.size());
    for (int i = 0; i < m_report.layout.bands.size(); ++i)
        if (int(m_report.layout.bands[i].type) > int(type)) {
            at = i;
            break;
        }
    m_report.layout.bands.insert(at, b);
    m_band = at;
    m_object = -1;
    rebuild();
}

void Tf_design::removeBand(int band)
{
    if (band < 0 || band >= m_report.layout.bands.size())
        return;
    remember();
    m_report.layout.bands.removeAt(band);
    m_band = -1;
    m_object = -1;
    rebuild();
}

void Tf_design::addObject(int band, ObjectKind kind, const QRectF& g)
{
    if (band < 0 || band >= m_report.layout.bands.size())
        return;
    remember();
    ReportObject o;
    o.kind = kind;
    o.x = snap(g.x());
    o.y = snap(g.y());
    o.width = snap(g.width());
    o.height = snap(g.height());
    if (kind == ObjectKind::Text)
        o.text = QStringLiteral("Text");
    m_report.layout.bands[band].objects.push_back(o);
    m_band = band;
    m_object = int(m_report.layout.bands[band].objects.size()) - 1;
    rebuild();
}

void Tf_design::selectObject(int band, int object)
{
    m_band = band;
    m_object = object;
    showProperties();
}

void Tf_design::objectGeometryChanged(int band, int object, const QRectF& g)
{
    m_band = band;
    m_object = object;
    ReportObject* o = selected();
    if (!o)
        return;
    const ReportObject before = *o;
    ReportObject after = before;
    after.x = qMax(0.0, snap(g.x()));
    after.y = qMax(0.0, snap(g.y()));
    after.width = qMax(1.0, snap(g.width()));
    after.height = o->kind == ObjectKind::Line ? o->height : qMax(1.0, snap(g.height()));
    if (after == before)
        return;
    remember();
    *selected() = after;
    // The scene is rebuilt once the mouse has let go of the item.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void Tf_design::moveSelected(double dx, double dy)
{
    if (ReportObject* o = selected()) {
        remember();
        o = selected();
        o->x = qMax(0.0, snap(o->x + dx));
        o->y = qMax(0.0, snap(o->y + dy));
        rebuild();
    }
}

void Tf_design::resizeSelected(double width, double height)
{
    if (selected()) {
        remember();
        ReportObject* o = selected();
        o->width = qMax(1.0, snap(width));
        o->height = qMax(0.0, snap(height));
        rebuild();
    }
}

void Tf_design::deleteSelected()
{
    if (!selected())
        return;
    remember();
    m_report.layout.bands[m_band].objects.removeAt(m_object);
    m_object = -1;
    rebuild();
}

void Tf_design::setSelectedText(const QString& text)
{
    ReportObject* o = selected();
    if (!o || o->text == text)
        return;
    remember();
    selected()->text = text;
    if (!m_updating && m_text->toPlainText() != text)
        rebuild();
}

void Tf_design::insertField(const QString& dataset, const QString& field)
{
    ReportObject* o = selected();
    if (!o)
        return;
    const QString ref = QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
    if (o->kind == ObjectKind::Picture) {
        remember();
        selected()->dataset = dataset;
        selected()->field = field;
        rebuild();
        return;
    }
    setSelectedText(o->text == QLatin1String("Text") ? ref : o->text + ref);
    rebuild();
}

void Tf_design::setSelectedFont(const QString& family, double size, bool bold, bool italic)
{
    ReportObject* o = selected();
    if (!o || (o->fontFamily == family && o->fontSize == size && o->bold == bold && o->italic == italic))
        return;
    remember();
    o = selected();
    o->fontFamily = family;
    o->fontSize = size;
    o->bold = bold;
    o->italic = italic;
}

void Tf_design::setSelectedAlignment(const QString& align)
{
    if (ReportObject* o = selected(); o && o->align != align) {
        remember();
        selected()->align = align;
    }
}

void Tf_design::setSelectedDirection(const QString& direction)
{
    if (ReportObject* o = selected(); o && o->direction != direction) {
        remember();
        selected()->direction = direction;
    }
}

void Tf_design::setSelectedFrame(const QString& frame)
{
    if (ReportObject* o = selected(); o && o->frame != frame.trimmed()) {
        remember();
        selected()->frame = frame.trimmed();
        rebuild();
    }
}

void Tf_design::setSelectedFormat(const QString& format)
{
    if (ReportObject* o = selected(); o && o->format != format) {
        remember();
        selected()->format = format;
    }
}

void Tf_design::setBandDataset(int band, const QString& dataset)
{
    if (band < 0 || band >= m_report.layout.bands.size() || m_report.layout.bands[band].dataset == dataset)
        return;
    remember();
    m_report.layout.bands[band].dataset = dataset.trimmed();
    rebuild();
}

bool Tf_design::save()
{
    QString path = m_report.fileName;
    if (path.isEmpty()) {
        QFileDialog dlg(this, QStringLiteral("Save template"), Trepmodul::programFolder());
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(QStringLiteral("Templates (*.fr3 *.rtm)"));
        dlg.setDefaultSuffix(QStringLiteral("fr3"));
        if (core::showModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        path = dlg.selectedFiles().first();
    }
    try {
        m_report.layout.save(path);
    } catch (const ReportError& e) {
        core::message(this, QMessageBox::Warning, windowTitle(), e.message());
        return false;
    }
    m_report.fileName = path;
    setWindowTitle(QStringLiteral("Designer - %1").arg(path));
    return true;
}

}  // namespace reports
