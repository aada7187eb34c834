// One picture pane on widgets of its own, as the main form would give them:
// the exclusive colour filters and the red-level slider, the fit and 100 %
// rules, the limits reported by the zoom controller, the press-and-hold
// state, the hot keys and what sets the photo page's pane apart.

#include "image_viewer_pane.h"
#include "wavelength_filter.h"
#include "zoomed_graphics_view.h"

#include <QAction>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// The form's widgets of one pane, laid out in a window of their own.
struct PaneForm
{
    QWidget window;
    QGraphicsView *view = new QGraphicsView(&window);
    QWidget *toolbar = new QWidget(&window);
    QToolButton *buttons[9];
    QSlider *slider = new QSlider(toolbar);
    QToolButton *scale = new QToolButton(toolbar);
    QListView *list = new QListView(&window);
    QStandardItemModel rows;
    HoldRepeat repeat;

    PaneForm()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(toolbar);
        layout->addWidget(list);
        auto *tools = new QVBoxLayout(toolbar);
        for (QToolButton *&button : buttons) {
            button = new QToolButton(toolbar);
            tools->addWidget(button);
        }
        for (int k = 6; k < 9; ++k)
            buttons[k]->setCheckable(true);
        tools->addWidget(slider);
        tools->addWidget(scale);
        rows.appendRow(new QStandardItem(QStringLiteral("row")));
        list->setModel(&rows);
        window.resize(400, 500);
    }

    ImageViewerPaneWidgets widgets()
    {
        return {view,       buttons[0], buttons[1], buttons[2], buttons[3], buttons[4], buttons[5],
                buttons[6], buttons[7], buttons[8], slider,     scale,      toolbar,    list};
    }
    QToolButton *zoom_in() const { return buttons[0]; }
    QToolButton *zoom_out() const { return buttons[1]; }
    QToolButton *move_up() const { return buttons[2]; }
    QToolButton *move_down() const { return buttons[3]; }
    QToolButton *move_left() const { return buttons[4]; }
    QToolButton *move_right() const { return buttons[5]; }
    QToolButton *red() const { return buttons[6]; }
    QToolButton *green() const { return buttons[7]; }
    QToolButton *blue() const { return buttons[8]; }
};

QImage striped_picture()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(200, (x * 4) & 0xff, (y * 5) & 0xff));
    return picture;
}

// The picture the scene shows now; null when it shows none.
QImage shown(QGraphicsScene *scene)
{
    const QList<QGraphicsItem *> items = scene->items();
    if (items.size() != 1)
        return QImage();
    auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(items.first());
    return pixmap ? pixmap->pixmap().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The whole picture lies in the view and fills it along one side (the view
// keeps a margin of a few pixels).
bool fitted(QGraphicsView *view)
{
    const QRect on_screen = view->mapFromScene(view->scene()->itemsBoundingRect()).boundingRect();
    const QRect port = view->viewport()->rect();
    return port.adjusted(-1, -1, 1, 1).contains(on_screen) &&
           (on_screen.width() >= port.width() - 8 || on_screen.height() >= port.height() - 8);
}

QImage filtered(const QImage &picture, int wavelength)
{
    QGraphicsScene scene;
    QImage copy = picture;
    show_wavelength_filtered_image(&copy, wavelength, &scene, nullptr);
    return shown(&scene);
}

} // namespace

class TestImageViewerPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<PaneForm> form;
    std::unique_ptr<ImageViewerPane> pane;

    void make_pane(const ImageViewerPaneOptions &options = {}, bool with_held = true)
    {
        pane.reset();
        form = std::make_unique<PaneForm>();
        const PaneHoldState hold = form->repeat.handle(with_held ? HoldRepeat::left_side : HoldRepeat::alone);
        pane = std::make_unique<ImageViewerPane>(form->widgets(), hold, options, &form->window);
        form->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form->window));
    }

