/*
 * Builds a small frameless window and drives it with synthetic mouse input, so a test needs no
 * real pointer. The constructor makes the window, its content and its caption strip, then gives
 * the manager the content first and the caption second. The event helpers go through one function,
 * which turns a screen position into the target's local position at the moment of sending, so
 * moves stay right after the window has shifted.
 */
#pragma once

#include "elided_label.h"
#include "frameless_window_border.h"
#include "frameless_window_caption.h"
#include "frameless_window_manager.h"
#include "window_states.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

// A window built like the forms build theirs: a content widget
// "widgetInterface" holding the caption strip "widgetCaption" (30 high) and
// a body, under a frameless window manager.
struct FramelessFixture
{
    // The button mask adds 1 for close, 2 for maximise, 4 for minimise and 8 for the menu, so 7
    // gives the first three. The window is not shown here.
    FramelessFixture(bool resizable, bool shadow, int buttons, QSize size = QSize(400, 300))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        content = new QWidget(window.get());
        content->setObjectName("widgetInterface");
        auto *layout = new QVBoxLayout(content);
        caption = new QWidget(content);
        caption->setObjectName("widgetCaption");
        caption->setFixedHeight(30);
        layout->addWidget(caption);
        layout->addWidget(new QWidget(content), 1);
        manager = new FramelessWindowManager(window.get());
        manager->setContentWidget(content, resizable, shadow);
        manager->setCaptionWidget(caption, buttons);
    }

    FramelessWindowCaption *cap() const { return manager->caption(); }
    FramelessWindowBorder *border() const { return manager->border(); }
    QWidget *title() const { return cap()->title(); }

    // Sends a mouse event to a widget with an explicit screen position.
    static void mouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
    {
        const QPoint local = target->mapFromGlobal(global);
        QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can check the result on its next line.
        QApplication::sendEvent(target, &event);
    }
    void title_press(const QPoint &global) { mouse(title(), QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton); }
    void title_move(const QPoint &global) { mouse(title(), QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton); }
    void title_release(const QPoint &global) { mouse(title(), QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton); }
    void title_double_click(const QPoint &global)
    {
        mouse(title(), QEvent::MouseButtonDblClick, global, Qt::LeftButton, Qt::LeftButton);
    }

    // Owns the whole tree: the pointers below are Qt descendants of this window and dangle once it
    // is destroyed.
    std::unique_ptr<QWidget> window;
    QWidget *content = nullptr;
    QWidget *caption = nullptr;
    FramelessWindowManager *manager = nullptr;
};
