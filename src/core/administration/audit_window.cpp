// Tf_audit: filter, list and print the audit trail.
#include "core/administration/audit_window.h"

#include "core/audit/audit_trail.h"
#include "core/audit/audit_values.h"
#include "core/widgets/date_time_fields.h"
#include "core/grids/grid_export.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/field.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

namespace core {

namespace {

// Picks the English or the Arabic caption by the user's language, so each call site holds both
// forms side by side.
QString tr2(const char* english, const QString& arabic)
{
    return isEnglishUser() ? QString::fromUtf8(english) : arabic;
}

// Maps the one-letter ACTION the audit triggers record. "I" and "D" get their own words. Any other
// code, including "U" and an empty value, reads as changed.
QString actionText(const QString& a)
{
    if (a == QLatin1String("I"))
        return tr2("added", QStringLiteral("إضافة"));
    if (a == QLatin1String("D"))
        return tr2("deleted", QStringLiteral("حذف"));
    return tr2("changed", QStringLiteral("تعديل"));
}

}  // namespace

namespace {

// The caption a column of an audited table has in the program's lists (the label its
// shared dataset declares), else its name.
QString columnCaption(const QString& table, const QString& column)
{
    // Only these four tables lend captions. A null dataset, an unknown column or an empty label
    // falls back to the raw column name, so a column of UPDTRANS or ACCOUNTS always shows under
    // its own name.
    const std::pair<const char*, data::Dataset*> shown[] = {
        {"PATIENTS", modul->qpatients}, {"PATIENTSD", modul->PATIENTSD}, {"RENDEZV", modul->rendezv}, {"HAMAL", modul->HAMAL}};
    for (const auto& [name, dataset] : shown)
        if (table == QLatin1String(name) && dataset)
            if (const data::FieldDef* def = dataset->fieldDef(column); def && !def->label.isEmpty())
                return def->label;
    return column;
}

}  // namespace

// Builds the filters, the nine-column grid and the buttons, then reads the user list and the value
// kinds. A failure in either read is swallowed, so the window opens in any case.
Tf_audit::Tf_audit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_audit"));
    setWindowTitle(tr2("Audit", QStringLiteral("سجل التغييرات")));
    if (!isEnglishUser())
        setLayoutDirection(Qt::RightToLeft);

    // An empty bound leaves that side of the period open.
    DateFrom = new DateField(this);
    // The default period runs from seven days ago to today. showEvent lists this period when the
    // window first opens.
    DateFrom->setDate(QDate::currentDate().addDays(-7));
    DateFrom->setCaption(tr2("From", QStringLiteral("من")));
    DateTo = new DateField(this);
    DateTo->setDate(QDate::currentDate());
    DateTo->setCaption(tr2("To", QStringLiteral("إلى")));
    UserBox = new QComboBox(this);
    // Editable, so a user missing from AUDIT_LOG can still be typed. The empty first item stands
    // for no user chosen.
    UserBox->setEditable(true);
    UserBox->addItem(QString());
    TableBox = new QComboBox(this);
    // Not editable: the table filter is either the empty first entry or one of the audited table
    // names.
    TableBox->addItem(QString());
    TableBox->addItems(auditedTables());
    PatientEdit = new QLineEdit(this);
    PatientEdit->setPlaceholderText(tr2("file number", QStringLiteral("رقم الملف")));
    BtnShow = new QPushButton(tr2("Show", QStringLiteral("عرض")), this);
    BtnPrint = new QPushButton(tr2("Print", QStringLiteral("طباعة")), this);
    BtnClose = new QPushButton(tr2("Close", QStringLiteral("اغلاق")), this);
    connect(BtnShow, &QPushButton::clicked, this, &Tf_audit::BtnShowClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tf_audit::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);

    try {
        // Each user already recorded in the log appears once. Log rows with a null user add
        // nothing.
        data::Query users(modul->master);
        users.setSql({QStringLiteral("SELECT DISTINCT APP_USER FROM AUDIT_LOG WHERE APP_USER IS NOT NULL")});
        users.open();
        for (users.first(); !users.eof(); users.next())
            UserBox->addItem(users.field(0).asString());
        users.close();
    } catch (const data::DataError&) {
        // An empty list still lets a name be typed.
    }
    try {
        // Keys are "TABLE.COLUMN", the form BtnShowClick builds for its lookups. If this read
        // fails the map stays empty, and every value is then read as Text.
        m_valueKinds = auditValueKinds(*modul->master);
    } catch (const data::DataError&) {
        // Values are then shown as recorded.
    }

