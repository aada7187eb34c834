#include "zoomed_graphics_view.h"

#include <QApplication>
#include <QGraphicsView>
#include <QTimeLine>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// Rounds halves away from zero, as the page buttons expect (150 gives 2 steps).
int round_half_away(float value)
{
    return static_cast<int>(std::lround(value));
}

constexpr float fit_threshold = 0.995f;
// The factor is read back from the view in single precision: a step that ends
// exactly on the cap reads a hair above or below it. Within this distance the
// cap counts as reached, so the view neither creeps around it nor leaves the
// zoom-in button enabled.
constexpr float cap_tolerance = 1e-4f;
constexpr int wheel_notch = 120;

} // namespace

ZoomedGraphicsView::ZoomedGraphicsView(QGraphicsView *view)
    : QObject(view)
    , m_view(view)
{
    m_view->viewport()->installEventFilter(this);
    m_view->setMouseTracking(true);
}

void ZoomedGraphicsView::set_zoom_modifiers(Qt::KeyboardModifiers modifiers)
{
    m_zoom_modifiers = modifiers;
}

void ZoomedGraphicsView::set_zoom_limited(bool limited)
{
    m_limited = limited;
}

ZoomedGraphicsView::Geometry ZoomedGraphicsView::geometry() const
{
    return {m_view->sceneRect(), m_view->mapToScene(m_view->viewport()->rect()).boundingRect()};
}

float ZoomedGraphicsView::zoom_factor() const
{
    const Geometry g = geometry();
    if (g.visible.width() > g.scene.width())
        return static_cast<float>(g.scene.height()) / static_cast<float>(g.visible.height());
    return static_cast<float>(g.scene.width()) / static_cast<float>(g.visible.width());
}

int ZoomedGraphicsView::step_divisor() const
{
    // A view zoomed far out (factor below 0.5) would round to 0 and divide by it.
    return std::max(1, round_half_away(zoom_factor()));
}

bool ZoomedGraphicsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_limited)
        check_limits_after_resize();
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        const bool vertical = std::abs(delta.y()) >= std::abs(delta.x()) && delta.y() != 0;
        if (QApplication::keyboardModifiers() == m_zoom_modifiers && vertical) {
            const int steps = delta.y() / wheel_notch;
            int count = m_scheduled_steps + steps;
            // Turning the wheel the other way drops what is still pending.
            if (count * steps < 0)
                count = steps;
            m_scheduled_steps = count;
            start_animation();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ZoomedGraphicsView::zoom_in(int amount)
{
    m_scheduled_steps = std::max(m_scheduled_steps, 0) + round_half_away(amount / 100.0f);
    start_animation();
}

void ZoomedGraphicsView::zoom_out(int amount)
{
    m_scheduled_steps = std::min(m_scheduled_steps, 0) - round_half_away(amount / 100.0f);
    start_animation();
}

void ZoomedGraphicsView::start_animation()
{
    auto *timeline = new QTimeLine(animation_duration_ms, this);
    timeline->setUpdateInterval(animation_interval_ms);
    connect(timeline, &QTimeLine::valueChanged, this, &ZoomedGraphicsView::scalingTime);
    connect(timeline, &QTimeLine::finished, this, &ZoomedGraphicsView::animationFinished);
    // Released only after every receiver of finished() has run.
    connect(timeline, &QTimeLine::finished, timeline, &QObject::deleteLater);
    timeline->start();
}

void ZoomedGraphicsView::scalingTime(qreal)
{
    const float factor = zoom_factor();
    float step = 1.0f + static_cast<float>(m_scheduled_steps) / 300.0f;
    if (m_limited) {
        if (step > 1.0f && step * factor > max_zoom_factor) {
            step = factor >= max_zoom_factor - cap_tolerance ? 1.0f : max_zoom_factor / factor;
        } else if (step < 1.0f && step * factor < fit_threshold) {
            m_view->fitInView(m_view->sceneRect(), Qt::KeepAspectRatio);
            emit fitted();
            emit zoomed();
            check_limits();
            return;
        }
    }
    if (step != 1.0f)
        emit scaling();
    m_view->scale(step, step);
    emit zoomed();
    if (m_limited)
        check_limits();
}

void ZoomedGraphicsView::animationFinished()
{
    // Each finished animation consumes one pending step; with nothing pending
    // there is nothing to consume.
    if (m_scheduled_steps > 0)
        --m_scheduled_steps;
    else if (m_scheduled_steps < 0)
        ++m_scheduled_steps;
}

void ZoomedGraphicsView::check_limits_after_resize()
{
    // The filter sees the resize before the view has placed its scroll bars
    // for it, so the check waits for the event loop; a burst of resizes
    // (a window being dragged) asks once.
    if (m_resize_check_pending)
        return;
    m_resize_check_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resize_check_pending = false;
            if (m_limited && !m_view->sceneRect().isEmpty() && !m_view->viewport()->rect().isEmpty())
                check_limits();
        },
        Qt::QueuedConnection);
}

