// The recording's file: its unique, exclusively created name, the frame size
// taken from the real frames, frames of another size scaled to it, what a
// player reads back, a timeline as long as the time recorded, and a video
// that cannot be written whole never kept.

#include "helper_process.h"
#include "missing_tool.h"
#include "small_file_system.h"
#include "video_recorder.h"
#include "video_recorder_thread.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <opencv2/videoio.hpp>
#include <sys/resource.h>

namespace {

QImage frame(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

// The frames a player reads from path; -1 when it cannot open it.
int frames_played(const QString &path)
{
    cv::VideoCapture capture(path.toStdString(), cv::CAP_FFMPEG);
    if (!capture.isOpened())
        return -1;
    int frames = 0;
    cv::Mat read;
    while (capture.read(read))
        ++frames;
    return frames;
}

// The child process of killed_recording_plays_after_the_next_start: records
// into folder at the page's pace until it is killed.
int record_until_killed(int argc, char **argv, const QString &folder)
{
    QCoreApplication app(argc, argv);
    VideoRecorderThread recorder;
    if (!recorder.start(folder, 20, frame(160, 120, Qt::green)))
        return 2;
    QTimer ticks;
    int tick = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] { recorder.write(frame(160, 120, QColor::fromHsv((tick++ * 7) % 360, 255, 255))); });
    ticks.start(50);
    printf("%s\n", qPrintable(recorder.file_path()));
    fflush(stdout);
    return app.exec();
}

// Files a stopped recording and waits for the answer.
VideoRecordingOutcome file_and_wait(VideoRecorderThread &recorder, const QString &target)
{
    VideoRecordingOutcome answer;
    recorder.file(target, [&answer](const VideoRecordingOutcome &outcome) { answer = outcome; });
    recorder.wait_until_done();
    return answer;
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
    void writer_that_cannot_open_fails_the_recording();
    void thread_writes_every_accepted_frame();
    void slots_missed_repeat_the_frame_before();
    void duration_follows_the_time_recorded_data();
    void duration_follows_the_time_recorded();
    void failed_write_leaves_no_video();
    void killed_recording_plays_after_the_next_start();
    void full_disk_stops_the_recording_and_keeps_it_data();
    void full_disk_stops_the_recording_and_keeps_it();
    void no_room_starts_nothing();
    void copy_to_a_full_disk_keeps_the_video();
    void filing_answers_after_the_copy();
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

// The encoder opens after the name is claimed (in the writing thread): one
// that cannot open its file fails the recording with a reason, and nothing
// is written or left counted as a video.
void TestVideoRecorder::writer_that_cannot_open_fails_the_recording()
{
    QTemporaryDir data;
    VideoRecorder recorder;
    QVERIFY(recorder.claim(data.path(), 20, frame(64, 48, Qt::red)));
    const QString claimed = recorder.file_path();
    QVERIFY(QFile::exists(claimed));
    // A file where the folder of its pieces was: no encoder can open one.
    const QString pieces = VideoRecorder::pieces_folder(claimed);
    QVERIFY(QDir(pieces).removeRecursively());
    QVERIFY(QFile(pieces).open(QIODevice::WriteOnly));
    QVERIFY(!recorder.open_writer());
    QVERIFY(!QFile::exists(claimed));
    QVERIFY(!recorder.is_recording());
    QVERIFY(recorder.has_failed());
    QVERIFY(!recorder.write(frame(64, 48, Qt::red)));
    QCOMPARE(recorder.finish(), 0);
    QVERIFY(!recorder.is_whole());
}

// The page's recorder writes in its own thread: each frame it takes is in
// the finished file, in its place, and the slots between repeat it. The
// frames are read back from the file, not counted as handed over.
void TestVideoRecorder::thread_writes_every_accepted_frame()
{
    QTemporaryDir data;
    VideoRecorderThread recorder;
    QVERIFY(!recorder.write(frame(64, 48, Qt::green)));
    QVERIFY(recorder.start(data.path(), 20, frame(65, 49, Qt::green)));
    QVERIFY(recorder.is_recording());
    QVERIFY(recorder.file_path().startsWith(data.path() + QStringLiteral("/video_")));
    // Distinct colours, each of another size than the file's, handed one
    // at a time: the next only once the thread has written the one before
    // and the clock has moved on to a new slot.
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::white, Qt::black, Qt::yellow};
    QString handed;
    for (int i = 0; i < colours.size(); ++i) {
        const int before = recorder.frames_written();
        QVERIFY(recorder.write(frame(i % 2 ? 65 : 128, i % 2 ? 49 : 96, colours.at(i))));
        handed += QString::number(i);
        QTRY_VERIFY(recorder.frames_written() > before);
        QTest::qWait(60); // the page's pace: a new slot for the next frame
    }
    recorder.stop();
    QVERIFY(!recorder.is_recording());
    QVERIFY(!recorder.write(frame(65, 49, Qt::green)));
    const VideoRecordingOutcome outcome = file_and_wait(recorder, QString());
    QVERIFY(outcome.whole);
    QCOMPARE(outcome.file, outcome.temp_path);

    cv::VideoCapture capture(outcome.file.toStdString());
    QVERIFY(capture.isOpened());
    QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_WIDTH)), 64);
    QString played; // each frame's colour, a repeat folded into one
    int frames = 0;
    cv::Mat read;
    while (capture.read(read)) {
        ++frames;
        const cv::Vec3b pixel = read.at<cv::Vec3b>(24, 32);
        int nearest = -1;
        for (int c = 0; c < colours.size(); ++c) {
            const QColor &colour = colours.at(c);
            if (qAbs(pixel[2] - colour.red()) < 60 && qAbs(pixel[1] - colour.green()) < 60
                && qAbs(pixel[0] - colour.blue()) < 60)
                nearest = c;
        }
        const QString mark = nearest < 0 ? QStringLiteral("?") : QString::number(nearest);
        if (!played.endsWith(mark))
            played += mark;
    }
    QCOMPARE(played, handed);
    QCOMPARE(frames, outcome.frames);
}

