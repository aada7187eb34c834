// The frame stabiliser: what it returns when it cannot measure, the border
// it cuts off, and how its smoothing follows a steady shift.

#include "frame_stabilizer.h"

#include <QtTest>
#include <opencv2/imgproc.hpp>

namespace {

// A pattern with many good corners: white squares on grey.
cv::Mat chequered(int width, int height, int shift_x = 0, int shift_y = 0)
{
    cv::Mat frame(height, width, CV_8UC3, cv::Scalar(90, 90, 90));
    for (int y = 40; y < height - 40; y += 60)
        for (int x = 40; x < width - 40; x += 60)
            cv::rectangle(frame, cv::Rect(x + shift_x, y + shift_y, 24, 24), cv::Scalar(250, 250, 250), cv::FILLED);
    return frame;
}

} // namespace

class TestFrameStabilizer : public QObject
{
    Q_OBJECT

private slots:
    void featureless_frame_comes_back_unchanged();
    void border_is_cut_and_scaled_back();
    void still_camera_converges();
};

void TestFrameStabilizer::featureless_frame_comes_back_unchanged()
{
    FrameStabilizer stabilizer;
    const cv::Mat flat(480, 640, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat current(480, 640, CV_8UC3, cv::Scalar(40, 50, 60));
    const cv::Mat result = stabilizer.stabilize(flat.clone(), current.clone());
    QCOMPARE(result.size(), current.size());
    QCOMPARE(cv::norm(result, current, cv::NORM_INF), 0.0);
    // A copy, not the caller's matrix.
    QVERIFY(result.data != current.data);
    // Nothing was measured, so nothing moved.
    QCOMPARE(stabilizer.first_frame_state, 1);
    QCOMPARE(stabilizer.trajectory_sum[1], 0.0);
}

void TestFrameStabilizer::border_is_cut_and_scaled_back()
{
    // On the first measured step the filter stays at zero, so the result is
    // the previous frame cropped (30 columns, 30*480/640 = 22 rows each side)
    // and enlarged back to 640 x 480.
    FrameStabilizer stabilizer;
    cv::Mat previous = chequered(640, 480);
    // A marker row just inside the cut: row 22 survives, row 21 does not.
    previous.row(21).setTo(cv::Scalar(255, 0, 0));
    previous.row(22).setTo(cv::Scalar(0, 0, 255));
    const cv::Mat result = stabilizer.stabilize(previous.clone(), previous.clone());
    QCOMPARE(result.cols, 640);
    QCOMPARE(result.rows, 480);
    QCOMPARE(stabilizer.first_frame_state, 2);
    const cv::Vec3b top = result.at<cv::Vec3b>(0, 320);
    QVERIFY2(top[2] > 150 && top[0] < 100, "the first row shown is the first kept row (22)");

    cv::Mat expected;
    cv::resize(previous(cv::Range(22, 458), cv::Range(30, 610)), expected, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
    QVERIFY(cv::norm(result, expected, cv::NORM_L1) / double(result.total()) < 3.0);
}

void TestFrameStabilizer::still_camera_converges()
{
    // A camera that moved once by 6 px and then stays: the summed trajectory
    // stays at the shift and the filter converges towards it, so the
    // corrections shrink to nothing.
    FrameStabilizer stabilizer;
    const cv::Mat start = chequered(640, 480);
    const cv::Mat shifted = chequered(640, 480, 6, 0);
    stabilizer.stabilize(start.clone(), shifted.clone());
    QVERIFY(qAbs(stabilizer.trajectory_sum[1] - 6.0) < 0.5);
    double first_correction = 0;
    for (int i = 0; i < 60; ++i) {
        stabilizer.stabilize(shifted.clone(), shifted.clone());
        const double correction = qAbs(stabilizer.filtered_trajectory[1] - stabilizer.trajectory_sum[1]);
        if (i == 0)
            first_correction = correction;
    }
    QVERIFY(qAbs(stabilizer.trajectory_sum[1] - 6.0) < 0.5);
    const double last_correction = qAbs(stabilizer.filtered_trajectory[1] - stabilizer.trajectory_sum[1]);
    QVERIFY2(first_correction > 1.0, qPrintable(QString::number(first_correction)));
    QVERIFY2(last_correction < 0.2 * first_correction, qPrintable(QString::number(last_correction)));
}

QTEST_APPLESS_MAIN(TestFrameStabilizer)
#include "test_frame_stabilizer.moc"
