/*
 * Holds a window state in two flags that are never both set. A setter ignores a repeated request
 * and otherwise updates both flags before it emits, so receivers read the new state.
 */
#include "window_states.h"

WindowStates::WindowStates(QObject *parent)
    : QObject(parent)
{
}

void WindowStates::setMaximized()
{
    if (maximized_flag)
        return;
    full_screen_flag = false;
    maximized_flag = true;
    emit windowStateChanged();
    emit maximized();
}

void WindowStates::setFullScreen()
{
    if (full_screen_flag)
        return;
    full_screen_flag = true;
    maximized_flag = false;
    emit windowStateChanged();
}

void WindowStates::setNormal()
{
    if (!maximized_flag && !full_screen_flag)
        return;
    maximized_flag = false;
    full_screen_flag = false;
    emit windowStateChanged();
}
