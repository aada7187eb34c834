/*
 * Adds edge resizing to a frameless window through an event filter rather than through handlers of
 * the window's own class. edgeAt turns a screen point into an Edge value, and cursorFor turns such
 * a value into a cursor shape. The pressed and the hovered edge are kept apart, and both start at
 * NoEdge.
 */
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QGraphicsDropShadowEffect;
class QLayout;
class QVBoxLayout;
class QWidget;
class WindowStates;

// Sets up the frame of a frameless window (style, margins, shadow) and lets
// the user resize it from its edges and corners.
class FramelessWindowBorder : public QObject
{
    Q_OBJECT

public:
    // Each corner has a value of its own and is not the sum of its sides: TopLeftEdge is 16, while
    // LeftEdge | TopEdge is 3. A test such as edge & LeftEdge therefore misses the corners.
    enum Edge {
        NoEdge = 0,
        LeftEdge = 1,
        TopEdge = 2,
        RightEdge = 4,
        BottomEdge = 8,
        TopLeftEdge = 16,
        TopRightEdge = 32,
        BottomLeftEdge = 64,
        BottomRightEdge = 128,
    };

    static constexpr int border_width = 6;

    FramelessWindowBorder(QWidget *window, WindowStates *states, QObject *parent = nullptr);

    // Ignored when already done or without content.
    void setContentWidget(QWidget *content, bool resizable, bool shadow);
    bool isSetUp() const { return set_up_done; }

    // The edge a screen point lies on, against the window's frame rectangle.
    int edgeAt(const QPoint &screenPos) const;
    static Qt::CursorShape cursorFor(int edge);

    bool isResizable() const { return resizable; }
    bool hasShadow() const { return shadow; }
    QWidget *content() const { return content_widget; }
    QLayout *outerLayout() const { return outer_layout; }
    QVBoxLayout *innerLayout() const { return inner_layout; }
    QGraphicsDropShadowEffect *shadowEffect() const { return shadow_effect; }
    int hoverEdge() const { return hover_edge; }
    int pressedEdge() const { return pressed_edge; }

    static const QString plain_style_tail;
    static const QString framed_style_tail;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onWindowStateChanged();
    void setContentStyle(const QString &tail);
    void setFrameMargin(int margin);
    void showHoverCursor(const QPoint &screenPos);
    void resizeTo(const QPoint &screenPos);
    bool isPressed() const;

    bool set_up_done = false;
    bool resizable = false;
    bool shadow = false;
    QWidget *window;
    QWidget *content_widget = nullptr;
    // Shared with the caption; the manager creates it and orders its children so that it outlives
    // this object.
    WindowStates *states;
    QLayout *outer_layout = nullptr;
    QVBoxLayout *inner_layout = nullptr;
    QGraphicsDropShadowEffect *shadow_effect = nullptr;
    int pressed_edge = NoEdge;
    int hover_edge = NoEdge;
    QPoint last_pos;
};
