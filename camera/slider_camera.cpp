#include "slider_camera.h"
#include "ui_slider_camera.h"

#include <QLayout>
#include <QPropertyAnimation>

namespace {

// Open heights of the section cards; a closed card is as high as its caption.
const int resolution_height = 138;
const int photo_height = 230;
const int series_photos_height = 192;
const int exposure_gain_height = 228;
const int white_balance_height = 204;
const int color_height = 348;
const int rotate_height = 90;
const int flip_height = 120;
const int zoom_height = 90;
const int profile_height = 147;
const int red_level_height = 246;

const QString closed_marker = QStringLiteral("...");

// Two animations of the card's height limits, released when they stop.
QPropertyAnimation *height_animation(QWidget *container, const QByteArray &property, int end)
{
    auto *animation = new QPropertyAnimation(container, property, container);
    animation->setDuration(slider_camera::section_animation_ms);
    animation->setStartValue(container->height());
    animation->setEndValue(end);
    return animation;
}

} // namespace

slider_camera::slider_camera(QWidget *parent) : QWidget(parent), ui(new Ui::slider_camera)
{
    ui->setupUi(this);
    // Voice control is switched from the settings menu; its card is not shown.
    ui->containerVoiceCommands->hide();
}

slider_camera::~slider_camera()
{
    delete ui;
}

QPushButton *slider_camera::get_buttonSnap() const { return ui->buttonSnap; }
QPushButton *slider_camera::get_buttonVideoGrab() const { return ui->buttonVideoGrab; }
QPushButton *slider_camera::get_buttonStartSeries() const { return ui->buttonStartSeries; }
QPushButton *slider_camera::get_buttonCameraFreeze() const { return ui->buttonCameraFreeze; }
QPushButton *slider_camera::get_buttonGreenFilter() const { return ui->buttonGreenFilter; }
QPushButton *slider_camera::get_buttonScreen() const { return ui->buttonScreen; }
NoneAutofocusDoubleSpinBox *slider_camera::get_spinBoxInterval() const { return ui->spinBoxInterval; }
NoneAutofocusSpinBox *slider_camera::get_spinBoxNumPhotos() const { return ui->spinBoxNumPhotos; }
QCheckBox *slider_camera::get_checkBoxVoiceComandsOnOff() const { return ui->checkBoxVoiceComandsOnOff; }
NoneAutofocusComboBox *slider_camera::get_comboBoxMicrophones() const { return ui->comboBoxMicrophones; }
bool slider_camera::is_checkBoxVoiceComandsOnOff_checked() const { return ui->checkBoxVoiceComandsOnOff->isChecked(); }

void slider_camera::set_buttonCameraStatus_checked(bool checked) { ui->buttonCameraStatus->setChecked(checked); }

void slider_camera::refresh_cameraStatus_section()
{
    status_height = 105;
    animate_group(ui->buttonCameraStatus->isChecked(), ui->containerStatus, status_height);
}

void slider_camera::set_buttonPhotoAndResolution_checked(bool checked) { ui->buttonPhotoAndResolution->setChecked(checked); }
void slider_camera::set_captionResolution_checked(bool checked) { ui->captionResolution->setChecked(checked); }

void slider_camera::set_captionPhoto_checked(bool checked) { ui->captionPhoto->setChecked(checked); }
bool slider_camera::is_captionPhoto_checked() const { return ui->captionPhoto->isChecked(); }
void slider_camera::set_captionSeriesPhotos_checked(bool checked) { ui->captionSeriesPhotos->setChecked(checked); }
bool slider_camera::is_captionSeriesPhotos_checked() const { return ui->captionSeriesPhotos->isChecked(); }
void slider_camera::set_buttonPatientScreen_checked(bool checked) { ui->buttonPatientScreen->setChecked(checked); }
bool slider_camera::is_buttonPatientScreen_checked() const { return ui->buttonPatientScreen->isChecked(); }
void slider_camera::set_buttonTouptekSettings_checked(bool checked) { ui->buttonTouptekSettings->setChecked(checked); }
bool slider_camera::is_buttonTouptekSettings_checked() const { return ui->buttonTouptekSettings->isChecked(); }
void slider_camera::set_captionExposureGain_checked(bool checked) { ui->captionExposureGain->setChecked(checked); }
bool slider_camera::is_captionExposureGain_checked() const { return ui->captionExposureGain->isChecked(); }
void slider_camera::set_captionWhiteBalance_checked(bool checked) { ui->captionWhiteBalance->setChecked(checked); }
bool slider_camera::is_captionWhiteBalance_checked() const { return ui->captionWhiteBalance->isChecked(); }
void slider_camera::set_captionColor_checked(bool checked) { ui->captionColor->setChecked(checked); }
bool slider_camera::is_captionColor_checked() const { return ui->captionColor->isChecked(); }
void slider_camera::set_captionRotate_checked(bool checked) { ui->captionRotate->setChecked(checked); }
bool slider_camera::is_captionRotate_checked() const { return ui->captionRotate->isChecked(); }
void slider_camera::set_captionFlip_checked(bool checked) { ui->captionFlip->setChecked(checked); }
bool slider_camera::is_captionFlip_checked() const { return ui->captionFlip->isChecked(); }
void slider_camera::set_captionZoom_checked(bool checked) { ui->captionZoom->setChecked(checked); }
bool slider_camera::is_captionZoom_checked() const { return ui->captionZoom->isChecked(); }
void slider_camera::set_captionProfile_checked(bool checked) { ui->captionProfile->setChecked(checked); }
bool slider_camera::is_captionProfile_checked() const { return ui->captionProfile->isChecked(); }
void slider_camera::set_captionRedLevel_checked(bool checked) { ui->captionRedLevel->setChecked(checked); }
bool slider_camera::is_captionRedLevel_checked() const { return ui->captionRedLevel->isChecked(); }

