// The patient editor: what a new row opens with, the editors that store their own values,
// the folder of the "Link" row, the note kept as RTF, and the view-only mode.
#include "core/widgets/date_time_fields.h"
#include "patients/field_editors.h"
#include "patients/p_allsik.h"
#include "patients/p_brow.h"
#include "patients/p_newp.h"
#include "patients/rich_note.h"
#include "patients/rtf.h"
#include "patients/search.h"
#include "patients_fixture.h"
#include "support/typing.h"
#include "support/button_hints.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

namespace patients {
namespace {

using testing::RegistryTest;

class EditorTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        addPatient(301, QStringLiteral("E1"), QStringLiteral("Rami Awad"));
        searchPatients(qp(), QString());
    }
};

TEST_F(EditorTest, NewRowShowsItsDefaultsAndTheEditorsStoreTheirValues)
{
    Tf_brow browser;
    const int next = nextPatientNumber();
    QString sexShown, rows;
    answers.push_back([&](QDialog& d) {
        auto& e = static_cast<Tf_newp&>(d);
        sexShown = qobject_cast<QComboBox*>(e.editorFor(QStringLiteral("SEX")))->currentText();
        rows = e.rowCaptions().join(QLatin1Char('|'));
        qobject_cast<YesNoCheckBox*>(e.editorFor(QStringLiteral("SMOKE")))->setChecked(true);
        qobject_cast<QComboBox*>(e.editorFor(QStringLiteral("PSTATUS")))->setCurrentText(QStringLiteral("Single"));
        auto* birth = qobject_cast<core::DateField*>(e.editorFor(QStringLiteral("BIRTHD")));
        birth->setText(QStringLiteral("3/0"));  // half typed: nothing stored yet
        birth->setText(QStringLiteral("03/04/1990"));
        qobject_cast<QLineEdit*>(e.editorFor(QStringLiteral("DARAJE")))->setText(QStringLiteral("17"));
        e.note()->setPlainText(QStringLiteral("ملاحظة bold"));
        qobject_cast<QComboBox*>(e.editorFor(QStringLiteral("RLANG")))->setCurrentText(QStringLiteral("English"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn1Click();
    EXPECT_EQ(sexShown, QStringLiteral("MALE"));  // not one of the offered "M", "F"
    EXPECT_EQ(rows.split(QLatin1Char('|')).size(), 22);
    EXPECT_TRUE(rows.startsWith(QStringLiteral("File No|Date|First name|Middle Name|Last Name|Mother|Sex|Blood|Birth date|Insurrance|School")));
    EXPECT_TRUE(rows.endsWith(QStringLiteral("Smoke|Status|Type|Link|Reminders")));
    EXPECT_EQ(text(QStringLiteral("SELECT RLANG FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("English"));
    EXPECT_EQ(text(QStringLiteral("SELECT SMOKE FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("YES"));
    EXPECT_EQ(text(QStringLiteral("SELECT PSTATUS FROM PATIENTS WHERE PID = ?"), {next}), QStringLiteral("Single"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DARAJE FROM PATIENTS WHERE PID = ?"), {next}), 17);
    EXPECT_EQ(text(QStringLiteral("SELECT EXTRACT(YEAR FROM BIRTHD) || '-' || EXTRACT(MONTH FROM BIRTHD) || '-' || EXTRACT(DAY FROM BIRTHD) FROM PATIENTS WHERE PID = ?"), {next}),
              QStringLiteral("1990-4-3"));
    // The note is stored as RTF that reads back to the text typed.
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), next));
    const QByteArray stored = qp().field(QStringLiteral("PPICTURE")).asBytes();
    EXPECT_TRUE(rtf::isRtf(stored));
    QTextDocument back;
    rtf::read(stored, back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("ملاحظة bold"));
}

TEST_F(EditorTest, LinkFolderIsPostedIntoTheCacheAndCancelLeavesTheDatabase)
{
    QTemporaryDir folder;
    Tf_brow browser;
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 301));
    QString emailInEditor;
    answers.push_back([&](QDialog& d) {
        answers.push_front([&](QDialog& chooser) {
            static_cast<QFileDialog&>(chooser).setDirectory(folder.path());
            return int(QDialog::Accepted);
        });
        static_cast<Tf_newp&>(d).cxDBVerticalGrid1DBEditorRow1EditPropertiesButtonClick();
        emailInEditor = qp().field(QStringLiteral("EMAIL")).asString();
        return int(QDialog::Rejected);
    });
    browser.RzBitBtn2Click();
    EXPECT_EQ(QDir::fromNativeSeparators(emailInEditor), folder.path());
    EXPECT_EQ(text(QStringLiteral("SELECT EMAIL FROM PATIENTS WHERE PID = 301")), QString());

    // A cancelled folder browser changes nothing; OK afterwards saves the folder chosen.
    answers.push_back([&](QDialog& d) {
        answers.push_front(reject());
        static_cast<Tf_newp&>(d).cxDBVerticalGrid1DBEditorRow1EditPropertiesButtonClick();
        answers.push_front([&](QDialog& chooser) {
            static_cast<QFileDialog&>(chooser).setDirectory(folder.path());
            return int(QDialog::Accepted);
        });
        static_cast<Tf_newp&>(d).cxDBVerticalGrid1DBEditorRow1EditPropertiesButtonClick();
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn2Click();
    EXPECT_EQ(QDir::fromNativeSeparators(text(QStringLiteral("SELECT EMAIL FROM PATIENTS WHERE PID = 301"))), folder.path());
}

TEST_F(EditorTest, ClosingWithTypedChangesAsksAndCancelKeepsTheTyping)
{
    struct Close {
        const char* how;
        std::function<void(Tf_newp&)> close;
    };
    const Close closes[] = {
        {"Cancel", [](Tf_newp& e) { e.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click(); }},
        {"Escape", [](Tf_newp& e) { testsupport::pressKey(&e, Qt::Key_Escape); }},
        {"close box", [](Tf_newp& e) { e.close(); }},
    };
    Tf_brow browser;
    for (const Close& c : closes) {
        SCOPED_TRACE(c.how);
        bool keptOpen = false;
        QString kept;
        answers.push_back([&](QDialog& d) {
            auto& e = static_cast<Tf_newp&>(d);
            e.show();
            auto* first = qobject_cast<QLineEdit*>(e.editorFor(QStringLiteral("FIRSTN")));
            EXPECT_EQ(e.focusWidget(), first);  // the editor opens on the name, typed first
            first->end(false);
            testsupport::typeKeys(first, QStringLiteral("x"));
            c.close(e);  // asks: Cancel
            keptOpen = e.isVisible();
            kept = first->text();
            c.close(e);  // asks again: Discard
            return e.isVisible() ? int(QDialog::Accepted) : e.result();
        });
        answers.push_back(button(QMessageBox::Cancel));
        answers.push_back(button(QMessageBox::Discard));
        browser.RzBitBtn2Click();
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(kept, QStringLiteral("Rami Awadx"));
        EXPECT_EQ(text(QStringLiteral("SELECT FIRSTN FROM PATIENTS WHERE PID = 301")), QStringLiteral("Rami Awad"));
        EXPECT_EQ(qp().field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Rami Awad"));
        EXPECT_EQ(messages.size(), 2);
        messages.clear();
    }

    // Nothing typed: Cancel closes at once. Save in the question saves.
    answers.push_back([&](QDialog& d) {
        auto& e = static_cast<Tf_newp&>(d);
        e.show();
        e.reject();
        return e.isVisible() ? int(QDialog::Accepted) : e.result();
    });
    browser.RzBitBtn2Click();
    EXPECT_TRUE(messages.isEmpty());
    answers.push_back([&](QDialog& d) {
        auto& e = static_cast<Tf_newp&>(d);
        e.show();
        testsupport::typeKeys(e.editorFor(QStringLiteral("CITY")), QStringLiteral("Homs"));
        e.reject();
        return e.result();
    });
    answers.push_back(button(QMessageBox::Save));
    browser.RzBitBtn2Click();
    EXPECT_EQ(text(QStringLiteral("SELECT CITY FROM PATIENTS WHERE PID = 301")), QStringLiteral("Homs"));
}

TEST_F(EditorTest, ButtonsWithoutAWordSayWhatTheyDoInTheUsersLanguage)
{
    ASSERT_FALSE(core::isEnglishUser());
    Tf_brow browser;
    Tf_newp editor;
    TF_allsik history(&browser, browser.searchComponent());
    for (const QWidget* w : std::initializer_list<const QWidget*>{&browser, &editor, &history})
        EXPECT_EQ(testsupport::buttonsWithoutHint(*w), QStringList()) << w->objectName().toStdString();
}

TEST_F(EditorTest, ViewOnlyEditorAcceptsNoChanges)
{
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 301));
    Tf_newp editor(nullptr, true);
    auto* first = qobject_cast<QLineEdit*>(editor.editorFor(QStringLiteral("FIRSTN")));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isReadOnly());
    first->setText(QStringLiteral("Changed"));        // even when set from code
    editor.note()->setPlainText(QStringLiteral("x"));
    editor.cxDBVerticalGrid1DBEditorRow1EditPropertiesButtonClick();  // no folder browser
    EXPECT_EQ(qp().state(), data::Dataset::State::Browse);
    EXPECT_EQ(qp().field(QStringLiteral("FIRSTN")).asString(), QStringLiteral("Rami Awad"));
    EXPECT_TRUE(shown.isEmpty());
}

// What the user types through the editor, OK pressed: what the patients table holds
// afterwards, or the message and the editor back with the typing.
TEST_F(EditorTest, TypedTextIsStoredFoldedOrRefusedWithTheEditorBackAndImpossibleDatesStayOpen)
{
    // A refusal names the character and the field it was typed into (not the full name
    // built from the names).
    struct Case { const char* field; const char* typed; const char* stored; const char* named; const char* label = nullptr; };
    const Case cases[] = {
        {"FILENO", "٠١٢٣", "0123", nullptr},
        {"TEL", "۰۷۹۱۲۳", "079123", nullptr},
        {"FIRSTN", "علی", "علي", nullptr},
        {"LASTN", "عبد الرحمٰن", "عبد الرحمن", nullptr},  // the small alef above goes, as tatweel would
        {"FIRSTN", "Seán", nullptr, "U+00E1", "\"First name\""},
        {"FIRSTN", "Karim 😀", nullptr, "U+1F600", "\"First name\""},
        {"LASTN", "Nasr 王", nullptr, "U+738B", "\"Last Name\""},
    };
    Tf_brow browser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 301));
        messages.clear();
        QString shownAgain;
        const QString field = QLatin1String(c.field);
        const auto type = [&](QDialog& d) {
            auto* e = qobject_cast<QLineEdit*>(static_cast<Tf_newp&>(d).editorFor(field));
            e->setText(QString::fromUtf8(c.typed));
            return int(QDialog::Accepted);
        };
        answers.push_back(type);
        if (!c.stored) {
            answers.push_back(button(QMessageBox::Ok));
            answers.push_back([&](QDialog& d) {  // the editor again, with what was typed
                shownAgain = qobject_cast<QLineEdit*>(static_cast<Tf_newp&>(d).editorFor(field))->text();
                return int(QDialog::Rejected);
            });
        }
        browser.RzBitBtn2Click();
        const QString stored = text(QStringLiteral("SELECT %1 FROM PATIENTS WHERE PID = 301").arg(field));
        if (c.stored) {
            EXPECT_EQ(stored, QString::fromUtf8(c.stored));
            EXPECT_TRUE(messages.isEmpty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.named))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.label))) << messages[0].toStdString();
        EXPECT_EQ(shownAgain, QString::fromUtf8(c.typed));
        EXPECT_NE(stored, QString::fromUtf8(c.typed));
    }

    // An over-long name cannot be typed: the editor takes what the column holds.
    answers.push_back([&](QDialog& d) {
        auto* first = qobject_cast<QLineEdit*>(static_cast<Tf_newp&>(d).editorFor(QStringLiteral("FIRSTN")));
        first->setText(QString(60, QLatin1Char('x')));
        EXPECT_EQ(first->text().size(), first->maxLength());
        EXPECT_LT(first->maxLength(), 60);
        return int(QDialog::Rejected);
    });
    browser.RzBitBtn2Click();

}

// A number is typed key by key as a user types it: one too large for its column is typed in
// full and refused whole, the editor staying open with it; it is never stored cut short.
TEST_F(EditorTest, TypedNumbersAreStoredWholeOrRefusedWhole)
{
    const struct { const char* typed; const char* stored; } cases[] = {
        {"42", "42"},
        {"٤٢٧", "427"},           // Arabic-Indic digits
        {"3000000000", nullptr},  // over the column's range
    };
    Tf_brow browser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 301));
        const QString before = text(QStringLiteral("SELECT DARAJE FROM PATIENTS WHERE PID = 301"));
        messages.clear();
        int result = -1;
        QString shownAfter;
        answers.push_back([&](QDialog& d) {
            auto& editor = static_cast<Tf_newp&>(d);
            auto* e = qobject_cast<QLineEdit*>(editor.editorFor(QStringLiteral("DARAJE")));
            e->clear();
            if (!c.stored)  // said as the last digit goes in, and again at OK
                answers.insert(answers.begin(), {button(QMessageBox::Ok), button(QMessageBox::Ok)});
            testsupport::typeKeys(e, QString::fromUtf8(c.typed));
            editor.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
            result = editor.result();
            shownAfter = e->text();
            return result;  // after a refusal the user gives up
        });
        browser.RzBitBtn2Click();
        EXPECT_EQ(shownAfter, QString::fromUtf8(c.typed));
        const QString stored = text(QStringLiteral("SELECT DARAJE FROM PATIENTS WHERE PID = 301"));
        if (c.stored) {
            EXPECT_EQ(result, int(QDialog::Accepted));
            EXPECT_EQ(stored, QLatin1String(c.stored));
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            continue;
        }
        EXPECT_EQ(result, int(QDialog::Rejected));
        EXPECT_EQ(stored, before);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[1], messages[0]);
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.typed))) << messages[0].toStdString();
    }
}

