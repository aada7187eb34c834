#include "slider_camera.h"

#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <type_traits>
#include <utility>

// The main window uses the spin boxes as plain Qt spin boxes.
static_assert(std::is_convertible<decltype(std::declval<slider_camera>().get_spinBoxInterval()), QDoubleSpinBox *>::value,
              "series interval is a decimal spin box");
static_assert(std::is_convertible<decltype(std::declval<slider_camera>().get_spinBoxNumPhotos()), QSpinBox *>::value,
              "series count is an integer spin box");
static_assert(std::is_convertible<decltype(std::declval<slider_camera>().get_comboBoxMicrophones()), QComboBox *>::value,
              "microphones are a combo box");

namespace {

const int caption_height = 36;

// The twelve open states the settings remember, with the card each one opens.
struct OpenState
{
    const char *name;
    void (slider_camera::*set)(bool);
    bool (slider_camera::*is)() const;
    const char *button;
    const char *container;
    int open_height;
    int closed_height;
    bool at_once; // a group content that opens without animation
};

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
const int open_state_count = int(sizeof open_states / sizeof open_states[0]);

template <typename T>
T *find(const slider_camera &panel, const char *name)
{
    return panel.findChild<T *>(QString::fromLatin1(name));
}

// Waits until the card's height limits have reached `height`.
bool settles_at(QWidget *card, int height, bool check_minimum)
{
    return QTest::qWaitFor([&] {
        return card->maximumHeight() == height && (!check_minimum || card->minimumHeight() == height);
    }, 2000);
}

} // namespace

class TestSliderCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { shared = new slider_camera; }
    void cleanupTestCase() { delete shared; }
    void accessors_reach_the_form_widgets_data();
    void accessors_reach_the_form_widgets();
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

void TestSliderCamera::accessors_reach_the_form_widgets_data()
{
    QTest::addColumn<QWidget *>("widget");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("form_class");
    QTest::addColumn<bool>("checkable");

    QTest::newRow("snap") << static_cast<QWidget *>(shared->get_buttonSnap()) << "buttonSnap" << "QPushButton" << false;
    QTest::newRow("video") << static_cast<QWidget *>(shared->get_buttonVideoGrab()) << "buttonVideoGrab"
                           << "QPushButton" << true;
    QTest::newRow("series start") << static_cast<QWidget *>(shared->get_buttonStartSeries()) << "buttonStartSeries"
                                  << "QPushButton" << false;
    QTest::newRow("freeze") << static_cast<QWidget *>(shared->get_buttonCameraFreeze()) << "buttonCameraFreeze"
                            << "QPushButton" << true;
    QTest::newRow("green filter") << static_cast<QWidget *>(shared->get_buttonGreenFilter()) << "buttonGreenFilter"
                                  << "QPushButton" << true;
    QTest::newRow("patient screen") << static_cast<QWidget *>(shared->get_buttonScreen()) << "buttonScreen"
                                    << "QPushButton" << true;
    QTest::newRow("series interval") << static_cast<QWidget *>(shared->get_spinBoxInterval()) << "spinBoxInterval"
                                     << "NoneAutofocusDoubleSpinBox" << false;
    QTest::newRow("series count") << static_cast<QWidget *>(shared->get_spinBoxNumPhotos()) << "spinBoxNumPhotos"
                                  << "NoneAutofocusSpinBox" << false;
    QTest::newRow("voice") << static_cast<QWidget *>(shared->get_checkBoxVoiceComandsOnOff())
                           << "checkBoxVoiceComandsOnOff" << "QCheckBox" << true;
    QTest::newRow("microphones") << static_cast<QWidget *>(shared->get_comboBoxMicrophones()) << "comboBoxMicrophones"
                                 << "NoneAutofocusComboBox" << false;
}

void TestSliderCamera::accessors_reach_the_form_widgets()
{
    QFETCH(QWidget *, widget);
    QFETCH(QString, name);
    QFETCH(QString, form_class);
    QFETCH(bool, checkable);

    QVERIFY(widget);
    QCOMPARE(widget->objectName(), name);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), form_class);
    QVERIFY(widget->window()->inherits("slider_camera"));
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        QCOMPARE(button->isCheckable(), checkable);
        QVERIFY(!button->isChecked());
    }
}