void TestVideoRecorder::slots_missed_repeat_the_frame_before()
{
    QTemporaryDir data;
    VideoRecorder recorder;
    QVERIFY(recorder.start(data.path(), 20, frame(64, 48, Qt::red)));
    // The first frame also fills the slots before it.
    QVERIFY(recorder.write_at(frame(64, 48, Qt::red), 2));
    QCOMPARE(recorder.frames_written(), 3);
    QVERIFY(recorder.write_at(frame(64, 48, Qt::blue), 6));
    QCOMPARE(recorder.frames_written(), 7);
    // A slot already written takes no second frame.
    QVERIFY(!recorder.write_at(frame(64, 48, Qt::green), 6));
    recorder.pad_to(10);
    QCOMPARE(recorder.finish(), 10);
    QVERIFY(recorder.is_whole());

    cv::VideoCapture capture(recorder.file_path().toStdString());
    QVERIFY(capture.isOpened());
    QString colours;
    cv::Mat read;
    while (capture.read(read)) {
        const cv::Vec3b pixel = read.at<cv::Vec3b>(24, 32);
        colours += pixel[2] > 200 ? QLatin1Char('r') : pixel[0] > 200 ? QLatin1Char('b') : QLatin1Char('?');
    }
    QCOMPARE(colours, QStringLiteral("rrrrrrbbbb"));
}

// The file lasts as long as the recording did, at the smallest and the
// largest size a camera offers, whatever the machine's load lets the writer
// encode: the frames handed over are stamped with their time, the slots the
// writer could not fill repeat the frame before.
void TestVideoRecorder::duration_follows_the_time_recorded_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fps");
    QTest::newRow("648x486") << QSize(648, 486) << 20;
    QTest::newRow("2592x1944") << QSize(2592, 1944) << 20;
    QTest::newRow("hdmi 1920x1080") << QSize(1920, 1080) << 30;
}

void TestVideoRecorder::duration_follows_the_time_recorded()
{
    QFETCH(QSize, size);
    QFETCH(int, fps);
    QTemporaryDir data;
    VideoRecorderThread recorder;
    // Frames as the camera page hands them: its timer's ticks, each a
    // picture of its own.
    QImage pictures[2] = {QImage(size, QImage::Format_RGB32), QImage(size, QImage::Format_RGB32)};
    pictures[0].fill(QColor(200, 40, 40));
    pictures[1].fill(QColor(40, 40, 200));
    QElapsedTimer wall;
    QVERIFY(recorder.start(data.path(), fps, pictures[0]));
    wall.start();
    QTimer ticks;
    int tick = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] { recorder.write(pictures[++tick % 2]); });
    ticks.start(1000 / fps);
    QTest::qWait(2000);
    ticks.stop();
    recorder.stop();
    const double recorded = wall.nsecsElapsed() / 1e9;
    const VideoRecordingOutcome outcome = file_and_wait(recorder, QString());
    QVERIFY(outcome.whole);

    cv::VideoCapture capture(outcome.file.toStdString(), cv::CAP_FFMPEG);
    QVERIFY(capture.isOpened());
    QCOMPARE(qRound(capture.get(cv::CAP_PROP_FPS)), fps);
    QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_WIDTH)), size.width());
    const double played = capture.get(cv::CAP_PROP_FRAME_COUNT) / capture.get(cv::CAP_PROP_FPS);
    // Within 5 % or a frame, whichever is more.
    QVERIFY2(qAbs(played - recorded) <= qMax(0.05 * recorded, 1.0 / fps),
             qPrintable(QStringLiteral("played %1 s of %2 s recorded").arg(played).arg(recorded)));
}

