// Tf_newp: the patient editor's field grid, note and buttons.
#include "patients/p_newp.h"

#include "core/widgets/date_time_fields.h"
#include "core/widgets/discard_question.h"
#include "core/foundation/field_focus.h"
#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/foundation/modal.h"
#include "core/data_module/p_modul.h"
#include "core/widgets/whole_number_validator.h"
#include "data/data_error.h"
#include "data/field.h"
#include "data/field_binding.h"
#include "patients/field_editors.h"
#include "patients/rich_note.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

namespace patients {

namespace {

// Starting at index -1 means an empty field shows as empty, not as the first item. NoInsert stops
// typed text from being added to the items, so the list stays fixed while free text can still be
// typed.
QComboBox* dropDown(const QStringList& items)
{
    auto* box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(-1);
    return box;
}

}  // namespace

Tf_newp::Tf_newp(QWidget* parent, bool readOnly) : QDialog(parent), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("f_newp"));
    setWindowTitle(QStringLiteral("Patient Info"));
    // Created before buildGrid, because every row's editor is bound to its qpatients field through
    // this object.
    m_bindings = new data::Bindings(this);

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body);

    // Left: the note; right: the field grid.
    auto* noteBox = new QVBoxLayout;
    noteBox->addWidget(new QLabel(QStringLiteral("Note"), this));
    // The note reads and writes the PPICTURE field of qpatients by itself, outside m_bindings.
    wwDBRichEditMSWord1 = new RichNote(core::modul->qpatients, QStringLiteral("PPICTURE"), this);
    noteBox->addWidget(wwDBRichEditMSWord1);

    auto* gridHost = new QWidget;
    gridHost->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    auto* grid = new QGridLayout(gridHost);
    grid->setColumnStretch(1, 1);
    // buildGrid fills m_order and m_editors. The read-only pass below and the Enter handling in
    // eventFilter both depend on that.
    buildGrid(grid);
    // When a binding cannot write a typed value, a warning is shown against that field's editor,
    // titled with the window's title.
    connect(m_bindings, &data::Bindings::writeFailed, this, [this](const QString& m, QObject* field) {
        core::fieldMessage(this, field, QMessageBox::Warning, windowTitle(), m);
    });
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(gridHost);
    scroll->setWidgetResizable(true);

    body->addLayout(noteBox, 1);
    body->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    outer->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    // In read-only mode, line edits stay focusable and selectable but reject typing. Every other
    // editor (dates, drop-downs, the Smoke box) is disabled. The Link row's folder button was
    // already disabled in buildGrid, because m_readOnly is set before the body runs.
    if (m_readOnly) {
        m_bindings->setReadOnly(true);
        for (QWidget* w : std::as_const(m_order)) {
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setReadOnly(true);
            else
                w->setEnabled(false);
        }
        wwDBRichEditMSWord1->setNoteReadOnly(true);
    }
    // done() asks m_discard before any close that is not an accept. It is given accept() to call
    // when it closes the dialog itself.
    m_discard = new core::DiscardQuestion(this, [this] { accept(); });
    // Tall enough to show every field without scrolling; the screen caps it where it must.
    resize(820, std::max(620, gridHost->sizeHint().height() + 70));
}

Tf_newp::~Tf_newp()
{
    // Covers a dialog that was shown but destroyed without passing through done(): T_doctor is
    // still closed. The m_closed flag stops a second close after done() has already run
    // FormCloseQuery.
    if (m_shown && !m_closed)
        FormCloseQuery();
}

QWidget* Tf_newp::addRow(QGridLayout* grid, const QString& field, const QString& caption, QWidget* editor,
                         QWidget* cell)
{
    const int row = grid->rowCount();
    auto* label = new QLabel(caption);
    grid->addWidget(label, row, 0);
    // cell lets a composite widget fill the grid cell, while the editor inside it is what gets
    // named, registered in m_editors and m_order, and focused by Enter.
    grid->addWidget(cell ? cell : editor, row, 1);
    editor->setObjectName(field);
    m_editors.insert(field, editor);
    m_captions << caption;
    m_order << editor;
    // The filter makes Enter act like Tab. An editable combo box gets its key presses in its inner
    // line edit, so that line edit is watched too.
    editor->installEventFilter(this);
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    return editor;
}

