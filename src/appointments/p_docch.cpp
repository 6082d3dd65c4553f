// Tf_docch: doctor list, day list, search and the OK check of the chosen weekday.
#include "appointments/p_docch.h"

#include "appointments/appointment_rules.h"
#include "appointments/window_support.h"
#include "core/foundation/language.h"
#include "core/grids/filter_bar.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "data/data_source.h"
#include "data/dataset_model.h"
#include "data/query.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace appointments {

namespace {

// The chosen weekday in the schedules' numbering (Saturday 0 to Friday 6) and its start-time
// column. A day of -1 and an empty name mean none is chosen.
struct Choice {
    int day = -1;
    QString field;
};

Choice& choice()
{
    // A function-local static, so every Tf_docch and the static accessors share one choice. It
    // outlives the dialog until forgetChosenDay resets it.
    static Choice c;
    return c;
}

const QStringList& dayNames()
{
    // In schedule order, so a name's index is its weekday number: "MON" is 2, and its column is
    // "F2".
    static const QStringList names{QStringLiteral("SAT"), QStringLiteral("SUN"), QStringLiteral("MON"),
                                   QStringLiteral("TUE"), QStringLiteral("WED"), QStringLiteral("THU"),
                                   QStringLiteral("FRI")};
    return names;
}

}  // namespace

int Tf_docch::chosenDay() { return choice().day; }
QString Tf_docch::chosenField() { return choice().field; }
void Tf_docch::forgetChosenDay() { choice() = Choice(); }

Tf_docch::Tf_docch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_docch"));
    setWindowTitle(core::Tr::tr("Choose the doctor and the day"));

    // The dialog's own read-only query on master, not T_doctor, sorted by name. Its middle line is
    // the condition that SearchChange replaces.
    m_doctors = new data::Query(core::modul->master, this);
    m_doctors->setObjectName(QStringLiteral("doctors"));
    m_doctors->setSql({QStringLiteral("SELECT * FROM DOCTORS"), QString(), QStringLiteral("ORDER BY ALLN")});
    m_doctors->setReadOnly(true);
    // The seven start-time columns F0 to F6 are declared with the pattern "hh:mm".
    for (int d = 0; d < 7; ++d)
        m_doctors->declareField(startTimeField(d), QString(), QStringLiteral("hh:mm"));
    m_source = new data::DataSource(QStringLiteral("ddoctors"), m_doctors, this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Select Day"), this));
    m_days = new QComboBox(this);
    m_days->setObjectName(QStringLiteral("DayList"));
    m_days->setEditable(true);
    m_days->addItems(dayNames());
    // Wide enough for the longest day name while it is still empty.
    m_days->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The box has no item and empty text on opening. The signals are connected only later, so this
    // does not reach DayChange, and an earlier choice stays in force.
    m_days->setCurrentIndex(-1);
    m_days->setEditText(QString());
    top->addWidget(m_days);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Search"));
    top->addWidget(m_search, 1);

    m_model = new data::DatasetModel(m_source, this);
    const QStringList columns = {QStringLiteral("FAX"), QStringLiteral("ALLN"), QStringLiteral("TEL"),
                                 QStringLiteral("PNOTE"), QStringLiteral("F0"), QStringLiteral("F1"),
                                 QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
                                 QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("MYMIN"),
                                 QStringLiteral("PATIENTSNO")};
    m_model->setColumns(columns,
                        {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Tel"),
                         QStringLiteral("Speciality"), QStringLiteral("Sat"), QStringLiteral("Sun"),
                         QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
                         QStringLiteral("Fri"), QStringLiteral("Min"), QStringLiteral("No")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DoctorGrid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    followCurrentRow(m_grid, m_model, m_doctors);
    m_filterBar = new core::FilterBar(m_grid, m_model, columns, this);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(900, 420);

    connect(m_days, &QComboBox::currentTextChanged, this, &Tf_docch::DayChange);
    connect(m_search, &QLineEdit::textChanged, this, &Tf_docch::SearchChange);
    connect(m_ok, &QPushButton::clicked, this, &Tf_docch::OKClick);
    connect(cancel, &QPushButton::clicked, this, &Tf_docch::CancelClick);
    m_search->setFocus();
}

Tf_docch::~Tf_docch() = default;

// The opener calls openDoctors before showing the dialog and closeDoctors after it, as the
// "Tf_docch" registration does.
void Tf_docch::openDoctors() { m_doctors->open(); }

void Tf_docch::closeDoctors() { m_doctors->close(); }

void Tf_docch::DayChange(const QString& text)
{
    // Only an exact, case-sensitive day name counts. Partial or other text, such as "Mo" or "mon",
    // leaves the earlier choice unchanged.
    const int day = int(dayNames().indexOf(text));
    if (day < 0)
        return;
    choice().day = day;
    choice().field = startTimeField(day);
}

void Tf_docch::SearchChange(const QString& text)
{
    // The query is closed, its condition line is replaced, and it is reopened. "ali" finds a name
    // containing ali or a code equal to it; blank text gives "  ", which lists every doctor.
    guarded(this, [&] {
        m_doctors->close();
        m_doctors->setSqlLine(1, doctorSearchLine(text));
        m_doctors->open();
    });
}

void Tf_docch::OKClick()
{
    // The day may have been chosen in an earlier opening, since the choice lasts for the whole
    // run.
    if (chosenDay() < 0) {
        core::message(this, QMessageBox::Warning, windowTitle(), QStringLiteral("Select the day first."));
        return;
    }
    // The current doctor must have a start time on that day. With Monday chosen and a null F2, the
    // message shows and the dialog stays open.
    if (m_doctors->field(chosenField()).isNull()) {
        core::message(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("False Selected Day  For This Doctor!!!"));
        return;
    }
    done(QDialog::Accepted);
}

// Cancelling leaves the chosen day as it is.
void Tf_docch::CancelClick() { done(QDialog::Rejected); }

}  // namespace appointments
