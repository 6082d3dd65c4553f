// PatientSearch: the glasses window's search over the shared patients list (`fff`): a
// dialog that lists the patients whose name contains the typed text, case ignored; OK
// picks the chosen (or first) match, Cancel picks nothing.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QVector>

class QLineEdit;
class QListWidget;

namespace data { class Dataset; }

namespace specialty {

class PatientSearch : public QDialog {
    Q_OBJECT
public:
    PatientSearch(data::Dataset* patients, const QString& column, QWidget* parent = nullptr);

    QLineEdit* templateEdit() const { return m_template; }
    QListWidget* matchList() const { return m_list; }
    // Rows of the dataset whose value contains the template, in list order, at most limit.
    QVector<int> matches(int limit = 200) const;
    // The row OK stands for: the chosen match, else the first; -1 when nothing matches.
    int chosenRow() const;

public slots:
    void refreshMatches();

private:
    QPointer<data::Dataset> m_ds;
    QString m_column;
    QLineEdit* m_template;
    QListWidget* m_list;
};

}  // namespace specialty
