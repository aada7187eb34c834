#pragma once

#include <QList>
#include <QPointF>

class QImage;

// Both measurements draw on the picture (which becomes RGB32) and return the
// value times the coefficient of measure_draw_settings; points are picture
// pixel coordinates, truncated toward zero.

// Length between exactly two points, drawn as a line with cross marks in the
// measuring colour and thickness (a null picture stays null); -1 (nothing
// drawn) for any other number of points.
double measure_length(QImage *image, QList<QPointF> *points);

// Area inside the closed polygon of three or more points, in square pixels,
// with the traced outline drawn; -1 (nothing drawn) for fewer points or a
// null picture, 0 when no outline can be traced.
double measure_area(QImage *image, QList<QPointF> *points);
