/*
 * Computes both levels from total and balance in split(), which set_total and set_balance share
 * after clamping their input.
 */
#include "light_levels.h"

#include <QtGlobal>

void LightLevels::split(int t, int b)
{
    // Total 100 at balance 50 gives q 50 and r 75, so left 25, right 75. A clamped side lowers the
    // total: 150 at 99 gives 0 and 99, total 99.
    const int q = (b * t) / max_level;
    const int r = (t + q) / 2;
    left = qBound(0, t - r, max_level);
    right = qBound(0, r, max_level);
    total = left + right;
}

void LightLevels::load(int stored_balance, int stored_total, int stored_left, int stored_right)
{
    balance = qBound(-max_balance, stored_balance, max_balance);
    total = qBound(0, stored_total, max_total);
    left = qBound(0, stored_left, max_level);
    right = qBound(0, stored_right, max_level);
}

void LightLevels::set_balance(int value)
{
    value = qBound(-max_balance, value, max_balance);
    balance = value;
    if (value == 0) {
        left = right = total / 2;
        return;
    }
    split(total, value);
}

void LightLevels::set_total(int value)
{
    value = qBound(0, value, max_total);
    total = value;
    split(value, balance);
}

void LightLevels::to_pwm()
{
    // Only 0 changes, to 1: for 50, 4900 / 99 is 49, plus 1 is 50 again.
    left = left * 98 / max_level + 1;
    right = right * 98 / max_level + 1;
}
