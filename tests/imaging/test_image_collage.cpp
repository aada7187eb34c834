/*
 * Checks how pictures are fitted, stacked, framed and centred on a white canvas, first as plain
 * arithmetic and then in the painted result. The tables for box sizes and layout fix the numbers
 * that the later pixel checks rely on: a box at (20, 20) in the layout is where the collage test
 * looks for red. Pictures are solid colours and results are compared as RGB32, so one pixel tells
 * which picture lies on top and whole images can be compared exactly. Each test builds its own
 * pictures and items, so the order in which they run does not matter.
 */
#include "data_preview_item.h"
#include "serie_collage.h"
#include "thumbnails.h"

#include <QIcon>
#include <QPainter>
#include <QtTest>
#include <memory>

namespace {

using SizeList = QVector<QSize>;
using RectList = QVector<QRect>;

QImage plain(QColor colour, int width = 100, int height = 100)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Reads back the icon that the code under test stored on the item. QIcon does not enlarge a pixmap
// beyond what it holds, so the size of the result also shows whether the icon was painted large
// enough. The conversion removes differences in pixel format before comparing.
QImage icon_image(const QStandardItem &item, int width, int height)
{
    const QIcon icon = item.data(Qt::DecorationRole).value<QIcon>();
    return icon.pixmap(width, height).toImage().convertToFormat(QImage::Format_RGB32);
}

// Looks for an exact match anywhere in the picture. The tests use it to prove that the fourth and
// later pictures left no trace.
bool has_colour(const QImage &picture, QRgb colour)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == colour)
                return true;
    return false;
}

// The expected look of a picture fitted and centred on a white square.
QImage centred_on_white(const QImage &picture, int width, int height)
{
    // Fast scaling mixes no neighbouring pixels, so the comparison can be exact. The halving below
    // rounds down: a fitted height of 75 on 150 starts at row 37 and leaves 38 rows beneath.
    const QImage fitted = picture.scaled(width, height, Qt::KeepAspectRatio, Qt::FastTransformation);
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage((width - fitted.width()) / 2, (height - fitted.height()) / 2, fitted);
    return canvas;
}

// Builds a series with one child for each colour. The root owns the children once they are
// appended, so freeing the root frees them all.
std::unique_ptr<DataPreviewItem> serie_root(const QList<QColor> &colours)
{
    auto root = std::make_unique<DataPreviewItem>("serie_1", QDateTime::currentDateTime(), media_serie, false);
    for (const QColor &colour : colours) {
        auto *child = new DataPreviewItem("picture", QDateTime::currentDateTime(), media_picture, false);
        child->serie_id = 1;
        // An invalid colour, QColor(), stands for a child whose picture was never loaded.
        if (colour.isValid())
            child->setImage(plain(colour));
        root->appendRow(child);
    }
    return root;
}

// qRgb sets full alpha, just as pixel() reports for an RGB32 image, so the values can be compared
// directly.
const QRgb white = qRgb(255, 255, 255);
const QRgb black = qRgb(0, 0, 0);
const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb blue = qRgb(0, 0, 255);

} // namespace

// Needed so that the test tables can hold these lists. The macro specialises a Qt template and
// therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(SizeList)
Q_DECLARE_METATYPE(RectList)

