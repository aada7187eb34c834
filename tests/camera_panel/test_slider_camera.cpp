/*
 * Checks the camera side panel against its form: which child widget each accessor returns, the
 * ranges and start values, the sliding of the panel and the heights its sections take when opened
 * and closed. The tests that only read the form share one panel, which must stay unchanged; those
 * that alter something build their own. Checked states change within the call and are compared at
 * once, while animated sizes and the texts that follow them are waited for with QTRY_COMPARE or
 * settles_at(). Widgets without an accessor in use are reached through find() by their object
 * name, so renaming one in the form breaks the test that looks for it.
 */
#include "slider_camera.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <type_traits>
#include <utility>

// The main window uses the spin boxes as plain Qt spin boxes.
static_assert(std::is_convertible<decltype(std::declval<slider_camera>().get_spinBoxInterval()), QDoubleSpinBox *>::value,
              "series interval is a decimal spin box");
// QSpinBox and QDoubleSpinBox are siblings and neither converts to the other, so an accessor with
// the wrong one of the two stops the build. No panel is created here: declval is never evaluated.
static_assert(std::is_convertible<decltype(std::declval<slider_camera>().get_spinBoxNumPhotos()), QSpinBox *>::value,
              "series count is an integer spin box");
// A pointer to a derived class converts as well, so the accessor may return a subclass of
// QComboBox.
static_assert(std::is_convertible<decltype(std::declval<slider_camera>().get_comboBoxMicrophones()), QComboBox *>::value,
              "microphones are a combo box");

namespace {

// Height in pixels that a captioned card keeps when it is closed. The two entries below that close
// to 0 vanish entirely instead.
const int caption_height = 36;

// The twelve open states the settings remember, with the card each one opens.
struct OpenState
{
    // Names the test row, and is also the message when closing another section wrongly changes
    // this state.
    const char *name;
    // Pointers to members let one test body work the setter and getter of each row, called as
    // (panel.*state.set)(false).
    void (slider_camera::*set)(bool);
    bool (slider_camera::*is)() const;
    // Object names in the form, looked up at run time: the button has to follow the setter, and
    // the container is the widget whose height limits change.
    const char *button;
    const char *container;
    // Heights are the final limits after any animation. QWIDGETSIZE_MAX is Qt's value for no upper
    // limit, used where the content may grow freely.
    int open_height;
    int closed_height;
    // For such a row only the maximum height is compared, because its minimum is not pinned to the
    // same value as that of an animated card.
    bool at_once; // a group content that opens without animation
};

// A new panel must have all of these open, which open_states_round_trip() checks before it closes
// one. A state added here is covered without further test code.
const OpenState open_states[] = {
    {"captionPhoto", &slider_camera::set_captionPhoto_checked, &slider_camera::is_captionPhoto_checked,
     "captionPhoto", "containerPhoto", 230, caption_height, false},
    {"captionSeriesPhotos", &slider_camera::set_captionSeriesPhotos_checked,
     &slider_camera::is_captionSeriesPhotos_checked, "captionSeriesPhotos", "containerSeriesPhotos", 192,
     caption_height, false},
    {"buttonPatientScreen", &slider_camera::set_buttonPatientScreen_checked,
     &slider_camera::is_buttonPatientScreen_checked, "buttonPatientScreen", "containerScreen", 72, 0, false},
    {"buttonTouptekSettings", &slider_camera::set_buttonTouptekSettings_checked,
     &slider_camera::is_buttonTouptekSettings_checked, "buttonTouptekSettings", "contentTouptekSettings",
     QWIDGETSIZE_MAX, 0, true},
    {"captionExposureGain", &slider_camera::set_captionExposureGain_checked,
     &slider_camera::is_captionExposureGain_checked, "captionExposureGain", "containerExposureGain", 228,
     caption_height, false},
    {"captionWhiteBalance", &slider_camera::set_captionWhiteBalance_checked,
     &slider_camera::is_captionWhiteBalance_checked, "captionWhiteBalance", "containerWhiteBalance", 204,
     caption_height, false},
    {"captionColor", &slider_camera::set_captionColor_checked, &slider_camera::is_captionColor_checked,
     "captionColor", "containerColor", 348, caption_height, false},
    {"captionRotate", &slider_camera::set_captionRotate_checked, &slider_camera::is_captionRotate_checked,
     "captionRotate", "containerRotate", 90, caption_height, false},
    {"captionFlip", &slider_camera::set_captionFlip_checked, &slider_camera::is_captionFlip_checked,
     "captionFlip", "containerFlip", 120, caption_height, false},
    {"captionZoom", &slider_camera::set_captionZoom_checked, &slider_camera::is_captionZoom_checked,
     "captionZoom", "containerZoom", 90, caption_height, false},
    {"captionProfile", &slider_camera::set_captionProfile_checked, &slider_camera::is_captionProfile_checked,
     "captionProfile", "containerProfile", 147, caption_height, false},
    {"captionRedLevel", &slider_camera::set_captionRedLevel_checked, &slider_camera::is_captionRedLevel_checked,
     "captionRedLevel", "containerRedLevel", 246, caption_height, false},
};
// Worked out from the array, so the loop that makes the rows and the one that looks for side
// effects both pick up a new entry.
const int open_state_count = int(sizeof open_states / sizeof open_states[0]);

// Searches the whole tree below the panel, not just its direct children. The result is null when
// no widget has both this name and a type that converts to T.
template <typename T>
T *find(const slider_camera &panel, const char *name)
{
    return panel.findChild<T *>(QString::fromLatin1(name));
}

// Waits until the card's height limits have reached `height`.
bool settles_at(QWidget *card, int height, bool check_minimum)
{
    // qWaitFor keeps the event loop running so that the animation can advance, and gives false
    // after 2 s for the caller to report. With check_minimum both limits must agree, which means
    // the card is fixed at that height. Limits can be compared on a panel that is never shown, as
    // in the tests below.
    return QTest::qWaitFor([&] {
        return card->maximumHeight() == height && (!check_minimum || card->minimumHeight() == height);
    }, 2000);
}

} // namespace

