#pragma once

#include <QImage>

class QGraphicsScene;
class compare_images;

// The overlay of two panes' pictures, as each pane shows it, in the overlay
// dialog; nothing when either pane is empty.
QImage render_scene(QGraphicsScene *scene);
void compare_scenes(compare_images *dialog, QGraphicsScene *first, QGraphicsScene *second);
