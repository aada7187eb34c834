/*
 * Keeps a red frame inside the picture item while it is dragged. Each proposed position passes
 * through itemChange, which clamps it before the base class gets it, and a left release then
 * reports the camera id.
 */
#include "resizable_frame_item.h"

#include "common_helpers.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <algorithm>

const QString ResizableFrameItem::picture_item_name = QStringLiteral("frameItem");

ResizableFrameItem::ResizableFrameItem(QGraphicsItem *parent, int cam_id)
    : QObject(nullptr)
    , QGraphicsRectItem(parent)
    , cam_id(cam_id)
{
    setBrush(Qt::NoBrush);
    QPen pen;
    pen.setColor(Qt::red);
    // A cosmetic pen keeps its width on screen however far the view is zoomed.
    pen.setCosmetic(true);
    setPen(pen);
    setFlags(ItemIsMovable | ItemSendsScenePositionChanges);
}

void ResizableFrameItem::createSizeGrip()
{
    // The frame is the parent item, so it owns the grip and deletes it.
    grip = new SizeGripItem(this);
}

QVariant ResizableFrameItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    QVariant result = value;
    if (change == ItemPositionChange && parentItem()) {
        const QGraphicsItem *picture = find_scene_item(scene(), picture_item_name);
        if (picture) {
            // The drawn edge lies at position plus rect offset, so the limits apply to the sum.
            // With r.x 10, width 50 and a picture 200 wide, x may run from -9 to 139, and a drag
            // to 160 gives 139.
            const QPointF p = value.toPointF();
            const QRectF r = rect();
            const QRectF b = picture->boundingRect();
            const bool outside = p.x() + r.x() + r.width() > b.width() - 1 || p.y() + r.y() < 1
                                 || p.y() + r.y() + r.height() > b.height() - 1 || p.x() + r.x() < 1;
            if (outside) {
                // Keep the rectangle at least one unit inside the picture.
                const qreal x = std::min(b.width() - (r.x() + r.width()) - 1, std::max(1 - r.x(), p.x()));
                const qreal y = std::min(b.height() - (r.y() + r.height()) - 1, std::max(1 - r.y(), p.y()));
                result = QPointF(x, y);
            }
        }
    }
    return QGraphicsRectItem::itemChange(change, result);
}

void ResizableFrameItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit mouseReleaseSignal(cam_id);
}
