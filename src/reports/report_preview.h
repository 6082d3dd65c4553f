// Tf_preview: the preview window of a prepared report — page navigation, zoom, printing
// through the system's print dialog and export to PDF. Pages appear as they are laid
// out, so the first page shows before a long list is complete.
#pragma once
#include "reports/report_engine.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace reports {

class Tf_preview : public QDialog {
    Q_OBJECT
public:
    // Takes over a preparer that may still have pages to lay out.
    Tf_preview(std::unique_ptr<ReportPreparer> preparer, QWidget* parent = nullptr);
    ~Tf_preview() override;

    const PreparedReport& prepared() const;
    int currentPage() const { return m_page; }  // 0-based
    double zoom() const { return m_zoom; }
    bool isComplete() const;
    // Lays out the remaining pages now.
    void finishPreparing();
    // The name the PDF export proposes (the template's name), without a suffix.
    void setDocumentName(const QString& name) { m_documentName = name; }
    QString documentName() const { return m_documentName; }

public slots:
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void setPage(int page);
    void zoomIn();
    void zoomOut();
    void setZoom(double zoom);
    void fitWidth();
    void printReport();
    void exportPdf();
    // Writes the PDF without asking; returns false when it could not be written.
    bool exportPdfTo(const QString& path);

private slots:
    void prepareMore();

private:
    void showPage();
    void updateCounts();

    std::unique_ptr<ReportPreparer> m_preparer;
    QString m_documentName;
    QTimer m_timer;
    int m_page = 0;
    double m_zoom = 1.0;
    QScrollArea* m_scroll;
    QLabel* m_pageView;
    QSpinBox* m_pageBox;
    QLabel* m_countLabel;
    QComboBox* m_zoomBox;
};

}  // namespace reports
