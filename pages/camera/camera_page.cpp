// The camera page: made from the window's form, with the camera view and its
// floating snapshot button, the side panel, the page's timers and the
// explicit connections of its form widgets.

#include "camera_page.h"

#include "hierarchical_list_sort_filter_proxy_model.h"

#include "clicked_graphics_view.h"
#include "connection_check.h"
#include "effect_overlap_guard.h"
#include "globals.h"
#include "panel_clearance.h"
#include "settings_menu.h"
#include "slider_camera.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// dialog_parent is also the QObject parent, so the page is deleted together with it. The timers
// are only configured and connected here; none of them is started in this constructor.
CameraPage::CameraPage(const Widgets &widgets, QWidget *dialog_parent, OrderedWorker *snapshot_worker,
                       const PaneHoldState &hold)
    : QObject(dialog_parent), w(widgets), dialog_parent(dialog_parent), snapshot_worker(snapshot_worker), hold(hold)
{
    // Creates first_cam_view with its floating button and connecting label, which do not exist
    // before this call.
    create_camera_view();
    prepare_first_cam_scene();
    // setInterval only stores the one-second period; the timer does not run yet.
    fps_timer.setInterval(1000);
    // A series promises its interval to the tenth of a second.
    snap_series_timer.setTimerType(Qt::PreciseTimer);
    bool ok = true;
    ok &= bool(connect(&fps_timer, &QTimer::timeout, this, &CameraPage::reset_cam_fps));
    ok &= bool(connect(&record_timer, &QTimer::timeout, this, &CameraPage::record_cam_frame));
    // Every new kind starts unzoomed; this runs at once, before the worker
    // gets the kind.
    ok &= bool(connect(this, &CameraPage::send_cam_type_value, this, [this] { digital_zoom.reset(); }));
    ok &= bool(connect(&snap_series_timer, &QTimer::timeout, this, &CameraPage::snapSeries_make));
    ok &= bool(connect(&series_end_timer, &QTimer::timeout, this, [this] {
        // The check makes a timeout that arrives after the series has already ended do nothing, so
        // end_series is not run a second time from here.
        if (series_running)
            end_series();
    }));
    check_connected(ok, Q_FUNC_INFO);
    // Creates camera_panel_ and light_panel_, so code placed above this line cannot use them.
    customize_pageCamera();
    connect_form_widgets();
}

// Returns the model the tree shows. After show_recent_media that is the filtering proxy, not the
// source list, so its rows and indexes are the proxy's and must be mapped before they are used on
// the source.
QAbstractItemModel *CameraPage::recent_media_list() const
{
    return w.treeRecentMedia->model();
}

// Puts a filtered and sorted proxy between the given list and the tree. Neither setSourceModel nor
// setModel takes ownership: the page owns the proxy through setParent, while recent_media stays
// with its owner and has to live as long as it is shown.
void CameraPage::show_recent_media(QStandardItemModel *recent_media)
{
    camera_media_proxy = new HierarchicalListSortFilterProxyModel;
    camera_media_proxy->setParent(this);
    // Both filter flags are set before the source model, so the first filtering already uses them.
    // They are plain members, so a later change needs refresh_recent_media to take effect.
    camera_media_proxy->show_videos = true;
    camera_media_proxy->only_new_items = true;
    camera_media_proxy->setSourceModel(recent_media);
    camera_media_proxy->sort(0, Qt::DescendingOrder);
    w.treeRecentMedia->setModel(camera_media_proxy);
}

// Makes the proxy filter and sort again, for changes that the source model does not announce
// itself. show_recent_media must have run before, since it creates the proxy used here.
void CameraPage::refresh_recent_media()
{
    camera_media_proxy->invalidate();
}

CameraPage::~CameraPage() = default;

