// Tf_remindtexts: editing the reminder texts with their live examples.
#include "appointments/p_remindtexts.h"

#include "appointments/window_support.h"
#include "core/foundation/language.h"
#include "data/connection.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace appointments {

namespace {

// Maps English to slot 1 and every other language to slot 0. This matches both the order of
// m_sample and the combo box's items (Arabic added first, English second), so one index serves
// both.
int index(ReminderLanguage l) { return l == ReminderLanguage::English ? 1 : 0; }

// Builds a framed, word-wrapped label that shows plain text, so any markup-like characters a
// template yields appear exactly as typed.
QLabel* exampleLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    l->setFrameShape(QFrame::StyledPanel);
    l->setTextFormat(Qt::PlainText);
    // What a patient receives, in the message's own language: data, not a caption.
    l->setProperty("shownData", true);
    return l;
}

}  // namespace

// The samples are filled before the widgets so the first TextChange can render them. Texts and
// practice facts are read through guarded, so a failed read is reported and the dialog still opens
// with whatever was filled.
Tf_remindtexts::Tf_remindtexts(data::Connection& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("f_remindtexts"));
    setLayoutDirection(Qt::RightToLeft);
    resize(640, 520);

    // The sample: tomorrow at half past ten, with the practice's own name and number.
    for (const ReminderLanguage l : {ReminderLanguage::Arabic, ReminderLanguage::English}) {
        // A reference into m_sample, so readPractice and the lines below fill the stored sample in
        // place; if readPractice fails, the patient, doctor, date and time are still set.
        ReminderFacts& f = m_sample[index(l)];
        guarded(this, [&] { readPractice(db, l, f); });
        f.patient = l == ReminderLanguage::English ? QStringLiteral("Samer Haddad") : QStringLiteral("سامر حداد");
        f.doctor = l == ReminderLanguage::English ? QStringLiteral("Dr. Lina Nasser") : QStringLiteral("د. لينا ناصر");
        // Relative to the day the dialog opens, so the example date changes with the calendar.
        f.date = QDate::currentDate().addDays(1);
        f.time = QTime(10, 30);
    }

    m_languageLabel = new QLabel(this);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("LanguageBox"));
    m_language->addItems({QStringLiteral("العربية"), QStringLiteral("English")});
    m_placeholders = new QLabel(this);
    m_placeholders->setWordWrap(true);
    m_arabicLabel = new QLabel(this);
    m_englishLabel = new QLabel(this);
    m_arabic = new QPlainTextEdit(this);
    m_arabic->setObjectName(QStringLiteral("ArabicText"));
    writtenIn(m_arabic, Qt::RightToLeft);
    m_english = new QPlainTextEdit(this);
    m_english->setObjectName(QStringLiteral("EnglishText"));
    writtenIn(m_english, Qt::LeftToRight);
    m_arabicExample = exampleLabel(this, "ArabicExample");
    m_arabicExample->setLayoutDirection(Qt::RightToLeft);
    m_arabicExample->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_englishExample = exampleLabel(this, "EnglishExample");
    m_englishExample->setLayoutDirection(Qt::LeftToRight);
    m_englishExample->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_ok = new QPushButton(this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setAutoDefault(false);

    ReminderTexts texts;
    // On a failed load, texts keeps its default-constructed values and the edits are filled from
    // those.
    guarded(this, [&] { texts = ReminderTexts::load(db); });
    m_arabic->setPlainText(texts.templateFor(ReminderLanguage::Arabic));
    m_english->setPlainText(texts.templateFor(ReminderLanguage::English));
    // index() gives Arabic 0 and English 1, the order the items were added in.
    m_language->setCurrentIndex(index(texts.preferred));

    auto* top = new QHBoxLayout;
    top->addWidget(m_languageLabel);
    top->addWidget(m_language);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_placeholders);
    layout->addWidget(m_arabicLabel);
    layout->addWidget(m_arabic, 1);
    layout->addWidget(m_arabicExample);
    layout->addWidget(m_englishLabel);
    layout->addWidget(m_english, 1);
    layout->addWidget(m_englishExample);
    layout->addLayout(buttons);

    // Connected only after setPlainText above, so loading the texts does not fire TextChange; the
    // explicit call at the end fills both examples once.
    connect(m_arabic, &QPlainTextEdit::textChanged, this, &Tf_remindtexts::TextChange);
    connect(m_english, &QPlainTextEdit::textChanged, this, &Tf_remindtexts::TextChange);
    connect(m_ok, &QPushButton::clicked, this, &Tf_remindtexts::OkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    FormActivate();
    TextChange();
}

const ReminderFacts& Tf_remindtexts::sample(ReminderLanguage language) const { return m_sample[index(language)]; }

void Tf_remindtexts::FormActivate()
{
    // Replaces the right-to-left direction set at the start of the constructor with the user's own
    // direction.
    setLayoutDirection(core::userDirection());
    setWindowTitle(core::Tr::tr("Reminder texts"));
    m_languageLabel->setText(core::Tr::tr("Language of patients who have none set"));
    m_placeholders->setText(core::Tr::tr("Placeholders: %1").arg(ReminderTexts::placeholders().join(QLatin1Char(' '))));
    m_arabicLabel->setText(core::Tr::tr("Arabic text"));
    m_englishLabel->setText(core::Tr::tr("English text"));
    m_ok->setText(core::Tr::tr("OK"));
    m_cancel->setText(core::Tr::tr("Cancel"));
}

void Tf_remindtexts::TextChange()
{
    // An edit holding only whitespace is previewed with the built-in text for that language;
    // otherwise the text is rendered exactly as typed, untrimmed.
    const auto example = [this](ReminderLanguage l, QPlainTextEdit* edit, QLabel* into) {
        const QString templ = edit->toPlainText().trimmed().isEmpty() ? ReminderTexts::builtIn(l) : edit->toPlainText();
        const QString text = renderReminder(templ, l, sample(l));
        // The length in the example's own language, so the line reads in its direction.
        const QString length = l == ReminderLanguage::English ? QStringLiteral("(%1 characters)") : QStringLiteral("(%1 حرفاً)");
        // The count is text.size(), the number of UTF-16 units of the rendered message: a render
        // of "Hi" gives "Hi" then "(2 characters)" on the next line.
        into->setText(text + QLatin1Char('\n') + length.arg(text.size()));
    };
    example(ReminderLanguage::Arabic, m_arabic, m_arabicExample);
    example(ReminderLanguage::English, m_english, m_englishExample);
}

void Tf_remindtexts::OkClick()
{
    ReminderTexts texts;
    // A text that, once trimmed, equals the built-in one is stored as an empty string rather than
    // as a copy; any other text is kept untrimmed.
    texts.arabic = m_arabic->toPlainText().trimmed() == ReminderTexts::builtIn(ReminderLanguage::Arabic) ? QString()
                                                                                                       : m_arabic->toPlainText();
    texts.english = m_english->toPlainText().trimmed() == ReminderTexts::builtIn(ReminderLanguage::English) ? QString()
                                                                                                          : m_english->toPlainText();
    texts.preferred = m_language->currentIndex() == 1 ? ReminderLanguage::English : ReminderLanguage::Arabic;
    // The dialog closes only when the save succeeds; on a failure it stays open with the edits
    // intact.
    if (guarded(this, [&] { texts.save(m_db); }))
        accept();
}

}  // namespace appointments
