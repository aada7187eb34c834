/*
 * Makes a picture the sole item of a scene and asks for a repaint.
 */
#include "scene_display.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPixmap>

void show_image_in_scene(QImage *image, QGraphicsScene *scene, QWidget *view)
{
    if (!scene)
        return;
    scene->clear();
    const QImage shown = image ? *image : QImage();
    scene->setSceneRect(0, 0, shown.width(), shown.height());
    scene->addPixmap(QPixmap::fromImage(shown));
    if (!view)
        return;
    // A graphics view paints its scene on the viewport, a separate child widget.
    if (auto *graphics_view = qobject_cast<QGraphicsView *>(view))
        graphics_view->viewport()->update();
    view->update();
}
