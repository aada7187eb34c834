/*
 * Binds one set of laid-out widgets to a scene, a zoom controller and a kept picture. The
 * constructor wires it all: a press starts the shared hold repeat, a click makes one step, and the
 * zoom controller's limit signals enable and disable the buttons. Each filter is rendered from the
 * kept picture, so filters never add up. The tick on the fit action is the one record of whether
 * the view follows its window's size: zooming and the scale menu change it, and the viewport's
 * event filter reads it.
 */
#include "image_viewer_pane.h"

#include "connection_check.h"
#include "globals.h"
#include "height_animation.h"
#include "scene_display.h"
#include "wavelength_filter.h"
#include "zoomed_graphics_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace {

// Shorter than the 150 ms hold interval, so a hot key's animated press ends before the first
// repeat tick and makes a single step.
constexpr int click_press_ms = 100;
// The slider's value is passed on as a wavelength, so these two bounds are also the range the red
// filter can ask for.
constexpr int red_level_min = 590;
constexpr int red_level_max = 760;
constexpr int red_level_width = 36;

} // namespace

ImageViewerPane::ImageViewerPane(const ImageViewerPaneWidgets &widgets, const PaneHoldState &hold,
                                 const ImageViewerPaneOptions &options, QObject *parent)
    : QObject(parent)
    , w(widgets)
    , m_hold(hold)
{
    // A plain scene becomes a child of the pane's parent, not of the pane, so deleting the pane
    // alone leaves it alive.
    m_scene = options.scene ? options.scene : new QGraphicsScene(parent);
    w.view->setScene(m_scene);

    m_zoom = new ZoomedGraphicsView(w.view);
    m_zoom->set_zoom_modifiers(Qt::NoModifier);
    m_zoom->set_zoom_limited(true);
    connect_limits();

    // Must come before the two connections below, which use m_fit as their context object.
    build_scale_menu(options);
    // A zoomed picture is no longer kept fitted; zoomed out to the fit, it is.
    check_connected(connect(m_zoom, &ZoomedGraphicsView::scaling, m_fit, [this] { m_fit->setChecked(false); }),
                    Q_FUNC_INFO);
    // setChecked() sends toggled but not triggered, so ticking the action here does not run
    // fit_window().
    check_connected(connect(m_zoom, &ZoomedGraphicsView::fitted, m_fit, [this] { m_fit->setChecked(true); }),
                    Q_FUNC_INFO);

    if (w.toolbar) {
        auto *shadow = new QGraphicsDropShadowEffect(w.toolbar);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 0);
        w.toolbar->setGraphicsEffect(shadow);
    }

    // The red level starts collapsed at the short end of red.
    if (w.red_level) {
        w.red_level->setRange(red_level_min, red_level_max);
        w.red_level->setValue(red_level_min);
        // Page moves, such as a click on the groove, send no sliderReleased and would change the
        // value without a new rendering; a page step of 0 keeps them from moving it.
        w.red_level->setPageStep(0);
        w.red_level->setOrientation(Qt::Vertical);
        w.red_level->setMaximumHeight(0);
        w.red_level->setMaximumWidth(red_level_width);
    }

    connect_buttons(options);
    // The viewport, not the view: it has its new size when told of it.
    m_viewport = w.view->viewport();
    m_viewport->installEventFilter(this);
}

void ImageViewerPane::build_scale_menu(const ImageViewerPaneOptions &options)
{
    // A text that has no translation in the MainWindow context comes back unchanged, so the menu
    // is never left without a label.
    const auto text = [&options](const char *source) {
        return options.translated_menu ? QCoreApplication::translate("MainWindow", source) : QString::fromUtf8(source);
    };
    m_menu = new QMenu(w.scale);
    m_menu->setStyleSheet(menu_style_sheet);
    m_scale100 = m_menu->addAction(text("Масштаб 100%"));
    m_fit = m_menu->addAction(text("По размеру окна"));
    m_fit->setCheckable(true);
    m_fit->setChecked(true);
    check_connected(connect(m_scale100, &QAction::triggered, this, &ImageViewerPane::scale_100), Q_FUNC_INFO);
    // Choosing the entry while it is ticked unticks it before triggered arrives; fit_window()
    // ticks it again, so only a zoom or the 100% entry turns fitting off.
    check_connected(connect(m_fit, &QAction::triggered, this, &ImageViewerPane::fit_window), Q_FUNC_INFO);
    w.scale->setMenu(m_menu);
}

void ImageViewerPane::insert_scale_action(QAction *action)
{
    m_menu->insertAction(m_fit, action);
}

void ImageViewerPane::connect_limits()
{
    // The signals carry true at a limit, hence the negation. The button is the context object, so
    // the connection ends with it.
    const auto limit = [this](void (ZoomedGraphicsView::*signal)(bool), QAbstractButton *button) {
        check_connected(connect(m_zoom, signal, button, [button](bool limited) { button->setEnabled(!limited); }),
                        Q_FUNC_INFO);
    };
    limit(&ZoomedGraphicsView::view_zoom_in_limit_state, w.zoom_in);
    limit(&ZoomedGraphicsView::view_zoom_out_limit_state, w.zoom_out);
    limit(&ZoomedGraphicsView::view_move_up_limit_state, w.move_up);
    limit(&ZoomedGraphicsView::view_move_down_limit_state, w.move_down);
    limit(&ZoomedGraphicsView::view_move_left_limit_state, w.move_left);
    limit(&ZoomedGraphicsView::view_move_right_limit_state, w.move_right);
}

