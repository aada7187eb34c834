#pragma once

#include <QGraphicsRectItem>
#include <QObject>

// A red rectangle over the picture item named "frameItem" that the user can
// drag and resize with eight handles; it never leaves that picture. The camera
// page uses it to mark the white-balance area of the live picture.
class ResizableFrameItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    class SizeGripItem;

    ResizableFrameItem(QGraphicsItem *parent, int cam_id);

    // Builds the handles around the current rectangle; call after setRect.
    void createSizeGrip();

    SizeGripItem *sizeGrip() const { return grip; }
    int camId() const { return cam_id; }

    // Name of the scene item that bounds the frame and its handles.
    static const QString picture_item_name;

signals:
    void mouseReleaseSignal(int cam_id);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    SizeGripItem *grip = nullptr;
    int cam_id;
};

#include "size_grip_item.h"
