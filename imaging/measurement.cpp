/*
 * Measures lengths and areas on a picture and prepares them for display. measure_length() and
 * measure_area() truncate the points to whole pixels, draw through OpenCV matrices laid over
 * RGB888 work copies, and only then replace the caller's picture. The coefficient in the shared
 * measure_draw_settings scales their results and also picks the unit the text functions append.
 * add_measure_overlay() leaves the picture alone and adds a path item to the scene from the
 * untruncated points.
 */
#include "measurement.h"

#include "globals.h"
#include "image_matrix.h"

#include <QCoreApplication>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// Truncation toward zero; far-off or undefined coordinates (a click far
// outside the picture) are held to a range drawing can clip.
int truncate_coordinate(double value)
{
    // The comparison is negated so that NaN, which fails every ordered comparison, lands here too
    // and becomes 0. The cast below would be undefined for values outside the range of int.
    if (!(value > -1e8))
        return std::isnan(value) ? 0 : -100000000;
    if (value > 1e8)
        return 100000000;
    return static_cast<int>(value);
}

cv::Point truncate_point(const QPointF &p)
{
    return cv::Point(truncate_coordinate(p.x()), truncate_coordinate(p.y()));
}

// A corner that repeats the one before it would give the polygon an empty
// side; it is nudged one pixel (back, unless it lies beyond the picture).
std::vector<cv::Point> area_polygon(const QList<QPointF> &points, const QImage &image)
{
    std::vector<cv::Point> polygon;
    polygon.reserve(static_cast<size_t>(points.size()));
    for (const QPointF &p : points) {
        cv::Point corner = truncate_point(p);
        // Corners are compared after truncation: (100.2, 50.9) and (100.8, 50.1) both become (100,
        // 50), and in a larger picture the second is moved to (99, 49). Neighbours in the list are
        // compared, but not the last corner with the first.
        if (!polygon.empty() && corner == polygon.back()) {
            corner.x = corner.x <= image.width() ? corner.x - 1 : corner.x + 1;
            corner.y = corner.y <= image.height() ? corner.y - 1 : corner.y + 1;
        }
        polygon.push_back(corner);
    }
    return polygon;
}

// Two decimals at most, trailing zeros dropped: 2151680, 123.46, 0.5.
QString plain_number(double value)
{
    // The fixed two decimals guarantee a point in the text, so stripping zeros stops there: 100.00
    // becomes "100." and then "100".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString measured_text(double value, const char *pixel_unit, const char *other_unit)
{
    if (value < 0)
        return QString::number(value);
    const char *unit = measure_draw_settings.length_coefficient == 1.0 ? pixel_unit : other_unit;
    return plain_number(value) + QLatin1Char(' ') + QCoreApplication::translate("measurement", unit);
}

constexpr qreal overlay_pen_width = 2.0;
// The colour measure_area traces the outline in.
const QColor outline_colour(44, 255, 111);

} // namespace

QString measured_length_text(double length)
{
    return measured_text(length, "пикс.", "ед.");
}

QString measured_area_text(double area)
{
    return measured_text(area, "пикс.²", "ед.²");
}

void add_measure_overlay(QGraphicsScene *scene, const QList<QPointF> &points, bool closed)
{
    if (!scene || points.size() < 2)
        return;
    QPainterPath path(points.first());
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    if (closed)
        path.closeSubpath();
    const cv::Scalar &c = measure_draw_settings.line_color;
    // The components are taken as red, green, blue, the order in which the RGB888 matrices are
    // drawn.
    const QColor colour = closed ? outline_colour : QColor(int(c[0]), int(c[1]), int(c[2]));
    QPen pen(colour, overlay_pen_width);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    auto *item = scene->addPath(path, pen);
    item->setData(0, QStringLiteral("measureOverlay"));
}

double measure_length(QImage *image, QList<QPointF> *points)
{
    if (!image || !points || points->size() != 2)
        return -1;

    // An RGB888 picture comes back sharing its pixels; qimage_to_mat() detaches it, so the
    // caller's picture is unchanged until the end.
    QImage work = image->convertToFormat(QImage::Format_RGB888);
    cv::Mat pixels = qimage_to_mat(work, CV_8UC3);
    const cv::Point a = truncate_point(points->at(0));
    const cv::Point b = truncate_point(points->at(1));
    const measure_settings &settings = measure_draw_settings;
    cv::line(pixels, a, b, settings.line_color, settings.line_thickness, cv::LINE_AA, 0);
    cv::drawMarker(pixels, a, settings.line_color, cv::MARKER_CROSS, 10, settings.line_thickness, cv::LINE_AA);
    cv::drawMarker(pixels, b, settings.line_color, cv::MARKER_CROSS, 10, settings.line_thickness, cv::LINE_AA);

    // The distance is between the truncated points: (0.9, 0) to (3.2, 4.8) counts as (0, 0) to (3,
    // 4), length 5, or 2.5 with a coefficient of 0.5.
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    *image = work.convertToFormat(QImage::Format_RGB32);
    return length * settings.length_coefficient;
}

double measure_area(QImage *image, QList<QPointF> *points)
{
    if (!image || !points || points->size() <= 2 || image->isNull())
        return -1;

    const std::vector<cv::Point> polygon = area_polygon(*points, *image);

    // The outline is found by drawing the polygon on one copy and tracing
    // what changed against an untouched one; the result goes on a third.
    QImage work = image->convertToFormat(QImage::Format_RGB888);
    QImage clean = work.copy();
    QImage output = work.copy();
    cv::Mat work_pixels = qimage_to_mat(work, CV_8UC3);
    cv::Mat clean_pixels = qimage_to_mat(clean, CV_8UC3);
    cv::Mat output_pixels = qimage_to_mat(output, CV_8UC3);

    const std::vector<std::vector<cv::Point>> outline{polygon};
    cv::polylines(work_pixels, outline, true, cv::Scalar(0, 255, 0), 1, cv::LINE_AA);

    cv::Mat difference;
    cv::absdiff(clean_pixels, work_pixels, difference);
    cv::Mat grey;
    cv::cvtColor(difference, grey, cv::COLOR_BGR2GRAY);
    cv::Mat mask;
    // The grey value serves only as a measure of change. On black the line differs by up to (0,
    // 255, 0), grey about 150, and becomes 255; differences of 5 or less are dropped as unchanged.
    cv::threshold(grey, mask, 5, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);

    double area = 0.0;
    if (!contours.empty()) {
        cv::drawContours(output_pixels, contours, 0, cv::Scalar(44, 255, 111), 1, cv::LINE_8);
        // The area is that of the traced contour, which follows the drawn line's pixels, not of
        // the corner list; false asks for it without a sign, whatever the tracing direction.
        area = cv::contourArea(contours.front(), false);
    }
    *image = output.convertToFormat(QImage::Format_RGB32);
    return area * measure_draw_settings.length_coefficient;
}
