/*
 * Turns a held button into growing steps on one timer: start() records the action and first step,
 * each tick raises the step and sends repeated(), stop() ends it.
 */
#include "hold_repeat.h"

#include "connection_check.h"

HoldRepeat::HoldRepeat(QObject *parent) : QObject(parent)
{
    timer.setInterval(150);
    check_connected(connect(&timer, &QTimer::timeout, this,
                            [this] {
                                // Raised before the signal, so a start at 100 gives 125, 150 and
                                // 175 on the first three ticks.
                                held_step += 25;
                                emit repeated();
                            }),
                    Q_FUNC_INFO);
}

PaneHoldState HoldRepeat::handle(Side side)
{
    switch (side) {
    case left_side:
        return {this, &left_held};
    case right_side:
        return {this, &right_held};
    default:
        return {this, nullptr};
    }
}

void HoldRepeat::start(int action, int first_step)
{
    held_action = action;
    held_step = first_step;
    timer.start();
}

void HoldRepeat::stop()
{
    timer.stop();
}
