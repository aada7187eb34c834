#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QVector>

class DataPreviewItem;
class QImage;

// One picture of a series collage: which picture, the box it is fitted
// into and where it lands once centred in that box.
struct collage_piece
{
    int index = 0;     // position in the picture list
    QRect slot;        // the box (top-left corner before centring, box size)
    QRect picture;     // the scaled picture as drawn
    int dx = 0;        // centring offsets of the picture inside its box
    int dy = 0;
};

// Size of the box each picture is fitted into, for `count` pictures.
QSize collage_slot_size(int count, int width, int height);

// Where the pictures go on a width x height canvas, in drawing order (the
// first picture last, so it lies on top). `scaled_sizes` are the sizes of
// the first (at most three) pictures after fitting into their box.
QVector<collage_piece> collage_layout(const QVector<QSize> &scaled_sizes, int width, int height);

// Collage of the first one to three pictures on a white width x height
// canvas, each framed in black; an empty list gives the bare canvas.
void combine_serie_images(QList<QImage *> *pictures, QImage *out, int width, int height);

// A series is shown by the collage of its first pictures, this many, on a
// canvas of this size.
constexpr int serie_collage_pictures = 3;
constexpr int serie_collage_width = 1920;
constexpr int serie_collage_height = 1080;

// The collage a series is shown by, from its first pictures as read: each
// drawn as the database keeps it (through JPEG), whichever road read it.
QImage serie_collage_of(QList<QImage> pictures);

// Gives a series root the collage of its first children's pictures, with
// the series badge in the top right corner, as its icon.
void make_serie_icon(DataPreviewItem *root, int width, int height);
