/*
 * Resizes with OpenCV while the pixels stay in QImage memory: cv::Mat headers are laid over both
 * images, with Qt's own row strides, so nothing is copied between the libraries.
 */
#include "scaled_to_fit.h"

#include <opencv2/imgproc.hpp>

QImage scaled_to_fit(const QImage &picture, const QSize &area)
{
    if (picture.isNull() || area.isEmpty())
        return QImage();
    const QSize target = picture.size().scaled(area, Qt::KeepAspectRatio);
    if (target.isEmpty())
        return QImage();
    QImage source = picture;
    // The Mat types below cover just these three layouts, so another format is converted first.
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32
        && source.format() != QImage::Format_RGB888)
        source = source.convertToFormat(QImage::Format_RGB32);
    const bool three_channels = source.format() == QImage::Format_RGB888;
    const int type = three_channels ? CV_8UC3 : CV_8UC4;
    const cv::Mat in(source.height(), source.width(), type, const_cast<uchar *>(source.constBits()),
                     size_t(source.bytesPerLine()));
    QImage scaled(target, source.format());
    // The size and type already match, so cv::resize writes into scaled's own pixels.
    cv::Mat out(scaled.height(), scaled.width(), type, scaled.bits(), size_t(scaled.bytesPerLine()));
    cv::resize(in, out, out.size(), 0, 0, cv::INTER_LINEAR);
    return scaled;
}
