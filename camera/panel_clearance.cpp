/*
 * Watches the panel's move, resize, show and hide events and sets the content's left margin to the
 * larger of its own margin and the panel's right edge plus the gap. With a panel 300 wide at x 0
 * that is 310.
 */
#include "panel_clearance.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

panel_clearance::panel_clearance(QWidget *panel, QLayout *content, QObject *parent)
    : QObject(parent), panel(panel), content(content)
{
    // Must be read before the first update_margin() overwrites it.
    if (content)
        closed_margin = content->contentsMargins().left();
    if (panel)
        panel->installEventFilter(this);
    update_margin();
}

int panel_clearance::left_margin() const
{
    return content ? content->contentsMargins().left() : 0;
}

bool panel_clearance::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        update_margin();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void panel_clearance::update_margin()
{
    if (!content)
        return;
    // The panel and the layout share the page's coordinates.
    const int right_of_panel = panel && panel->isVisibleTo(panel->parentWidget()) ? panel->x() + panel->width() + gap : 0;
    QMargins margins = content->contentsMargins();
    const int wanted = qMax(closed_margin, right_of_panel);
    // An unchanged margin is not set again, which spares the page a new layout pass.
    if (margins.left() == wanted)
        return;
    margins.setLeft(wanted);
    content->setContentsMargins(margins);
}
