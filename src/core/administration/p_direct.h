// Tf_direct: the administration hub, a small dialog over a star field that leads to
// accounting, users, program options, doctors, the audit trail and duplicate patients. It checks no rights itself: the main
// window's "Administrative" button is its only way in.
#pragma once
#include <QDialog>

class QPushButton;

namespace core {

class StarField;

class Tf_direct : public QDialog {
    Q_OBJECT
public:
    explicit Tf_direct(QWidget* parent = nullptr);

    StarField* Stars;
    QPushButton* VrShadowButton1;  // accounting
    QPushButton* VrShadowButton2;  // users
    QPushButton* VrShadowButton3;  // program options
    QPushButton* VrShadowButton4;  // finish
    QPushButton* VrShadowButton5;  // doctors
    QPushButton* BtnAudit;         // the audit trail
    QPushButton* BtnDuplicates;    // duplicate patients
    QPushButton* BackupButton;     // backup and restore

public slots:
    void FormShow();
    void VrShadowButton1Click();
    void VrShadowButton2Click();
    void VrShadowButton3Click();
    void VrShadowButton4Click();
    void VrShadowButton5Click();
    void BtnAuditClick();
    void BtnDuplicatesClick();
    void BackupButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace core