// QtTest runs the private slots in the order they are declared, apart from the set-up, clean-up
// and _data functions, which it recognises by name.
class TestSliderCamera : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first data function, so the panel exists by the time the accessor table
    // stores pointers into it.
    void initTestCase() { shared = new slider_camera; }
    // Runs after the last test. Deleting the panel earlier would leave the rows of the accessor
    // table with dangling pointers.
    void cleanupTestCase() { delete shared; }
    void accessors_reach_the_form_widgets_data();
    void accessors_reach_the_form_widgets();
    void form_ranges_and_start_values_data();
    void form_ranges_and_start_values();
    void form_starts_with_empty_lists_and_disabled_lights();
    void panel_is_337_wide_open_and_36_collapsed();
    void drag_is_clamped_between_tab_and_full_width();
    void light_sections_start_closed_and_marked();
    void camera_settings_group_hidden_and_retitled();
    void light_controller_gestures();
    void microphone_list_changes_are_reported();
    void series_spin_boxes_take_the_stored_values();
    void voice_check_box_is_read_while_its_card_is_hidden();
    void open_states_round_trip_data();
    void open_states_round_trip();
    void closed_section_is_marked_once_it_has_shrunk();
    void section_reopened_while_closing_keeps_no_marker();
    void camera_status_opens_on_refresh_only();
    void photo_and_resolution_group_and_resolution_section();

private:
    // The one the accessor table points into.
    slider_camera *shared = nullptr;
};

