// QueryPanel: the designer's page for the template's own queries. They are listed by
// name; a query is added, renamed or deleted, and its SQL edited and tried with "Test",
// which runs it over the program's connection and shows its first rows, or the error.
// Only SQL that ran is stored in the template; what was typed stays in the editor.
// Every ":NAME" in the SQL is a parameter, listed under the SQL with the value it is
// bound to (the current patient's key, the current consultation's, ...); "Test" asks
// for sample values to try it with.
#pragma once
#include "reports/report_template.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace reports {

class Tf_design;

class QueryPanel : public QWidget {
    Q_OBJECT
public:
    explicit QueryPanel(Tf_design& designer, QWidget* parent = nullptr);

    // Rows shown by "Test".
    static constexpr int ShownRows = 20;

    QListWidget* list() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* sqlEdit() const { return m_sql; }
    QLabel* errorLabel() const { return m_error; }
    QTableWidget* rows() const { return m_rows; }
    // One row per parameter: its name and a chooser of the value it is bound to.
    QTableWidget* paramsTable() const { return m_params; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* renameButton() const { return m_rename; }
    QPushButton* deleteButton() const { return m_delete; }

    // The names of queries whose SQL was typed but did not run (or was not tried).
    QStringList untestedQueries() const;

public slots:
    // Lists the template's queries again, keeping the one selected by name.
    void reload();
    // Runs the SQL in the editor; when it works it is stored in the selected query.
    bool test();
    // Adds a query named as typed with the SQL in the editor, once it ran.
    bool add();
    bool rename();
    bool remove();

private:
    void showQuery(int row);
    bool run(const ReportQuery& query);
    QStringList typedSql() const;
    // The parameters of the SQL in the editor with the values chosen for them.
    QVector<QueryParam> typedParams() const;
    void showParams(const QVector<QueryParam>& params);

    Tf_design& m_designer;
    QHash<QString, QString> m_drafts;  // query name -> SQL typed and not stored
    int m_shown = -1;
    bool m_loading = false;
    QListWidget* m_list;
    QLineEdit* m_name;
    QPlainTextEdit* m_sql;
    QLabel* m_error;
    QTableWidget* m_rows;
    QTableWidget* m_params;
    QPushButton* m_add;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_test;
};

}  // namespace reports
