// The vendor SDK stand-ins on their own: enumeration, opening, delivery on
// their own threads, step mode, plugging, chosen failures and the call log.
// No Qt inside the simulators; this program also runs under ThreadSanitizer.

#include "sim_pattern.h"
#include "simulated_camera_env.h"
#include "toupcam.h"
#include "toupcam_sim.h"
#include "uvcsam.h"
#include "uvcsam_sim.h"

#include <QtTest>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using camera_sim::pixel_layout;

namespace {

// What a pull-mode callback saw: the counters of the frames it pulled.
struct toupcam_listener
{
    // Set before the stream is started, because the callback pulls its frames through this handle.
    HToupcam handle = nullptr;
    // Guards counters and events, which the delivery thread appends to while the test thread reads
    // them. The two atomics below are read without it.
    std::mutex mutex;
    std::vector<std::uint32_t> counters;
    std::vector<unsigned> events;
    // True from the callback's entry until its results are stored, so a test can ask right after a
    // stop whether a callback is still running.
    std::atomic_bool inside{false};
    // Counts image events that yielded no frame, whether the size query or the copy failed. Other
    // events leave it alone.
    std::atomic_int pull_failures{0};

    // Static because the SDK takes a plain function pointer; the listener comes back through
    // context, so it has to outlive the stream.
    static void callback(unsigned event, void *context)
    {
        auto *self = static_cast<toupcam_listener *>(context);
        self->inside = true;
        std::vector<std::uint8_t> pixels;
        std::uint32_t counter = 0;
        bool pulled = false;
        if (event == TOUPCAM_EVENT_IMAGE) {
            unsigned w = 0;
            unsigned h = 0;
            // With a null buffer the call only reports the frame's size. At 32 bits a pixel the
            // buffer then needs w * h * 4 bytes, so 160x120 takes 76800.
            if (Toupcam_PullImage(self->handle, nullptr, 32, &w, &h) >= 0) {
                pixels.resize(size_t(w) * h * 4);
                pulled = Toupcam_PullImage(self->handle, pixels.data(), 32, nullptr, nullptr) >= 0;
                if (pulled)
                    counter = camera_sim::read_frame_counter(pixels.data(), pixel_layout::bgra);
            }
            if (!pulled)
                ++self->pull_failures;
        }
        // Long enough that a stop that did not wait would be seen.
        std::this_thread::sleep_for(2ms);
        {
            // Locked only after the sleep, so seen() and seen_events() are not held up by it.
            // Every event is recorded, but a counter only when its frame was really pulled.
            std::lock_guard<std::mutex> lock(self->mutex);
            self->events.push_back(event);
            if (pulled)
                self->counters.push_back(counter);
        }
        // Cleared last: once a test reads false after a stop, this callback's results are already
        // in the vectors.
        self->inside = false;
    }

    // Returns a copy made under the lock, so the caller can compare it while callbacks go on
    // appending.
    std::vector<std::uint32_t> seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return counters;
    }
    std::vector<unsigned> seen_events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

// The push-style counterpart of the listener above: the camera writes each frame into a buffer
// handed over at start, and the callback reads the counter straight from it without pulling. The
// listener must therefore stay alive until the camera is closed.
struct uvcsam_listener
{
    // Room for one 640x480 frame of 4 bytes a pixel, 1228800 bytes. A test with a larger camera
    // has to pick a smaller resolution before it starts the stream.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(size_t(640) * 480 * 4);
    // Has to match the layout the device was made with, since the counter is decoded from the
    // colour channels in this order.
    pixel_layout layout = pixel_layout::rgba;
    std::mutex mutex;
    std::vector<std::uint32_t> counters;
    // One entry per callback, holding the whole event mask, which can combine several flags.
    std::vector<unsigned> bits;

    static void callback(unsigned event, void *context)
    {
        auto *self = static_cast<uvcsam_listener *>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        // The event is a set of bits, so the image flag is tested with & and not ==. An image
        // arriving together with an exposure change still counts as a frame.
        self->bits.push_back(event);
        if (event & UVCSAM_EVENT_IMAGE)
            self->counters.push_back(camera_sim::read_frame_counter(self->buffer.data(), self->layout));
    }
    std::vector<unsigned> seen_bits()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bits;
    }
    std::vector<std::uint32_t> seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return counters;
    }
};

