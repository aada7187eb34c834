#pragma once

#include <QObject>
#include <QTimer>

class HoldRepeat;

// What a pane or page is given of the press-and-hold repeat: the repeat
// itself and, on the two-picture pages, the flag of its side, which it sets
// while one of its buttons is held (null for a pane alone on its page).
struct PaneHoldState
{
    HoldRepeat *repeat = nullptr;
    bool *held = nullptr;
};

// Press-and-hold repeat of the zoom and move buttons, shared by the camera
// page and the picture panes: a press starts it with the button's action and
// first step; every tick (150 ms) the step grows by 25 and the holder steps
// once more; the release stops it.
class HoldRepeat : public QObject
{
    Q_OBJECT

public:
    enum Side { alone, left_side, right_side };

    explicit HoldRepeat(QObject *parent = nullptr);

    // A handle for a pane or page; on the two-picture pages it carries the
    // flag of its side.
    PaneHoldState handle(Side side = alone);
    // One side of the two-picture pages holds its button.
    bool is_held(Side side) const { return side == left_side ? left_held : side == right_side && right_held; }

    void start(int action, int first_step);
    void stop();
    bool is_active() const { return timer.isActive(); }
    int action() const { return held_action; }
    int step() const { return held_step; }
    // The timer, for its interval and for the checks.
    QTimer *repeat_timer() { return &timer; }

signals:
    // A tick while a button is held, the step already grown.
    void repeated();

private:
    QTimer timer;
    int held_step = 100;
    int held_action = 0;
    bool left_held = false;
    bool right_held = false;
};
