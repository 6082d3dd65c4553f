// Tf_main: background, headings, the picture buttons and what they open.
#include "core/home/p_main.h"
#include "core/foundation/program_files.h"

#include "core/foundation/ignored_failure.h"
#include "core/foundation/language.h"
#include "core/administration/p_direct.h"
#include "core/foundation/modal.h"
#include "core/widgets/pictures.h"
#include "core/data_module/rights.h"
#include "core/foundation/services.h"
#include "core/foundation/window_registry.h"
#include "data/data_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

namespace {

// The central area: the background picture scaled to fill it, cropped to keep its shape.
class Background : public QWidget {
public:
    // The picture is loaded once, when the widget is built; a missing or unreadable file leaves it
    // null, and paintEvent then draws a gradient instead.
    explicit Background(QWidget* parent) : QWidget(parent), m_picture(Tf_main::backgroundFile())
    {
        setObjectName(QStringLiteral("Image1"));
        // Both branches of paintEvent cover every pixel, so Qt need not clear the widget before
        // painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_picture.isNull()) {
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, QColor(214, 236, 240));
            g.setColorAt(1, QColor(120, 170, 190));
            p.fillRect(rect(), g);
            return;
        }
        // Expanding makes the picture at least as large as the widget on both sides, and centring
        // the target crops the overflow evenly. Example: a 1600x900 picture in a 1000x800 widget
        // scales to 1422x800 and is drawn from x = -211, losing about 211 pixels on each side.
        const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_picture);
    }

private:
    QPixmap m_picture;
};

QToolButton* pictureButton(const QString& caption, const QIcon& icon, const char* name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(96, 96));
    // With an empty caption only the icon shows; the exit button is built this way.
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(170, 150);
    b->setCursor(Qt::PointingHandCursor);
    // StrongFocus lets the buttons be reached by Tab as well as by click, and the style sheet's
    // focus border shows which one has focus.
    b->setFocusPolicy(Qt::StrongFocus);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { color: #0d2a4a; font-size: 13pt; font-weight: bold;"
        " background: rgba(255, 255, 255, 170); border: 1px solid rgba(255, 255, 255, 230);"
        " border-radius: 14px; padding: 8px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 225); }"
        "QToolButton:focus { border: 3px solid #1d6fd6; }"
        "QToolButton:pressed { background: rgba(200, 225, 240, 235); }"
        "QToolButton:disabled { color: #7c8a96; background: rgba(255, 255, 255, 80); }"));
    return b;
}

// Opens a window of another work area; an error that ends it is ignored, as every button
// that opens a window does.
void openIgnoringErrors(const QString& name, QWidget* parent)
{
    ignoreFailure("an error that ends a window opened from a button is not told", [&] { openWindow(name, parent); });
}

}  // namespace

QString Tf_main::backgroundFile()
{
    return programFile(QStringLiteral("background.png"));
}

