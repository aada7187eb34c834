#include "common_helpers.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLayout>
#include <QPropertyAnimation>
#include <QWidget>

cv::Mat qimage_to_mat(QImage &image, int cvType)
{
    // bits() detaches an image that shares its pixels, so the matrix never
    // writes into another image's buffer.
    return cv::Mat(image.height(), image.width(), cvType, image.bits(),
                   static_cast<size_t>(image.bytesPerLine()));
}

QImage mat_to_qimage(const cv::Mat &mat, QImage::Format format)
{
    return QImage(mat.data, mat.cols, mat.rows, static_cast<int>(mat.step), format);
}

QRgb wavelength_filter_rgb(QRgb pixel, int wavelength)
{
    const double w = wavelength;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    if (w >= 380 && w <= 410) {
        red = 0.6 - 0.41 * (410 - w) / 30;
        blue = (410 - w) * 0.6 / 30 + 0.39;
    } else if (w >= 410 && w <= 440) {
        red = 0.19 - (440 - w) * 0.19 / 30;
        blue = 1;
    } else if (w >= 440 && w <= 490) {
        green = 1 - (490 - w) / 50;
        blue = 1;
    } else if (w >= 490 && w <= 510) {
        green = 1;
        blue = (510 - w) / 20;
    } else if (w >= 510 && w <= 580) {
        red = 1 - (580 - w) / 70;
        green = 1;
    } else if (w >= 580 && w <= 640) {
        red = 1;
        green = (640 - w) / 60;
    } else if (w >= 640 && w <= 700) {
        red = 1;
    } else if (w >= 700 && w <= 780) {
        red = 0.35 + (780 - w) * 0.65 / 80;
    }
    return qRgba(static_cast<int>(qRed(pixel) * red), static_cast<int>(qGreen(pixel) * green),
                 static_cast<int>(qBlue(pixel) * blue), 255);
}

QPointF scale_point(QPointF p, QSizeF from, QSizeF to)
{
    return QPointF(p.x() * to.width() / from.width(), p.y() * to.height() / from.height());
}

QSizeF scale_size(QSizeF s, QSizeF from, QSizeF to)
{
    return QSizeF(s.width() * to.width() / from.width(), s.height() * to.height() / from.height());
}

QRectF scale_rect(QRectF r, QSizeF from, QSizeF to)
{
    return QRectF(scale_point(r.topLeft(), from, to), scale_size(r.size(), from, to));
}

void animate_maximum_height(QWidget *widget, int from, int to)
{
    // Frees itself when it ends; owned by the widget so that it also goes
    // with it when the widget goes first.
    auto *animation = new QPropertyAnimation(widget, "maximumHeight", widget);
    animation->setDuration(250);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void clear_layout(QLayout *layout, bool deleteWidgets)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (deleteWidgets) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
        }
        if (QLayout *child = item->layout())
            clear_layout(child, deleteWidgets);
        delete item;
    }
}

QGraphicsItem *find_scene_item(QGraphicsScene *scene, const QString &name)
{
    if (!scene)
        return nullptr;
    const QList<QGraphicsItem *> items = scene->items(Qt::DescendingOrder);
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if ((*it)->data(0).toString() == name)
            return *it;
    }
    return nullptr;
}
