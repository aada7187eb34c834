#pragma once

class QGraphicsScene;
class QImage;
class QWidget;

// Replaces the scene's content with the picture, the scene rectangle being
// the picture's own (0, 0, width, height), and repaints the view. A null
// scene is ignored; the view may be null.
void show_image_in_scene(QImage *image, QGraphicsScene *scene, QWidget *view);
