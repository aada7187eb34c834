#pragma once

#include "none_autofocus_combo_box.h"
#include "none_autofocus_double_spin_box.h"
#include "none_autofocus_slider.h"
#include "none_autofocus_spin_box.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace Ui {
class slider_camera;
}
class QFrame;
class QPropertyAnimation;
class RightSlidingButton;

// The slide-out side panel of the camera page. It lies over the page at its
// top-left corner, outside the page's layout, and slides open and closed by
// its tab. It owns only its own behaviour (the slide, the opening and closing
// of groups and sections, two light-controller gestures and the light
// controller's state text); what its controls do is the main window's
// business, which reaches each control through the accessors below and
// restores and saves which groups and sections are open.
class slider_camera : public QWidget
{
    Q_OBJECT

public:
    // top: the panel layout's top margin; button_top: the distance of the
    // sliding tab from the panel's top.
    explicit slider_camera(QWidget *parent = nullptr, int top = 1, int button_top = 10);
    ~slider_camera() override;

    NoneAutofocusComboBox *get_comboBoxCurrentCamera() const;
    QLabel *get_labelCamera1Status() const;
    QLabel *get_labelCamera2Status() const;
    NoneAutofocusComboBox *get_comboBoxVideoResolution() const;
    NoneAutofocusComboBox *get_comboBoxPhotoResolution() const;
    NoneAutofocusComboBox *get_comboBoxMicrophones() const;
    QCheckBox *get_checkBoxVideoStabilization() const;
    QPushButton *get_buttonVideoGrab() const;
    QPushButton *get_buttonSnap() const;
    QPushButton *get_buttonGreenFilter() const;
    QPushButton *get_buttonCameraFreeze() const;
    QCheckBox *get_checkBoxVoiceComandsOnOff() const;
    NoneAutofocusDoubleSpinBox *get_spinBoxInterval() const;
    NoneAutofocusSpinBox *get_spinBoxNumPhotos() const;
    QPushButton *get_buttonStartSeries() const;
    QProgressBar *get_progressBarSeries() const;
    QPushButton *get_buttonScreen() const;
    QCheckBox *get_checkBoxAutoExposure() const;
    QCheckBox *get_checkBoxDisplayWBRect() const;
    NoneAutofocusSlider *get_sliderExposure() const;
    QLabel *get_labelExposure_val() const;
    NoneAutofocusSlider *get_sliderGain() const;
    QLabel *get_labelGain_val() const;
    QWidget *get_contentWhiteBalance() const;
    QPushButton *get_buttonAutoWhiteBalance() const;
    NoneAutofocusSlider *get_sliderColorTemperature() const;
    QLabel *get_labelColorTemperature_val() const;
    NoneAutofocusSlider *get_sliderShadeOfWhite() const;
    QLabel *get_labelShadeOfWhite_val() const;
    NoneAutofocusSlider *get_sliderBrightness() const;
    QLabel *get_labelBrightness_val() const;
    NoneAutofocusSlider *get_sliderContrast() const;
    QLabel *get_labelContrast_val() const;
    NoneAutofocusSlider *get_sliderGamma() const;
    QLabel *get_labelGamma_val() const;
    NoneAutofocusSlider *get_sliderSaturation() const;
    QLabel *get_labelSaturation_val() const;
    NoneAutofocusSlider *get_sliderHUE() const;
    QLabel *get_labelHUE_val() const;
    QPushButton *get_buttonRotateLeft() const;
    QPushButton *get_buttonRotateRight() const;
    QCheckBox *get_checkBoxFlipVertical() const;
    QCheckBox *get_checkBoxFlipHorizontal() const;
    QPushButton *get_buttonZoomIn() const;
    QPushButton *get_buttonZoomOut() const;
    QPushButton *get_buttonProfileOpen() const;
    QPushButton *get_buttonProfileSave() const;
    QPushButton *get_buttonProfileByDefault() const;
    QCheckBox *get_checkBoxRedLevelEnable() const;
    QGroupBox *get_groupBoxRGBGain() const;
    NoneAutofocusSlider *get_sliderRGain() const;
    QLabel *get_labelRGain_val() const;
    NoneAutofocusSlider *get_sliderGGain() const;
    QLabel *get_labelGGain_val() const;
    NoneAutofocusSlider *get_sliderBGain() const;
    QLabel *get_labelBGain_val() const;
    QCheckBox *get_checkBoxMainLightConnected() const;
    QPushButton *get_buttonMainLightOn() const;
    QPushButton *get_buttonMainLightOff() const;
    NoneAutofocusSlider *get_sliderTotalMainBrightness() const;
    NoneAutofocusSlider *get_sliderMainLeftLight() const;
    NoneAutofocusSlider *get_sliderMainRightLight() const;
    NoneAutofocusSlider *get_sliderBrightBalance() const;
    QPushButton *get_buttonAdditionLightOn() const;
    QPushButton *get_buttonAdditionLightOff() const;
    bool is_checkBoxVoiceComandsOnOff_checked() const;