// A write that fails (the file may not grow past a limit) leaves no video:
// the file is not whole, so it is removed and the reason kept.
void TestVideoRecorder::failed_write_leaves_no_video()
{
    QTemporaryDir data;
    VideoRecorder recorder;
    QVERIFY(recorder.start(data.path(), 20, noise_picture(640, 480, 0)));
    struct rlimit before;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 256 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 40; ++i)
        recorder.write(noise_picture(640, 480, i));
    recorder.finish();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!recorder.is_whole());
    QVERIFY(!recorder.failure().isEmpty());
    QVERIFY(!QFile::exists(recorder.file_path()));
}

// Killed while recording (kill -9), the program leaves the recording's
// closed pieces: the next start joins them into a video that plays up to a
// couple of seconds before the kill, and leaves nothing else behind.
void TestVideoRecorder::killed_recording_plays_after_the_next_start()
{
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("video_tmp"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_RECORDING_CHILD"), folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    const QString video = QString::fromLocal8Bit(first_output_line(child));
    QVERIFY2(!video.isEmpty(), "the recording child did not start");
    // Killed once the recording has closed two pieces and writes a third.
    const QString third = QDir(VideoRecorder::pieces_folder(video)).filePath(QStringLiteral("piece_00002.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(third).size() > 0, 60000);
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QList<VideoRecorder::Recovered> recovered = VideoRecorder::recover(folder);
    QCOMPARE(recovered.size(), 1);
    QCOMPARE(recovered.first().file, video);
    QVERIFY(recovered.first().cut_off);
    const int two_pieces = int(20 * 2 * VideoRecorder::piece_seconds);
    QVERIFY2(recovered.first().frames >= two_pieces, qPrintable(QString::number(recovered.first().frames)));
    QCOMPARE(frames_played(video), recovered.first().frames);
    cv::VideoCapture capture(video.toStdString(), cv::CAP_FFMPEG);
    QCOMPARE(int(capture.get(cv::CAP_PROP_FOURCC)), cv::VideoWriter::fourcc('m', 'p', '4', 'v'));
    QCOMPARE(qRound(capture.get(cv::CAP_PROP_FPS)), 20);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QFileInfo(video).fileName()});
    // Found once: a later start finds nothing more.
    QVERIFY(VideoRecorder::recover(folder).isEmpty());
}

// The disk of the video folder filling up while recording: the recording
// stops taking frames and says why, and what was recorded is kept as a
// video that plays. Filled by the recording itself, room is left to join
// it at once; filled from outside, the pieces stay and the next start
// joins them.
void TestVideoRecorder::full_disk_stops_the_recording_and_keeps_it_data()
{
    QTest::addColumn<bool>("filled_from_outside");
    QTest::newRow("by the recording") << false;
    QTest::newRow("from outside") << true;
}

void TestVideoRecorder::full_disk_stops_the_recording_and_keeps_it()
{
    QFETCH(bool, filled_from_outside);
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("video_tmp"));
    // Room for a few seconds of noise before the recording's own margin.
    SmallFileSystem disk(folder, 32);
    if (!disk.is_mounted())
        SKIP_OR_FAIL_UNDER_CI(disk.why_not_mounted());
    VideoRecorderThread recorder;
    QString reported;
    recorder.set_failure_handler([&](const QString &, const QString &reason) { reported = reason; });
    QVERIFY(recorder.start(folder, 20, noise_picture(640, 480, 0)));
    const QString temp = recorder.file_path();
    const QString first_piece = QDir(VideoRecorder::pieces_folder(temp)).filePath(QStringLiteral("piece_00001.mp4"));
    QElapsedTimer clock;
    clock.start();
    bool filled = false;
    for (int i = 0; reported.isEmpty() && clock.elapsed() < 60000; ++i) {
        recorder.write(noise_picture(640, 480, i));
        QTest::qWait(50);
        // From outside: once a piece is closed, the disk is filled at once.
        if (filled_from_outside && !filled && QFile::exists(first_piece))
            filled = disk.fill(2 * 1024 * 1024);
    }
    QVERIFY(!reported.isEmpty());
    QVERIFY(!filled_from_outside || filled);
    recorder.stop();
    const VideoRecordingOutcome outcome = file_and_wait(recorder, QString());
    QVERIFY(outcome.failure.startsWith(reported));
    if (filled_from_outside) {
        // No room for the join: the pieces wait for the next start.
        QVERIFY(!outcome.whole);
        QVERIFY(outcome.kept_in_pieces);
        QVERIFY(outcome.failure.contains(QStringLiteral("следующем запуске")));
        // Only the pieces wait: the next start tells them from a recording
        // the program's end cut off.
        QVERIFY(!QFileInfo::exists(temp));
        QVERIFY(QFileInfo::exists(VideoRecorder::pieces_folder(temp)));
        QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("filler"))));
        const QList<VideoRecorder::Recovered> recovered = VideoRecorder::recover(folder);
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().file, temp);
        QVERIFY(!recovered.first().cut_off);
        QVERIFY(recovered.first().frames >= int(20 * VideoRecorder::piece_seconds));
        QCOMPARE(frames_played(temp), recovered.first().frames);
        return;
    }
    QVERIFY(outcome.whole);
    QCOMPARE(outcome.file, temp);
    QCOMPARE(outcome.failure, reported);
    QVERIFY2(outcome.frames >= 20, qPrintable(QString::number(outcome.frames)));
    QCOMPARE(frames_played(temp), outcome.frames);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QFileInfo(temp).fileName()});
}

