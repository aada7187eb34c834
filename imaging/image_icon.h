#pragma once

#include <QIcon>
#include <QSize>

class QImage;

// An icon that holds a picture and makes its pixmap only where it is first
// drawn or asked for. Icons of gallery items are drawn in the worker thread,
// where no pixmap may be made; the views that paint them live in the GUI
// thread. It looks and streams like an icon made from a pixmap of the
// picture. A null picture gives a null icon.
QIcon icon_from_image(const QImage &image);

// Whether `picture` is opaque in a way that, converted to ARGB32 and drawn
// on a white canvas of that size, simply covers its pixels, and fits in it.
bool centres_opaquely(const QImage &picture, QSize canvas);

// An icon of `picture` centred on a white canvas (offsets halved toward
// zero); the canvas is made only when the icon is first drawn. Only for a
// picture that centres_opaquely(); a null icon otherwise.
QIcon centred_icon(const QImage &picture, QSize canvas);