// Each row holds what one accessor returned, the object name it should have and its expected
// class. Two accessors that were swapped would both compile when their types match, but would fail
// on the name.
void TestSliderCamera::accessors_reach_the_form_widgets_data()
{
    // QtTest insists that a streamed value has exactly the type of its column, hence the cast to
    // QWidget * in each row.
    QTest::addColumn<QWidget *>("widget");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("form_class");

    // The NoneAutofocus names are expected literally, so a form that used the plain Qt class for
    // such a widget would fail its row.
    QTest::newRow("comboBoxCurrentCamera") << static_cast<QWidget *>(shared->get_comboBoxCurrentCamera()) << QStringLiteral("comboBoxCurrentCamera") << QStringLiteral("NoneAutofocusComboBox");
    QTest::newRow("labelCamera1Status") << static_cast<QWidget *>(shared->get_labelCamera1Status()) << QStringLiteral("labelCamera1Status") << QStringLiteral("QLabel");
    QTest::newRow("labelCamera2Status") << static_cast<QWidget *>(shared->get_labelCamera2Status()) << QStringLiteral("labelCamera2Status") << QStringLiteral("QLabel");
    QTest::newRow("comboBoxVideoResolution") << static_cast<QWidget *>(shared->get_comboBoxVideoResolution()) << QStringLiteral("comboBoxVideoResolution") << QStringLiteral("NoneAutofocusComboBox");
    QTest::newRow("comboBoxPhotoResolution") << static_cast<QWidget *>(shared->get_comboBoxPhotoResolution()) << QStringLiteral("comboBoxPhotoResolution") << QStringLiteral("NoneAutofocusComboBox");
    QTest::newRow("comboBoxMicrophones") << static_cast<QWidget *>(shared->get_comboBoxMicrophones()) << QStringLiteral("comboBoxMicrophones") << QStringLiteral("NoneAutofocusComboBox");
    QTest::newRow("checkBoxVideoStabilization") << static_cast<QWidget *>(shared->get_checkBoxVideoStabilization()) << QStringLiteral("checkBoxVideoStabilization") << QStringLiteral("QCheckBox");
    QTest::newRow("buttonVideoGrab") << static_cast<QWidget *>(shared->get_buttonVideoGrab()) << QStringLiteral("buttonVideoGrab") << QStringLiteral("QPushButton");
    QTest::newRow("buttonSnap") << static_cast<QWidget *>(shared->get_buttonSnap()) << QStringLiteral("buttonSnap") << QStringLiteral("QPushButton");
    QTest::newRow("buttonGreenFilter") << static_cast<QWidget *>(shared->get_buttonGreenFilter()) << QStringLiteral("buttonGreenFilter") << QStringLiteral("QPushButton");
    QTest::newRow("buttonCameraFreeze") << static_cast<QWidget *>(shared->get_buttonCameraFreeze()) << QStringLiteral("buttonCameraFreeze") << QStringLiteral("QPushButton");
    // The spelling Comands is part of the object name in the form and of the accessor, so changing
    // it in one place alone breaks this row.
    QTest::newRow("checkBoxVoiceComandsOnOff") << static_cast<QWidget *>(shared->get_checkBoxVoiceComandsOnOff()) << QStringLiteral("checkBoxVoiceComandsOnOff") << QStringLiteral("QCheckBox");
    QTest::newRow("spinBoxInterval") << static_cast<QWidget *>(shared->get_spinBoxInterval()) << QStringLiteral("spinBoxInterval") << QStringLiteral("NoneAutofocusDoubleSpinBox");
    QTest::newRow("spinBoxNumPhotos") << static_cast<QWidget *>(shared->get_spinBoxNumPhotos()) << QStringLiteral("spinBoxNumPhotos") << QStringLiteral("NoneAutofocusSpinBox");
    QTest::newRow("buttonStartSeries") << static_cast<QWidget *>(shared->get_buttonStartSeries()) << QStringLiteral("buttonStartSeries") << QStringLiteral("QPushButton");
    QTest::newRow("progressBarSeries") << static_cast<QWidget *>(shared->get_progressBarSeries()) << QStringLiteral("progressBarSeries") << QStringLiteral("QProgressBar");
    QTest::newRow("buttonScreen") << static_cast<QWidget *>(shared->get_buttonScreen()) << QStringLiteral("buttonScreen") << QStringLiteral("QPushButton");
    QTest::newRow("checkBoxAutoExposure") << static_cast<QWidget *>(shared->get_checkBoxAutoExposure()) << QStringLiteral("checkBoxAutoExposure") << QStringLiteral("QCheckBox");
    QTest::newRow("checkBoxDisplayWBRect") << static_cast<QWidget *>(shared->get_checkBoxDisplayWBRect()) << QStringLiteral("checkBoxDisplayWBRect") << QStringLiteral("QCheckBox");
    QTest::newRow("sliderExposure") << static_cast<QWidget *>(shared->get_sliderExposure()) << QStringLiteral("sliderExposure") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelExposure_val") << static_cast<QWidget *>(shared->get_labelExposure_val()) << QStringLiteral("labelExposure_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderGain") << static_cast<QWidget *>(shared->get_sliderGain()) << QStringLiteral("sliderGain") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelGain_val") << static_cast<QWidget *>(shared->get_labelGain_val()) << QStringLiteral("labelGain_val") << QStringLiteral("QLabel");
    // A plain container and not a control, so the class to expect is QWidget itself.
    QTest::newRow("contentWhiteBalance") << static_cast<QWidget *>(shared->get_contentWhiteBalance()) << QStringLiteral("contentWhiteBalance") << QStringLiteral("QWidget");
    QTest::newRow("buttonAutoWhiteBalance") << static_cast<QWidget *>(shared->get_buttonAutoWhiteBalance()) << QStringLiteral("buttonAutoWhiteBalance") << QStringLiteral("QPushButton");
    QTest::newRow("sliderColorTemperature") << static_cast<QWidget *>(shared->get_sliderColorTemperature()) << QStringLiteral("sliderColorTemperature") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelColorTemperature_val") << static_cast<QWidget *>(shared->get_labelColorTemperature_val()) << QStringLiteral("labelColorTemperature_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderShadeOfWhite") << static_cast<QWidget *>(shared->get_sliderShadeOfWhite()) << QStringLiteral("sliderShadeOfWhite") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelShadeOfWhite_val") << static_cast<QWidget *>(shared->get_labelShadeOfWhite_val()) << QStringLiteral("labelShadeOfWhite_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderBrightness") << static_cast<QWidget *>(shared->get_sliderBrightness()) << QStringLiteral("sliderBrightness") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelBrightness_val") << static_cast<QWidget *>(shared->get_labelBrightness_val()) << QStringLiteral("labelBrightness_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderContrast") << static_cast<QWidget *>(shared->get_sliderContrast()) << QStringLiteral("sliderContrast") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelContrast_val") << static_cast<QWidget *>(shared->get_labelContrast_val()) << QStringLiteral("labelContrast_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderGamma") << static_cast<QWidget *>(shared->get_sliderGamma()) << QStringLiteral("sliderGamma") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelGamma_val") << static_cast<QWidget *>(shared->get_labelGamma_val()) << QStringLiteral("labelGamma_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderSaturation") << static_cast<QWidget *>(shared->get_sliderSaturation()) << QStringLiteral("sliderSaturation") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelSaturation_val") << static_cast<QWidget *>(shared->get_labelSaturation_val()) << QStringLiteral("labelSaturation_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderHUE") << static_cast<QWidget *>(shared->get_sliderHUE()) << QStringLiteral("sliderHUE") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelHUE_val") << static_cast<QWidget *>(shared->get_labelHUE_val()) << QStringLiteral("labelHUE_val") << QStringLiteral("QLabel");
    QTest::newRow("buttonRotateLeft") << static_cast<QWidget *>(shared->get_buttonRotateLeft()) << QStringLiteral("buttonRotateLeft") << QStringLiteral("QPushButton");
    QTest::newRow("buttonRotateRight") << static_cast<QWidget *>(shared->get_buttonRotateRight()) << QStringLiteral("buttonRotateRight") << QStringLiteral("QPushButton");
    QTest::newRow("checkBoxFlipVertical") << static_cast<QWidget *>(shared->get_checkBoxFlipVertical()) << QStringLiteral("checkBoxFlipVertical") << QStringLiteral("QCheckBox");
    QTest::newRow("checkBoxFlipHorizontal") << static_cast<QWidget *>(shared->get_checkBoxFlipHorizontal()) << QStringLiteral("checkBoxFlipHorizontal") << QStringLiteral("QCheckBox");
    QTest::newRow("buttonZoomIn") << static_cast<QWidget *>(shared->get_buttonZoomIn()) << QStringLiteral("buttonZoomIn") << QStringLiteral("QPushButton");
    QTest::newRow("buttonZoomOut") << static_cast<QWidget *>(shared->get_buttonZoomOut()) << QStringLiteral("buttonZoomOut") << QStringLiteral("QPushButton");
    QTest::newRow("buttonProfileOpen") << static_cast<QWidget *>(shared->get_buttonProfileOpen()) << QStringLiteral("buttonProfileOpen") << QStringLiteral("QPushButton");
    QTest::newRow("buttonProfileSave") << static_cast<QWidget *>(shared->get_buttonProfileSave()) << QStringLiteral("buttonProfileSave") << QStringLiteral("QPushButton");
    QTest::newRow("buttonProfileByDefault") << static_cast<QWidget *>(shared->get_buttonProfileByDefault()) << QStringLiteral("buttonProfileByDefault") << QStringLiteral("QPushButton");
    QTest::newRow("checkBoxRedLevelEnable") << static_cast<QWidget *>(shared->get_checkBoxRedLevelEnable()) << QStringLiteral("checkBoxRedLevelEnable") << QStringLiteral("QCheckBox");
    QTest::newRow("groupBoxRGBGain") << static_cast<QWidget *>(shared->get_groupBoxRGBGain()) << QStringLiteral("groupBoxRGBGain") << QStringLiteral("QGroupBox");
    QTest::newRow("sliderRGain") << static_cast<QWidget *>(shared->get_sliderRGain()) << QStringLiteral("sliderRGain") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelRGain_val") << static_cast<QWidget *>(shared->get_labelRGain_val()) << QStringLiteral("labelRGain_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderGGain") << static_cast<QWidget *>(shared->get_sliderGGain()) << QStringLiteral("sliderGGain") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelGGain_val") << static_cast<QWidget *>(shared->get_labelGGain_val()) << QStringLiteral("labelGGain_val") << QStringLiteral("QLabel");
    QTest::newRow("sliderBGain") << static_cast<QWidget *>(shared->get_sliderBGain()) << QStringLiteral("sliderBGain") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("labelBGain_val") << static_cast<QWidget *>(shared->get_labelBGain_val()) << QStringLiteral("labelBGain_val") << QStringLiteral("QLabel");
    // The light controls start disabled, which makes no difference here: identity, class and place
    // in the tree are all that is compared.
    QTest::newRow("checkBoxMainLightConnected") << static_cast<QWidget *>(shared->get_checkBoxMainLightConnected()) << QStringLiteral("checkBoxMainLightConnected") << QStringLiteral("QCheckBox");
    QTest::newRow("buttonMainLightOn") << static_cast<QWidget *>(shared->get_buttonMainLightOn()) << QStringLiteral("buttonMainLightOn") << QStringLiteral("QPushButton");
    QTest::newRow("buttonMainLightOff") << static_cast<QWidget *>(shared->get_buttonMainLightOff()) << QStringLiteral("buttonMainLightOff") << QStringLiteral("QPushButton");
    QTest::newRow("sliderTotalMainBrightness") << static_cast<QWidget *>(shared->get_sliderTotalMainBrightness()) << QStringLiteral("sliderTotalMainBrightness") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("sliderMainLeftLight") << static_cast<QWidget *>(shared->get_sliderMainLeftLight()) << QStringLiteral("sliderMainLeftLight") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("sliderMainRightLight") << static_cast<QWidget *>(shared->get_sliderMainRightLight()) << QStringLiteral("sliderMainRightLight") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("sliderBrightBalance") << static_cast<QWidget *>(shared->get_sliderBrightBalance()) << QStringLiteral("sliderBrightBalance") << QStringLiteral("NoneAutofocusSlider");
    QTest::newRow("buttonAdditionLightOn") << static_cast<QWidget *>(shared->get_buttonAdditionLightOn()) << QStringLiteral("buttonAdditionLightOn") << QStringLiteral("QPushButton");
    QTest::newRow("buttonAdditionLightOff") << static_cast<QWidget *>(shared->get_buttonAdditionLightOff()) << QStringLiteral("buttonAdditionLightOff") << QStringLiteral("QPushButton");
}

