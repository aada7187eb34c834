/*
 * Gives the sliding handle its half-disc look and a matching hit test, with the transparent margin
 * on the right.
 */
#include "right_sliding_button.h"

RightSlidingButton::RightSlidingButton(QWidget *parent)
    : SlidingButton(parent, QStringLiteral(":icons/icons/buttons/camera-settings-white.png"),
                    QStringLiteral(":icons/icons/buttons/camera-settings-orange.png"), QSize(30, 42))
{
    setStyleSheet(QStringLiteral("background-color: rgb(37, 72, 92);max-width: 36px;min-width: 36px;max-height: 72px;"
                                 "min-height: 72px;border-top-right-radius: 30px;border-bottom-right-radius: 30px;"
                                 "margin-right: %1px;")
                      .arg(margin()));
}

bool RightSlidingButton::insideShape(const QPoint &pos) const
{
    // Compares squared distances from the middle of the left side. In a button 46 by 72 with
    // margin 10 the radius is 36: (30, 50) gives 1096 against 1296 and is inside, (30, 56) gives
    // 1300 and is outside.
    const int dy = pos.y() - height() / 2;
    const int radius = width() - margin();
    return pos.x() * pos.x() + dy * dy <= radius * radius;
}
