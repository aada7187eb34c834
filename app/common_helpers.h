#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <opencv2/core.hpp>

class QGraphicsItem;
class QGraphicsScene;
class QLayout;
class QWidget;

// A matrix header over the image's own pixels: nothing is copied, the image
// must outlive the matrix, and drawing into one draws into the other. The
// element type must match the image format (CV_8UC4 for 32-bit images).
cv::Mat qimage_to_mat(QImage &image, int cvType);

// An image over the matrix's pixels, keeping its row step; nothing is copied,
// so the matrix must outlive the image (or the caller copies the image).
QImage mat_to_qimage(const cv::Mat &mat, QImage::Format format);

// The pixel weighted by the colour of light of the given wavelength (nm);
// opaque black outside 380..780.
QRgb wavelength_filter_rgb(QRgb pixel, int wavelength);

// Geometry of one frame size carried over to another.
QPointF scale_point(QPointF p, QSizeF from, QSizeF to);
QSizeF scale_size(QSizeF s, QSizeF from, QSizeF to);
QRectF scale_rect(QRectF r, QSizeF from, QSizeF to);

// Opens or collapses a panel: its maximum height runs from `from` to `to`
// over 250 ms.
void animate_maximum_height(QWidget *widget, int from, int to);

// Empties the layout, deleting nested layouts; with deleteWidgets the widgets
// are deleted later from the event loop, else they stay with their parent.
void clear_layout(QLayout *layout, bool deleteWidgets);

// The lowest item in stacking order whose data at key 0 is `name`; null when
// none is (or the scene is null).
QGraphicsItem *find_scene_item(QGraphicsScene *scene, const QString &name);
