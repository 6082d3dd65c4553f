// Tf_repch: the report chooser ("خيلرات كشف المرضى") — the patients list, the
// consultations list, the statistics and the designer.
#pragma once
#include <QDialog>

class QPushButton;

namespace reports {

class Tf_repch : public QDialog {
    Q_OBJECT
public:
    explicit Tf_repch(QWidget* parent = nullptr);

    QPushButton* btnPatients;
    QPushButton* btnConsultations;
    QPushButton* btnStatist;
    QPushButton* btnClose;
    QPushButton* btnDesign;

public slots:
    void btnPatientsClick();       // "لائحة مرضى": "allpatients.fr3"
    void btnConsultationsClick();  // "لائحة المعاينات": "alldetail.fr3"
    void btnStatistClick();        // "احصاء"
    void btnCloseClick();          // "إغـــلاق"
    void btnDesignClick();         // "...": the designer on the shared report
};

}  // namespace reports
