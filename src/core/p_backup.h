// Tf_backup: backup and restore from the administration hub. A backup is written and
// verified with its progress shown line by line; a restore goes into a new database and
// becomes this station's database only after the user confirms it.
#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace core {

class Tf_backup : public QDialog {
    Q_OBJECT
public:
    explicit Tf_backup(QWidget* parent = nullptr);

    QPushButton* BackupButton;
    QPushButton* RestoreButton;
    QPushButton* CloseButton;
    QProgressBar* Progress;
    QPlainTextEdit* Log;
    QLabel* Result;

public slots:
    void BackupButtonClick();
    void RestoreButtonClick();

private:
    QString askFile(bool save, const QString& proposed);
    void begin();
    void finish(const QString& result, bool failed);
    void showLine(const QString& line);
};

}  // namespace core