class TestImageCollage : public QObject
{
    Q_OBJECT

private slots:
    // The expected boxes are 95 % of the canvas for one picture, 75 % for two and 60 % for three
    // or more, rounded down: 150 * 0.95 = 142.5 gives 142, and 150 * 0.75 = 112.5 gives 112. Width
    // and height are reduced separately, so the box keeps the shape of the canvas.
    void slot_size_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("slot");
        QTest::newRow("one icon") << 1 << QSize(150, 150) << QSize(142, 142);
        QTest::newRow("two icon") << 2 << QSize(150, 150) << QSize(112, 112);
        QTest::newRow("three icon") << 3 << QSize(150, 150) << QSize(90, 90);
        QTest::newRow("one full hd") << 1 << QSize(1920, 1080) << QSize(1824, 1026);
        QTest::newRow("two full hd") << 2 << QSize(1920, 1080) << QSize(1440, 810);
        QTest::newRow("five full hd") << 5 << QSize(1920, 1080) << QSize(1152, 648);
    }

    void slot_size()
    {
        QFETCH(int, count);
        QFETCH(QSize, canvas);
        QFETCH(QSize, slot);
        QCOMPARE(collage_slot_size(count, canvas.width(), canvas.height()), slot);
    }

    void layout_data()
    {
        // Scaled sizes of the pictures in list order; expected picture
        // rectangles in drawing order (the first picture comes last).
        QTest::addColumn<SizeList>("sizes");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<RectList>("drawn");
        QTest::addColumn<QVector<int>>("order");
        QTest::newRow("one square, centred") << SizeList{{142, 142}} << QSize(150, 150)
                                             << RectList{{4, 4, 142, 142}} << QVector<int>{0};
        // The box is 142 x 142 at (4, 4). The picture is only 71 high, so it moves down by (142 -
        // 71) / 2 = 35 and starts at row 39.
        QTest::newRow("one wide, centred in its box") << SizeList{{142, 71}} << QSize(150, 150)
                                                      << RectList{{4, 39, 142, 71}} << QVector<int>{0};
        // Every halving rounds down: the box is 143 x 92 at (4, 2), and the picture sits (92 - 70)
        // / 2 = 11 rows below its top, at row 13.
        QTest::newRow("one, odd canvas") << SizeList{{143, 70}} << QSize(151, 97)
                                         << RectList{{4, 13, 143, 70}} << QVector<int>{0};
        // Boxes of 150 x 75 at (10, 5) and (40, 20). A picture 75 wide is moved right by (150 -
        // 75) / 2 = 37, hence columns 47 and 77.
        QTest::newRow("two") << SizeList{{75, 75}, {75, 75}} << QSize(200, 100)
                             << RectList{{77, 20, 75, 75}, {47, 5, 75, 75}} << QVector<int>{1, 0};
        QTest::newRow("three squares") << SizeList{{90, 90}, {90, 90}, {90, 90}} << QSize(150, 150)
                                       << RectList{{45, 45, 90, 90}, {30, 30, 90, 90}, {15, 15, 90, 90}}
                                       << QVector<int>{2, 1, 0};
        // Boxes of 120 x 60 at (20, 10), (40, 20) and (60, 30). The flat first picture moves down
        // by 15 and the narrow second one right by 45; the third fills its box.
        QTest::newRow("three shapes") << SizeList{{120, 30}, {30, 60}, {120, 60}} << QSize(200, 100)
                                      << RectList{{60, 30, 120, 60}, {85, 20, 30, 60}, {20, 25, 120, 30}}
                                      << QVector<int>{2, 1, 0};
        QTest::newRow("more than three uses three")
            << SizeList{{90, 90}, {90, 90}, {90, 90}, {90, 90}, {90, 90}} << QSize(150, 150)
            << RectList{{45, 45, 90, 90}, {30, 30, 90, 90}, {15, 15, 90, 90}} << QVector<int>{2, 1, 0};
        QTest::newRow("none") << SizeList{} << QSize(150, 150) << RectList{} << QVector<int>{};
    }

    // Pieces come in drawing order, while index points back into the list of sizes. The order 2,
    // 1, 0 means that the first picture is painted last and ends up on top.
    void layout()
    {
        QFETCH(SizeList, sizes);
        QFETCH(QSize, canvas);
        QFETCH(RectList, drawn);
        QFETCH(QVector<int>, order);
        const QVector<collage_piece> pieces = collage_layout(sizes, canvas.width(), canvas.height());
        QCOMPARE(pieces.size(), drawn.size());
        for (int i = 0; i < pieces.size(); ++i) {
            QCOMPARE(pieces[i].index, order[i]);
            QCOMPARE(pieces[i].picture, drawn[i]);
            // The box holds the picture, centred.
            QCOMPARE(pieces[i].slot.size(), collage_slot_size(sizes.size(), canvas.width(), canvas.height()));
            // dx and dy are the picture's offset inside its box, not on the canvas.
            QCOMPARE(pieces[i].picture.topLeft() - pieces[i].slot.topLeft(), QPoint(pieces[i].dx, pieces[i].dy));
        }
    }

    void collage_of_one_picture()
    {
        QImage picture = plain(Qt::red);
        QList<QImage *> pictures{&picture};
        // Starts with the wrong size and colour, so the checks below show that the output is
        // replaced and not painted over.
        QImage out = plain(Qt::blue, 10, 10);
        combine_serie_images(&pictures, &out, 150, 150);
        QCOMPARE(out.size(), QSize(150, 150));
        QCOMPARE(out.format(), QImage::Format_RGB32);
        // Scaled into 142 x 142 at (4, 4), framed in black, on white.
        QCOMPARE(out.pixel(4, 4), red);
        // The last pixel of the picture: 4 + 142 - 1 = 145. The frame checked below runs outside
        // it, at column 2 on the left and 146 on the right.
        QCOMPARE(out.pixel(145, 145), red);
        QCOMPARE(out.pixel(2, 75), black);
        QCOMPARE(out.pixel(146, 75), black);
        QCOMPARE(out.pixel(75, 2), black);
        QCOMPARE(out.pixel(0, 0), white);
        QCOMPARE(out.pixel(149, 149), white);
    }

    void collage_of_five_uses_the_first_three_first_on_top()
    {
        QList<QImage> images{plain(Qt::red), plain(Qt::green), plain(Qt::blue), plain(Qt::yellow), plain(Qt::cyan)};
        // Holds pointers into the list above, which must not grow or shrink while they are in use.
        QList<QImage *> pictures;
        for (QImage &image : images)
            pictures.append(&image);
        QImage out;
        combine_serie_images(&pictures, &out, 200, 200);
        QCOMPARE(out.size(), QSize(200, 200));
        // Boxes of 120 x 120 at (20, 20), (40, 40) and (60, 60).
        QCOMPARE(out.pixel(50, 50), red);   // red over green
        // The boxes cover 20 to 139, 40 to 159 and 60 to 179 in both directions, so this point
        // lies in all three. At 150 only green and blue overlap, and at 170 blue is alone.
        QCOMPARE(out.pixel(100, 100), red); // red over green and blue
        QCOMPARE(out.pixel(150, 150), green);
        QCOMPARE(out.pixel(170, 170), blue);
        QCOMPARE(out.pixel(10, 10), white);
        // Each frame is drawn after its picture, from two pixels outside its
        // top-left corner to its own last column and row.
        QCOMPARE(out.pixel(18, 80), black);
        // The gap of one white pixel between the frame at column 18 and the picture, which starts
        // at column 20.
        QCOMPARE(out.pixel(19, 80), white);
        QCOMPARE(out.pixel(139, 80), black);
        QCOMPARE(out.pixel(138, 80), red);
        QCOMPARE(out.pixel(80, 139), black);
        // Yellow and cyan are the fourth and fifth pictures.
        QVERIFY(!has_colour(out, qRgb(255, 255, 0)));
        QVERIFY(!has_colour(out, qRgb(0, 255, 255)));
    }

    void collage_without_pictures_is_a_white_canvas()
    {
        QList<QImage *> none;
        QImage out = plain(Qt::red, 5, 5);
        combine_serie_images(&none, &out, 1920, 1080);
        QCOMPARE(out, plain(Qt::white, 1920, 1080));
        // A null list counts as an empty one and still yields a canvas of the size asked for.
        combine_serie_images(nullptr, &out, 40, 30);
        QCOMPARE(out, plain(Qt::white, 40, 30));
        // With no output there is nothing to compare; the call only has to return.
        combine_serie_images(&none, nullptr, 40, 30);
    }

    // The icon is stored on the root item itself, painted from its children's pictures.
    void serie_icon_of_three()
    {
        auto root = serie_root({Qt::red, Qt::green, Qt::blue});
        make_serie_icon(root.get(), 150, 150);
        const QImage icon = icon_image(*root, 150, 150);
        QCOMPARE(icon.size(), QSize(150, 150));
        // Boxes of 90 x 90 at (15, 15), (30, 30) and (45, 45), the first on top.
        QCOMPARE(icon.pixel(20, 20), red);
        // The boxes end at 104, 119 and 134, so 100 lies in all three, 110 only in green and blue,
        // and 130 only in blue.
        QCOMPARE(icon.pixel(100, 100), red);
        QCOMPARE(icon.pixel(110, 110), green);
        QCOMPARE(icon.pixel(130, 130), blue);
        // One-pixel frames drawn before each picture, two pixels out.
        QCOMPARE(icon.pixel(13, 50), black);
        QCOMPARE(icon.pixel(14, 50), white);
        QCOMPARE(icon.pixel(5, 140), white);
    }

    void serie_icon_carries_the_badge_data()
    {
        // Beside three pictures the badge stands on white; a single picture
        // fills the icon and the badge lies on top of it.
        QTest::addColumn<int>("children");
        QTest::addColumn<QColor>("under_badge");
        QTest::newRow("no children") << 0 << QColor(Qt::white);
        QTest::newRow("one child") << 1 << QColor(Qt::darkGray);
        QTest::newRow("five children") << 5 << QColor(Qt::white);
    }

    // Compares the badge's corner pixel by pixel with a badge painted here over the colour
    // expected beneath it, so that its transparent parts count as well.
    void serie_icon_carries_the_badge()
    {
        QFETCH(int, children);
        QFETCH(QColor, under_badge);
        const QImage badge = QImage(":/icons/icons/buttons/snap-sequence-gray.png");
        QVERIFY2(!badge.isNull(), "series badge resource missing");
        // Works out the scaled size from the resource, which need not be square.
        const QSize badge_size = badge.size().scaled(22, 22, Qt::KeepAspectRatio);

        QList<QColor> colours;
        // Pictures after the third are magenta, a colour that must not turn up in the icon.
        for (int i = 0; i < children; ++i)
            colours.append(i < 3 ? QColor(Qt::darkGray) : QColor(Qt::magenta));
        auto root = serie_root(colours);
        make_serie_icon(root.get(), 150, 150);
        const QImage icon = icon_image(*root, 150, 150);

        QImage expected_badge(badge_size, QImage::Format_RGB32);
        expected_badge.fill(under_badge);
        // The temporary painter ends with this statement, so the image is finished before it is
        // compared.
        QPainter(&expected_badge).drawImage(0, 0, badge.scaled(22, 22, Qt::KeepAspectRatio));
        // Five pixels from the right edge and ten from the top. At the full width of 22 the badge
        // covers columns 123 to 144: inside a single picture's box (4 to 145), but right of the
        // second of three boxes and above the third, which starts at row 45.
        const QPoint corner(150 - badge_size.width() - 5, 10);
        QCOMPARE(icon.copy(QRect(corner, badge_size)), expected_badge);
        QVERIFY(!has_colour(icon, qRgb(255, 0, 255)));
        // The badge ends at row 31 at the latest, so everything from row 40 down must be bare
        // canvas.
        if (children == 0)
            QCOMPARE(icon.copy(0, 40, 150, 110), plain(Qt::white, 150, 110));
    }

    // Neither child has a picture. Only the icon's size is checked, not what stands in for them;
    // the null root merely has to be tolerated.
    void serie_icon_survives_children_without_pictures()
    {
        auto root = serie_root({QColor(), QColor()});
        make_serie_icon(root.get(), 150, 150);
        QCOMPARE(icon_image(*root, 150, 150).size(), QSize(150, 150));
        make_serie_icon(nullptr, 150, 150);
    }

    // The covered area is the fitted picture, centred with halves rounded down: 50 x 200 shrinks
    // to 37 x 150 and starts at column (150 - 37) / 2 = 56. Pictures smaller than the icon are
    // enlarged.
    void thumbnail_centres_picture_on_white_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("icon");
        QTest::addColumn<QRect>("covered");
        QTest::newRow("wide") << QSize(300, 150) << QSize(150, 150) << QRect(0, 37, 150, 75);
        QTest::newRow("tall") << QSize(50, 200) << QSize(150, 150) << QRect(56, 0, 37, 150);
        QTest::newRow("small grows") << QSize(10, 10) << QSize(150, 150) << QRect(0, 0, 150, 150);
        QTest::newRow("odd canvas") << QSize(100, 100) << QSize(151, 99) << QRect(26, 0, 99, 99);
    }

    void thumbnail_centres_picture_on_white()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, icon);
        QFETCH(QRect, covered);
        QImage source = plain(Qt::red, picture.width(), picture.height());
        QIcon result;
        image_to_icon(&source, &result, icon.width(), icon.height());
        const QImage shown = result.pixmap(icon).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), icon);
        QImage expected = plain(Qt::white, icon.width(), icon.height());
        QPainter(&expected).fillRect(covered, Qt::red);
        QCOMPARE(shown, expected);
    }

    void thumbnail_of_missing_picture_shows_no_image_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("null pointer") << 0;
        QTest::newRow("null picture") << 1;
    }

    // A null pointer and an empty QImage must give the same icon. The last call passes no icon to
    // write to and only has to return.
    void thumbnail_of_missing_picture_shows_no_image()
    {
        QFETCH(int, kind);
        const QImage no_image(no_image_resource);
        QVERIFY2(!no_image.isNull(), "no-image resource missing");
        QImage null_picture;
        QIcon result;
        image_to_icon(kind == 0 ? nullptr : &null_picture, &result, 150, 150);
        QCOMPARE(result.pixmap(150, 150).toImage().convertToFormat(QImage::Format_RGB32),
                 centred_on_white(no_image, 150, 150));
        image_to_icon(&null_picture, nullptr, 150, 150);
    }

    // Only a picture with a series number keeps its image once the icon is made. A series number
    // alone is not enough, as the video and the series root with number 7 show.
    void item_icon_keeps_only_series_pictures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("serie");
        QTest::addColumn<bool>("kept");
        QTest::newRow("single picture") << int(media_picture) << -1 << false;
        QTest::newRow("series picture") << int(media_picture) << 7 << true;
        QTest::newRow("video") << int(media_video) << -1 << false;
        QTest::newRow("video with series number") << int(media_video) << 7 << false;
        QTest::newRow("series root") << int(media_serie) << 7 << false;
    }

    void item_icon_keeps_only_series_pictures()
    {
        QFETCH(int, type);
        QFETCH(int, serie);
        QFETCH(bool, kept);
        DataPreviewItem item("item", QDateTime::currentDateTime(), type, false);
        item.serie_id = serie;
        item.setImage(plain(Qt::red, 300, 150));
        make_item_icon(&item, 150, 150);
        // Where the image is not kept, the pointer is null afterwards, so code that runs after
        // make_item_icon must check it.
        QCOMPARE(item.image != nullptr, kept);
        if (kept)
            QCOMPARE(item.image->size(), QSize(300, 150));
        const QImage shown = icon_image(item, 150, 150);
        // The 300 x 150 picture becomes 150 x 75 and covers rows 37 to 111: row 75 is inside it
        // and row 20 is the white above. The icon is the same whether or not the image was kept.
        QCOMPARE(shown.pixel(75, 75), red);
        QCOMPARE(shown.pixel(75, 20), white);
    }

    void item_icon_without_picture_shows_no_image()
    {
        const QImage no_image(no_image_resource);
        QVERIFY2(!no_image.isNull(), "no-image resource missing");
        DataPreviewItem series_picture("item", QDateTime::currentDateTime(), media_picture, false);
        series_picture.serie_id = 3;
        make_item_icon(&series_picture, 150, 150);
        QVERIFY(series_picture.image);
        QCOMPARE(series_picture.image->size(), no_image.size());
        QCOMPARE(icon_image(series_picture, 150, 150), centred_on_white(no_image, 150, 150));

        DataPreviewItem video("video", QDateTime::currentDateTime(), media_video, false);
        make_item_icon(&video, 150, 150);
        QVERIFY(!video.image);
        QCOMPARE(icon_image(video, 150, 150), centred_on_white(no_image, 150, 150));
        make_item_icon(nullptr, 150, 150);
    }
};

QTEST_MAIN(TestImageCollage)
#include "test_image_collage.moc"
