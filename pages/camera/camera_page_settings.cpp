// The camera settings controls: the side panel's exposure, white-balance,
// image, rotation, flip, profile and red-level controls and the page's own
// filter, freeze and red-level controls. Every control turns a change into
// one request to the worker; what the worker reports comes back through the
// display slots. While the worker's settings are being shown, the settings
// guard keeps the controls from sending those very values back.

#include "camera_page.h"

#include "clicked_graphics_scene.h"
#include "common_helpers.h"
#include "connection_check.h"
#include "camera.h"
#include "globals.h"
#include "message_presenter.h"
#include "page_manager.h"
#include "resizable_frame_item.h"
#include "slider_camera.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QToolButton>

namespace {

// The rectangle item carries this name under data key 0, and find_scene_item looks it up there.
// The live view searches for the same text as a literal of its own, so a change here has to be
// made there too.
const QString wb_rect_name = QStringLiteral("resizableFrameItem");
const QString profile_filter = QStringLiteral("*.tci");
// Has no dot, as QFileInfo::suffix() returns none; the save handler adds the dot itself. It has to
// stay in step with the filter above.
const QString profile_suffix = QStringLiteral("tci");

// Where the worker keeps its profiles: the dialogs start there, and it is
// made first so that they can.
QString profile_folder()
{
    const QString folder = QDir(data_folder_path).filePath(QStringLiteral("camprofiles"));
    QDir().mkpath(folder);
    return folder;
}

// Gives the table of value sliders a plain function from int to text. QString::number is
// overloaded and takes a base as well, so it does not fit that pointer type.
QString decimal(int value)
{
    return QString::number(value);
}

// Shows a value counted in hundredths with two decimals: 250 becomes "2.50". Dividing by 100.0 and
// not by 100 keeps the fraction.
QString hundredths(int value)
{
    return QString::number(value / 100.0, 'f', 2);
}

} // namespace

