// Tf_reminders: the day's reminders, their states, sending with progress, the call list.
#include "appointments/p_reminders.h"

#include "appointments/call_list.h"
#include "appointments/window_support.h"
#include "core/widgets/date_time_fields.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace appointments {

namespace {

bool english() { return core::isEnglishUser(); }

QStringList headings()
{
    // The seven headings follow the table's column order, Name through Chat, which matches
    // NameColumn to ChatColumn as used in showLine.
    return english() ? QStringList{QStringLiteral("Name"), QStringLiteral("Time"), QStringLiteral("Doctor"),
                                   QStringLiteral("Telephone"), QStringLiteral("Text message"), QStringLiteral("E-mail"),
                                   QStringLiteral("Chat")}
                     : QStringList{QStringLiteral("الاسم"), QStringLiteral("الوقت"), QStringLiteral("الطبيب"),
                                   QStringLiteral("الهاتف"), QStringLiteral("رسالة نصية"), QStringLiteral("بريد إلكتروني"),
                                   QStringLiteral("محادثة")};
}

}  // namespace

Tf_reminders::Tf_reminders(data::Connection& db, const ReminderSettings& settings, QWidget* parent)
    : QDialog(parent), m_batch(std::make_unique<ReminderBatch>(db, settings, core::modul ? core::modul->session.CurrentUserName : QString()))
{
    setObjectName(QStringLiteral("f_reminders"));
    setWindowTitle(QStringLiteral("تذكير بالمواعيد"));
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 560);

    m_dayLabel = new QLabel(QStringLiteral("اليوم"), this);
    m_day = new core::DateField(this);
    m_day->setObjectName(QStringLiteral("DayEdit"));
    // The default day is tomorrow. It is set before dateChanged is connected, so it triggers no
    // load; the constructor calls DayChange at the end instead.
    m_day->setDate(QDate::currentDate().addDays(1));
    m_day->setMaximumWidth(140);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("Notice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #a00000"));

    m_table = new QTableWidget(0, 7, this);
    m_table->setObjectName(QStringLiteral("ReminderGrid"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();

    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setReadOnly(true);
    m_preview->setMaximumHeight(90);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    // A range of 0 to 1 at value 0 shows an empty bar; sendAll replaces it with the real number of
    // reminders to send.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    m_send = new QPushButton(QStringLiteral("إرسال"), this);
    m_send->setObjectName(QStringLiteral("SendButton"));
    m_retry = new QPushButton(QStringLiteral("إعادة الفاشلة"), this);
    m_retry->setObjectName(QStringLiteral("RetryButton"));
    m_print = new QPushButton(QStringLiteral("طباعة قائمة الاتصال"), this);
    m_print->setObjectName(QStringLiteral("PrintButton"));
    m_close = new QPushButton(QStringLiteral("إغلاق"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_dayLabel);
    top->addWidget(m_day);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_send);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_notice);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_preview);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_day, &core::DateField::dateChanged, this, [this](const QDate& day) {
        // An invalid date, such as one only partly typed, does not reload the list.
        if (day.isValid())
            DayChange();
    });
    connect(m_send, &QPushButton::clicked, this, &Tf_reminders::SendClick);
    connect(m_retry, &QPushButton::clicked, this, &Tf_reminders::RetryClick);
    connect(m_print, &QPushButton::clicked, this, &Tf_reminders::PrintClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Moving to another row only refreshes the message preview; the table itself is read-only with
    // a single-row selection.
    connect(m_table, &QTableWidget::currentCellChanged, this, &Tf_reminders::RowChange);

    QStringList problems = settings.problems();
    // The note that neither a gateway nor a mail server is set up is placed first, and the notice
    // is hidden when there is nothing to report.
    if (!settings.smsEnabled() && !settings.mailEnabled())
        problems.prepend(core::Tr::tr("No gateway and no mail server are set up ([reminders] in the settings): print the call list."));
    m_notice->setText(problems.join(QLatin1Char('\n')));
    m_notice->setVisible(!problems.isEmpty());
    FormActivate();
    DayChange();
}

Tf_reminders::~Tf_reminders() = default;

void Tf_reminders::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tf_reminders::reject()
{
    // While a batch is being sent, Escape, the Close button and the window's close button all come
    // here and are ignored.
    if (!m_sending)  // the reminders being sent are recorded first
        QDialog::reject();
}

void Tf_reminders::FormActivate()
{
    const bool en = english();
    // Direction and captions are set again on each activation, so a change of the user's language
    // is picked up the next time the window becomes active.
    setLayoutDirection(en ? Qt::LeftToRight : Qt::RightToLeft);
    setWindowTitle(core::Tr::tr("Appointment reminders"));
    m_dayLabel->setText(core::Tr::tr("Day"));
    m_send->setText(core::Tr::tr("Send"));
    m_retry->setText(core::Tr::tr("Retry failed"));
    m_print->setText(core::Tr::tr("Print call list"));
    m_close->setText(core::Tr::tr("Close"));
    m_table->setHorizontalHeaderLabels(headings());
}

QString Tf_reminders::stateText(Channel channel, const ChannelState& s) const
{
    switch (s.state) {
    case ReminderState::NotSent: return core::Tr::tr("not sent");
    case ReminderState::Sending: return core::Tr::tr("being sent");
    case ReminderState::Sent:
        return core::Tr::tr("sent at %1").arg(s.at.toString(QStringLiteral("dd/MM HH:mm")));
    case ReminderState::Failed: return core::Tr::tr("failed: %1").arg(s.detail);
    case ReminderState::NoAddress:
        // For mail there is only one message. For text messages the detail decides: a detail that
        // begins with "no " means the number is missing, and any other detail means the stored
        // text is not a telephone number.
        if (channel == Channel::Mail)
            return core::Tr::tr("no e-mail address");
        return s.detail.startsWith(QLatin1String("no ")) ? core::Tr::tr("no number")
                                                         : core::Tr::tr("not a telephone number");
    case ReminderState::Cancelled: return core::Tr::tr("cancelled");
    case ReminderState::Off: return QStringLiteral("—");
    }
    // This is reached only for a state value outside the cases above, which gives an empty cell.
    return {};
}

