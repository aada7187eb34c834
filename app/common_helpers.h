#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QGraphicsItem;
class QGraphicsScene;
class QLayout;

// Geometry of one frame size carried over to another.
QPointF scale_point(QPointF p, QSizeF from, QSizeF to);
QSizeF scale_size(QSizeF s, QSizeF from, QSizeF to);
QRectF scale_rect(QRectF r, QSizeF from, QSizeF to);

// Empties the layout, deleting nested layouts; with deleteWidgets the widgets
// are deleted later from the event loop, else they stay with their parent.
void clear_layout(QLayout *layout, bool deleteWidgets);

// The lowest item in stacking order whose data at key 0 is `name`; null when
// none is (or the scene is null).
QGraphicsItem *find_scene_item(QGraphicsScene *scene, const QString &name);