// A birth date typed in the editor and saved with OK: a date is stored, empty text stores
// null, and text that is no date is refused with a message naming the field, the editor
// staying open with the typing and the column keeping what it held.
TEST_F(EditorTest, OkStoresTypedDatesAndRefusesTextThatIsNoDate)
{
    modul().master->execute(QStringLiteral("UPDATE PATIENTS SET BIRTHD = '1975-05-06' WHERE PID = 301"));
    searchPatients(qp(), QString());
    // Each case types into the row the case before it left.
    const struct { const char* typed; bool refused; const char* stored; } cases[] = {
        {"31/02/1980", true, "1975-5-6"},  // no such day: the stored date stays
        {"", false, nullptr},              // empty: null
        {"3/4/1990", false, "1990-4-3"},
        {"12/13/x", true, "1990-4-3"},     // garbage
        {"٠٧/٠٨/٢٠٠١", false, "2001-8-7"}, // Arabic-Indic digits
        {"01021980", false, "1980-2-1"},   // day, month and year without separators
        {"٠٣٠٤١٩٩٠", false, "1990-4-3"},
        {"0102198", true, "1990-4-3"},     // a digit short
        {"7/8/20", true, "1990-4-3"},      // half typed
    };
    Tf_brow browser;
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 301));
        messages.clear();
        int result = -1;
        QString shownAfter;
        answers.push_back([&](QDialog& d) {
            auto& e = static_cast<Tf_newp&>(d);
            auto* birth = qobject_cast<core::DateField*>(e.editorFor(QStringLiteral("BIRTHD")));
            birth->setText(typed);
            if (c.refused)
                answers.push_front(button(QMessageBox::Ok));
            e.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
            result = e.result();
            shownAfter = birth->text();
            return result;  // after a refusal the user gives up: nothing is stored
        });
        browser.RzBitBtn2Click();
        EXPECT_EQ(result, int(c.refused ? QDialog::Rejected : QDialog::Accepted));
        EXPECT_EQ(shownAfter, typed);
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("Birth date"))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(typed)) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        EXPECT_EQ(text(QStringLiteral("SELECT EXTRACT(YEAR FROM BIRTHD) || '-' || EXTRACT(MONTH FROM BIRTHD) || '-' || "
                                      "EXTRACT(DAY FROM BIRTHD) FROM PATIENTS WHERE PID = 301")),
                  QString::fromUtf8(c.stored));
    }
}

