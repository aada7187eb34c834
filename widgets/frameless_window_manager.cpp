/*
 * Ties the border, the caption and the state record of one window together and forwards the
 * window's calls to them. The show calls change WindowStates, and the caption follows its signal
 * and sets the geometry. The normal geometry must be saved before the state leaves normal, which
 * keep_normal_geometry does for changes made by code. With a null window the pointers to the three
 * parts stay null, and the calls check for that.
 */
#include "frameless_window_manager.h"

#include "frameless_window_border.h"
#include "frameless_window_caption.h"
#include "window_states.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

FramelessWindowManager::FramelessWindowManager(QWidget *window)
    : QObject(window)
    , managed_window(window)
{
    if (!window)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Only the position changes here: the window keeps its size and is centred on the whole first
    // screen, panels included.
    if (!screens.isEmpty())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                                screens.first()->geometry()));

    // The state record is made the last child, so that it outlives the
    // border and the caption, which still follow it while the window goes.
    window_states = new WindowStates;
    window_border = new FramelessWindowBorder(window, window_states, this);
    window_caption = new FramelessWindowCaption(window, window_states, this);
    // It had no parent until now because the other two need its pointer in their constructors.
    window_states->setParent(this);
    connect(window_states, &WindowStates::maximized, this, &FramelessWindowManager::onMaximized);
}

void FramelessWindowManager::onMaximized()
{
    emit windowMaximized();
}

void FramelessWindowManager::setContentWidget(QWidget *content, bool resizable, bool shadow)
{
    if (window_border)
        window_border->setContentWidget(content, resizable, shadow);
}

void FramelessWindowManager::setCaptionWidget(QWidget *caption, int buttons)
{
    if (window_caption)
        window_caption->setCaptionWidget(caption, buttons);
}

void FramelessWindowManager::setCaptionMenu(QMenu *menu)
{
    if (window_caption)
        window_caption->setCaptionMenu(menu);
}

void FramelessWindowManager::setWindowTitle(const QString &title)
{
    if (window_caption)
        window_caption->setWindowTitle(title);
}

bool FramelessWindowManager::isMaximized() const
{
    return window_states && window_states->isMaximized();
}

bool FramelessWindowManager::isFullScreen() const
{
    return window_states && window_states->isFullScreen();
}

bool FramelessWindowManager::isNormal() const
{
    return !window_states || window_states->isNormal();
}

// Maximising by code, not by the caption's button, must still restore to
// where the window was, not to where it was when the caption was set up.
void FramelessWindowManager::keep_normal_geometry()
{
    // Going from full screen to maximised saves nothing, so the last normal rectangle is kept.
    if (window_caption && window_states->isNormal())
        window_caption->storeNormalGeometry();
}

void FramelessWindowManager::showMaximized()
{
    if (!managed_window)
        return;
    // Shown first so that the native window exists when the caption asks for its screen; without
    // one, screenIndex returns 0.
    managed_window->show();
    if (!window_states->isMaximized()) {
        keep_normal_geometry();
        window_states->setMaximized();
    }
}

void FramelessWindowManager::showFullScreen()
{
    if (!managed_window)
        return;
    managed_window->show();
    if (!window_states->isFullScreen()) {
        keep_normal_geometry();
        window_states->setFullScreen();
    }
}

void FramelessWindowManager::showNormal()
{
    if (!managed_window)
        return;
    managed_window->show();
    if (!window_states->isNormal())
        window_states->setNormal();
}
