#include "image_matrix.h"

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
