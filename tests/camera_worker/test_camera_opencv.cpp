// The OpenCV-captured camera kinds: recognition among the system cameras
// (a fake list, and the Linux provider on a fake sysfs tree), frames read
// from a fixture MJPEG video, resolutions, freezing, one frame in flight, a
// camera that goes away, and snapshots.

#include "camera_recognition.h"
#include "camera_worker_fixture.h"
#include "globals.h"
#include "linux_video_devices.h"
#include "video_capture_factory.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <atomic>
#include <mutex>

namespace {

// Frames are kept tiny, and their size matches none of the 640x480 or 2592x1944 settings used
// below, so a 64x48 picture shows it came straight from the fixture and was not resized.
constexpr int fixture_width = 64;
constexpr int fixture_height = 48;

// A short MJPEG AVI written with OpenCV's own encoder: no codec library needed.
QString write_fixture_video(const QString &folder, int frames)
{
    // Path returned to the caller; the writer is a local, so its destructor closes the AVI before
    // anyone opens it for reading.
    const QString path = QDir(folder).filePath(QStringLiteral("fixture.avi"));
    cv::VideoWriter writer(path.toStdString(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 20,
                           cv::Size(fixture_width, fixture_height));
    for (int i = 0; i < frames; ++i) {
        // The colour is in OpenCV's blue, green, red order: frame 0 is 40, 120, 200 and frame 10
        // is 140, 120, 150. Values saturate to a byte, so blue stays at 255 from frame 22 and red
        // at 0 from frame 40.
        cv::Mat frame(fixture_height, fixture_width, CV_8UC3, cv::Scalar(40 + i * 10, 120, 200 - i * 5));
        // The white square moves one pixel right per frame and covers rows 4 to 15 only. Tests
        // that sample row 40 therefore always read the plain background.
        cv::rectangle(frame, cv::Rect(i, 4, 12, 12), cv::Scalar(255, 255, 255), cv::FILLED);
        writer.write(frame);
    }
    return path;
}

// Shared by the test, the factory and every capture it opens. The mutex guards the two vectors,
// while the atomics let the test thread change the device's behaviour during a run without taking
// the lock.
struct capture_log
{
    std::mutex mutex;
    // Device indexes in the order they were asked for, including attempts where the video did not
    // open.
    std::vector<int> opened;
    // Every property and value passed to set(), in call order. Tests compare the whole list, so an
    // extra, missing or reordered call fails them.
    std::vector<std::pair<int, double>> settings;
    // While true, read() fails at once without consuming a frame of the video, so reading can
    // later resume where it stopped.
    std::atomic_bool reads_fail{false};
    // A device that delivers each size it is set to (else always the fixture's).
    std::atomic_bool offers_sizes{false};
    // Last size requested through set(). Zero means no request yet, in which case read() keeps the
    // fixture's own size even when offers_sizes is on.
    std::atomic_int width{0};
    std::atomic_int height{0};
};

// A capture reading the fixture that remembers what it was told to set.
class fixture_capture : public cv::VideoCapture
{
public:
    fixture_capture(const QString &path, std::shared_ptr<capture_log> log)
        : cv::VideoCapture(path.toStdString(), cv::CAP_OPENCV_MJPEG), log(std::move(log))
    {
    }
    // There are three outcomes: a forced failure, the fixture's frame as it is, or that frame
    // scaled to the requested size. With offers_sizes on and 2592x1944 set, a 64x48 frame is read
    // into a temporary and enlarged into the caller's image.
    bool read(cv::OutputArray image) override
    {
        if (log->reads_fail)
            return false;
        if (!log->offers_sizes || log->width <= 0 || log->height <= 0)
            return cv::VideoCapture::read(image);
        cv::Mat frame;
        if (!cv::VideoCapture::read(frame))
            return false;
        cv::resize(frame, image, cv::Size(log->width, log->height));
        return true;
    }
    // Records the request and reports success for any property, without passing it to the real
    // capture. The size is remembered even while offers_sizes is off; read() decides whether to
    // honour it. This models a device that accepts a resolution yet goes on delivering its own.
    bool set(int property, double value) override
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->settings.emplace_back(property, value);
        if (property == cv::CAP_PROP_FRAME_WIDTH)
            log->width = int(value);
        if (property == cv::CAP_PROP_FRAME_HEIGHT)
            log->height = int(value);
        return true;
    }

private:
    std::shared_ptr<capture_log> log;
};

class fixture_factory : public video_capture_factory
{
public:
    fixture_factory(QString path, std::shared_ptr<capture_log> log) : path(std::move(path)), log(std::move(log)) {}
    // Every index opens the same video, so the recorded number is the only evidence of which
    // device was chosen. Each call builds a new capture that starts again at the first frame,
    // which is what lets a camera that ran out of frames come back. Null is returned when the
    // video cannot be opened.
    std::unique_ptr<cv::VideoCapture> open(int device_index) override
    {
        {
            // The inner block limits the lock to the vector, so the file is opened without holding
            // the mutex.
            std::lock_guard<std::mutex> lock(log->mutex);
            log->opened.push_back(device_index);
        }
        auto capture = std::make_unique<fixture_capture>(path, log);
        if (!capture->isOpened())
            return nullptr;
        return capture;
    }

private:
    QString path;
    std::shared_ptr<capture_log> log;
};

system_camera listed(const QString &description, const QString &path, int index)
{
    system_camera c;
    c.description = description;
    c.device_path = path;
    c.device_index = index;
    return c;
}

// Depends on the global data folder. The test that writes this profile and the cleanup in init()
// must use the same path, or settings would leak from one test into the next.
QString profile_path()
{
    return QDir(data_folder_path).filePath(QStringLiteral("camprofiles/lastModified.tci"));
}

// Creates the parent folders too, so writing an attribute also makes the node's directory. The
// trailing newline matches how sysfs attributes read. A failed QVERIFY returns from this helper
// only; the calling test carries on, already marked as failed.
void write_text(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8() + "\n");
}

} // namespace

