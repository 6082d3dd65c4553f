// Tf_newp: the patient editor, a modal dialog over the current row of qpatients (already
// put into insert or edit mode by its opener): a vertical field grid, the rich-text note
// kept in PPICTURE, "Ok" and Cancel. It neither inserts nor saves.
#pragma once
#include <QDialog>
#include <QHash>

class QLabel;
class QPushButton;
class QGridLayout;

namespace core { class DiscardQuestion; }
namespace data { class Bindings; }

namespace patients {

class RichNote;

class Tf_newp : public QDialog {
    Q_OBJECT
public:
    explicit Tf_newp(QWidget* parent = nullptr, bool readOnly = false);
    ~Tf_newp() override;

    // The editor of a field's row in the grid (named after the field), the note, the rows.
    QWidget* editorFor(const QString& field) const { return m_editors.value(field.toUpper()); }
    RichNote* note() const { return wwDBRichEditMSWord1; }
    QStringList rowCaptions() const { return m_captions; }
    bool isReadOnly() const { return m_readOnly; }

    // Result of the folder browser of the "Link" row; tests and other callers may supply one.
    static QString chooseFolder(QWidget* parent);

public slots:
    void FormShow();
    void FormCloseQuery();
    void cxDBVerticalGrid1DBEditorRow1EditPropertiesButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrid(QGridLayout* grid);
    QWidget* addRow(QGridLayout* grid, const QString& field, const QString& caption, QWidget* editor,
                    QWidget* cell = nullptr);

    data::Bindings* m_bindings;
    core::DiscardQuestion* m_discard = nullptr;
    QHash<QString, QWidget*> m_editors;
    QStringList m_captions;
    QList<QWidget*> m_order;
    RichNote* wwDBRichEditMSWord1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    bool m_readOnly = false;
    bool m_shown = false;
    bool m_closed = false;
};

}  // namespace patients
