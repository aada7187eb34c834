/*
 * Draws a border around a frameless window's content and, if asked to, lets the user resize the
 * window by its edges. setContentWidget() comes first: it stores the content, sets up the margins
 * that act as grab area, installs the event filter and connects the state signal. From then on the
 * filter turns a left press near an edge into a drag, and each mouse move into one resizeTo() step
 * measured from last_pos. State changes take away margins and shadow while the window is not
 * normal, and the filter then ignores the mouse.
 */
#include "frameless_window_border.h"

#include "window_states.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

const QString FramelessWindowBorder::plain_style_tail = QStringLiteral(" { background-color: rgb(245, 245, 245); }");
const QString FramelessWindowBorder::framed_style_tail =
    QStringLiteral(" { border: 1px solid rgb(37, 72, 92);background-color: rgb(245, 245, 245); }");

FramelessWindowBorder::FramelessWindowBorder(QWidget *window, WindowStates *states, QObject *parent)
    : QObject(parent)
    , window(window)
    , states(states)
{
}

void FramelessWindowBorder::setContentWidget(QWidget *content, bool isResizable, bool withShadow)
{
    // Runs once: a later call is ignored, but a null content leaves the object ready for another
    // try.
    if (set_up_done || !content)
        return;
    content_widget = content;
    resizable = isResizable;
    shadow = withShadow;

    // This replaces the window's flags and hides a window already shown, so it has to be shown
    // afterwards.
    window->setWindowFlags(Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    // With no button held, the filter learns the pointer's position from hover events and tracked
    // moves, which these attributes switch on.
    window->setAttribute(Qt::WA_Hover);
    window->setAttribute(Qt::WA_MouseTracking);

    setContentStyle(framed_style_tail);
    if (QLayout *contentLayout = content->layout()) {
        // Leaves room for the one pixel border drawn by the framed style.
        contentLayout->setContentsMargins(1, 1, 1, 1);
        contentLayout->setSpacing(0);
    }

    // The code below needs a layout, so a window without one gets a layout holding its child
    // widgets, except those that are windows themselves.
    if (!window->layout()) {
        auto *layout = new QVBoxLayout;
        for (QObject *child : window->children()) {
            if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
                layout->addWidget(widget);
        }
        window->setLayout(layout);
    }
    outer_layout = window->layout();
    outer_layout->setContentsMargins(0, 0, 0, 0);

    if (shadow) {
        shadow_effect = new QGraphicsDropShadowEffect(content);
        // The blur radius matches the margin set below, which gives the shadow room.
        shadow_effect->setBlurRadius(border_width);
        shadow_effect->setColor(QColor(148, 148, 148, 255));
        shadow_effect->setOffset(0, 0);
        outer_layout->setContentsMargins(border_width, border_width, border_width, border_width);
        content->setGraphicsEffect(shadow_effect);
    } else if (resizable) {
        // A nearly transparent strip around the content that still takes the
        // mouse, so the edges can be grabbed. (Without shadow and without
        // resizing the content simply fills the window.)
        inner_layout = new QVBoxLayout;
        inner_layout->setContentsMargins(border_width, border_width, border_width, border_width);
        auto *borders = new QWidget(window);
        borders->setObjectName(QStringLiteral("widgetBorders"));
        borders->setStyleSheet(QStringLiteral("#widgetBorders { background-color: rgba(255, 255, 255, 5); }"));
        inner_layout->addWidget(content);
        borders->setLayout(inner_layout);
        outer_layout->addWidget(borders);
    }

    window->installEventFilter(this);
    connect(states, &WindowStates::windowStateChanged, this, &FramelessWindowBorder::onWindowStateChanged);
    set_up_done = true;
}

void FramelessWindowBorder::setContentStyle(const QString &tail)
{
    // Selecting by object name keeps the border off the content's child widgets.
    content_widget->setStyleSheet(QLatin1Char('#') + content_widget->objectName() + tail);
}

void FramelessWindowBorder::setFrameMargin(int margin)
{
    if (shadow)
        outer_layout->setContentsMargins(margin, margin, margin, margin);
    else if (inner_layout)
        inner_layout->setContentsMargins(margin, margin, margin, margin);
}

void FramelessWindowBorder::onWindowStateChanged()
{
    QLayout *contentLayout = content_widget->layout();
    const bool normal = states->isNormal();
    setFrameMargin(normal ? border_width : 0);
    if (shadow_effect)
        shadow_effect->setEnabled(normal);
    // A window that is neither normal nor full screen keeps its one pixel border.
    const int contentMargin = states->isFullScreen() ? 0 : 1;
    if (contentLayout)
        contentLayout->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    setContentStyle(states->isFullScreen() ? plain_style_tail : framed_style_tail);
}

int FramelessWindowBorder::edgeAt(const QPoint &p) const
{
    // Screen coordinates, as p must be. With a border_width of 6 and a frame 300 wide at x = 100,
    // x below 106 is left and x above 394 is right.
    const QRect frame = window->frameGeometry();
    const bool left = p.x() < frame.left() + border_width;
    const bool right = p.x() > frame.left() + frame.width() - border_width;
    const bool top = p.y() < frame.top() + border_width;
    const bool bottom = p.y() > frame.top() + frame.height() - border_width;

    int edge = NoEdge;
    if (left)
        edge = LeftEdge;
    if (right)
        edge = RightEdge;
    if (bottom)
        edge = BottomEdge;
    if (top)
        edge = TopEdge;
    // Corners are tested after the sides so that they replace them: a point at the left and the
    // bottom is first BottomEdge, then BottomLeftEdge.
    if (left && bottom)
        edge = BottomLeftEdge;
    if (right && bottom)
        edge = BottomRightEdge;
    if (right && top)
        edge = TopRightEdge;
    if (top && left)
        edge = TopLeftEdge;
    return edge;
}

Qt::CursorShape FramelessWindowBorder::cursorFor(int edge)
{
    switch (edge) {
    case LeftEdge:
    case RightEdge: return Qt::SizeHorCursor;
    case TopEdge:
    case BottomEdge: return Qt::SizeVerCursor;
    case TopLeftEdge:
    case BottomRightEdge: return Qt::SizeFDiagCursor;
    case TopRightEdge:
    case BottomLeftEdge: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

bool FramelessWindowBorder::isPressed() const
{
    return property("pressed").toBool();
}

void FramelessWindowBorder::showHoverCursor(const QPoint &screenPos)
{
    hover_edge = edgeAt(screenPos);
    if (hover_edge == NoEdge)
        window->unsetCursor();
    else
        window->setCursor(cursorFor(hover_edge));
}

bool FramelessWindowBorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window || !resizable || !states->isNormal())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Screen coordinates, because window coordinates shift while the left or top edge
            // moves.
            const QPoint pos = mouse->screenPos().toPoint();
            const int edge = edgeAt(pos);
            if (edge != NoEdge) {
                pressed_edge = edge;
                setProperty("pressed", true);
                last_pos = pos;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            setProperty("pressed", false);
        break;
    case QEvent::HoverMove:
        // During a drag the cursor keeps the shape of the pressed edge.
        if (!isPressed())
            showHoverCursor(window->mapToGlobal(static_cast<QHoverEvent *>(event)->pos()));
        break;
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent *>(event)->screenPos().toPoint();
        if (isPressed())
            resizeTo(pos);
        else
            showHoverCursor(pos);
        break;
    }
    case QEvent::Leave:
        if (!isPressed())
            window->unsetCursor();
        break;
    default:
        break;
    }
    // The base filter returns false, so the window still gets the event.
    return QObject::eventFilter(watched, event);
}

