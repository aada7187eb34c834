#pragma once

#include "size_grip_item.h"

#include <QGraphicsRectItem>

// One 6 x 6 handle of the size grip; dragging it moves the frame's edges
// named by its position flags, within the picture.
class ResizableFrameItem::SizeGripItem::HandleItem : public QGraphicsRectItem
{
public:
    HandleItem(int positionFlags, SizeGripItem *grip);

    int positionFlags() const { return position_flags; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QPointF restrictPosition(const QPointF &proposed) const;

    int position_flags;
    SizeGripItem *grip;
};
