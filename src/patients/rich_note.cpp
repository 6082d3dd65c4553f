// The patient editor's rich-text note.
#include "patients/rich_note.h"

#include "core/foundation/modal.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/field.h"
#include "patients/rtf.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>

namespace patients {

RichNote::RichNote(data::Dataset* dataset, const QString& column, QWidget* parent)
    : QTextEdit(parent), m_ds(dataset), m_column(column)
{
    // The note follows the dataset: reset and currentChanged reload it, and every text change
    // stores it back. Changes made by load itself, and changes while the note is read-only, are
    // not stored.
    setObjectName(QStringLiteral("wwDBRichEditMSWord1"));
    setAcceptRichText(true);
    connect(this, &QTextEdit::textChanged, this, [this] {
        // m_loading stops the document changes made by rtf::read in load from being written
        // straight back into the row.
        if (!m_loading && !m_readOnly)
            store();
    });
    // Without a dataset the note is a plain editor. load shows it empty and store does nothing.
    if (m_ds) {
        connect(m_ds, &data::Dataset::reset, this, &RichNote::load);
        connect(m_ds, &data::Dataset::currentChanged, this, &RichNote::load);
    }
    load();
}

void RichNote::load()
{
    // The flag covers the whole read, because rtf::read fires textChanged many times while it
    // builds the document.
    m_loading = true;
    QByteArray bytes;
    // An inactive or missing dataset leaves the bytes empty. rtf::read clears the document first,
    // so the note is shown blank.
    if (m_ds && m_ds->isActive())
        bytes = m_ds->field(m_column).asBytes();
    rtf::read(bytes, *document());
    m_loading = false;
}

void RichNote::store()
{
    if (!m_ds || !m_ds->isActive())
        return;
    try {
        // An empty document is stored as no bytes at all, not as an empty RTF wrapper, and the
        // field is then cleared instead of set.
        const QByteArray bytes = document()->isEmpty() ? QByteArray() : rtf::write(*document());
        // Comparing with the stored bytes skips writes that would change nothing. For example, a
        // reload that writes the same RTF back does not touch the field.
        if (bytes == m_ds->field(m_column).asBytes())
            return;
        if (bytes.isEmpty())
            m_ds->field(m_column).clear();
        else
            m_ds->field(m_column).setValue(bytes);
    } catch (const data::DataError&) {
        // The row cannot take the note (for example a closed list); the text stays shown.
    }
}

void RichNote::setNoteReadOnly(bool on)
{
    // m_readOnly also blocks store, Replace and the formatting actions of the menu, while
    // QTextEdit's own flag blocks typing.
    m_readOnly = on;
    setReadOnly(on);
}

void RichNote::toggleBold()
{
    QTextCharFormat f;
    // Any weight above Normal counts as bold and turns to Normal. Normal or lighter turns to Bold.
    f.setFontWeight(fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    // Merging applies the change to the selection, or to the typing that follows when nothing is
    // selected.
    mergeCurrentCharFormat(f);
}

void RichNote::toggleItalic()
{
    QTextCharFormat f;
    f.setFontItalic(!fontItalic());
    mergeCurrentCharFormat(f);
}

void RichNote::toggleUnderline()
{
    QTextCharFormat f;
    f.setFontUnderline(!fontUnderline());
    mergeCurrentCharFormat(f);
}

void RichNote::chooseFont()
{
    QFontDialog dialog(currentFont(), this);
    if (core::showModal(dialog) != QDialog::Accepted)
        return;
    QTextCharFormat f;
    f.setFont(dialog.selectedFont());
    mergeCurrentCharFormat(f);
}

void RichNote::toggleBullets()
{
    QTextCursor c = textCursor();
    // Inside a list, the current block leaves it and its indent goes back to 0. Otherwise a disc
    // list is created around the block.
    if (QTextList* list = c.currentList()) {
        const QTextBlock b = c.block();
        list->remove(b);
        QTextBlockFormat bf = c.blockFormat();
        bf.setIndent(0);
        c.setBlockFormat(bf);
        return;
    }
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDisc);
    c.createList(lf);
}

void RichNote::paragraphDialog()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Paragraph"));
    auto* form = new QFormLayout(&dialog);
    auto* align = new QComboBox(&dialog);
    align->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center"), QStringLiteral("Justify")});
    const Qt::Alignment now = alignment();
    // The checks run in combo order: Right gives 1, HCenter gives 2, Justify gives 3, and anything
    // else gives Left at 0.
    align->setCurrentIndex(now & Qt::AlignRight ? 1 : now & Qt::AlignHCenter ? 2 : now & Qt::AlignJustify ? 3 : 0);
    auto* indent = new QSpinBox(&dialog);
    indent->setRange(0, 500);
    // The indent is the block's left margin in pixels, truncated and held within the spin box's
    // range of 0 to 500.
    indent->setValue(int(textCursor().blockFormat().leftMargin()));
    form->addRow(QStringLiteral("Alignment"), align);
    form->addRow(QStringLiteral("Indent"), indent);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (core::showModal(dialog) != QDialog::Accepted)
        return;
    // The array follows the combo order. Left and right are absolute so they do not swap sides in
    // right-to-left paragraphs. For example, index 1 gives AlignRight | AlignAbsolute.
    static const Qt::Alignment kinds[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignRight | Qt::AlignAbsolute,
                                          Qt::AlignHCenter, Qt::AlignJustify};
    QTextBlockFormat bf;
    bf.setAlignment(kinds[align->currentIndex()]);
    bf.setLeftMargin(indent->value());
    QTextCursor c = textCursor();
    c.mergeBlockFormat(bf);
}

