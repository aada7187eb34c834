/*
 * Keeps the frame's rectangle and its eight handles in step. The working copy grip_rect is taken
 * from the frame once, in the constructor, so the frame needs its rectangle before that, and later
 * changes have to go through moveEdges. That method updates the copy, hands it to the frame and
 * then places the handles again.
 */
#include "size_grip_item.h"

#include <QPen>

ResizableFrameItem::SizeGripItem::SizeGripItem(ResizableFrameItem *frame)
    : QGraphicsRectItem(frame)
    , grip_rect(frame->rect())
    , frame_item(frame)
{
    setPen(Qt::NoPen);
    setBrush(Qt::NoBrush);
    // Clockwise from the top left corner. Each handle becomes a child item of the grip and is
    // deleted with it.
    const int order[] = {Top | Left, Top, Top | Right, Right, Bottom | Right, Bottom, Bottom | Left, Left};
    for (int flags : order)
        handle_items.append(new HandleItem(flags, this));
    placeHandles();
}

QRectF ResizableFrameItem::SizeGripItem::boundingRect() const
{
    return grip_rect;
}

ResizableFrameItem::SizeGripItem::HandleItem *ResizableFrameItem::SizeGripItem::handle(int positionFlags) const
{
    for (HandleItem *h : handle_items) {
        // The whole value must match: 5 finds the top left corner, while 1 finds the top handle
        // alone.
        if (h->positionFlags() == positionFlags)
            return h;
    }
    return nullptr;
}

void ResizableFrameItem::SizeGripItem::moveEdges(int positionFlags, const QPointF &position)
{
    // boundingRect returns grip_rect, so the scene must be told before it changes, or its item
    // index goes stale.
    prepareGeometryChange();
    // Each setter moves one edge and leaves the opposite one in place. With Bottom | Right, which
    // is 10, and position (80, 60), a rectangle from (10, 10) to (100, 100) ends at (80, 60).
    if (positionFlags & Top)
        grip_rect.setTop(position.y());
    if (positionFlags & Bottom)
        grip_rect.setBottom(position.y());
    if (positionFlags & Left)
        grip_rect.setLeft(position.x());
    if (positionFlags & Right)
        grip_rect.setRight(position.x());
    frame_item->setRect(grip_rect);
    placeHandles();
}

void ResizableFrameItem::SizeGripItem::placeHandles()
{
    const qreal x = grip_rect.x();
    const qreal y = grip_rect.y();
    const qreal w = grip_rect.width();
    const qreal h = grip_rect.height();
    for (HandleItem *handle : handle_items) {
        QPointF pos;
        switch (handle->positionFlags()) {
        case Top: pos = {x + w / 2 - 1, y}; break;
        case Bottom: pos = {x + w / 2 - 1, y + h}; break;
        case Left: pos = {x, y + h / 2 - 1}; break;
        case Top | Left: pos = {x, y}; break;
        case Bottom | Left: pos = {x, y + h}; break;
        case Right: pos = {x + w, y + h / 2 - 1}; break;
        case Top | Right: pos = {x + w, y}; break;
        case Bottom | Right: pos = {x + w, y + h}; break;
        }
        // Placing a handle must not run the drag rules of that handle.
        handle->setFlag(ItemSendsGeometryChanges, false);
        handle->setPos(pos);
        handle->setFlag(ItemSendsGeometryChanges, true);
    }
}
