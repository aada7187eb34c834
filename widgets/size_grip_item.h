#pragma once

#include "resizable_frame_item.h"

#include <QGraphicsRectItem>
#include <QList>

// The eight handles of a ResizableFrameItem; it mirrors the frame's rectangle
// and draws nothing itself.
class ResizableFrameItem::SizeGripItem : public QGraphicsRectItem
{
public:
    class HandleItem;

    // Edges a handle moves; a corner handle has the sum of its two edges.
    enum Position { Top = 1, Bottom = 2, Left = 4, Right = 8 };

    explicit SizeGripItem(ResizableFrameItem *frame);

    QRectF boundingRect() const override;

    ResizableFrameItem *frame() const { return frame_item; }
    QRectF gripRect() const { return grip_rect; }
    const QList<HandleItem *> &handles() const { return handle_items; }
    HandleItem *handle(int positionFlags) const;

    // Moves the named edges of the rectangle to the handle's position, hands
    // the rectangle to the frame and places the handles around it again.
    void moveEdges(int positionFlags, const QPointF &position);

private:
    void placeHandles();

    QList<HandleItem *> handle_items;
    QRectF grip_rect;
    ResizableFrameItem *frame_item;
};

#include "handle_item.h"
