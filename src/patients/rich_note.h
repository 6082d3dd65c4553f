// RichNote: the rich-text note of the patient editor, bound to the blob PPICTURE of the
// current row of a dataset as RTF, with the context menu of a word processor's note.
#pragma once
#include <QPointer>
#include <QTextEdit>

#include "data/dataset.h"

namespace patients {

class RichNote : public QTextEdit {
    Q_OBJECT
public:
    RichNote(data::Dataset* dataset, const QString& column, QWidget* parent = nullptr);

    // Shows the stored note of the current row.
    void load();
    // Writes the note into the row (the dataset goes into edit mode when browsing).
    void store();
    void setNoteReadOnly(bool on);

public slots:
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void chooseFont();
    void toggleBullets();
    void paragraphDialog();
    void findText();
    void replaceText();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A picture pasted on its own (a screenshot, a copied image) goes into the note with its data.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QPointer<data::Dataset> m_ds;
    QString m_column;
    bool m_loading = false;
    bool m_readOnly = false;
    int m_pictures = 0;
};

}  // namespace patients
