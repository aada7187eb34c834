// The recording's file: its unique, exclusively created name, the frame size
// taken from the real frames, frames of another size scaled to it, and what
// a player reads back.

#include "video_recorder.h"
#include "video_recorder_thread.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <opencv2/videoio.hpp>

namespace {

QImage frame(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

} // namespace

class TestVideoRecorder : public QObject
{
    Q_OBJECT

private slots:
    void even_size_data();
    void even_size();
    void recording_reads_back();
    void two_recordings_in_one_second_keep_their_files();
    void unwritable_folder_starts_nothing();
    void thread_writes_every_accepted_frame();
};

void TestVideoRecorder::even_size_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("writer");
    QTest::newRow("even") << QSize(1920, 1080) << QSize(1920, 1080);
    QTest::newRow("odd") << QSize(641, 481) << QSize(640, 480);
    QTest::newRow("tiny") << QSize(1, 1) << QSize(2, 2);
}

void TestVideoRecorder::even_size()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, writer);
    QCOMPARE(VideoRecorder::even_size(frame), writer);
}

void TestVideoRecorder::recording_reads_back()
{
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("video_tmp"));
    VideoRecorder recorder;
    QVERIFY(recorder.start(folder, 20, frame(321, 241, Qt::green)));
    QVERIFY(recorder.is_recording());
    QCOMPARE(recorder.frame_size(), QSize(320, 240));
    QVERIFY(recorder.file_path().startsWith(folder + QStringLiteral("/video_")));
    QVERIFY(recorder.file_path().endsWith(QStringLiteral(".mp4")));
    for (int i = 0; i < 20; ++i)
        QVERIFY(recorder.write(frame(321, 241, Qt::green)));
    // A frame of another size (a resolution change meanwhile) is scaled.
    QVERIFY(recorder.write(frame(640, 480, Qt::green)));
    QCOMPARE(recorder.finish(), 21);
    QVERIFY(!recorder.write(frame(321, 241, Qt::green)));

    cv::VideoCapture capture(recorder.file_path().toStdString());
    QVERIFY(capture.isOpened());
    const int fourcc = int(capture.get(cv::CAP_PROP_FOURCC));
    QCOMPARE(fourcc, cv::VideoWriter::fourcc('m', 'p', '4', 'v'));
    QCOMPARE(qRound(capture.get(cv::CAP_PROP_FPS)), 20);
    QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_WIDTH)), 320);
    QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_HEIGHT)), 240);
    int frames = 0;
    cv::Mat read;
    while (capture.read(read)) {
        ++frames;
        // Green stays green (the writer got BGR).
        const cv::Vec3b pixel = read.at<cv::Vec3b>(120, 160);
        QVERIFY2(pixel[1] > 200 && pixel[0] < 60 && pixel[2] < 60, qPrintable(QStringLiteral("%1 %2 %3").arg(pixel[0]).arg(pixel[1]).arg(pixel[2])));
    }
    QCOMPARE(frames, 21);
}

void TestVideoRecorder::two_recordings_in_one_second_keep_their_files()
{
    QTemporaryDir data;
    VideoRecorder first;
    VideoRecorder second;
    QVERIFY(first.start(data.path(), 20, frame(64, 48, Qt::red)));
    QVERIFY(second.start(data.path(), 20, frame(64, 48, Qt::blue)));
    QVERIFY(first.file_path() != second.file_path());
    first.write(frame(64, 48, Qt::red));
    second.write(frame(64, 48, Qt::blue));
    QCOMPARE(first.finish(), 1);
    QCOMPARE(second.finish(), 1);
    QVERIFY(QFileInfo(first.file_path()).size() > 0);
    QVERIFY(QFileInfo(second.file_path()).size() > 0);
}

void TestVideoRecorder::unwritable_folder_starts_nothing()
{
    QTemporaryDir data;
    QFile blocker(data.filePath(QStringLiteral("not_a_folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VideoRecorder recorder;
    QVERIFY(!recorder.start(blocker.fileName(), 20, frame(64, 48, Qt::red)));
    QVERIFY(!recorder.is_recording());
    QVERIFY(recorder.file_path().isEmpty());
    // No frame at all: nothing to size the writer by.
    QVERIFY(!recorder.start(data.path(), 20, QImage()));
    QCOMPARE(QDir(data.path()).entryList(QDir::Files), QStringList{QStringLiteral("not_a_folder")});
}

// The page's recorder writes in its own thread: every frame it accepted is in
// the file once finish() has returned, and nothing is accepted while stopped.
void TestVideoRecorder::thread_writes_every_accepted_frame()
{
    QTemporaryDir data;
    VideoRecorderThread recorder;
    QVERIFY(!recorder.write(frame(64, 48, Qt::green)));
    QVERIFY(recorder.start(data.path(), 20, frame(65, 49, Qt::green)));
    QVERIFY(recorder.is_recording());
    QVERIFY(recorder.file_path().startsWith(data.path() + QStringLiteral("/video_")));
    int accepted = 0;
    for (int i = 0; i < 40; ++i)
        accepted += recorder.write(frame(i % 2 ? 65 : 128, i % 2 ? 49 : 96, Qt::green)) ? 1 : 0;
    // The first frame always finds the thread idle; a later one that finds it
    // busy is dropped.
    QVERIFY(accepted >= 1);
    // Once the thread is idle again the next frame is taken.
    bool taken = false;
    QTRY_VERIFY(taken || (taken = recorder.write(frame(65, 49, Qt::green))));
    ++accepted;
    QCOMPARE(recorder.finish(), accepted);
    QCOMPARE(recorder.frames_written(), accepted);
    QVERIFY(!recorder.is_recording());
    QVERIFY(!recorder.write(frame(65, 49, Qt::green)));

    cv::VideoCapture capture(recorder.file_path().toStdString());
    QVERIFY(capture.isOpened());
    QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_WIDTH)), 64);
    int frames = 0;
    cv::Mat read;
    while (capture.read(read))
        ++frames;
    QCOMPARE(frames, accepted);
}

QTEST_MAIN(TestVideoRecorder)
#include "test_video_recorder.moc"
