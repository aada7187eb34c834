/*
 * Renders two scenes into pictures and shows them in the overlay dialog.
 */
#include "scene_comparison.h"

#include "compare_images.h"

#include <QGraphicsScene>
#include <QPainter>

QImage render_scene(QGraphicsScene *scene)
{
    const QRectF area = scene->sceneRect();
    QImage picture(int(area.width()), int(area.height()), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the scene may not paint all of them.
    picture.fill(0);
    QPainter painter(&picture);
    scene->render(&painter, QRectF(), area, Qt::KeepAspectRatio);
    return picture;
}

void compare_scenes(compare_images *dialog, QGraphicsScene *first, QGraphicsScene *second)
{
    if (!first || !second || first->items().isEmpty() || second->items().isEmpty())
        return;
    QImage one = render_scene(first);
    QImage two = render_scene(second);
    if (one.isNull() || two.isNull())
        return;
    dialog->set_images(&one, &two);
    // exec() returns only when the dialog closes, so both local pictures outlive its use of them.
    dialog->exec();
}