void TestSliderCamera::accessors_reach_the_form_widgets()
{
    QFETCH(QWidget *, widget);
    QFETCH(QString, name);
    QFETCH(QString, form_class);

    QVERIFY(widget);
    // Comes after the null check, since a failed QVERIFY leaves the function and protects the
    // calls that follow.
    QCOMPARE(widget->objectName(), name);
    // className() gives the most derived class that has its own meta-object. Unlike a cast, it
    // therefore tells a subclass from its base, and a QSlider would not pass as a
    // NoneAutofocusSlider.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), form_class);
    // A widget with the right name that belonged to another panel, or had no parent, would fail
    // here.
    QVERIFY(shared->isAncestorOf(widget));
}

// The expected figures are the form's raw integers, before any code has set a camera's or a light
// controller's limits on the widgets.
void TestSliderCamera::form_ranges_and_start_values_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("exposure") << "sliderExposure" << 2 << 350000 << 70000 << true;
    QTest::newRow("gain") << "sliderGain" << 20 << 5000 << 100 << true;
    QTest::newRow("colour temperature") << "sliderColorTemperature" << 2000 << 15000 << 6503 << true;
    QTest::newRow("shade of white") << "sliderShadeOfWhite" << 200 << 2500 << 1000 << true;
    QTest::newRow("brightness") << "sliderBrightness" << -64 << 64 << 0 << true;
    QTest::newRow("contrast") << "sliderContrast" << -100 << 100 << 0 << true;
    QTest::newRow("gamma") << "sliderGamma" << 20 << 180 << 100 << true;
    QTest::newRow("saturation") << "sliderSaturation" << 0 << 255 << 128 << true;
    QTest::newRow("hue") << "sliderHUE" << -180 << 180 << 0 << true;
    QTest::newRow("red gain") << "sliderRGain" << -127 << 127 << 0 << true;
    QTest::newRow("green gain") << "sliderGGain" << -127 << 127 << 0 << true;
    // The one gain whose range is not symmetrical: its maximum is 1 above that of red and green,
    // and the row keeps it that way.
    QTest::newRow("blue gain reaches 128") << "sliderBGain" << -127 << 128 << 0 << true;
    // The total goes up to 198, twice the 99 of one side, and the balance from -99 to 99 covers
    // each possible difference of the two. The start values are not tied together like that: the
    // total is at 20 with left at 20 and right at 52.
    QTest::newRow("total light") << "sliderTotalMainBrightness" << 0 << 198 << 20 << false;
    QTest::newRow("left light") << "sliderMainLeftLight" << 0 << 99 << 20 << false;
    QTest::newRow("right light") << "sliderMainRightLight" << 0 << 99 << 52 << false;
    QTest::newRow("balance") << "sliderBrightBalance" << -99 << 99 << 0 << false;
    // Starts at its own minimum, so a series has at least two photos.
    QTest::newRow("series count") << "spinBoxNumPhotos" << 2 << 20 << 2 << true;
    QTest::newRow("series progress") << "progressBarSeries" << 0 << 100 << 0 << true;
}

