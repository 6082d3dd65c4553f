// Tf_ndetpati: controls and bindings, opening and closing, Save, the pickers, the
// digitizer and the document actions of the consultation record.
#include "consultations/p_ndetpati.h"
#include "core/foundation/program_files.h"

#include "consultations/p_alldescr.h"
#include "consultations/p_digitizer.h"
#include "consultations/p_medical.h"
#include "consultations/p_operad.h"
#include "core/grids/background_read.h"
#include "core/widgets/discard_question.h"
#include "core/foundation/field_focus.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/widgets/links.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/save_failure.h"
#include "core/foundation/services.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "data/field.h"
#include "data/field_binding.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace consultations {

namespace {

// Tooltip for each memo: a double-click opens the phrase picker for the memo's column
// (dbdrugDblClick).
const QString kMemoHint = QStringLiteral("double click for more ................");

// The shared consultation dataset: every bound field, the digitizer, the pickers, printing and
// newConsultation work on its current row.
data::Dataset* consultationsData() { return core::modul->PATIENTSD; }

// Calls edit() only when the row is not being edited yet, so repeated calls within one handler do
// nothing more.
void editRow()
{
    data::Dataset* pd = consultationsData();
    if (!pd->isEditing())
        pd->edit();
}

}  // namespace

// ---- Memo, FocusPicture ------------------------------------------------------------

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent)
{
    setToolTip(kMemoHint);
    // Tab moves the focus instead of typing a tab character, so the keyboard order set in
    // buildLayout runs through the memos.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &Memo::memoTextChanged);
}

QString Memo::memoText() const
{
    // The stored form uses CR LF: "a\nb" in the control becomes "a\r\nb", the same separator
    // appendCatalogueName adds.
    return toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void Memo::setMemoText(const QString& text)
{
    // Text equal to what is shown, compared in stored CR LF form, is not set again. That keeps the
    // cursor and undo history and skips the textChanged that setPlainText would emit.
    if (text == memoText())
        return;
    setPlainText(text);
}

void Memo::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first, so the word under the pointer is selected as usual before the
    // picker opens.
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

FocusPicture::FocusPicture(const QString& file, QWidget* parent) : QLabel(parent)
{
    // Without focus, clicking the picture leaves the focus on its control, so the picture stays
    // shown.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(32, 32);
    setScaledContents(true);
    // The file is looked for under "consultations/" in the program's folder; a missing one leaves
    // an empty boxed square.
    QPixmap pixmap(core::programFile(QStringLiteral("consultations/") + file));
    if (!pixmap.isNull())
        setPixmap(pixmap);
    else
        setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
    // Hidden, it keeps its place: nothing beside it moves when the focus comes or goes.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    // Starts hidden; showFocusPicture shows it while its control has the focus.
    hide();
}

void FocusPicture::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release counts as a click.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

// ---- construction ------------------------------------------------------------------

Tf_ndetpati::Tf_ndetpati(QWidget* parent, Mode mode) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("f_ndetpati"));
    resize(1000, 700);
    // Three sets of bindings: m_bindings is editable on the consultation row, m_history shows
    // Table1 read-only, and m_patient shows qpatients read-only.
    m_bindings = new data::Bindings(this);
    m_history = new data::Bindings(this);
    m_history->setReadOnly(true);
    m_patient = new data::Bindings(this);
    m_patient->setReadOnly(true);

    // The history of the selected patient: PATIENTSD rows by PID, kept in step with dqpatients as
    // its detail, and read-only.
    Table1 = new data::Table(core::modul->master, QStringLiteral("PATIENTSD"), this);
    Table1->setObjectName(QStringLiteral("Table1"));
    Table1->setIndexFieldNames(QStringLiteral("PID"));
    Table1->setMasterSource(core::modul->dqpatients, {QStringLiteral("PID")});
    Table1->setReadOnly(true);

    qmarad = new data::Query(core::modul->master, this);
    qmarad->setObjectName(QStringLiteral("qmarad"));
    // One row per distinct MARAD with its count, in MARAD order; qmarad itself is never opened
    // here.
    qmarad->setSql({QStringLiteral("select marad,count(*) from PATIENTSD"), QStringLiteral("group by marad"),
                    QStringLiteral("order by marad")});
    // The background read is obtained for qmarad's SQL text joined into one statement.
    m_diagnosisRead = &core::BackgroundRead::of(*core::modul, qmarad->sql().join(QLatin1Char('\n')));
    // Each completed read passes its values to showDiagnoses.
    connect(m_diagnosisRead, &core::BackgroundRead::read, this,
            [this] { showDiagnoses(m_diagnosisRead->values().value_or(QStringList())); });

    buildLayout();
    bindFields();
    // Closing with unsaved changes asks first; choosing to save runs SaveClick.
    m_discard = new core::DiscardQuestion(this, [this] { SaveClick(); });
    m_discard->leaveOut(cbdaman);  // which documents print, not part of the consultation
    // A right-click on the window offers the Design action.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* design = new QAction(QStringLiteral("Design"), this);
    connect(design, &QAction::triggered, this, &Tf_ndetpati::DesignClick);
    addAction(design);
}

Tf_ndetpati::~Tf_ndetpati() = default;

