#include "wavelength_filter.h"

#include "common_helpers.h"
#include "contrast_enhancement.h"
#include "scene_display.h"

#include <QImage>
#include <opencv2/core.hpp>

#include <array>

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

// A lookup table for cv::LUT whose channels follow the byte order given.
cv::Mat channel_lut(const wavelength_tables &tables, const int (&order)[4], int channels)
{
    cv::Mat lut(1, 256, CV_8UC(channels));
    for (int value = 0; value < 256; ++value) {
        std::uint8_t *entry = lut.ptr<std::uint8_t>(0) + value * channels;
        for (int c = 0; c < channels; ++c) {
            switch (order[c]) {
            case 0: entry[c] = tables.red[value]; break;
            case 1: entry[c] = tables.green[value]; break;
            case 2: entry[c] = tables.blue[value]; break;
            default: entry[c] = 255; break; // the unused byte of RGB32 stays opaque
            }
        }
    }
    return lut;
}

// The table for the wavelength last used with this byte order: a stream
// filters every frame with the same wavelength, so the table is built once.
// Kept per thread, as the camera thread and the GUI thread both filter.
const cv::Mat &cached_lut(int wavelength, const int (&order)[4], int channels)
{
    struct cached
    {
        const int *order = nullptr;
        int wavelength = 0;
        cv::Mat lut;
    };
    thread_local std::array<cached, 2> cache;
    cached &entry = cache[channels == 4 ? 1 : 0];
    if (entry.lut.empty() || entry.order != order || entry.wavelength != wavelength) {
        entry.lut = channel_lut(make_wavelength_tables(wavelength), order, channels);
        entry.order = order;
        entry.wavelength = wavelength;
    }
    return entry.lut;
}

} // namespace

void apply_wavelength_filter(QImage *image, int wavelength)
{
    if (!image || image->isNull())
        return;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (image->format() == QImage::Format_RGB32) {
        // Bytes B, G, R, X: filter the picture's own pixels in one pass.
        static const int bgrx[4] = {2, 1, 0, 3};
        cv::Mat pixels = qimage_to_mat(*image, CV_8UC4);
        cv::LUT(pixels, cached_lut(wavelength, bgrx, 4), pixels);
        return;
    }
#endif

    static const int rgb[4] = {0, 1, 2, 3};
    QImage work = image->convertToFormat(QImage::Format_RGB888);
    cv::Mat pixels = qimage_to_mat(work, CV_8UC3);
    cv::LUT(pixels, cached_lut(wavelength, rgb, 3), pixels);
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
