// ListState: a line under the patient list that says what narrows it (a search, a filter,
// a patient handed over) and offers to show every patient again with one click.
#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

namespace data { class Query; }

namespace patients {

class ListState : public QWidget {
    Q_OBJECT
public:
    ListState(data::Query* patients, QWidget* parent = nullptr);

    QLabel* note() const { return m_note; }
    QPushButton* showAllButton() const { return m_showAll; }
    // The note for the list as it is now; empty when every patient is listed.
    static QString describe(const data::Query& patients);

public slots:
    // Reads the list's state again.
    void update();

signals:
    void showAllClicked();

private:
    data::Query* m_patients;
    QLabel* m_note;
    QPushButton* m_showAll;
};

}  // namespace patients
