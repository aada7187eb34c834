/*
 * Turns the drag of a handle into a change of the frame. Qt reports each move to itemChange twice:
 * before it, when restrictPosition may alter the target, and after it, when the grip is told to
 * move its edges. Releasing the left button then emits the frame's signal with its camId.
 */
#include "handle_item.h"

#include "common_helpers.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <algorithm>

using HandleItem = ResizableFrameItem::SizeGripItem::HandleItem;
using SizeGripItem = ResizableFrameItem::SizeGripItem;

HandleItem::HandleItem(int positionFlags, SizeGripItem *grip)
    : QGraphicsRectItem(-3, -3, 6, 6, grip)
    , position_flags(positionFlags)
    , grip(grip)
{
    setBrush(QBrush(Qt::lightGray));
    QPen pen(Qt::black);
    pen.setCosmetic(true);
    setPen(pen);
    // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange, and the
    // frame would not follow the handle.
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
}

QVariant HandleItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange)
        return QGraphicsRectItem::itemChange(change, restrictPosition(value.toPointF()));
    if (change == ItemPositionHasChanged) {
        grip->moveEdges(position_flags, value.toPointF());
        return QGraphicsRectItem::itemChange(change, value);
    }
    return QGraphicsRectItem::itemChange(change, value);
}

QPointF HandleItem::restrictPosition(const QPointF &proposed) const
{
    QPointF p = proposed;
    if (const QGraphicsItem *picture = find_scene_item(scene(), ResizableFrameItem::picture_item_name)) {
        const QPointF q = picture->mapFromItem(grip, p);
        const QRectF b = picture->boundingRect();
        // The limit lies one unit inside the picture: for 640 x 480, x runs from 1 to 639 and y
        // from 1 to 479.
        if (q.x() > b.width() - 1 || q.y() < 1 || q.y() > b.height() - 1 || q.x() < 1) {
            const QPointF topLeft = grip->mapFromItem(picture, QPointF(1, 1));
            const QPointF right = grip->mapFromItem(picture, QPointF(b.width() - 1, 1));
            const QPointF bottom = grip->mapFromItem(picture, QPointF(1, b.height() - 1));
            // std::clamp needs its bounds in order, and min and max ensure that even if the
            // mapping flips an axis.
            p.setX(std::clamp(p.x(), std::min(topLeft.x(), right.x()), std::max(topLeft.x(), right.x())));
            p.setY(std::clamp(p.y(), std::min(topLeft.y(), bottom.y()), std::max(topLeft.y(), bottom.y())));
        }
    }

    // A handle moves only along the edges it names and never past the
    // opposite edge.
    const QRectF r = grip->gripRect();
    // Starts from the present position, so a handle with only Left keeps its y.
    QPointF result = pos();
    if (position_flags & (Top | Bottom))
        result.setY(p.y());
    if (position_flags & (Left | Right))
        result.setX(p.x());
    if (position_flags & Top)
        result.setY(std::min(result.y(), r.bottom()));
    if (position_flags & Bottom)
        result.setY(std::max(result.y(), r.top()));
    // With r from x = 100 to 300, a left handle dragged to 350 stops at 300.
    if (position_flags & Left)
        result.setX(std::min(result.x(), r.right()));
    if (position_flags & Right)
        result.setX(std::max(result.x(), r.left()));
    return result;
}

void HandleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit grip->frame()->mouseReleaseSignal(grip->frame()->camId());
}