void ImageViewerPane::connect_buttons(const ImageViewerPaneOptions &options)
{
    struct zoom_button
    {
        QAbstractButton *button;
        int action;
        QAbstractButton *opposite; // enabled on press (a move away from an edge)
    };
    // Null when the option is off: no button then matches it in the loop, and move-right enables
    // move-left on its press like the other move buttons.
    const QAbstractButton *quirk = options.move_right_enables_on_click ? w.move_right : nullptr;
    const zoom_button buttons[] = {
        {w.zoom_in, hold_zoom_in, nullptr},
        {w.zoom_out, hold_zoom_out, nullptr},
        {w.move_up, hold_move_up, w.move_down},
        {w.move_down, hold_move_down, w.move_up},
        {w.move_left, hold_move_left, w.move_right},
        {w.move_right, hold_move_right, quirk ? nullptr : w.move_left},
    };
    for (const zoom_button &b : buttons) {
        // Copied out of the local table, which is gone by the time the lambdas run.
        const int action = b.action;
        QAbstractButton *opposite = b.opposite;
        // Qt sends pressed, released and clicked in that order, so letting go after a hold adds
        // the click's own step: a press of 400 ms sees ticks at 150 and 300 ms with steps 125 and
        // 150, then the click's 100.
        check_connected(connect(b.button, &QAbstractButton::pressed, this,
                                [this, action, opposite] { press(action, opposite); }),
                        Q_FUNC_INFO);
        check_connected(connect(b.button, &QAbstractButton::released, this, &ImageViewerPane::release), Q_FUNC_INFO);
        if (b.button == quirk) {
            QAbstractButton *left = w.move_left;
            check_connected(connect(b.button, &QAbstractButton::clicked, this, [this, action, left] {
                left->setEnabled(true);
                step(action, 100);
                // The step can make the zoom controller report a limit that disables move-left, so
                // the button is enabled a second time.
                left->setEnabled(true);
            }), Q_FUNC_INFO);
        } else {
            check_connected(connect(b.button, &QAbstractButton::clicked, this, [this, action] { step(action, 100); }),
                            Q_FUNC_INFO);
        }
    }

    // A page with filters of its own gives the pane none.
    if (!has_filters())
        return;
    check_connected(connect(w.filter_red, &QAbstractButton::clicked, this, &ImageViewerPane::on_red_clicked), Q_FUNC_INFO);
    check_connected(connect(w.filter_green, &QAbstractButton::clicked, this,
                            [this] { on_single_filter_clicked(w.filter_green, green_filter_wavelength); }), Q_FUNC_INFO);
    check_connected(connect(w.filter_blue, &QAbstractButton::clicked, this,
                            [this] { on_single_filter_clicked(w.filter_blue, blue_filter_wavelength); }), Q_FUNC_INFO);
    // Filtering a full picture is slow: only the released handle renders.
    check_connected(connect(w.red_level, &QSlider::sliderReleased, this,
                            [this] { render_filtered(w.red_level->value()); }), Q_FUNC_INFO);
}

void ImageViewerPane::press(int action, QAbstractButton *opposite)
{
    if (opposite)
        opposite->setEnabled(true);
    if (m_hold.held)
        *m_hold.held = true;
    // The pane does not connect to repeated() itself: the holder of the repeat has to call step()
    // with the current action and step on each tick.
    if (m_hold.repeat)
        m_hold.repeat->start(action, 100);
}

void ImageViewerPane::release()
{
    if (m_hold.held)
        *m_hold.held = false;
    if (m_hold.repeat)
        m_hold.repeat->stop();
}

void ImageViewerPane::step(int action, int percent)
{
    switch (action) {
    case hold_zoom_in:
        m_zoom->zoom_in(percent);
        break;
    case hold_zoom_out:
        m_zoom->zoom_out(percent);
        break;
    case hold_move_up:
        m_zoom->move_up(percent);
        break;
    case hold_move_down:
        m_zoom->move_down(percent);
        break;
    case hold_move_left:
        m_zoom->move_left(percent);
        break;
    case hold_move_right:
        m_zoom->move_right(percent);
        break;
    default:
        // hold_none and unknown codes move nothing and send no stepped().
        return;
    }
    // Sent even if the view was already at its limit, so it reports a step asked for, not a change
    // of the view.
    emit stepped(action, percent);
}

// ---- filters --------------------------------------------------------------------

void ImageViewerPane::collapse_red_level()
{
    // Starts from the present height, so a slider still opening shrinks from where it stands
    // instead of jumping.
    animate_maximum_height(w.red_level, w.red_level->height(), 0);
}

