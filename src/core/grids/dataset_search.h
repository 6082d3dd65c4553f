// DatasetSearch: the search component of a list (`fff`): a dialog over one column that
// lists the rows whose value contains the typed template, case ignored; OK moves the list
// to the chosen row, Cancel back to the row that was current when it opened.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QVector>

class QCheckBox;
class QLineEdit;
class QListWidget;

#include "data/dataset.h"

namespace core {

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    SearchDialog(data::Dataset* dataset, const QString& column, QWidget* parent = nullptr);

    QLineEdit* templateEdit() const { return m_template; }
    QCheckBox* extendedSearch() const { return m_extended; }
    QCheckBox* contextSearch() const { return m_context; }
    QListWidget* matchList() const { return m_list; }
    // Rows (of the dataset) whose value matches the template, in list order, at most limit.
    QVector<int> matches(int limit = 200) const;
    // The row OK goes to: the chosen match, else the first one; -1 when nothing matches.
    int chosenRow() const;

public slots:
    void refreshMatches();

private:
    QPointer<data::Dataset> m_ds;
    QString m_column;
    QLineEdit* m_template;
    QCheckBox* m_extended;
    QCheckBox* m_context;
    QListWidget* m_list;
};

class DatasetSearch : public QObject {
    Q_OBJECT
public:
    DatasetSearch(data::Dataset* dataset, const QString& column, QObject* parent = nullptr);
    // Shows the dialog; returns whether the list moved to a row the user chose.
    bool execute(QWidget* parent);
    data::Dataset* dataset() const { return m_ds; }

private:
    QPointer<data::Dataset> m_ds;
    QString m_column;
};

}  // namespace core
