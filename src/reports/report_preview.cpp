// The preview window.
#include "reports/report_preview.h"
#include "reports/p_repmodul.h"

#include "core/foundation/language.h"
#include "core/foundation/modal.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Pages render at 96 dpi times the zoom, so zoom 1.5 draws at 144 dpi.
constexpr double kScreenDpi = 96.0;
// Ascending zoom steps walked by zoomIn and zoomOut. The combo lists them in this order, so index
// 3 is 100%.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};

QToolButton* button(QWidget* parent, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

Tf_preview::Tf_preview(std::unique_ptr<ReportPreparer> preparer, QWidget* parent)
    : QDialog(parent), m_preparer(std::move(preparer))
{
    setObjectName(QStringLiteral("Tf_preview"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 1000);

    auto* bar = new QHBoxLayout;
    QToolButton* first = button(this, QStringLiteral("|<"), core::Tr::tr("First page"));
    QToolButton* prior = button(this, QStringLiteral("<"), core::Tr::tr("Previous page"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setMinimum(1);
    m_countLabel = new QLabel(this);
    QToolButton* next = button(this, QStringLiteral(">"), core::Tr::tr("Next page"));
    QToolButton* last = button(this, QStringLiteral(">|"), core::Tr::tr("Last page"));
    QToolButton* out = button(this, QStringLiteral("-"), core::Tr::tr("Zoom out"));
    m_zoomBox = new QComboBox(this);
    for (double z : kZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(qRound(z * 100)), z);
    // The page-width entry carries 0, which the activated handler below treats as fit-to-width
    // rather than a zoom factor.
    m_zoomBox->addItem(QStringLiteral("Page width"), 0.0);
    QToolButton* in = button(this, QStringLiteral("+"), core::Tr::tr("Zoom in"));
    QToolButton* print = button(this, QStringLiteral("Print"), QStringLiteral("Print"));
    QToolButton* pdf = button(this, QStringLiteral("PDF"), QStringLiteral("Export to PDF"));
    QToolButton* close = button(this, QStringLiteral("Close"), QStringLiteral("Close"));
    for (QWidget* w : std::initializer_list<QWidget*>{first, prior, m_pageBox, m_countLabel, next, last, out, m_zoomBox,
                                                      in, print, pdf})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("pageView"));
    m_scroll->setWidget(m_pageView);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(first, &QToolButton::clicked, this, &Tf_preview::firstPage);
    connect(prior, &QToolButton::clicked, this, &Tf_preview::priorPage);
    connect(next, &QToolButton::clicked, this, &Tf_preview::nextPage);
    connect(last, &QToolButton::clicked, this, &Tf_preview::lastPage);
    // The spin box counts from 1 and setPage from 0. updateCounts blocks its signals while it sets
    // the value, so its changes do not come back here.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    connect(out, &QToolButton::clicked, this, &Tf_preview::zoomOut);
    connect(in, &QToolButton::clicked, this, &Tf_preview::zoomIn);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = m_zoomBox->itemData(i).toDouble();
        z > 0 ? setZoom(z) : fitWidth();
    });
    connect(print, &QToolButton::clicked, this, &Tf_preview::printReport);
    connect(pdf, &QToolButton::clicked, this, &Tf_preview::exportPdf);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(&m_timer, &QTimer::timeout, this, &Tf_preview::prepareMore);

    // Selects the 100% entry to match the initial m_zoom of 1.0. A programmatic setCurrentIndex
    // does not emit activated, so no zoom change follows.
    m_zoomBox->setCurrentIndex(3);
    // The first page at once, the rest while the window is shown.
    try {
        // Prepares in steps of 50 bands until done or a second page exists. A second page means
        // the first one is fully laid out before the window shows. If preparing throws, the report
        // is marked complete so the timer never starts; the pages already laid out stay visible.
        while (!m_preparer->done() && m_preparer->result().pageCount() < 2)
            m_preparer->step(50);
    } catch (...) {
        m_preparer->result().complete = true;
    }
    // A zero-interval timer calls prepareMore whenever the event loop is idle, so the rest is laid
    // out while the window stays responsive.
    if (!isComplete())
        m_timer.start(0);
    updateCounts();
    showPage();
}

Tf_preview::~Tf_preview() = default;

const PreparedReport& Tf_preview::prepared() const { return m_preparer->result(); }

bool Tf_preview::isComplete() const { return m_preparer->done() || m_preparer->result().complete; }

void Tf_preview::prepareMore()
{
    try {
        // Each timer tick lays out up to 2000 bands.
        m_preparer->step(2000);
    } catch (...) {
        // What was laid out stays; the rest of a failing report is not shown.
        m_preparer->result().complete = true;
    }
    if (isComplete())
        m_timer.stop();
    updateCounts();
}

void Tf_preview::finishPreparing()
{
    while (!isComplete())
        prepareMore();
    showPage();
}

// The spin box maximum is at least 1 so it stays valid with no pages. The count label ends in
// "..." while pages are still being prepared.
void Tf_preview::updateCounts()
{
    const int n = prepared().pageCount();
    m_pageBox->blockSignals(true);
    m_pageBox->setMaximum(qMax(1, n));
    m_pageBox->setValue(m_page + 1);
    m_pageBox->blockSignals(false);
    m_countLabel->setText(isComplete() ? QStringLiteral("/ %1").arg(n) : QStringLiteral("/ %1 ...").arg(n));
}

void Tf_preview::showPage()
{
    const PreparedReport& r = prepared();
    // With no pages, the view is cleared and given a fixed size rather than asking for an image.
    if (r.pageCount() == 0) {
        m_pageView->setPixmap(QPixmap());
        m_pageView->setText(QString());
        m_pageView->resize(200, 200);
        return;
    }
    const QImage img = r.pageImage(m_page, kScreenDpi * m_zoom);
    m_pageView->setPixmap(QPixmap::fromImage(img));
    m_pageView->resize(img.size());
    updateCounts();
}

void Tf_preview::setPage(int page)
{
    const int n = prepared().pageCount();
    if (n == 0)
        return;
    // Clamped to the pages prepared so far, so nextPage on the last page stays there.
    m_page = qBound(0, page, n - 1);
    showPage();
}

void Tf_preview::firstPage() { setPage(0); }
void Tf_preview::priorPage() { setPage(m_page - 1); }
void Tf_preview::nextPage() { setPage(m_page + 1); }

void Tf_preview::lastPage()
{
    // The last page is only known once every page is laid out.
    finishPreparing();
    setPage(prepared().pageCount() - 1);
}

void Tf_preview::setZoom(double zoom)
{
    // Clamped to 0.1..5.0, so fitWidth on a very narrow viewport cannot reach zero or a negative
    // zoom.
    m_zoom = qBound(0.1, zoom, 5.0);
    showPage();
}

void Tf_preview::zoomIn()
{
    // Picks the first step above the current zoom; the 1e-9 tolerance stops 1.0 from matching
    // itself. At 3.0 nothing changes.
    for (double z : kZoomSteps)
        if (z > m_zoom + 1e-9) {
            setZoom(z);
            return;
        }
}

void Tf_preview::zoomOut()
{
    // Picks the largest step below the current zoom, or 0.25 when none is below.
    double best = kZoomSteps[0];
    for (double z : kZoomSteps)
        if (z < m_zoom - 1e-9)
            best = z;
    setZoom(best);
}

void Tf_preview::fitWidth()
{
    const PreparedReport& r = prepared();
    if (!r.layout)
        return;
    // The paper width in screen pixels at zoom 1: A 210 mm page gives 210/25.4*96 ≈ 793.7 px. A
    // viewport 800 px wide then gives (800-8)/793.7 ≈ 0.998.
    const double pagePx = r.layout->page.widthMm() / 25.4 * kScreenDpi;
    setZoom((m_scroll->viewport()->width() - 8) / pagePx);
}

void Tf_preview::printReport()
{
    // Printing needs every page laid out, and the dialog's page range is limited to the full page
    // count.
    finishPreparing();
    if (prepared().pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, prepared().pageCount());
    if (core::showModal(dlg) != QDialog::Accepted)
        return;
    try {
        // A page range is passed only when the user chose one. Otherwise 0, 0 asks print for every
        // page.
        const bool range = printer.printRange() == QPrinter::PageRange;
        prepared().print(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
    } catch (const ReportError& e) {
        core::message(this, QMessageBox::Warning, windowTitle(), e.message());
    }
}

void Tf_preview::exportPdf()
{
    // Proposed: the document's name in the user's documents folder.
    QString name = m_documentName.trimmed();
    // Proposed name: the document name, else the template title, else "report".
    if (name.isEmpty() && prepared().layout)
        name = prepared().layout->title.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("report");
    QFileDialog dlg(this, QStringLiteral("Export to PDF"),
                    documentsFolder());
    dlg.selectFile(name + QStringLiteral(".pdf"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    if (core::showModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    if (!exportPdfTo(dlg.selectedFiles().first()))
        core::message(this, QMessageBox::Warning, windowTitle(),
                      QStringLiteral("Cannot write the file %1").arg(dlg.selectedFiles().first()));
}

bool Tf_preview::exportPdfTo(const QString& path)
{
    finishPreparing();
    try {
        prepared().exportPdf(path);
    } catch (const ReportError&) {
        return false;
    }
    // Success also requires the written file to exist with a non-zero size.
    return QFileInfo(path).size() > 0;
}

}  // namespace reports
