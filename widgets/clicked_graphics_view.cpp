#include "clicked_graphics_view.h"

#include <QMouseEvent>
#include <QWheelEvent>

clickedGraphicsView::clickedGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
}

void clickedGraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit graphicsViewDoubleClickEvent(event, this);
    QGraphicsView::mouseDoubleClickEvent(event);
}

void clickedGraphicsView::wheelEvent(QWheelEvent *event)
{
    // The receiver decides what the wheel means (the camera zoom); the view
    // itself must not scroll.
    emit graphicsViewWheelEvent(event);
}