void slider_camera::on_captionExposureGain_toggled(bool checked)
{
    animate_section(checked, ui->captionExposureGain, ui->containerExposureGain, exposure_gain_height);
}

void slider_camera::on_captionWhiteBalance_toggled(bool checked)
{
    animate_section(checked, ui->captionWhiteBalance, ui->containerWhiteBalance, white_balance_height);
}

void slider_camera::on_captionColor_toggled(bool checked)
{
    animate_section(checked, ui->captionColor, ui->containerColor, color_height);
}

void slider_camera::on_captionRotate_toggled(bool checked)
{
    animate_section(checked, ui->captionRotate, ui->containerRotate, rotate_height);
}

void slider_camera::on_captionFlip_toggled(bool checked)
{
    animate_section(checked, ui->captionFlip, ui->containerFlip, flip_height);
}

void slider_camera::on_captionZoom_toggled(bool checked)
{
    animate_section(checked, ui->captionZoom, ui->containerZoom, zoom_height);
}

void slider_camera::on_captionProfile_toggled(bool checked)
{
    animate_section(checked, ui->captionProfile, ui->containerProfile, profile_height);
}

void slider_camera::on_captionRedLevel_toggled(bool checked)
{
    animate_section(checked, ui->captionRedLevel, ui->containerRedLevel, red_level_height);
}

void slider_camera::on_captionResolution_toggled(bool checked)
{
    animate_section(checked, ui->captionResolution, ui->containerResolution, resolution_height);
}

void slider_camera::on_captionPhoto_toggled(bool checked)
{
    animate_section(checked, ui->captionPhoto, ui->containerPhoto, photo_height);
}

void slider_camera::on_captionSeriesPhotos_toggled(bool checked)
{
    animate_section(checked, ui->captionSeriesPhotos, ui->containerSeriesPhotos, series_photos_height);
}

void slider_camera::on_buttonCameraStatus_toggled(bool checked)
{
    animate_group(checked, ui->containerStatus, status_height);
}

void slider_camera::on_buttonPhotoAndResolution_toggled(bool checked)
{
    set_group_open(checked, ui->contentPhotoAndResolution);
}

void slider_camera::on_buttonPatientScreen_toggled(bool checked)
{
    animate_group(checked, ui->containerScreen, screen_open_height);
}

void slider_camera::on_buttonTouptekSettings_toggled(bool checked)
{
    set_group_open(checked, ui->contentTouptekSettings);
}

void slider_camera::animate_group(bool open, QWidget *container, int height)
{
    const int end = open ? height : 0;
    height_animation(container, "minimumHeight", end)->start(QAbstractAnimation::DeleteWhenStopped);
    height_animation(container, "maximumHeight", end)->start(QAbstractAnimation::DeleteWhenStopped);
}

void slider_camera::set_group_open(bool open, QWidget *content)
{
    if (open) {
        content->layout()->setSizeConstraint(QLayout::SetMinAndMaxSize);
        content->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        content->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        content->setMaximumHeight(0);
        content->setMinimumHeight(0);
    }
}

void slider_camera::animate_section(bool open, QPushButton *caption, QWidget *container, int height)
{
    const int end = open ? height : caption->height();
    QPropertyAnimation *minimum = height_animation(container, "minimumHeight", end);
    QPropertyAnimation *maximum = height_animation(container, "maximumHeight", end);
    const QString selector = QStringLiteral("QWidget#") + container->objectName();
    if (open) {
        QString text = caption->text();
        const int marker = text.lastIndexOf(closed_marker);
        if (marker >= 0)
            text.truncate(marker);
        caption->setText(text);
        container->setStyleSheet(selector + opened_style);
    } else {
        // The marker and the plain card come only once the card has shrunk,
        // and not at all when the section was opened again meanwhile.
        connect(minimum, &QPropertyAnimation::finished, this, [this, caption, container, selector] {
            if (caption->isChecked())
                return;
            caption->setText(caption->text() + closed_marker);
            container->setStyleSheet(selector + closed_style);
        });
    }
    minimum->start(QAbstractAnimation::DeleteWhenStopped);
    maximum->start(QAbstractAnimation::DeleteWhenStopped);
}