void TestSliderCamera::form_ranges_and_start_values()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, enabled);

    // Read through properties because sliders, spin boxes and the progress bar have no common base
    // class with these values, yet all name them alike. A property that did not exist would read
    // as 0.
    QWidget *widget = shared->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->property("minimum").toInt(), minimum);
    QCOMPARE(widget->property("maximum").toInt(), maximum);
    QCOMPARE(widget->property("value").toInt(), value);
    // isEnabled() is also false when a parent is disabled, so a row marked false does not tell
    // which of the two applies.
    QCOMPARE(widget->isEnabled(), enabled);
    // The cast gives null for the spin box and the progress bar, which skip the slider checks.
    if (auto *slider = qobject_cast<QSlider *>(widget)) {
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->pageStep(), 10);
        QCOMPARE(slider->singleStep(), 1);
    }
}

void TestSliderCamera::form_starts_with_empty_lists_and_disabled_lights()
{
    // The casts give the braced list a single element type, without which the loop could not
    // deduce one from different subclasses.
    for (QComboBox *box : {static_cast<QComboBox *>(shared->get_comboBoxCurrentCamera()),
                           static_cast<QComboBox *>(shared->get_comboBoxVideoResolution()),
                           static_cast<QComboBox *>(shared->get_comboBoxPhotoResolution()),
                           static_cast<QComboBox *>(shared->get_comboBoxMicrophones())})
        QCOMPARE(box->count(), 0);
    // These stay disabled until something enables them, so a panel that has just been built offers
    // no light control to click.
    for (QWidget *light : {static_cast<QWidget *>(shared->get_buttonMainLightOn()),
                           static_cast<QWidget *>(shared->get_buttonMainLightOff()),
                           static_cast<QWidget *>(shared->get_buttonAdditionLightOn()),
                           static_cast<QWidget *>(shared->get_buttonAdditionLightOff()),
                           static_cast<QWidget *>(shared->get_checkBoxMainLightConnected())})
        QVERIFY2(!light->isEnabled(), qPrintable(light->objectName()));
    QCOMPARE(shared->get_checkBoxMainLightConnected()->text(), QStringLiteral("Не подключено"));
    // Disabled means closed to the user only: code can still tick it, as
    // voice_check_box_is_read_while_its_card_is_hidden() does.
    QVERIFY(!shared->get_checkBoxVoiceComandsOnOff()->isEnabled());
    QCOMPARE(shared->get_spinBoxInterval()->decimals(), 2);
    QCOMPARE(shared->get_spinBoxInterval()->minimum(), 1.0);
    QCOMPARE(shared->get_spinBoxInterval()->maximum(), 5.0);
    // QCOMPARE compares doubles with a small tolerance, so a step such as 0.1 needs no exact
    // binary match.
    QCOMPARE(shared->get_spinBoxInterval()->singleStep(), 0.1);
    QCOMPARE(shared->get_spinBoxInterval()->value(), 1.0);
    for (const char *name : {"buttonVideoGrab", "buttonGreenFilter", "buttonCameraFreeze", "buttonScreen"})
        QVERIFY2(find<QPushButton>(*shared, name)->isCheckable(), name);
    // Unlike the four buttons above, this one must not stay pressed: each click is an action of
    // its own.
    QCOMPARE(find<QPushButton>(*shared, "buttonSnap")->isCheckable(), false);
}

