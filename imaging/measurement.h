#pragma once

#include <QList>
#include <QPointF>
#include <QString>

class QGraphicsScene;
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

// A measured value as the doctor reads it: a plain number (at most two
// decimals, never an exponent) and its unit, pixels while the coefficient is
// 1 and the coefficient's units otherwise ("2151680 пикс.²"). A negative value
// (nothing measured yet) is written as the number alone.
QString measured_length_text(double length);
QString measured_area_text(double area);

// Draws the measured line or outline over the picture shown in the scene
// with a pen of the same screen width at any zoom: on a large picture shown
// fitted, the line drawn into the picture is thinner than a screen pixel.
// Fewer than two points draw nothing. The length line (open) takes the
// measuring colour, the area outline (closed) the colour of the traced one.
void add_measure_overlay(QGraphicsScene *scene, const QList<QPointF> &points, bool closed);
