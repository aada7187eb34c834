#include "wavelength_filter.h"

#include "contrast_enhancement.h"
#include "image_matrix.h"
#include "scene_display.h"

#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>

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

wavelength_tables make_wavelength_tables(int wavelength)
{
    // Built from the per-pixel weighting itself, so the two can never drift apart.
    wavelength_tables tables;
    for (int value = 0; value < 256; ++value) {
        const QRgb weighted = wavelength_filter_rgb(qRgb(value, value, value), wavelength);
        tables.red[value] = static_cast<std::uint8_t>(qRed(weighted));
        tables.green[value] = static_cast<std::uint8_t>(qGreen(weighted));
        tables.blue[value] = static_cast<std::uint8_t>(qBlue(weighted));
    }
    return tables;
}

namespace {

// A lookup table for cv::LUT over R, G, B bytes.
cv::Mat rgb_lut(const wavelength_tables &tables)
{
    cv::Mat lut(1, 256, CV_8UC3);
    for (int value = 0; value < 256; ++value)
        lut.at<cv::Vec3b>(0, value) = cv::Vec3b(tables.red[value], tables.green[value], tables.blue[value]);
    return lut;
}

// Tables for the wavelength last used, built once for a stream that
// filters every frame with the same wavelength. Kept per thread, as the
// camera thread and the GUI thread both filter; each kind of table (each
// build function) has a cache of its own.
template <typename Tables, typename Build> const Tables &cached_for(int wavelength, Build build)
{
    struct cached
    {
        bool built = false;
        int wavelength = 0;
        Tables tables;
    };
    thread_local cached entry;
    if (!entry.built || entry.wavelength != wavelength) {
        entry.tables = build(wavelength);
        entry.wavelength = wavelength;
        entry.built = true;
    }
    return entry.tables;
}

const wavelength_tables &cached_tables(int wavelength)
{
    return cached_for<wavelength_tables>(wavelength, make_wavelength_tables);
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// The tables shifted into place for 32-bit pixels (bytes B, G, R, X).
struct rgb32_tables
{
    std::array<std::uint32_t, 256> red;
    std::array<std::uint32_t, 256> green;
    std::array<std::uint32_t, 256> blue;
};

const rgb32_tables &cached_rgb32_tables(int wavelength)
{
    return cached_for<rgb32_tables>(wavelength, [](int w) {
        const wavelength_tables &tables = cached_tables(w);
        rgb32_tables shifted;
        for (int value = 0; value < 256; ++value) {
            shifted.red[value] = std::uint32_t(tables.red[value]) << 16;
            shifted.green[value] = std::uint32_t(tables.green[value]) << 8;
            shifted.blue[value] = tables.blue[value];
        }
        return shifted;
    });
}

// Filters RGB32 pixels in place, one 32-bit pixel at a time (three lookups
// instead of cv::LUT's four byte lookups), over stripes of rows on OpenCV's
// worker threads as cv::LUT does: the same result (the unused byte stays
// opaque). A single thread alone is slower than cv::LUT on its threads.
void filter_rgb32(QImage &image, const rgb32_tables &tables)
{
    const int width = image.width();
    const int height = image.height();
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto filter_rows = [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(bits + y * stride);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t pixel = row[x];
                row[x] = 0xff000000u | tables.red[(pixel >> 16) & 0xff] | tables.green[(pixel >> 8) & 0xff]
                         | tables.blue[pixel & 0xff];
            }
        }
    };
    // Stripes of about 64 K pixels, as cv::LUT cuts its work.
    const double stripes = std::max(1.0, double(width) * height / 65536.0);
    cv::parallel_for_(cv::Range(0, height), filter_rows, stripes);
}
#endif

} // namespace

void apply_wavelength_filter(QImage *image, int wavelength)
{
    if (!image || image->isNull())
        return;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (image->format() == QImage::Format_RGB32) {
        // Filter the picture's own pixels in one pass.
        filter_rgb32(*image, cached_rgb32_tables(wavelength));
        return;
    }
#endif

    QImage work = image->convertToFormat(QImage::Format_RGB888);
    cv::Mat pixels = qimage_to_mat(work, CV_8UC3);
    cv::LUT(pixels, rgb_lut(cached_tables(wavelength)), pixels);
    *image = work.convertToFormat(QImage::Format_RGB32);
}

void show_wavelength_filtered_image(QImage *image, int wavelength, QGraphicsScene *scene, QWidget *view)
{
    if (!image || image->isNull())
        return;
    QImage filtered = image->copy();
    apply_wavelength_filter(&filtered, wavelength);
    apply_clahe(&filtered);
    show_image_in_scene(&filtered, scene, view);
}
