/*
 * Filters the events of both widgets and, after a move, resize, show or hide, enables the covered
 * widget's effect only while the two do not overlap. The constructor applies this once for the
 * starting layout.
 */
#include "effect_overlap_guard.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QWidget>

effect_overlap_guard::effect_overlap_guard(QWidget *covered, QWidget *cover, QObject *parent)
    : QObject(parent), covered(covered), cover(cover)
{
    for (QWidget *w : {covered, cover}) {
        if (w)
            w->installEventFilter(this);
    }
    update_effect();
}

bool effect_overlap_guard::overlapping() const
{
    if (!covered || !cover || !cover->isVisible() || !covered->isVisible())
        return false;
    // Global coordinates make widgets with different parents comparable. Touching edges do not
    // count: 100 pixels from x = 0 end at 99, clear of a cover at x = 100.
    const QRect a(covered->mapToGlobal(QPoint(0, 0)), covered->size());
    const QRect b(cover->mapToGlobal(QPoint(0, 0)), cover->size());
    return a.intersects(b);
}

bool effect_overlap_guard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        update_effect();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void effect_overlap_guard::update_effect()
{
    if (!covered)
        return;
    if (QGraphicsEffect *effect = covered->graphicsEffect()) {
        const bool wanted = !overlapping();
        if (effect->isEnabled() != wanted)
            effect->setEnabled(wanted);
    }
}