Tf_main::Tf_main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("f_main"));
    setWindowTitle(QStringLiteral("Karvel"));

    auto* background = new Background(this);
    setCentralWidget(background);

    // The labels and buttons are children of the background, so they paint over its picture; the
    // layout set on the background later positions them.
    Label1 = new QLabel(QStringLiteral("Karvel "), background);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color: #0d2a4a; font-size: 40pt; font-weight: bold;"));
    Label2 = new QLabel(QStringLiteral("By Fennick"), background);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("color: #1d4d6e; font-size: 16pt; font-style: italic;"));

    btnbar = pictureButton(QStringLiteral("Patients List"), pictures::patients(), "btnbar", background);
    AdvGlassButton1 = pictureButton(QStringLiteral("Appointment"), pictures::appointments(), "AdvGlassButton1",
                                    background);
    AdvGlassButton3 = pictureButton(QStringLiteral("Administrative"), pictures::administration(),
                                    "AdvGlassButton3", background);
    // The exit button has no caption and is smaller than the three work-area buttons, with a
    // smaller icon; FormShow gives it its tooltip and accessible name.
    AdvGlassButton5 = pictureButton(QString(), pictures::exitProgram(), "AdvGlassButton5", background);
    AdvGlassButton5->setMinimumSize(110, 110);
    AdvGlassButton5->setIconSize(QSize(72, 72));
    connect(btnbar, &QToolButton::clicked, this, &Tf_main::btnbarClick);
    connect(AdvGlassButton1, &QToolButton::clicked, this, &Tf_main::AdvGlassButton1Click);
    connect(AdvGlassButton3, &QToolButton::clicked, this, &Tf_main::AdvGlassButton3Click);
    connect(AdvGlassButton5, &QToolButton::clicked, this, &Tf_main::AdvGlassButton5Click);

    // The three work-area buttons sit centred between stretches in one row, and the exit button
    // sits alone in a row beneath.
    auto* row = new QHBoxLayout;
    row->setSpacing(36);
    row->addStretch(1);
    row->addWidget(btnbar);
    row->addWidget(AdvGlassButton1);
    row->addWidget(AdvGlassButton3);
    row->addStretch(1);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(AdvGlassButton5);
    exitRow->addStretch(1);

    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(24, 36, 24, 36);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    // Stretch factors 2, 1 and 1 share the spare height: two parts above the button row, one
    // between the rows, and one below. For example, 400 spare pixels split as 200, 100 and 100.
    layout->addStretch(2);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(exitRow);
    layout->addStretch(1);

    // ApplicationShortcut makes Ctrl+D work from any of the application's windows, not only this
    // one; it opens the report designer with no report named.
    auto* designer = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    designer->setContext(Qt::ApplicationShortcut);
    connect(designer, &QShortcut::activated, this, &Tf_main::DesignerHotKey);

    // Centred on the desktop, shown maximised.
    const QSize normal(1024, 720);
    // The normal geometry is set before maximising, so restoring the window gives a 1024x720
    // window centred on the primary screen's available area. Without a screen, only the size is
    // set.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        setGeometry(QRect(desk.center() - QPoint(normal.width() / 2, normal.height() / 2), normal));
    } else {
        resize(normal);
    }
    // OR-ing keeps any other state flags the window already has.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void Tf_main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs after the base class has handled each show event; its flag makes its work
    // happen only on the first one.
    FormShow();
}

void Tf_main::FormShow()
{
    // Rights and language as they were at login, once: changes made in the users
    // window take effect at the next start.
    if (m_shown)
        return;
    m_shown = true;
    // Each work-area button is enabled by its own right; the exit button is left enabled whatever
    // the rights.
    const UserRights rights = currentUserRights();
    AdvGlassButton3->setEnabled(rights.administration);
    btnbar->setEnabled(rights.patients);
    AdvGlassButton1->setEnabled(rights.appointments);
    // The power button shows only its picture: its tooltip says what it does.
    AdvGlassButton5->setToolTip(core::Tr::tr("Exit"));
    AdvGlassButton5->setAccessibleName(AdvGlassButton5->toolTip());
    // The captions given in the constructor are replaced for an English user: "Patients List"
    // becomes "Patients" and "Administrative" becomes "Advanced".
    if (isEnglishUser()) {
        btnbar->setText(QStringLiteral("Patients"));
        AdvGlassButton1->setText(QStringLiteral("Appointment"));
        AdvGlassButton3->setText(QStringLiteral("Advanced"));
    }
}

// Windows of other work areas are opened by their registered name, with this window as parent.
void Tf_main::btnbarClick() { openIgnoringErrors(QStringLiteral("Tf_brow"), this); }

void Tf_main::AdvGlassButton1Click() { openIgnoringErrors(QStringLiteral("TF_RENDEZV"), this); }

void Tf_main::AdvGlassButton3Click()
{
    // The administration window is built on the stack and shown modally, so it is destroyed when
    // this method returns, after the dialog has closed.
    Tf_direct hub(this);
    ignoreFailure("an error that ends a window opened from a button is not told", [&hub] { showModal(hub); });
}

void Tf_main::AdvGlassButton5Click() { close(); }

void Tf_main::DesignerHotKey() { runReport(QString(), ReportAction::Design, this); }

}  // namespace core