    // Six columns come from the log row (when, user, station, table, row, action), then the column
    // caption, before and after. BtnShowClick fills them in exactly this order.
    Grid = new QTableWidget(0, 9, this);
    Grid->setHorizontalHeaderLabels(
        isEnglishUser()
            ? QStringList{"When", "User", "Station", "Table", "Row", "Action", "Column", "Before", "After"}
            : QStringList{QStringLiteral("الوقت"), QStringLiteral("المستخدم"), QStringLiteral("المحطة"), QStringLiteral("الجدول"),
                          QStringLiteral("السجل"), QStringLiteral("العملية"), QStringLiteral("الحقل"), QStringLiteral("قبل"),
                          QStringLiteral("بعد")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Status = new QLabel(this);
    // The export button is tied to Grid, so it exports what the last Show left in it, together
    // with the CellValueRole data.
    BtnExport = exportButton(this, Grid, core::Tr::tr("audit"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr2("From", QStringLiteral("من")), this));
    filters->addWidget(DateFrom);
    filters->addWidget(new QLabel(tr2("To", QStringLiteral("إلى")), this));
    filters->addWidget(DateTo);
    filters->addWidget(new QLabel(tr2("User", QStringLiteral("المستخدم")), this));
    filters->addWidget(UserBox);
    filters->addWidget(new QLabel(tr2("Table", QStringLiteral("الجدول")), this));
    filters->addWidget(TableBox);
    filters->addWidget(new QLabel(tr2("Patient", QStringLiteral("المريض")), this));
    filters->addWidget(PatientEdit);
    filters->addWidget(BtnShow);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Status, 1);
    bottom->addWidget(BtnExport);
    bottom->addWidget(BtnPrint);
    bottom->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);
    resize(1000, 560);
}

// Gathers the five filter values and passes them to applyAuditFilter, which stores them as session
// context variables that auditQueryLines reads. Show and Print both call this before their query,
// so both use the same filter. If checkValueFields refuses the entries, nothing is set.
bool Tf_audit::applyFilter()
{
    if (!checkValueFields(this))
        return false;
    AuditFilter f;
    f.from = DateFrom->date();
    f.to = DateTo->date();
    f.user = UserBox->currentText().trimmed();
    f.table = TableBox->currentText();
    const QString fileNo = PatientEdit->text().trimmed();
    try {
        // Only a non-empty file number is looked up. An empty one leaves the patient filter unset.
        if (!fileNo.isEmpty()) {
            // FILENO is matched exactly, and the PID found is then compared with AUDIT_LOG.PID.
            // Only the tables whose trigger records a patient fill that column.
            const auto row = modul->master->execute(QStringLiteral("SELECT PID FROM PATIENTS WHERE FILENO = ?"), {fileNo});
            if (!row) {
                message(this, QMessageBox::Information, windowTitle(),
                        tr2("No patient has this file number.", QStringLiteral("لا يوجد مريض بهذا الرقم.")));
                return false;
            }
            f.patient = row->at(0).toInt();
        }
        // A failed lookup or a failed context write is shown and returns false, so the caller
        // skips its query.
        applyAuditFilter(*modul->master, f);
    } catch (const data::DataError& e) {
        message(this, QMessageBox::Warning, windowTitle(), e.message());
        return false;
    }
    return true;
}

