// Tf_duplicates: likely duplicate patients across the register, in groups with a score.
// Two patients of a group can be marked "not duplicates" or merged (the one registered
// first is kept); the merges not yet undone are listed below and can be undone.
#pragma once
#include "core/duplicates/duplicate_index.h"
#include "core/duplicates/patient_merge.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace core {

class Tf_duplicates : public QDialog {
    Q_OBJECT
public:
    explicit Tf_duplicates(QWidget* parent = nullptr);

    QPushButton* BtnFind;
    QPushButton* BtnNotDuplicates;
    QPushButton* BtnMerge;
    QPushButton* BtnUndo;
    QPushButton* BtnExport;  // the groups as listed, to .xlsx or .csv
    QPushButton* BtnClose;
    QProgressBar* Progress;
    QLabel* Status;
    QTreeWidget* Groups;   // a group per top item, its patients below (PID in Qt::UserRole)
    QListWidget* Merges;   // merge number in Qt::UserRole

    const QVector<DuplicateGroup>& groups() const { return m_groups; }
    // Selects the patients with these PIDs in the group list (what a user's clicks do).
    void selectPatients(const QList<int>& pids);

public slots:
    void BtnFindClick();
    void BtnNotDuplicatesClick();
    void BtnMergeClick();
    void BtnUndoClick();

private:
    // The two patients selected in one group, lower PID first; empty after a message.
    QList<int> selectedPair();
    void showGroups();
    void showMerges();
    void failed(const QString& why);

    QVector<DuplicateGroup> m_groups;
};

}  // namespace core