void ImageViewerPane::on_red_clicked()
{
    // setChecked() sends no clicked, so the handlers of the other two filters do not run and
    // render on their own.
    w.filter_green->setChecked(false);
    w.filter_blue->setChecked(false);
    // clicked arrives after the button has toggled, so this is the new state: a second click on
    // red lands in the else branch and brings the unfiltered picture back.
    if (w.filter_red->isChecked()) {
        animate_maximum_height(w.red_level, w.red_level->height(), red_level_open_height);
        render_filtered(w.red_level->value());
    } else {
        collapse_red_level();
        render_original();
    }
}

void ImageViewerPane::on_single_filter_clicked(QAbstractButton *clicked, int wavelength)
{
    // Asked before the loop, which unchecks the red button and with it the only sign that the
    // slider is open.
    if (w.filter_red->isChecked())
        collapse_red_level();
    for (QAbstractButton *other : {w.filter_red, w.filter_green, w.filter_blue}) {
        if (other != clicked)
            other->setChecked(false);
    }
    if (clicked->isChecked())
        render_filtered(wavelength);
    else
        render_original();
}

// One missing widget turns off the filter connections and render_filters(), so the click handlers
// can use all four without null checks.
bool ImageViewerPane::has_filters() const
{
    return w.filter_red && w.filter_green && w.filter_blue && w.red_level;
}

void ImageViewerPane::render_filters()
{
    if (!has_filters())
        return;
    if (w.filter_red->isChecked())
        render_filtered(w.red_level->value());
    else if (w.filter_green->isChecked())
        render_filtered(green_filter_wavelength);
    else if (w.filter_blue->isChecked())
        render_filtered(blue_filter_wavelength);
}

void ImageViewerPane::render_original()
{
    // The view's transform is kept: zoom and position survive a filter change.
    show_image_in_scene(&m_picture, m_scene, w.view);
}

void ImageViewerPane::render_filtered(int wavelength)
{
    show_wavelength_filtered_image(&m_picture, wavelength, m_scene, w.view);
}

void ImageViewerPane::show_picture(const QImage &picture)
{
    m_picture = picture;
    // Drawn unfiltered first because render_filters() draws nothing when no filter is on. The fit
    // comes last, since it measures the items already in the scene.
    render_original();
    render_filters();
    fit_window();
}

void ImageViewerPane::clear()
{
    // m_picture stays, so a later render call without a new picture brings the old one back.
    m_scene->clear();
}

// ---- scale ----------------------------------------------------------------------

void ImageViewerPane::scale_100()
{
    // Unticked first, or the next resize of the viewport would fit the picture again and lose the
    // 100% scale.
    m_fit->setChecked(false);
    w.view->resetTransform();
    w.view->update();
    // The transform was reset directly on the view and not through m_zoom, so the limits behind
    // the button states are refreshed by hand.
    m_zoom->refresh_limits();
}

void ImageViewerPane::refit()
{
    // fitInView() replaces the earlier zoom instead of multiplying it: a 2000x1000 picture in a
    // 500x500 view ends near scale 0.25 both ways. An empty scene has a null rectangle, which
    // leaves the transform alone.
    w.view->fitInView(m_scene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

bool ImageViewerPane::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two events are looked at: the others include those of the
    // view's own teardown.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) && watched == m_viewport &&
        m_viewport->isVisible() && m_fit->isChecked())
        refit();
    // The base filter returns false, so the viewport still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void ImageViewerPane::fit_window()
{
    m_fit->setChecked(true);
    refit();
    // A fitted picture can only be zoomed in; the limits are not asked again
    // until the next zoom step reports them.
    w.zoom_in->setEnabled(true);
    // animate_click() skips disabled buttons, so this silences their hot keys as well.
    for (QAbstractButton *button : {w.zoom_out, w.move_up, w.move_down, w.move_left, w.move_right})
        button->setEnabled(false);
}

// ---- hot keys -------------------------------------------------------------------

void ImageViewerPane::animate_click(QAbstractButton *button)
{
    // A disabled button ignores it: the key does what the button would.
    if (button->isEnabled())
        button->animateClick(click_press_ms);
}

void ImageViewerPane::key_zoom_in()
{
    // A pane given no gate ignores the zoom keys altogether; its buttons still work with the
    // mouse.
    if (w.gate && w.gate->currentIndex().isValid())
        animate_click(w.zoom_in);
}

void ImageViewerPane::key_zoom_out()
{
    if (w.gate && w.gate->currentIndex().isValid())
        animate_click(w.zoom_out);
}

void ImageViewerPane::key_move_up()
{
    animate_click(w.move_up);
}

void ImageViewerPane::key_move_down()
{
    animate_click(w.move_down);
}

void ImageViewerPane::key_move_left()
{
    animate_click(w.move_left);
}

void ImageViewerPane::key_move_right()
{
    animate_click(w.move_right);
}

// The animated click toggles the button like a mouse click, so pressing the key again turns the
// filter off.
void ImageViewerPane::key_green_filter()
{
    if (w.filter_green)
        animate_click(w.filter_green);
}
