#include "contrast_enhancement.h"

#include "image_matrix.h"

#include <QImage>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// The CLAHE object keeps its work buffers between calls; one per thread, as
// the camera thread and the GUI thread both enhance pictures.
cv::CLAHE &lightness_equaliser()
{
    thread_local cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(3.0, cv::Size(8, 8));
    return *clahe;
}

// The full-size work matrices, kept per thread so a stream of frames of
// one size allocates (and page-faults) them once, not on every frame.
struct lab_buffers
{
    cv::Mat lab;
    std::vector<cv::Mat> planes;
};

lab_buffers &work_buffers()
{
    thread_local lab_buffers buffers;
    return buffers;
}

// Equalises plane 0 of a Lab matrix in place. Equalising the split plane
// in place is markedly faster than into a fresh matrix or through
// extractChannel / insertChannel.
void equalise_lightness(cv::Mat &lab, std::vector<cv::Mat> &planes)
{
    cv::split(lab, planes);
    lightness_equaliser().apply(planes[0], planes[0]);
    cv::merge(planes, lab);
}

} // namespace

void apply_clahe(QImage *image)
{
    if (!image || image->isNull())
        return;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (image->format() == QImage::Format_RGB32) {
        // The bytes of an RGB32 pixel are B, G, R, X here: convert straight
        // from them and back into them, without 24-bit copies.
        cv::Mat pixels = qimage_to_mat(*image, CV_8UC4);
        lab_buffers &work = work_buffers();
        cv::cvtColor(pixels, work.lab, cv::COLOR_BGR2Lab);
        equalise_lightness(work.lab, work.planes);
        cv::cvtColor(work.lab, pixels, cv::COLOR_Lab2BGR, 4);
        return;
    }
#endif

    QImage work = image->convertToFormat(QImage::Format_RGB888);
    cv::Mat pixels = qimage_to_mat(work, CV_8UC3);
    lab_buffers &buffers = work_buffers();
    cv::cvtColor(pixels, buffers.lab, cv::COLOR_RGB2Lab);
    equalise_lightness(buffers.lab, buffers.planes);
    cv::cvtColor(buffers.lab, pixels, cv::COLOR_Lab2RGB);
    *image = work.convertToFormat(QImage::Format_RGB32);
}