void FramelessWindowBorder::resizeTo(const QPoint &pointer)
{
    int dx = pointer.x() - last_pos.x();
    int dy = pointer.y() - last_pos.y();
    last_pos = pointer;

    const QRect g = window->geometry();
    int left = g.left();
    int top = g.top();
    int right = g.right();
    int bottom = g.bottom();

    // Each edge constant has to be a bit of its own for these masks to work; a corner then moves
    // two sides.
    const bool movesLeft = pressed_edge & (LeftEdge | TopLeftEdge | BottomLeftEdge);
    const bool movesRight = pressed_edge & (RightEdge | TopRightEdge | BottomRightEdge);
    const bool movesTop = pressed_edge & (TopEdge | TopLeftEdge | TopRightEdge);
    const bool movesBottom = pressed_edge & (BottomEdge | BottomLeftEdge | BottomRightEdge);

    if (movesLeft) {
        // The right side stays; past the minimum width the left side stops
        // and waits until the pointer comes back to it.
        if (g.width() - dx <= window->minimumWidth())
            dx = g.width() - window->minimumWidth();
        // With width 300, minimum 200, left 0 and dx 150, dx becomes 100 and left 100. With a
        // border_width of 6 last_pos goes to 106, so on the way back the edge moves again only
        // once the pointer is left of 106.
        left += dx;
        if (left + border_width <= pointer.x())
            last_pos.setX(left + border_width);
    }
    // No clamp here: the left side is fixed, and setGeometry() itself keeps the size from falling
    // below the minimum.
    if (movesRight) {
        right += dx;
        if (right - border_width >= pointer.x())
            last_pos.setX(right - border_width);
    }
    if (movesTop) {
        if (g.height() - dy <= window->minimumHeight())
            dy = g.height() - window->minimumHeight();
        top += dy;
        if (top + border_width <= pointer.y())
            last_pos.setY(top + border_width);
    }
    if (movesBottom) {
        bottom += dy;
        if (bottom - border_width >= pointer.y())
            last_pos.setY(bottom - border_width);
    }
    // QRect's right and bottom are the last pixels inside, so building it from both corners keeps
    // the sides that did not move.
    window->setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
}
