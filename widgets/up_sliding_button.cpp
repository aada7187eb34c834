/*
 * Gives the sliding handle the look of a tab and a matching hit test, with the transparent margin
 * on top.
 */
#include "up_sliding_button.h"

UpSlidingButton::UpSlidingButton(QWidget *parent)
    : SlidingButton(parent, QStringLiteral(":icons/icons/buttons/images-white.png"),
                    QStringLiteral(":icons/icons/buttons/images-orange.png"), QSize(26, 26))
{
    setStyleSheet(QStringLiteral("background-color: rgb(37, 72, 92);max-height: 24px;min-height: 24px;"
                                 "border-top-right-radius: 15px;border-top-left-radius: 15px;margin-top: %1px;")
                      .arg(margin()));
}

bool UpSlidingButton::insideShape(const QPoint &pos) const
{
    // With a margin of 10, y 10 is inside and y 9 is not; the rounded corners count as inside.
    return pos.y() >= margin();
}