void ZoomedGraphicsView::refresh_limits()
{
    check_limits();
}

void ZoomedGraphicsView::check_limits()
{
    const Geometry g = geometry();
    const float factor = zoom_factor();
    const int z = step_divisor();
    const float margin_y = static_cast<float>(g.scene.height() / (z * 10.0));
    const float margin_x = static_cast<float>(g.scene.width() / (z * 10.0));
    const QRectF &v = g.visible;
    emit view_move_up_limit_state(v.top() <= margin_y);
    emit view_move_down_limit_state(g.scene.height() - (v.top() + v.height()) <= margin_y);
    emit view_move_left_limit_state(v.left() <= margin_x);
    emit view_move_right_limit_state(g.scene.width() - (v.left() + v.width()) <= margin_x);
    emit view_zoom_in_limit_state(factor >= max_zoom_factor - cap_tolerance);
    emit view_zoom_out_limit_state(factor <= 1.0f);
}

float ZoomedGraphicsView::pan_step(qreal extent, int amount) const
{
    // amount 100 moves a tenth of the scene, less the further it is zoomed in
    return static_cast<float>(amount * (extent / (step_divisor() * 10.0)) / 100.0);
}

void ZoomedGraphicsView::move_up(int amount)
{
    pan(Qt::Vertical, false, amount);
}

void ZoomedGraphicsView::move_down(int amount)
{
    pan(Qt::Vertical, true, amount);
}

void ZoomedGraphicsView::move_left(int amount)
{
    pan(Qt::Horizontal, false, amount);
}

void ZoomedGraphicsView::move_right(int amount)
{
    pan(Qt::Horizontal, true, amount);
}

void ZoomedGraphicsView::pan(Qt::Orientation orientation, bool forwards, int amount)
{
    if (m_view->items().isEmpty())
        return;
    const Geometry g = geometry();
    const QRectF &v = g.visible;
    const bool vertical = orientation == Qt::Vertical;
    // The visible span along the axis and the scene's length there.
    const qreal start = vertical ? v.top() : v.left();
    const qreal size = vertical ? v.height() : v.width();
    const qreal extent = vertical ? g.scene.height() : g.scene.width();
    const float step = pan_step(extent, amount);
    bool at_edge;
    qreal centre;
    if (forwards) {
        at_edge = !(extent - (size + start) > step);
        centre = at_edge ? extent - size / 2 : start + size / 2 + step;
    } else {
        at_edge = !(start > step);
        centre = at_edge ? size / 2 : start - step + size / 2;
    }
    if (at_edge) {
        void (ZoomedGraphicsView::*limit_state)(bool) =
            vertical ? (forwards ? &ZoomedGraphicsView::view_move_down_limit_state
                                 : &ZoomedGraphicsView::view_move_up_limit_state)
                     : (forwards ? &ZoomedGraphicsView::view_move_right_limit_state
                                 : &ZoomedGraphicsView::view_move_left_limit_state);
        emit(this->*limit_state)(true);
    }
    if (vertical)
        m_view->centerOn(v.left() + v.width() / 2, centre);
    else
        m_view->centerOn(centre, v.top() + v.height() / 2);
}