void Tf_newp::buildGrid(QGridLayout* grid)
{
    data::Dataset* qp = core::modul->qpatients;
    // The three helpers add a row and bind its editor to the qpatients field of the same name. The
    // calls below fix the row order, which is also the order Enter walks through.
    const auto text = [&](const char* field, const char* caption) {
        auto* e = new QLineEdit;
        addRow(grid, QLatin1String(field), QLatin1String(caption), e);
        m_bindings->bind(e, qp, QLatin1String(field));
    };
    const auto date = [&](const char* field, const char* caption) {
        auto* e = new core::DateField;
        e->setCaption(QLatin1String(caption));
        addRow(grid, QLatin1String(field), QLatin1String(caption), e);
        m_bindings->bind(e, qp, QLatin1String(field));
    };
    const auto list = [&](const char* field, const char* caption, const QStringList& items) {
        QComboBox* e = dropDown(items);
        addRow(grid, QLatin1String(field), QLatin1String(caption), e);
        m_bindings->bind(e, qp, QLatin1String(field));
    };

    text("FILENO", "File No");
    date("BDATE", "Date");
    text("FIRSTN", "First name");
    text("MIDDLEN", "Middle Name");
    text("LASTN", "Last Name");
    text("CATEGORY", "Mother");
    list("SEX", "Sex", {QStringLiteral("M"), QStringLiteral("F")});
    list("BLOOD", "Blood", {QStringLiteral("A+"), QStringLiteral("A-"), QStringLiteral("AB+"), QStringLiteral("AB-"),
                            QStringLiteral("B+"), QStringLiteral("B-"), QStringLiteral("O+"), QStringLiteral("O-")});
    date("BIRTHD", "Birth date");

    // Insurers: the names of GARANTER; the name chosen is what is stored.
    QStringList insurers;
    // If reading GARANTER fails partway, the names read so far stay in the list and the editor
    // still opens.
    core::ignoreFailure("the insurers' list is a help: it stays as far as it was read", [&insurers] {
        data::Query* g = core::modul->GARANTER;
        if (!g->isActive())
            g->open();
        for (int r = 0; r < g->recordCount(); ++r)
            insurers << g->value(r, g->fieldIndex(QStringLiteral("NAME"))).toString();
    });
    QComboBox* daman = dropDown(insurers);
    // Not editable, so only a listed insurer's name can be chosen.
    daman->setEditable(false);
    addRow(grid, QStringLiteral("DAMAN"), QStringLiteral("Insurrance"), daman);
    {
        // A stored name that is no longer in the list still shows.
        const QString stored = qp->field(QStringLiteral("DAMAN")).asString();
        // The stored value is read before binding and added to the items if it is missing, so the
        // binding can select it. For example, an insurer later removed from GARANTER still shows
        // for its old patients.
        if (!stored.isEmpty() && daman->findText(stored) < 0)
            daman->addItem(stored);
    }
    m_bindings->bind(daman, qp, QStringLiteral("DAMAN"));

    text("DOCTOR", "School");
    text("CITY", "City");
    {
        auto* e = new QLineEdit;
        // Reg. No takes whole numbers only.
        e->setValidator(core::wholeNumberValidator(e));
        addRow(grid, QStringLiteral("DARAJE"), QStringLiteral("Reg. No"), e);
        m_bindings->bind(e, qp, QStringLiteral("DARAJE"));
    }
    text("ADDRESS", "Address");
    text("TEL", "tel");
    text("MARAD", "Case");
    text("ALERGY", "Allergy");
    {
        auto* e = new YesNoCheckBox;
        addRow(grid, QStringLiteral("SMOKE"), QStringLiteral("Smoke"), e);
        m_bindings->bind(e, qp, QStringLiteral("SMOKE"));
    }
    list("PSTATUS", "Status", {QStringLiteral("Married"), QStringLiteral("Single")});
    text("RESIDSTATUS", "Type");
    {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* e = new QLineEdit;
        e->setObjectName(QStringLiteral("EMAIL"));
        auto* more = new QToolButton;
        more->setObjectName(QStringLiteral("cxDBVerticalGrid1DBEditorRow1"));
        more->setText(QStringLiteral("..."));
        more->setToolTip(core::Tr::tr("Choose a folder"));
        more->setEnabled(!m_readOnly);
        h->addWidget(e, 1);
        h->addWidget(more);
        // The row widget holding the edit and the "..." button goes into the grid, but the line
        // edit is what is registered under EMAIL.
        addRow(grid, QStringLiteral("EMAIL"), QStringLiteral("Link"), e, row);
        m_bindings->bind(e, qp, QStringLiteral("EMAIL"));
        // The "..." button opens a folder browser and writes the chosen folder into EMAIL.
        connect(more, &QToolButton::clicked, this, &Tf_newp::cxDBVerticalGrid1DBEditorRow1EditPropertiesButtonClick);
    }
    // The language of the patient's appointment reminders; empty: the practice's.
    list("RLANG", "Reminders", {QStringLiteral("Arabic"), QStringLiteral("English")});
    // A stretching empty row after the last field keeps the rows packed at the top when the scroll
    // area is taller than the grid.
    grid->setRowStretch(grid->rowCount(), 1);
}