// No room for a recording at all: nothing starts, nothing is left.
void TestVideoRecorder::no_room_starts_nothing()
{
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("video_tmp"));
    SmallFileSystem disk(folder, 24);
    if (!disk.is_mounted())
        SKIP_OR_FAIL_UNDER_CI(disk.why_not_mounted());
    QVERIFY(disk.fill(2 * 1024 * 1024));
    VideoRecorderThread recorder;
    QVERIFY(!recorder.start(folder, 20, noise_picture(64, 48, 0)));
    QVERIFY(!recorder.start_failure().isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("filler")});
}

// The copy to the chosen place is whole or not made: a full disk there
// leaves no partial file, and the video stays in the temporary folder.
void TestVideoRecorder::copy_to_a_full_disk_keeps_the_video()
{
    QTemporaryDir data;
    const QString target_folder = data.filePath(QStringLiteral("target"));
    SmallFileSystem disk(target_folder, 2);
    if (!disk.is_mounted())
        SKIP_OR_FAIL_UNDER_CI(disk.why_not_mounted());
    QVERIFY(disk.fill(16 * 1024));
    VideoRecorderThread recorder;
    QVERIFY(recorder.start(data.filePath(QStringLiteral("video_tmp")), 20, noise_picture(320, 240, 0)));
    for (int i = 0; i < 10; ++i) {
        recorder.write(noise_picture(320, 240, i));
        QTest::qWait(50);
    }
    recorder.stop();
    const QString target = QDir(target_folder).filePath(QStringLiteral("приём.mp4"));
    const VideoRecordingOutcome outcome = file_and_wait(recorder, target);
    QVERIFY(outcome.whole);
    QVERIFY(outcome.copy_failed);
    QCOMPARE(outcome.file, outcome.temp_path);
    QVERIFY(QFileInfo(outcome.temp_path).size() > 16 * 1024);
    QCOMPARE(QDir(target_folder).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
}

// Stopping hands the finishing and the copy to the writing thread; the
// answer comes back in the calling thread after the copy, and the end of the
// program can wait for it.
void TestVideoRecorder::filing_answers_after_the_copy()
{
    QTemporaryDir data;
    VideoRecorderThread recorder;
    QVERIFY(recorder.start(data.filePath(QStringLiteral("video_tmp")), 20, frame(320, 240, Qt::green)));
    recorder.write(frame(320, 240, Qt::green));
    QTest::qWait(200);
    recorder.stop();
    const QString target = data.filePath(QStringLiteral("saved.mp4"));
    bool answered = false;
    QThread *answered_in = nullptr;
    qint64 size_at_answer = -1;
    recorder.file(target, [&](const VideoRecordingOutcome &outcome) {
        answered = true;
        answered_in = QThread::currentThread();
        size_at_answer = QFileInfo(outcome.file).size();
        QCOMPARE(outcome.file, target);
    });
    QVERIFY(!answered); // never within the call
    recorder.wait_until_done();
    QVERIFY(answered);
    QCOMPARE(answered_in, QThread::currentThread());
    QVERIFY(size_at_answer > 0);
    // Left for whoever files the copy: it goes once something names the copy.
    QVERIFY(QFile::exists(recorder.file_path()));
}

int main(int argc, char **argv)
{
    const QString child_folder = qEnvironmentVariable("ORVANTA_RECORDING_CHILD");
    if (!child_folder.isEmpty())
        return record_until_killed(argc, argv, child_folder);
    QApplication app(argc, argv);
    TestVideoRecorder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_video_recorder.moc"
