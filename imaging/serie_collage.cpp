/*
 * Lays up to three pictures along the diagonal of a white canvas, either as a collage image or as
 * an item's icon. Both paths pick a box size from the picture count, fit the pictures into it and
 * pass them to draw_collage, which takes positions from collage_layout and paints from back to
 * front. The fitting and the layout must work from the same count, because the box size depends on
 * it.
 */
#include "serie_collage.h"

#include "data_preview_item.h"
#include "image_icon.h"
#include "jpeg_recompress.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace {

const char *const serie_badge_resource = ":/icons/icons/buttons/snap-sequence-gray.png";

// Decoded once; scaled per icon size.
const QImage &serie_badge()
{
    static const QImage badge(QString::fromLatin1(serie_badge_resource));
    return badge;
}

int truncated(double value)
{
    return static_cast<int>(value);
}

// Top-left corner of the picture `index` of `count`, already shifted by its
// centring offsets: the first picture's box starts and the last picture's box
// ends at a share of the canvas; a single or middle picture is centred.
QPoint slot_corner(int count, int index, QSize slot, int dx, int dy, int width, int height)
{
    const int sw = slot.width();
    const int sh = slot.height();
    const auto centred = [&] { return QPoint((width - sw) / 2 + dx, (height - sh) / 2 + dy); };
    if (count <= 1)
        return centred();
    // On a 1920 x 1080 canvas two boxes of 1440 x 810 start at x = 96 and x = 1824 - 1440 = 384.
    // Three boxes of 1152 x 648 start at x = 192, 384 and 576, so neighbours overlap heavily.
    const double first_share = count == 2 ? 0.05 : 0.1;
    const double last_share = count == 2 ? 0.95 : 0.9;
    if (index == 0)
        return QPoint(truncated(width * first_share + dx), truncated(height * first_share + dy));
    if (index == count - 1)
        return QPoint(truncated(width * last_share - sw + dx), truncated(height * last_share - sh + dy));
    return centred();
}

// Decides both the frame's rectangle and whether it is painted before or after its picture.
enum class frame_style { serie_icon, collage };

// The frame around one piece: a serie icon frames the whole box (less the
// centring), a collage of several pictures frames the picture itself.
QRect frame_of(const collage_piece &piece, int used, frame_style style)
{
    const int x = piece.picture.x();
    const int y = piece.picture.y();
    // Taking dx off both sides of the box leaves the picture's width, or one pixel more when the
    // spare width is odd: a picture 75 wide in a box 100 wide has dx = 12, so this frame is 78
    // wide where the one below would be 77.
    if (style == frame_style::serie_icon || used == 1)
        return QRect(x - 2, y - 2, piece.slot.width() - 2 * piece.dx + 2, piece.slot.height() - 2 * piece.dy + 2);
    return QRect(x - 2, y - 2, piece.picture.width() + 2, piece.picture.height() + 2);
}

// A side of zero or less gives a null image, which callers check before opening a painter on it.
QImage white_canvas(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(QColor("#ffffff"));
    return canvas;
}

// Draws the pictures on the canvas; `fitted` holds the first pictures already
// fitted into their box.
void draw_collage(QPainter &painter, const QVector<QImage> &fitted, int width, int height, frame_style style)
{
    QVector<QSize> sizes;
    for (const QImage &picture : fitted)
        sizes.append(picture.size());
    const QVector<collage_piece> pieces = collage_layout(sizes, width, height);
    for (const collage_piece &piece : pieces) {
        const QRect frame = frame_of(piece, pieces.size(), style);
        // Each frame goes down together with its picture, so a later piece covers both where they
        // overlap. A frame drawn first gives way to its own picture; one drawn afterwards keeps
        // its whole line.
        const bool frame_first = style == frame_style::serie_icon || pieces.size() == 1;
        if (frame_first)
            painter.drawRect(frame);
        painter.drawImage(piece.picture.topLeft(), fitted.at(piece.index));
        if (!frame_first)
            painter.drawRect(frame);
    }
}

} // namespace

QSize collage_slot_size(int count, int width, int height)
{
    // A count of zero is sized like a single picture.
    const double share = count <= 1 ? 0.95 : count == 2 ? 0.75 : 0.6;
    return QSize(truncated(width * share), truncated(height * share));
}

