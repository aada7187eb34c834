/*
 * Cuts, scales, paints on and displays single camera pictures; the caller decides the order of the
 * steps. The clock, the date stamp and the mark can be painted into a QImage in place, while
 * show_live_frame keeps the mark and the recording border as scene items of their own. Those items
 * are found again by the name in their data slot 0, so no pointer to them is kept between frames.
 * AimMark remembers the frame size it was placed on, and rect_on turns that into a position on a
 * picture of another size.
 */
#include "live_view.h"

#include "common_helpers.h"
#include "scaled_to_fit.h"

#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <QPixmap>

QImage DigitalZoom::crop(const QImage &frame)
{
    // The corrected factor is written back, so the next zoom step starts from the limit and not
    // from beyond it.
    if (factor < 1) {
        factor = 1;
        dx = dy = 0;
    } else if (factor > max_factor) {
        factor = max_factor;
    }
    const int width = frame.width();
    const int height = frame.height();
    const int crop_width = int(width / factor);
    const int crop_height = int(height / factor);
    // Factor 1 passes the frame on without using the offsets; a null frame, 0 by 0, leaves here
    // too.
    if (crop_width == width && crop_height == height)
        return frame;
    // The window sits in the middle, moved by the offset and held inside the frame: factor 2 on a
    // 1920 wide frame gives a 960 wide window, so left is 480 + dx, kept within 0 to 960.
    const int left = qBound(0, int((width - crop_width) / 2 + dx), width - crop_width);
    const int top = qBound(0, int((height - crop_height) / 2 + dy), height - crop_height);
    return frame.copy(left, top, crop_width, crop_height);
}

QImage scale_frame_to_view(const QImage &frame, const QSize &view)
{
    return scaled_to_fit(frame, view);
}

