#pragma once

// A picture of random pixels from a seed: it compresses badly, so a stored
// copy that differs by one byte or a cut-off file shows.

#include <QImage>
#include <QRandomGenerator>

inline QImage noise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}
