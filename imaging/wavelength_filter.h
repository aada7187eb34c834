#pragma once

#include <QRgb>

#include <array>
#include <cstdint>

class QGraphicsScene;
class QImage;
class QWidget;

// What the colour of one wavelength makes of each channel value: red, green
// and blue are weighted independently, so three tables of 256 entries give
// exactly what weighting every pixel on its own gives.
struct wavelength_tables
{
    std::array<std::uint8_t, 256> red{};
    std::array<std::uint8_t, 256> green{};
    std::array<std::uint8_t, 256> blue{};
};

// The two filters of the colposcope: green and blue light (nm).
constexpr int green_filter_wavelength = 511;
constexpr int blue_filter_wavelength = 455;

// The pixel weighted by the colour of light of the given wavelength (nm);
// opaque black outside 380..780.
QRgb wavelength_filter_rgb(QRgb pixel, int wavelength);

wavelength_tables make_wavelength_tables(int wavelength);

// Recolours the picture as seen in light of the given wavelength (nm; black
// outside 380..780). The picture becomes RGB32; a null picture is left as it is.
void apply_wavelength_filter(QImage *image, int wavelength);

// Shows a filtered and contrast-enhanced copy of the picture in the scene;
// the picture itself is not changed. Nothing happens for a null picture.
void show_wavelength_filtered_image(QImage *image, int wavelength, QGraphicsScene *scene, QWidget *view);