void TestSliderCamera::panel_is_337_wide_open_and_36_collapsed()
{
    // Declared before the panel so that it is destroyed after it. In the other order the page
    // would delete its child, which lives on the stack.
    QWidget page;
    page.resize(1200, 900);
    slider_camera panel(&page, 1, 10);
    // Collapsed: only the sliding tab shows.
    QCOMPARE(panel.geometry().topLeft(), QPoint(0, 0));
    // Already collapsed before the page is shown, so the panel does not flash open at start.
    QCOMPARE(panel.width(), 36);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(panel.height(), 900);

    // Restricted to direct children, so a button nested deeper in the form cannot be taken for the
    // sliding tab.
    auto *tab = panel.findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(tab);
    // Called directly in place of a mouse release. Without a drag before it the handler toggles
    // the panel: 36 goes to 337, and the next call brings it back to 36.
    panel.on_rightSlidingButton_release();
    QTRY_COMPARE(panel.width(), 337);
    panel.on_rightSlidingButton_release();
    QTRY_COMPARE(panel.width(), 36);

    // The panel's height follows the page, its width does not.
    page.resize(1200, 700);
    // Waited for, because the new page size may reach the panel only through later events.
    QTRY_COMPARE(panel.height(), 700);
    QCOMPARE(panel.width(), 36);
    // The scroll area has to follow as well, or the lower sections could not be scrolled into view
    // after the page has shrunk.
    QCOMPARE(panel.findChild<QScrollArea *>(QStringLiteral("scrollArea"))->height(), 700);
}

void TestSliderCamera::drag_is_clamped_between_tab_and_full_width()
{
    QWidget page;
    page.resize(800, 600);
    slider_camera panel(&page, 1, 10);
    // A pull of 50 to the left on a collapsed panel would give a negative width; the lower limit
    // holds it at 36.
    panel.on_rightSlidingButton_move(QPoint(0, 0), QPoint(-50, 0));
    QCOMPARE(panel.width(), 36);
    // A pull of 1000 to the right stops at 337. The width is compared without waiting, so a drag
    // must set it directly and not through the animation.
    panel.on_rightSlidingButton_move(QPoint(0, 0), QPoint(1000, 0));
    QCOMPARE(panel.width(), 337);
}

void TestSliderCamera::light_sections_start_closed_and_marked()
{
    slider_camera panel;
    auto *main_light = find<QPushButton>(panel, "captionMainLight");
    auto *additional = find<QPushButton>(panel, "captionAdditionalLight");
    // The dots mark a closed section and may be added only when the closing is done, so the text
    // is waited for.
    QTRY_COMPARE(main_light->text(), QStringLiteral("Основное освещение..."));
    QTRY_COMPARE(additional->text(), QStringLiteral("Дополнительное освещение..."));
    QCOMPARE(find<QWidget>(panel, "contentLightSettigs")->maximumHeight(), 0);
    // The panel is never shown, so isVisible() would be false for all its children. isVisibleTo()
    // asks instead whether the card would appear if the panel did.
    QVERIFY(!find<QWidget>(panel, "containerVoiceCommands")->isVisibleTo(&panel));
}

void TestSliderCamera::camera_settings_group_hidden_and_retitled()
{
    slider_camera panel;
    auto *bar = find<QWidget>(panel, "captionTouptekSettings");
    auto *group = find<QPushButton>(panel, "buttonTouptekSettings");
    panel.hide_touptek_settings();
    // The second call must leave the same result as the first, so hiding a hidden group does no
    // harm.
    panel.hide_touptek_settings();
    QVERIFY(!bar->isVisibleTo(&panel));
    QVERIFY(!group->isEnabled());
    QVERIFY(!group->isChecked());
    // A new panel has these sections open, so a false here is the work of hide_touptek_settings(),
    // which closes sections along with the group.
    QVERIFY(!panel.is_captionExposureGain_checked());
    QVERIFY(!panel.is_captionRedLevel_checked());

    // Brings the group back under the title it is given, but still closed: the bar is visible and
    // the button enabled, while the button stays unchecked.
    panel.show_camera_settings(QStringLiteral("SCMCAM"));
    QVERIFY(bar->isVisibleTo(&panel));
    QVERIFY(group->isEnabled());
    QVERIFY(!group->isChecked());
    QCOMPARE(find<QLabel>(panel, "captionNameTouptekSettings2")->text(), QStringLiteral("SCMCAM"));
    // The title from the previous call must not stick, since both calls write to the same label.
    panel.show_touptek_settings();
    QCOMPARE(find<QLabel>(panel, "captionNameTouptekSettings2")->text(), QStringLiteral("Touptek"));
}

