// The camera settings visibly act: each control changes the frames of the
// simulated cameras as the device would (exposure and gain the brightness,
// white balance and the image settings the colours, flips and rotation the
// orientation, the region of interest the part of the sensor), and auto
// exposure brings the picture back to its level.

#include "camera_controls_support.h"

#include <QTransform>

#include <cmath>
#include <functional>

using namespace camera_controls_support;

namespace {

using slot_call = std::function<void(camera *)>;

// Holds sums while means() walks the frame, and averages on the 0 to 255 scale once it returns.
// The luma weights add up to 1, so a plain grey of 100 has luma 100 and the margins in the tests
// can be read as grey steps.
struct channel_means
{
    double r = 0, g = 0, b = 0;
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// Over every pixel but the first row, which carries the frame counter.
channel_means means(const QImage &frame)
{
    // With no rows below the first, n stays 0 and the divisions give NaN. Comparisons with NaN are
    // false, so a QVERIFY on such a mean fails instead of passing by chance.
    channel_means m;
    long long n = 0;
    for (int y = 1; y < frame.height(); ++y) {
        // The row is read as four-byte pixels, so the frame must be in a 32-bit format such as
        // RGB32.
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            m.r += qRed(line[x]);
            m.g += qGreen(line[x]);
            m.b += qBlue(line[x]);
            ++n;
        }
    }
    m.r /= double(n);
    m.g /= double(n);
    m.b /= double(n);
    return m;
}

// Mean distance of the channels from their pixel's grey.
double colourfulness(const QImage &frame)
{
    // Adds the largest channel less the smallest for each pixel: (200, 100, 50) counts 150, and a
    // bright grey counts 0 just as a dark one does.
    double sum = 0;
    long long n = 0;
    for (int y = 1; y < frame.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            sum += qMax(qRed(line[x]), qMax(qGreen(line[x]), qBlue(line[x]))) -
                   qMin(qRed(line[x]), qMin(qGreen(line[x]), qBlue(line[x])));
            ++n;
        }
    }
    return sum / double(n);
}

// Standard deviation of the luma, used as the measure of contrast. A frame half at 50 and half at
// 150 has mean 100 and spread 50. Adding the same amount to all its pixels leaves the spread as it
// is, so a mere shift in brightness is not taken for contrast.
double spread(const QImage &frame)
{
    // The mean has to be known before distances from it can be squared, hence a pass of its own.
    // Both passes leave out row 0 and so cover the same pixels.
    const double mean = means(frame).luma();
    double sum = 0;
    long long n = 0;
    for (int y = 1; y < frame.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const double v = 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
            sum += (v - mean) * (v - mean);
            ++n;
        }
    }
    return std::sqrt(sum / double(n));
}

// The same picture but its border, where the frame counter sits.
QImage inner(const QImage &frame)
{
    // A pixel goes on all four sides because a flip or a quarter turn moves the counter row to the
    // bottom or to a side: 320 x 240 becomes 318 x 238. The conversion gives both images one
    // format, as QImage finds images of different formats unequal even where their pixels agree.
    return frame.copy(1, 1, frame.width() - 2, frame.height() - 2).convertToFormat(QImage::Format_RGB32);
}

// How the frame after the change must relate to the one before it.
enum class expect {
    // The switch in each_control_changes_the_frames() has a case for each of these and no default.
    // A new outcome needs its own case there, or its rows pass without the pictures being
    // compared.
    brighter,
    darker,
    warmer,      // red up against blue
    less_green,
    redder,
    other_hues,  // colours moved, brightness much the same
    grey,
    more_colour,
    more_contrast,
    mirrored,    // left and right
    upside_down, // top and bottom
    turned_left, // a quarter turn counter-clockwise
    turned_right,
    cropped,     // the middle of the sensor, at the region's size
};

struct frames_seen
{
    QImage before;
    QImage after;
};

} // namespace

