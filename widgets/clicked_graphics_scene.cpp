/*
 * Emits a signal with the event itself, then runs the base handler on it. The event lives only
 * while it is delivered, so receivers need direct connections, and the base handler sees whatever
 * they changed in it.
 */
#include "clicked_graphics_scene.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>

clickedGraphicsScene::clickedGraphicsScene(QObject *parent)
    : QGraphicsScene(parent)
{
}

void clickedGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *mouseEvent)
{
    emit graphicsScenePressEvent(mouseEvent);
    QGraphicsScene::mousePressEvent(mouseEvent);
}

void clickedGraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *mouseEvent)
{
    emit graphicsSceneDoubleClickEvent(mouseEvent);
    QGraphicsScene::mouseDoubleClickEvent(mouseEvent);
}

void clickedGraphicsScene::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    emit graphicsSceneContextMenu(event);
    QGraphicsScene::contextMenuEvent(event);
}
