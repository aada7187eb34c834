// The overlay dialog, the edit dialog's tools, the patient monitor and the
// picture strip's handle, driven as a user would through their buttons.

#include "compare_images.h"
#include "data_preview_item.h"
#include "database.h"
#include "elided_label.h"
#include "filter_photo.h"
#include "globals.h"
#include "ini_file.h"
#include "patient_window.h"
#include "preview.h"
#include "slider_images.h"
#include "sliding_button.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QGraphicsScene>
#include <QGraphicsPathItem>
#include <QGraphicsView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// RGB32 with one colour, so that sizes, single pixels and whole pictures can be compared exactly.
QImage filled(const QColor &colour, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The overlay fades its pictures through a graphics effect, not through the item's own opacity. An
// item without such an effect gives -1, which lies outside the valid range of 0 to 1 and so fails
// a comparison.
qreal opacity_of(QGraphicsItem *item)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(item->graphicsEffect());
    return effect ? effect->opacity() : -1;
}

// A picture file in a throwaway folder, described as the gallery hands it to the edit dialog.
struct picture_on_disk
{
    // The members are built before this body runs, so the folder already exists when the path is
    // formed. The result of the save is kept for the tests to verify, as a QVERIFY here would
    // leave the constructor alone and let the test go on.
    explicit picture_on_disk(const QImage &picture)
    {
        item.file_path = folder.filePath(QStringLiteral("p.png"));
        saved = picture.save(item.file_path);
    }

    // Removes itself and the picture when the struct goes, so the struct has to outlive the
    // dialog's use of the file.
    QTemporaryDir folder;
    // Held by value: the tests pass its address to the dialog and keep ownership.
    DataPreviewItem item{QStringLiteral("снимок"), QDateTime::currentDateTime(), media_picture, false};
    bool saved = false;
};

// Closes the modal dialog that a call is about to run, once it runs.
void close_next_modal()
{
    // Must be called before the click that opens the dialog, since that click does not return
    // while the dialog runs. The timer fires in the dialog's own event loop; if no modal is active
    // by then, nothing happens.
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

} // namespace

class TestOverlayEditDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Starts from absent settings, so values left by an earlier run cannot reach the dialogs.
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        QFile::remove(menu_settings_file_path());
    }

    // Also runs after each data row. The edit dialog writes its settings when it closes, so even a
    // test that stores nothing can leave a file behind.
    void cleanup() { QFile::remove(menu_settings_file_path()); }

    // ---- overlay --------------------------------------------------------------------

    void overlay_widens_the_narrower_picture_data()
    {
        // Either picture may be the narrower one, and with equal widths neither may change.
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("second");
        QTest::newRow("first wider") << QSize(400, 300) << QSize(200, 100);
        QTest::newRow("second wider") << QSize(100, 50) << QSize(300, 600);
        QTest::newRow("same width") << QSize(200, 80) << QSize(200, 120);
    }

    // The narrower picture grows to the width of the wider. For 400x300 and 200x100 the common
    // width is 400, and the second becomes 400x200 while the first stays as it is.
    void overlay_widens_the_narrower_picture()
    {
        QFETCH(QSize, first);
        QFETCH(QSize, second);
        compare_images dialog;
        QImage one = filled(Qt::red, first);
        QImage two = filled(Qt::blue, second);
        dialog.set_images(&one, &two);
        const int width = qMax(first.width(), second.width());
        // Pictures are numbered from 1, like the dialog's buttons and sliders.
        QGraphicsPixmapItem *p1 = dialog.picture(1);
        QGraphicsPixmapItem *p2 = dialog.picture(2);
        QVERIFY(p1 && p2);
        QCOMPARE(p1->pixmap().width(), width);
        QCOMPARE(p2->pixmap().width(), width);
        // Heights keep the aspect ratio.
        QCOMPARE(p1->pixmap().height(), first.height() * width / first.width());
        // Multiplies before dividing, so whole-number division does not lose the ratio: 100x50
        // widened to 300 gives 50 * 300 / 100 = 150.
        QCOMPARE(p2->pixmap().height(), second.height() * width / second.width());
        // Both start half transparent, with the first on top, so the two can be seen at once.
        QCOMPARE(opacity_of(p1), 0.5);
        QCOMPARE(opacity_of(p2), 0.5);
        QVERIFY(p1->zValue() > p2->zValue());
        QCOMPARE(dialog.findChild<QSlider *>(QStringLiteral("sliderOpacity1"))->value(), 50);
        QCOMPARE(dialog.findChild<QSlider *>(QStringLiteral("sliderOpacity2"))->value(), 50);
        // Rotation and scaling work around this point. It has to be the centre of the widened
        // picture, or a widened picture would swing around a point off its middle.
        QCOMPARE(p1->transformOriginPoint(), p1->boundingRect().center());
        dialog.close();
    }

    // Drives the growing step by hand. The press slot applies the current step, enlarges it and
    // plans the next repeat while the button is down; the completed click sets the step back.
    // Picture 1 is used for rotation and for the timed repeat, picture 2 for exact scales.
    void overlay_hold_grows_the_step_and_wraps_the_rotation()
    {
        compare_images dialog;
        QCOMPARE(dialog.repeat_interval(), 100);
        // Repeats only when this check runs them.
        dialog.set_repeat_interval(3600 * 1000);
        QImage one = filled(Qt::red, QSize(40, 30));
        QImage two = filled(Qt::blue, QSize(40, 30));
        dialog.set_images(&one, &two);
        QGraphicsPixmapItem *p1 = dialog.picture(1);
        // Close enough to the full circle for the third step to cross it.
        p1->setRotation(355);

        auto *right = dialog.findChild<QPushButton *>(QStringLiteral("buttonRotateRight1"));
        // setDown changes the state without emitting pressed, so the slot has to be called
        // separately. It needs the button down, as the check after the release shows.
        right->setDown(true);
        // Called by name through the meta-object, so renaming the slot breaks this at run time and
        // not at compile time.
        const auto repeat = [&dialog] { QMetaObject::invokeMethod(&dialog, "on_buttonRotateRight1_pressed"); };
        repeat();
        // The steps are 1, 2 and 3 degrees: 355 becomes 356, then 358, then 361, which wraps to 1.
        // The step waiting for the fourth repeat is 4.
        QCOMPARE(p1->rotation(), 356.0);
        repeat();
        QCOMPARE(p1->rotation(), 358.0);
        repeat(); // 361 wraps
        QCOMPARE(p1->rotation(), 1.0);
        QCOMPARE(dialog.current_rotation_step(), 4);
        // Enough further repeats to reach the limit, where the step must stop growing.
        for (int i = 0; i < 10; ++i)
            repeat();
        QCOMPARE(dialog.current_rotation_step(), compare_images::max_rotation_step);
        // Released away from the button: the step stays large.
        right->setDown(false);
        const qreal stopped = p1->rotation();
        repeat();
        // With the button up, a late repeat neither turns the picture nor changes the step.
        QCOMPARE(p1->rotation(), stopped);
        QCOMPARE(dialog.current_rotation_step(), compare_images::max_rotation_step);
        // A completed click resets the step; the next click turns by one degree.
        QTest::mouseClick(right, Qt::LeftButton);
        // The mouse click runs the press slot and then the click slot, and it is the latter that
        // resets the step.
        QCOMPARE(dialog.current_rotation_step(), compare_images::initial_rotation_step);
        // Read after the first click, because that click still turned the picture with the large
        // step.
        const qreal before = p1->rotation();
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(p1->rotation(), before + 1);

        // The real repeat: a held button keeps stepping on its own.
        dialog.set_repeat_interval(5);
        // From here the dialog's own timer does the repeating, at 5 ms to keep the wait short.
        auto *increase1 = dialog.findChild<QPushButton *>(QStringLiteral("buttonIncrease1"));
        increase1->setDown(true);
        QMetaObject::invokeMethod(&dialog, "on_buttonIncrease1_pressed");
        // Reaching the largest step without further calls proves that the presses repeat on their
        // own.
        QTRY_COMPARE(dialog.current_scale_step(), compare_images::max_scale_step);
        increase1->setDown(false);
        // Lets a repeat planned before the release run out, so the scale read next is final.
        QTest::qWait(20);
        const qreal grown = p1->scale();
        // A single step of 0.01 would leave 1.01; more than 1.3 takes a run of growing steps.
        QVERIFY(grown > 1.3);
        QTest::qWait(20);
        // Unchanged after several more intervals, so the repeat has truly stopped.
        QCOMPARE(p1->scale(), grown);
        // setDown(false) gives no click, so the scale step is still at its largest. Calling the
        // click slot resets it for the exact checks on picture 2, which uses the same step.
        QMetaObject::invokeMethod(&dialog, "on_buttonIncrease1_clicked");
        // Back to a long interval, so the presses below are again the only steps.
        dialog.set_repeat_interval(3600 * 1000);

        // Scale: a click changes it by exactly one step and resets the step.
        auto *increase = dialog.findChild<QPushButton *>(QStringLiteral("buttonIncrease2"));
        QGraphicsPixmapItem *p2 = dialog.picture(2);
        QTest::mouseClick(increase, Qt::LeftButton);
        // Starts at 1 with the step reset, so one click adds 0.01.
        QCOMPARE(p2->scale(), 1.01);
        QCOMPARE(dialog.current_scale_step(), compare_images::initial_scale_step);
        // Decrease never reaches zero.
        auto *decrease = dialog.findChild<QPushButton *>(QStringLiteral("buttonDecrease2"));
        // The first press takes 0.02 to 0.01. The next would subtract 0.02 and go below zero, so
        // the scale has to stay at its floor instead.
        p2->setScale(0.02);
        decrease->setDown(true);
        for (int i = 0; i < 5; ++i)
            QMetaObject::invokeMethod(&dialog, "on_buttonDecrease2_pressed");
        decrease->setDown(false);
        // Five presses raise the step from 0.01 to 0.06 although the scale had already stopped at
        // the floor.
        QCOMPARE(dialog.current_scale_step(), 0.06);
        QCOMPARE(p2->scale(), compare_images::initial_scale_step);

        // Rotating left below zero wraps to the top of the circle.
        auto *left = dialog.findChild<QPushButton *>(QStringLiteral("buttonRotateLeft1"));
        // Resets the rotation step. The angle is set to 0 afterwards, so the click starts from
        // exactly 0 and one degree to the left gives -1, shown as 359.
        QMetaObject::invokeMethod(&dialog, "on_buttonRotateLeft1_clicked");
        p1->setRotation(0);
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(p1->rotation(), 359.0);
        dialog.close();
    }

    // Cancels one picture's changes and then matches the sizes by height and by width. The steps
    // build on each other: the scale left by one button is what the next one measures.
    void overlay_cancel_and_alignment()
    {
        compare_images dialog;
        // Equal widths, so nothing is widened on opening and the heights stay 50 and 200.
        QImage one = filled(Qt::red, QSize(100, 50));
        QImage two = filled(Qt::blue, QSize(100, 200));
        dialog.set_images(&one, &two);
        QGraphicsPixmapItem *p1 = dialog.picture(1);
        QGraphicsPixmapItem *p2 = dialog.picture(2);
        p1->setRotation(30);
        p1->setScale(2);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("buttonCancel1")), Qt::LeftButton);
        QCOMPARE(p1->rotation(), 0.0);
        QCOMPARE(p1->scale(), 1.0);
        QCOMPARE(opacity_of(p1), 1.0);
        // The slider shows transparency, not opacity: 0 means fully opaque. Cancelling therefore
        // leaves the picture opaque and does not return to the half transparent state of opening.
        QCOMPARE(dialog.findChild<QSlider *>(QStringLiteral("sliderOpacity1"))->value(), 0);
        // Cancelling the first picture leaves the second one alone.
        QCOMPARE(opacity_of(p2), 0.5);

        dialog.findChild<QSlider *>(QStringLiteral("sliderOpacity2"))->setValue(80);
        // 80 percent transparent leaves an opacity of 0.2.
        QCOMPARE(opacity_of(p2), 0.2);

        // Same height: the shorter one grows to the other's shown height.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("buttonScaledToHeight")), Qt::LeftButton);
        // The heights are 50 and 200, so the first needs a scale of 200 / 50 = 4 and is now shown
        // 400 wide.
        QCOMPARE(p1->scale(), 4.0);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("buttonScaledToWidth")), Qt::LeftButton);
        // The second is still 100 wide against the shown 400 of the first, so it grows by 4 as
        // well. Unscaled widths would be equal and give 1.
        QCOMPARE(p2->scale(), 4.0);

        QTest::mouseClick(dialog.findChild<QRadioButton *>(QStringLiteral("buttonPutUp2")), Qt::LeftButton);
        // Reverses the order of opening, where the first picture was on top.
        QVERIFY(p2->zValue() > p1->zValue());
        dialog.close();
    }

    // ---- edit dialog -------------------------------------------------------------------

    void edit_dialog_measures_along_the_cursor()
    {
        filter_photo editor;
        QCOMPARE(editor.measure_ticker().interval(), filter_photo::measure_interval_ms);
        // Larger than the 400x300 picture, so the points used below lie in view at a scale of 1.
        editor.resize(1000, 700);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        picture_on_disk picture(filled(Qt::white, QSize(400, 300)));
        QVERIFY(picture.saved);
        editor.open_item(&picture.item);
        auto *view = editor.findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
        // The picture is fitted to the view just after it opens; the scale is
        // set by hand only once that has happened.
        QTRY_VERIFY(!view->transform().isIdentity());
        view->resetTransform(); // one scene pixel per view pixel
        // With no zoom and a known centre, a distance on screen is the same number of picture
        // pixels, so the expected lengths can be read off the coordinates.
        view->centerOn(200, 150);
        const auto scene_to_global = [view](QPointF p) {
            return view->viewport()->mapToGlobal(view->mapFromScene(p));
        };
        // Measuring works with global cursor positions, hence the mapping from scene to view to
        // screen.
        QPoint cursor = scene_to_global(QPointF(100, 100));
        // The lambda holds a reference, so assigning to cursor later moves the pointer the dialog
        // sees, without touching the real mouse.
        editor.set_cursor_source([&cursor] { return cursor; });

        QTest::mouseClick(editor.findChild<QToolButton *>(QStringLiteral("buttonImageMeasure")), Qt::LeftButton);
        QVERIFY(editor.measuring());
        // A press no child takes adds the first point.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        // Sent to the dialog itself, past the view. The event's own position of (2, 2) is not the
        // measured point: the lengths below come out from (100, 100), where the scripted cursor
        // stands.
        QApplication::sendEvent(&editor, &press);
        QCOMPARE(editor.points().size(), 1);
        auto *caption = editor.findChild<ElidedLabel *>(QStringLiteral("labelImageName"));
        // The length reads -1 until a tick has measured one.
        QCOMPARE(caption->text(), QStringLiteral("снимок, длина -1"));

        // The live line follows the scripted cursor on the ticks.
        cursor = scene_to_global(QPointF(100, 200));
        QTRY_VERIFY_WITH_TIMEOUT(caption->text() != QStringLiteral("снимок, длина -1"), 2000);
        // A plain number and its unit.
        const auto shown_length = [caption] {
            // Takes the word after "длина ", so "снимок, длина 100 пикс." gives 100.
            return caption->text().section(QStringLiteral("длина "), 1).section(QLatin1Char(' '), 0, 0).toDouble();
        };
        // From (100, 100) to (100, 200) is 100 pixels. The tolerance covers rounding, as the
        // mapping to the view gives whole pixels.
        QVERIFY2(qAbs(shown_length() - 100) <= 2, qPrintable(caption->text()));
        QVERIFY2(caption->text().endsWith(QStringLiteral(" пикс.")), qPrintable(caption->text()));
        cursor = scene_to_global(QPointF(250, 100));
        // Now 150 to the right of the first point, so the length follows the cursor with no new
        // press.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(shown_length() - 150) <= 2, 2000);
        // Over the picture, the line keeps its screen width at any zoom.
        QGraphicsPathItem *overlay = nullptr;
        // The scene holds the picture as well, so the line is found by its item type.
        for (QGraphicsItem *item : view->scene()->items())
            if (auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(item))
                overlay = path;
        QVERIFY(overlay);
        // A cosmetic pen ignores the view's transform, which keeps the line visible on a large
        // picture that is zoomed far out.
        QVERIFY(overlay->pen().isCosmetic());
        QVERIFY(overlay->pen().widthF() >= 2);
        // The line is drawn on a copy: the shown picture is no longer all white there.
        bool drawn = false;
        // x = 175 lies midway between 100 and 250, and the line runs near y = 100. The band of
        // rows allows for rounding and for the width of the line.
        for (int y = 96; y <= 104; ++y)
            drawn |= editor.shown().pixelColor(175, y) != QColor(Qt::white);
        QVERIFY(drawn);
        // Moving the cursor redraws the live line but adds no point.
        QCOMPARE(editor.points().size(), 1);

        // The second press fixes it; a third starts anew.
        QApplication::sendEvent(&editor, &press);
        QCOMPARE(editor.points().size(), 2);
        QApplication::sendEvent(&editor, &press);
        // The two fixed points are dropped and this press becomes the first point of a new
        // measurement.
        QCOMPARE(editor.points().size(), 1);
        editor.close();
    }

    // Adds the same picture twice in quick succession and checks what reaches the gallery: a
    // picture item, a full-size image and a name that differs from the previous one.
    void edit_dialog_adds_filter_pictures_with_distinct_names()
    {
        filter_photo editor;
        picture_on_disk picture(filled(Qt::green, QSize(40, 30)));
        QVERIFY(picture.saved);
        editor.open_item(&picture.item);
        QSignalSpy added(&editor, &filter_photo::send_img_to_add);
        auto *add = editor.findChild<QToolButton *>(QStringLiteral("buttonAddImageToGallery"));
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(added.count(), 2);
        QStringList names;
        for (const QList<QVariant> &signal : added) {
            auto *info = signal.at(0).value<DataPreviewItem *>();
            auto *picture = signal.at(1).value<QImage *>();
            QVERIFY(info && picture);
            QCOMPARE(info->type(), int(media_picture));
            QCOMPARE(picture->size(), QSize(40, 30));
            // Date and time, "_filter" and an optional number. The number is optional because the
            // two clicks may fall into one second or into two.
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d_filter(_\\d+)?$"))
                        .match(info->text())
                        .hasMatch());
            names << info->text();
            // The signal hands both objects over to its receiver. With just the spy connected,
            // that is this test, so it frees them.
            delete info;
            delete picture;
        }
        // Two pictures within one second never share a name.
        QVERIFY2(names.at(0) != names.at(1), qPrintable(names.join(QLatin1Char('|'))));
        // A fixed time makes the numbering testable without depending on the clock.
        const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
        QCOMPARE(editor.filtered_name(moment), QStringLiteral("2026-03-04 05-06-07_filter"));
        // The same second again gets the suffix _2, and a new second starts without a suffix.
        QCOMPARE(editor.filtered_name(moment), QStringLiteral("2026-03-04 05-06-07_filter_2"));
        QCOMPARE(editor.filtered_name(moment.addSecs(1)), QStringLiteral("2026-03-04 05-06-08_filter"));
    }

    // The preview goes through a file on disk. It has to exist while the preview signal is
    // handled, lie outside the data folder and be gone once the preview is over.
    void edit_dialog_preview_file_is_private_and_removed()
    {
        filter_photo editor;
        picture_on_disk picture(filled(Qt::blue, QSize(40, 30)));
        QVERIFY(picture.saved);
        editor.open_item(&picture.item);
        QString previewed;
        connect(&editor, &filter_photo::show_preview, this, [&previewed](DataPreviewItem *shown) {
            // The path is copied out because the item and the file belong to the dialog and may be
            // gone after the signal.
            previewed = shown->file_path;
            QVERIFY(QFile::exists(previewed));
        });
        // Planned ahead of the click, as the click returns after the modal dialog has closed.
        close_next_modal();
        QTest::mouseClick(editor.findChild<QToolButton *>(QStringLiteral("buttonImagePreview")), Qt::LeftButton);
        // Without this, a signal that was not sent would leave an empty path, and the check that
        // the file is gone would pass for nothing.
        QVERIFY(!previewed.isEmpty());
        QVERIFY(!previewed.startsWith(data_folder_path));
        QVERIFY(!QFile::exists(previewed));
        // No picture may be left in the data folder under this fixed name either.
        QVERIFY(!QFile::exists(data_folder_path + QStringLiteral("/_tempsnap.bmp")));
    }

    void edit_dialog_writes_the_red_wave_length_clamped_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("written");
        QTest::newRow("inside") << QVariant(700) << 700;
        QTest::newRow("above") << QVariant(900) << 760;
        QTest::newRow("below") << QVariant(100) << 590;
    }

    // Opens and closes the dialog without touching the slider. A stored value outside 590 to 760
    // is thereby replaced in the file: 900 comes back as 760 and 100 as 590.
    void edit_dialog_writes_the_red_wave_length_clamped()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, written);
        QVERIFY(orvanta::write_ini_value(menu_settings_file_path(), QStringLiteral("cameraSettings_menu"),
                                         QStringLiteral("red_wave_length_filter"), stored));
        filter_photo editor;
        // Writing is tied to closing, so the dialog is shown first and then closed like a user
        // would do it.
        editor.show();
        editor.close();
        // Opened after the close, so it reads what the dialog wrote.
        orvanta::IniFile settings(menu_settings_file_path());
        QCOMPARE(settings.value(QStringLiteral("cameraSettings_menu/red_wave_length_filter")).toInt(), written);
    }

    void edit_dialog_channel_buttons_are_exclusive()
    {
        filter_photo editor;
        // The three channels differ, so a result that keeps or repeats a single channel cannot
        // equal the source.
        const QImage source = filled(QColor(200, 120, 60), QSize(40, 30));
        picture_on_disk picture(source);
        QVERIFY(picture.saved);
        editor.open_item(&picture.item);
        auto *g = editor.findChild<QToolButton *>(QStringLiteral("buttonImageFilter_G"));
        auto *r = editor.findChild<QToolButton *>(QStringLiteral("buttonImageFilter_R"));
        QTest::mouseClick(g, Qt::LeftButton);
        QVERIFY(g->isChecked());
        QVERIFY(editor.shown() != source);
        QTest::mouseClick(r, Qt::LeftButton);
        // Choosing one channel releases the other.
        QVERIFY(r->isChecked() && !g->isChecked());
        QTest::mouseClick(r, Qt::LeftButton);
        // A second click on the active button switches it off, so having no channel chosen is a
        // valid state.
        QVERIFY(!r->isChecked() && !g->isChecked());
        // The source comes back unchanged after two filters, so each is applied to the source and
        // not on top of the previous result. The formats are aligned first because QImage's
        // comparison takes them into account.
        QCOMPARE(editor.shown().convertToFormat(QImage::Format_RGB32), source);
    }

    // ---- patient monitor ---------------------------------------------------------------

    void patient_monitor_fits_and_clears()
    {
        // Shows one frame in a window of another shape, replaces it and clears the screen,
        // checking both the scene and the pixels that are really drawn.
        patient_window monitor;
        monitor.resize(400, 300);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        QImage frame = filled(Qt::white, QSize(1920, 1080));
        monitor.show_frame(&frame);
        QCOMPARE(frame.size(), QSize(1920, 1080)); // untouched
        // The frame is scaled in the background, so the scene may be read once nothing is pending.
        QTRY_VERIFY(!monitor.frame_pending());
        QGraphicsScene *scene = monitor.frame_scene();
        QCOMPARE(scene->items().size(), 1);
        auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(scene->items().first());
        // The width sets the scale: 1080 * 400 / 1920 = 225.
        QCOMPARE(pixmap->pixmap().size(), QSize(400, 225));
        // Centred on black: bars above and below.
        const QImage shown = monitor.grab().toImage();
        // The bars are about 37 pixels high, (300 - 225) / 2, so y = 5 and y = 294 fall into them
        // and y = 150 into the picture.
        QCOMPARE(shown.pixelColor(200, 5), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(200, 150), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(200, 294), QColor(Qt::black));
        // A second frame replaces the first.
        monitor.show_frame(&frame);
        QTRY_VERIFY(!monitor.frame_pending());
        // The old picture leaves the scene, so items do not pile up while frames keep coming.
        QCOMPARE(scene->items().size(), 1);

        monitor.clear_screen();
        QVERIFY(scene->items().isEmpty());
        const QImage cleared = monitor.grab().toImage();
        // This pixel was white before, so black shows that the clearing reached the screen and not
        // just the scene.
        QCOMPARE(cleared.pixelColor(200, 150), QColor(Qt::black));
    }

    // Frames are scaled off the window's thread, in order: frames that come
    // while one is scaled give way to the newest, which is the one left on
    // the screen; a frame scaled across a clearing never shows.
    void patient_monitor_shows_the_newest_frame_and_stays_cleared()
    {
        patient_window monitor;
        monitor.resize(400, 300);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        // Large frames take a while to scale, so the later ones arrive while the first is still in
        // work. Three colours tell which one is left.
        QImage first = filled(Qt::white, QSize(2592, 1944));
        QImage middle = filled(Qt::red, QSize(2592, 1944));
        QImage newest = filled(Qt::blue, QSize(2592, 1944));
        // The three calls follow without a return to the event loop, so no finished picture can be
        // put on screen between them.
        monitor.show_frame(&first);
        monitor.show_frame(&middle);
        monitor.show_frame(&newest);
        QVERIFY(monitor.frame_pending());
        QTRY_VERIFY(!monitor.frame_pending());
        // value(0) gives null for an empty scene, so the test fails at the check below instead of
        // reading past the list.
        auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(monitor.frame_scene()->items().value(0));
        QVERIFY(pixmap);
        QCOMPARE(pixmap->pixmap().toImage().pixelColor(200, 150), QColor(Qt::blue));

        monitor.show_frame(&first);
        monitor.show_frame(&middle);
        // Comes while a frame is being scaled and another waits: the first must be dropped when it
        // is done, the second must not start a new picture.
        monitor.clear_screen();
        QTRY_VERIFY(!monitor.frame_pending());
        // Extra time for a late result to arrive, which would put an item back into the scene.
        QTest::qWait(50);
        QVERIFY(monitor.frame_scene()->items().isEmpty());
    }

    // Every frame format the cameras send is scaled smoothly into the view:
    // the halves of the frame stay in their places, their colours unchanged,
    // and a frame wider than the window keeps its aspect.
    void patient_monitor_scales_every_frame_format_data()
    {
        // The formats travel as int and are cast back in the test. The sizes cover a frame that
        // fills the window (1944 * 400 / 2592 = 300), one limited by width, and a small one that
        // is enlarged from 200x100 to 400x200.
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("RGB888 at 2592x1944") << int(QImage::Format_RGB888) << QSize(2592, 1944) << QSize(400, 300);
        QTest::newRow("RGB32 at 1920x1080") << int(QImage::Format_RGB32) << QSize(1920, 1080) << QSize(400, 225);
        QTest::newRow("ARGB32 at 640x480") << int(QImage::Format_ARGB32) << QSize(640, 480) << QSize(400, 300);
        QTest::newRow("RGB16 smaller than the window") << int(QImage::Format_RGB16) << QSize(200, 100)
                                                       << QSize(400, 200);
    }

    // Uses a frame with a red left half and a blue right half, so swapped channels, mirrored rows
    // or a wrong line length would change the sampled colours.
    void patient_monitor_scales_every_frame_format()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(QSize, shown);
        patient_window monitor;
        monitor.resize(400, 300);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(QColor(200, 30, 30));
        {
            // The inner block ends the painter before the frame is converted and replaced below.
            QPainter painter(&frame);
            // Takes the width less the left half, so an odd width would leave no unpainted column.
            painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                             QColor(20, 40, 220));
        }
        // Painted in RGB32 first and converted after, so the rows start from the same picture in
        // different formats.
        frame = frame.convertToFormat(QImage::Format(format));
        monitor.show_frame(&frame);
        QCOMPARE(frame.format(), QImage::Format(format)); // untouched
        QTRY_VERIFY(!monitor.frame_pending());
        auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(monitor.frame_scene()->items().value(0));
        QVERIFY(pixmap);
        const QImage picture = pixmap->pixmap().toImage();
        QCOMPARE(picture.size(), shown);
        // The tolerance covers the loss in RGB16, which keeps five bits of red: 200 can come back
        // as 206.
        const auto near = [](const QColor &got, const QColor &want) {
            return qAbs(got.red() - want.red()) <= 8 && qAbs(got.green() - want.green()) <= 8
                   && qAbs(got.blue() - want.blue()) <= 8;
        };
        // Sampled near the outer edges, away from the middle where smooth scaling mixes the two
        // colours.
        QVERIFY(near(picture.pixelColor(5, shown.height() / 2), QColor(200, 30, 30)));
        QVERIFY(near(picture.pixelColor(shown.width() - 5, shown.height() / 2), QColor(20, 40, 220)));
    }

    // ---- strip handle ----------------------------------------------------------------------

    void strip_handle_click_slides_and_reports()
    {
        // Contrasts the two ways to open the strip: the handle slides it and reports the change,
        // while setShown jumps to the final height and stays silent.
        slider_images panel;
        QCOMPARE(int(slider_images::slide_duration_ms), 300);
        // A known closed start, so the first release of the handle has to open the strip.
        panel.setShown(false);
        QSignalSpy changed(&panel, &slider_images::stateChanged);
        panel.on_upSlidingButton_release();
        // The signal is there before the slide has ended; its argument is the state being moved
        // to.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        // Polled with a wide margin, as the slide lasts 300 ms and a busy machine may stretch it.
        QTRY_COMPARE_WITH_TIMEOUT(panel.minimumHeight(), panel.open_height(), 2000);
        panel.on_upSlidingButton_release();
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        // The second slide starts after the first has finished, so the two do not overlap here.
        QTRY_COMPARE_WITH_TIMEOUT(panel.minimumHeight(), panel.closed_height(), 2000);
        // setShown: no slide, no signal.
        panel.setShown(true);
        QCOMPARE(panel.minimumHeight(), panel.open_height());
        // Still the two signals from the handle, so code that calls setShown gets no report of its
        // own change.
        QCOMPARE(changed.count(), 2);
        QVERIFY(panel.list_view());
    }
};

// Builds the application object before the test object, since the dialogs need one. The moc
// include has to follow the class, as the generated code refers to it.
QTEST_MAIN(TestOverlayEditDialogs)
#include "test_overlay_edit_dialogs.moc"