QString recording_clock_text(qint64 elapsed_ms)
{
    // Integer division drops the fractions: 3,725,000 ms gives 62 minutes and 3725 % 60 = 5
    // seconds, shown as 62:05.
    const qint64 minutes = elapsed_ms / 60000;
    const qint64 seconds = elapsed_ms / 1000 % 60;
    return QStringLiteral("%1:%2\t\t").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

void draw_recording_clock(QImage &shown_frame, qint64 elapsed_ms)
{
    QPainter painter(&shown_frame);
    painter.setPen(QPen(Qt::black));
    // The font keeps its share of the picture: 14 pt at 640 pixels, 28 pt at 1280. Below 46 pixels
    // the division gives 0, which is no valid font size, hence the floor of 1.
    painter.setFont(QFont(QStringLiteral("Times"), qMax(1, shown_frame.width() * 14 / 640)));
    painter.drawText(shown_frame.rect(), Qt::AlignRight | Qt::AlignBottom, recording_clock_text(elapsed_ms));
}

void draw_date_stamp(QImage &picture, const QDateTime &when)
{
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black));
    painter.setFont(QFont(QStringLiteral("Times"), qMax(1, picture.width() * 12 / 640)));
    painter.drawText(picture.rect(), Qt::AlignRight | Qt::AlignBottom,
                     when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

bool AimMark::place(const QPointF &where, const QSizeF &frame_size)
{
    // Half is 35, so a 640x480 frame takes x from 35 to 605 and y from 35 to 445. A refused call
    // leaves an earlier mark as it was.
    const int half = nominal_size / 2;
    if (where.x() < half || where.y() < half || frame_size.width() - where.x() < half
        || frame_size.height() - where.y() < half)
        return false;
    point = where;
    ref_size = QSize(int(frame_size.width()), int(frame_size.height()));
    placed = true;
    return true;
}

QRect AimMark::rect_on(const QSize &picture_size) const
{
    // A mark placed at (320, 240) on 640x480 lands on 1280x960 with its centre at (640, 480) and
    // 140 pixels a side, so its top-left corner is (570, 410).
    const QPointF centre = scale_point(point, ref_size, picture_size);
    const QSizeF size = scale_size(QSizeF(nominal_size, nominal_size), ref_size, picture_size);
    return QRect(int(centre.x() - size.width() / 2), int(centre.y() - size.height() / 2), int(size.width()),
                 int(size.height()));
}

QImage AimMark::image_for(const QSize &picture_size) const
{
    const QRect rect = rect_on(picture_size);
    if (image.isNull() || rect.isEmpty())
        return QImage();
    return image.scaled(rect.size(), Qt::KeepAspectRatio, Qt::FastTransformation);
}

void AimMark::draw_into(QImage &picture) const
{
    // Until place() has succeeded once, ref_size is (-1, -1) and there is nothing to scale from.
    if (!placed)
        return;
    const QImage mark = image_for(picture.size());
    if (mark.isNull())
        return;
    QPainter painter(&picture);
    painter.drawImage(rect_on(picture.size()).topLeft(), mark);
}

namespace {

// The child of `parent` named `name` (its data 0), or nullptr.
QGraphicsItem *child_named(const QGraphicsItem *parent, QLatin1String name)
{
    const QList<QGraphicsItem *> children = parent->childItems();
    for (QGraphicsItem *child : children)
        if (child->data(0).toString() == name)
            return child;
    return nullptr;
}

// The pixmap child named `name`, made when missing.
QGraphicsPixmapItem *pixmap_child(QGraphicsItem *parent, QLatin1String name)
{
    QGraphicsItem *found = child_named(parent, name);
    if (auto *item = qgraphicsitem_cast<QGraphicsPixmapItem *>(found))
        return item;
    // An item with this name but of another type would be found again on the next call, so it has
    // to go first; deleting nullptr does nothing.
    delete found;
    auto *item = new QGraphicsPixmapItem(parent);
    item->setData(0, QString(name));
    return item;
}

} // namespace

void show_live_frame(QGraphicsScene *scene, const QImage &shown_frame, bool recording_frame, const AimMark *aim)
{
    QGraphicsItem *parent = find_scene_item(scene, QStringLiteral("parentItem"));
    if (!parent) {
        // Without the parent item the scene is built up from empty: clear() deletes all its items,
        // so pointers to them held elsewhere end here.
        scene->clear();
        parent = new QGraphicsRectItem;
        parent->setData(0, QStringLiteral("parentItem"));
        scene->addItem(parent);
    }
    // The items stay from frame to frame: only the picture, the sizes and
    // the presence of the border and the mark change.
    pixmap_child(parent, QLatin1String("frameItem"))->setPixmap(QPixmap::fromImage(shown_frame));
    const int width = shown_frame.width();
    const int height = shown_frame.height();
    // Set explicitly, because a scene left to work out its own rectangle only lets it grow and
    // would not follow a smaller frame.
    scene->setSceneRect(0, 0, width, height);

    QGraphicsItem *border_found = child_named(parent, QLatin1String("recordingItem"));
    auto *border = qgraphicsitem_cast<QGraphicsRectItem *>(border_found);
    if (!recording_frame || !border) {
        delete border_found;
        border = nullptr;
    }
    if (recording_frame) {
        if (!border) {
            border = new QGraphicsRectItem(parent);
            border->setPen(QPen(Qt::red, 4));
            border->setData(0, QStringLiteral("recordingItem"));
        }
        border->setRect(0, 0, width + 2, height + 2);
    }

    const QImage mark = aim && aim->is_set() ? aim->image_for(shown_frame.size()) : QImage();
    // No aim, a cleared one and one without an image all give a null mark, so past this point aim
    // is not nullptr.
    if (mark.isNull()) {
        delete child_named(parent, QLatin1String("aimItem"));
        return;
    }
    QGraphicsPixmapItem *aim_item = pixmap_child(parent, QLatin1String("aimItem"));
    aim_item->setPixmap(QPixmap::fromImage(mark));
    aim_item->setPos(aim->rect_on(shown_frame.size()).topLeft());
    // The other items made here keep the default 0, so the mark stays on top whichever was made
    // first.
    aim_item->setZValue(1);
}
