/*
 * Runs the camera side panel: it slides sideways between its full width and the bare tab, and its
 * sections fold up and down. The constructor measures the form, records the open and collapsed
 * sizes and starts collapsed; dragging or releasing the tab then changes this widget's width
 * between those two. Sections react to the toggled signals of their buttons, so setting a button's
 * checked state from code folds them as a click does. Cards animate to fixed heights, while groups
 * holding several cards let their layout decide the height. An event filter keeps the panel as
 * high as its parent page.
 */
#include "slider_camera.h"
#include "ui_slider_camera.h"

#include "connection_check.h"
#include "right_sliding_button.h"
#include "sliding_button.h"

#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>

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
const int main_light_height = 350;
const int additional_light_height = 110;

// Added to a card's caption when it has closed and cut off again when it opens.
const QString closed_marker = QStringLiteral("...");

// Two animations of the card's height limits, released when they stop.
QPropertyAnimation *height_animation(QWidget *container, const QByteArray &property, int end)
{
    // The container is both target and parent, so the animation cannot outlive it. It starts from
    // the height the card has now, so a card toggled halfway goes on from there without a jump.
    auto *animation = new QPropertyAnimation(container, property, container);
    animation->setDuration(slider_camera::section_animation_ms);
    animation->setStartValue(container->height());
    animation->setEndValue(end);
    return animation;
}

} // namespace

// Both top and button_top are measured from the widget's own upper edge: the panel starts at the
// first, the tab at the second. The steps depend on each other: the tab gets its size before the
// widths are added up, and the rectangles are stored before collapse_to_button() uses them.
slider_camera::slider_camera(QWidget *parent, int top, int button_top) : QWidget(parent), ui(new Ui::slider_camera)
{
    // setupUi also connects the slots named on_<object>_<signal> to the form's widgets by these
    // names, which is why the toggled slots below have no connect() here. Renaming a widget or a
    // slot breaks its link without a compile error.
    ui->setupUi(this);
    // The design width of the form's panel, before any layout touches it.
    const int panel_width = ui->panel->width();
    sliding_button = new RightSlidingButton(this);
    bool ok = true;
    ok &= bool(connect(sliding_button, &SlidingButton::released, this, &slider_camera::on_rightSlidingButton_release));
    ok &= bool(connect(sliding_button, &SlidingButton::moved, this, &slider_camera::on_rightSlidingButton_move));
    check_connected(ok, Q_FUNC_INFO);
    parent_page = parent;
    // The page's resize events are needed to follow its height; see eventFilter, which also serves
    // the two widgets below.
    if (parent_page)
        parent_page->installEventFilter(this);
    ui->checkBoxMainLightConnected->installEventFilter(this);
    ui->sliderBrightBalance->installEventFilter(this);

    // The tab's transparent right margin (part of its shape's arithmetic)
    // lies outside the panel: the layout reaches past the right edge by it,
    // so the panel is as wide as the visible tab when collapsed.
    // The tab's size comes from its style sheet.
    sliding_button->ensurePolished();
    sliding_button->resize(sliding_button->sizeHint());
    // The visible part of the tab: with a size hint of 40 and a margin of 8 this is 32.
    const int tab_width = sliding_button->width() - sliding_button->margin();
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, top, -sliding_button->margin(), 0);
    row->setSpacing(0);
    row->addWidget(ui->panel);
    separator = new QFrame(this);
    separator->setFrameShape(QFrame::NoFrame);
    separator->setFrameShadow(QFrame::Plain);
    // This maximum is read back below as the separator's width in the sums, so the line and the
    // sums change together.
    separator->setMaximumWidth(1);
    separator->setStyleSheet(QStringLiteral("border: 1px solid rgb(37, 72, 92);"));
    row->addWidget(separator);
    setLayout(row);

    auto *tab_column = new QVBoxLayout;
    // The row already starts at top, so the column adds only the difference: with top 60 and
    // button_top 100 the tab gets 40 more.
    tab_column->setContentsMargins(0, button_top - top, 0, 0);
    tab_column->setSpacing(0);
    row->addLayout(tab_column);
    tab_column->addWidget(sliding_button, 0, Qt::AlignTop);

    // The open width: a panel of 300, the separator's 1 and a tab of 32 make 333.
    setGeometry(0, 0, panel_width + separator->maximumWidth() + tab_width, height());
    // full_rect stays the measure of the open panel while the widget itself is narrowed; only its
    // height is changed later, by fit_height.
    full_rect = geometry();
    panel_rect = QRect(0, top, panel_width, height() - top);
    separator_rect = QRect(panel_width, top, separator->maximumWidth(), height() - top);
    // QRect::right() is the last column inside the rectangle, so + 1 gives the first one after it:
    // a separator at 300 with width 1 has right() 300, and the tab starts at 301.
    button_rect = QRect(separator_rect.right() + 1, button_top, tab_width, sliding_button->height());
    collapse_to_button();

    auto *delegate = new QStyledItemDelegate(this);
    // The casts give the list one element type, since the form's boxes are of a derived class.
    // setItemDelegate does not take ownership; the delegate is freed as a child of this widget.
    for (QComboBox *box : {static_cast<QComboBox *>(ui->comboBoxCurrentCamera), static_cast<QComboBox *>(ui->comboBoxVideoResolution),
                           static_cast<QComboBox *>(ui->comboBoxPhotoResolution)})
        box->setItemDelegate(delegate);
    init_sections();
}

