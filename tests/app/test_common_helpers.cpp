#include "common_helpers.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <opencv2/imgproc.hpp>

class TestCommonHelpers : public QObject
{
    Q_OBJECT

private slots:
    void image_and_matrix_share_pixels();
    void padded_rows_keep_their_step();
    void shared_image_is_detached_first();
    void matrix_wrapped_as_image();
    void wavelength_weights_data();
    void wavelength_weights();
    void scaling_data();
    void scaling();
    void maximum_height_runs_in_250_ms();
    void clear_layout_with_nested_layouts_data();
    void clear_layout_with_nested_layouts();
    void find_scene_item_by_name();
};

void TestCommonHelpers::image_and_matrix_share_pixels()
{
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(Qt::black);
    cv::Mat mat = qimage_to_mat(image, CV_8UC4);
    QCOMPARE(mat.rows, 4);
    QCOMPARE(mat.cols, 5);
    QCOMPARE(static_cast<void *>(mat.data), static_cast<void *>(image.bits()));
    cv::rectangle(mat, cv::Rect(1, 1, 2, 2), cv::Scalar(255, 0, 0, 255), cv::FILLED); // B, G, R, A
    QCOMPARE(image.pixelColor(1, 1), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
}

void TestCommonHelpers::padded_rows_keep_their_step()
{
    QImage image(3, 2, QImage::Format_RGB888); // 9 bytes of pixels, rows padded to 12
    QCOMPARE(image.bytesPerLine(), 12);
    image.fill(Qt::white);
    cv::Mat mat = qimage_to_mat(image, CV_8UC3);
    QCOMPARE(mat.cols, 3);
    QCOMPARE(static_cast<int>(mat.step), 12);
    mat.at<cv::Vec3b>(1, 2) = cv::Vec3b(10, 20, 30);
    QCOMPARE(image.pixelColor(2, 1), QColor(10, 20, 30));

    // And back: the image walks the matrix rows with the same step.
    QImage back = mat_to_qimage(mat, QImage::Format_RGB888);
    QCOMPARE(back.bytesPerLine(), 12);
    QCOMPARE(back.constBits(), image.constBits());
    QCOMPARE(back.pixelColor(2, 1), QColor(10, 20, 30));
}

void TestCommonHelpers::shared_image_is_detached_first()
{
    QImage original(4, 4, QImage::Format_RGB32);
    original.fill(Qt::white);
    QImage shared = original; // same pixels until one is written
    cv::Mat mat = qimage_to_mat(shared, CV_8UC4);
    mat.setTo(cv::Scalar(0, 0, 0, 255));
    QCOMPARE(original.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(shared.pixelColor(0, 0), QColor(Qt::black));
}

void TestCommonHelpers::matrix_wrapped_as_image()
{
    cv::Mat big(10, 10, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat roi = big(cv::Rect(2, 3, 4, 5)); // step of the parent, 30 bytes
    roi.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 3);
    QImage image = mat_to_qimage(roi, QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(4, 5));
    QCOMPARE(image.bytesPerLine(), 30);
    QCOMPARE(image.pixelColor(0, 0), QColor(1, 2, 3));
}

void TestCommonHelpers::wavelength_weights_data()
{
    QTest::addColumn<int>("wavelength");
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QRgb>("expected");
    const QRgb grey = qRgba(200, 200, 200, 17); // alpha of the input never survives
    QTest::newRow("379 below the range") << 379 << grey << qRgba(0, 0, 0, 255);
    QTest::newRow("380 first bound") << 380 << grey << qRgba(38, 0, 198, 255);   // 0.19, 0.99
    QTest::newRow("410 still first row") << 410 << grey << qRgba(120, 0, 78, 255); // 0.6, 0.39
    QTest::newRow("411 second row") << 411 << grey << qRgba(1, 0, 200, 255);     // 0.00633, 1
    QTest::newRow("440 second row end") << 440 << grey << qRgba(38, 0, 200, 255);
    QTest::newRow("555 green") << 555 << grey << qRgba(128, 200, 0, 255);        // 0.642857
    QTest::newRow("640 orange end") << 640 << grey << qRgba(200, 0, 0, 255);
    QTest::newRow("700 red row") << 700 << grey << qRgba(200, 0, 0, 255);
    QTest::newRow("780 last bound") << 780 << grey << qRgba(70, 0, 0, 255);      // 0.35
    QTest::newRow("781 above the range") << 781 << grey << qRgba(0, 0, 0, 255);
    QTest::newRow("500 cyan") << 500 << qRgb(255, 255, 255) << qRgba(0, 255, 127, 255);
}

void TestCommonHelpers::wavelength_weights()
{
    QFETCH(int, wavelength);
    QFETCH(QRgb, pixel);
    QFETCH(QRgb, expected);
    const QRgb result = wavelength_filter_rgb(pixel, wavelength);
    QCOMPARE(QColor::fromRgba(result), QColor::fromRgba(expected));
}

void TestCommonHelpers::scaling_data()
{
    QTest::addColumn<QSizeF>("from");
    QTest::addColumn<QSizeF>("to");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("double") << QSizeF(100, 50) << QSizeF(200, 100) << QRectF(10, 5, 20, 10) << QRectF(20, 10, 40, 20);
    QTest::newRow("axes apart") << QSizeF(1920, 1080) << QSizeF(960, 270) << QRectF(192, 108, 960, 540)
                                << QRectF(96, 27, 480, 135);
    QTest::newRow("identity") << QSizeF(7, 3) << QSizeF(7, 3) << QRectF(-1, 2, 3, 4) << QRectF(-1, 2, 3, 4);
}

void TestCommonHelpers::scaling()
{
    QFETCH(QSizeF, from);
    QFETCH(QSizeF, to);
    QFETCH(QRectF, rect);
    QFETCH(QRectF, expected);
    QCOMPARE(scale_rect(rect, from, to), expected);
    QCOMPARE(scale_point(rect.topLeft(), from, to), expected.topLeft());
    QCOMPARE(scale_size(rect.size(), from, to), expected.size());
}

void TestCommonHelpers::maximum_height_runs_in_250_ms()
{
    QWidget panel;
    panel.setMaximumHeight(0);
    QElapsedTimer clock;
    clock.start();
    animate_maximum_height(&panel, 0, 85);
    QTRY_VERIFY_WITH_TIMEOUT(panel.maximumHeight() > 0, 200);
    QVERIFY(panel.maximumHeight() < 85);
    QTRY_COMPARE_WITH_TIMEOUT(panel.maximumHeight(), 85, 2000);
    QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!panel.findChild<QAbstractAnimation *>()); // parentless, and gone when done
}

void TestCommonHelpers::clear_layout_with_nested_layouts_data()
{
    QTest::addColumn<bool>("deleteWidgets");
    QTest::newRow("keep widgets") << false;
    QTest::newRow("delete widgets") << true;
}

void TestCommonHelpers::clear_layout_with_nested_layouts()
{
    QFETCH(bool, deleteWidgets);
    QWidget host;
    auto *outer = new QVBoxLayout(&host);
    QPointer<QLabel> top = new QLabel("top");
    outer->addWidget(top);
    auto *inner = new QHBoxLayout;
    outer->addLayout(inner);
    QPointer<QLabel> nested = new QLabel("nested");
    inner->addWidget(nested);
    auto *innermost = new QVBoxLayout;
    inner->addLayout(innermost);
    QPointer<QLabel> deepest = new QLabel("deepest");
    innermost->addWidget(deepest);
    outer->addStretch();
    QPointer<QLayout> innerWatch = inner;
    QPointer<QLayout> innermostWatch = innermost;

    clear_layout(outer, deleteWidgets);
    QCOMPARE(outer->count(), 0);
    QCOMPARE(host.layout(), outer);
    QVERIFY(innerWatch.isNull());
    QVERIFY(innermostWatch.isNull());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QLabel> &label : {top, nested, deepest}) {
        QCOMPARE(label.isNull(), deleteWidgets);
        if (label)
            QCOMPARE(label->parentWidget(), &host);
    }
}

void TestCommonHelpers::find_scene_item_by_name()
{
    QVERIFY(!find_scene_item(nullptr, "frameItem"));
    QGraphicsScene scene;
    QVERIFY(!find_scene_item(&scene, "frameItem"));

    auto *upper = scene.addRect(0, 0, 10, 10);
    upper->setData(0, "frameItem");
    upper->setZValue(5);
    auto *lower = scene.addRect(0, 0, 10, 10);
    lower->setData(0, "frameItem");
    lower->setZValue(1);
    auto *other = scene.addRect(0, 0, 10, 10);
    other->setData(0, "aim");

    QCOMPARE(find_scene_item(&scene, "frameItem"), lower);
    QCOMPARE(find_scene_item(&scene, "aim"), other);
    QVERIFY(!find_scene_item(&scene, "missing"));

    lower->setZValue(9);
    QCOMPARE(find_scene_item(&scene, "frameItem"), upper);
}

QTEST_MAIN(TestCommonHelpers)
#include "test_common_helpers.moc"
