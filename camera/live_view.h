#pragma once

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QGraphicsScene;

// The pieces of the camera page's picture road that do not need the main
// window: the digital zoom's crop, the smooth fit into the view, the scene's
// items of one frame, the recording clock, the aim mark and the date stamp.

// The page's digital zoom: factor and pan offsets in frame pixels.
struct DigitalZoom
{
    static constexpr double max_factor = 12.0;
    double factor = 1.0;
    double dx = 0;
    double dy = 0;

    // The zoomed part of the frame (shared with it, no copy); corrects a
    // factor below 1 (offsets reset too) or above the maximum first.
    QImage crop(const QImage &frame);
    void reset() { *this = DigitalZoom(); }
};

// The frame scaled to fit the view keeping its aspect ratio, smoothly
// (bilinear); OpenCV's resize does it several times faster than Qt's
// smooth scaling, which matters at full frame rate.
QImage scale_frame_to_view(const QImage &frame, const QSize &view);

// The recording clock: minutes and seconds as mm:ss (minutes go on past 59),
// then two tabs (65,030 ms is "01:05\t\t").
QString recording_clock_text(qint64 elapsed_ms);
void draw_recording_clock(QImage &shown_frame, qint64 elapsed_ms);
// "dd.MM.yyyy HH:mm:ss" in the bottom right corner, Times at width*12/640 pt.
void draw_date_stamp(QImage &picture, const QDateTime &when);

// The aim mark the doctor places with a right click on the live picture. Its
// place and size are kept relative to the frame it was placed on, so it
// follows resizes of the view and lands at the same spot of a snapshot of
// another resolution.
class AimMark
{
public:
    static constexpr int nominal_size = 70;

    explicit AimMark(const QImage &image = QImage()) : image(image) {}
    void set_image(const QImage &picture) { image = picture; }

    // Places the mark at point of a frame of frame_size; refused (false)
    // closer than half the mark's size to an edge.
    bool place(const QPointF &point, const QSizeF &frame_size);
    void clear() { placed = false; }
    bool is_set() const { return placed; }

    // Where the mark goes on a picture of the given size: its top-left
    // corner and its size, both scaled from the frame it was placed on.
    QRect rect_on(const QSize &picture_size) const;
    // The mark scaled for a picture of the given size (fast, keeping its
    // aspect ratio).
    QImage image_for(const QSize &picture_size) const;
    void draw_into(QImage &picture) const;

private:
    QImage image;
    QPointF point;
    QSize ref_size{-1, -1};
    bool placed = false;
};

// Brings the camera scene's items up to one frame: "parentItem" (made when
// missing), "frameItem" with the shown frame, "recordingItem" while
// recording, "aimItem" while an aim is set; items that stay are updated, not
// made again. Other items (the white-balance rectangle) stay. Sets the scene
// rectangle to the shown frame's size.
void show_live_frame(QGraphicsScene *scene, const QImage &shown_frame, bool recording_frame, const AimMark *aim);