void TestSliderCamera::series_spin_boxes_take_the_stored_values()
{
    slider_camera panel;
    QDoubleSpinBox *interval = panel.get_spinBoxInterval();
    QCOMPARE(interval->value(), 1.0);
    QCOMPARE(interval->minimum(), 1.0);
    QCOMPARE(interval->maximum(), 5.0);
    QCOMPARE(interval->singleStep(), 0.1);
    QCOMPARE(interval->decimals(), 2);
    interval->setValue(1.5);
    QCOMPARE(interval->value(), 1.5);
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
    QVERIFY(find<QWidget>(panel, "containerVoiceCommands")->isHidden());
    QVERIFY(!panel.is_checkBoxVoiceComandsOnOff_checked());
    QSignalSpy changed(panel.get_checkBoxVoiceComandsOnOff(), &QCheckBox::stateChanged);
    panel.get_checkBoxVoiceComandsOnOff()->setChecked(true);
    QVERIFY(panel.is_checkBoxVoiceComandsOnOff_checked());
    QCOMPARE(changed.count(), 1);
    QVERIFY(panel.get_comboBoxMicrophones()->count() == 0);
}

void TestSliderCamera::open_states_round_trip_data()
{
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
    QVERIFY((panel.*state.is)());

    (panel.*state.set)(false);
    QVERIFY(!(panel.*state.is)());
    QVERIFY(!button->isChecked());
    // Only this one closed.
    for (int i = 0; i < open_state_count; ++i) {
        if (i != row)
            QVERIFY2((panel.*open_states[i].is)(), open_states[i].name);
    }
    QVERIFY2(settles_at(card, state.closed_height, !state.at_once),
             qPrintable(QStringLiteral("%1..%2").arg(card->minimumHeight()).arg(card->maximumHeight())));

    (panel.*state.set)(true);
    QVERIFY((panel.*state.is)());
    QVERIFY(button->isChecked());
    QVERIFY2(settles_at(card, state.open_height, !state.at_once),
             qPrintable(QStringLiteral("%1..%2").arg(card->minimumHeight()).arg(card->maximumHeight())));
}

void TestSliderCamera::closed_section_is_marked_once_it_has_shrunk()
{
    slider_camera panel;
    auto *caption = find<QPushButton>(panel, "captionColor");
    auto *card = find<QWidget>(panel, "containerColor");

    panel.set_captionColor_checked(false);
    QCOMPARE(caption->text(), QStringLiteral("Настройки цвета"));
    QTRY_COMPARE(caption->text(), QStringLiteral("Настройки цвета..."));
    QCOMPARE(card->height(), caption_height);
    QVERIFY(!card->styleSheet().contains("background-color"));
    QVERIFY(card->styleSheet().startsWith("QWidget#containerColor"));

    panel.set_captionColor_checked(true);
    QCOMPARE(caption->text(), QStringLiteral("Настройки цвета"));
    QVERIFY(card->styleSheet().contains("background-color: rgb(229, 233, 236)"));
    QVERIFY(settles_at(card, 348, true));

    // A second close gives one marker, not two.
    panel.set_captionColor_checked(false);
    QTRY_COMPARE(caption->text(), QStringLiteral("Настройки цвета..."));
}

void TestSliderCamera::section_reopened_while_closing_keeps_no_marker()
{
    slider_camera panel;
    auto *caption = find<QPushButton>(panel, "captionRotate");
    auto *card = find<QWidget>(panel, "containerRotate");

    panel.set_captionRotate_checked(false);
    panel.set_captionRotate_checked(true);
    QTest::qWait(3 * slider_camera::section_animation_ms);
    QCOMPARE(caption->text(), QStringLiteral("Повернуть"));
    QVERIFY(card->styleSheet().contains("background-color"));
    QCOMPARE(card->maximumHeight(), 90);
}

void TestSliderCamera::camera_status_opens_on_refresh_only()
{
    slider_camera panel;
    auto *card = find<QWidget>(panel, "containerStatus");
    QCOMPARE(card->minimumHeight(), 165);
    QCOMPARE(card->maximumHeight(), 170);

    // Already checked: nothing moves.
    panel.set_buttonCameraStatus_checked(true);
    QTest::qWait(2 * slider_camera::section_animation_ms);
    QCOMPARE(card->maximumHeight(), 170);

    panel.refresh_cameraStatus_section();
    QVERIFY(settles_at(card, 105, true));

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
    QCOMPARE(content->maximumHeight(), 0);
    QCOMPARE(content->layout()->sizeConstraint(), QLayout::SetNoConstraint);
    panel.set_buttonPhotoAndResolution_checked(true);
    QCOMPARE(content->maximumHeight(), QWIDGETSIZE_MAX);
    QCOMPARE(content->layout()->sizeConstraint(), QLayout::SetMinAndMaxSize);

    auto *card = find<QWidget>(panel, "containerResolution");
    panel.set_captionResolution_checked(false);
    QVERIFY(settles_at(card, caption_height, true));
    panel.set_captionResolution_checked(true);
    QVERIFY(settles_at(card, 138, true));
}

QTEST_MAIN(TestSliderCamera)
#include "test_slider_camera.moc"
