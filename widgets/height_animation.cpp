#include "height_animation.h"

#include <QPropertyAnimation>
#include <QWidget>

void animate_maximum_height(QWidget *widget, int from, int to)
{
    // Frees itself when it ends; owned by the widget so that it also goes
    // with it when the widget goes first.
    auto *animation = new QPropertyAnimation(widget, "maximumHeight", widget);
    animation->setDuration(250);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