// Clears the grid first, so a refused filter or a failed query leaves it empty. Then it reads the
// log newest first, expands each log row into one grid row per changed column, and fills the grid
// in one pass with updates off.
void Tf_audit::BtnShowClick()
{
    Grid->setRowCount(0);
    if (!applyFilter())
        return;
    // changes counts log rows, not grid rows. cut turns true once kMaxRows grid rows are
    // collected, and it stops both loops.
    int changes = 0;
    bool cut = false;
    try {
        data::Query q(modul->master);
        q.setSql(auditQueryLines());
        q.open();
        QVector<QStringList> rows;
        // Beside each row's texts, the moment and the recorded values themselves, which
        // an export writes as dates and numbers.
        QVector<std::array<QVariant, 3>> values;
        for (q.first(); !q.eof() && !cut; q.next()) {
            const QDateTime at = q.field(QStringLiteral("CHANGED_AT")).asDateTime();
            const QStringList head{at.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                   q.field(QStringLiteral("APP_USER")).asString(), q.field(QStringLiteral("STATION")).asString(),
                                   q.field(QStringLiteral("TABLE_NAME")).asString(), q.field(QStringLiteral("ROW_KEY")).asString(),
                                   actionText(q.field(QStringLiteral("ACTION")).asString())};
            ++changes;
            // With table PATIENTS and column FILENO, the lookup key is "PATIENTS.FILENO". A key
            // missing from m_valueKinds falls back to Text.
            const QString table = head.at(3) + QLatin1Char('.');
            for (const AuditChange& c : parseAuditChanges(q.field(QStringLiteral("CHANGES")).asString())) {
                const AuditValueKind kind = m_valueKinds.value(table + c.column, AuditValueKind::Text);
                // Six head texts plus three give the nine cells of one grid row.
                rows.push_back(head + QStringList{columnCaption(head.at(3), c.column), readableAuditValue(c.before, kind),
                                                  readableAuditValue(c.after, kind)});
                values.push_back({at, auditValue(c.before, kind), auditValue(c.after, kind)});
                // The limit is checked per changed column, so the last log row read can be split.
                // If grid row 20000 is its third column, only its first three columns are kept,
                // yet changes still counts that row.
                if (rows.size() >= kMaxRows) {
                    cut = true;
                    break;
                }
            }
        }
        q.close();
        Grid->setUpdatesEnabled(false);
        Grid->setRowCount(int(rows.size()));
        // This is 8 when any row exists (6 + 3 − 1). With no rows, rows.value(0) is an empty list
        // and the result is -1, but the loop below does not run.
        const int lastColumn = int(rows.value(0).size()) - 1;
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c)
                Grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
            // Column 0 carries the QDateTime. For v = 1 and v = 2 the target is column 7 (Before)
            // and column 8 (After). An invalid auditValue leaves that cell with text only.
            Grid->item(r, 0)->setData(CellValueRole, values[r][0]);
            for (int v : {1, 2})
                if (values[r][v].isValid())
                    Grid->item(r, lastColumn - 2 + v)->setData(CellValueRole, values[r][v]);
        }
        // Columns fit what the first screens of rows hold; long notes stay within reach.
        Grid->horizontalHeader()->setResizeContentsPrecision(200);
        Grid->resizeColumnsToContents();
        // Each column is capped at 320 pixels after fitting, so one long value cannot push the
        // others out of view. The stretched last section can still grow wider.
        for (int c = 0; c < Grid->columnCount(); ++c)
            Grid->setColumnWidth(c, std::min(Grid->columnWidth(c), 320));
        Grid->setUpdatesEnabled(true);
    } catch (const data::DataError& e) {
        // Rows are collected before the grid is touched, so a read error leaves the grid empty.
        // Status keeps its earlier text.
        message(this, QMessageBox::Warning, windowTitle(), e.message());
        return;
    }
    // After a cut the text names kMaxRows, a count of grid rows. Otherwise it counts log rows,
    // which can be fewer than the rows shown.
    Status->setText(cut ? tr2("The first %1 changed columns are shown.", QStringLiteral("تعرض أول %1 تغييرات.")).arg(kMaxRows)
                        : tr2("%1 changes.", QStringLiteral("%1 تغيير.")).arg(changes));
}

void Tf_audit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_shown limits the automatic listing to the first show, after the window is visible. A
    // window shown again keeps the rows last asked for.
    if (m_shown)
        return;
    m_shown = true;
    BtnShowClick();
}

void Tf_audit::BtnPrintClick()
{
    // Sets the same session filter as Show but does not refresh the grid. The preview can
    // therefore follow filters newer than the rows on screen.
    if (applyFilter())
        runReport(QStringLiteral("audit.fr3"), ReportAction::Preview, this);
}

}  // namespace core
