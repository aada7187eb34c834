/*
 * Helpers for scaling geometry between two coordinate sizes, emptying layouts and finding a scene
 * item by the name in its data slot 0.
 */
#include "common_helpers.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLayout>
#include <QWidget>

QPointF scale_point(QPointF p, QSizeF from, QSizeF to)
{
    // Each axis has its own ratio: from 200x100 to 400x100 the point (50, 50) becomes (100, 50).
    // Neither side of `from` may be zero.
    return QPointF(p.x() * to.width() / from.width(), p.y() * to.height() / from.height());
}

QSizeF scale_size(QSizeF s, QSizeF from, QSizeF to)
{
    return QSizeF(s.width() * to.width() / from.width(), s.height() * to.height() / from.height());
}

QRectF scale_rect(QRectF r, QSizeF from, QSizeF to)
{
    return QRectF(scale_point(r.topLeft(), from, to), scale_size(r.size(), from, to));
}

void clear_layout(QLayout *layout, bool deleteWidgets)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (deleteWidgets) {
            // Deletion waits for the event loop, so a layout can be cleared from a signal of one
            // of its own widgets.
            if (QWidget *widget = item->widget())
                widget->deleteLater();
        }
        // A nested layout is itself the item, so it has to be emptied before the delete below
        // destroys it.
        if (QLayout *child = item->layout())
            clear_layout(child, deleteWidgets);
        delete item;
    }
}

QGraphicsItem *find_scene_item(QGraphicsScene *scene, const QString &name)
{
    if (!scene)
        return nullptr;
    const QList<QGraphicsItem *> items = scene->items(Qt::DescendingOrder);
    // The list runs from the topmost item down and is walked backwards, so among items of the same
    // name the lowest one wins.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if ((*it)->data(0).toString() == name)
            return *it;
    }
    return nullptr;
}
