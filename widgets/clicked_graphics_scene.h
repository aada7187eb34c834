#pragma once

#include <QGraphicsScene>

class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneMouseEvent;

// A graphics scene that reports presses, double clicks and context-menu
// requests as signals before handling them as usual.
class clickedGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit clickedGraphicsScene(QObject *parent = nullptr);

signals:
    void graphicsScenePressEvent(QGraphicsSceneMouseEvent *mouseEvent);
    void graphicsSceneDoubleClickEvent(QGraphicsSceneMouseEvent *mouseEvent);
    void graphicsSceneContextMenu(QGraphicsSceneContextMenuEvent *event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *mouseEvent) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *mouseEvent) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
};