// Lets QVariant carry the two types, which the table's addColumn and QFETCH need. The macro has to
// stand at global scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(slot_call)
Q_DECLARE_METATYPE(expect)

class test_camera_picture : public QObject
{
    Q_OBJECT

    // The next frame of a camera in step mode, confirmed as the page would.
    QImage next_frame(camera_worker_fixture &f, camera_type kind)
    {
        // Counted before the step, so that the wait below ends on the frame this step produces and
        // not on an earlier one.
        const int seen = f.reports->frames.size();
        if (kind == camera_toupcam)
            toupcam_sim::step(1);
        else
            uvcsam_sim::step(1);
        // On a timeout the QTRY macro leaves its function with a bare return, which a function
        // returning QImage does not allow; the lambda takes that return instead. After a timeout
        // the failure is recorded but the method goes on, and may hand back an older frame or a
        // null one.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(f.reports->frames.size(), seen + 1, 5000); }();
        f.confirm();
        return f.reports->frames.isEmpty() ? QImage() : f.reports->frames.last();
    }

private slots:
    void init()
    {
        // Qt Test runs this before each test function and each data row, so no row inherits
        // settings from the one before. Step mode comes last, and from then on next_frame() asks
        // for the frames one by one.
        start_clean();
        toupcam_sim::set_step_mode(true);
        uvcsam_sim::set_step_mode(true);
    }
    void cleanup()
    {
        // Runs after a failed row as well, so step mode does not stay on in the simulators.
        toupcam_sim::set_step_mode(false);
        uvcsam_sim::set_step_mode(false);
    }

    void each_control_changes_the_frames_data()
    {
        // Qt Test pairs this table with the function of the same name without the _data ending.
        // "prepare" runs before the first frame is taken and "change" between the two frames, so
        // only the effect of "change" shows in the comparison.
        QTest::addColumn<int>("kind");
        QTest::addColumn<slot_call>("prepare");
        QTest::addColumn<slot_call>("change");
        QTest::addColumn<expect>("outcome");
        const slot_call none = [](camera *) {};
        // Goes into "prepare" for the red gain rows: the switch of white balance mode then falls
        // before the first frame, and the difference between the frames is that of the gain alone.
        const slot_call rgb_mode = [](camera *w) { w->set_touptek_rgb_gain_mode(true); };
        const auto row = [](const char *name, int kind, slot_call prepare, slot_call change, expect outcome) {
            QTest::newRow(name) << kind << prepare << change << outcome;
        };
        const int tp = camera_toupcam;
        const int uvc = camera_uvcsam;
        // 40000 and 4000 lie on either side of 14000, the time at which the scene shows its own
        // level in the auto exposure test below.
        row("ToupTek longer exposure", tp, none, [](camera *w) { w->set_touptek_expo_value(40000); }, expect::brighter);
        row("ToupTek shorter exposure", tp, none, [](camera *w) { w->set_touptek_expo_value(4000); }, expect::darker);
        row("ToupTek more gain", tp, none, [](camera *w) { w->set_touptek_expo_gain(300); }, expect::brighter);
        row("ToupTek warmer colour temperature", tp, none, [](camera *w) { w->set_touptek_color_temp(9000); },
            expect::warmer);
        row("ToupTek tint", tp, none, [](camera *w) { w->set_touptek_color_tint(2000); }, expect::less_green);
        row("ToupTek red gain", tp, rgb_mode, [](camera *w) { w->set_touptek_gain_red(100); }, expect::redder);
        row("ToupTek hue", tp, none, [](camera *w) { w->set_touptek_hue_value(120); }, expect::other_hues);
        row("ToupTek no saturation", tp, none, [](camera *w) { w->set_touptek_saturation_value(0); }, expect::grey);
        row("ToupTek more saturation", tp, none, [](camera *w) { w->set_touptek_saturation_value(230); },
            expect::more_colour);
        row("ToupTek brightness", tp, none, [](camera *w) { w->set_touptek_bright_value(40); }, expect::brighter);
        row("ToupTek contrast", tp, none, [](camera *w) { w->set_touptek_contrast_value(80); }, expect::more_contrast);
        row("ToupTek gamma", tp, none, [](camera *w) { w->set_touptek_gamma_value(180); }, expect::brighter);
        row("ToupTek horizontal flip", tp, none, [](camera *w) { w->set_touptek_horizontal_flip(true); },
            expect::mirrored);
        row("ToupTek vertical flip", tp, none, [](camera *w) { w->set_touptek_vertical_flip(true); },
            expect::upside_down);
        row("ToupTek rotation left", tp, none, [](camera *w) { w->rotate_left(); }, expect::turned_left);
        row("ToupTek rotation right", tp, none, [](camera *w) { w->rotate_right(); }, expect::turned_right);
        row("ToupTek region of interest", tp, none,
            [](camera *w) {
                // A zoom step adds 5 %, so four of them go from 100 to the 120 % that the cropped
                // case works out.
                for (int i = 0; i < 4; ++i)
                    w->cam_ROI_zoom_in();
            },
            expect::cropped);
        row("UVCSAM longer exposure", uvc, none, [](camera *w) { w->set_touptek_expo_value(160); },
            expect::brighter);
        row("UVCSAM red gain", uvc, rgb_mode, [](camera *w) { w->set_touptek_gain_red(200); }, expect::redder);
        row("UVCSAM brightness", uvc, none, [](camera *w) { w->set_touptek_bright_value(-40); }, expect::darker);
        row("UVCSAM no saturation", uvc, none, [](camera *w) { w->set_touptek_saturation_value(0); }, expect::grey);
        row("UVCSAM hue", uvc, none, [](camera *w) { w->set_touptek_hue_value(-90); }, expect::other_hues);
        row("UVCSAM contrast", uvc, none, [](camera *w) { w->set_touptek_contrast_value(60); }, expect::more_contrast);
        row("UVCSAM gamma", uvc, none, [](camera *w) { w->set_touptek_gamma_value(40); }, expect::darker);
        row("UVCSAM horizontal flip", uvc, none, [](camera *w) { w->set_touptek_horizontal_flip(true); },
            expect::mirrored);
    }