private slots:
    void init() { make_pane(); }

    void cleanup()
    {
        pane.reset();
        form.reset();
    }

    void starts_fitted_with_slider_collapsed()
    {
        QVERIFY(pane->fit_action()->isCheckable() && pane->fit_action()->isChecked());
        QVERIFY(!pane->scale100_action()->isCheckable());
        const QList<QAction *> entries = pane->scale_menu()->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Масштаб 100%"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("По размеру окна"));
        QCOMPARE(form->scale->menu(), pane->scale_menu());
        QCOMPARE(form->slider->minimum(), 590);
        QCOMPARE(form->slider->maximum(), 760);
        QCOMPARE(form->slider->value(), 590);
        QCOMPARE(form->slider->pageStep(), 0);
        QCOMPARE(form->slider->maximumHeight(), 0);
        QCOMPARE(form->slider->maximumWidth(), 36);
        QCOMPARE(form->view->scene(), pane->scene());
        QVERIFY(pane->zoom_controller()->zoom_limited());
        QCOMPARE(pane->zoom_controller()->zoom_modifiers(), Qt::KeyboardModifiers(Qt::NoModifier));
        QVERIFY(form->toolbar->graphicsEffect());
    }

    void filters_are_exclusive_and_render_from_the_unfiltered_picture()
    {
        const QImage picture = striped_picture();
        pane->show_picture(picture);
        QCOMPARE(shown(pane->scene()), picture);

        form->red()->click();
        QTRY_COMPARE(form->slider->maximumHeight(), ImageViewerPane::red_level_open_height);
        QCOMPARE(shown(pane->scene()), filtered(picture, 590));

        // Green takes over: red off, slider collapsed, 511 nm.
        form->green()->click();
        QVERIFY(!form->red()->isChecked());
        QVERIFY(form->green()->isChecked());
        QTRY_COMPARE(form->slider->maximumHeight(), 0);
        QCOMPARE(shown(pane->scene()), filtered(picture, 511));

        form->blue()->click();
        QVERIFY(!form->green()->isChecked());
        QCOMPARE(shown(pane->scene()), filtered(picture, 455));

        // Clicking the filter that is on shows the picture as it is.
        form->blue()->click();
        QVERIFY(!form->blue()->isChecked());
        QCOMPARE(shown(pane->scene()), picture);
        QCOMPARE(pane->picture(), picture);
    }

    void red_level_renders_on_release_only()
    {
        const QImage picture = striped_picture();
        pane->show_picture(picture);
        form->red()->click();
        form->slider->setValue(700);
        QCOMPARE(shown(pane->scene()), filtered(picture, 590));
        emit form->slider->sliderReleased();
        QCOMPARE(shown(pane->scene()), filtered(picture, 700));
        form->red()->click();
        QTRY_COMPARE(form->slider->maximumHeight(), 0);
        QCOMPARE(shown(pane->scene()), picture);
    }

    void filter_stays_for_the_next_picture()
    {
        form->blue()->click();
        QImage next = striped_picture().mirrored();
        pane->show_picture(next);
        QCOMPARE(shown(pane->scene()), filtered(next, 455));
        QVERIFY(pane->fit_action()->isChecked());

        // With no filter on, the filter rendering leaves the scene alone.
        form->blue()->click();
        pane->scene()->clear();
        pane->render_filters();
        QVERIFY(pane->scene()->items().isEmpty());
    }

    void fit_and_hundred_percent()
    {
        pane->show_picture(QImage(1600, 1200, QImage::Format_RGB32));
        // Fitted: only zoom-in stays usable until the controller reports.
        QVERIFY(form->zoom_in()->isEnabled());
        for (QToolButton *b : {form->zoom_out(), form->move_up(), form->move_down(), form->move_left(),
                               form->move_right()})
            QVERIFY(!b->isEnabled());
        QVERIFY(form->view->transform().m11() < 1.0);

        pane->scale100_action()->trigger();
        QVERIFY(!pane->fit_action()->isChecked());
        QCOMPARE(form->view->transform(), QTransform());
        // The limits were asked again: a picture larger than the view can move
        // down and right from the top-left corner, and zoom out.
        QVERIFY(form->move_down()->isEnabled());
        QVERIFY(form->move_right()->isEnabled());
        QVERIFY(form->zoom_out()->isEnabled());

        pane->fit_action()->trigger();
        QVERIFY(pane->fit_action()->isChecked());
        QVERIFY(!form->zoom_out()->isEnabled());
        QVERIFY(!form->move_down()->isEnabled());
    }

    void zoom_in_enlarges_a_fitted_picture()
    {
        // Every picture opens fitted; the first click on zoom-in must show it
        // larger.
        form->view->setFixedSize(400, 300);
        QTRY_COMPARE(form->view->size(), QSize(400, 300));
        pane->show_picture(QImage(4000, 3000, QImage::Format_RGB32));
        QVERIFY(fitted(form->view));
        const qreal fitted_scale = form->view->transform().m11();
        ZoomedGraphicsView *zoom = pane->zoom_controller();
        QSignalSpy zoomed(zoom, &ZoomedGraphicsView::zoomed);
        QTest::mouseClick(form->zoom_in(), Qt::LeftButton);
        QTRY_VERIFY(zoomed.count() > 0);
        QTRY_COMPARE(zoom->scheduled_steps(), 0);
        // How far one click zooms depends on the animation frames the machine
        // managed to paint; any growth shows the click was not lost.
        // (A busy machine may paint so few frames that the picture grows by
        // less than a screen pixel: it can still look fitted, but it is no
        // longer shown as fitted.)
        QVERIFY2(form->view->transform().m11() > fitted_scale * 1.002,
                 qPrintable(QStringLiteral("%1 -> %2").arg(fitted_scale).arg(form->view->transform().m11())));
        QVERIFY(!pane->fit_action()->isChecked());
        // Zoom-out is offered once the picture outgrows the view; a few frames
        // may leave it whole in view, where there is nothing to zoom out of.
        // Scroll bars that come after the last frame resize the viewport, and
        // the buttons follow.
        QTRY_COMPARE(form->zoom_out()->isEnabled(), zoom->zoom_factor() > 1.0f);

        // Fitting again brings it back, once the scroll bars have gone.
        pane->fit_action()->trigger();
        QTRY_VERIFY(fitted(form->view));
    }

    void pane_shown_after_its_picture_ends_fitted()
    {
        // A pane of a page that is not shown gets its picture (a snapshot
        // taken on the camera page): it is fitted once the page shows.
        pane.reset();
        form = std::make_unique<PaneForm>();
        const PaneHoldState hold = form->repeat.handle(HoldRepeat::left_side);
        pane = std::make_unique<ImageViewerPane>(form->widgets(), hold, ImageViewerPaneOptions{}, &form->window);
        pane->show_picture(QImage(1600, 1200, QImage::Format_RGB32));
        form->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form->window));
        QVERIFY(fitted(form->view));

        // Resized while fitted: fitted again.
        form->window.resize(700, 900);
        QTRY_COMPARE(form->window.size(), QSize(700, 900));
        QVERIFY(fitted(form->view));

        // At 100 % a resize keeps the scale.
        pane->scale100_action()->trigger();
        form->window.resize(500, 600);
        QTRY_COMPARE(form->window.size(), QSize(500, 600));
        QCOMPARE(form->view->transform(), QTransform());
    }

    void limit_signals_set_their_buttons()
    {
        ZoomedGraphicsView *zoom = pane->zoom_controller();
        emit zoom->view_zoom_in_limit_state(true);
        QVERIFY(!form->zoom_in()->isEnabled());
        emit zoom->view_zoom_in_limit_state(false);
        QVERIFY(form->zoom_in()->isEnabled());
        emit zoom->view_move_left_limit_state(true);
        QVERIFY(!form->move_left()->isEnabled());
        emit zoom->view_move_right_limit_state(false);
        QVERIFY(form->move_right()->isEnabled());
    }

    void press_sets_hold_state_and_release_steps_once()
    {
        QSignalSpy steps(pane.get(), &ImageViewerPane::stepped);
        form->move_down()->setEnabled(false);
        QTest::mousePress(form->move_up(), Qt::LeftButton);
        QCOMPARE(form->repeat.step(), 100);
        QCOMPARE(form->repeat.action(), int(ImageViewerPane::hold_move_up));
        QVERIFY(form->repeat.is_held(HoldRepeat::left_side));
        QVERIFY(!form->repeat.is_held(HoldRepeat::right_side));
        QVERIFY(form->repeat.is_active());
        QVERIFY(form->move_down()->isEnabled()); // the way back is open
        QTest::mouseRelease(form->move_up(), Qt::LeftButton);
        QVERIFY(!form->repeat.is_held(HoldRepeat::left_side));
        QVERIFY(!form->repeat.is_active());
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps.first().at(0).toInt(), int(ImageViewerPane::hold_move_up));
        QCOMPARE(steps.first().at(1).toInt(), 100);
    }

    void held_button_repeats_with_growing_steps()
    {
        // Every 150 ms, 25 more each time, applied to the held pane.
        QCOMPARE(form->repeat.repeat_timer()->interval(), 150);
        QObject::connect(&form->repeat, &HoldRepeat::repeated, pane.get(), [this] {
            if (form->repeat.is_held(HoldRepeat::left_side))
                pane->step(form->repeat.action(), form->repeat.step());
        });
        QSignalSpy steps(pane.get(), &ImageViewerPane::stepped);
        QTest::mousePress(form->zoom_in(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(steps.size(), 3, 2000);
        QTest::mouseRelease(form->zoom_in(), Qt::LeftButton);
        QList<int> percents;
        for (const QList<QVariant> &s : steps)
            percents << s.at(1).toInt();
        QCOMPARE(percents, (QList<int>{125, 150, 175, 100}));
    }

    void hot_keys_follow_gate_and_enabled_state()
    {
        QSignalSpy steps(pane.get(), &ImageViewerPane::stepped);
        // No current row in the list that feeds the pane: the zoom key waits.
        pane->key_zoom_in();
        QTest::qWait(250);
        QCOMPARE(steps.size(), 0);
        form->list->setCurrentIndex(form->rows.index(0, 0));
        pane->key_zoom_in();
        QTRY_COMPARE(steps.size(), 1);
        QCOMPARE(steps.first().at(1).toInt(), 100);
        QVERIFY(!form->repeat.is_active());

        form->move_up()->setEnabled(false);
        pane->key_move_up();
        QTest::qWait(250);
        QCOMPARE(steps.size(), 1);

        pane->show_picture(striped_picture());
        pane->key_green_filter();
        QTRY_VERIFY(form->green()->isChecked());
    }

    void photo_page_pane_differences()
    {
        ImageViewerPaneOptions options;
        options.move_right_enables_on_click = true;
        make_pane(options, false);
        // Alone on its page: no side is marked held.
        QTest::mousePress(form->zoom_in(), Qt::LeftButton);
        QVERIFY(form->repeat.is_active());
        QVERIFY(!form->repeat.is_held(HoldRepeat::left_side));
        QTest::mouseRelease(form->zoom_in(), Qt::LeftButton);
        QVERIFY(!form->repeat.is_active());

        // Move right opens the way left on its click, not on its press.
        form->move_left()->setEnabled(false);
        QTest::mousePress(form->move_right(), Qt::LeftButton);
        QVERIFY(!form->move_left()->isEnabled());
        QTest::mouseRelease(form->move_right(), Qt::LeftButton);
        QVERIFY(form->move_left()->isEnabled());

        // A third scale entry goes between the two.
        QAction full(QStringLiteral("Во весь экран"), nullptr);
        pane->insert_scale_action(&full);
        QCOMPARE(pane->scale_menu()->actions().at(1), &full);
        QCOMPARE(pane->scale_menu()->actions().at(2), pane->fit_action());
    }
};

QTEST_MAIN(TestImageViewerPane)
#include "test_image_viewer_pane.moc"