QVector<collage_piece> collage_layout(const QVector<QSize> &scaled_sizes, int width, int height)
{
    QVector<collage_piece> pieces;
    const int used = std::min(3, int(scaled_sizes.size()));
    if (used <= 0)
        return pieces;
    const QSize slot = collage_slot_size(used, width, height);
    // Later pieces paint over earlier ones, hence the backward run; index still leads to the right
    // image in the caller's list.
    for (int index = used - 1; index >= 0; --index) {
        const QSize size = scaled_sizes.at(index);
        collage_piece piece;
        piece.index = index;
        // A square picture alone on a 1920 x 1080 canvas fills 1026 x 1026 of its 1824 x 1026 box,
        // so dx = 399, dy = 0 and it is drawn from x = 48 + 399 = 447.
        piece.dx = (slot.width() - size.width()) / 2;
        piece.dy = (slot.height() - size.height()) / 2;
        const QPoint corner = slot_corner(used, index, slot, piece.dx, piece.dy, width, height);
        piece.picture = QRect(corner, size);
        piece.slot = QRect(corner - QPoint(piece.dx, piece.dy), slot);
        pieces.append(piece);
    }
    return pieces;
}

void combine_serie_images(QList<QImage *> *pictures, QImage *out, int width, int height)
{
    if (!out)
        return;
    QImage canvas = white_canvas(width, height);
    const int count = pictures ? pictures->size() : 0;
    if (!canvas.isNull() && count > 0) {
        const QSize slot = collage_slot_size(std::min(count, 3), width, height);
        QVector<QImage> fitted;
        for (int i = 0; i < std::min(count, 3); ++i) {
            // A null entry keeps its place as a null image, so the number of fitted pictures still
            // matches the count the box was sized for.
            const QImage *picture = pictures->at(i);
            fitted.append(picture ? picture->scaled(slot, Qt::KeepAspectRatio, Qt::FastTransformation) : QImage());
        }
        // The painter ends with this block, before the canvas is handed to out.
        QPainter painter(&canvas);
        painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        draw_collage(painter, fitted, width, height, frame_style::collage);
    }
    *out = canvas;
}

QImage serie_collage_of(QList<QImage> pictures)
{
    QList<QImage *> collage;
    // The list is taken by value because its pictures are recompressed in place. The collage holds
    // pointers to its elements, so it must not change size before combine_serie_images returns.
    for (QImage &picture : pictures) {
        if (collage.size() == serie_collage_pictures)
            break;
        // Null pictures do not use up a place: if the first of four is null, the other three make
        // the collage.
        if (picture.isNull())
            continue;
        jpeg_recompress(&picture, &picture);
        collage << &picture;
    }
    QImage out;
    combine_serie_images(&collage, &out, serie_collage_width, serie_collage_height);
    return out;
}

void make_serie_icon(DataPreviewItem *root, int width, int height)
{
    if (!root)
        return;
    QImage canvas = white_canvas(width, height);
    if (!canvas.isNull()) {
        const int count = root->rowCount();
        const QSize slot = collage_slot_size(std::min(count, 3), width, height);
        QVector<QImage> fitted;
        for (int i = 0; i < std::min(count, 3); ++i) {
            const auto *child = dynamic_cast<const DataPreviewItem *>(root->child(i));
            // The children must still hold their pictures here; make_item_icon frees those outside
            // a series. A child without one still takes up a box, as the count comes from the
            // rows.
            const QImage *picture = child ? child->image : nullptr;
            fitted.append(picture ? picture->scaled(slot, Qt::KeepAspectRatio, Qt::FastTransformation)
                                        .convertToFormat(QImage::Format_ARGB32)
                                  : QImage());
        }
        QPainter painter(&canvas);
        draw_collage(painter, fitted, width, height, frame_style::serie_icon);

        // On a 200 x 150 canvas a square badge shrinks to 22 x 22 and starts at x = 200 - 22 - 5 =
        // 173. If the resource does not load, the icon goes without it.
        const QImage badge = serie_badge().scaled(truncated(width * 0.15), truncated(height * 0.15), Qt::KeepAspectRatio);
        if (!badge.isNull())
            painter.drawImage(width - badge.width() - 5, 10, badge);
    }
    root->setData(icon_from_image(canvas), Qt::DecorationRole);
}
