#pragma once

#include <QImage>
#include <opencv2/core.hpp>

// A matrix header over the image's own pixels: nothing is copied, the image
// must outlive the matrix, and drawing into one draws into the other. The
// element type must match the image format (CV_8UC4 for 32-bit images).
cv::Mat qimage_to_mat(QImage &image, int cvType);

// An image over the matrix's pixels, keeping its row step; nothing is copied,
// so the matrix must outlive the image (or the caller copies the image).
QImage mat_to_qimage(const cv::Mat &mat, QImage::Format format);
