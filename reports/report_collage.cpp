/*
 * Joins the study pictures into one white image for the report, building each row on its own
 * canvas and, for four or more pictures, stacking two such rows.
 */
#include "report_collage.h"

#include <QPainter>

namespace {

const int gap = 50;

QImage white_canvas(int width, int height)
{
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(QColor(QStringLiteral("#ffffff")));
    return canvas;
}

// The pictures in one row, each at its own size.
QImage row_of(const QVector<QImage> &pictures)
{
    int width = 0;
    int height = 0;
    for (const QImage &picture : pictures) {
        width += picture.width();
        height = qMax(height, picture.height());
    }
    // Gaps lie only between pictures, so the list must not be empty: widths 400 and 300 give 400 +
    // 300 + 50 = 750.
    width += gap * (pictures.size() - 1);
    QImage canvas = white_canvas(width, height);
    QPainter painter(&canvas);
    int x = 0;
    for (const QImage &picture : pictures) {
        painter.drawImage(x, 0, picture);
        x += picture.width() + gap;
    }
    return canvas;
}

} // namespace

QImage report_collage(const QVector<QImage> &pictures)
{
    if (pictures.isEmpty())
        return QImage();
    if (pictures.size() < 4)
        return row_of(pictures);
    const QImage upper = row_of(pictures.mid(0, 2));
    const QImage lower = row_of(pictures.mid(2, 2));
    // Rows of 750 by 200 and 500 by 300 give a canvas of 750 by 550, with the lower row starting
    // at 250.
    QImage canvas = white_canvas(qMax(upper.width(), lower.width()), upper.height() + gap + lower.height());
    QPainter painter(&canvas);
    painter.drawImage(0, 0, upper);
    painter.drawImage(0, upper.height() + gap, lower);
    return canvas;
}