// Copies the text up to its terminating zero, so that comparisons look at characters and not at
// pointers.
std::u16string name_of(const char16_t *text)
{
    return std::u16string(text);
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for its namesake.
// The streaming tests share an order: add a device, choose step mode or failures, open, start,
// wait for deliveries, close, then check what the listener recorded.
class test_camera_sim : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row. The simulators' state is
    // global, and checks such as the number of logged opens or delivered frames count from this
    // reset.
    void init()
    {
        toupcam_sim::reset();
        uvcsam_sim::reset();
    }

    void environment_names_a_camera_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<double>>("faults"); // glitch, stall, error; -1 when not asked for
        const QList<double> none{-1, -1, -1};
        // Without a size the family's own default applies, 2592x1944 here and 3840x2160 for scmcam
        // below.
        QTest::newRow("touptek default") << "touptek" << "touptek" << 2592 << 1944 << none;
        QTest::newRow("touptek sized") << "touptek:1280x960" << "touptek" << 1280 << 960 << none;
        // Odd sizes are rounded down to even ones: 641x481 becomes 640x480.
        QTest::newRow("odd size made even") << "uvcsam:641x481" << "uvcsam" << 640 << 480 << none;
        QTest::newRow("scmcam default") << "scmcam" << "scmcam" << 3840 << 2160 << none;
        // One unreadable part rejects the whole value. The result is an empty family and a zero
        // size, not the family's default; the unknown and malformed faults further down behave the
        // same way.
        QTest::newRow("unreadable size") << "touptek:big" << "" << 0 << 0 << none;
        QTest::newRow("unknown family") << "webcam" << "" << 0 << 0 << none;
        QTest::newRow("empty") << "" << "" << 0 << 0 << none;
        QTest::newRow("faults after the size") << "touptek:1280x960,glitch=10,stall=2.5" << "touptek" << 1280 << 960
                                               << QList<double>{10, 2.5, -1};
        // Zero is a valid time and stays distinct from -1, which marks a fault that was not asked
        // for. That is why a negative time in the input is refused.
        QTest::newRow("a fault without a size") << "uvcsam,error=0" << "uvcsam" << 2592 << 1944
                                                << QList<double>{-1, -1, 0};
        QTest::newRow("unknown fault") << "touptek,melt=3" << "" << 0 << 0 << none;
        QTest::newRow("unreadable time") << "touptek,glitch=soon" << "" << 0 << 0 << none;
        QTest::newRow("negative time") << "touptek,glitch=-1" << "" << 0 << 0 << none;
    }

    void environment_names_a_camera()
    {
        QFETCH(QString, value);
        // The byte array from toUtf8() is a temporary that lives until the end of this statement,
        // so its pointer is good for the duration of the call only.
        const camera_sim::environment_camera wanted = camera_sim::parse_environment_camera(value.toUtf8().constData());
        QTEST(QString::fromStdString(wanted.family), "family");
        QTEST(wanted.width, "width");
        QTEST(wanted.height, "height");
        // The outer parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QTEST((QList<double>{wanted.fault_after[0], wanted.fault_after[1], wanted.fault_after[2]}), "faults");
        // A null pointer is what getenv returns for an unset variable. It must read as no camera,
        // just like an empty value.
        QCOMPARE(camera_sim::parse_environment_camera(nullptr).family, std::string());
    }

    void environment_faults_come_once_when_due()
    {
        camera_sim::env_fault_schedule schedule;
        camera_sim::env_fault fault = camera_sim::env_fault::glitch;
        QVERIFY(!schedule.take_due(fault)); // not armed
        // The stall is due at once and the error a little later, so the first call below must
        // yield the stall and the second nothing.
        schedule.arm(camera_sim::parse_environment_camera("touptek,stall=0,error=0.2"));
        QVERIFY(schedule.take_due(fault));
        QVERIFY(fault == camera_sim::env_fault::stall);
        QVERIFY(!schedule.take_due(fault));
        bool due = false;
        // QTRY_VERIFY may evaluate its expression again after it has become true, while take_due
        // hands out a fault once. Keeping the answer in due stops a later evaluation from asking
        // again and failing.
        QTRY_VERIFY(due || (due = schedule.take_due(fault)));
        QVERIFY(fault == camera_sim::env_fault::error);
        // With both faults handed out, more waiting must not bring either of them back.
        QTest::qWait(50);
        QVERIFY(!schedule.take_due(fault));
    }

    void pattern_carries_the_counter_and_moves()
    {
        for (pixel_layout layout : {pixel_layout::bgra, pixel_layout::rgba}) {
            std::vector<std::uint8_t> a(64 * 48 * 4);
            std::vector<std::uint8_t> b(64 * 48 * 4);
            // The three bytes 0x12, 0x34 and 0x56 all differ, so swapped colour channels would
            // show up as a wrong counter.
            camera_sim::fill_test_pattern(a.data(), 64, 48, 0x123456, layout);
            // The next counter value, for the comparison of the two pictures. That comparison
            // skips the first row, 64 pixels of 4 bytes, so that the counter alone cannot make
            // them differ.
            camera_sim::fill_test_pattern(b.data(), 64, 48, 0x123457, layout);
            QCOMPARE(camera_sim::read_frame_counter(a.data(), layout), 0x123456u);
            QCOMPARE(camera_sim::read_frame_counter(b.data(), layout), 0x123457u);
            // Beyond the counter pixel, the bands have moved.
            QVERIFY(!std::equal(a.begin() + 4 * 64, a.end(), b.begin() + 4 * 64));
            // The fourth byte is alpha in both layouts and must be opaque; the counter leaves it
            // alone.
            QCOMPARE(int(a[3]), 0xff);
        }
    }

    void without_a_simulated_camera_nothing_is_listed()
    {
        // The enumeration calls receive a pointer without a length, so the arrays must have room
        // for the SDK's maximum number of devices.
        std::array<ToupcamDeviceV2, TOUPCAM_MAX> tp{};
        std::array<UvcsamDevice, UVCSAM_MAX> uv{};
        QCOMPARE(Toupcam_EnumV2(tp.data()), 0u);
        QCOMPARE(Uvcsam_enum(uv.data()), 0u);
        // Opening an id that no device has gives a null handle.
        QVERIFY(!Toupcam_Open(u"anything"));
        QVERIFY(!Uvcsam_open(u"anything"));
        // Pins the struct sizes in bytes, so a change to their fields or padding fails here.
        QCOMPARE(int(sizeof(ToupcamDeviceV2)), 264);
        QCOMPARE(int(sizeof(UvcsamDevice)), 512);
    }

    void toupcam_lists_opens_and_sizes()
    {
        toupcam_sim::add_device(toupcam_sim::make_device(u"Sim A", u"id-a", 2592, 1944));
        std::array<ToupcamDeviceV2, TOUPCAM_MAX> list{};
        QCOMPARE(Toupcam_EnumV2(list.data()), 1u);
        QCOMPARE(name_of(list[0].displayname), std::u16string(u"Sim A"));
        QCOMPARE(name_of(list[0].id), std::u16string(u"id-a"));

        HToupcam plain = Toupcam_Open(u"id-a");
        // An @ in front of the id still finds the same camera, and one camera can have two open
        // handles at a time.
        HToupcam rgb = Toupcam_Open(u"@id-a");
        QVERIFY(plain && rgb);
        // Three resolutions, each half the one before: index 1 of 2592x1944 is 1296x972. Valid
        // indexes are 0 to 2, so 3 is refused below.
        QCOMPARE(Toupcam_get_ResolutionNumber(plain), 3);
        int w = 0;
        int h = 0;
        QVERIFY(Toupcam_get_Resolution(plain, 1, &w, &h) >= 0);
        QCOMPARE(w, 1296);
        QCOMPARE(h, 972);
        QVERIFY(Toupcam_get_Resolution(plain, 3, &w, &h) < 0);
        QVERIFY(Toupcam_put_eSize(plain, 2) >= 0);
        // Starts at a value that is no valid index, so a getter that left it untouched would be
        // noticed.
        unsigned esize = 9;
        QVERIFY(Toupcam_get_eSize(plain, &esize) >= 0);
        QCOMPARE(esize, 2u);
        Toupcam_Close(plain);
        Toupcam_Close(rgb);
        QCOMPARE(toupcam_sim::open_handles(), 0);

        // Kept in a local so that the iterators of both searches below belong to one vector.
        const std::vector<camera_sim::sim_call> calls = toupcam_sim::call_log().calls();
        QCOMPARE(toupcam_sim::call_log().count("Toupcam_Open"), 2);
        // The log keeps the id as it was passed, with its @, which tells the two opens apart.
        const auto open_rgb = std::find_if(calls.begin(), calls.end(), [](const camera_sim::sim_call &c) {
            return c.name == "Toupcam_Open" && c.text == "@id-a";
        });
        QVERIFY(open_rgb != calls.end());
        const auto esize_call = std::find_if(calls.begin(), calls.end(),
                                             [](const camera_sim::sim_call &c) { return c.name == "Toupcam_put_eSize"; });
        QVERIFY(esize_call != calls.end());
        // The logged arguments hold just the index; the handle is not among them.
        QCOMPARE(esize_call->args, std::vector<long long>{2});
    }

    void toupcam_step_mode_delivers_exactly_n_frames()
    {
        toupcam_sim::add_device(toupcam_sim::make_device(u"Sim", u"id", 320, 240));
        toupcam_sim::set_step_mode(true);
        toupcam_listener listener;
        listener.handle = Toupcam_Open(u"id");
        QVERIFY(listener.handle);
        Toupcam_put_eSize(listener.handle, 1);
        QVERIFY(Toupcam_StartPullModeWithCallback(listener.handle, &toupcam_listener::callback, &listener) >= 0);
        // In step mode a started stream stays silent until it is stepped. The pause gives an
        // unwanted frame time to show up.
        std::this_thread::sleep_for(30ms);
        QVERIFY(listener.seen().empty());
        toupcam_sim::step(5);
        QVERIFY(toupcam_sim::wait_frames_delivered(5, 5s));
        // The same pause again, this time for a sixth frame. The counters must then run from 1 to
        // 5 without a gap or a repeat.
        std::this_thread::sleep_for(30ms);
        QCOMPARE(listener.seen(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
        QVERIFY(Toupcam_Stop(listener.handle) >= 0);
        Toupcam_Close(listener.handle);
    }

    void toupcam_stop_returns_after_the_last_callback()
    {
        auto spec = toupcam_sim::make_device(u"Sim", u"id", 160, 120);
        // 400 frames a second is one every 2.5 ms, and the callback sleeps for 2 ms, so the stop
        // below is likely to arrive while a callback is running.
        spec.frames_per_second = 400;
        toupcam_sim::add_device(spec);
        toupcam_listener listener;
        listener.handle = Toupcam_Open(u"id");
        QVERIFY(Toupcam_StartPullModeWithCallback(listener.handle, &toupcam_listener::callback, &listener) >= 0);
        QVERIFY(toupcam_sim::wait_frames_delivered(3, 5s));
        QVERIFY(Toupcam_Stop(listener.handle) >= 0);
        // Checked straight after the stop, with no pause: the stop itself has to wait for a
        // running callback.
        QVERIFY(!listener.inside);
        const size_t after_stop = listener.seen().size();
        std::this_thread::sleep_for(30ms);
        QCOMPARE(listener.seen().size(), after_stop);
        // Delivery starts again after a stop, as a resolution change needs.
        QVERIFY(Toupcam_StartPullModeWithCallback(listener.handle, &toupcam_listener::callback, &listener) >= 0);
        // The delivered count carries on across a restart, so the target is set relative to its
        // present value.
        QVERIFY(toupcam_sim::wait_frames_delivered(toupcam_sim::frames_delivered() + 2, 5s));
        // Closed without a stop first, so the close too has to wait for the last callback.
        Toupcam_Close(listener.handle);
        QVERIFY(!listener.inside);
    }

    void toupcam_unplugged_camera_fails_its_pulls()
    {
        toupcam_sim::add_device(toupcam_sim::make_device(u"Sim", u"id", 160, 120));
        toupcam_sim::set_step_mode(true);
        toupcam_listener listener;
        listener.handle = Toupcam_Open(u"id");
        QVERIFY(Toupcam_StartPullModeWithCallback(listener.handle, &toupcam_listener::callback, &listener) >= 0);
        toupcam_sim::step(1);
        QVERIFY(toupcam_sim::wait_frames_delivered(1, 5s));
        toupcam_sim::unplug(u"id");
        std::array<ToupcamDeviceV2, TOUPCAM_MAX> list{};
        QCOMPARE(Toupcam_EnumV2(list.data()), 0u);
        unsigned w = 0;
        unsigned h = 0;
        // Called directly from the test thread: the handle is still open, but its camera is gone,
        // so even the size query fails.
        QVERIFY(Toupcam_PullImage(listener.handle, nullptr, 32, &w, &h) < 0);
        // Steps are still counted after unplugging: 1 before plus 2 now makes the 3 waited for.
        // They bring no more pictures, just a single disconnect event.
        toupcam_sim::step(2);
        QVERIFY(toupcam_sim::wait_frames_delivered(3, 5s));
        Toupcam_Close(listener.handle);
        const std::vector<unsigned> events = listener.seen_events();
        // QCOMPARE wants the same type on both sides, hence 1L to match the signed count from
        // std::count.
        QCOMPARE(std::count(events.begin(), events.end(), unsigned(TOUPCAM_EVENT_DISCONNECTED)), 1L);
        QCOMPARE(listener.seen().size(), size_t(1));

        // The device keeps its id and entry while unplugged, so replugging is enough to list it
        // again.
        toupcam_sim::replug(u"id");
        QCOMPARE(Toupcam_EnumV2(list.data()), 1u);
    }

    void toupcam_failures_can_be_chosen_data()
    {
        QTest::addColumn<int>("which");
        // Passed as int and cast back in the test, which spares registering the enum with Qt's
        // type system.
        QTest::newRow("null handle") << int(toupcam_sim::failure::open_null);
        QTest::newRow("no resolutions") << int(toupcam_sim::failure::zero_resolutions);
        QTest::newRow("start") << int(toupcam_sim::failure::start);
        QTest::newRow("pull") << int(toupcam_sim::failure::pull);
        QTest::newRow("still") << int(toupcam_sim::failure::still);
    }

    void toupcam_failures_can_be_chosen()
    {
        QFETCH(int, which);
        const auto failure = toupcam_sim::failure(which);
        toupcam_sim::add_device(toupcam_sim::make_device(u"Sim", u"id", 160, 120));
        toupcam_sim::set_step_mode(true);
        toupcam_sim::set_failure(failure, true);
        toupcam_listener listener;
        listener.handle = Toupcam_Open(u"id");
        if (failure == toupcam_sim::failure::open_null) {
            QVERIFY(!listener.handle);
            return;
        }
        QVERIFY(listener.handle);
        // Each comparison has the form "this call fails exactly when its failure was chosen", so a
        // failure leaking into another call is caught as well.
        QCOMPARE(Toupcam_get_ResolutionNumber(listener.handle) == 0, failure == toupcam_sim::failure::zero_resolutions);
        // Streaming also starts when the camera reports no resolutions; only the start failure
        // prevents it.
        const bool started =
            Toupcam_StartPullModeWithCallback(listener.handle, &toupcam_listener::callback, &listener) >= 0;
        QCOMPARE(started, failure != toupcam_sim::failure::start);
        if (started) {
            // The still is requested before the step, so that it is there to be asked for once the
            // frame has been delivered.
            QVERIFY(Toupcam_Snap(listener.handle, 0) >= 0);
            toupcam_sim::step(1);
            QVERIFY(toupcam_sim::wait_frames_delivered(1, 5s));
            unsigned w = 0;
            unsigned h = 0;
            QCOMPARE(Toupcam_PullStillImage(listener.handle, nullptr, 32, &w, &h) < 0,
                     failure == toupcam_sim::failure::still);
            QCOMPARE(listener.pull_failures.load() > 0, failure == toupcam_sim::failure::pull);
            // When the still call fails, w keeps its initial 0. In the other cases, a failing
            // video pull included, the still reports the full width.
            if (failure != toupcam_sim::failure::still)
                QCOMPARE(w, 160u);
        }
        Toupcam_Close(listener.handle);
    }

    void toupcam_setters_are_kept_and_logged()
    {
        toupcam_sim::add_device(toupcam_sim::make_device(u"Sim", u"id", 160, 120));
        HToupcam h = Toupcam_Open(u"id");
        QVERIFY(Toupcam_put_ExpoTime(h, 14000) >= 0);
        QVERIFY(Toupcam_put_Option(h, TOUPCAM_OPTION_ROTATE, 90) >= 0);
        RECT rect{1, 2, 30, 40};
        QVERIFY(Toupcam_put_AEAuxRect(h, &rect) >= 0);
        unsigned time = 0;
        QVERIFY(Toupcam_get_ExpoTime(h, &time) >= 0);
        QCOMPARE(time, 14000u);
        // Options are stored under "Option" and their number, so the rotation set above is found
        // as Option24.
        QCOMPARE(toupcam_sim::property(u"id", "Option24"), 90LL);
        // The rectangle is stored as four numbered values in field order: 1, 2, 30, 40. Index 3 is
        // the last one, 40.
        QCOMPARE(toupcam_sim::property(u"id", "AEAuxRect3"), 40LL);
        Toupcam_Close(h);
        // A closed handle is refused, yet the attempt is still logged, which makes the count below
        // 2.
        QVERIFY(Toupcam_put_ExpoTime(h, 1) < 0);
        QCOMPARE(toupcam_sim::call_log().count("Toupcam_put_ExpoTime"), 2);
    }

    void uvcsam_delivers_into_the_callers_buffer()
    {
        uvcsam_sim::add_device(uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc", 1280, 960, pixel_layout::rgba));
        uvcsam_sim::set_step_mode(true);
        std::array<UvcsamDevice, UVCSAM_MAX> list{};
        QCOMPARE(Uvcsam_enum(list.data()), 1u);
        QCOMPARE(name_of(list[0].displayname), std::u16string(u"UCMOS05100KPA"));
        HUvcsam h = Uvcsam_open(list[0].id);
        QVERIFY(h);
        int count = 0;
        // Asks for the number of resolutions alone; the outputs that are not wanted may be null.
        QVERIFY(Uvcsam_range(h, UVCSAM_RES, nullptr, &count, nullptr) >= 0);
        QCOMPARE(count, 3);
        int width = 0;
        int height = 0;
        // The resolution index goes into the low bits of the parameter. Index 2 halves 1280x960
        // twice, giving 320x240, and index 3 is out of range.
        QVERIFY(Uvcsam_get(h, int(UVCSAM_WIDTH | 2u), &width) >= 0);
        QVERIFY(Uvcsam_get(h, int(UVCSAM_HEIGHT | 2u), &height) >= 0);
        QCOMPARE(width, 320);
        QCOMPARE(height, 240);
        QVERIFY(Uvcsam_get(h, int(UVCSAM_WIDTH | 3u), &width) < 0);
        // Index 1 is 640x480, exactly what the listener's buffer holds. A full 1280x960 frame
        // would run past its end, so this must come before the start.
        QVERIFY(Uvcsam_put(h, UVCSAM_RES, 1) >= 0);

        uvcsam_listener listener;
        QVERIFY(Uvcsam_start(h, listener.buffer.data(), &uvcsam_listener::callback, &listener) >= 0);
        // The resolution cannot change while the stream runs.
        QVERIFY(Uvcsam_put(h, UVCSAM_RES, 2) < 0);
        uvcsam_sim::step(3);
        QVERIFY(uvcsam_sim::wait_frames_delivered(3, 5s));
        // In step mode the event waits for the next frame and shares its callback, so the last
        // mask below has both bits set.
        QVERIFY(uvcsam_sim::fire_event(u"uvc", UVCSAM_EVENT_EXPOTIME));
        uvcsam_sim::step(1);
        QVERIFY(uvcsam_sim::wait_frames_delivered(4, 5s));
        Uvcsam_close(h);
        QCOMPARE(listener.seen(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
        QCOMPARE(listener.seen_bits().back(), unsigned(UVCSAM_EVENT_IMAGE | UVCSAM_EVENT_EXPOTIME));
        QCOMPARE(uvcsam_sim::open_handles(), 0);
    }

    void uvcsam_unplugged_camera_fires_its_removal()
    {
        uvcsam_sim::add_device(uvcsam_sim::make_device(u"SCM0S08300KPA", u"scm", 640, 480, pixel_layout::bgra));
        uvcsam_sim::set_step_mode(true);
        HUvcsam h = Uvcsam_open(u"scm");
        uvcsam_listener listener;
        // This device is made with the bgra layout, so the listener's default has to be changed
        // before the stream starts.
        listener.layout = pixel_layout::bgra;
        QVERIFY(Uvcsam_start(h, listener.buffer.data(), &uvcsam_listener::callback, &listener) >= 0);
        uvcsam_sim::step(1);
        QVERIFY(uvcsam_sim::wait_frames_delivered(1, 5s));
        uvcsam_sim::unplug(u"scm");
        // The delivered count goes from 1 to 4, but the three steps after unplugging cause one
        // callback between them, so two masks are recorded in total.
        uvcsam_sim::step(3);
        QVERIFY(uvcsam_sim::wait_frames_delivered(4, 5s));
        Uvcsam_close(h);
        const std::vector<unsigned> bits = listener.seen_bits();
        QCOMPARE(bits.size(), size_t(2));
        // The removal arrives by itself, without the image bit, so no stale picture is read from
        // the buffer as a new frame.
        QCOMPARE(bits[1], unsigned(UVCSAM_EVENT_DISCONNECT));
        std::array<UvcsamDevice, UVCSAM_MAX> list{};
        QCOMPARE(Uvcsam_enum(list.data()), 0u);
    }

    void uvcsam_failures_can_be_chosen_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("null handle") << int(uvcsam_sim::failure::open_null);
        QTest::newRow("no resolutions") << int(uvcsam_sim::failure::zero_resolutions);
        QTest::newRow("range") << int(uvcsam_sim::failure::range);
        QTest::newRow("get") << int(uvcsam_sim::failure::get);
        QTest::newRow("start") << int(uvcsam_sim::failure::start);
    }

    void uvcsam_failures_can_be_chosen()
    {
        QFETCH(int, which);
        const auto failure = uvcsam_sim::failure(which);
        uvcsam_sim::add_device(uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc", 640, 480, pixel_layout::rgba));
        uvcsam_sim::set_failure(failure, true);
        HUvcsam h = Uvcsam_open(u"uvc");
        QCOMPARE(!h, failure == uvcsam_sim::failure::open_null);
        if (!h)
            return;
        // Starts at -1 so that a count of zero must have been written by the call.
        int count = -1;
        const int range = Uvcsam_range(h, UVCSAM_RES, nullptr, &count, nullptr);
        QCOMPARE(range < 0, failure == uvcsam_sim::failure::range);
        if (range >= 0)
            QCOMPARE(count, failure == uvcsam_sim::failure::zero_resolutions ? 0 : 3);
        int width = 0;
        QCOMPARE(Uvcsam_get(h, int(UVCSAM_WIDTH), &width) < 0, failure == uvcsam_sim::failure::get);
        uvcsam_listener listener;
        // Step mode is off here, so a successful start streams freely until the close. The
        // device's full 640x480 just fits the listener's buffer.
        QCOMPARE(Uvcsam_start(h, listener.buffer.data(), &uvcsam_listener::callback, &listener) < 0,
                 failure == uvcsam_sim::failure::start);
        Uvcsam_close(h);
    }

    void free_running_streams_of_both_families_stop_cleanly()
    {
        auto tp = toupcam_sim::make_device(u"Sim", u"tp", 160, 120);
        // A frame every 2 ms from each family, so deliveries overlap with the pausing and plugging
        // below.
        tp.frames_per_second = 500;
        toupcam_sim::add_device(tp);
        auto uv = uvcsam_sim::make_device(u"UCMOS05100KPA", u"uvc", 640, 480, pixel_layout::rgba);
        uv.frames_per_second = 500;
        uvcsam_sim::add_device(uv);
        toupcam_listener tl;
        tl.handle = Toupcam_Open(u"tp");
        HUvcsam uh = Uvcsam_open(u"uvc");
        uvcsam_listener ul;
        Uvcsam_put(uh, UVCSAM_RES, 0);
        QVERIFY(Toupcam_StartPullModeWithCallback(tl.handle, &toupcam_listener::callback, &tl) >= 0);
        QVERIFY(Uvcsam_start(uh, ul.buffer.data(), &uvcsam_listener::callback, &ul) >= 0);
        // Unplugging and pausing from another thread while both deliver.
        std::thread other([] {
            // Twenty rounds of about 1 ms last roughly as long as the ten 2 ms rounds of the main
            // thread, so the two loops run side by side.
            for (int i = 0; i < 20; ++i) {
                toupcam_sim::unplug(u"tp");
                toupcam_sim::replug(u"tp");
                std::this_thread::sleep_for(1ms);
            }
        });
        for (int i = 0; i < 10; ++i) {
            // Pause alternates between 0 and 1 and ends on 1, as i is then 9. Both cameras are
            // therefore closed while paused, which must not leave the close waiting.
            Toupcam_Pause(tl.handle, i % 2);
            Uvcsam_put(uh, UVCSAM_PAUSE, i % 2);
            std::this_thread::sleep_for(2ms);
        }
        // Joined before the closes, because destroying a std::thread that is still joinable ends
        // the program.
        other.join();
        Toupcam_Close(tl.handle);
        Uvcsam_close(uh);
        QCOMPARE(toupcam_sim::open_handles(), 0);
        QCOMPARE(uvcsam_sim::open_handles(), 0);
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The moc output is included
// after the class because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(test_camera_sim)
#include "test_camera_sim.moc"