void Tf_ndetpati::buildLayout()
{
    const auto memo = [this](const char* name) {
        auto* m = new Memo(this);
        m->setObjectName(QLatin1String(name));
        // Every memo opens the same picker, and dbdrugDblClick tells them apart by the memo's
        // bound column.
        connect(m, &Memo::doubleClicked, this, [this, m] { dbdrugDblClick(m); });
        return m;
    };
    const auto heading = [this](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setFlat(true);
        // The headings print (LabClick and the others) and never take the focus, so the picture of
        // the focused field stays shown.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto dateEdit = [this](const char* name) {
        auto* e = new core::DateField(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto timeEdit = [this](const char* name, const QString& format) {
        auto* e = new core::TimeField(format, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };

    PatientName = new QLabel(this);
    QFont big = PatientName->font();
    // Six points larger than the default font, and bold.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    PatientName->setFont(big);
    PatientName->setAlignment(Qt::AlignCenter);
    // Plain text, so a name or address holding markup is shown literally.
    PatientName->setTextFormat(Qt::PlainText);
    LinkLabel = new QLabel(this);
    LinkLabel->setTextFormat(Qt::PlainText);
    LinkLabel->setCursor(Qt::PointingHandCursor);
    LinkLabel->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    // The event filter turns a click on this label into LinkClick.
    LinkLabel->installEventFilter(this);

    dbhala = memo("dbhala");
    dblab = memo("dblab");
    dbxray = memo("dbxray");
    dbother = memo("dbother");
    dbdrug = memo("dbdrug");
    StatusButton = heading(QStringLiteral("Status"));
    LabButton = heading(QStringLiteral("Laboratory"));
    XrayButton = heading(QStringLiteral("X-Ray"));
    OtherButton = heading(QStringLiteral("Medical Acts"));
    DrugButton = heading(QStringLiteral("Medication"));
    connect(LabButton, &QPushButton::clicked, this, &Tf_ndetpati::LabClick);
    connect(XrayButton, &QPushButton::clicked, this, &Tf_ndetpati::XrayClick);
    connect(OtherButton, &QPushButton::clicked, this, &Tf_ndetpati::OtherClick);
    connect(DrugButton, &QPushButton::clicked, this, &Tf_ndetpati::DrugClick);

    cbmarad = new QComboBox(this);
    cbmarad->setObjectName(QStringLiteral("cbmarad"));
    cbmarad->setEditable(true);
    // Typed diagnoses are not added to the list; the list comes only from the grouped read.
    cbmarad->setInsertPolicy(QComboBox::NoInsert);
    DOPERACODE = edit("DOPERACODE");
    DOPERACODE->setMaxLength(20);
    DOPERA = edit("DOPERA");
    DOPERA->setMaxLength(60);
    DDATE = dateEdit("DDATE");
    DWEIGTH = edit("DWEIGTH");
    DHEIGTH = edit("DHEIGTH");
    FEE = edit("FEE");
    K = edit("K");
    cbdaman = new QCheckBox(core::Tr::tr("Insurance"), this);
    cbdaman->setObjectName(QStringLiteral("cbdaman"));
    ENDTIME = timeEdit("ENDTIME", QStringLiteral("hh:mm"));
    // DTIME shows a 12-hour clock with AM/PM; the other time fields use 24-hour hh:mm.
    DTIME = timeEdit("DTIME", QStringLiteral("h:mm AP"));
    NEXTDATE = dateEdit("NEXTDATE");
    NEXTTIME = timeEdit("NEXTTIME", QStringLiteral("hh:mm"));
    NEXTDATE->setCaption(core::Tr::tr("Next visit"));
    NEXTTIME->setCaption(core::Tr::tr("Next visit time"));
    NEXTTIME->setToolTip(NEXTTIME->caption());
    RISKOFFULL = new QCheckBox(QStringLiteral("Risk Of Full"), this);
    RISKOFFULL->setObjectName(QStringLiteral("RISKOFFULL"));

    Image4 = new FocusPicture(QStringLiteral("notes.png"), this);
    Image3 = new FocusPicture(QStringLiteral("lab.png"), this);
    Image2 = new FocusPicture(QStringLiteral("xray.png"), this);
    Image5 = new FocusPicture(QStringLiteral("other.png"), this);
    Image1 = new FocusPicture(QStringLiteral("drug.png"), this);
    Image14 = new FocusPicture(QStringLiteral("diagnosis.png"), this);
    Image7 = new FocusPicture(QStringLiteral("operation.png"), this);
    Image10 = new FocusPicture(QStringLiteral("date.png"), this);
    Image13 = new FocusPicture(QStringLiteral("weight.png"), this);
    Image12 = new FocusPicture(QStringLiteral("height.png"), this);
    Image9 = new FocusPicture(QStringLiteral("fee.png"), this);
    for (auto [picture, name] : std::initializer_list<std::pair<FocusPicture*, const char*>>{
             {Image1, "Image1"}, {Image2, "Image2"}, {Image3, "Image3"}, {Image4, "Image4"}, {Image5, "Image5"},
             {Image7, "Image7"}, {Image9, "Image9"}, {Image10, "Image10"}, {Image12, "Image12"},
             {Image13, "Image13"}, {Image14, "Image14"}})
        picture->setObjectName(QLatin1String(name));
    // The pictures beside the memos open a catalogue: they say which.
    Image1->setToolTip(core::Tr::tr("Choose from the medications"));
    Image2->setToolTip(core::Tr::tr("Choose from the x-ray examinations"));
    Image3->setToolTip(core::Tr::tr("Choose from the laboratory tests"));
    // Image5 opens the x-ray catalogue as well (Image5Click), so it shares that tooltip.
    Image5->setToolTip(Image2->toolTip());
    connect(Image1, &FocusPicture::clicked, this, &Tf_ndetpati::Image1Click);
    connect(Image2, &FocusPicture::clicked, this, &Tf_ndetpati::Image2Click);
    connect(Image3, &FocusPicture::clicked, this, &Tf_ndetpati::Image3Click);
    connect(Image5, &FocusPicture::clicked, this, &Tf_ndetpati::Image5Click);
    // Control to picture: Image7 serves the code, the operation and the insurance box, and Image10
    // serves both dates. Focus on a control left out of this map, such as K or the times, hides
    // every picture.
    m_pictures = {{dbhala, Image4}, {dblab, Image3},   {dbxray, Image2},   {dbother, Image5},
                  {dbdrug, Image1}, {cbmarad, Image14}, {DOPERACODE, Image7}, {DOPERA, Image7},
                  {cbdaman, Image7}, {DDATE, Image10}, {NEXTDATE, Image10}, {DWEIGTH, Image13},
                  {DHEIGTH, Image12}, {FEE, Image9}};
    // A picture shows while its control has the focus of this window; moving the focus to
    // another window (a picker) leaves it as it is.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus landing in other windows is ignored, so the picture stays while a picker is open.
        if (now && isAncestorOf(now))
            showFocusPicture(now);
    });

    MaradLabel = new QLabel(QStringLiteral("Diagnose"), this);
    CodeLabel = new QLabel(QStringLiteral("Or"), this);
    OperaLabel = new QLabel(QStringLiteral("Operation"), this);
    DateLabel = new QLabel(QStringLiteral("Date"), this);
    TimeLabel = new QLabel(QStringLiteral("Time"), this);
    WeightLabel = new QLabel(QStringLiteral("Weight"), this);
    HeightLabel = new QLabel(QStringLiteral("Height"), this);
    FeeLabel = new QLabel(QStringLiteral("Amount"), this);
    KLabel = new QLabel(QStringLiteral("K/Price"), this);
    EndTimeLabel = new QLabel(QStringLiteral("End Time"), this);
    NextLabel = new QLabel(core::Tr::tr("Next visit"), this);
    NextLabel->setObjectName(QStringLiteral("NextLabel"));

    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    HistoryButton = new QPushButton(QStringLiteral("History"), this);
    PatientButton = new QPushButton(QStringLiteral("..."), this);
    DigitizerButton = new QPushButton(QStringLiteral("Digitizer"), this);
    OperaButton = new QPushButton(QStringLiteral("..."), this);
    PrintButton = new QPushButton(QStringLiteral("Print"), this);
    FactureButton = new QPushButton(QStringLiteral("Facture"), this);
    ReceiptButton = new QPushButton(QStringLiteral("Receipt"), this);
    PatientButton->setToolTip(core::Tr::tr("The patient's details"));
    OperaButton->setToolTip(core::Tr::tr("Choose the operation"));
    for (QPushButton* b : {SaveButton, CloseButton, HistoryButton, PatientButton, DigitizerButton, OperaButton,
                           PrintButton, FactureButton, ReceiptButton}) {
        // No focus and no auto-default: clicking keeps the focus, and its picture, on the field
        // being typed in, and Enter in a field presses none of these buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    connect(SaveButton, &QPushButton::clicked, this, &Tf_ndetpati::SaveClick);
    connect(CloseButton, &QPushButton::clicked, this, &Tf_ndetpati::CloseClick);
    connect(HistoryButton, &QPushButton::clicked, this, &Tf_ndetpati::HistoryClick);
    connect(PatientButton, &QPushButton::clicked, this, &Tf_ndetpati::PatientClick);
    connect(DigitizerButton, &QPushButton::clicked, this, &Tf_ndetpati::DigitizerClick);
    connect(OperaButton, &QPushButton::clicked, this, &Tf_ndetpati::OperaClick);
    connect(PrintButton, &QPushButton::clicked, this, &Tf_ndetpati::PrintClick);
    connect(FactureButton, &QPushButton::clicked, this, &Tf_ndetpati::FactureClick);
    connect(ReceiptButton, &QPushButton::clicked, this, &Tf_ndetpati::ReceiptClick);

    // History panel.
    HistoryPanel = new QGroupBox(this);
    HistoryPanel->setObjectName(QStringLiteral("HistoryPanel"));
    // History memos are read-only and never take the focus, so Tab skips them.
    const auto histMemo = [this]() {
        auto* m = new QPlainTextEdit(HistoryPanel);
        m->setReadOnly(true);
        m->setFocusPolicy(Qt::NoFocus);
        return m;
    };
    HistDignose = histMemo();
    HistDrugs = histMemo();
    HistLab = histMemo();
    HistXray = histMemo();
    HistOther = histMemo();
    HistMarad = new QLineEdit(HistoryPanel);
    HistMarad->setReadOnly(true);
    HistMarad->setFocusPolicy(Qt::NoFocus);
    HistDignoseLabel = new QLabel(QStringLiteral("Status"), HistoryPanel);
    HistDrugsLabel = new QLabel(QStringLiteral("Med."), HistoryPanel);
    HistLabLabel = new QLabel(QStringLiteral("Lab."), HistoryPanel);
    HistXrayLabel = new QLabel(QStringLiteral("Xray"), HistoryPanel);
    HistOtherLabel = new QLabel(QStringLiteral("Othe"), HistoryPanel);
    HistMaradLabel = new QLabel(QStringLiteral("Diagnose"), HistoryPanel);
    HistPrior = new QPushButton(QStringLiteral("<"), HistoryPanel);
    HistNext = new QPushButton(QStringLiteral(">"), HistoryPanel);
    HistPrior->setToolTip(core::Tr::tr("Prior consultation"));
    HistNext->setToolTip(core::Tr::tr("Next consultation"));
    HistPrior->setFocusPolicy(Qt::NoFocus);
    HistNext->setFocusPolicy(Qt::NoFocus);
    connect(HistPrior, &QPushButton::clicked, this, &Tf_ndetpati::HistPriorClick);
    connect(HistNext, &QPushButton::clicked, this, &Tf_ndetpati::HistNextClick);
    auto* hist = new QGridLayout(HistoryPanel);
    auto* nav = new QHBoxLayout;
    nav->addWidget(HistPrior);
    nav->addWidget(HistNext);
    nav->addStretch(1);
    hist->addLayout(nav, 0, 0, 1, 2);
    int hr = 1;
    for (auto [label, widget] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
             {HistDignoseLabel, HistDignose}, {HistDrugsLabel, HistDrugs}, {HistLabLabel, HistLab},
             {HistXrayLabel, HistXray}, {HistOtherLabel, HistOther}, {HistMaradLabel, HistMarad}}) {
        hist->addWidget(label, hr, 0, Qt::AlignTop);
        hist->addWidget(widget, hr, 1);
        ++hr;
    }
    // Stays hidden until History is pressed; FormShow hides it again.
    HistoryPanel->hide();

    // Layout: heading, memos on the left, the other fields on the right, buttons below.
    auto* memos = new QGridLayout;
    int r = 0;
    for (auto [button, m, picture] : std::initializer_list<std::tuple<QPushButton*, Memo*, FocusPicture*>>{
             {StatusButton, dbhala, Image4}, {LabButton, dblab, Image3}, {XrayButton, dbxray, Image2},
             {OtherButton, dbother, Image5}, {DrugButton, dbdrug, Image1}}) {
        memos->addWidget(button, r, 0, Qt::AlignTop);
        memos->addWidget(m, r, 1);
        // Column 2 holds the memo's picture, aligned to the top of the row.
        memos->addWidget(picture, r, 2, Qt::AlignTop);
        ++r;
    }
    memos->setColumnStretch(1, 1);

    auto* fields = new QGridLayout;
    r = 0;
    const auto row = [&](QLabel* label, QWidget* control, QWidget* extra, QWidget* picture) {
        if (label) {
            fields->addWidget(label, r, 0);
            // As buddy, the label's mnemonic moves the focus to its control.
            label->setBuddy(control);
        }
        fields->addWidget(control, r, 1);
        if (extra)
            fields->addWidget(extra, r, 2);
        if (picture)
            fields->addWidget(picture, r, 3);
        ++r;
    };
    row(MaradLabel, cbmarad, nullptr, Image14);
    row(CodeLabel, DOPERACODE, OperaButton, Image7);
    row(OperaLabel, DOPERA, nullptr, nullptr);
    row(DateLabel, DDATE, nullptr, Image10);
    row(WeightLabel, DWEIGTH, nullptr, Image13);
    row(HeightLabel, DHEIGTH, nullptr, Image12);
    row(FeeLabel, FEE, nullptr, Image9);
    row(KLabel, K, nullptr, nullptr);
    row(nullptr, cbdaman, nullptr, nullptr);
    row(EndTimeLabel, ENDTIME, nullptr, nullptr);
    row(TimeLabel, DTIME, nullptr, nullptr);
    row(NextLabel, NEXTDATE, NEXTTIME, nullptr);
    row(nullptr, RISKOFFULL, nullptr, nullptr);
    // The stretch row below the last field keeps the fields packed at the top.
    fields->setRowStretch(r, 1);

    auto* historyRow = new QHBoxLayout;
    historyRow->addWidget(HistoryButton);
    historyRow->addWidget(PatientButton);
    historyRow->addWidget(DigitizerButton);
    historyRow->addStretch(1);
    // Row r is the stretch row, so the button row goes at r + 1 and spans all four columns.
    fields->addLayout(historyRow, r + 1, 0, 1, 4);

    auto* body = new QHBoxLayout;
    body->addLayout(memos, 3);
    body->addLayout(fields, 2);
    // The panel shares the body only once it is shown.
    body->addWidget(HistoryPanel, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PrintButton);
    buttons->addWidget(FactureButton);
    buttons->addWidget(ReceiptButton);
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PatientName);
    layout->addWidget(LinkLabel);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Keyboard order of the fields.
    QWidget* order[] = {dbhala, dblab, dbxray, dbother, dbdrug, cbmarad, DOPERACODE, DOPERA, DDATE, DWEIGTH,
                        DHEIGTH, FEE, K, cbdaman, ENDTIME, DTIME, NEXTDATE, NEXTTIME, RISKOFFULL};
    // Chains each neighbouring pair: 19 controls give 18 setTabOrder calls, from dbhala to
    // RISKOFFULL.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void Tf_ndetpati::bindFields()
{
    data::Dataset* pd = consultationsData();
    for (auto [m, column] : std::initializer_list<std::pair<Memo*, const char*>>{
             {dbhala, "DIGNOSE"}, {dblab, "LAB"}, {dbxray, "XRAY"}, {dbother, "DOTHER"}, {dbdrug, "DRUGS"}})
        m_bindings->bind(m, pd, QLatin1String(column), "memoText");
    m_bindings->bind(cbmarad, pd, QStringLiteral("MARAD"));
    m_bindings->bind(DOPERACODE, pd, QStringLiteral("DOPERACODE"));
    m_bindings->bind(DOPERA, pd, QStringLiteral("DOPERA"));
    // Date and time controls bind through their named property; controls without one use the
    // binding's default.
    m_bindings->bind(DDATE, pd, QStringLiteral("DDATE"), "date");
    m_bindings->bind(DWEIGTH, pd, QStringLiteral("DWEIGTH"));
    m_bindings->bind(DHEIGTH, pd, QStringLiteral("DHEIGTH"));
    m_bindings->bind(FEE, pd, QStringLiteral("FEE"));
    m_bindings->bind(K, pd, QStringLiteral("K"));
    m_bindings->bind(ENDTIME, pd, QStringLiteral("ENDTIME"), "time");
    m_bindings->bind(DTIME, pd, QStringLiteral("DTIME"), "time");
    m_bindings->bind(NEXTDATE, pd, QStringLiteral("NEXTDATE"), "date");
    m_bindings->bind(NEXTTIME, pd, QStringLiteral("NEXTTIME"), "time");
    m_bindings->bind(RISKOFFULL, pd, QStringLiteral("RISKOFFULL"));
    // A value the row refuses is reported at the field it came from.
    connect(m_bindings, &data::Bindings::writeFailed, this, [this](const QString& m, QObject* field) {
        core::fieldMessage(this, field, QMessageBox::Critical, windowTitle(), m);
    });

    m_patient->bind(PatientName, core::modul->qpatients, QStringLiteral("ALLN"), "text");
    m_patient->bind(LinkLabel, core::modul->qpatients, QStringLiteral("EMAIL"), "text");
    // The title is set once, from the patient shown when the window was built.
    setWindowTitle(core::modul->qpatients->field(QStringLiteral("ALLN")).asString());

    m_history->bind(HistDignose, Table1, QStringLiteral("DIGNOSE"), "plainText");
    m_history->bind(HistDrugs, Table1, QStringLiteral("DRUGS"), "plainText");
    m_history->bind(HistLab, Table1, QStringLiteral("LAB"), "plainText");
    m_history->bind(HistXray, Table1, QStringLiteral("XRAY"), "plainText");
    m_history->bind(HistOther, Table1, QStringLiteral("DOTHER"), "plainText");
    m_history->bind(HistMarad, Table1, QStringLiteral("MARAD"));
}

QString Tf_ndetpati::columnOf(const QWidget* control) const
{
    // Only controls in m_bindings have a column; any other control gives an empty string.
    const data::FieldBinding* b = m_bindings->bindingOf(control);
    return b ? b->column() : QString();
}

QStringList Tf_ndetpati::diagnoses() const
{
    QStringList list;
    for (int i = 0; i < cbmarad->count(); ++i)
        list << cbmarad->itemText(i);
    return list;
}

// ---- opening and closing ------------------------------------------------------------

void Tf_ndetpati::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only, so showing the window again keeps the panel, the focus
    // and the pictures as they were.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tf_ndetpati::FormShow()
{
    core::orTell(this, [this] {
        Table1->open();
        // The history opens on the last consultation; a failure is reported and the window opens
        // all the same.
        Table1->last();
    });
    fillDiagnoses();
    if (core::isEnglishUser())
        applyEnglishCaptions();
    // The insurance box starts unchecked at each opening; the discard question leaves it out.
    cbdaman->setChecked(false);
    HistoryPanel->hide();
    for (FocusPicture* p : std::as_const(m_pictures))
        p->hide();
    // Focus on dbhala shows its picture through the focusChanged handler, after all the pictures
    // were hidden above.
    dbhala->setFocus();
}

void Tf_ndetpati::fillDiagnoses()
{
    // qmarad groups every consultation, which takes seconds on a large practice: it runs
    // in the background at each opening, the list showing the station's last answer at
    // once and the fresh one when it comes. A read that fails leaves the list as it was.
    showDiagnoses(m_diagnosisRead->values().value_or(QStringList()));
    m_diagnosisRead->refresh(*core::modul->master);
    if (data::FieldBinding* b = m_bindings->bindingOf(cbmarad)) {
        // With signals blocked, clearing the box writes no empty diagnosis into the row. The
        // binding's refresh then shows the row's MARAD instead of leftover text.
        const QSignalBlocker blocker(cbmarad);
        cbmarad->setCurrentIndex(-1);
        cbmarad->setEditText(QString());
        b->refresh();
    }
}

void Tf_ndetpati::showDiagnoses(const QStringList& list)
{
    // An unchanged list leaves the box alone, so an identical fresh answer does not disturb
    // typing.
    if (diagnoses() == list)
        return;
    // Filling the list must not write into the consultation's diagnosis, nor change what
    // its box shows (the user may be typing in it when the list arrives).
    QLineEdit* line = cbmarad->lineEdit();
    // The shown text and cursor are saved before clear() and restored after, with signals from
    // both the box and its line edit blocked.
    const QString shown = cbmarad->currentText();
    const int cursor = line ? line->cursorPosition() : 0;
    const QSignalBlocker blocker(cbmarad);
    const QSignalBlocker lineBlocker(line);
    cbmarad->clear();
    cbmarad->addItems(list);
    // No list entry is selected, so the shown text stays exactly what was typed.
    cbmarad->setCurrentIndex(-1);
    cbmarad->setEditText(shown);
    if (line)
        line->setCursorPosition(cursor);
}

void Tf_ndetpati::applyEnglishCaptions()
{
    XrayButton->setText(QStringLiteral("X_ray"));
    OtherButton->setText(QStringLiteral("Other"));
    DrugButton->setText(QStringLiteral("Drugs"));
    MaradLabel->setText(QStringLiteral("Diagnosis"));
    CodeLabel->setText(QStringLiteral("Code"));
    OperaLabel->setText(QStringLiteral("Opration"));
    FeeLabel->setText(QStringLiteral("Rate"));
    HistLabLabel->setText(QStringLiteral("Laboratory"));
    HistXrayLabel->setText(QStringLiteral("X_ray"));
    HistOtherLabel->setText(QStringLiteral("Other"));
    HistDrugsLabel->setText(QStringLiteral("Drugs"));
    HistMaradLabel->setText(QStringLiteral("Diagnosis"));
    SaveButton->setText(QStringLiteral("Ok"));
    cbdaman->setText(QStringLiteral("Social Insurance"));
}

void Tf_ndetpati::done(int result)
{
    // Accepted skips the question because SaveClick already posted. Once m_closed is set, a second
    // done, as showConsultation makes, does not ask again.
    if (result != QDialog::Accepted && !m_closed && !m_discard->mayClose())
        return;
    // FormClose runs once, whichever way the window ends.
    if (!m_closed) {
        m_closed = true;
        FormClose(result);
    }
    QDialog::done(result);
}

void Tf_ndetpati::FormClose(int result)
{
    core::ignoreFailure("the window is closing; the history opens afresh next time", [this] { Table1->close(); });
    // The fee text is kept before the window is destroyed; showConsultation reads it through
    // feeText().
    m_feeText = FEE->text();
    // Only Save writes: a consultation opened from the history list and closed any other
    // way drops what was typed, instead of leaving it for the next post of the dataset.
    if (m_mode == Mode::View && result != QDialog::Accepted)
        core::orTell(this, [] { consultationsData()->cancel(); });
}

// ---- handlers ---------------------------------------------------------------------

void Tf_ndetpati::SaveClick()
{
    // A date or time that cannot be stored stops the save before anything is written.
    if (!core::checkValueFields(this))
        return;
    data::Dataset* pd = consultationsData();
    try {
        editRow();
        const QTime now = QTime::currentTime();
        // ENDTIME is stamped with the current time to whole seconds: 14:05:09.731 is stored as
        // 14:05:09.
        pd->field(QStringLiteral("ENDTIME")).setDateTime(data::timeOfDay(QTime(now.hour(), now.minute(), now.second())));
        // In New mode the dataset caches updates, so this post reaches the database only when
        // newConsultation applies the cache after the window closes.
        pd->post();
    } catch (const data::DataError& e) {
        core::fieldMessage(this, nullptr, QMessageBox::Critical, windowTitle(), e.message());
        return;
    }
    // accept() ends with Accepted, so done skips the discard question.
    accept();
}

void Tf_ndetpati::CloseClick() { reject(); }

void Tf_ndetpati::HistoryClick() { HistoryPanel->show(); }

void Tf_ndetpati::HistPriorClick()
{
    core::orTell(this, [this] { Table1->prior(); });
}

void Tf_ndetpati::HistNextClick()
{
    core::orTell(this, [this] { Table1->next(); });
}

void Tf_ndetpati::PatientClick()
{
    // The patient window opens with readOnly set to true.
    core::openWindow(QStringLiteral("Tf_newp"), this, {{QStringLiteral("readOnly"), true}});
}

void Tf_ndetpati::DigitizerClick()
{
    data::Dataset* pd = consultationsData();
    Tf_digitizer dlg(this);
    // The row is put into edit mode before the drawing window opens; a failure here does not stop
    // it.
    core::ignoreFailure("the drawing window opens all the same; its drawing is stored after it", [] { editRow(); });
    core::showModal(dlg);
    try {
        // After the window closes, the drawing, if one was made, is written into the row and
        // posted. A failure leaves it in the pending row.
        dlg.storeToRow();
        editRow();
        pd->post();
    } catch (const data::DataError&) {
        core::logIgnoredFailure("the drawing stays in the pending row and is stored with the consultation");
    }
}

void Tf_ndetpati::OperaClick()
{
    Tf_operad dlg(this);
    core::ignoreFailure("a failing picker leaves the consultation as it is", [&] {
        // The picker's category is the M_NO option, and its search box starts with the
        // consultation's current code.
        dlg.setCategory(core::modul->myoptions->field(QStringLiteral("M_NO")).asString());
        dlg.Query1->open();
        dlg.Edit1->setText(consultationsData()->field(QStringLiteral("DOPERACODE")).asString());
        if (core::showModal(dlg) == QDialog::Accepted) {
            dlg.copyToConsultation();
            // Marked as changed, so closing without Save asks first.
            m_discard->setChanged(true);
        }
    });
}

void Tf_ndetpati::dbdrugDblClick(QWidget* memo)
{
    // A null memo falls back to the signal's sender; the memos' double-click connection always
    // passes the memo itself.
    if (!memo)
        memo = qobject_cast<QWidget*>(sender());
    const QString column = columnOf(memo);
    // A control with no bound column opens no picker.
    if (column.isEmpty())
        return;
    Tf_alldescr dlg(this);
    dlg.setField(column);
    core::ignoreFailure("a failing picker leaves the consultation field as it is", [&] {
        dlg.openQuery();
        if (core::showModal(dlg) == QDialog::Accepted) {
            editRow();
            // The chosen text replaces the whole field, unlike the catalogues, which append.
            consultationsData()->field(column).setString(dlg.currentText());
            m_discard->setChanged(true);
        }
    });
}

void Tf_ndetpati::catalogue(data::Dataset* table, const QString& column)
{
    {
        // The inner scope destroys the picker, its data source and its model before the table is
        // closed below.
        Tf_medic dlg(this);
        dlg.setDataset(table);
        try {
            // Opened after setDataset. A failure is reported and returns at once, so the table is
            // not closed.
            table->open();
        } catch (const data::DataError& e) {
            core::message(this, QMessageBox::Critical, windowTitle(), e.message());
            return;
        }
        core::ignoreFailure("a failing picker leaves the consultation field as it is", [&] {
            if (core::showModal(dlg) == QDialog::Accepted) {
                const QString name = dlg.chosenName();
                editRow();
                const data::Field target = consultationsData()->field(column);
                // Appends: LAB "CBC" plus "ESR" becomes "CBC\r\nESR"; an empty field takes the
                // name alone.
                target.setString(appendCatalogueName(target.asString(), name));
                m_discard->setChanged(true);
            }
        });
    }
    // The catalogue is closed after every pick, so the next one reads it afresh.
    core::ignoreFailure("the catalogue is opened afresh next time", [table] { table->close(); });
}

void Tf_ndetpati::Image1Click() { catalogue(core::modul->T_medical, QStringLiteral("DRUGS")); }
void Tf_ndetpati::Image2Click() { catalogue(core::modul->T_xray, QStringLiteral("XRAY")); }
void Tf_ndetpati::Image3Click() { catalogue(core::modul->T_lab, QStringLiteral("LAB")); }
// The picture beside "Medical Acts" offers the x-ray catalogue, and the name goes to
// the field beside it.
void Tf_ndetpati::Image5Click() { catalogue(core::modul->T_xray, QStringLiteral("DOTHER")); }

void Tf_ndetpati::printDocument(const QString& plain, const QString& insured, bool failureStops)
{
    // The row is stored before printing: a date or time that cannot be stored stops it.
    if (!core::checkValueFields(this))
        return;
    try {
        editRow();
        consultationsData()->post();
        // Only without cached updates did the post reach the database. In New mode the changed
        // mark stays, so closing still asks.
        if (!consultationsData()->cachedUpdates())
            m_discard->setChanged(false);  // what was typed is stored
    } catch (const data::DataError& e) {
        // Only Facture passes false: a refused post is then not reported, and the document prints
        // from the row as it stands.
        if (failureStops) {
            core::message(this, QMessageBox::Critical, windowTitle(), e.message());
            return;
        }
    }
    // A checked insurance box picks the insured document. Print and Receipt pass the same file
    // twice, so the box does not matter for them.
    const QString file = cbdaman->isChecked() ? insured : plain;
    core::ignoreFailure("the report engine shows its own errors; the printing actions add none",
                        [&] { core::runReport(file, core::ReportAction::Preview, this); });
}

void Tf_ndetpati::LabClick() { printDocument(QStringLiteral("lab.fr3"), QStringLiteral("labd.fr3"), true); }
void Tf_ndetpati::XrayClick() { printDocument(QStringLiteral("xray.fr3"), QStringLiteral("xrayd.fr3"), true); }
void Tf_ndetpati::OtherClick() { printDocument(QStringLiteral("other.fr3"), QStringLiteral("otherd.fr3"), true); }
void Tf_ndetpati::DrugClick() { printDocument(QStringLiteral("drug.fr3"), QStringLiteral("drugd.fr3"), true); }
void Tf_ndetpati::PrintClick() { printDocument(QStringLiteral("files.fr3"), QStringLiteral("files.fr3"), true); }
void Tf_ndetpati::ReceiptClick() { printDocument(QStringLiteral("Receipt.fr3"), QStringLiteral("Receipt.fr3"), true); }
void Tf_ndetpati::FactureClick() { printDocument(QStringLiteral("Facture.fr3"), QStringLiteral("daman.fr3"), false); }

void Tf_ndetpati::DesignClick()
{
    // The designer opens with no report file named.
    core::ignoreFailure("the report engine shows its own errors; the printing actions add none",
                        [this] { core::runReport(QString(), core::ReportAction::Design, this); });
}

void Tf_ndetpati::LinkClick()
{
    // Exactly the stored text, as the browser's link opens it.
    core::openLink(core::modul->qpatients->field(QStringLiteral("EMAIL")).asString());
}

void Tf_ndetpati::showFocusPicture(QWidget* focused)
{
    // The editable drop-down keeps the focus in its line edit, so the lookup uses the box itself.
    if (focused == cbmarad->lineEdit())
        focused = cbmarad;  // the editable drop-down takes the focus in its line edit
    // value() gives null for a control left out of the map, which hides every picture.
    FocusPicture* shown = m_pictures.value(focused);
    for (FocusPicture* p : std::as_const(m_pictures))
        if (p != shown)
            p->hide();
    if (shown)
        shown->show();
}

bool Tf_ndetpati::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LinkLabel && event->type() == QEvent::MouseButtonRelease) {
        LinkClick();
        // The release is consumed after opening the link.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- openers ------------------------------------------------------------------------

int showConsultation(QWidget* parent, Tf_ndetpati::Mode mode, QString* feeText)
{
    int result = QDialog::Rejected;
    {
        // The window lives in this scope, so it is destroyed before the result is returned.
        Tf_ndetpati window(parent, mode);
        result = core::showModal(window);
        // When showModal returned without done having run, this runs FormClose. Otherwise m_closed
        // keeps it from running twice.
        window.done(result);  // runs the closing steps when the window was not closed yet
        if (feeText)
            *feeText = window.feeText();
    }
    return result;
}

void sendFeeMessage(int result, const QString& feeText)
{
    // Only a saved consultation sends the fee.
    if (result != QDialog::Accepted)
        return;
    core::ignoreFailure("the fee message is a courtesy: the consultation is stored all the same", [&] {
        const QString client = core::modul->myoptions->field(QStringLiteral("CLIENTIP")).asString().trimmed();
        // The option is trimmed first, so " NA " also sends nothing.
        if (client != QStringLiteral("NA"))
            core::sendStationMessage(client, QStringLiteral("Fee"), feeText);
    });
}

int viewConsultation(QWidget* parent)
{
    QString fee;
    const int result = showConsultation(parent, Tf_ndetpati::Mode::View, &fee);
    sendFeeMessage(result, fee);
    return result;
}

// "New Consultation": a cached insert of the current patient's record, applied when the
// user saves. A save the database refuses is told as every save is: the window comes back
// with what was typed, or, after another station's change, with a new record begun on
// the rows as stored; the fee message goes out only once the consultation is stored.
int newConsultation(QWidget* parent, const QVariantMap& values)
{
    data::Dataset* pd = consultationsData();
    // Inserts a record and fills it from values. It is reused to begin over after another
    // station's change.
    const auto begin = [pd, values] {
        pd->insert();
        for (auto it = values.begin(); it != values.end(); ++it)
            pd->field(it.key()).setValue(it.value());
    };
    try {
        // The dataset is reopened with cached updates, so the insert and every later edit stay in
        // the cache until applyUpdates.
        if (pd->isActive())
            pd->close();
        pd->setCachedUpdates(true);
        pd->open();
        begin();
    } catch (const data::DataError& e) {
        core::message(parent, QMessageBox::Critical, QString(), e.message());
        // Each cleanup step has its own guard, so the second runs even when the first fails.
        core::ignoreFailure("the record was never begun; the message told why", [&] { pd->cancelUpdates(); });
        core::ignoreFailure("the record was never begun; the message told why", [&] { pd->setCachedUpdates(false); });
        return QDialog::Rejected;
    }
    QString fee;
    // The callbacks in order: show the window, apply the cache on save, drop the cache, and drop
    // it and begin again with the same values.
    const int result = core::editUntilSaved(
        parent,
        core::notSavedText(QStringLiteral("لم يتم حفظ المعاينة."), QStringLiteral("The consultation was not saved.")),
        [&] { return showConsultation(parent, Tf_ndetpati::Mode::New, &fee); }, [pd] { pd->applyUpdates(); },
        [pd] { pd->cancelUpdates(); },
        [pd, begin] {
            pd->cancelUpdates();
            begin();
        });
    try {
        // Cached updates are turned off and the dataset is reopened on the stored rows. A failure
        // is only a warning, and the result stands.
        pd->setCachedUpdates(false);
        pd->close();
        pd->open();
    } catch (const data::DataError& e) {
        core::message(parent, QMessageBox::Warning, QString(), e.message());
    }
    // The fee message follows the result of the whole edit, so only a stored consultation sends
    // one.
    sendFeeMessage(result, fee);
    return result;
}

}  // namespace consultations
