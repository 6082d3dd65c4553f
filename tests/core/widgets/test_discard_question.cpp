// The question before typed changes are discarded: which kinds of field count as typed
// and which changes do not (values the window shows itself), and what each answer does.
#include "core/widgets/discard_question.h"
#include "support/typing.h"
#include "core/window_script.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using testsupport::pressKey;
using testsupport::typeKeys;
using windowtest::ModalScript;

// An editor with one field of each kind; its Save counts and closes.
class Editor : public QDialog {
public:
    // Builds one field of each kind. The DiscardQuestion receives a save callback that counts and
    // accepts. The search field is left out, so typing in it never counts as a change.
    Editor()
    {
        auto* layout = new QVBoxLayout(this);
        line = new QLineEdit(this);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        check = new QCheckBox(QStringLiteral("flag"), this);
        memo = new QPlainTextEdit(this);
        spin = new QSpinBox(this);
        model = new QStandardItemModel(2, 2, this);
        grid = new QTableView(this);
        grid->setModel(model);
        search = new QLineEdit(this);
        for (QWidget* w : std::initializer_list<QWidget*>{line, combo, check, memo, spin, grid, search})
            layout->addWidget(w);
        // Runs when the user answers Save. accept() ends with Accepted, which done() lets through
        // without asking again.
        question = new core::DiscardQuestion(this, [this] {
            ++saves;
            accept();
        });
        question->leaveOut(search);
    }
    // Every close other than acceptance passes through allowsClosing, which may ask the question.
    // Returning without calling QDialog::done keeps the window open. The close box, Escape and
    // reject all arrive here as Rejected.
    void done(int result) override
    {
        if (result != QDialog::Accepted && !core::DiscardQuestion::allowsClosing(this))
            return;
        QDialog::done(result);
    }

    QLineEdit* line;
    QComboBox* combo;
    QCheckBox* check;
    QPlainTextEdit* memo;
    QSpinBox* spin;
    QStandardItemModel* model;
    QTableView* grid;
    QLineEdit* search;
    core::DiscardQuestion* question;
    int saves = 0;
};

// A change applied to a fresh editor, and whether it must count as typed by the user.
struct Case {
    const char* what;
    std::function<void(Editor&)> change;
    bool typed;
};

// Only input that arrives as keys or clicks counts as typed. Setters called by code ("the window
// showing values") must not count, and neither must typing in the field left out.
const Case kCases[] = {
    {"typing in a line edit", [](Editor& e) { typeKeys(e.line, QStringLiteral("Dalia")); }, true},
    {"choosing in a drop-down", [](Editor& e) { pressKey(e.combo, Qt::Key_Down); }, true},
    {"clicking a check box", [](Editor& e) { e.check->click(); }, true},
    {"typing in a text box", [](Editor& e) { typeKeys(e.memo, QStringLiteral("cough")); }, true},
    {"stepping a spin box", [](Editor& e) { pressKey(e.spin, Qt::Key_Up); }, true},
    {"typing in a grid cell",
     [](Editor& e) {
         // The cell must be current and put into edit mode before an editor widget exists to type
         // into. An ASSERT inside the lambda returns only from the lambda.
         e.grid->setCurrentIndex(e.model->index(0, 1));
         e.grid->edit(e.model->index(0, 1));
         auto* cell = e.grid->findChild<QLineEdit*>();
         ASSERT_NE(cell, nullptr);
         typeKeys(cell, QStringLiteral("12"));
         pressKey(cell, Qt::Key_Return);
         QCoreApplication::processEvents();  // the cell commits once the key is handled
         // Confirms that the edit reached the model, so a missing question could not come from an
         // uncommitted cell.
         ASSERT_EQ(e.model->index(0, 1).data().toString(), QStringLiteral("12"));
     },
     true},
    {"the window showing values", [](Editor& e) {
         e.line->setText(QStringLiteral("read"));
         e.combo->setCurrentIndex(2);
         e.check->setChecked(true);
         e.memo->setPlainText(QStringLiteral("read"));
         e.spin->setValue(7);
         e.model->setData(e.model->index(1, 1), QStringLiteral("read"));
     },
     false},
    {"typing in a field left out", [](Editor& e) { typeKeys(e.search, QStringLiteral("find")); }, false},
    {"nothing", [](Editor&) {}, false},
};

// For each case, a fresh editor is answered with Discard. A typed change must give exactly one
// question and no change must give none. Either way, the window must end hidden as Rejected with
// no save.
TEST(DiscardQuestion, OnlyTypedChangesAskBeforeTheWindowCloses)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Declared before the editor so its runner is in place for every question, and is removed
        // only after the editor is destroyed.
        ModalScript script;
        script.messageAnswer = QMessageBox::Discard;
        Editor e;
        e.show();
        c.change(e);
        e.reject();
        EXPECT_EQ(script.messages.size(), c.typed ? 1 : 0);
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(e.result(), QDialog::Rejected);
        EXPECT_EQ(e.saves, 0);
    }
}

// Cancel on three close routes asks each time and keeps the window and the typed text. Answering
// Save then runs the callback, whose accept() makes the result Accepted even though reject() was
// called.
TEST(DiscardQuestion, CancelKeepsTheWindowAndTheTypingSaveRunsTheSave)
{
    ModalScript script;
    Editor e;
    e.show();
    typeKeys(e.line, QStringLiteral("Dalia"));

    script.messageAnswer = QMessageBox::Cancel;
    e.close();  // the title-bar close box
    pressKey(&e, Qt::Key_Escape);
    e.reject();
    // One identical question for each of the three close attempts.
    EXPECT_EQ(script.messages, QStringList(3, core::DiscardQuestion::questionText()));
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.line->text(), QStringLiteral("Dalia"));
    // Cancelling does not clear the record of typed changes, so the next close asks again.
    EXPECT_TRUE(e.question->hasTypedChanges());

    script.messageAnswer = QMessageBox::Save;
    e.reject();
    EXPECT_EQ(e.saves, 1);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.result(), QDialog::Accepted);
}

}  // namespace
