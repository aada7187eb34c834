/*
 * Checks that jpeg_recompress gives exactly what Qt's own JPEG writer and reader give, and that
 * show_image_in_scene leaves one picture item in the scene. Qt Test runs each private slot as a
 * test of its own. The slots build their pictures in memory and share no state, so their order
 * does not matter. Null pictures and null pointers are passed on purpose, as the functions have to
 * accept them.
 */
#include "jpeg_recompress.h"
#include "scene_display.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QtTest>

namespace {

// At the default size no channel wraps: red ends at 119 * 2 = 238, green at 79 * 3 = 237 and blue
// at 198. The picture stays smooth, so JPEG changes it only a little.
QImage gradient_picture(int width = 120, int height = 80)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x + y) % 256));
    return picture;
}

// Walks the size of a, so b must be at least as large; the caller compares the sizes first.
int max_difference(const QImage &a, const QImage &b)
{
    int max = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            max = std::max({max, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    return max;
}

} // namespace

class TestImageDisplay : public QObject
{
    Q_OBJECT

private slots:
    // What is shown must be what the database keeps: the picture decoded
    // from its JPEG at the writer's default quality.
    void recompressed_picture_is_the_stored_jpeg()
    {
        QImage in = gradient_picture();
        QByteArray stored;
        QBuffer buffer(&stored);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(in.save(&buffer, "JPEG"));
        const QImage kept = QImage::fromData(stored, "JPEG");

        QImage out;
        QCOMPARE(jpeg_recompress(&out, &in), &out);
        QCOMPARE(out, kept);
        QCOMPARE(out.size(), in.size());
        // JPEG is lossy, so an unchanged picture would mean that no compression took place.
        QVERIFY(out != in);
        QVERIFY(max_difference(out, in) <= 24);

        // The same picture may be both input and output.
        QImage same = gradient_picture();
        jpeg_recompress(&same, &same);
        QCOMPARE(same, kept);
    }

    void recompressing_nothing_gives_nothing()
    {
        QImage out = gradient_picture();
        QImage null_picture;
        jpeg_recompress(&out, &null_picture);
        QVERIFY(out.isNull());
        // The call above left this picture null; without a refill the next check would pass even
        // if the call did nothing.
        out = gradient_picture();
        jpeg_recompress(&out, nullptr);
        QVERIFY(out.isNull());
        QCOMPARE(jpeg_recompress(nullptr, &null_picture), nullptr);
    }

    void picture_replaces_scene_content()
    {
        QGraphicsScene scene;
        scene.addRect(-50, -50, 500, 500);
        scene.addText("old");
        QGraphicsView view(&scene);
        QImage picture = gradient_picture(64, 48);
        show_image_in_scene(&picture, &scene, &view);

        QCOMPARE(scene.items().size(), 1);
        auto *shown = qgraphicsitem_cast<QGraphicsPixmapItem *>(scene.items().first());
        QVERIFY(shown);
        QCOMPARE(shown->pos(), QPointF(0, 0));
        QCOMPARE(shown->pixmap().toImage().convertToFormat(QImage::Format_RGB32), picture);
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 64, 48));

        QImage smaller = gradient_picture(10, 5);
        show_image_in_scene(&smaller, &scene, nullptr);
        QCOMPARE(scene.items().size(), 1);
        // A scene rectangle that Qt works out itself only grows and would stay at 64 x 48, so this
        // holds only if the rectangle is set for each picture.
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 10, 5));
        show_image_in_scene(&smaller, nullptr, &view);
    }
};

QTEST_MAIN(TestImageDisplay)
#include "test_image_display.moc"