slider_camera::~slider_camera()
{
    // Frees only the structure of pointers; the widgets themselves are children of this one and
    // are deleted by QWidget's destructor.
    delete ui;
}

void slider_camera::collapse_to_button()
{
    QRect collapsed = full_rect;
    // Taking the panel and the separator off leaves the tab: 333 - 300 - 1 = 32, the same as
    // button_rect's width.
    collapsed.setWidth(full_rect.width() - panel_rect.width() - separator_rect.width());
    setGeometry(collapsed);
}

void slider_camera::init_sections()
{
    // Voice control is switched from the settings menu; its card is not shown.
    ui->containerVoiceCommands->hide();
    // The light cards are closed by direct calls, because buttons that are unchecked already would
    // send no toggled signal. The closing run also puts the marker on their captions.
    animate_section(false, ui->captionMainLight, ui->containerMainLight, main_light_height);
    animate_section(false, ui->captionAdditionalLight, ui->containerAdditionalLight, additional_light_height);
    set_group_open(false, ui->contentLightSettigs);
}

// These getters hand out the form's own widgets for others to read and connect. The widgets stay
// owned by this panel, so the pointers hold only as long as it lives.
NoneAutofocusComboBox *slider_camera::get_comboBoxCurrentCamera() const { return ui->comboBoxCurrentCamera; }
QLabel *slider_camera::get_labelCamera1Status() const { return ui->labelCamera1Status; }
QLabel *slider_camera::get_labelCamera2Status() const { return ui->labelCamera2Status; }
NoneAutofocusComboBox *slider_camera::get_comboBoxVideoResolution() const { return ui->comboBoxVideoResolution; }
NoneAutofocusComboBox *slider_camera::get_comboBoxPhotoResolution() const { return ui->comboBoxPhotoResolution; }
NoneAutofocusComboBox *slider_camera::get_comboBoxMicrophones() const { return ui->comboBoxMicrophones; }
QCheckBox *slider_camera::get_checkBoxVideoStabilization() const { return ui->checkBoxVideoStabilization; }
QPushButton *slider_camera::get_buttonVideoGrab() const { return ui->buttonVideoGrab; }
QPushButton *slider_camera::get_buttonSnap() const { return ui->buttonSnap; }
QPushButton *slider_camera::get_buttonGreenFilter() const { return ui->buttonGreenFilter; }
QPushButton *slider_camera::get_buttonCameraFreeze() const { return ui->buttonCameraFreeze; }
QCheckBox *slider_camera::get_checkBoxVoiceComandsOnOff() const { return ui->checkBoxVoiceComandsOnOff; }
NoneAutofocusDoubleSpinBox *slider_camera::get_spinBoxInterval() const { return ui->spinBoxInterval; }
NoneAutofocusSpinBox *slider_camera::get_spinBoxNumPhotos() const { return ui->spinBoxNumPhotos; }
QPushButton *slider_camera::get_buttonStartSeries() const { return ui->buttonStartSeries; }
QProgressBar *slider_camera::get_progressBarSeries() const { return ui->progressBarSeries; }
QPushButton *slider_camera::get_buttonScreen() const { return ui->buttonScreen; }
QCheckBox *slider_camera::get_checkBoxAutoExposure() const { return ui->checkBoxAutoExposure; }
QCheckBox *slider_camera::get_checkBoxDisplayWBRect() const { return ui->checkBoxDisplayWBRect; }
NoneAutofocusSlider *slider_camera::get_sliderExposure() const { return ui->sliderExposure; }
QLabel *slider_camera::get_labelExposure_val() const { return ui->labelExposure_val; }
NoneAutofocusSlider *slider_camera::get_sliderGain() const { return ui->sliderGain; }
QLabel *slider_camera::get_labelGain_val() const { return ui->labelGain_val; }
QWidget *slider_camera::get_contentWhiteBalance() const { return ui->contentWhiteBalance; }
QPushButton *slider_camera::get_buttonAutoWhiteBalance() const { return ui->buttonAutoWhiteBalance; }
NoneAutofocusSlider *slider_camera::get_sliderColorTemperature() const { return ui->sliderColorTemperature; }
QLabel *slider_camera::get_labelColorTemperature_val() const { return ui->labelColorTemperature_val; }
NoneAutofocusSlider *slider_camera::get_sliderShadeOfWhite() const { return ui->sliderShadeOfWhite; }
QLabel *slider_camera::get_labelShadeOfWhite_val() const { return ui->labelShadeOfWhite_val; }
NoneAutofocusSlider *slider_camera::get_sliderBrightness() const { return ui->sliderBrightness; }
QLabel *slider_camera::get_labelBrightness_val() const { return ui->labelBrightness_val; }
NoneAutofocusSlider *slider_camera::get_sliderContrast() const { return ui->sliderContrast; }
QLabel *slider_camera::get_labelContrast_val() const { return ui->labelContrast_val; }
NoneAutofocusSlider *slider_camera::get_sliderGamma() const { return ui->sliderGamma; }
QLabel *slider_camera::get_labelGamma_val() const { return ui->labelGamma_val; }
NoneAutofocusSlider *slider_camera::get_sliderSaturation() const { return ui->sliderSaturation; }
QLabel *slider_camera::get_labelSaturation_val() const { return ui->labelSaturation_val; }
NoneAutofocusSlider *slider_camera::get_sliderHUE() const { return ui->sliderHUE; }
QLabel *slider_camera::get_labelHUE_val() const { return ui->labelHUE_val; }
QPushButton *slider_camera::get_buttonRotateLeft() const { return ui->buttonRotateLeft; }
QPushButton *slider_camera::get_buttonRotateRight() const { return ui->buttonRotateRight; }
QCheckBox *slider_camera::get_checkBoxFlipVertical() const { return ui->checkBoxFlipVertical; }
QCheckBox *slider_camera::get_checkBoxFlipHorizontal() const { return ui->checkBoxFlipHorizontal; }
QPushButton *slider_camera::get_buttonZoomIn() const { return ui->buttonZoomIn; }
QPushButton *slider_camera::get_buttonZoomOut() const { return ui->buttonZoomOut; }
QPushButton *slider_camera::get_buttonProfileOpen() const { return ui->buttonProfileOpen; }
QPushButton *slider_camera::get_buttonProfileSave() const { return ui->buttonProfileSave; }
QPushButton *slider_camera::get_buttonProfileByDefault() const { return ui->buttonProfileByDefault; }
QCheckBox *slider_camera::get_checkBoxRedLevelEnable() const { return ui->checkBoxRedLevelEnable; }
QGroupBox *slider_camera::get_groupBoxRGBGain() const { return ui->groupBoxRGBGain; }
NoneAutofocusSlider *slider_camera::get_sliderRGain() const { return ui->sliderRGain; }
QLabel *slider_camera::get_labelRGain_val() const { return ui->labelRGain_val; }
NoneAutofocusSlider *slider_camera::get_sliderGGain() const { return ui->sliderGGain; }
QLabel *slider_camera::get_labelGGain_val() const { return ui->labelGGain_val; }
NoneAutofocusSlider *slider_camera::get_sliderBGain() const { return ui->sliderBGain; }
QLabel *slider_camera::get_labelBGain_val() const { return ui->labelBGain_val; }
QCheckBox *slider_camera::get_checkBoxMainLightConnected() const { return ui->checkBoxMainLightConnected; }
QPushButton *slider_camera::get_buttonMainLightOn() const { return ui->buttonMainLightOn; }
QPushButton *slider_camera::get_buttonMainLightOff() const { return ui->buttonMainLightOff; }
NoneAutofocusSlider *slider_camera::get_sliderTotalMainBrightness() const { return ui->sliderTotalMainBrightness; }
NoneAutofocusSlider *slider_camera::get_sliderMainLeftLight() const { return ui->sliderMainLeftLight; }
NoneAutofocusSlider *slider_camera::get_sliderMainRightLight() const { return ui->sliderMainRightLight; }
NoneAutofocusSlider *slider_camera::get_sliderBrightBalance() const { return ui->sliderBrightBalance; }
QPushButton *slider_camera::get_buttonAdditionLightOn() const { return ui->buttonAdditionLightOn; }
QPushButton *slider_camera::get_buttonAdditionLightOff() const { return ui->buttonAdditionLightOff; }

