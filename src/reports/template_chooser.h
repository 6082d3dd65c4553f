// Tf_templateChooser: asks which template to open in the designer when the key that opens
// it is pressed with no document in hand — the practice's templates by name, the one
// printed last chosen at first.
#pragma once
#include <QDialog>

class QListWidget;

namespace reports {

class Tf_templateChooser : public QDialog {
    Q_OBJECT
public:
    Tf_templateChooser(const QStringList& templates, const QString& current, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The template's file name; empty when none is chosen.
    QString chosen() const;

private:
    QListWidget* m_list;
};

// The "*.fr3" templates the practice has: the shipped ones and its own, by file name.
QStringList availableTemplates();

}  // namespace reports