    void each_control_changes_the_frames()
    {
        QFETCH(int, kind);
        QFETCH(slot_call, prepare);
        QFETCH(slot_call, change);
        QFETCH(expect, outcome);
        const camera_type k = camera_type(kind);
        auto f = live_camera(k, 320, 240);
        // Manual exposure, so that only the control changes the picture.
        f->run([prepare](camera *w) {
            // Index 0 is the full 320 x 240. The orientation and crop cases compare pixel by pixel
            // with a pattern of that size, which a smaller video size could not match.
            w->set_frame_resolution(0);
            w->set_touptek_auto_expo(false);
            prepare(w);
        });
        QTRY_VERIFY_WITH_TIMEOUT(f->worker->isConnected(), 5000);
        const QImage before = next_frame(*f, k);
        f->run([change](camera *w) { change(w); });
        const QImage after = next_frame(*f, k);
        // next_frame() gives a null image when no frame ever came; stopping here keeps means()
        // from dividing by zero pixels.
        QVERIFY(!before.isNull() && !after.isNull());
        const channel_means a = means(before);
        const channel_means b = means(after);
        // The scene the camera looks at, as the frame after the change shows it unchanged.
        const QImage plain = test_pattern(320, 240, frame_counter(after));
        switch (outcome) {
        case expect::brighter:
            QVERIFY2(b.luma() > a.luma() + 10, qPrintable(QStringLiteral("%1 -> %2").arg(a.luma()).arg(b.luma())));
            break;
        case expect::darker:
            QVERIFY2(b.luma() < a.luma() - 10, qPrintable(QStringLiteral("%1 -> %2").arg(a.luma()).arg(b.luma())));
            break;
        case expect::warmer:
            // A ratio leaves overall brightness out: with red 120 and blue 100 before, 1.2, the
            // ratio after must be above 1.44.
            QVERIFY(b.r / b.b > a.r / a.b * 1.2);
            break;
        case expect::less_green:
            QVERIFY(b.g < a.g - 10);
            break;
        case expect::redder:
            QVERIFY(b.r > a.r + 10);
            // Blue has to stay within 5 steps, which tells a red gain from a rise of all the
            // channels.
            QVERIFY(std::abs(b.b - a.b) < 5);
            break;
        case expect::other_hues: {
            // Each band takes another colour; the whole stays about as bright.
            double moved = 0;
            // Every seventh row and column is enough for a mean. The sum takes all three channels,
            // so the limit of 60 stands for about 20 steps in each.
            for (int y = 1; y < after.height(); y += 7) {
                for (int x = 0; x < after.width(); x += 7) {
                    const QRgb p = after.pixel(x, y);
                    const QRgb q = plain.pixel(x, y);
                    moved += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
                }
            }
            moved /= double((after.height() / 7) * (after.width() / 7));
            QVERIFY2(moved > 60, qPrintable(QString::number(moved)));
            QVERIFY(std::abs(b.luma() - a.luma()) < 30);
            break;
        }
        case expect::grey:
            // Without colour in the first frame the check on the second would prove nothing.
            QVERIFY(colourfulness(before) > 50);
            QVERIFY2(colourfulness(after) < 2, qPrintable(QString::number(colourfulness(after))));
            break;
        case expect::more_colour:
            QVERIFY(colourfulness(after) > colourfulness(before) * 1.2);
            break;
        case expect::more_contrast:
            QVERIFY2(spread(after) > spread(before) * 1.15, qPrintable(QStringLiteral("%1 -> %2").arg(spread(before)).arg(spread(after))));
            break;
        case expect::mirrored:
            QCOMPARE(after.size(), plain.size());
            // Equality, not a margin: a flip or a turn must move the pixels and leave their values
            // alone.
            QCOMPARE(inner(after), inner(plain.mirrored(true, false)));
            break;
        case expect::upside_down:
            QCOMPARE(inner(after), inner(plain.mirrored(false, true)));
            break;
        case expect::turned_left:
            QCOMPARE(after.size(), QSize(240, 320));
            // With y running downwards a positive QTransform angle turns clockwise on the screen,
            // so left is -90. The turn swaps the sides, 320 x 240 to 240 x 320.
            QCOMPARE(inner(after), inner(plain.transformed(QTransform().rotate(-90))));
            break;
        case expect::turned_right:
            QCOMPARE(after.size(), QSize(240, 320));
            QCOMPARE(inner(after), inner(plain.transformed(QTransform().rotate(90))));
            break;
        case expect::cropped: {
            // 120 %: a fifth of each side left out, half on each edge.
            QCOMPARE(after.size(), QSize(320 - 2 * 32, 240 - 2 * 24));
            // 32 + 256 + 32 makes 320 and 24 + 192 + 24 makes 240. The copy starts at row 24 of
            // the pattern and has no counter row, so inner() takes the frame's own out of the
            // comparison.
            QCOMPARE(inner(after), inner(plain.copy(32, 24, 256, 192)));
            break;
        }
        }
    }

