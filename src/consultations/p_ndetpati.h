// Tf_ndetpati: the consultation record. Edits the current row of the shared
// consultations PATIENTSD (inserted under cached updates by the opener, or an existing
// row); leads to the pickers, the digitizer and the consultation documents.
#pragma once
#include <QVariantMap>
#include "core/widgets/date_time_fields.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace core { class BackgroundRead; class DiscardQuestion; }
namespace data {
class Bindings;
class Dataset;
class Query;
class Table;
}  // namespace data

namespace consultations {

// A memo whose text keeps the CR LF line breaks the consultation fields are stored with,
// and which reports double-clicks.
class Memo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString memoText READ memoText WRITE setMemoText NOTIFY memoTextChanged)
public:
    explicit Memo(QWidget* parent = nullptr);
    QString memoText() const;
    void setMemoText(const QString& text);

signals:
    void memoTextChanged();
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A small picture beside a control that shows while the control has the focus; it
// takes no focus itself, and its place stays reserved while it is hidden.
class FocusPicture : public QLabel {
    Q_OBJECT
public:
    FocusPicture(const QString& file, QWidget* parent);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class Tf_ndetpati : public QDialog {
    Q_OBJECT
public:
    enum class Mode { New, View };

    explicit Tf_ndetpati(QWidget* parent = nullptr, Mode mode = Mode::View);
    ~Tf_ndetpati() override;

    Mode mode() const { return m_mode; }
    // The fee text captured when the window closed.
    QString feeText() const { return m_feeText; }
    // The diagnosis list as filled at opening.
    QStringList diagnoses() const;
    // The consultation column a memo is bound to.
    QString columnOf(const QWidget* control) const;

    // Memos and the other bound controls.
    Memo* dbhala;   // DIGNOSE
    Memo* dblab;    // LAB
    Memo* dbxray;   // XRAY
    Memo* dbother;  // DOTHER
    Memo* dbdrug;   // DRUGS
    QComboBox* cbmarad;  // MARAD
    QLineEdit* DOPERACODE;
    QLineEdit* DOPERA;
    core::DateField* DDATE;
    QLineEdit* DWEIGTH;
    QLineEdit* DHEIGTH;
    QLineEdit* FEE;
    QLineEdit* K;
    QCheckBox* cbdaman;  // insurance variant of the documents; not stored
    core::TimeField* ENDTIME;
    core::TimeField* DTIME;
    core::DateField* NEXTDATE;
    core::TimeField* NEXTTIME;
    QCheckBox* RISKOFFULL;

    // Focus pictures.
    FocusPicture* Image1;   // dbdrug
    FocusPicture* Image2;   // dbxray
    FocusPicture* Image3;   // dblab
    FocusPicture* Image4;   // dbhala
    FocusPicture* Image5;   // dbother
    FocusPicture* Image7;   // operation code, operation name, insurance box
    FocusPicture* Image9;   // FEE
    FocusPicture* Image10;  // DDATE, NEXTDATE
    FocusPicture* Image12;  // DHEIGTH
    FocusPicture* Image13;  // DWEIGTH
    FocusPicture* Image14;  // cbmarad

    // Heading, link, buttons.
    QLabel* PatientName;
    QLabel* LinkLabel;
    QPushButton* StatusButton;
    QPushButton* LabButton;
    QPushButton* XrayButton;
    QPushButton* OtherButton;
    QPushButton* DrugButton;
    QPushButton* SaveButton;
    QPushButton* CloseButton;
    QPushButton* HistoryButton;
    QPushButton* PatientButton;  // "..." beside "History"
    QPushButton* DigitizerButton;
    QPushButton* OperaButton;    // "..." beside the operation code
    QPushButton* PrintButton;
    QPushButton* FactureButton;
    QPushButton* ReceiptButton;
    QLabel* MaradLabel;
    QLabel* CodeLabel;
    QLabel* OperaLabel;
    QLabel* DateLabel;
    QLabel* TimeLabel;
    QLabel* WeightLabel;
    QLabel* HeightLabel;
    QLabel* FeeLabel;
    QLabel* KLabel;
    QLabel* EndTimeLabel;
    QLabel* NextLabel;  // the next visit's date and time

    // History cursor and its hidden panel.
    data::Table* Table1;
    QGroupBox* HistoryPanel;
    QPlainTextEdit* HistDignose;
    QPlainTextEdit* HistDrugs;
    QPlainTextEdit* HistLab;
    QPlainTextEdit* HistXray;
    QPlainTextEdit* HistOther;
    QLineEdit* HistMarad;
    QLabel* HistDignoseLabel;
    QLabel* HistDrugsLabel;
    QLabel* HistLabLabel;
    QLabel* HistXrayLabel;
    QLabel* HistOtherLabel;
    QLabel* HistMaradLabel;
    QPushButton* HistPrior;
    QPushButton* HistNext;

    // The diagnosis list query, run in the background; m_diagnosisRead keeps its answer.
    data::Query* qmarad;
    core::BackgroundRead* m_diagnosisRead;

public slots:
    void FormShow();
    void SaveClick();
    void CloseClick();
    void HistoryClick();
    void PatientClick();
    void DigitizerClick();
    void OperaClick();
    void HistPriorClick();
    void HistNextClick();
    // Description picker for the double-clicked memo (sender() when called by a signal).
    void dbdrugDblClick(QWidget* memo = nullptr);
    // Focus pictures: the catalogues.
    void Image1Click();  // medicines -> DRUGS
    void Image2Click();  // x-ray examinations -> XRAY
    void Image3Click();  // laboratory tests -> LAB
    void Image5Click();  // x-ray examinations -> DOTHER
    // Documents.
    void LabClick();
    void XrayClick();
    void OtherClick();
    void DrugClick();
    void PrintClick();
    void FactureClick();
    void ReceiptClick();
    void DesignClick();
    void LinkClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showFocusPicture(QWidget* focused);
    void bindFields();
    void fillDiagnoses();
    void showDiagnoses(const QStringList& list);
    void applyEnglishCaptions();
    void catalogue(data::Dataset* table, const QString& column);
    void printDocument(const QString& plain, const QString& insured, bool failureStops);
    void FormClose(int result);

    Mode m_mode;
    data::Bindings* m_bindings;
    core::DiscardQuestion* m_discard = nullptr;
    data::Bindings* m_history;
    data::Bindings* m_patient;
    QHash<QWidget*, FocusPicture*> m_pictures;
    QString m_feeText;
    bool m_closed = false;
    bool m_shown = false;
};

// Runs the consultation window over the current row of PATIENTSD, modally, releases it
// and returns its modal result with the fee text it captured.
int showConsultation(QWidget* parent, Tf_ndetpati::Mode mode, QString* feeText = nullptr);
// The fee message of a released consultation window: sent to MYOPTIONS.CLIENTIP when
// the result is OK and CLIENTIP is not "NA".
void sendFeeMessage(int result, const QString& feeText);
// "New Consultation" of the patient browser, the consultation history and the appointment
// book: a row inserted under cached updates (with these column values, when given),
// applied on Save and cancelled otherwise, the dataset re-read. A
// failed apply is explained and the window comes back with the typing; the fee message
// goes out only after the consultation is stored.
int newConsultation(QWidget* parent, const QVariantMap& values = {});
// A consultation opened from the history list: the current row, no cached updates.
int viewConsultation(QWidget* parent);

}  // namespace consultations
