// The colour filter and the contrast enhancement on a camera-sized picture,
// each against the plain OpenCV call doing the same work.

#include "bench_support.h"
#include "contrast_enhancement.h"
#include "image_matrix.h"
#include "wavelength_filter.h"

#include <QImage>
#include <QRandomGenerator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// 5 megapixels of smooth, reddish content with noise, like a colposcope frame.
QImage camera_picture()
{
    const int width = bench::sized(2592, 64);
    const int height = bench::sized(1944, 48);
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb(140 + x * 90 / width + noise / 2, 50 + y * 80 / height + noise, 40 + (x + y) % 60 + noise);
        }
    }
    return picture;
}

void bench_wavelength_filter(const QImage &source)
{
    const int wavelength = 590;
    QImage ours = source.copy();

    // Baseline: a 4-channel table for the picture's byte order, made once,
    // and one cv::LUT over the picture's own pixels.
    QImage theirs = source.copy();
    const wavelength_tables tables = make_wavelength_tables(wavelength);
    cv::Mat lut(1, 256, CV_8UC4);
    for (int v = 0; v < 256; ++v)
        lut.at<cv::Vec4b>(0, v) = cv::Vec4b(tables.blue[v], tables.green[v], tables.red[v], 255);
    cv::Mat pixels = qimage_to_mat(theirs, CV_8UC4);

    const bench::comparison result = bench::compare([&] { apply_wavelength_filter(&ours, wavelength); },
                                                    [&] { cv::LUT(pixels, lut, pixels); }, 81, 9);
    bench::print_ratio("wavelength_filter", result.ratio());
}

void bench_clahe(const QImage &source)
{
    // Baseline: the straightforward OpenCV sequence on a 24-bit matrix, with
    // the CLAHE object made once.
    QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    const cv::Mat original = qimage_to_mat(rgb, CV_8UC3).clone();
    const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(3.0, cv::Size(8, 8));
    cv::Mat baseline_pixels;
    const auto baseline = [&] {
        cv::Mat lab;
        cv::cvtColor(baseline_pixels, lab, cv::COLOR_RGB2Lab);
        std::vector<cv::Mat> planes;
        cv::split(lab, planes);
        clahe->apply(planes[0], planes[0]);
        cv::merge(planes, lab);
        cv::cvtColor(lab, baseline_pixels, cv::COLOR_Lab2RGB);
    };

    QImage ours;
    const bench::comparison result = bench::compare(
        [&] { apply_clahe(&ours); }, baseline, 31, 3, [&] { ours = source.copy(); },
        [&] { original.copyTo(baseline_pixels); });
    bench::print_ratio("clahe", result.ratio());
}

} // namespace

int main()
{
    const QImage source = camera_picture();
    bench_wavelength_filter(source);
    bench_clahe(source);
    return 0;
}
