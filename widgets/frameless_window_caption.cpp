/*
 * Builds a caption bar and turns drags, double-clicks and button clicks on it into window moves
 * and state changes. Maximising and restoring go through the WindowStates record, whose signal
 * brings control back to onWindowStateChanged, which sets the geometry, the caption height and the
 * button icon. normal_geometry and normal_screen_index must be stored while the window is still
 * normal, since a restore reads them. setCaptionWidget has to run before a menu or a title is set.
 */
#include "frameless_window_caption.h"

#include "elided_label.h"
#include "globals.h"
#include "window_states.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <cmath>

FramelessWindowCaption::FramelessWindowCaption(QWidget *window, WindowStates *states, QObject *parent)
    : QObject(parent)
    , window(window)
    , states(states)
    , menu_style(buttonStyle(QStringLiteral("menu"), true))
    , minimize_style(buttonStyle(QStringLiteral("window-minimize")))
    , maximize_style(buttonStyle(QStringLiteral("window-maximize")))
    , restore_style(buttonStyle(QStringLiteral("window-restore")))
    , close_style(buttonStyle(QStringLiteral("close")))
{
}

// Each arg(path) call fills every %1 of its own literal, so the hover and pressed rules get the
// same path. The icon "close" gives close-white.png at rest and close-orange.png under the pointer
// or while pressed.
QString FramelessWindowCaption::buttonStyle(const QString &icon, bool menuIndicator)
{
    const QString path = QStringLiteral(":icons/icons/caption_buttons/") + icon;
    QString style = QStringLiteral("QToolButton { image: url(%1-white.png);background-color: rgb(37, 72, 92);"
                                   "padding: 0px;border: 1px solid rgb(37, 72, 92);}")
                        .arg(path);
    if (menuIndicator)
        style += QStringLiteral("QToolButton::menu-indicator { width: 0px;}");
    style += QStringLiteral("QToolButton:hover { image: url(%1-orange.png);}"
                            "QToolButton:pressed { image: url(%1-orange.png);padding: 2px;}")
                 .arg(path);
    return style;
}

void FramelessWindowCaption::setCaptionWidget(QWidget *caption, int buttons)
{
    if (set_up_done || !caption)
        return;
    caption_widget = caption;
    storeNormalGeometry();
    // Read before the layout goes in, because the caption is later fixed to this height and gets
    // it back after full screen sets it to 0.
    caption_height = caption->height();

    title_label = new ElidedLabel(caption);
    title_label->setFixedHeight(caption_height);
    title_label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    QFont font(QApplication::font().family(), 10);
    title_label->setFont(font);
    title_label->installEventFilter(this);

    auto *buttonsLayout = new QHBoxLayout;
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(20);
    auto *captionLayout = new QHBoxLayout;
    captionLayout->setContentsMargins(10, 0, 10, 0);
    captionLayout->setSpacing(0);
    captionLayout->addWidget(title_label);
    captionLayout->addLayout(buttonsLayout);
    caption->setLayout(captionLayout);
    caption->setFixedHeight(caption_height);
    caption->setStyleSheet(QStringLiteral("background-color: rgb(37, 72, 92);"));

    // The bits choose which buttons exist, not their order, which stays menu, minimise, maximise,
    // close. A value of 5 gives minimise and close (4 + 1).
    if (buttons & MenuButton) {
        menu_button = new QToolButton(caption);
        menu_button->setMinimumSize(22, 27);
        menu_button->setPopupMode(QToolButton::InstantPopup);
        menu_button->setStyleSheet(menu_style);
        menu_button->setAccessibleName(tr("Меню"));
        buttonsLayout->addWidget(menu_button);
    }
    if (buttons & MinimizeButton) {
        minimize_button = new QToolButton(caption);
        minimize_button->setMinimumSize(22, 22);
        minimize_button->setStyleSheet(minimize_style);
        // The buttons show icons only: assistive technology reads these names.
        minimize_button->setAccessibleName(tr("Свернуть"));
        buttonsLayout->addWidget(minimize_button);
        // Minimising is the platform's business; the state record stays.
        connect(minimize_button, &QToolButton::clicked, window, &QWidget::showMinimized);
    }
    // Without this bit maximize_button stays null, and then neither a double-click nor a drag to
    // the top maximises the window.
    if (buttons & MaximizeButton) {
        maximize_button = new QToolButton(caption);
        maximize_button->setMinimumSize(22, 22);
        maximize_button->setStyleSheet(maximize_style);
        maximize_button->setAccessibleName(tr("Развернуть"));
        buttonsLayout->addWidget(maximize_button);
        connect(maximize_button, &QToolButton::clicked, this, &FramelessWindowCaption::toggleMaximized);
    }
    if (buttons & CloseButton) {
        close_button = new QToolButton(caption);
        close_button->setMinimumSize(22, 22);
        close_button->setStyleSheet(close_style);
        close_button->setAccessibleName(tr("Закрыть"));
        buttonsLayout->addWidget(close_button);
        connect(close_button, &QToolButton::clicked, this, [this] {
            // The button would otherwise keep its hover look when the window
            // is shown again.
            close_button->setAttribute(Qt::WA_UnderMouse, false);
            window->close();
        });
    }

    // Connected last because the handler needs caption_widget to exist.
    connect(states, &WindowStates::windowStateChanged, this, &FramelessWindowCaption::onWindowStateChanged);
    set_up_done = true;
}