void Tf_reminders::showLine(int row)
{
    const ReminderLine& l = m_batch->lines().at(row);
    const auto cell = [&](int column, const QString& text) {
        // Items are created only when missing, so the repeated calls made during sending rewrite
        // the text of the existing cells in place.
        auto* item = m_table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            m_table->setItem(row, column, item);
        }
        item->setText(text);
    };
    cell(NameColumn, l.patient);
    cell(TimeColumn, l.time.toString(QStringLiteral("h:mm AP")));
    cell(DoctorColumn, l.doctor);
    // A valid parsed phone shows its number; otherwise the telephone text as stored is shown.
    cell(TelColumn, l.phone.valid() ? l.phone.number : l.telephone);
    cell(TextMessageColumn, stateText(Channel::TextMessage, l.textMessage));
    cell(MailColumn, stateText(Channel::Mail, l.mail));
    const QUrl link = l.cancelled ? QUrl() : chatLink(m_batch->settings().chatUrl, l);
    // A cancelled line or an empty chat URL gives no link, and a label is added only once, so
    // redrawing a row does not stack labels in the cell.
    if (!link.isEmpty() && !m_table->cellWidget(row, ChatColumn)) {
        auto* label = new QLabel(m_table);
        // The link is HTML-escaped because it is placed inside the href attribute of rich text.
        label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                                  core::Tr::tr("chat")));
        label->setOpenExternalLinks(true);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        m_table->setCellWidget(row, ChatColumn, label);
    }
}

void Tf_reminders::fill()
{
    m_table->clearContents();
    // The row count follows the batch's lines; for example, five lines give rows 0 to 4, each
    // filled by showLine.
    m_table->setRowCount(int(m_batch->lines().size()));
    for (int row = 0; row < m_table->rowCount(); ++row)
        showLine(row);
    m_table->resizeColumnsToContents();
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // Setting the current cell fires RowChange, which fills the preview; an empty day clears the
    // preview instead.
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, 0);
    else
        m_preview->clear();
    // Retry is enabled only when some reminder has failed, and Send only when some are still
    // unsent.
    m_retry->setEnabled(!m_batch->pending(ReminderBatch::Choice::Failed).isEmpty());
    m_send->setEnabled(!m_batch->pending(ReminderBatch::Choice::Unsent).isEmpty());
}

void Tf_reminders::DayChange()
{
    guarded(this, [&] {
        // load runs before fill, so the table is rebuilt from the lines of the newly chosen day.
        m_batch->load(m_day->date());
        fill();
    });
}

void Tf_reminders::RowChange()
{
    const int row = m_table->currentRow();
    // currentRow is -1 while the table is empty or being rebuilt, and the check also keeps the
    // index within the batch's lines.
    if (row < 0 || row >= m_batch->lines().size())
        return;
    const ReminderLine& l = m_batch->lines().at(row);
    m_preview->setPlainText(l.text);
    writtenIn(m_preview, l.language == ReminderLanguage::Arabic ? Qt::RightToLeft : Qt::LeftToRight);
}

void Tf_reminders::sendAll(ReminderBatch::Choice choice)
{
    // With nothing pending the controls are not touched and m_sending never becomes true.
    const int total = int(m_batch->pending(choice).size());
    if (total == 0)
        return;
    m_sending = true;
    // The day field is disabled as well, since changing the day would reload the batch in the
    // middle of sending.
    for (QWidget* w : std::initializer_list<QWidget*>{m_send, m_retry, m_print, m_close, m_day})
        w->setEnabled(false);
    m_progress->setRange(0, total);
    m_progress->setValue(0);
    guarded(this, [&] {
        // After each progress report every row is redrawn, because any line's state may have
        // changed, and the bar moves to the count sent so far.
        m_batch->sendAll(choice, [this](int done, int) {
            for (int row = 0; row < m_table->rowCount(); ++row)
                showLine(row);
            m_progress->setValue(done);
        });
    });
    // m_sending is reset after guarded returns, so closing is possible again even when the batch
    // stopped with an error.
    m_sending = false;
    for (QWidget* w : std::initializer_list<QWidget*>{m_print, m_close, m_day})
        w->setEnabled(true);
    m_retry->setEnabled(!m_batch->pending(ReminderBatch::Choice::Failed).isEmpty());
    m_send->setEnabled(!m_batch->pending(ReminderBatch::Choice::Unsent).isEmpty());
}

void Tf_reminders::SendClick() { sendAll(ReminderBatch::Choice::Unsent); }

void Tf_reminders::RetryClick() { sendAll(ReminderBatch::Choice::Failed); }

std::unique_ptr<QTextDocument> Tf_reminders::callList() const
{
    auto doc = std::make_unique<QTextDocument>();
    // The call list is built from the batch's current lines in the user's language, and the caller
    // owns the returned document.
    doc->setHtml(callListHtml(*m_batch, english()));
    return doc;
}

void Tf_reminders::PrintClick()
{
    const std::unique_ptr<QTextDocument> doc = callList();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(core::Tr::tr("Call list"));
    // The preview can ask to repaint several times, and each request prints the same document. doc
    // is captured by reference and stays alive until showModal returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&doc](QPrinter* p) { doc->print(p); });
    core::showModal(preview);
}

}  // namespace appointments