// Builds the view inside the layout of widgetNormalScreen, which must already have one. Adding the
// view to that layout also gives it its parent, and the button and label then belong to the view,
// so none of them needs deleting by hand.
void CameraPage::create_camera_view()
{
    first_cam_view = new clickedGraphicsView;
    first_cam_view->setStyleSheet(QStringLiteral("background-color: white;"));
    first_cam_view->setFrameShape(QFrame::NoFrame);
    check_connected(bool(connect(first_cam_view, &clickedGraphicsView::graphicsViewWheelEvent, this,
                                 &CameraPage::on_cameraView_zoom)),
                    Q_FUNC_INFO);
    w.widgetNormalScreen->layout()->addWidget(first_cam_view);

    // The button is a child of the view and not an item in its scene, so it keeps its place and
    // size while the picture is zoomed or moved.
    snap_button = new QPushButton(first_cam_view);
    snap_button->setObjectName(QStringLiteral("buttonFloatingSnap"));
    snap_button->move(10, 10);
    // The fixed side of 50 and the border radius of 25 in the style belong together: half the side
    // makes the button a circle. Change one and the other has to follow.
    snap_button->setFixedSize(50, 50);
    snap_button->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(188, 107, 60); image: url(:icons/icons/buttons/snap-white.png); "
        "border-radius: 25px; padding: 10px; }QPushButton:pressed { padding: 12px; } "));
    check_connected(bool(connect(snap_button, &QPushButton::clicked, this, &CameraPage::on_buttonCameraSnap_clicked)),
                    Q_FUNC_INFO);
    snap_button->hide();

    // Opening a camera can take seconds; until its first frame the view
    // says so instead of staying blank.
    connecting_label = new QLabel(tr("Подключение камеры…"));
    connecting_label->setObjectName(QStringLiteral("labelCameraConnecting"));
    // The label lies over the viewport, so without this attribute it would take the mouse and
    // wheel events meant for the view, and zooming would not work above the text.
    connecting_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connecting_label->setStyleSheet(
        QStringLiteral("QLabel { color: rgb(128, 128, 128); background: transparent; font-size: 14pt; }"));
    // A layout on the viewport keeps the label centred when the view is resized, with no resize
    // handler of its own.
    auto *over_view = new QVBoxLayout(first_cam_view->viewport());
    over_view->addWidget(connecting_label, 0, Qt::AlignCenter);
}

void CameraPage::connect_form_widgets()
{
    bool ok = true;
    // ok is captured by reference, so a failed connection made through this helper still reaches
    // the check at the end. Taking QAbstractButton lets it serve tool buttons and push buttons
    // alike.
    const auto clicked = [this, &ok](QAbstractButton *button, void (CameraPage::*slot)()) {
        ok &= bool(connect(button, &QAbstractButton::clicked, this, slot));
    };
    // The floating button and the side panel's snap button lead to this same slot, so a change in
    // it affects all three.
    clicked(w.buttonCameraSnap, &CameraPage::on_buttonCameraSnap_clicked);
    clicked(w.buttonStartSnapSeries, &CameraPage::on_buttonStartSnapSeries_clicked);
    clicked(w.buttonVideoGrab, &CameraPage::on_buttonVideoGrab_clicked);
    clicked(w.buttonCameraFilter_G, &CameraPage::on_buttonCameraFilter_G_clicked);
    clicked(w.buttonCameraFilter_R, &CameraPage::on_buttonCameraFilter_R_clicked);
    clicked(w.buttonCameraFilter_B, &CameraPage::on_buttonCameraFilter_B_clicked);
    clicked(w.buttonCameraFreeze, &CameraPage::on_buttonCameraFreeze_clicked);
    ok &= bool(connect(w.buttonCameraFullScreen, &QAbstractButton::clicked, this, &CameraPage::full_screen_requested));
    // The zoom and move buttons: a click steps, a press starts the hold
    // repeat and a release ends it.
    struct HeldButton
    {
        QToolButton *button;
        void (CameraPage::*clicked)();
        void (CameraPage::*pressed)();
        void (CameraPage::*released)();
    };
    // Qt sends pressed, then released, then clicked for one mouse click. A short click therefore
    // starts the hold, ends it and then makes its step, and a long hold is also followed by
    // clicked if the pointer is still on the button. Dragging off the button sends released
    // without clicked, so the hold still ends.
    const HeldButton held[] = {
        {w.buttonCameraZoomIn, &CameraPage::on_buttonCameraZoomIn_clicked, &CameraPage::on_buttonCameraZoomIn_pressed,
         &CameraPage::on_buttonCameraZoomIn_released},
        {w.buttonCameraZoomOut, &CameraPage::on_buttonCameraZoomOut_clicked,
         &CameraPage::on_buttonCameraZoomOut_pressed, &CameraPage::on_buttonCameraZoomOut_released},
        {w.buttonCameraMoveUp, &CameraPage::on_buttonCameraMoveUp_clicked, &CameraPage::on_buttonCameraMoveUp_pressed,
         &CameraPage::on_buttonCameraMoveUp_released},
        {w.buttonCameraMoveDown, &CameraPage::on_buttonCameraMoveDown_clicked,
         &CameraPage::on_buttonCameraMoveDown_pressed, &CameraPage::on_buttonCameraMoveDown_released},
        {w.buttonCameraMoveLeft, &CameraPage::on_buttonCameraMoveLeft_clicked,
         &CameraPage::on_buttonCameraMoveLeft_pressed, &CameraPage::on_buttonCameraMoveLeft_released},
        {w.buttonCameraMoveRight, &CameraPage::on_buttonCameraMoveRight_clicked,
         &CameraPage::on_buttonCameraMoveRight_pressed, &CameraPage::on_buttonCameraMoveRight_released},
    };
    for (const HeldButton &button : held) {
        clicked(button.button, button.clicked);
        ok &= bool(connect(button.button, &QAbstractButton::pressed, this, button.pressed));
        ok &= bool(connect(button.button, &QAbstractButton::released, this, button.released));
    }
    ok &= bool(connect(w.sliderRedFilterCamera, &QSlider::valueChanged, this,
                       &CameraPage::on_sliderRedFilterCamera_valueChanged));
    check_connected(ok, Q_FUNC_INFO);
}

