#pragma once

#include <QImage>
#include <QVector>

// The report's picture: up to four study pictures side by side on white,
// 50 pixels apart, top-aligned; four make two rows of two, left-aligned,
// 50 pixels apart. Pictures beyond the fourth are left out; none gives a
// null image.
QImage report_collage(const QVector<QImage> &pictures);
