#pragma once

#include <QObject>
#include <QRectF>

class QGraphicsView;
class QTimeLine;

// Adds animated wheel and button zoom plus button panning to any graphics
// view, and tells the page when the picture cannot be zoomed or moved any
// further so that it can disable the matching buttons.
class ZoomedGraphicsView : public QObject
{
    Q_OBJECT

public:
    explicit ZoomedGraphicsView(QGraphicsView *view);

    void set_zoom_modifiers(Qt::KeyboardModifiers modifiers);
    void set_zoom_limited(bool limited);

    void zoom_in(int amount);
    void zoom_out(int amount);
    void move_up(int amount);
    void move_down(int amount);
    void move_left(int amount);
    void move_right(int amount);
    void refresh_limits();

    // Visible-to-scene ratio in the limiting dimension: 1 when the scene just fits.
    float zoom_factor() const;
    // Signed number of zoom steps still to play (positive zooms in).
    int scheduled_steps() const { return m_scheduled_steps; }
    Qt::KeyboardModifiers zoom_modifiers() const { return m_zoom_modifiers; }
    bool zoom_limited() const { return m_limited; }

    static constexpr float max_zoom_factor = 4.25f;
    static constexpr int animation_duration_ms = 350;
    static constexpr int animation_interval_ms = 20;

signals:
    void view_zoom_in_limit_state(bool limit_met);
    void view_zoom_out_limit_state(bool limit_met);
    void view_move_up_limit_state(bool limit_met);
    void view_move_down_limit_state(bool limit_met);
    void view_move_right_limit_state(bool limit_met);
    void view_move_left_limit_state(bool limit_met);
    // After every applied zoom step.
    void zoomed();
    // Before a step changes the scale: whoever keeps the picture fitted to
    // the view must let go now, or the viewport resize the step brings (the
    // scroll bars coming) would fit it back at once.
    void scaling();
    // A zoom out came down to the fitted picture.
    void fitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void scalingTime(qreal value);
    void animationFinished();
    void check_limits();

private:
    struct Geometry
    {
        QRectF scene;   // S: the view's scene rectangle
        QRectF visible; // V: the viewport mapped to scene coordinates
    };
    Geometry geometry() const;
    // Rounded zoom factor used as a divisor: never below 1.
    int step_divisor() const;
    float pan_step(qreal extent, int amount) const;
    // Moves the view along one axis; at the scene's edge it stops there and
    // says so through that direction's limit signal.
    void pan(Qt::Orientation orientation, bool forwards, int amount);
    void start_animation();
    // Scroll bars coming or going resize the viewport after a zoom's last
    // frame; the limits are read again once the view has settled.
    void check_limits_after_resize();

    QGraphicsView *m_view;
    Qt::KeyboardModifiers m_zoom_modifiers = Qt::ControlModifier;
    bool m_limited = false;
    int m_scheduled_steps = 0;
    bool m_resize_check_pending = false;
};