void RichNote::findText()
{
    QInputDialog dialog(this);
    dialog.setLabelText(QStringLiteral("Find"));
    if (core::showModal(dialog) != QDialog::Accepted || dialog.textValue().isEmpty())
        return;
    // A miss searches again from the start, so the search wraps once. If the text is nowhere, the
    // cursor is left at the start.
    if (!find(dialog.textValue())) {
        moveCursor(QTextCursor::Start);
        find(dialog.textValue());
    }
}

void RichNote::replaceText()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Replace"));
    auto* form = new QFormLayout(&dialog);
    auto* what = new QLineEdit(&dialog);
    what->setObjectName(QStringLiteral("find"));
    auto* with = new QLineEdit(&dialog);
    with->setObjectName(QStringLiteral("replace"));
    form->addRow(QStringLiteral("Find"), what);
    form->addRow(QStringLiteral("Replace with"), with);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The read-only state is checked after the dialog, so the dialog opens but changes nothing.
    if (core::showModal(dialog) != QDialog::Accepted || what->text().isEmpty() || m_readOnly)
        return;
    QTextCursor all(document());
    // A single edit block makes all the replacements one undo step.
    all.beginEditBlock();
    QTextCursor found = document()->find(what->text());
    while (!found.isNull()) {
        found.insertText(with->text());
        // The search goes on from the end of the inserted text, so the replacement itself is not
        // matched again. For example, replacing a with aa does not loop.
        found = document()->find(what->text(), found);
    }
    all.endEditBlock();
}

bool RichNote::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void RichNote::insertFromMimeData(const QMimeData* source)
{
    // Image data is used only when no HTML comes with it, so rich clipboard content takes the
    // default path.
    const QImage image = source->hasImage() && !source->hasHtml() ? qvariant_cast<QImage>(source->imageData()) : QImage();
    if (image.isNull()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // Each pasted picture gets a new resource name from the counter; for example, the third paste
    // is note-picture:pasted-3. The image is kept in the document's resources and shown at its
    // natural size.
    const QUrl name(QStringLiteral("note-picture:pasted-%1").arg(++m_pictures));
    document()->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat f;
    f.setName(name.toString());
    f.setWidth(image.width());
    f.setHeight(image.height());
    textCursor().insertImage(f);
}

void RichNote::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is created here and deleted once exec returns.
    QMenu* menu = createStandardContextMenu(event->pos());  // edit, cut, copy, paste, undo
    menu->addSeparator();
    const bool editable = !m_readOnly;
    menu->addAction(QStringLiteral("Bold"), this, &RichNote::toggleBold)->setEnabled(editable);
    menu->addAction(QStringLiteral("Italic"), this, &RichNote::toggleItalic)->setEnabled(editable);
    menu->addAction(QStringLiteral("Underline"), this, &RichNote::toggleUnderline)->setEnabled(editable);
    menu->addAction(QStringLiteral("Font..."), this, &RichNote::chooseFont)->setEnabled(editable);
    menu->addAction(QStringLiteral("Bullets"), this, &RichNote::toggleBullets)->setEnabled(editable);
    menu->addAction(QStringLiteral("Paragraph..."), this, &RichNote::paragraphDialog)->setEnabled(editable);
    menu->addSeparator();
    // Find changes no text, so it stays enabled when the note is read-only.
    menu->addAction(QStringLiteral("Find..."), this, &RichNote::findText);
    menu->addAction(QStringLiteral("Replace..."), this, &RichNote::replaceText)->setEnabled(editable);
    menu->exec(event->globalPos());
    delete menu;
}

}  // namespace patients