bool Tf_newp::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next cell, as Tab does.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QWidget* w = qobject_cast<QWidget*>(watched);
            // The watched widget may be an editor itself or a child of one, such as a combo box's
            // line edit or a widget inside the Link row. Both match the editor's place in m_order.
            for (int i = 0; w && i < m_order.size(); ++i) {
                if (m_order[i] == w || m_order[i]->isAncestorOf(w)) {
                    if (i + 1 < m_order.size())
                        m_order[i + 1]->setFocus(Qt::TabFocusReason);
                    // Enter is consumed even on the last row, where focus stays where it is.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tf_newp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only, so showing the window again does not move focus back
    // to First name.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tf_newp::done(int result)
{
    // Cancel and closing first ask m_discard, and a refusal keeps the dialog open. Ok skips that
    // question.
    if (result != QDialog::Accepted && !m_discard->mayClose())
        return;
    // A date that does not exist is not saved as an empty one, nor as the last date read:
    // say so and stay open with the typing.
    if (result == QDialog::Accepted && !core::checkValueFields(this))
        return;
    // FormCloseQuery runs before QDialog::done. This closes T_doctor and sets m_closed, so the
    // destructor does not close it again.
    FormCloseQuery();
    QDialog::done(result);
}

void Tf_newp::FormShow()
{
    m_closed = false;
    // The number and the date come filled in: the first name is what the user types first.
    if (!m_readOnly)
        core::focusField(editorFor(QStringLiteral("FIRSTN")));
    core::orTell(this, [] { core::modul->T_doctor->open(); });
}

void Tf_newp::FormCloseQuery()
{
    m_closed = true;
    core::ignoreFailure("the window is closing; the doctors are read again at the next opening",
                        [] { core::modul->T_doctor->close(); });
}

QString Tf_newp::chooseFolder(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("folderBrowser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (core::showModal(dialog) != QDialog::Accepted)
        return {};
    // value(0) gives an empty string when nothing was selected. The caller treats that the same as
    // a cancel.
    return dialog.selectedFiles().value(0);
}

void Tf_newp::cxDBVerticalGrid1DBEditorRow1EditPropertiesButtonClick()
{
    // The button is already disabled when read-only, but this slot is public and could be called
    // directly, so it checks again.
    if (m_readOnly)
        return;
    const QString folder = chooseFolder(this);
    if (folder.isEmpty())
        return;
    data::Query* qp = core::modul->qpatients;
    try {
        // Edit mode is entered only if the row is not already being inserted or edited, as it
        // normally is when the opener started it. The folder is stored with the platform's
        // separators, and post() is called right after it is set.
        if (!qp->isEditing())
            qp->edit();
        qp->field(QStringLiteral("EMAIL")).setString(QDir::toNativeSeparators(folder));
        qp->post();
    } catch (const data::DataError& e) {
        core::message(this, QMessageBox::Critical, QStringLiteral("Karvel"), e.message());
    }
}

}  // namespace patients