// Wires the side panel's controls to the page. It must run once per page: the connections are not
// unique ones, so a second run would make each change send its request twice.
void CameraPage::connect_camera_settings_controls()
{
    slider_camera *p = camera_panel_;
    bool ok = true;
    // The value sliders: unless the guard is up, the value goes into the
    // slider's label and, unchanged, to the worker.
    using Request = void (CameraPage::*)(int);
    // One slider with the label that shows its value, the function that formats the text and the
    // signal that carries the value to the worker.
    struct ValueRow
    {
        QSlider *slider;
        QLabel *label;
        QString (*text)(int);
        Request request;
    };
    // A new value slider needs a row here, and also a line in display_touptek_settings if the
    // worker reports its value. Gain alone is shown in hundredths.
    const ValueRow rows[] = {
        {p->get_sliderExposure(), p->get_labelExposure_val(), decimal, &CameraPage::send_expo_value},
        {p->get_sliderGain(), p->get_labelGain_val(), hundredths, &CameraPage::send_expo_gain_value},
        {p->get_sliderColorTemperature(), p->get_labelColorTemperature_val(), decimal, &CameraPage::send_color_temp_value},
        {p->get_sliderShadeOfWhite(), p->get_labelShadeOfWhite_val(), decimal, &CameraPage::send_color_tint_value},
        {p->get_sliderBrightness(), p->get_labelBrightness_val(), decimal, &CameraPage::send_bright_value},
        {p->get_sliderContrast(), p->get_labelContrast_val(), decimal, &CameraPage::send_contrast_value},
        {p->get_sliderGamma(), p->get_labelGamma_val(), decimal, &CameraPage::send_gamma_value},
        {p->get_sliderSaturation(), p->get_labelSaturation_val(), decimal, &CameraPage::send_saturation_value},
        {p->get_sliderHUE(), p->get_labelHUE_val(), decimal, &CameraPage::send_hue_value},
        {p->get_sliderRGain(), p->get_labelRGain_val(), decimal, &CameraPage::send_gain_red_value},
        {p->get_sliderGGain(), p->get_labelGGain_val(), decimal, &CameraPage::send_gain_green_value},
        {p->get_sliderBGain(), p->get_labelBGain_val(), decimal, &CameraPage::send_gain_blue_value},
    };
    for (const ValueRow &row : rows) {
        // The row is captured by copy because the table is gone when this method returns, while
        // the handler lives on. With the page as context, the connection ends with the page.
        ok &= bool(connect(row.slider, &QSlider::valueChanged, this, [this, row](int value) {
            // The test comes before the label as well, so whoever sets a slider under the guard
            // has to write its label too.
            if (settings_display_guard)
                return;
            row.label->setText(row.text(value));
            // A signal is an ordinary member function, so calling it through the row's pointer
            // emits it.
            emit(this->*row.request)(value);
        }));
    }
    ok &= bool(connect(p->get_checkBoxAutoExposure(), &QCheckBox::stateChanged, this,
                       &CameraPage::on_checkBoxAutoExposure_stateChanged));
    ok &= bool(connect(p->get_checkBoxDisplayWBRect(), &QCheckBox::stateChanged, this,
                       &CameraPage::on_checkBoxDisplayWBRect_stateChanged));
    ok &= bool(connect(p->get_buttonAutoWhiteBalance(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonAutoWhiteBalance_clicked));
    ok &= bool(connect(p->get_buttonRotateLeft(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonRotateLeft_clicked));
    ok &= bool(connect(p->get_buttonRotateRight(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonRotateRight_clicked));
    ok &= bool(connect(p->get_checkBoxFlipVertical(), &QCheckBox::stateChanged, this,
                       &CameraPage::on_checkBoxFlipVertical_stateChanged));
    ok &= bool(connect(p->get_checkBoxFlipHorizontal(), &QCheckBox::stateChanged, this,
                       &CameraPage::on_checkBoxFlipHorizontal_stateChanged));
    ok &= bool(connect(p->get_buttonZoomIn(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonCameraZoomIn_clicked));
    ok &= bool(connect(p->get_buttonZoomOut(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonCameraZoomOut_clicked));
    ok &= bool(connect(p->get_buttonProfileOpen(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonProfileOpen_clicked));
    ok &= bool(connect(p->get_buttonProfileSave(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonProfileSave_clicked));
    ok &= bool(connect(p->get_buttonProfileByDefault(), &QAbstractButton::clicked, this,
                       &CameraPage::on_buttonProfileByDefault_clicked));
    ok &= bool(connect(p->get_checkBoxRedLevelEnable(), &QCheckBox::stateChanged, this,
                       &CameraPage::on_checkBoxRedLevel_stateChanged));
    // The &= does not short-circuit: each connection above is attempted even after one has failed,
    // and the result is checked once for all of them.
    check_connected(ok, Q_FUNC_INFO);
}

void CameraPage::on_checkBoxAutoExposure_stateChanged(int)
{
    // The enabling follows the box also while the worker's settings are
    // shown; only the request waits for a change of the user's.
    const bool automatic = camera_panel_->get_checkBoxAutoExposure()->isChecked();
    // Disabling stops only the user. setValue still moves a disabled slider, so
    // display_touptek_exposure can go on showing what the camera chooses.
    camera_panel_->get_sliderExposure()->setEnabled(!automatic);
    camera_panel_->get_sliderGain()->setEnabled(!automatic);
    if (!settings_display_guard)
        emit send_auto_expo_value(automatic);
}

// Switches between two ways of setting colour: either the RGB gains or the white-balance controls
// are enabled, never both. Under the guard it does nothing, as display_touptek_settings sets both
// groups itself.
void CameraPage::on_checkBoxRedLevel_stateChanged(int)
{
    if (settings_display_guard)
        return;
    const bool rgb_mode = camera_panel_->get_checkBoxRedLevelEnable()->isChecked();
    camera_panel_->get_groupBoxRGBGain()->setEnabled(rgb_mode);
    camera_panel_->get_contentWhiteBalance()->setEnabled(!rgb_mode);
    emit send_rgb_mode_value(rgb_mode);
}

void CameraPage::on_buttonAutoWhiteBalance_clicked()
{
    if (!settings_display_guard)
        emit send_auto_wb_request();
}

void CameraPage::on_buttonCameraFilter_G_clicked()
{
    if (settings_display_guard) {
        // The click has already flipped the button, so it is put back to the filter's known state.
        // setChecked does not emit clicked, so this slot is not entered again.
        w.buttonCameraFilter_G->setChecked(cam_green_filter);
        return;
    }
    request_green_filter_toggle();
}

void CameraPage::on_buttonCameraFilter_R_clicked()
{
    if (settings_display_guard) {
        w.buttonCameraFilter_R->setChecked(cam_red_filter);
        return;
    }
    // The worker filters at the wavelength the slider shows.
    emit sendRedFilterValue(w.sliderRedFilterCamera->value());
    // Sent after the slider's value, so that the value is already with the worker when the filter
    // is switched.
    emit send_change_red_filter_request();
}

void CameraPage::on_buttonCameraFilter_B_clicked()
{
    if (settings_display_guard) {
        w.buttonCameraFilter_B->setChecked(cam_blue_filter);
        return;
    }
    emit send_change_blue_filter_request();
}

void CameraPage::on_buttonCameraFreeze_clicked()
{
    if (!settings_display_guard && page_shown())
        emit send_change_freeze_cam_request();
}

// Needs no guard: the display slots here never move this slider, so a change does not come from
// showing the worker's settings.
void CameraPage::on_sliderRedFilterCamera_valueChanged(int value)
{
    emit sendRedFilterValue(value);
}

// Goes through the button instead of sending the request directly, so the press is visible and the
// click slot applies its guard. The click comes about 100 ms later from the event loop, not before
// this method returns.
void CameraPage::green_filter_on_camera_image()
{
    if (w.buttonCameraFilter_G->isEnabled())
        w.buttonCameraFilter_G->animateClick(100);
}

void CameraPage::display_touptek_settings(touptek_settings_struct settings)
{
    // setValue and setChecked call the connected handlers before they return, so the guard has to
    // stay up from the first control to the last. An early return added in between would leave it
    // up and silence the controls.
    settings_display_guard = true;
    slider_camera *p = camera_panel_;
    cam_roi_percent = settings.roi_percent;
    cam_roi_x = settings.roi_x;
    cam_roi_y = settings.roi_y;
    // The range is set before the value because a slider clamps what it is given: with an old
    // maximum of 1000, a value of 20000 set first would end up as 1000.
    p->get_sliderExposure()->setMinimum(int(settings.min_auto_expo_time));
    p->get_sliderExposure()->setMaximum(int(settings.max_auto_expo_time));
    p->get_sliderExposure()->setValue(int(settings.expo_time));
    // Milliseconds here, while a change of the slider shows microseconds.
    p->get_labelExposure_val()->setText(decimal(int(settings.expo_time / 1000)));
    p->get_sliderGain()->setMinimum(settings.min_auto_gain);
    p->get_sliderGain()->setMaximum(settings.max_auto_gain);
    p->get_sliderGain()->setValue(settings.gain);
    p->get_labelGain_val()->setText(hundredths(settings.gain));
    const std::pair<std::pair<QSlider *, QLabel *>, int> values[] = {
        {{p->get_sliderColorTemperature(), p->get_labelColorTemperature_val()}, settings.wb_temp},
        {{p->get_sliderShadeOfWhite(), p->get_labelShadeOfWhite_val()}, settings.wb_tint},
        {{p->get_sliderBrightness(), p->get_labelBrightness_val()}, settings.brightness},
        {{p->get_sliderContrast(), p->get_labelContrast_val()}, settings.contrast},
        {{p->get_sliderGamma(), p->get_labelGamma_val()}, settings.gamma},
        {{p->get_sliderSaturation(), p->get_labelSaturation_val()}, settings.saturation},
        {{p->get_sliderHUE(), p->get_labelHUE_val()}, settings.hue},
    };
    // The labels are written here because the sliders' own handler returns under the guard. Each
    // shows the reported number, even where the slider's range has clamped its position.
    for (const auto &value : values) {
        value.first.first->setValue(value.second);
        value.first.second->setText(decimal(value.second));
    }
    // Of the box handlers run by these lines, only the automatic exposure one still acts under the
    // guard: it enables or disables its two sliders but sends nothing. A box already in the
    // reported state runs no handler at all.
    p->get_checkBoxAutoExposure()->setChecked(settings.auto_expo);
    p->get_checkBoxFlipVertical()->setChecked(settings.vertical_flip);
    p->get_checkBoxFlipHorizontal()->setChecked(settings.horizontal_flip);
    // Set directly, as the red-level handler returns under the guard before it would reach the two
    // groups.
    p->get_contentWhiteBalance()->setEnabled(!settings.rgb_gain_mode);
    p->get_groupBoxRGBGain()->setEnabled(settings.rgb_gain_mode);
    p->get_checkBoxRedLevelEnable()->setChecked(settings.rgb_gain_mode);
    const std::pair<std::pair<QSlider *, QLabel *>, int> gains[] = {
        {{p->get_sliderRGain(), p->get_labelRGain_val()}, settings.gain_r},
        {{p->get_sliderGGain(), p->get_labelGGain_val()}, settings.gain_g},
        {{p->get_sliderBGain(), p->get_labelBGain_val()}, settings.gain_b},
    };
    for (const auto &gain : gains) {
        gain.first.first->setValue(gain.second);
        gain.first.second->setText(decimal(gain.second));
    }
    settings_display_guard = false;
}

void CameraPage::display_touptek_exposure(ushort gain, uint expo_time)
{
    // What the camera reports while it sets its exposure itself is shown,
    // never sent back: an echoed value would be taken for a manual one.
    settings_display_guard = true;
    camera_panel_->get_sliderExposure()->setValue(int(expo_time));
    camera_panel_->get_sliderGain()->setValue(gain);
    settings_display_guard = false;
    // Read back from the slider, so the label matches its position: with a maximum of 50000, a
    // reported 60000 is shown as 50000. The guard kept the slider's handler from writing the
    // label.
    camera_panel_->get_labelExposure_val()->setText(decimal(camera_panel_->get_sliderExposure()->value()));
    camera_panel_->get_labelGain_val()->setText(hundredths(camera_panel_->get_sliderGain()->value()));
    toast(QStringLiteral("%1 %2 %3").arg(expo_time).arg(expo_time).arg(gain));
}

void CameraPage::display_touptek_minMaxAutoExpoTimeAGain(uint max_auto_expo_time, uint min_auto_expo_time,
                                                         ushort max_auto_gain, ushort min_auto_gain)
{
    camera_panel_->get_sliderExposure()->setRange(int(min_auto_expo_time), int(max_auto_expo_time));
    camera_panel_->get_sliderGain()->setRange(min_auto_gain, max_auto_gain);
}

void CameraPage::display_touptek_temp_tint(int temp, int tint)
{
    camera_panel_->get_sliderColorTemperature()->setValue(temp);
    camera_panel_->get_sliderShadeOfWhite()->setValue(tint);
}

void CameraPage::display_touptek_rgb_gain(int red, int green, int blue)
{
    camera_panel_->get_sliderRGain()->setValue(red);
    camera_panel_->get_sliderGGain()->setValue(green);
    camera_panel_->get_sliderBGain()->setValue(blue);
}

// ---- white-balance rectangle ------------------------------------------------

void CameraPage::display_WBAuxRect(QPointF pos, QRectF rect, QSizeF max_resolution, int id)
{
    // One scene serves the page: the first camera's.
    QGraphicsScene *scene = id == 0 ? camera_scene : nullptr;
    // The rectangle becomes a child of this item, so it is placed in its coordinates and is
    // deleted along with it.
    QGraphicsItem *parent = find_scene_item(scene, QStringLiteral("parentItem"));
    if (!parent)
        return;
    // Deleted before the checks below, so there is never more than one rectangle, and an answer
    // that cannot be shown leaves none. Deleting an item also takes it out of its scene, and a
    // null result does no harm.
    delete find_scene_item(scene, wb_rect_name);
    QGraphicsItem *frame = find_scene_item(scene, QStringLiteral("frameItem"));
    if (!frame || id != current_cam_index || max_resolution.isEmpty())
        return;
    const QSizeF frame_size = frame->boundingRect().size();
    auto *item = new ResizableFrameItem(parent, id);
    // The worker counts in camera pixels and the scene in pixels of the shown frame. With a camera
    // size of 4000x3000 and a frame of 800x600 the factor is 0.2, so x = 1000 is placed at 200.
    item->setPos(scale_point(pos, max_resolution, frame_size));
    item->setRect(scale_rect(rect, max_resolution, frame_size));
    item->createSizeGrip();
    item->setZValue(1.0);
    item->setData(0, wb_rect_name);
    // Keys 1 and 2 hold the two sizes needed to convert a moved rectangle back. The live view also
    // compares key 1 with the size of each new frame, and asks for the rectangle again when they
    // differ.
    item->setData(1, frame_size);
    item->setData(2, max_resolution);
    // The connection belongs to the item and goes with it, so replacing the rectangle leaves no
    // old connection behind.
    check_connected(bool(connect(item, &ResizableFrameItem::mouseReleaseSignal, this,
                                 &CameraPage::on_resizableFrameItem_change)),
                    Q_FUNC_INFO);
}

// The way back from display_WBAuxRect: when the mouse is released, the rectangle is converted from
// shown pixels to camera pixels and sent to the worker.
void CameraPage::on_resizableFrameItem_change(int cam_id)
{
    if (settings_display_guard || cam_id != current_cam_index)
        return;
    QGraphicsScene *scene = cam_id == 0 ? camera_scene : nullptr;
    QGraphicsItem *item = find_scene_item(scene, wb_rect_name);
    // The cast gives null both when no rectangle was found and when the item is of another kind,
    // so one test covers the two cases.
    auto *frame_item = dynamic_cast<QGraphicsRectItem *>(item);
    if (!frame_item)
        return;
    const QSizeF shown = item->data(1).toSizeF();
    const QSizeF camera_size = item->data(2).toSizeF();
    // A size that was never stored reads back as an invalid QSizeF, which counts as empty, so such
    // an item sends nothing.
    if (shown.isEmpty() || camera_size.isEmpty())
        return;
    const QPointF pos = scale_point(item->pos(), shown, camera_size);
    const QRectF rect = scale_rect(frame_item->rect(), shown, camera_size);
    // An item's position and its rectangle's own origin are separate, and the visible corner is
    // their sum: position (100, 50) with a rectangle starting at (10, 5) gives (110, 55). The
    // rectangle is sent with its own origin unchanged.
    emit set_WBAuxRect_value_request(QPointF(pos.x() + rect.x(), pos.y() + rect.y()), rect);
}

// Removes only the item and leaves the check box alone. While the box is checked, the next frame
// finds no rectangle and asks the worker for it again.
void CameraPage::hide_WBAuxRect()
{
    delete find_scene_item(camera_scene, wb_rect_name);
}

void CameraPage::on_checkBoxDisplayWBRect_stateChanged(int)
{
    // While the box is checked the live view asks for the rectangle with
    // the next frame.
    if (!camera_panel_->get_checkBoxDisplayWBRect()->isChecked())
        hide_WBAuxRect();
}

// Called after each change that can turn, mirror or otherwise alter the picture, since the aim and
// the rectangle are placed in the coordinates of the picture shown before it.
void CameraPage::forget_view_geometry()
{
    // The aim mark goes with the next frame; the rectangle is asked for again.
    aim.clear();
    hide_WBAuxRect();
}

// ---- rotation, flips, profiles -----------------------------------------------

void CameraPage::on_buttonRotateLeft_clicked()
{
    emit send_rotate_left_request();
    forget_view_geometry();
}

void CameraPage::on_buttonRotateRight_clicked()
{
    emit send_rotate_right_request();
    forget_view_geometry();
}

void CameraPage::on_checkBoxFlipVertical_stateChanged(int)
{
    // The return also spares the aim and the rectangle: showing the worker's settings may tick
    // this box without the user having flipped anything.
    if (settings_display_guard)
        return;
    emit send_vertical_flip_value(camera_panel_->get_checkBoxFlipVertical()->isChecked());
    forget_view_geometry();
}

void CameraPage::on_checkBoxFlipHorizontal_stateChanged(int)
{
    if (settings_display_guard)
        return;
    emit send_horizotal_flip_value(camera_panel_->get_checkBoxFlipHorizontal()->isChecked());
    forget_view_geometry();
}

void CameraPage::on_buttonProfileSave_clicked()
{
    if (settings_display_guard)
        return;
    const QString caption = QCoreApplication::translate("MainWindow", "Сохранение профиля камеры");
    QString file = choose_save_file(caption, profile_folder(), profile_filter);
    if (file.isEmpty())
        return;
    // Only the part after the last dot counts, in either case: "a" becomes "a.tci", "a.TCI" stays,
    // and "a.bak" becomes "a.bak.tci".
    if (QFileInfo(file).suffix().compare(profile_suffix, Qt::CaseInsensitive) != 0)
        file += QLatin1Char('.') + profile_suffix;
    emit send_save_camera_profile_as_request(file);
}

void CameraPage::on_buttonProfileOpen_clicked()
{
    if (settings_display_guard)
        return;
    const QString caption = QCoreApplication::translate("MainWindow", "Загрузка профиля камеры");
    const QString file = choose_open_file(caption, profile_folder(), profile_filter);
    if (file.isEmpty())
        return;
    // Also false for a folder, so only an existing file gets as far as the next check.
    if (!QFileInfo(file).isFile()) {
        show_warning(dialog_parent, caption,
                     QCoreApplication::translate("MainWindow", "Файл профиля не найден: ") + file);
        return;
    }
    if (!camera::profile_is_readable(file)) {
        // The limit is filled in before the file name is appended, so a name that itself contains
        // "%1" is shown unchanged.
        show_warning(dialog_parent, caption,
                     QCoreApplication::translate("MainWindow", "Файл слишком велик для профиля камеры (больше %1 КБ): ")
                             .arg(camera_profile_max_bytes / 1024)
                         + file);
        return;
    }
    emit send_open_camera_profile_file_request(file);
    // Reached only once a profile has been requested: a cancelled dialog or a refused file leaves
    // the aim and the rectangle in place.
    forget_view_geometry();
}

void CameraPage::on_buttonProfileByDefault_clicked()
{
    if (settings_display_guard)
        return;
    emit send_open_camera_profile_request();
    camera_panel_->get_comboBoxPhotoResolution()->setCurrentIndex(0);
    QComboBox *video = camera_panel_->get_comboBoxVideoResolution();
    // The index is counted on the photo list: with three entries there it is 2, and with none it
    // is -1, which in a combo box means no selection.
    video->setCurrentIndex(camera_panel_->get_comboBoxPhotoResolution()->count() - 1);
    forget_view_geometry();
}
