#pragma once

#include "none_autofocus_combo_box.h"
#include "none_autofocus_double_spin_box.h"
#include "none_autofocus_spin_box.h"

#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace Ui {
class slider_camera;
}

// The side panel of the camera page. It owns only the opening and closing of
// its groups and sections; what its controls do is the main window's
// business, which reaches each control through the accessors below and
// restores and saves which groups and sections are open.
class slider_camera : public QWidget
{
    Q_OBJECT

public:
    explicit slider_camera(QWidget *parent = nullptr);
    ~slider_camera() override;

    // Capture controls.
    QPushButton *get_buttonSnap() const;
    QPushButton *get_buttonVideoGrab() const;
    QPushButton *get_buttonStartSeries() const;
    QPushButton *get_buttonCameraFreeze() const;
    QPushButton *get_buttonGreenFilter() const;
    QPushButton *get_buttonScreen() const;
    // Series interval in seconds and number of snapshots of a series.
    NoneAutofocusDoubleSpinBox *get_spinBoxInterval() const;
    NoneAutofocusSpinBox *get_spinBoxNumPhotos() const;
    // Voice control.
    QCheckBox *get_checkBoxVoiceComandsOnOff() const;
    NoneAutofocusComboBox *get_comboBoxMicrophones() const;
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

    // Duration of the group and section animations.
    static const int section_animation_ms = 150;
    // Open height of the patient-screen card.
    static const int screen_open_height = 72;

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

private:
    // A group card growing to height (open) or shrinking to nothing.
    void animate_group(bool open, QWidget *container, int height);
    // A group's content shown whole or collapsed at once.
    static void set_group_open(bool open, QWidget *content);
    // A section card growing to height (open) or shrinking to its caption,
    // which then carries a trailing "..." and the card loses its background.
    void animate_section(bool open, QPushButton *caption, QWidget *container, int height);

    Ui::slider_camera *ui;
    const QString closed_style = QStringLiteral("{ border-radius: 6px; color: rgb(255, 255, 255); }");
    const QString opened_style = QStringLiteral(
        "{ border-radius: 6px; color: rgb(255, 255, 255); background-color: rgb(229, 233, 236); }");
    int status_height = 105;
};