// Connects each camera entry of the menu to the slot that camera_kind_slots gives for its kind.
// Every kind in camera_entry_order needs an entry there, because value() returns a null method
// pointer for a missing one. Call this once per menu, or one choice would run its slot twice.
void CameraPage::set_settings_menu(SettingsMenu *menu)
{
    settings_menu_ = menu;
    bool ok = true;
    for (camera_type kind : SettingsMenu::camera_entry_order())
        ok &= bool(connect(menu->camera_action(kind), &QAction::triggered, this, camera_kind_slots().value(kind)));

    head_ports.attach_port_list(menu->port_entry());
    check_connected(ok, Q_FUNC_INFO);
}

// Gives the dispatcher one callback per camera action. The callbacks hold this page's pointer, so
// the dispatcher must not run them after the page is gone.
void CameraPage::register_key_actions(KeyDispatch &dispatch)
{
    using A = KeyDispatch::Action;
    // The move actions reuse the buttons' click slots, so a key makes the same step as a click,
    // without the pressed and released slots that drive the hold.
    const std::pair<A, void (CameraPage::*)()> actions[] = {
        {A::zoom_in_camera_image, &CameraPage::zoom_in_camera_image},
        {A::zoom_out_camera_image, &CameraPage::zoom_out_camera_image},
        {A::green_filter_on_camera_image, &CameraPage::green_filter_on_camera_image},
        {A::camera_image_inbounds, &CameraPage::camera_image_inbounds},
        {A::move_up_camera_image, &CameraPage::on_buttonCameraMoveUp_clicked},
        {A::move_down_camera_image, &CameraPage::on_buttonCameraMoveDown_clicked},
        {A::move_left_camera_image, &CameraPage::on_buttonCameraMoveLeft_clicked},
        {A::move_right_camera_image, &CameraPage::on_buttonCameraMoveRight_clicked},
    };
    for (const auto &action : actions) {
        // The method pointer is copied into the callback because the actions array is local and
        // gone once this method returns.
        const auto slot = action.second;
        dispatch.set_action(action.first, [this, slot] { (this->*slot)(); });
    }
}

