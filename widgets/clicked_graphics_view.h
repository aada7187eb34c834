#pragma once

#include <QGraphicsView>

class QMouseEvent;
class QWheelEvent;

// A graphics view that reports double clicks and wheel turns as signals, so a
// window can react to them without subclassing. It never scrolls by wheel.
class clickedGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit clickedGraphicsView(QWidget *parent = nullptr);

signals:
    void graphicsViewDoubleClickEvent(QMouseEvent *event, clickedGraphicsView *view);
    void graphicsViewWheelEvent(QWheelEvent *event);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