bool slider_camera::is_checkBoxVoiceComandsOnOff_checked() const { return ui->checkBoxVoiceComandsOnOff->isChecked(); }

// setChecked sends toggled only when the state changes, and that signal does the folding. Setting
// the state a button already has therefore moves nothing; this holds for the other setters of this
// kind below too.
void slider_camera::set_buttonCameraStatus_checked(bool checked) { ui->buttonCameraStatus->setChecked(checked); }

void slider_camera::refresh_cameraStatus_section()
{
    // Kept in a member because on_buttonCameraStatus_toggled opens the group to the same height
    // later.
    status_height = 105;
    // Called directly, since the button's state has not changed and no toggled signal would come.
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

// The caption slots from here on differ only in their caption, card and open height. A card whose
// content grows needs its height constant raised, as the animation pins the card to that number.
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
    // This group holds cards that change height themselves, so it gets no fixed open height,
    // unlike the status and screen groups.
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

// Closes to 0, so nothing of the container stays in sight; a card closed by animate_section keeps
// its caption.
void slider_camera::animate_group(bool open, QWidget *container, int height)
{
    const int end = open ? height : 0;
    // Both limits have to run together: the maximum alone would not make the container grow, and
    // the minimum alone would not make it shrink.
    height_animation(container, "minimumHeight", end)->start(QAbstractAnimation::DeleteWhenStopped);
    height_animation(container, "maximumHeight", end)->start(QAbstractAnimation::DeleteWhenStopped);
}

// Opens or closes a group at once, without animation. The content must have a layout, which is
// used unchecked.
void slider_camera::set_group_open(bool open, QWidget *content)
{
    if (open) {
        // The layout now sets the content's minimum and maximum size itself, so the group follows
        // its cards while they animate.
        content->layout()->setSizeConstraint(QLayout::SetMinAndMaxSize);
        content->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // The layout has to let go first; otherwise its next pass would put its own limits back
        // over the zeros set below.
        content->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        content->setMaximumHeight(0);
        content->setMinimumHeight(0);
    }
}

void slider_camera::animate_section(bool open, QPushButton *caption, QWidget *container, int height)
{
    // An opening card ends at its given height, a closing one at its caption's: with a caption of
    // 30 the main light card runs between 30 and 350.
    const int end = open ? height : caption->height();
    QPropertyAnimation *minimum = height_animation(container, "minimumHeight", end);
    QPropertyAnimation *maximum = height_animation(container, "maximumHeight", end);
    // Naming the container in the selector, as in QWidget#containerZoom, keeps the style on the
    // card itself and off the widgets inside it.
    const QString selector = QStringLiteral("QWidget#") + container->objectName();
    if (open) {
        QString text = caption->text();
        // Only the last marker and what follows it are cut, so "Zoom..." becomes "Zoom"; a caption
        // without a marker keeps its text.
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
    // Started after the connect above, so that finished cannot be missed even with a duration of
    // 0.
    minimum->start(QAbstractAnimation::DeleteWhenStopped);
    maximum->start(QAbstractAnimation::DeleteWhenStopped);
}

void slider_camera::on_buttonLightStatus_toggled(bool checked)
{
    set_group_open(checked, ui->contentLightSettigs);
}

void slider_camera::on_captionMainLight_toggled(bool checked)
{
    animate_section(checked, ui->captionMainLight, ui->containerMainLight, main_light_height);
}

void slider_camera::on_captionAdditionalLight_toggled(bool checked)
{
    animate_section(checked, ui->captionAdditionalLight, ui->containerAdditionalLight, additional_light_height);
}

// Passes on the chosen microphone's text, not its index, so listeners have to find the device by
// name.
void slider_camera::on_comboBoxMicrophones_currentIndexChanged(const QString &text)
{
    emit change_audio_device(text);
}

void slider_camera::hide_touptek_settings()
{
    ui->captionTouptekSettings->hide();
    // Disabling only keeps the user from clicking; setChecked still works on a disabled button,
    // and the toggled signal it sends closes the group.
    ui->buttonTouptekSettings->setEnabled(false);
    ui->buttonTouptekSettings->setChecked(false);
    // The cards are closed as well, so the group shows them folded when it is next opened. Cards
    // that are closed already send no signal and are left alone.
    for (QPushButton *caption : {ui->captionExposureGain, ui->captionWhiteBalance, ui->captionColor, ui->captionRotate,
                                 ui->captionFlip, ui->captionZoom, ui->captionProfile, ui->captionRedLevel})
        caption->setChecked(false);
}

void slider_camera::show_touptek_settings()
{
    show_camera_settings(QStringLiteral("Touptek"));
}

void slider_camera::show_camera_settings(const QString &name)
{
    ui->captionNameTouptekSettings2->setText(name);
    // The button becomes usable but is not checked, so the group stays closed until the user or a
    // setter opens it.
    ui->buttonTouptekSettings->setEnabled(true);
    ui->captionTouptekSettings->show();
}

void slider_camera::set_com_port_name(const QString &name)
{
    // The name is kept for the double-click hint in eventFilter. The check box itself only says
    // "not connected" for an empty name and "connected" for any other.
    port_name = name;
    ui->checkBoxMainLightConnected->setText(name.isEmpty() ? tr("Не подключено") : tr("Подключено"));
}

void slider_camera::on_rightSlidingButton_move(QPoint oldPos, QPoint newPos)
{
    // The width follows the pointer's horizontal step and stops at the bare tab and at the open
    // panel: at width 200, a move from x 10 to x 35 gives 225, and with limits of 32 and 333
    // nothing goes past those.
    const int width = qBound(button_rect.width(), this->width() + newPos.x() - oldPos.x(), full_rect.width());
    setGeometry(x(), y(), width, height());
}

void slider_camera::on_rightSlidingButton_release()
{
    if (slide_animation) {
        // A slide still running would go on setting the geometry against the new one, so it is
        // stopped before it is replaced. Finished animations are not deleted by themselves, which
        // keeps this pointer usable until the next release.
        slide_animation->stop();
        delete slide_animation;
    }
    int target;
    // In click mode a release toggles: a panel showing even one pixel closes, a hidden one opens.
    // Otherwise the panel goes to the nearer end: with 300 + 1 the threshold is 150, so 150 opens
    // and 149 closes.
    if (sliding_click_mode)
        target = ui->panel->width() >= 1 ? button_rect.width() : full_rect.width();
    else
        target = ui->panel->width() >= (panel_rect.width() + separator_rect.width()) / 2 ? full_rect.width()
                                                                                          : button_rect.width();
    slide_animation = new QPropertyAnimation(this, "geometry", this);
    slide_animation->setDuration(slide_animation_ms);
    slide_animation->setEasingCurve(QEasingCurve::Linear);
    // Starts from the present width, so the slide takes over where the drag left the panel.
    slide_animation->setStartValue(QRect(0, 0, width(), height()));
    slide_animation->setEndValue(QRect(0, 0, target, height()));
    slide_animation->start();
}

void slider_camera::fit_height(int height)
{
    // The stored open rectangle gets the new height too, as collapse_to_button takes its geometry
    // from there. The width is left as it is, so an open panel stays open.
    full_rect.setHeight(height);
    setGeometry(x(), y(), width(), height);
    ui->scrollArea->setGeometry(ui->scrollArea->x(), ui->scrollArea->y(), ui->scrollArea->width(), height);
}

// Sees the events of the parent page, the balance slider and the main light check box before they
// do. Returning true keeps an event from its widget.
bool slider_camera::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == ui->sliderBrightBalance
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // A right press asks for the balance to be centred and is swallowed here, so the slider
        // never handles it; other buttons pass on to it as usual.
        emit make_center_balance(0);
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->checkBoxMainLightConnected) {
        // The hint names the port, or asks to check the controller's connection when there is
        // none.
        ui->checkBoxMainLightConnected->setText(port_name.isEmpty()
                                                    ? QStringLiteral("Проверьте подключение контроллера")
                                                    : QStringLiteral("Подключено (%1)").arg(port_name));
        // The lambda reads port_name when the timer fires, so a port that changed while the hint
        // was showing gives the right text.
        QTimer::singleShot(port_hint_ms, this, [this] { set_com_port_name(port_name); });
        return false;
    }
    // By the time a resize event arrives the page already has its new height. The sender is not
    // checked; for a resize of the other watched widgets the comparison finds equal heights and
    // nothing is done.
    if (event->type() == QEvent::Resize && parent_page && parent_page->height() != height())
        fit_height(parent_page->height());
    return false;
}