// Lets the list travel as a QVariant, which is how QTest stores the values of a data column.
Q_DECLARE_METATYPE(QList<system_camera>)

class test_camera_opencv : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Path of the 400-frame video, written once in initTestCase() and used by all workers made
    // through worker_with().
    QString video;
    // Replaced before each test. A worker made by worker_with() shares the object that was current
    // when it was created.
    std::shared_ptr<capture_log> log;

    // Builds a worker fixture on a fake camera list and the fixture video. The callback captures
    // both shared pointers by value, so the fakes outlive this function's locals. The factory
    // receives the current log, which init() must already have created.
    std::unique_ptr<camera_worker_fixture> worker_with(const QList<system_camera> &cameras,
                                                       camera::timer_intervals intervals = fast_intervals())
    {
        auto cams = std::make_shared<fake_camera_list>(cameras);
        auto factory = std::make_shared<fixture_factory>(video, log);
        return std::make_unique<camera_worker_fixture>(0, intervals, [cams, factory](camera *w) {
            w->set_system_cameras(cams);
            w->set_capture_factory(factory);
        });
    }

    // Returns a copy made under the lock, so the comparison and any failure message work on a list
    // the worker can no longer change.
    std::vector<std::pair<int, double>> settings_made()
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->settings;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        video = write_fixture_video(folder.path(), 400);
        // Opens the video once up front. If this OpenCV cannot read it, the run stops here with a
        // clear cause instead of each camera test timing out while waiting for a state report.
        cv::VideoCapture check(video.toStdString(), cv::CAP_OPENCV_MJPEG);
        QVERIFY(check.isOpened());
    }

    // Runs before every test and every data row. A new log clears the recorded calls and flags,
    // and removing the profile discards the resolution index that
    // ticks_hand_out_frames_one_at_a_time() writes.
    void init()
    {
        log = std::make_shared<capture_log>();
        QFile::remove(profile_path());
    }

    void usb_ids_come_from_the_device_path()
    {
        // An id is the four characters right after its marker: here "vid_" takes positions 4 to 7,
        // so the vendor id is positions 8 to 11, "1bcf".
        const QString path = QStringLiteral("usb#vid_1bcf&pid_2cdd#/dev/video3");
        QCOMPARE(usb_id_after(path, QStringLiteral("vid_")), QStringLiteral("1bcf"));
        QCOMPARE(usb_id_after(path, QStringLiteral("pid_")), QStringLiteral("2cdd"));
        // No marker: the four characters from position 3.
        QCOMPARE(usb_id_after(QStringLiteral("/dev/video0"), QStringLiteral("pid_")), QStringLiteral("v/vi"));
    }

    void cameras_are_recognised_data()
    {
        // The kind travels as an int and is cast back to camera_type in the test. In rows with
        // found set to false, the name and index are fillers that the test never compares.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<system_camera>>("cameras");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        // Listed first in several rows, so code that simply took the first camera, or index 0,
        // would fail them.
        const system_camera webcam = listed("USB Camera", "usb#vid_046d&pid_0825#/dev/video0", 0);
        QTest::newRow("description, opened as its own device, not the webcam's")
            << int(camera_dm) << QList<system_camera>{webcam, listed("Digital Microscope", "/dev/video4", 4)} << true
            << "/dev/video4" << 4;
        // Both entries match equally well, so list order decides: index 2 is expected, not 6.
        QTest::newRow("the first of two decides")
            << int(camera_dm)
            << QList<system_camera>{listed("Digital Microscope", "/dev/video2", 2),
                                    listed("Digital Microscope", "/dev/video6", 6)}
            << true << "/dev/video2" << 2;
        QTest::newRow("zenit") << int(camera_zenit) << QList<system_camera>{listed("Zenit Camera", "/dev/video1", 1)}
                               << true << "/dev/video1" << 1;
        QTest::newRow("wireless") << int(camera_wireless_dm)
                                  << QList<system_camera>{listed("Wireless Digital Microscope", "/dev/video1", 1)}
                                  << true << "/dev/video1" << 1;
        // The kinds matched by USB ids report the camera's description as their name, while the
        // rows above, matched by description, expect the device path.
        QTest::newRow("otoscope by ids, its own index")
            << int(camera_otoscope)
            << QList<system_camera>{webcam, listed("Otoscope", "usb#vid_1bcf&pid_2cdd#/dev/video3", 3)} << true
            << "Otoscope" << 3;
        QTest::newRow("otoscope, other pair")
            << int(camera_otoscope) << QList<system_camera>{listed("Oto", "usb#vid_0c45&pid_62c0#/dev/video2", 2)}
            << true << "Oto" << 2;
        QTest::newRow("hdmi") << int(camera_hdmi)
                              << QList<system_camera>{listed("HDMI grabber", "usb#vid_534d&pid_0021#/dev/video5", 5)}
                              << true << "HDMI grabber" << 5;
        QTest::newRow("sg") << int(camera_sg)
                            << QList<system_camera>{listed("SG", "usb#vid_0603&pid_8612#/dev/video0", 0)} << true
                            << "SG" << 0;
        // The lower-case pair 534d and 2109 is accepted as HDMI in real_frame_intervals(), so
        // letter case is the only reason this one is refused.
        QTest::newRow("ids are case-sensitive")
            << int(camera_hdmi) << QList<system_camera>{listed("HDMI", "usb#VID_534D&PID_2109#/dev/video0", 0)}
            << false << "" << 0;
        // The description alone is not enough for a kind matched by ids: this path carries neither
        // marker.
        QTest::newRow("no marker") << int(camera_otoscope) << QList<system_camera>{listed("Otoscope", "/dev/video0", 0)}
                                   << false << "" << 0;
        QTest::newRow("wrong description") << int(camera_zenit) << QList<system_camera>{webcam} << false << "" << 0;
    }

    void cameras_are_recognised()
    {
        QFETCH(int, kind);
        QFETCH(QList<system_camera>, cameras);
        const recognised_camera match = recognise_opencv_camera(camera_type(kind), cameras);
        QTEST(match.found, "found");
        // Without a match, name and index have no agreed value, so they are compared only for a
        // hit.
        if (match.found) {
            QTEST(match.name, "name");
            QTEST(match.device_index, "index");
        }
    }

    void linux_devices_are_listed_from_sysfs()
    {
        QTemporaryDir sys;
        const QString usb = sys.filePath("devices/usb1/1-1");
        write_text(usb + "/idVendor", "1bcf");
        write_text(usb + "/idProduct", "2cdd");
        // The ids live in the USB device's folder, while the video nodes link to the interface
        // folder one level below. The provider has to follow the link and look in the parent to
        // find them.
        QDir().mkpath(usb + "/1-1:1.0");
        const QString v4l = sys.filePath("class/video4linux");
        // One physical camera with two nodes: video0 gets index 0 and video1 gets index 1. Only
        // the node with index 0 should be listed.
        for (int n : {0, 1}) {
            const QString node = v4l + QStringLiteral("/video%1").arg(n);
            write_text(node + "/name", "Otoscope");
            write_text(node + "/index", QString::number(n));
            // The link goes inside the node's folder, which exists only because write_text() has
            // just created it, so this must come after those calls.
            QVERIFY(QFile::link(usb + "/1-1:1.0", node + "/device"));
        }
        // A node with no device link has no USB ids. It must still be listed, with the plain
        // device path and no id markers.
        write_text(v4l + "/video2/name", "Virtual camera");
        write_text(v4l + "/video2/index", "0");
        write_text(v4l + "/other/name", "not a video node");

        const linux_video_devices devices(v4l, sys.filePath("dev"));
        const QList<system_camera> found = devices.cameras();
        QCOMPARE(found.size(), 2); // the metadata node video1 is no capture device
        QCOMPARE(found.at(0).description, QStringLiteral("Otoscope"));
        QCOMPARE(found.at(0).device_index, 0);
        QCOMPARE(usb_id_after(found.at(0).device_path, "vid_"), QStringLiteral("1bcf"));
        QCOMPARE(usb_id_after(found.at(0).device_path, "pid_"), QStringLiteral("2cdd"));
        // The device index is the number in the node's name, not the position in the list: the
        // second entry is video2, so 2 is expected.
        QCOMPARE(found.at(1).device_index, 2);
        QCOMPARE(found.at(1).device_path, sys.filePath("dev") + "/video2");
        const recognised_camera match = recognise_opencv_camera(camera_otoscope, found);
        QVERIFY(match.found);
        QCOMPARE(match.device_index, 0);
    }

    void real_frame_intervals()
    {
        auto intervals = fast_intervals();
        // The two frame intervals must differ from each other, since the timer in use is
        // recognised by its interval alone.
        intervals.frame = 50;
        intervals.hdmi_frame = 33;
        intervals.kind_gate = 100;
        auto f = worker_with({listed("Zenit Camera", "/dev/video0", 0),
                              listed("HDMI", "usb#vid_534d&pid_2109#/dev/video1", 1)},
                             intervals);
        // Looks for the running frame timer among the worker's child timers, on the worker's side
        // through run(). The result is written through a reference to a local, so this relies on
        // run() not returning before the callback has finished. It yields -1 if no active timer
        // has either interval.
        const auto frame_timer_interval = [&f] {
            int interval = -1;
            f->run([&interval](camera *w) {
                for (QTimer *t : w->findChildren<QTimer *>()) {
                    if (t->isActive() && (t->interval() == 50 || t->interval() == 33))
                        interval = t->interval();
                }
            });
            return interval;
        };
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video0,0)"), 5000);
        QCOMPARE(frame_timer_interval(), 50);
        // Waits longer than the 100 given as kind_gate before choosing a second kind.
        QTest::qWait(150);
        f->choose(camera_hdmi);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,HDMI,0)"), 5000);
        QCOMPARE(frame_timer_interval(), 33);
    }

    void ticks_hand_out_frames_one_at_a_time()
    {
        {
            // The inner block matters: the QSettings destructor writes the profile to disk, so the
            // file is complete before the worker is created.
            QDir().mkpath(QFileInfo(profile_path()).path());
            QSettings profile(profile_path(), QSettings::IniFormat);
            profile.setValue("cam_settings/video_resolution_index_zenit", 1);
        }
        auto f = worker_with({listed("USB Camera", "/dev/video0", 0), listed("Zenit Camera", "/dev/video5", 5)});
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video5,0)"), 5000);
        // Both indexes go out as 0 whatever the profile holds.
        QVERIFY(f->reports->log.contains("list(2,0,0)"));
        // Position in this list is what the resolution index means elsewhere: 0 is 640x480 and 1
        // is 2592x1944.
        QCOMPARE(f->reports->resolutions, (QVector<QSize>{{640, 480}, {2592, 1944}}));
        {
            std::lock_guard<std::mutex> lock(log->mutex);
            // The Zenit's own device, not the webcam listed before it.
            QCOMPARE(log->opened, std::vector<int>{5});
        }
        QTRY_COMPARE(f->reports->frames.size(), 1);
        // Without a confirmation no other frame follows, tick after tick.
        QTest::qWait(150);
        QCOMPARE(f->reports->frames.size(), 1);
        QCOMPARE(f->reports->frames.first().size(), QSize(fixture_width, fixture_height));
        QCOMPARE(f->reports->frames.first().format(), QImage::Format_RGB32);
        const cv::Mat &image = f->reports->mats.first();
        QCOMPARE(image.type(), CV_8UC3);
        QCOMPARE(image.cols, fixture_width);
        // The matrix is RGB: the same colours as the picture.
        const cv::Vec3b rgb = image.at<cv::Vec3b>(40, 40);
        const QRgb shown = f->reports->frames.first().pixel(40, 40);
        QCOMPARE(int(rgb[0]), qRed(shown));
        QCOMPARE(int(rgb[2]), qBlue(shown));
        // Each confirmation must bring a further frame, so the total goes to 2, 3 and then 4.
        for (int i = 0; i < 3; ++i) {
            f->confirm();
            QTRY_COMPARE(f->reports->frames.size(), 2 + i);
        }
    }

    void a_held_matrix_keeps_its_frame()
    {
        // The matrices sent with the frames are written again once nobody
        // holds them: one a receiver keeps must not turn into a later frame
        // while the others come and go.
        auto f = worker_with({listed("Zenit Camera", "/dev/video0", 0)});
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video0,0)"), 5000);
        QTRY_COMPARE(f->reports->mats.size(), 1);
        // Taking the matrix out of the list leaves this copy as the test's only hold on its
        // pixels. Copying a cv::Mat shares the data, so the clone is needed as an independent
        // reference to compare with.
        const cv::Mat held = f->reports->mats.takeFirst();
        const cv::Mat as_received = held.clone();
        for (int i = 0; i < 6; ++i) {
            f->reports->frames.clear();
            f->confirm();
            QTRY_COMPARE(f->reports->mats.size(), 1);
            // Every frame of the fixture differs, so an overwrite would show.
            QVERIFY(cv::norm(f->reports->mats.first(), as_received, cv::NORM_INF) > 0);
            // Drops the test's hold on the newer matrix so that its memory may be reused in the
            // next round, the situation this test is about.
            f->reports->mats.clear();
        }
        QCOMPARE(cv::norm(held, as_received, cv::NORM_INF), 0.0);
    }

    void resolution_sets_size_and_mjpg()
    {
        auto f = worker_with({listed("Zenit Camera", "/dev/video0", 0)});
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video0,0)"), 5000);
        f->run([](camera *w) { w->set_frame_resolution(1); });
        QTRY_VERIFY(f->reports->log.contains("video(2592x1944)"));
        // The FOURCC value is 'M', 'J', 'P', 'G' packed with the first letter in the lowest byte:
        // 77 + 74*256 + 80*65536 + 71*16777216 = 1196444237. As the whole list is compared, this
        // also shows that opening the camera set nothing.
        const std::vector<std::pair<int, double>> expected = {
            {cv::CAP_PROP_FRAME_WIDTH, 2592}, {cv::CAP_PROP_FRAME_HEIGHT, 1944}, {cv::CAP_PROP_FOURCC, 1196444237}};
        QCOMPARE(settings_made(), expected);
    }

    void freezing_stops_reading()
    {
        auto f = worker_with({listed("Oto", "usb#vid_1bcf&pid_2b95#/dev/video2", 2)});
        f->choose(camera_otoscope);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,Oto,0)"), 5000);
        QTRY_COMPARE(f->reports->frames.size(), 1);
        // The frame is confirmed while frozen, so its absence during the wait is due to the freeze
        // and not to an outstanding confirmation. That confirmation still counts after unfreezing:
        // the second frame arrives without another one.
        f->run([](camera *w) {
            w->change_cam_is_freeze_value();
            w->confirm_frame_procceed();
        });
        QTest::qWait(150);
        QCOMPARE(f->reports->frames.size(), 1);
        f->run([](camera *w) { w->change_cam_is_freeze_value(); });
        QTRY_COMPARE(f->reports->frames.size(), 2);
        QCOMPARE(f->reports->log.filter("freeze("), (QStringList{"freeze(1)", "freeze(0)"}));
    }

    void lost_camera_is_released_and_reopened()
    {
        // Declared before the worker fixture, so it is destroyed after it: the video must stay on
        // disk for as long as the worker may reopen it.
        QTemporaryDir short_folder;
        const QString short_video = write_fixture_video(short_folder.path(), 6);
        auto cams = std::make_shared<fake_camera_list>(QList<system_camera>{listed("Zenit Camera", "/dev/video0", 0)});
        auto factory = std::make_shared<fixture_factory>(short_video, log);
        camera_worker_fixture f(0, fast_intervals(), [cams, factory](camera *w) {
            w->set_system_cameras(cams);
            w->set_capture_factory(factory);
        });
        f.choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains("state(1,/dev/video0,0)"), 5000);
        // The video ends: reads fail from now on, as from an unplugged camera.
        for (int i = 0; i < 8; ++i) {
            // Eight confirmations against six frames are enough to run past the end of the video.
            f.confirm();
            QTest::qWait(25);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->log.contains("state(0,/dev/video0,0)"), 5000);
        // The first report stays in the log, so a second one proves the reopening. At least two is
        // asked for because the reopened video ends as well and the cycle may repeat.
        QTRY_VERIFY_WITH_TIMEOUT(f.reports->count_of("state(1,/dev/video0,0)") >= 2, 5000);
        // Declared after the fixture, so the lock is released before the worker is torn down. The
        // worker's calls to open() and set() need the same mutex.
        std::lock_guard<std::mutex> lock(log->mutex);
        QVERIFY(log->opened.size() >= 2);
    }

    void snapshots_at_the_photo_size_where_offered_data()
    {
        QTest::addColumn<bool>("offers_sizes");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("switched");
        QTest::newRow("device offers the photo size") << true << false << QSize(2592, 1944) << true;
        // The size is requested even though it is not honoured, so the setting calls are expected
        // here too; only the picture falls back to 64x48.
        QTest::newRow("device keeps its size: the last frame") << false << false << QSize(fixture_width, fixture_height)
                                                               << true;
        // The device could deliver the large size, but a frozen picture must be the one on screen,
        // so no setting may be touched.
        QTest::newRow("frozen on purpose: the frozen frame") << true << true << QSize(fixture_width, fixture_height)
                                                             << false;
    }

    void snapshots_at_the_photo_size_where_offered()
    {
        QFETCH(bool, offers_sizes);
        QFETCH(bool, frozen);
        QFETCH(QSize, size);
        QFETCH(bool, switched);
        auto f = worker_with({listed("Zenit Camera", "/dev/video0", 0)});
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video0,0)"), 5000);
        QTRY_VERIFY(!f->reports->frames.isEmpty());
        // Switched on only after the first frame has arrived, so the frame already held is 64x48
        // and a 2592x1944 picture must come from a new read.
        log->offers_sizes = offers_sizes;
        f->run([frozen](camera *w) {
            if (frozen)
                w->change_cam_is_freeze_value();
            w->set_snap_resolution(1);
            w->make_snap();
        });
        QTRY_VERIFY(!f->reports->snaps.isEmpty());
        QCOMPARE(f->reports->snaps.last().size(), size);
        QCOMPARE(f->reports->snap_infos.last(), QStringLiteral("Камера: Zenit\n"));
        // Switched to the photo size and back to the video size and format.
        const std::vector<std::pair<int, double>> expected =
            switched ? std::vector<std::pair<int, double>>{{cv::CAP_PROP_FRAME_WIDTH, 2592},
                                                           {cv::CAP_PROP_FRAME_HEIGHT, 1944},
                                                           {cv::CAP_PROP_FRAME_WIDTH, 640},
                                                           {cv::CAP_PROP_FRAME_HEIGHT, 480},
                                                           {cv::CAP_PROP_FOURCC, 1196444237}}
                     : std::vector<std::pair<int, double>>{};
        // Compared as soon as the picture has arrived, so the return to the video settings must
        // already be recorded by then.
        QCOMPARE(settings_made(), expected);
    }

    void snapshots_take_the_last_frame()
    {
        auto f = worker_with({listed("Zenit Camera", "/dev/video0", 0)});
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video0,0)"), 5000);
        QTRY_VERIFY(!f->reports->frames.isEmpty());
        f->run([](camera *w) {
            w->change_cam_is_freeze_value();
            w->make_snap();
        });
        QTRY_VERIFY(!f->reports->snaps.isEmpty());
        QCOMPARE(f->reports->snaps.last().size(), QSize(fixture_width, fixture_height));

        // The red-level filter recolours the frame but not the matrix sent with it.
        f->run([](camera *w) {
            w->change_cam_is_freeze_value();
            w->setRedFilterValue(650);
            w->change_cam_red_filter_value();
        });
        QTRY_VERIFY(f->reports->log.contains("red(1)"));
        // Counted after the red filter is reported on, so the next frame to arrive was made with
        // the filter active.
        const int before = f->reports->frames.size();
        f->confirm();
        QTRY_VERIFY(f->reports->frames.size() > before);
        const QImage filtered = f->reports->frames.last();
        const cv::Mat plain = f->reports->mats.last();
        const cv::Vec3b rgb = plain.at<cv::Vec3b>(40, 40);
        const QRgb shown = filtered.pixel(40, 40);
        // A difference in one channel is enough; the test does not fix what colour the filter
        // produces.
        QVERIFY(int(rgb[0]) != qRed(shown) || int(rgb[1]) != qGreen(shown) || int(rgb[2]) != qBlue(shown));
    }

    // Two presses as the camera stalls: the frame read last makes one
    // picture at most, and the other press is told rather than given the
    // same frame again.
    void one_frame_makes_one_picture()
    {
        auto f = worker_with({listed("Zenit Camera", "/dev/video0", 0)});
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video0,0)"), 5000);
        QTRY_VERIFY(!f->reports->frames.isEmpty());
        QStringList notices;
        QObject receiver;
        // The queued connection runs the lambda in the thread of the receiver, which is the
        // test's, so the list is never touched from the worker's thread.
        QVERIFY(connect(
            f->worker, &camera::send_camera_notice, &receiver, [&notices](const QString &text) { notices << text; },
            Qt::QueuedConnection));
        // Failing reads and both presses are set up in one call on the worker, so no timer tick
        // can read a new frame between the two presses.
        f->run([this](camera *w) {
            log->reads_fail = true;
            w->make_snap();
            w->make_snap();
        });
        // Told after any picture: both come from the worker's thread in order.
        QTRY_VERIFY(!notices.isEmpty());
        QVERIFY(notices.first().startsWith(QStringLiteral("Снимок не сделан")));
        QVERIFY2(f->reports->snaps.size() <= 1, qPrintable(QString::number(f->reports->snaps.size())));
        log->reads_fail = false;
    }

    void snapshot_before_any_frame_sends_nothing()
    {
        // Set before the worker exists, so not even the first read can succeed. Opening does not
        // depend on reading, hence the camera is still reported as present.
        log->reads_fail = true;
        auto f = worker_with({listed("Zenit Camera", "/dev/video0", 0)});
        f->choose(camera_zenit);
        QTRY_VERIFY_WITH_TIMEOUT(f->reports->log.contains("state(1,/dev/video0,0)"), 5000);
        f->run([](camera *w) { w->make_snap(); });
        // An absence can only be checked by waiting: this gives a wrongly sent picture time to
        // arrive before the lists are inspected.
        QTest::qWait(60);
        QVERIFY(f->reports->snaps.isEmpty());
        QVERIFY(f->reports->frames.isEmpty());
    }
};

// Runs on a plain core application, with no display needed. Its event loop is what delivers the
// queued signals while the QTRY macros and qWait() are waiting.
QTEST_GUILESS_MAIN(test_camera_opencv)
#include "test_camera_opencv.moc"
