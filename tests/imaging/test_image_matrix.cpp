// The image and the matrix over the same pixels: nothing copied, rows
// walked with the same step either way.
#include "image_matrix.h"

#include <QtTest>
#include <opencv2/imgproc.hpp>

class TestImageMatrix : public QObject
{
    Q_OBJECT

private slots:
    void image_and_matrix_share_pixels();
    void padded_rows_keep_their_step();
    void shared_image_is_detached_first();
    void matrix_wrapped_as_image();
};

void TestImageMatrix::image_and_matrix_share_pixels()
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

void TestImageMatrix::padded_rows_keep_their_step()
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

void TestImageMatrix::shared_image_is_detached_first()
{
    QImage original(4, 4, QImage::Format_RGB32);
    original.fill(Qt::white);
    QImage shared = original; // same pixels until one is written
    cv::Mat mat = qimage_to_mat(shared, CV_8UC4);
    mat.setTo(cv::Scalar(0, 0, 0, 255));
    QCOMPARE(original.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(shared.pixelColor(0, 0), QColor(Qt::black));
}

void TestImageMatrix::matrix_wrapped_as_image()
{
    cv::Mat big(10, 10, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat roi = big(cv::Rect(2, 3, 4, 5)); // step of the parent, 30 bytes
    roi.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 3);
    QImage image = mat_to_qimage(roi, QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(4, 5));
    QCOMPARE(image.bytesPerLine(), 30);
    QCOMPARE(image.pixelColor(0, 0), QColor(1, 2, 3));
}

QTEST_MAIN(TestImageMatrix)
#include "test_image_matrix.moc"