// Dresses the toolbar, creates the side panel and wires its controls. The order matters: the light
// panel, the overlap guard and the clearance all receive camera_panel_, so it has to exist before
// them.
void CameraPage::customize_pageCamera()
{
    auto *shadow = new QGraphicsDropShadowEffect(w.widgetCameraToolbar);
    shadow->setBlurRadius(10);
    // With no offset the blur spreads evenly, so the shadow shows on all sides of the toolbar.
    // setGraphicsEffect then takes ownership of the effect.
    shadow->setOffset(0, 0);
    w.widgetCameraToolbar->setGraphicsEffect(shadow);

    // The panel lies over the page at its top-left corner, outside the
    // page's layout, and slides open over the picture.
    camera_panel_ = new slider_camera(w.pageCamera, 1, 10);
    camera_panel_->raise();
    // The light panel gets no QObject parent because light_panel_ owns it. Constructing it
    // connects nothing; its buttons and sliders work only after its start() has been called.
    light_panel_ = std::make_unique<CameraLightPanel>(camera_panel_, dialog_parent);
    check_connected(bool(connect(light_panel_.get(), &CameraLightPanel::toast_requested, this,
                                 &CameraPage::toast_requested)),
                    Q_FUNC_INFO);
    // The toolbar's shadow would paint the toolbar over the open panel.
    new effect_overlap_guard(w.widgetCameraToolbar, camera_panel_, this);
    // Open, the panel pushes the toolbar and the live picture aside.
    new panel_clearance(camera_panel_, w.cameraLayout, this);
    // The icon is fitted into 50 by 50 with its proportions kept, so one side may come out
    // shorter: a 100 by 60 image would become 50 by 30.
    video_icon = QImage(QStringLiteral(":/icons/icons/video_icon.png"))
                     .scaled(50, 50, Qt::KeepAspectRatio, Qt::FastTransformation);

    bool ok = true;
    // QOverload picks the int form of currentIndexChanged, which is needed where the signal also
    // has a text form. The signal also fires when code changes the index, not just when the user
    // does.
    ok &= bool(connect(camera_panel_->get_comboBoxCurrentCamera(), QOverload<int>::of(&QComboBox::currentIndexChanged),
                       this, &CameraPage::on_comboBoxCurrentCam_currentIndexChanged));
    ok &= bool(connect(camera_panel_->get_comboBoxVideoResolution(), QOverload<int>::of(&QComboBox::currentIndexChanged),
                       this, &CameraPage::on_comboBoxVideoRes_currentIndexChanged));
    ok &= bool(connect(camera_panel_->get_comboBoxPhotoResolution(), QOverload<int>::of(&QComboBox::currentIndexChanged),
                       this, &CameraPage::on_comboBoxPhotoRes_currentIndexChanged));
    ok &= bool(connect(camera_panel_->get_buttonVideoGrab(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonVideoGrab_clicked));
    ok &= bool(connect(camera_panel_->get_buttonSnap(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonCameraSnap_clicked));
    ok &= bool(connect(camera_panel_->get_buttonGreenFilter(), &QAbstractButton::clicked, this, [this] {
        // While settings_display_guard is set, the panel is being filled by the program, and its
        // controls must not send requests back.
        if (!settings_display_guard)
            request_green_filter_toggle();
    }));
    ok &= bool(connect(camera_panel_->get_buttonCameraFreeze(), &QAbstractButton::clicked, this, [this] {
        // Freezing also needs the camera page to be shown; a click at any other time is ignored.
        if (!settings_display_guard && page_shown())
            emit send_change_freeze_cam_request();
    }));
    ok &= bool(connect(camera_panel_->get_checkBoxVideoStabilization(), &QCheckBox::stateChanged, this, [this] {
        // stateChanged also fires when code sets the box. Without the guard, showing a stored
        // setting would ask for stabilization to be changed.
        if (!settings_display_guard)
            emit send_change_stabilization_request();
    }));
    ok &= bool(connect(camera_panel_->get_buttonStartSeries(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonStartSnapSeries_clicked));
    check_connected(ok, Q_FUNC_INFO);
    connect_camera_settings_controls();
}