// Another station changes the patient while the editor is open: the save is refused with
// the message, the editor comes back with the typing, and on request reads the patient
// again; nothing of the refused save reaches the database.
TEST_F(EditorTest, AChangeByAnotherStationRefusesTheSaveAndOffersToReload)
{
    Tf_brow browser;
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 301));
    const auto typeName = [&](const char* name) {
        return [this, name](QDialog& d) {
            qobject_cast<QLineEdit*>(static_cast<Tf_newp&>(d).editorFor(QStringLiteral("FIRSTN")))
                ->setText(QLatin1String(name));
            return int(QDialog::Accepted);
        };
    };
    QStringList shownNames;
    const auto shownName = [&](QDialog& d) {
        return qobject_cast<QLineEdit*>(static_cast<Tf_newp&>(d).editorFor(QStringLiteral("FIRSTN")))->text();
    };
    answers.push_back([&](QDialog& d) {
        modul().master->execute(QStringLiteral("UPDATE PATIENTS SET TEL = 'from B' WHERE PID = 301"));
        return typeName("Typed")(d);
    });
    answers.push_back(button(QMessageBox::No));  // back to the typing
    answers.push_back([&](QDialog& d) {
        shownNames << shownName(d);
        return int(QDialog::Accepted);
    });
    answers.push_back(button(QMessageBox::Yes));  // reload
    answers.push_back([&](QDialog& d) {
        shownNames << shownName(d);
        return typeName("After reload")(d);
    });
    browser.RzBitBtn2Click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("محطة أخرى"))) << messages[0].toStdString();
    EXPECT_EQ(shownNames, (QStringList{QStringLiteral("Typed"), QStringLiteral("Rami Awad")}));
    EXPECT_EQ(text(QStringLiteral("SELECT FIRSTN || '|' || TEL FROM PATIENTS WHERE PID = 301")),
              QStringLiteral("After reload|from B"));
}