    void rotation_turns_a_quarter_each_time()
    {
        auto f = live_camera(camera_toupcam, 320, 240);
        QList<long long> angles;
        for (int i = 0; i < 5; ++i) {
            QVERIFY(call<bool>(*f, [](camera *w) { return w->rotate_right(); }));
            angles << toupcam_sim::property(toupcam_id, "Option24", -1);
        }
        // The camera's angle counts to the left: a right turn takes 90 off, from 0 round to 270,
        // and the fifth turn arrives at 270 again. The left turn after it adds 90 and wraps from
        // 360 to 0.
        QCOMPARE(angles, (QList<long long>{270, 180, 90, 0, 270}));
        QVERIFY(call<bool>(*f, [](camera *w) { return w->rotate_left(); }));
        QCOMPARE(toupcam_sim::property(toupcam_id, "Option24", -1), 0LL);
        QCOMPARE(settings_of(*f).rotate, 0);
    }

    void auto_exposure_brings_the_picture_back()
    {
        auto f = live_camera(camera_toupcam, 320, 240);
        QSignalSpy exposure(f->worker, &camera::send_touptek_exposure);
        f->run([](camera *w) {
            w->set_touptek_auto_expo(false);
            w->set_touptek_expo_value(40000);
        });
        const double lit = means(test_pattern(320, 240, 1)).luma();
        const double bright = means(next_frame(*f, camera_toupcam)).luma();
        // The picture must start well off its level, or the loop below would end at once and show
        // nothing about auto exposure.
        QVERIFY(bright > lit + 20);
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(true); }));
        double level = bright;
        // Auto exposure gets up to 30 frames to settle, one per pass, and the loop stops as soon
        // as the level is within one grey step. It also ends when the frames run out, so the check
        // after it decides.
        for (int i = 0; i < 30 && std::abs(level - lit) > 1.0; ++i)
            level = means(next_frame(*f, camera_toupcam)).luma();
        QVERIFY2(std::abs(level - lit) <= 1.0, qPrintable(QStringLiteral("%1 vs %2").arg(level).arg(lit)));
        // The page heard where auto exposure went.
        QTRY_VERIFY(!exposure.isEmpty());
        // Argument 0 of the signal is the gain and argument 1 the time.
        QCOMPARE(exposure.last().at(1).toUInt(), 14000u);
        QCOMPARE(toupcam_sim::property(toupcam_id, "ExpoTime"), 14000LL);
    }

    void manual_exposure_is_what_the_camera_uses()
    {
        auto f = live_camera(camera_toupcam, 320, 240);
        f->run([](camera *w) {
            // Time and gain are set while auto exposure is off, which makes them the manual
            // values; switching it on again must not overwrite them in the record.
            w->set_touptek_auto_expo(false);
            w->set_touptek_expo_value(30000);
            w->set_touptek_expo_gain(150);
            w->set_touptek_auto_expo(true);
        });
        // Auto exposure takes the camera back to the scene's level ...
        for (int i = 0; i < 30 && toupcam_sim::property(toupcam_id, "ExpoTime") != 14000; ++i)
            next_frame(*f, camera_toupcam);
        QCOMPARE(toupcam_sim::property(toupcam_id, "ExpoTime"), 14000LL);
        // Created only after auto exposure has settled, so that the signals sent on the way there
        // are not counted and the switch to manual must account for exactly one.
        QSignalSpy exposure(f->worker, &camera::send_touptek_exposure);
        // ... and off again the panel shows the manual values, which the camera then uses.
        QVERIFY(call<bool>(*f, [](camera *w) { return w->set_touptek_auto_expo(false); }));
        QCOMPARE(exposure.size(), 1);
        QCOMPARE(exposure.at(0).at(0).value<ushort>(), ushort(150));
        QCOMPARE(exposure.at(0).at(1).toUInt(), 30000u);
        QCOMPARE(toupcam_sim::property(toupcam_id, "ExpoTime"), 30000LL);
        QCOMPARE(toupcam_sim::property(toupcam_id, "ExpoAGain"), 150LL);
        const double lit = means(test_pattern(320, 240, 1)).luma();
        QVERIFY(means(next_frame(*f, camera_toupcam)).luma() > lit + 20);
    }
};

// QCoreApplication is enough here, since QImage and QTransform work without a window system.
QTEST_GUILESS_MAIN(test_camera_picture)
#include "test_camera_picture.moc"