void TestSliderCamera::light_controller_gestures()
{
    slider_camera panel;
    QSignalSpy centre(&panel, &slider_camera::make_center_balance);
    NoneAutofocusSlider *balance = panel.get_sliderBrightBalance();
    // Away from the centre on purpose: at 0 the check after the press could not tell an untouched
    // slider from one that had moved itself.
    balance->setValue(40);
    QTest::mousePress(balance, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // The right press only asks for the centre, with 0 as the signal's argument. The slider keeps
    // its 40, so moving it is left to whoever receives the signal.
    QCOMPARE(centre.count(), 1);
    QCOMPARE(centre.at(0).at(0).toInt(), 0);
    QCOMPARE(balance->value(), 40);

    QCheckBox *state = panel.get_checkBoxMainLightConnected();
    panel.set_com_port_name(QString());
    QCOMPARE(state->text(), QStringLiteral("Не подключено"));
    // Without a port the double click shows advice to check the controller; with one, further
    // down, it shows the port's name.
    QTest::mouseDClick(state, Qt::LeftButton);
    QCOMPARE(state->text(), QStringLiteral("Проверьте подключение контроллера"));
    panel.set_com_port_name(QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(panel.com_port_name(), QStringLiteral("/dev/ttyUSB0"));
    // Setting the port replaces the advice at once, without waiting for a hint to run out.
    QCOMPARE(state->text(), QStringLiteral("Подключено"));
    QTest::mouseDClick(state, Qt::LeftButton);
    QCOMPARE(state->text(), QStringLiteral("Подключено (/dev/ttyUSB0)"));
    // The port's name is shown for port_hint_ms and then gives way to the plain text. The extra 2
    // s leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Подключено"), slider_camera::port_hint_ms + 2000);
}

void TestSliderCamera::microphone_list_changes_are_reported()
{
    slider_camera panel;
    QSignalSpy device(&panel, &slider_camera::change_audio_device);
    panel.get_comboBoxMicrophones()->addItems({QStringLiteral("Микрофон 1"), QStringLiteral("Микрофон 2")});
    panel.get_comboBoxMicrophones()->setCurrentIndex(1);
    // Filling an empty combo box makes its first entry current, which is the first report;
    // choosing index 1 is the second. Adding the second entry changes nothing that is current and
    // reports nothing.
    QCOMPARE(device.count(), 2);
    QCOMPARE(device.last().at(0).toString(), QStringLiteral("Микрофон 2"));
}

void TestSliderCamera::series_spin_boxes_take_the_stored_values()
{
    slider_camera panel;
    // Held as plain Qt pointers, the way the static assertions at the top require.
    QDoubleSpinBox *interval = panel.get_spinBoxInterval();
    QCOMPARE(interval->value(), 1.0);
    QCOMPARE(interval->minimum(), 1.0);
    QCOMPARE(interval->maximum(), 5.0);
    QCOMPARE(interval->singleStep(), 0.1);
    QCOMPARE(interval->decimals(), 2);
    interval->setValue(1.5);
    QCOMPARE(interval->value(), 1.5);
    // A value outside the range is moved to the nearest limit and not refused: 0.2 becomes 1.0
    // here, and 21 photos become 20 below.
    interval->setValue(0.2); // below the range
    QCOMPARE(interval->value(), 1.0);

    QSpinBox *count = panel.get_spinBoxNumPhotos();
    QCOMPARE(count->value(), 2);
    QCOMPARE(count->minimum(), 2);
    QCOMPARE(count->maximum(), 20);
    count->setValue(21);
    QCOMPARE(count->value(), 20);
}

void TestSliderCamera::voice_check_box_is_read_while_its_card_is_hidden()
{
    slider_camera panel;
    // isHidden() is true only for a widget hidden explicitly, so it tells this card from those
    // that are unseen merely because the panel is not shown.
    QVERIFY(find<QWidget>(panel, "containerVoiceCommands")->isHidden());
    QVERIFY(!panel.is_checkBoxVoiceComandsOnOff_checked());
    QSignalSpy changed(panel.get_checkBoxVoiceComandsOnOff(), &QCheckBox::stateChanged);
    // setChecked() works on a disabled and hidden box and still emits stateChanged, so a stored
    // setting can be applied without showing the card.
    panel.get_checkBoxVoiceComandsOnOff()->setChecked(true);
    QVERIFY(panel.is_checkBoxVoiceComandsOnOff_checked());
    QCOMPARE(changed.count(), 1);
    // Ticking the box must not fill the microphone list by itself.
    QVERIFY(panel.get_comboBoxMicrophones()->count() == 0);
}

void TestSliderCamera::open_states_round_trip_data()
{
    // The row carries an index and not the struct, which would have to be made known to Qt's type
    // system before it could be a column.
    QTest::addColumn<int>("row");
    for (int i = 0; i < open_state_count; ++i)
        QTest::newRow(open_states[i].name) << i;
}

void TestSliderCamera::open_states_round_trip()
{
    QFETCH(int, row);
    const OpenState &state = open_states[row];
    slider_camera panel;
    auto *button = find<QPushButton>(panel, state.button);
    auto *card = find<QWidget>(panel, state.container);
    QVERIFY(button && card);
    QVERIFY(button->isCheckable());
    // Without this a section that was closed from the start would pass the closing half without
    // having moved.
    QVERIFY((panel.*state.is)());

    (panel.*state.set)(false);
    QVERIFY(!(panel.*state.is)());
    QVERIFY(!button->isChecked());
    // Only this one closed.
    for (int i = 0; i < open_state_count; ++i) {
        // Goes for the settings group too: closing it leaves the states of all other rows alone,
        // whereas hide_touptek_settings() also clears section states.
        if (i != row)
            QVERIFY2((panel.*open_states[i].is)(), open_states[i].name);
    }
    // For captionColor both limits go from 348 to 36; for the settings group only the maximum is
    // followed, down to 0. On failure the message gives the limits actually reached.
    QVERIFY2(settles_at(card, state.closed_height, !state.at_once),
             qPrintable(QStringLiteral("%1..%2").arg(card->minimumHeight()).arg(card->maximumHeight())));

    (panel.*state.set)(true);
    QVERIFY((panel.*state.is)());
    QVERIFY(button->isChecked());
    // Back to the height in the table, for instance from 36 to 120 for captionFlip, which shows
    // that closing did not overwrite the stored open height.
    QVERIFY2(settles_at(card, state.open_height, !state.at_once),
             qPrintable(QStringLiteral("%1..%2").arg(card->minimumHeight()).arg(card->maximumHeight())));
}

void TestSliderCamera::closed_section_is_marked_once_it_has_shrunk()
{
    slider_camera panel;
    auto *caption = find<QPushButton>(panel, "captionColor");
    auto *card = find<QWidget>(panel, "containerColor");

    panel.set_captionColor_checked(false);
    // Read right after the call: the dots must not appear while the card is still shrinking.
    QCOMPARE(caption->text(), QStringLiteral("Настройки цвета"));
    QTRY_COMPARE(caption->text(), QStringLiteral("Настройки цвета..."));
    // The real height follows although the panel is never shown, because Qt shrinks a widget that
    // exceeds its new maximum.
    QCOMPARE(card->height(), caption_height);
    QVERIFY(!card->styleSheet().contains("background-color"));
    // The rule names the card by its object name. Without that selector the style would also pass
    // to the widgets inside it.
    QVERIFY(card->styleSheet().startsWith("QWidget#containerColor"));

    panel.set_captionColor_checked(true);
    // Opening works the other way round from closing: the dots go and the background returns at
    // once, before the card has grown.
    QCOMPARE(caption->text(), QStringLiteral("Настройки цвета"));
    QVERIFY(card->styleSheet().contains("background-color: rgb(229, 233, 236)"));
    // Lets the opening finish, so that the second close starts from a fully open card and not in
    // mid-animation.
    QVERIFY(settles_at(card, 348, true));

    // A second close gives one marker, not two.
    panel.set_captionColor_checked(false);
    // The whole text is compared, so a caption that gathered a second set of dots would never
    // match and the wait would fail.
    QTRY_COMPARE(caption->text(), QStringLiteral("Настройки цвета..."));
}

void TestSliderCamera::section_reopened_while_closing_keeps_no_marker()
{
    slider_camera panel;
    auto *caption = find<QPushButton>(panel, "captionRotate");
    auto *card = find<QWidget>(panel, "containerRotate");

    // No event loop turn separates the two calls, so the closing is overtaken before it can
    // finish.
    panel.set_captionRotate_checked(false);
    panel.set_captionRotate_checked(true);
    // Three times the length of an animation gives an end handler left over from the closing time
    // to do its damage: add the dots, clear the background or cut the height.
    QTest::qWait(3 * slider_camera::section_animation_ms);
    QCOMPARE(caption->text(), QStringLiteral("Повернуть"));
    QVERIFY(card->styleSheet().contains("background-color"));
    // 90 is the open height of this card in the table at the top.
    QCOMPARE(card->maximumHeight(), 90);
}

void TestSliderCamera::camera_status_opens_on_refresh_only()
{
    slider_camera panel;
    auto *card = find<QWidget>(panel, "containerStatus");
    // The limits from the form, 165 and 170, both differ from the 105 the section opens to, so an
    // untouched card can be told from an opened one.
    QCOMPARE(card->minimumHeight(), 165);
    QCOMPARE(card->maximumHeight(), 170);

    // Already checked: nothing moves.
    panel.set_buttonCameraStatus_checked(true);
    // Nothing is expected to happen, so there is no condition to wait for and a fixed time has to
    // do.
    QTest::qWait(2 * slider_camera::section_animation_ms);
    QCOMPARE(card->maximumHeight(), 170);

    // Applies the open height even though the button's state has not changed, which setting it to
    // true again does not do.
    panel.refresh_cameraStatus_section();
    QVERIFY(settles_at(card, 105, true));

    // From here the state really changes, so the setter alone moves the card: to 0, and then back
    // to 105.
    panel.set_buttonCameraStatus_checked(false);
    QVERIFY(settles_at(card, 0, true));
    panel.set_buttonCameraStatus_checked(true);
    QVERIFY(settles_at(card, 105, true));
}

void TestSliderCamera::photo_and_resolution_group_and_resolution_section()
{
    slider_camera panel;
    auto *content = find<QWidget>(panel, "contentPhotoAndResolution");
    panel.set_buttonPhotoAndResolution_checked(false);
    // Compared without waiting, as this group closes without animation.
    QCOMPARE(content->maximumHeight(), 0);
    // With SetMinAndMaxSize the layout writes its own limits onto the widget and would undo the
    // maximum of 0, so the constraint has to be lifted while the group is closed.
    QCOMPARE(content->layout()->sizeConstraint(), QLayout::SetNoConstraint);
    panel.set_buttonPhotoAndResolution_checked(true);
    QCOMPARE(content->maximumHeight(), QWIDGETSIZE_MAX);
    // Put back on opening, so that the group's limits follow the sections inside it again as they
    // change height.
    QCOMPARE(content->layout()->sizeConstraint(), QLayout::SetMinAndMaxSize);

    auto *card = find<QWidget>(panel, "containerResolution");
    panel.set_captionResolution_checked(false);
    // The section within the group is animated, unlike the group itself, and keeps its caption
    // when closed, so it goes to 36 and not to 0.
    QVERIFY(settles_at(card, caption_height, true));
    panel.set_captionResolution_checked(true);
    QVERIFY(settles_at(card, 138, true));
}

// Creates a QApplication, which must exist before the first widget is built in initTestCase().
QTEST_MAIN(TestSliderCamera)
#include "test_slider_camera.moc"
