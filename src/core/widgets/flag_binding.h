// FlagBinding: a check box over a right flag (a text column holding "True" or "False").
// The box shows ticked only for "True" and unticked only for "False", letter case
// ignored; any other text, such as "T" or an empty flag, shows as the greyed third state.
// A click by the user writes "False" when the box showed ticked and "True" otherwise.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;

namespace data {
class Dataset;
}

namespace core {

// The state a flag's text shows as.
Qt::CheckState checkStateForFlag(const QString& flag);

class FlagBinding : public QObject {
    Q_OBJECT
public:
    // The binding belongs to the check box.
    FlagBinding(QCheckBox* box, data::Dataset* dataset, const QString& column);

    // Shows the field's current text in the box.
    void refresh();

signals:
    // Writing the flag failed; the box shows the field again.
    void writeFailed(const QString& message);

private:
    void clicked();

    QPointer<QCheckBox> m_box;
    QPointer<data::Dataset> m_ds;
    QString m_column;
};

}  // namespace core
