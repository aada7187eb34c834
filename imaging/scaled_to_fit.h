#pragma once

#include <QImage>
#include <QSize>

// The picture scaled to fit the area keeping its aspect ratio, smoothly
// (bilinear). OpenCV's resize does it several times faster than Qt's smooth
// scaling, which matters for every frame of a live picture. A null image
// for a null picture or an empty area.
QImage scaled_to_fit(const QImage &picture, const QSize &area);