    // Checking a button that is already checked changes nothing; the start-up
    // code calls refresh_cameraStatus_section after it to bring the status
    // card to its open height.
    void set_buttonCameraStatus_checked(bool checked);
    void refresh_cameraStatus_section();
    void set_buttonPhotoAndResolution_checked(bool checked);
    void set_captionResolution_checked(bool checked);

    // Open state of the sections and groups that the settings remember.
    void set_captionPhoto_checked(bool checked);
    bool is_captionPhoto_checked() const;
    void set_captionSeriesPhotos_checked(bool checked);
    bool is_captionSeriesPhotos_checked() const;
    void set_buttonPatientScreen_checked(bool checked);
    bool is_buttonPatientScreen_checked() const;
    void set_buttonTouptekSettings_checked(bool checked);
    bool is_buttonTouptekSettings_checked() const;
    void set_captionExposureGain_checked(bool checked);
    bool is_captionExposureGain_checked() const;
    void set_captionWhiteBalance_checked(bool checked);
    bool is_captionWhiteBalance_checked() const;
    void set_captionColor_checked(bool checked);
    bool is_captionColor_checked() const;
    void set_captionRotate_checked(bool checked);
    bool is_captionRotate_checked() const;
    void set_captionFlip_checked(bool checked);
    bool is_captionFlip_checked() const;
    void set_captionZoom_checked(bool checked);
    bool is_captionZoom_checked() const;
    void set_captionProfile_checked(bool checked);
    bool is_captionProfile_checked() const;
    void set_captionRedLevel_checked(bool checked);
    bool is_captionRedLevel_checked() const;

    // The camera-settings group: hidden with its sections closed, or shown
    // under the camera kind's name (its content stays closed until asked).
    void hide_touptek_settings();
    void show_touptek_settings();
    void show_camera_settings(const QString &name);

    // The light controller's serial port as last reported.
    QString com_port_name() const { return port_name; }
    void set_com_port_name(const QString &name);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Duration of the group and section animations, and of the slide.
    static const int section_animation_ms = 150;
    static const int slide_animation_ms = 300;
    // Open height of the patient-screen card.
    static const int screen_open_height = 72;
    // How long the light state box shows the port after a double click.
    static const int port_hint_ms = 5000;

signals:
    void change_audio_device(QString device);
    void make_center_balance(int value);

public:
    // The sliding tab's drag and release. Plain members, not slots: the
    // form's by-name wiring would look for a widget of that name.
    void on_rightSlidingButton_move(QPoint oldPos, QPoint newPos);
    void on_rightSlidingButton_release();

private slots:
    void on_captionExposureGain_toggled(bool checked);
    void on_captionWhiteBalance_toggled(bool checked);
    void on_captionColor_toggled(bool checked);
    void on_captionRotate_toggled(bool checked);
    void on_captionFlip_toggled(bool checked);
    void on_captionZoom_toggled(bool checked);
    void on_captionProfile_toggled(bool checked);
    void on_captionRedLevel_toggled(bool checked);
    void on_captionResolution_toggled(bool checked);
    void on_captionPhoto_toggled(bool checked);
    void on_captionSeriesPhotos_toggled(bool checked);
    void on_buttonCameraStatus_toggled(bool checked);
    void on_buttonPhotoAndResolution_toggled(bool checked);
    void on_buttonPatientScreen_toggled(bool checked);
    void on_buttonTouptekSettings_toggled(bool checked);
    void on_comboBoxMicrophones_currentIndexChanged(const QString &text);
    void on_buttonLightStatus_toggled(bool checked);
    void on_captionMainLight_toggled(bool checked);
    void on_captionAdditionalLight_toggled(bool checked);

private:
    // A group card growing to height (open) or shrinking to nothing.
    void animate_group(bool open, QWidget *container, int height);
    // A group's content shown whole or collapsed at once.
    static void set_group_open(bool open, QWidget *content);
    // A section card growing to height (open) or shrinking to its caption,
    // which then carries a trailing "..." and the card loses its background.
    void animate_section(bool open, QPushButton *caption, QWidget *container, int height);
    void collapse_to_button();
    void init_sections();
    void fit_height(int height);

    Ui::slider_camera *ui;
    QWidget *parent_page = nullptr;
    RightSlidingButton *sliding_button = nullptr;
    QFrame *separator = nullptr;
    QRect full_rect;
    QRect panel_rect;
    QRect separator_rect;
    QRect button_rect;
    QPointer<QPropertyAnimation> slide_animation;
    QString port_name;
    const QString closed_style = QStringLiteral("{ border-radius: 6px; color: rgb(255, 255, 255); }");
    const QString opened_style = QStringLiteral(
        "{ border-radius: 6px; color: rgb(255, 255, 255); background-color: rgb(229, 233, 236); }");
    int status_height = 105;
};
