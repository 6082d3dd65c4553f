// Tf_options: edits bound to myoptions, capitals for the doctor's name, the captions of
// the user's language.
#include "core/administration/p_option.h"

#include "core/widgets/discard_question.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/data_module/p_modul.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"
#include "data/field_binding.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace core {

namespace {

// Sets the object name and returns the same pointer, so creating and naming a widget fit in one
// expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Turns letters into capitals as they are typed.
class CapitalsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Upper-cases the whole input in place and always accepts. Any character can be typed; only
    // letters that have a capital form change.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

Tf_options::Tf_options(QWidget* parent) : QDialog(parent), m_bindings(new data::Bindings(this))
{
    setObjectName(QStringLiteral("f_options"));
    setWindowTitle(core::Tr::tr("Options"));
    setLayoutDirection(userDirection());

    Label1 = named(new QLabel(QStringLiteral("اسم الطبيب "), this), "Label1");
    Label2 = named(new QLabel(QStringLiteral("هاتف"), this), "Label2");
    Label3 = named(new QLabel(QStringLiteral("اختصاص "), this), "Label3");
    Label4 = named(new QLabel(QStringLiteral("اسم الطبيب/ بالعربية"), this), "Label4");
    Label5 = named(new QLabel(QStringLiteral("الاختصاص/ بالعربية"), this), "Label5");
    Label6 = named(new QLabel(QStringLiteral("سعر المعاينة"), this), "Label6");

    // Direction and alignment are set together: a right-to-left edit aligns right, a left-to-right
    // one aligns left.
    const auto edit = [this](const char* name, Qt::LayoutDirection direction) {
        auto* e = named(new QLineEdit(this), name);
        e->setLayoutDirection(direction);
        e->setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        return e;
    };
    DBEdit1 = edit("DBEdit1", Qt::LeftToRight);
    DBEdit1->setValidator(new CapitalsValidator(DBEdit1));
    DBEdit2 = edit("DBEdit2", Qt::LeftToRight);
    DBEdit3 = edit("DBEdit3", Qt::LeftToRight);
    // The two Arabic fields, ADOCNAME and ADOCSPES, are typed right to left.
    DBEdit4 = edit("DBEdit4", Qt::RightToLeft);
    DBEdit5 = edit("DBEdit5", Qt::RightToLeft);
    DBEdit6 = edit("DBEdit6", Qt::LeftToRight);
    DBEdit7 = edit("DBEdit7", Qt::LeftToRight);
    ServerIp = edit("ServerIp", Qt::LeftToRight);
    ClientIp = edit("ClientIp", Qt::LeftToRight);
    // Host names and addresses only: letters, digits, dots, hyphens and colons.
    const QRegularExpression host(QStringLiteral("[A-Za-z0-9.:-]*"));
    // The validator matches the whole text, and the pattern's * lets the field be empty. A name
    // holding a space or a slash is refused as it is typed.
    ServerIp->setValidator(new QRegularExpressionValidator(host, ServerIp));
    ClientIp->setValidator(new QRegularExpressionValidator(host, ClientIp));

    ServerLabel = named(new QLabel(QStringLiteral("عنوان جهاز الطبيب"), this), "ServerLabel");
    ClientLabel = named(new QLabel(QStringLiteral("عنوان جهاز الاستقبال"), this), "ClientLabel");
    StationsNote = named(new QLabel(this), "StationsNote");
    StationsNote->setWordWrap(true);
    StationsNote->setText(QStringLiteral(
        "ترسل الرسائل بين الأجهزة إلى هذين العنوانين (اسم الجهاز أو عنوانه في الشبكة). "
        "اكتب NA حين لا يوجد جهاز آخر."));

    // Each edit takes no more characters than its column holds.
    struct Column { QLineEdit* edit; const char* name; };
    const Column columns[] = {
        {DBEdit1, "DOCTORNAME"}, {DBEdit2, "DOCTORTEL"}, {DBEdit3, "DOCTORSPES"}, {DBEdit4, "ADOCNAME"},
        {DBEdit5, "ADOCSPES"},   {DBEdit6, "DFEE"},      {DBEdit7, "M_NO"},       {ServerIp, "SERVERIP"},
        {ClientIp, "CLIENTIP"},
    };
    data::Dataset* options = modul->myoptions;
    for (const Column& c : columns) {
        const QString column = QLatin1String(c.name);
        // Only text columns with a positive size get a limit; a column of size 40 caps its edit at
        // 40 characters. A non-text column, or one with size 0, keeps the edit's default limit.
        if (const data::FieldDef* def = options->fieldDef(column); def && def->type == data::FieldType::Text
                                                                     && def->size > 0)
            c.edit->setMaxLength(def->size);
        m_bindings->bind(c.edit, options, column);
    }
    auto* fee = new QDoubleValidator(DBEdit6);
    // The C locale makes the fee take a dot as its decimal separator, whatever the system locale.
    fee->setLocale(QLocale::c());
    DBEdit6->setValidator(fee);

    BitBtn1 = named(new QPushButton(QStringLiteral("موافــــق"), this), "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = named(new QPushButton(QStringLiteral("إغـــــلاق"), this), "BitBtn2");
    BitBtn2->setAutoDefault(false);
    // DiscardQuestion is given accept() as its callback. done() asks
    // DiscardQuestion::allowsClosing before any close that is not OK.
    new DiscardQuestion(this, [this] { accept(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well

    auto* form = new QGridLayout;
    int row = 0;
    // Puts the label in column 0 and the edit in column 1. A null label leaves column 0 empty, as
    // for DBEdit7. The row advances after each pair.
    const auto add = [&](QLabel* label, QLineEdit* e) {
        if (label)
            form->addWidget(label, row, 0);
        form->addWidget(e, row++, 1);
    };
    add(Label1, DBEdit1);
    add(Label2, DBEdit2);
    add(Label3, DBEdit3);
    add(Label4, DBEdit4);
    add(Label5, DBEdit5);
    add(Label6, DBEdit6);
    add(nullptr, DBEdit7);
    // The note spans both columns, between the fee rows and the two address rows.
    form->addWidget(StationsNote, row++, 0, 1, 2);
    add(ServerLabel, ServerIp);
    add(ClientLabel, ClientIp);
    form->setColumnStretch(1, 1);

    // The reminder texts are saved by their own window, whatever the options' answer.
    ReminderTexts = named(new QPushButton(QStringLiteral("نصوص التذكير…"), this), "ReminderTexts");
    ReminderTexts->setAutoDefault(false);
    // Hidden when no window named Tf_remindtexts is registered, so the button never asks for a
    // window that does not exist.
    ReminderTexts->setVisible(hasWindow(QStringLiteral("Tf_remindtexts")));
    connect(ReminderTexts, &QPushButton::clicked, this, [this] { openWindow(QStringLiteral("Tf_remindtexts"), this); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ReminderTexts);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(440, 400);
}

void Tf_options::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate runs here and again on each activation, so the captions are set before the
    // first paint.
    FormActivate();
    // The window opens on the doctor's name; shown again after a refused save, it keeps
    // the field the message put the focus on.
    if (!focusWidget())
        DBEdit1->setFocus();
}

void Tf_options::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only gaining activation reruns the captions. Losing it changes nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tf_options::FormActivate()
{
    // Only switches to English. The Arabic captions come from the constructor and are never
    // restored here.
    if (!isEnglishUser())
        return;
    Label1->setText(QStringLiteral("Doctor Name"));
    Label2->setText(QStringLiteral("Tell"));
    Label3->setText(QStringLiteral("Speciality"));
    Label4->setText(QStringLiteral("Doctor name (Arabic)"));
    Label5->setText(QStringLiteral("Speciality (Arabic)"));
    Label6->setText(QStringLiteral("Consultation fee"));
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn2->setText(QStringLiteral("Close"));
    ReminderTexts->setText(QStringLiteral("Reminder texts…"));
    ServerLabel->setText(QStringLiteral("Doctor's station"));
    ClientLabel->setText(QStringLiteral("Reception station"));
    StationsNote->setText(QStringLiteral(
        "Station messages go to these two addresses (the station's network name or address). "
        "Type NA when there is no other station."));
}

void Tf_options::done(int result)
{
    // Every close passes through here: OK, Close, Escape and the close box. A close that is not OK
    // can be refused by DiscardQuestion, which leaves the dialog open.
    if (result != QDialog::Accepted && !DiscardQuestion::allowsClosing(this))
        return;
    if (result == QDialog::Accepted) {
        data::Dataset* options = modul->myoptions;
        for (const char* column : {"SERVERIP", "CLIENTIP"}) {
            ignoreFailure("an address left empty is refused by the post, which is told", [&] {
                const data::Field f = options->field(QLatin1String(column));
                // Applies only while the row is being edited and the column exists. A blank value
                // such as "  " becomes "NA" before the hub posts; a typed name is kept as typed.
                if (options->isEditing() && f.exists() && f.asString().trimmed().isEmpty())
                    f.setString(QStringLiteral("NA"));
            });
        }
    }
    // Reached only once the close is allowed, with the result unchanged.
    QDialog::done(result);
}

}  // namespace core