void FramelessWindowCaption::setCaptionMenu(QMenu *menu)
{
    if (!menu_button || caption_menu || !menu)
        return;
    caption_menu = menu;
    menu->setStyleSheet(menu_style_sheet);
    menu_button->setMenu(menu);
}

void FramelessWindowCaption::setWindowTitle(const QString &title)
{
    if (!set_up_done)
        return;
    title_label->setText(title);
}

int FramelessWindowCaption::screenIndex() const
{
    if (!window->windowHandle())
        return 0;
    return QGuiApplication::screens().indexOf(window->windowHandle()->screen());
}

QScreen *FramelessWindowCaption::screenAt(int index) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return nullptr;
    // An index off the list, such as -1 from screenIndex or one left over from a removed screen,
    // falls back to the first screen.
    return index >= 0 && index < screens.size() ? screens.at(index) : screens.first();
}

QScreen *FramelessWindowCaption::currentScreen() const
{
    return screenAt(screenIndex());
}

void FramelessWindowCaption::storeNormalGeometry()
{
    normal_geometry = window->geometry();
    normal_screen_index = screenIndex();
}

bool FramelessWindowCaption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == title_label) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                titlePressed(mouse->localPos().toPoint());
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The dynamic property serves as the drag flag; before the first press it is unset and
            // reads as false.
            if (title_label->property("pressed").toBool())
                titleMoved(mouse->localPos().toPoint(), mouse->screenPos().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                titleReleased();
            break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                titleDoubleClicked();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FramelessWindowCaption::titlePressed(const QPoint &pos)
{
    title_label->setProperty("pressed", true);
    press_pos = pos;
    // Saved at the press so that a drag that ends in maximising can still restore to where it
    // began.
    if (states->isNormal())
        storeNormalGeometry();
}

void FramelessWindowCaption::titleMoved(const QPoint &pos, const QPoint &globalPos)
{
    if (states->isNormal()) {
        // pos is relative to the label, which moves with the window, so press_pos stays valid
        // through the drag. Pressed at (40, 10) and moved to (45, 12), the window shifts by (5, 2)
        // and the pointer is over (40, 10) again.
        window->move(window->pos() + (pos - press_pos));
        if (globalPos.y() <= 0)
            dragged_to_top = true;
        return;
    }

    // Dragging a maximised or full-screen window first restores it, then
    // puts it under the pointer at the top of the desktop.
    states->setNormal();
    QScreen *screen = currentScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int w = normal_geometry.width();
    const double half = w * 0.5;
    const int gx = globalPos.x();
    const int gy = globalPos.y();
    int x;
    bool clamped = true;
    // The window is centred under the pointer unless that would cross a side of the screen. On a
    // screen from 0 to 1920 with w = 800, gx = 1000 gives x = 600, gx = 200 gives 0 and gx = 1800
    // gives 1120.
    if (available.left() > gx - half) {
        x = available.left();
    } else if (gx + half > available.left() + available.width()) {
        x = available.left() + available.width() - w;
    } else {
        x = static_cast<int>(gx - half);
        clamped = false;
    }
    window->setGeometry(x, 0, w, normal_geometry.height());
    // The grab point is worked out anew after setGeometry, since the label has changed place and
    // size. A clamped window no longer has its middle under the pointer, so the real pointer
    // position is mapped instead.
    if (clamped)
        press_pos = title_label->mapFromGlobal(QPoint(gx, gy));
    else
        press_pos = QPoint(title_label->mapFrom(window, QPoint(w / 2, 0)).x(), pos.y());
}

void FramelessWindowCaption::titleReleased()
{
    title_label->setProperty("pressed", false);
    // Keeps a click on a maximised title from storing the maximised rectangle as the normal one.
    if (!states->isNormal())
        return;
    const int y = title_label->mapToGlobal(QPoint(0, caption_widget->y())).y();
    if (y <= 0) {
        QRect g = window->geometry();
        // setTop moves only the top edge: with y = -15, a window with top -15 and height 600 ends
        // with top 0 and height 585.
        g.setTop(g.top() - y);
        window->setGeometry(g);
        if (dragged_to_top) {
            dragged_to_top = false;
            if (maximize_button) {
                states->setMaximized();
                // Leaves before storeNormalGeometry, so the rectangle saved at the press stays the
                // one to restore.
                return;
            }
        }
    } else {
        dragged_to_top = false;
    }
    storeNormalGeometry();
}

void FramelessWindowCaption::titleDoubleClicked()
{
    title_label->setProperty("pressed", false);
    if (maximize_button)
        maximize_button->click();
}

void FramelessWindowCaption::toggleMaximized()
{
    maximize_button->setAttribute(Qt::WA_UnderMouse, false);
    if (!states->isNormal()) {
        states->setNormal();
    } else {
        // Must come before setMaximized, whose signal handler overwrites the window's geometry.
        storeNormalGeometry();
        states->setMaximized();
    }
}

void FramelessWindowCaption::onWindowStateChanged()
{
    QScreen *screen = currentScreen();
    if (states->isFullScreen()) {
        caption_widget->setFixedHeight(0);
        if (screen) {
            const QRect a = screen->availableGeometry();
            const QRect g = screen->geometry();
            window->setGeometry(a.left(), a.top(), g.width(), g.height());
        }
    } else if (states->isMaximized()) {
        caption_widget->setFixedHeight(caption_height);
        if (maximize_button)
            maximize_button->setStyleSheet(restore_style);
        if (screen) {
            // Restoring must land on the screen the window is maximised on.
            const QScreen *stored = screenAt(normal_screen_index);
            // Moves the normal rectangle sideways by the distance between the two screens: from a
            // screen starting at 0 to one starting at 1920, x = 100 becomes 2020.
            const int shift = screen->availableGeometry().left() - (stored ? stored->availableGeometry().left() : 0);
            normal_geometry.translate(shift, 0);
            // Updated together with the rectangle, so that a further maximise on this screen gives
            // a shift of 0.
            normal_screen_index = QGuiApplication::screens().indexOf(screen);
            window->setGeometry(screen->availableGeometry());
        }
    } else {
        if (maximize_button)
            maximize_button->setStyleSheet(maximize_style);
        caption_widget->setFixedHeight(caption_height);
        window->setGeometry(normal_geometry);
    }
}
