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
    if (active && active != panel)
        return active;
    QWidget *largest = nullptr;
    int largest_area = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == panel || !window->isVisible())
            continue;
        const int area = window->width() * window->height();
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
    QRect placed(QPoint(), panel->size());
    placed.moveCenter(area.center());
    panel->move(placed.topLeft());
}

namespace {

const QString withdrawal_name = QStringLiteral("orvanta_overlay_withdrawal");

// Hides its panel when the panel's window is first exposed, or when the
// window system never does so within its time limit.
class PendingWithdrawal : public QObject
{
public:
    PendingWithdrawal(QWidget *panel, QWindow *window) : QObject(panel), panel(panel)
    {
        setObjectName(withdrawal_name);
        window->installEventFilter(this);
        QTimer::singleShot(2000, this, [this] { withdraw(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { withdraw(); }); // after the exposure has been handled
        return false;
    }

private:
    void withdraw()
    {
        panel->close();
        deleteLater();
    }

    QWidget *panel;
};

QObject *pending_withdrawal(QWidget *panel)
{
    return panel->findChild<QObject *>(withdrawal_name, Qt::FindDirectChildrenOnly);
}

} // namespace

void open_overlay_panel(QWidget *panel)
{
    delete pending_withdrawal(panel);
    if (panel->isVisible())
        return; // still up: its withdrawal has just been called off
    centre_overlay_panel(panel);
    panel->show();
}

void close_overlay_panel(QWidget *panel)
{
    if (!panel->isVisible() || pending_withdrawal(panel))
        return;
    QWindow *window = panel->windowHandle();
    if (!window || window->isExposed()) {
        panel->close();
        return;
    }
    new PendingWithdrawal(panel, window);
}