// A picture pasted into the note is stored with its data and reads back at its size.
TEST_F(EditorTest, PastedPictureIsStoredInTheNote)
{
    ASSERT_TRUE(qp().locate(QStringLiteral("PID"), 301));
    Tf_newp editor;
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 255));
    QApplication::clipboard()->setImage(picture);
    editor.note()->setPlainText(QStringLiteral("قبل "));
    editor.note()->moveCursor(QTextCursor::End);
    editor.note()->paste();

    const QByteArray stored = qp().field(QStringLiteral("PPICTURE")).asBytes();
    EXPECT_TRUE(stored.contains("\\pngblip")) << stored.left(400).toStdString();
    QTextDocument back;
    rtf::read(stored, back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("قبل ") + QChar(QChar::ObjectReplacementCharacter));
    QTextCursor at(&back);
    at.movePosition(QTextCursor::End);
    ASSERT_TRUE(at.charFormat().isImageFormat());
    const QImage read = back.resource(QTextDocument::ImageResource, QUrl(at.charFormat().toImageFormat().name())).value<QImage>();
    EXPECT_EQ(read.size(), picture.size());
    EXPECT_EQ(read.pixel(3, 3), picture.pixel(3, 3));
    qp().cancel();
}

}  // namespace
}  // namespace patients
