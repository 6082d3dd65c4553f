// Tf_backup: backup and restore from the administration hub. A backup is written, verified
// and given its manifest with a progress bar; a restore is checked against the backup's
// manifest, goes into a new database and becomes this station's database only after the
// user confirms it.
#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace core {

struct BackupProgress;
struct BackupWatch;

class Tf_backup : public QDialog {
    Q_OBJECT
public:
    explicit Tf_backup(QWidget* parent = nullptr);

    QPushButton* BackupButton;
    QPushButton* RestoreButton;
    QPushButton* CloseButton;
    QProgressBar* Progress;
    QLabel* Status;  // the stage, tables and rows under way
    QLabel* Result;

public slots:
    void BackupButtonClick();
    void RestoreButtonClick();

private:
    QString askFile(bool save, const QString& proposed);
    void begin();
    void finish(const QString& result, bool failed);
    BackupWatch watch();
    void showProgress(const BackupProgress& progress);
};

}  // namespace core
