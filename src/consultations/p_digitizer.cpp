// Tf_digitizer: the drawing control, the background file and the print action.
#include "consultations/p_digitizer.h"
#include "core/foundation/language.h"
#include "core/foundation/program_files.h"

#include "core/data_module/p_modul.h"
#include "core/foundation/services.h"
#include "data/data_error.h"
#include "data/field.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace consultations {

namespace {
// The drawing area's fixed size in pixels: a smaller picture leaves a margin painted in the window
// colour, and a larger one is clipped on every side because it is centred.
constexpr int kAreaWidth = 640;
constexpr int kAreaHeight = 420;
// The consultation column holding the picture as image bytes: loadFromRow reads it, and storeToRow
// writes a BMP back into it.
const QString kDigitizer = QStringLiteral("DIGITIZER");
}  // namespace

DigitizerImage::DigitizerImage(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kAreaWidth, kAreaHeight);
    // Marks the control as not painting every pixel itself, which matches paintEvent filling the
    // whole rect before drawing the picture.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DigitizerImage::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void DigitizerImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (m_image.isNull())
        return;
    // Centring example: a 600x400 picture in the 640x420 area is drawn from (20,10), and a 700x500
    // one from (-30,-40).
    const QPoint origin((width() - m_image.width()) / 2, (height() - m_image.height()) / 2);
    p.drawImage(origin, m_image);
}

// The position is rounded to whole pixels in widget coordinates; the dialog draws with it on the
// picture as it stands, with no centring offset taken off.
void DigitizerImage::mousePressEvent(QMouseEvent* event) { emit pressed(event->position().toPoint()); }

void DigitizerImage::mouseMoveEvent(QMouseEvent* event) { emit moved(event->position().toPoint()); }

void DigitizerImage::mouseReleaseEvent(QMouseEvent*) { emit released(); }

Tf_digitizer::Tf_digitizer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_digitizer"));
    setWindowTitle(QStringLiteral("Digitizer"));
    setLayoutDirection(core::userDirection());

    DBImage1 = new DigitizerImage(this);
    // With tracking on, moved also fires while no button is held; DBImage1MouseMove drops those
    // through m_penDown.
    DBImage1->setMouseTracking(true);
    connect(DBImage1, &DigitizerImage::pressed, this, &Tf_digitizer::DBImage1MouseDown);
    connect(DBImage1, &DigitizerImage::moved, this, &Tf_digitizer::DBImage1MouseMove);
    connect(DBImage1, &DigitizerImage::released, this, &Tf_digitizer::DBImage1MouseUp);

    PictureButton = new QPushButton(core::Tr::tr("Picture"), this);
    PrintButton = new QPushButton(core::Tr::tr("Print"), this);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    connect(PictureButton, &QPushButton::clicked, this, &Tf_digitizer::PictureClick);
    connect(PrintButton, &QPushButton::clicked, this, &Tf_digitizer::PrintClick);
    connect(OkButton, &QPushButton::clicked, this, &Tf_digitizer::OkClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PictureButton);
    buttons->addWidget(PrintButton);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBImage1, 1, Qt::AlignHCenter);
    layout->addLayout(buttons);
    // The picture is read from the current consultation row already during construction, so
    // core::modul->PATIENTSD must be usable before the dialog is created.
    loadFromRow();
}

QString Tf_digitizer::backgroundPath()
{
    // The same file is the fallback picture in loadFromRow and the bytes PictureClick copies into
    // the row.
    return core::programFile(QStringLiteral("fre.bmp"));
}

void Tf_digitizer::loadFromRow()
{
    QImage image;
    try {
        // A DataError while reading the field is swallowed: image stays null and the background
        // file is loaded instead.
        const QByteArray bytes = core::modul->PATIENTSD->field(kDigitizer).asBytes();
        if (!bytes.isEmpty())
            image.loadFromData(bytes);
    } catch (const data::DataError&) {
    }
    // A consultation without a drawing opens on the picture to draw on; it is stored
    // only once something is drawn on it.
    if (image.isNull())
        image.load(backgroundPath());
    // Converting to 32-bit RGB makes the picture paintable: QPainter cannot draw on indexed-colour
    // images, and BMP files can load as those.
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_RGB32);
    DBImage1->setImage(image);
    // A fresh load, background included, counts as undrawn, so storeToRow writes nothing until a
    // stroke lands.
    m_drawn = false;
}

void Tf_digitizer::storeToRow()
{
    // Without a stroke since loading, or with no picture, nothing is written and the row is not
    // put into edit mode.
    if (!m_drawn || DBImage1->image().isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    DBImage1->image().save(&buffer, "BMP");
    data::Dataset* pd = core::modul->PATIENTSD;
    // Any DataError from edit() or setValue reaches the caller; PrintClick and the consultation
    // window catch it.
    if (!pd->isEditing())
        pd->edit();
    pd->field(kDigitizer).setValue(bytes);
}

void Tf_digitizer::DBImage1MouseDown(QPoint pos)
{
    m_penDown = true;
    m_pen = pos;
}

void Tf_digitizer::DBImage1MouseMove(QPoint pos)
{
    // Pointer moves with no button held come here through mouse tracking and draw nothing.
    if (!m_penDown)
        return;
    QImage& image = DBImage1->image();
    if (image.isNull()) {
        // Nothing to draw on; the row is put into edit mode as a failed stroke does.
        try {
            if (!core::modul->PATIENTSD->isEditing())
                core::modul->PATIENTSD->edit();
        } catch (const data::DataError&) {
        }
        m_pen = pos;
        return;
    }
    {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        // Example: press at (10,10), then move to (15,12): the segment between the two is drawn,
        // and m_pen becomes (15,12) for the next move.
        p.drawLine(m_pen, pos);
    }
    m_pen = pos;
    // Only a drawn segment sets the flag, so only a picture actually drawn on gets stored.
    m_drawn = true;
    DBImage1->update();
}

void Tf_digitizer::DBImage1MouseUp() { m_penDown = false; }

void Tf_digitizer::PictureClick()
{
    try {
        data::Dataset* pd = core::modul->PATIENTSD;
        if (!pd->isEditing())
            pd->edit();
        // The background's bytes go straight into the row, and loadFromRow then reloads from the
        // row, which also resets m_drawn.
        pd->field(kDigitizer).loadFromFile(backgroundPath());
        loadFromRow();
    } catch (const data::DataError&) {
        // A missing or unreadable background leaves the picture as it was.
    }
}

void Tf_digitizer::PrintClick()
{
    // The printout reads the row: the drawing goes into it first, last stroke included.
    try {
        // A failing store is swallowed so the preview still opens; it then shows the row as it
        // stood before.
        storeToRow();
    } catch (const data::DataError&) {
    }
    try {
        // Every exception from the report engine is swallowed here, not only DataError.
        core::runReport(QStringLiteral("digitizer.fr3"), core::ReportAction::Preview, this);
    } catch (...) {
    }
}

void Tf_digitizer::OkClick() { accept(); }

}  // namespace consultations
