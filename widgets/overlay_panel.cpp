/*
 * Builds modal panels, centres them and holds back a close until the window system has shown the
 * panel. open_overlay_panel() shows the panel and hangs a Showing on it as a named child, which
 * watches the native window for its first exposure. close_overlay_panel() looks that child up and
 * either withdraws the panel at once or leaves a request with it. The exposure or the time limit
 * then carries the request out, unless a new open cancels it first.
 */
#include "overlay_panel.h"

#include <QApplication>
#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

QWidget *make_overlay_panel(const QSize &size, QWidget **body)
{
    auto *panel = new QWidget();
    panel->setFixedSize(size);
    panel->setWindowModality(Qt::ApplicationModal);
    panel->setWindowFlags(Qt::FramelessWindowHint);
    panel->setAttribute(Qt::WA_TranslucentBackground);

    auto *outer = new QVBoxLayout(panel);
    // Leaves room for the shadow, which has a blur radius of 6 and no offset. A 300 x 80 panel
    // thus has a 288 x 68 body.
    outer->setContentsMargins(6, 6, 6, 6);

    auto *inner = new QWidget(panel);
    inner->setObjectName(QStringLiteral("widgetInterface"));
    inner->setStyleSheet(QStringLiteral(
        "#widgetInterface { background-color: white; border: 1px solid rgb(37, 72, 92); }"));
    auto *shadow = new QGraphicsDropShadowEffect(inner);
    shadow->setBlurRadius(6);
    shadow->setColor(QColor(148, 148, 148));
    shadow->setOffset(0, 0);
    inner->setGraphicsEffect(shadow);
    outer->addWidget(inner);

    *body = inner;
    return panel;
}

namespace {

QWidget *window_to_cover(const QWidget *panel)
{
    QWidget *active = QApplication::activeWindow();
    // The panel itself may be the active window, and centring it on itself would not move it.
    if (active && active != panel)
        return active;
    QWidget *largest = nullptr;
    int largest_area = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == panel || !window->isVisible())
            continue;
        const int area = window->width() * window->height();
        // Strictly greater: the first of equally large windows wins, and one without area is not
        // chosen.
        if (area > largest_area) {
            largest = window;
            largest_area = area;
        }
    }
    return largest;
}

} // namespace

void centre_overlay_panel(QWidget *panel)
{
    QRect area;
    if (const QWidget *window = window_to_cover(panel))
        area = window->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    // Over a 1000 x 600 window at (0, 0) the centre is (499, 299), and a 300 x 80 panel lands at
    // (350, 260).
    QRect placed(QPoint(), panel->size());
    placed.moveCenter(area.center());
    panel->move(placed.topLeft());
}

namespace {

const QString showing_name = QStringLiteral("orvanta_overlay_showing");

// One showing of a panel: whether the window system has put it on screen
// since it was shown, and a withdrawal waiting for that. The exposure of an
// earlier showing does not count: the window system may not have told the
// hide yet when the panel is shown again.
class Showing : public QObject
{
public:
    // As a child of the panel the object dies with it, its timer included.
    Showing(QWidget *panel, QWindow *window) : QObject(panel), panel(panel)
    {
        setObjectName(showing_name);
        window->installEventFilter(this);
        limit.setSingleShot(true);
        limit.setInterval(2000); // a window system that never shows it
        connect(&limit, &QTimer::timeout, this, &Showing::withdraw);
    }

    bool on_screen() const { return exposed; }

    void withdraw_when_on_screen(bool wanted)
    {
        withdrawal_wanted = wanted;
        if (wanted)
            limit.start();
        else
            limit.stop();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An Expose event also reports that a window is no longer exposed, hence the isExposed()
        // test.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && !exposed) {
            exposed = true;
            // The flag is tested again in the queued call, since open_overlay_panel() may have
            // cancelled the withdrawal in between.
            if (withdrawal_wanted) // after the exposure has been handled
                QTimer::singleShot(0, this, [this] { if (withdrawal_wanted) withdraw(); });
        }
        return false;
    }

    void withdraw()
    {
        panel->close();
        // Not deleted directly, because the call may come from this object's own timer. Until the
        // event loop deletes it, showing_of() can still find it.
        deleteLater();
    }

private:
    QWidget *panel;
    QTimer limit;
    bool exposed = false;
    bool withdrawal_wanted = false;
};

Showing *showing_of(QWidget *panel)
{
    // The class has no Q_OBJECT, so it is found by name; the cast relies on no other direct child
    // bearing that name.
    return static_cast<Showing *>(panel->findChild<QObject *>(showing_name, Qt::FindDirectChildrenOnly));
}

} // namespace

void open_overlay_panel(QWidget *panel)
{
    Showing *showing = showing_of(panel);
    if (panel->isVisible() && showing) {
        showing->withdraw_when_on_screen(false); // still up: it stays
        return;
    }
    if (panel->isVisible())
        return;
    // The panel is hidden here, so a Showing still attached belongs to an earlier showing. Its
    // exposed flag could make the next close act too early.
    delete showing;
    centre_overlay_panel(panel);
    panel->show();
    // The native window may not exist before show(), so the watcher is attached after it.
    if (QWindow *window = panel->windowHandle())
        new Showing(panel, window);
}

void close_overlay_panel(QWidget *panel)
{
    if (!panel->isVisible())
        return;
    Showing *showing = showing_of(panel);
    // With no watcher there is no exposure to wait for.
    if (!showing) {
        panel->close();
        return;
    }
    if (showing->on_screen())
        showing->withdraw();
    else
        showing->withdraw_when_on_screen(true);
}
