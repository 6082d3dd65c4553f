// The patient editor: what a new row opens with, the editors that store their own values,
// the folder of the "Link" row, the note kept as RTF, and the view-only mode.
#include "patients/field_editors.h"
#include "patients/p_brow.h"
#include "patients/p_newp.h"
#include "patients/rich_note.h"
#include "patients/rtf.h"
#include "patients/search.h"
#include "patients_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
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
        auto* birth = qobject_cast<DateField*>(e.editorFor(QStringLiteral("BIRTHD")));
        birth->setText(QStringLiteral("3/0"));  // half typed: nothing stored yet
        birth->textEdited(birth->text());
        birth->setText(QStringLiteral("03/04/1990"));
        birth->textEdited(birth->text());
        qobject_cast<QLineEdit*>(e.editorFor(QStringLiteral("DARAJE")))->setText(QStringLiteral("17"));
        e.note()->setPlainText(QStringLiteral("ملاحظة bold"));
        return int(QDialog::Accepted);
    });
    browser.RzBitBtn1Click();
    EXPECT_EQ(sexShown, QStringLiteral("MALE"));  // not one of the offered "M", "F"
    EXPECT_EQ(rows.split(QLatin1Char('|')).size(), 21);
    EXPECT_TRUE(rows.startsWith(QStringLiteral("File No|Date|First name|Middle Name|Last Name|Mother|Sex|Blood|Birth date|Insurrance|School")));
    EXPECT_TRUE(rows.endsWith(QStringLiteral("Smoke|Status|Type|Link")));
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
