// The main window's designer form: its widget tree, texts, looks and the
// slots that setting it up connects by name.

#include "form_host.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMetaMethod>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QSlider>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>

// Holds the designer form to tables of expected facts: class, page, size limits and tip of its
// widgets, the content of its layouts, style sheets, pictures, texts, and the slots that setupUi
// connects by name. One FormHost is built and shown before the tests and shared by them; the data
// functions name each row after a widget or layout, and the test looks the object up by that row
// name. Retranslation and slot binding need a state of their own and build a separate form. Qt
// messages are collected at two points where a form is set up, because that is when its warnings
// appear.
class QGraphicsSceneMouseEvent;
class QWheelEvent;

namespace {

// The largest size Qt lets a widget have, and also the maximum a widget starts with, so as a bound
// it means no upper limit in that direction.
constexpr int Q = QWIDGETSIZE_MAX;

// A global, because a Qt message handler is a plain function without a context argument that could
// carry a list. It keeps what an earlier use left in it, so clear it before installing the
// handler.
QStringList g_messages;

// Drops the severity and the source position and keeps the text. Messages are not handed on to the
// earlier handler, so while this one is installed they are not printed, and the test has to report
// the list itself.
void collect_message(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}

// A stand-in for the main window: the slots named after the form's widgets
// that the window declares, each recording that it ran.
class SlotProbe : public QWidget
{
    Q_OBJECT

public:
    // setupUi ends by calling QMetaObject::connectSlotsByName on this widget, so the connections
    // exist once the constructor returns. The slots are looked up in the meta-object of the widget
    // that is set up, which is why a plain FormHost would not do here: it has none of them.
    SlotProbe() { ui.setupUi(this); }

    Ui::MainWindow ui;
    // Names of the slots that ran, in order and with repeats. slots_bound_by_name empties it
    // before it fires the next signal.
    QStringList hits;

public slots:
    // Bound by name when the form is set up.
    void on_buttonSettings_clicked() { hit(__func__); }
    void on_buttonSettings_pressed() { hit(__func__); }
    void on_buttonSettings_released() { hit(__func__); }
    // The parameter type takes part in the match: Qt looks for a signal of this name whose
    // arguments fit those of the slot.
    void on_widgetPages_currentChanged(int) { hit(__func__); }
    void on_buttonCameraFreeze_clicked() { hit(__func__); }
    void on_buttonCameraSnap_clicked() { hit(__func__); }
    void on_buttonStartSnapSeries_clicked() { hit(__func__); }
    void on_buttonVideoGrab_clicked() { hit(__func__); }
    void on_buttonVoiceControl_clicked() { hit(__func__); }
    void on_buttonCameraFilter_R_clicked() { hit(__func__); }
    void on_buttonCameraFilter_G_clicked() { hit(__func__); }
    void on_buttonCameraFilter_B_clicked() { hit(__func__); }
    void on_buttonCameraFullScreen_clicked() { hit(__func__); }
    // This slider is bound to valueChanged and reports each step as it moves, while the six other
    // red filter sliders are bound to sliderReleased and report once when they are let go.
    void on_sliderRedFilterCamera_valueChanged(int) { hit(__func__); }
    void on_buttonCameraZoomIn_clicked() { hit(__func__); }
    // A mouse click on a button emits pressed, released and clicked in that order, so a window
    // with slots for the three signals is called three times for one click.
    void on_buttonCameraZoomIn_pressed() { hit(__func__); }
    void on_buttonCameraZoomIn_released() { hit(__func__); }
    void on_buttonCameraZoomOut_clicked() { hit(__func__); }
    void on_buttonCameraZoomOut_pressed() { hit(__func__); }
    void on_buttonCameraZoomOut_released() { hit(__func__); }
    void on_buttonCameraMoveUp_clicked() { hit(__func__); }
    void on_buttonCameraMoveUp_pressed() { hit(__func__); }
    void on_buttonCameraMoveUp_released() { hit(__func__); }
    void on_buttonCameraMoveDown_clicked() { hit(__func__); }
    void on_buttonCameraMoveDown_pressed() { hit(__func__); }
    void on_buttonCameraMoveDown_released() { hit(__func__); }
    void on_buttonCameraMoveLeft_clicked() { hit(__func__); }
    void on_buttonCameraMoveLeft_pressed() { hit(__func__); }
    void on_buttonCameraMoveLeft_released() { hit(__func__); }
    void on_buttonCameraMoveRight_clicked() { hit(__func__); }
    void on_buttonCameraMoveRight_pressed() { hit(__func__); }
    void on_buttonCameraMoveRight_released() { hit(__func__); }
    void on_buttonAddPatient_clicked() { hit(__func__); }
    void on_buttonUpdatePatientsTable_clicked() { hit(__func__); }
    void on_buttonAddAct_clicked() { hit(__func__); }
    void on_buttonUpdateActsTable_clicked() { hit(__func__); }
    // doubleClicked is inherited from QAbstractItemView and hands over the index of the item; the
    // probe needs no more than the fact of the call.
    void on_tablePatients_doubleClicked(const QModelIndex &) { hit(__func__); }
    void on_tableActs_doubleClicked(const QModelIndex &) { hit(__func__); }
    // filterChanged is not a signal of a stock Qt button; it has to come from SearchFilterButton,
    // the class this widget has in the form.
    void on_buttonMenuSearchPatient_filterChanged(int) { hit(__func__); }
    // textEdited is emitted for the user's own edits and stays silent when the text is set from
    // code, unlike textChanged, to which the diagnosis search further down is bound.
    void on_editSearchPatient_textEdited(const QString &) { hit(__func__); }
    void on_buttonEditGalleryImage_clicked() { hit(__func__); }
    // toggled also follows setChecked called from code, whereas clicked needs a click; the bool is
    // the new state.
    void on_buttonImageMeasure_toggled(bool) { hit(__func__); }
    void on_buttonPhotoZoomIn_clicked() { hit(__func__); }
    void on_buttonPhotoZoomIn_pressed() { hit(__func__); }
    void on_buttonPhotoZoomIn_released() { hit(__func__); }
    void on_buttonPhotoZoomOut_clicked() { hit(__func__); }
    void on_buttonPhotoZoomOut_pressed() { hit(__func__); }
    void on_buttonPhotoZoomOut_released() { hit(__func__); }
    void on_buttonPhotoMoveUp_clicked() { hit(__func__); }
    void on_buttonPhotoMoveUp_pressed() { hit(__func__); }
    void on_buttonPhotoMoveUp_released() { hit(__func__); }
    void on_buttonPhotoMoveDown_clicked() { hit(__func__); }
    void on_buttonPhotoMoveDown_pressed() { hit(__func__); }
    void on_buttonPhotoMoveDown_released() { hit(__func__); }
    void on_buttonPhotoMoveLeft_clicked() { hit(__func__); }
    void on_buttonPhotoMoveLeft_pressed() { hit(__func__); }
    void on_buttonPhotoMoveLeft_released() { hit(__func__); }
    void on_buttonPhotoMoveRight_clicked() { hit(__func__); }
    void on_buttonPhotoMoveRight_pressed() { hit(__func__); }
    void on_buttonPhotoMoveRight_released() { hit(__func__); }
    void on_buttonPhotoFilter_R_clicked() { hit(__func__); }
    void on_buttonPhotoFilter_G_clicked() { hit(__func__); }
    void on_buttonPhotoFilter_B_clicked() { hit(__func__); }
    void on_sliderRedFilterPhoto_sliderReleased() { hit(__func__); }
    void on_buttonDeleteAllGalleryImages_clicked() { hit(__func__); }
    void on_buttonDeleteCheckedGalleryImages_clicked() { hit(__func__); }
    void on_buttonAddNewGalleryImage_clicked() { hit(__func__); }
    void on_buttonRefreshGalleryImages_clicked() { hit(__func__); }
    void on_buttonStartSlideshow_clicked() { hit(__func__); }
    void on_treeGalleryMultimedia_doubleClicked(const QModelIndex &) { hit(__func__); }
    void on_buttonAddDiagnosis_clicked() { hit(__func__); }
    void on_buttonUpdateAtlasTable_clicked() { hit(__func__); }
    void on_buttonDiagnosisGoLeft_clicked() { hit(__func__); }
    void on_buttonDiagnosisGoRight_clicked() { hit(__func__); }
    void on_buttonGalleryImagesToAtlasCmp_clicked() { hit(__func__); }
    void on_buttonActImagesToAtlasCmp_clicked() { hit(__func__); }
    void on_buttonCompareImages_clicked() { hit(__func__); }
    void on_buttonAddAtlasCmpImage_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageGoLeft_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageGoRight_clicked() { hit(__func__); }
    void on_tableAtlas_doubleClicked(const QModelIndex &) { hit(__func__); }
    void on_editSearchDiagnosis_textChanged(const QString &) { hit(__func__); }
    void on_listAtlasCmpImages_doubleClicked(const QModelIndex &) { hit(__func__); }
    void on_buttonDiagnosisImageZoomIn_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageZoomIn_pressed() { hit(__func__); }
    void on_buttonDiagnosisImageZoomIn_released() { hit(__func__); }
    void on_buttonDiagnosisImageZoomOut_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageZoomOut_pressed() { hit(__func__); }
    void on_buttonDiagnosisImageZoomOut_released() { hit(__func__); }
    void on_buttonDiagnosisImageMoveUp_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageMoveUp_pressed() { hit(__func__); }
    void on_buttonDiagnosisImageMoveUp_released() { hit(__func__); }
    void on_buttonDiagnosisImageMoveDown_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageMoveDown_pressed() { hit(__func__); }
    void on_buttonDiagnosisImageMoveDown_released() { hit(__func__); }
    void on_buttonDiagnosisImageMoveLeft_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageMoveLeft_pressed() { hit(__func__); }
    void on_buttonDiagnosisImageMoveLeft_released() { hit(__func__); }
    void on_buttonDiagnosisImageMoveRight_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageMoveRight_pressed() { hit(__func__); }
    void on_buttonDiagnosisImageMoveRight_released() { hit(__func__); }
    void on_buttonDiagnosisImageFilter_R_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageFilter_G_clicked() { hit(__func__); }
    void on_buttonDiagnosisImageFilter_B_clicked() { hit(__func__); }
    void on_sliderRedFilterDiagnosisImage_sliderReleased() { hit(__func__); }
    void on_buttonAtlasCmpImageZoomIn_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageZoomIn_pressed() { hit(__func__); }
    void on_buttonAtlasCmpImageZoomIn_released() { hit(__func__); }
    void on_buttonAtlasCmpImageZoomOut_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageZoomOut_pressed() { hit(__func__); }
    void on_buttonAtlasCmpImageZoomOut_released() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveUp_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveUp_pressed() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveUp_released() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveDown_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveDown_pressed() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveDown_released() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveLeft_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveLeft_pressed() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveLeft_released() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveRight_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveRight_pressed() { hit(__func__); }
    void on_buttonAtlasCmpImageMoveRight_released() { hit(__func__); }
    void on_buttonAtlasCmpImageFilter_R_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageFilter_G_clicked() { hit(__func__); }
    void on_buttonAtlasCmpImageFilter_B_clicked() { hit(__func__); }
    void on_sliderRedFilterAtlasCmpImage_sliderReleased() { hit(__func__); }
    void on_buttonGalleryImagesToCmp1_clicked() { hit(__func__); }
    void on_buttonActImagesToCmp1_clicked() { hit(__func__); }
    void on_buttonAddCmpImage1_clicked() { hit(__func__); }
    void on_buttonCmpImage1GoLeft_clicked() { hit(__func__); }
    void on_buttonCmpImage1GoRight_clicked() { hit(__func__); }
    void on_listCmpImages1_doubleClicked(const QModelIndex &) { hit(__func__); }
    void on_buttonCmpImage1ZoomIn_clicked() { hit(__func__); }
    void on_buttonCmpImage1ZoomIn_pressed() { hit(__func__); }
    void on_buttonCmpImage1ZoomIn_released() { hit(__func__); }
    void on_buttonCmpImage1ZoomOut_clicked() { hit(__func__); }
    void on_buttonCmpImage1ZoomOut_pressed() { hit(__func__); }
    void on_buttonCmpImage1ZoomOut_released() { hit(__func__); }
    void on_buttonCmpImage1MoveUp_clicked() { hit(__func__); }
    void on_buttonCmpImage1MoveUp_pressed() { hit(__func__); }
    void on_buttonCmpImage1MoveUp_released() { hit(__func__); }
    void on_buttonCmpImage1MoveDown_clicked() { hit(__func__); }
    void on_buttonCmpImage1MoveDown_pressed() { hit(__func__); }
    void on_buttonCmpImage1MoveDown_released() { hit(__func__); }
    void on_buttonCmpImage1MoveLeft_clicked() { hit(__func__); }
    void on_buttonCmpImage1MoveLeft_pressed() { hit(__func__); }
    void on_buttonCmpImage1MoveLeft_released() { hit(__func__); }
    void on_buttonCmpImage1MoveRight_clicked() { hit(__func__); }
    void on_buttonCmpImage1MoveRight_pressed() { hit(__func__); }
    void on_buttonCmpImage1MoveRight_released() { hit(__func__); }
    void on_buttonCmpImage1Filter_R_clicked() { hit(__func__); }
    void on_buttonCmpImage1Filter_G_clicked() { hit(__func__); }
    void on_buttonCmpImage1Filter_B_clicked() { hit(__func__); }
    void on_sliderRedFilterCmpImage1_sliderReleased() { hit(__func__); }
    // From here the slots of the first compare column are repeated with the digit 2, name for
    // name. A slot added to one column needs its twin in the other, and the number of bound slots
    // checked at the end grows by two.
    void on_buttonGalleryImagesToCmp2_clicked() { hit(__func__); }
    void on_buttonActImagesToCmp2_clicked() { hit(__func__); }
    void on_buttonAddCmpImage2_clicked() { hit(__func__); }
    void on_buttonCmpImage2GoLeft_clicked() { hit(__func__); }
    void on_buttonCmpImage2GoRight_clicked() { hit(__func__); }
    void on_listCmpImages2_doubleClicked(const QModelIndex &) { hit(__func__); }
    void on_buttonCmpImage2ZoomIn_clicked() { hit(__func__); }
    void on_buttonCmpImage2ZoomIn_pressed() { hit(__func__); }
    void on_buttonCmpImage2ZoomIn_released() { hit(__func__); }
    void on_buttonCmpImage2ZoomOut_clicked() { hit(__func__); }
    void on_buttonCmpImage2ZoomOut_pressed() { hit(__func__); }
    void on_buttonCmpImage2ZoomOut_released() { hit(__func__); }
    void on_buttonCmpImage2MoveUp_clicked() { hit(__func__); }
    void on_buttonCmpImage2MoveUp_pressed() { hit(__func__); }
    void on_buttonCmpImage2MoveUp_released() { hit(__func__); }
    void on_buttonCmpImage2MoveDown_clicked() { hit(__func__); }
    void on_buttonCmpImage2MoveDown_pressed() { hit(__func__); }
    void on_buttonCmpImage2MoveDown_released() { hit(__func__); }
    void on_buttonCmpImage2MoveLeft_clicked() { hit(__func__); }
    void on_buttonCmpImage2MoveLeft_pressed() { hit(__func__); }
    void on_buttonCmpImage2MoveLeft_released() { hit(__func__); }
    void on_buttonCmpImage2MoveRight_clicked() { hit(__func__); }
    void on_buttonCmpImage2MoveRight_pressed() { hit(__func__); }
    void on_buttonCmpImage2MoveRight_released() { hit(__func__); }
    void on_buttonCmpImage2Filter_R_clicked() { hit(__func__); }
    void on_buttonCmpImage2Filter_G_clicked() { hit(__func__); }
    void on_buttonCmpImage2Filter_B_clicked() { hit(__func__); }
    void on_sliderRedFilterCmpImage2_sliderReleased() { hit(__func__); }
    void on_buttonCompareImages2_clicked() { hit(__func__); }
    // The drive page has slots for its filters and its slider alone; its zoom and move buttons
    // have rows in the tables below but no slot bound by name here.
    void on_buttonFilterGUsb_clicked() { hit(__func__); }
    void on_buttonFilterBUsb_clicked() { hit(__func__); }
    void on_buttonFilterRUsb_clicked() { hit(__func__); }
    void on_sliderRedFilterUsb_sliderReleased() { hit(__func__); }

    // Named after a widget but connected by the window's own code: the
    // "signal" is a selection model's, a protected slot of the view, or no
    // signal at all, or the widget belongs to the camera side panel or is
    // made in code. Setting up the form cannot bind them and says so.
    void on_tablePatients_currentRowChanged(const QModelIndex &, const QModelIndex &) { hit(__func__); }
    void on_tableActs_currentRowChanged(const QModelIndex &, const QModelIndex &) { hit(__func__); }
    void on_tableAtlas_currentRowChanged(const QModelIndex &, const QModelIndex &) { hit(__func__); }
    void on_treeGalleryMultimedia_currentChanged(const QModelIndex &, const QModelIndex &) { hit(__func__); }
    void on_listAtlasCmpImages_currentChanged(const QModelIndex &, const QModelIndex &) { hit(__func__); }
    void on_listCmpImages1_currentChanged(const QModelIndex &, const QModelIndex &) { hit(__func__); }
    void on_listCmpImages2_currentChanged(const QModelIndex &, const QModelIndex &) { hit(__func__); }
    void on_tablePatients_resize() { hit(__func__); }
    void on_tablePatients_fill(QAbstractItemModel *) { hit(__func__); }
    void on_tableActs_fill(QAbstractItemModel *) { hit(__func__); }
    void on_tableAtlas_fill(QAbstractItemModel *) { hit(__func__); }
    void on_cameraView_zoom(QWheelEvent *) { hit(__func__); }
    void on_galleryImageScene_doubleClicked(QGraphicsSceneMouseEvent *) { hit(__func__); }
    void on_resizableFrameItem_change(int) { hit(__func__); }
    void on_buttonPatientScreen_clicked() { hit(__func__); }
    void on_buttonGreenFilter_clicked() { hit(__func__); }
    void on_buttonAutoWhiteBalance_clicked() { hit(__func__); }
    void on_buttonRotateLeft_clicked() { hit(__func__); }
    void on_buttonRotateRight_clicked() { hit(__func__); }
    void on_buttonProfileOpen_clicked() { hit(__func__); }
    void on_buttonProfileSave_clicked() { hit(__func__); }
    void on_buttonProfileByDefault_clicked() { hit(__func__); }
    void on_buttonMainLightsOn_clicked() { hit(__func__); }
    void on_buttonMainLightsOff_clicked() { hit(__func__); }
    void on_buttonAdditiveLightsOn_clicked() { hit(__func__); }
    void on_buttonAdditiveLightsOff_clicked() { hit(__func__); }
    void on_checkBoxAutoExposure_stateChanged(int) { hit(__func__); }
    void on_checkBoxDisplayWBRect_stateChanged(int) { hit(__func__); }
    void on_checkBoxFlipHorizontal_stateChanged(int) { hit(__func__); }
    void on_checkBoxFlipVertical_stateChanged(int) { hit(__func__); }
    void on_checkBoxRedLevel_stateChanged(int) { hit(__func__); }
    void on_checkBoxTwoCams_stateChanged(int) { hit(__func__); }
    void on_checkBoxVideoStab_stateChanged(int) { hit(__func__); }
    void on_comboBoxCurrentCam_currentIndexChanged(int) { hit(__func__); }
    void on_comboBoxPhotoRes_currentIndexChanged(int) { hit(__func__); }
    void on_comboBoxVideoRes_currentIndexChanged(int) { hit(__func__); }
    void on_sliderBGain_valueChanged(int) { hit(__func__); }
    void on_sliderGGain_valueChanged(int) { hit(__func__); }
    void on_sliderRGain_valueChanged(int) { hit(__func__); }
    void on_sliderBrightness_valueChanged(int) { hit(__func__); }
    void on_sliderColorTemp_valueChanged(int) { hit(__func__); }
    void on_sliderContrast_valueChanged(int) { hit(__func__); }
    void on_sliderExposure_valueChanged(int) { hit(__func__); }
    void on_sliderGain_valueChanged(int) { hit(__func__); }
    void on_sliderGamma_valueChanged(int) { hit(__func__); }
    void on_sliderHUE_valueChanged(int) { hit(__func__); }
    void on_sliderSaturation_valueChanged(int) { hit(__func__); }
    void on_sliderShadeOfWhite_valueChanged(int) { hit(__func__); }
    void on_sliderBrightBalance_valueChanged(int) { hit(__func__); }
    void on_sliderTotalMainBrightness_valueChanged(int) { hit(__func__); }
    void on_sliderMainLeftLight_valueChanged(int) { hit(__func__); }
    void on_sliderMainRightLight_valueChanged(int) { hit(__func__); }

private:
    // __func__ is the bare function name without class or arguments, the same text that
    // QMetaMethod::name gives, so the two can be compared directly.
    void hit(const char *slot) { hits << QString::fromLatin1(slot); }
};

// The slots above the form cannot bind: exactly these may be reported.
const QStringList unbound_slots = {
    "on_tablePatients_currentRowChanged", "on_tableActs_currentRowChanged", "on_tableAtlas_currentRowChanged",
    "on_treeGalleryMultimedia_currentChanged", "on_listAtlasCmpImages_currentChanged",
    "on_listCmpImages1_currentChanged", "on_listCmpImages2_currentChanged",
    "on_tablePatients_resize", "on_tablePatients_fill", "on_tableActs_fill", "on_tableAtlas_fill",
    "on_cameraView_zoom", "on_galleryImageScene_doubleClicked", "on_resizableFrameItem_change",
    "on_buttonPatientScreen_clicked", "on_buttonGreenFilter_clicked", "on_buttonAutoWhiteBalance_clicked",
    "on_buttonRotateLeft_clicked", "on_buttonRotateRight_clicked", "on_buttonProfileOpen_clicked",
    "on_buttonProfileSave_clicked", "on_buttonProfileByDefault_clicked", "on_buttonMainLightsOn_clicked",
    "on_buttonMainLightsOff_clicked", "on_buttonAdditiveLightsOn_clicked", "on_buttonAdditiveLightsOff_clicked",
    "on_checkBoxAutoExposure_stateChanged", "on_checkBoxDisplayWBRect_stateChanged",
    "on_checkBoxFlipHorizontal_stateChanged", "on_checkBoxFlipVertical_stateChanged",
    "on_checkBoxRedLevel_stateChanged", "on_checkBoxTwoCams_stateChanged", "on_checkBoxVideoStab_stateChanged",
    "on_comboBoxCurrentCam_currentIndexChanged", "on_comboBoxPhotoRes_currentIndexChanged",
    "on_comboBoxVideoRes_currentIndexChanged", "on_sliderBGain_valueChanged", "on_sliderGGain_valueChanged",
    "on_sliderRGain_valueChanged", "on_sliderBrightness_valueChanged", "on_sliderColorTemp_valueChanged",
    "on_sliderContrast_valueChanged", "on_sliderExposure_valueChanged", "on_sliderGain_valueChanged",
    "on_sliderGamma_valueChanged", "on_sliderHUE_valueChanged", "on_sliderSaturation_valueChanged",
    "on_sliderShadeOfWhite_valueChanged", "on_sliderBrightBalance_valueChanged",
    "on_sliderTotalMainBrightness_valueChanged", "on_sliderMainLeftLight_valueChanged",
    "on_sliderMainRightLight_valueChanged",
};

// Expected minimum and maximum of a widget. widget_tree checks each half on its own, so a row may
// pin one of them and leave the other open.
struct Bounds
{
    QSize min, max;  // an invalid size is not checked
};

// Minimum equal to maximum, so a layout can neither stretch nor squeeze the widget.
Bounds fix(int w, int h) { return {QSize(w, h), QSize(w, h)}; }
// The free direction runs from 0 to Q, which are Qt's own defaults, and it is compared as well: a
// stray width limit on such a widget fails the test.
Bounds fixed_height(int h) { return {QSize(0, h), QSize(Q, h)}; }
Bounds fixed_width(int w) { return {QSize(w, 0), QSize(w, Q)}; }
// A default QSize is -1 by -1 and therefore invalid, which turns both checks off. QSize(0, 0) is
// valid and does get compared, so the two must not be confused in a row.
const Bounds any_size{QSize(), QSize()};
const Bounds strip_button = fix(36, 36);
// Differs from strip_button in the maximum alone. The minimum and the maximum are compared
// separately, so the pair need not form a range.
const Bounds odd_strip_button{QSize(36, 36), QSize(30, 30)};  // as the design gives it
// A height of 0 in both bounds keeps the slider in its layout without taking room there;
// red_sliders_start_collapsed checks the height that results.
const Bounds red_slider{QSize(36, 0), QSize(36, 0)};
const Bounds round48 = fix(48, 48);
const Bounds round36 = fix(36, 36);

// Tips expected on the filter buttons, compared letter for letter. The strip lambda below picks
// among them by the letter of the filter.
const QString green = QStringLiteral("Зеленый фильтр");
const QString blue = QStringLiteral("Синий фильтр");
const QString red = QStringLiteral("Уровень красного");

// Rules of a style sheet by selector: "QToolButton:checked" -> its body.
QMap<QString, QString> style_rules(const QString &sheet)
{
    QMap<QString, QString> rules;
    // One match is a run of characters without braces followed by a body up to the next closing
    // brace. Text outside such a pair gives no rule, so a sheet made of bare declarations yields
    // an empty map, and lookups in it return empty strings.
    const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    auto it = rule.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        // Runs of spaces and line breaks shrink to one space, so the tests can search for text
        // such as "padding: 3px;" however the sheet is broken into lines. The space after the
        // colon still has to be in the sheet.
        const QString body = m.captured(2).simplified();
        // A rule for several selectors is filed under each of them, and with += a selector that
        // occurs twice collects both bodies. "A, B { x: 1; } B { y: 2; }" gives "x: 1;" for A and
        // "x: 1;y: 2;" for B, without regard to which declaration would win in Qt.
        for (const QString &selector : m.captured(1).split(QLatin1Char(',')))
            rules[selector.simplified()] += body;
    }
    return rules;
}

// Turns a layout item into text, so that a whole layout can be compared as one list of strings: a
// widget by its name, a nested layout by its name in square brackets, a spacer as "~20x20
// Minimum/Fixed", that is width, height, then horizontal and vertical policy. Each accessor
// returns null when the item is of another kind, which is what the chain of tests relies on.
QString describe(QLayoutItem *item)
{
    if (QWidget *w = item->widget())
        return w->objectName();
    if (QLayout *l = item->layout())
        return QLatin1Char('[') + l->objectName() + QLatin1Char(']');
    if (QSpacerItem *s = item->spacerItem()) {
        // The policy names come from Qt's own meta-enum, so the tables can spell them as the
        // designer does and not as numbers.
        const QMetaEnum policy = QMetaEnum::fromType<QSizePolicy::Policy>();
        return QStringLiteral("~%1x%2 %3/%4")
            .arg(s->sizeHint().width())
            .arg(s->sizeHint().height())
            .arg(QString::fromLatin1(policy.valueToKey(s->sizePolicy().horizontalPolicy())),
                 QString::fromLatin1(policy.valueToKey(s->sizePolicy().verticalPolicy())));
    }
    // No table entry looks like this, so an item of an unexpected kind shows up as a difference in
    // the list.
    return QStringLiteral("?");
}

// The page a widget is on: its index in widgetPages, -1 outside the stack.
int page_of(const QWidget *w, const QStackedWidget *pages)
{
    // Climbs the parents until the next one up is the stack; the widget reached at that point is
    // the page. For buttonCameraSnap the climb ends at pageCamera and gives 0. A page itself
    // matches at once, while a null pointer, the stack itself and the widgets around it give -1.
    for (; w && w->parentWidget(); w = w->parentWidget()) {
        if (w->parentWidget() == pages)
            return pages->indexOf(const_cast<QWidget *>(w));
    }
    return -1;
}

// Expected items of a strip in the atlas and compare panes, in layout order. The letters in
// filters set the order of the filter buttons, so "GBR" expects Filter_G first, and stretch is the
// height hint of the expanding spacer that pushes the scale button to the bottom.
QStringList image_strip(const QString &prefix, const QString &slider, const QString &filters, int stretch)
{
    QStringList items;
    for (const QChar c : filters)
        items << prefix + QStringLiteral("Filter_") + c;
    // The last fixed spacer and the expanding one follow each other directly in the form, so both
    // are listed; merging them in the design would fail the comparison.
    items << slider << QStringLiteral("~20x20 Minimum/Fixed") << prefix + QStringLiteral("ZoomIn")
          << prefix + QStringLiteral("ZoomOut") << QStringLiteral("~20x20 Minimum/Fixed")
          << prefix + QStringLiteral("MoveUp") << prefix + QStringLiteral("MoveDown")
          << prefix + QStringLiteral("MoveRight") << prefix + QStringLiteral("MoveLeft")
          << QStringLiteral("~20x20 Minimum/Fixed") << QStringLiteral("~20x%1 Minimum/Expanding").arg(stretch)
          << prefix + QStringLiteral("Scale");
    return items;
}

// Takes 13 names in the order edit, three filters, slider, measure, zoom in, zoom out, four moves,
// scale, and puts the spacers of the form between the groups. The names are passed whole because
// those of the drive page share no prefix from which they could be built.
QStringList photo_strip(const QStringList &n)
{
    return {n[0], "~20x20 Minimum/Fixed", n[1], n[2], n[3], n[4], "~20x20 Minimum/Fixed", n[5], n[6], n[7],
            "~20x20 Minimum/Fixed", n[8], n[9], n[10], n[11], "~20x40 Minimum/Expanding", n[12]};
}

// Marks each text it is asked for with "T:" and notes the context of the request. A text that went
// through translation can thus be told from one that was set directly or left alone, without a
// translation file.
class TextCatcher : public QTranslator
{
public:
    // Ignores the disambiguation and the plural number. An empty source would come back as "T:"
    // and not as an empty string, so a text that stays empty shows that it was not sent through
    // translation.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        contexts.insert(QString::fromLatin1(context));
        return QStringLiteral("T:") + QString::fromUtf8(source);
    }
    // Mutable because QTranslator declares translate as const. A set is enough, since the question
    // is which contexts occur and not how often.
    mutable QSet<QString> contexts;
};

}  // namespace

// A _data slot fills a table, and the slot of the same name without the suffix runs once for each
// of its rows. Qt Test runs the slots in the order of their declaration, after initTestCase, whose
// form they read. A test that changes the state of a widget has to build its own form, or the
// later tests see the change.
class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void widget_tree_data();
    void widget_tree();
    void pages_in_order();
    void layouts_data();
    void layouts();
    void removable_drive_grid();
    void strip_buttons_data();
    void strip_buttons();
    void round_buttons_data();
    void round_buttons();
    void texts_data();
    void texts();
    void red_sliders_start_collapsed();
    void image_views();
    void item_views();
    void fullscreen_host_is_empty_and_unpainted();
    void pictures_resolve();
    void retranslation_sets_texts_only();
    void slots_bound_by_name();

private:
    // Created in initTestCase and deleted in cleanupTestCase. It is given no parent, so Qt's
    // ownership does not delete it.
    FormHost *host = nullptr;
    // Searches the levels below the host recursively and returns null when no widget has the name,
    // which callers must expect. Of several widgets with one name it gives just one; widget_tree
    // checks that the names in its table are unique.
    QWidget *find(const QString &name) const { return host->findChild<QWidget *>(name); }
};

void TestMainWindowForm::initTestCase()
{
    // Building the form and showing every page (which parses each style
    // sheet) must not complain about anything.
    g_messages.clear();
    // The old handler is kept so that it can be put back before the first check below.
    const QtMessageHandler previous = qInstallMessageHandler(collect_message);
    host = new FormHost;
    host->resize(1400, 900);
    host->show();
    // Stored and not checked on the spot: a failing QVERIFY returns from the function at once and
    // would leave the collecting handler installed, which would swallow later messages.
    const bool exposed = QTest::qWaitForWindowExposed(host);
    // Starts at 1 and wraps with the remainder, so with seven pages the indexes are 1, 2, 3, 4, 5,
    // 6, 0. Each page is shown once more or for the first time, and page 0 is current again at the
    // end, as pages_in_order expects.
    for (int page = 1; page <= host->ui.widgetPages->count(); ++page) {
        host->ui.widgetPages->setCurrentIndex(page % host->ui.widgetPages->count());
        // Lets the page just selected handle its pending events, so that warnings from showing it
        // are raised before the next switch.
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    QVERIFY(exposed);
    // Passes with an empty list; otherwise the failure text gives the messages one to a line, as
    // the handler has kept them off the console.
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('\n'))));
}

void TestMainWindowForm::cleanupTestCase()
{
    // Deleting a null pointer does nothing, which covers a run that ended before the form was
    // created.
    delete host;
}

// The tag of a row is the object name, which widget_tree uses for its search. Nothing here counts
// the widgets of the form, so a new widget is checked from the moment it gets a row and not
// before.
void TestMainWindowForm::widget_tree_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("min");
    QTest::addColumn<QSize>("max");
    QTest::addColumn<QString>("tip");

    // The tip defaults to a null string, which compares equal to an empty one, so a row without a
    // tip asserts that the widget has none.
    auto row = [](const char *name, const char *cls, int page, Bounds b, const QString &tip = QString()) {
        QTest::newRow(name) << QString::fromLatin1(cls) << page << b.min << b.max << tip;
    };
    // Adds the rows of one image strip, which the atlas and compare pages repeat under different
    // prefixes. Three filters make eleven rows: 3 filter buttons, the slider, 6 zoom and move
    // buttons and the scale button. The green tip is a parameter because one of the strips has its
    // own wording.
    auto strip = [&](const QString &prefix, const QString &slider, const QString &filters, int page,
                     const QString &green_tip) {
        for (const QChar c : filters) {
            // G takes the tip handed in for the strip, B the blue one, and a remaining letter is
            // treated as R, so filters should hold no other letters.
            const QString tip = c == QLatin1Char('G') ? green_tip : c == QLatin1Char('B') ? blue : red;
            row(qPrintable(prefix + QStringLiteral("Filter_") + c), "QToolButton", page, strip_button, tip);
        }
        row(qPrintable(slider), "QSlider", page, red_slider);
        // These strips have no tips on their zoom and move buttons, unlike the camera, photo and
        // drive pages, and the rows assert that absence.
        for (const char *b : {"ZoomIn", "ZoomOut", "MoveUp", "MoveDown", "MoveRight", "MoveLeft"})
            row(qPrintable(prefix + QLatin1String(b)), "QToolButton", page, strip_button);
        row(qPrintable(prefix + QStringLiteral("Scale")), "QToolButton", page, strip_button,
            QStringLiteral("Масштаб изображения"));
    };

    // Frame
    row("widgetInterface", "QWidget", -1, any_size);
    row("widget_2", "QWidget", -1, any_size);
    row("widget", "QWidget", -1, any_size);
    row("widgetCaption", "QWidget", -1, fixed_height(30));
    row("widgetTabbar", "QWidget", -1, {QSize(545, 60), QSize(3000, 60)});
    // 264 is the width of the two buttons below side by side, 2 x 132, which horizontalLayout_38
    // sets without spacing or margins. Widening a button means widening this block as well.
    row("widgetSettings", "QWidget", -1, fix(264, 60));
    row("buttonSettings", "QToolButton", -1, fix(132, 58), QStringLiteral("Настройки"));
    row("buttonRef", "QToolButton", -1, fix(132, 58), QStringLiteral("Справка"));
    row("widgetPages", "QStackedWidget", -1, any_size);
    // These are the values a widget has by default, yet they are compared, which any_size would
    // not do: the full-screen host must stay without size limits.
    row("widgetFullscreen", "QWidget", -1, {QSize(0, 0), QSize(Q, Q)});

    // Page 0: camera
    row("pageCamera", "QWidget", 0, any_size);
    row("widgetCamera", "QFrame", 0, any_size);
    row("widgetCameraScrollArea", "QScrollArea", 0, fixed_width(50));
    row("widgetCameraToolbar", "QWidget", 0, fixed_width(36));
    // Heads the strip and has the smaller maximum; the edit buttons that head the photo and drive
    // strips have the same pair of bounds.
    row("buttonCameraFreeze", "QToolButton", 0, odd_strip_button, QStringLiteral("Freeze"));
    row("buttonCameraSnap", "QToolButton", 0, strip_button, QStringLiteral("Кадр"));
    row("buttonStartSnapSeries", "QToolButton", 0, strip_button, QStringLiteral("Серия кадров"));
    row("buttonVideoGrab", "QToolButton", 0, strip_button, QStringLiteral("Видео"));
    row("buttonVoiceControl", "QToolButton", 0, strip_button, QStringLiteral("Голосовое управление"));
    row("buttonCameraFilter_G", "QToolButton", 0, strip_button, green);
    row("buttonCameraFilter_B", "QToolButton", 0, strip_button, blue);
    row("buttonCameraFilter_R", "QToolButton", 0, strip_button, red);
    row("sliderRedFilterCamera", "QSlider", 0, red_slider);
    row("buttonCameraZoomIn", "QToolButton", 0, strip_button, QStringLiteral("Приблизить"));
    row("buttonCameraZoomOut", "QToolButton", 0, strip_button, QStringLiteral("Отдалить"));
    row("buttonCameraMoveUp", "QToolButton", 0, strip_button, QStringLiteral("Вверх"));
    row("buttonCameraMoveDown", "QToolButton", 0, strip_button, QStringLiteral("Вниз"));
    row("buttonCameraMoveRight", "QToolButton", 0, strip_button, QStringLiteral("Вправо"));
    row("buttonCameraMoveLeft", "QToolButton", 0, strip_button, QStringLiteral("Влево"));
    // No tip is given, so an empty one is required; retranslation_sets_texts_only looks at the
    // same button again.
    row("buttonCameraFullScreen", "QToolButton", 0, strip_button);
    row("widgetCameraMessage", "QWidget", 0, any_size);
    // The invalid minimum skips that half of the check, so the picture is held to its maximum of
    // 170 by 120 and its minimum is left open.
    row("iconCameraMessage", "QLabel", 0, {QSize(), QSize(170, 120)});
    row("labelCameraMessage", "QLabel", 0, any_size);
    row("widgetNormalScreen", "QWidget", 0, {QSize(100, 100), QSize(Q, Q)});
    row("widgetRecentImages", "QWidget", 0, fixed_width(204));
    row("treeRecentMedia", "QTreeView", 0, any_size);

    // Page 1: patients
    row("pagePatients", "QWidget", 1, any_size);
    row("widgetPatients", "QFrame", 1, {QSize(600, 0), QSize(Q, Q)});
    row("widgetSearchPatient", "QFrame", 1, fixed_height(36));
    row("iconSearchPatient", "QLabel", 1, fix(36, 36));
    row("editSearchPatient", "QLineEdit", 1, fixed_height(36));
    row("widgetMenuSearchPatient", "QWidget", 1, fix(42, 36));
    // The class name is compared too, so the row fails if the form falls back to a stock button
    // here, which would also lose the filterChanged signal.
    row("buttonMenuSearchPatient", "SearchFilterButton", 1, fix(25, 25), QStringLiteral("Фильтр"));
    row("buttonAddPatient", "QPushButton", 1, round48, QStringLiteral("Добавить пациента"));
    row("buttonUpdatePatientsTable", "QPushButton", 1, round48, QStringLiteral("Обновить таблицу \"Пациенты\""));
    row("tablePatients", "QTableView", 1, any_size);
    row("line_4", "QFrame", 1, any_size);
    row("widgetActs", "QFrame", 1, {QSize(350, 0), QSize(600, Q)});
    row("labelPatientInfo", "ElidedLabel", 1, fixed_height(36));
    row("buttonAddAct", "QPushButton", 1, round48, QStringLiteral("Добавить исследование"));
    row("buttonUpdateActsTable", "QPushButton", 1, round48, QStringLiteral("Обновить таблицу \"Исследования\""));
    row("tableActs", "QTableView", 1, any_size);

    // Page 2: photo
    row("pagePhoto", "QWidget", 2, any_size);
    row("widgetGalleryImage", "QFrame", 2, any_size);
    row("widgetGalleryImageScrollArea", "QScrollArea", 2, fixed_width(50));
    row("widgetGalleryImageToolbar", "QWidget", 2, fixed_width(36));
    row("buttonEditGalleryImage", "QToolButton", 2, odd_strip_button, QStringLiteral("Редактировать изображение"));
    row("buttonPhotoFilter_G", "QToolButton", 2, strip_button, green);
    row("buttonPhotoFilter_B", "QToolButton", 2, strip_button, blue);
    row("buttonPhotoFilter_R", "QToolButton", 2, strip_button, red);
    row("sliderRedFilterPhoto", "QSlider", 2, red_slider);
    row("buttonImageMeasure", "QToolButton", 2, strip_button, QStringLiteral("Измеритель"));
    row("buttonPhotoZoomIn", "QToolButton", 2, strip_button, QStringLiteral("Приблизить"));
    row("buttonPhotoZoomOut", "QToolButton", 2, strip_button, QStringLiteral("Отдалить"));
    row("buttonPhotoMoveUp", "QToolButton", 2, strip_button, QStringLiteral("Вверх"));
    row("buttonPhotoMoveDown", "QToolButton", 2, strip_button, QStringLiteral("Вниз"));
    row("buttonPhotoMoveRight", "QToolButton", 2, strip_button, QStringLiteral("Вправо"));
    row("buttonPhotoMoveLeft", "QToolButton", 2, strip_button, QStringLiteral("Влево"));
    row("buttonGalleryImageScale", "QToolButton", 2, strip_button, QStringLiteral("Масштаб изображения"));
    row("viewGalleryImage", "QGraphicsView", 2, any_size);
    row("labelGalleryImageName", "ElidedLabel", 2, fixed_height(30));
    row("widgetGallery", "QWidget", 2, fixed_width(204));
    row("widgetGalleryToolbar", "QWidget", 2, fixed_height(36));
    row("buttonDeleteAllGalleryImages", "QToolButton", 2, strip_button, QStringLiteral("Удалить все изображения"));
    row("buttonDeleteCheckedGalleryImages", "QToolButton", 2, strip_button,
        QStringLiteral("Удалить выделенные изображения"));
    row("buttonAddNewGalleryImage", "QToolButton", 2, strip_button, QStringLiteral("Добавить изображение"));
    row("buttonRefreshGalleryImages", "QToolButton", 2, strip_button, QStringLiteral("Обновить изображения в ленте"));
    row("treeGalleryMultimedia", "QTreeView", 2, any_size);
    row("widgetGallerySlideshow", "QFrame", 2, fixed_height(156));
    row("labelSlideshow", "QLabel", 2, fixed_height(25));
    row("labelSlideshowInterval", "QLabel", 2, fixed_height(22));
    row("spinBoxSlideshowInterval", "QDoubleSpinBox", 2, fixed_height(30));
    row("buttonStartSlideshow", "QPushButton", 2, fixed_height(36));
    row("progressBarSlideshow", "QProgressBar", 2, fixed_height(6));

    // Page 3: atlas
    row("pageAtlas", "QWidget", 3, any_size);
    row("widgetSearchDiagnosis", "QFrame", 3, fixed_height(36));
    row("iconSearchDiagnosis", "QLabel", 3, fix(36, 36));
    row("editSearchDiagnosis", "QLineEdit", 3, fixed_height(36));
    row("buttonAddDiagnosis", "QPushButton", 3, round48, QStringLiteral("Добавить новую запись"));
    row("buttonUpdateAtlasTable", "QPushButton", 3, round48, QStringLiteral("Обновить таблицу \"Диагнозы\""));
    row("tableAtlas", "QTableView", 3, fixed_height(168));
    row("widgetDiagnosisImage", "QFrame", 3, {QSize(0, 150), QSize(Q, Q)});
    row("widgetDiagnosisImageScrollArea", "QScrollArea", 3, fixed_width(50));
    row("widgetDiagnosisImageToolbar", "QWidget", 3, fixed_width(36));
    // The diagnosis strip's green filter keeps the design's misspelt tip.
    strip(QStringLiteral("buttonDiagnosisImage"), QStringLiteral("sliderRedFilterDiagnosisImage"), QStringLiteral("BGR"),
          3, QStringLiteral("Зеленый фильр"));
    row("viewDiagnosisImage", "QGraphicsView", 3, any_size);
    row("labelDiagnosisImageName", "ElidedLabel", 3, fixed_height(30));
    row("buttonDiagnosisGoLeft", "QPushButton", 3, round36);
    row("buttonDiagnosisGoRight", "QPushButton", 3, round36);
    row("editDiagnosisDescription", "QTextEdit", 3, fixed_height(90));
    row("line_2", "QFrame", 3, any_size);
    row("buttonGalleryImagesToAtlasCmp", "QPushButton", 3, round48, QStringLiteral("Показать изображения из галереи"));
    row("buttonActImagesToAtlasCmp", "QPushButton", 3, round48, QStringLiteral("Показать изображения пациента"));
    row("buttonCompareImages", "QPushButton", 3, round48, QStringLiteral("Сравнить изображения"));
    row("buttonAddAtlasCmpImage", "QPushButton", 3, round48, QStringLiteral("Загрузить изображение из файла"));
    row("widgetAtlasCmpImages", "QFrame", 3, fixed_height(168));
    row("labelAtlasCmpImageMessage", "QLabel", 3, any_size);
    row("listAtlasCmpImages", "QListView", 3, fixed_height(168));
    row("widgetAtlasCmpImage", "QFrame", 3, {QSize(0, 150), QSize(Q, Q)});
    row("widgetAtlasCmpImageScrollArea", "QScrollArea", 3, fixed_width(50));
    row("widgetAtlasCmpImageToolbar", "QWidget", 3, fixed_width(36));
    strip(QStringLiteral("buttonAtlasCmpImage"), QStringLiteral("sliderRedFilterAtlasCmpImage"), QStringLiteral("BGR"), 3,
          green);
    row("viewAtlasCmpImage", "QGraphicsView", 3, any_size);
    row("labelAtlasCmpImageName", "ElidedLabel", 3, fixed_height(30));
    row("buttonAtlasCmpImageGoLeft", "QPushButton", 3, round36);
    row("buttonAtlasCmpImageGoRight", "QPushButton", 3, round36);
    row("widgetAtlasCmpImageInfo", "QWidget", 3, fixed_height(90));
    row("labelAtlasCmpImageDate", "QLabel", 3, any_size);
    row("labelAtlasCmpImagePatient", "QLabel", 3, any_size);

    // Page 4: compare, two mirrored columns
    row("pageCompare", "QWidget", 4, any_size);
    row("line_3", "QFrame", 4, any_size);
    row("buttonCompareImages2", "QPushButton", 4, round48, QStringLiteral("Сравнить изображения"));
    row("label_2", "QLabel", 4, fixed_height(28));
    row("label_3", "QLabel", 4, fixed_height(28));
    // The columns differ in their digit, so the rows are made from patterns:
    // "labelCmpImage%1Message" with "2" gives labelCmpImage2Message. What does not fit the
    // pattern, such as the single compare button and the two labels, has its row above the loop.
    for (const QString &n : {QStringLiteral("1"), QStringLiteral("2")}) {
        auto name = [&](const char *pattern) { return QString::fromLatin1(pattern).arg(n); };
        row(qPrintable(name("buttonGalleryImagesToCmp%1")), "QPushButton", 4, round48,
            QStringLiteral("Показать изображения из галереи"));
        row(qPrintable(name("buttonActImagesToCmp%1")), "QPushButton", 4, round48,
            QStringLiteral("Показать изображения пациента"));
        row(qPrintable(name("buttonAddCmpImage%1")), "QPushButton", 4, round48,
            QStringLiteral("Загрузить изображение из файла"));
        row(qPrintable(name("widgetCmpImages%1")), "QFrame", 4, fixed_height(168));
        row(qPrintable(name("labelCmpImage%1Message")), "QLabel", 4, any_size);
        row(qPrintable(name("listCmpImages%1")), "QListView", 4, fixed_height(168));
        row(qPrintable(name("widgetCmpImage%1")), "QFrame", 4, {QSize(0, 150), QSize(Q, Q)});
        row(qPrintable(name("widgetCmpImage%1ScrollArea")), "QScrollArea", 4, fixed_width(50));
        row(qPrintable(name("widgetCmpImage%1Toolbar")), "QWidget", 4, fixed_width(36));
        // The patterns are filled in before the call, so strip sees buttonCmpImage1 or
        // buttonCmpImage2 as its prefix and appends its own suffixes to that.
        strip(name("buttonCmpImage%1"), name("sliderRedFilterCmpImage%1"), QStringLiteral("BGR"), 4, green);
        row(qPrintable(name("viewCmpImage%1")), "QGraphicsView", 4, any_size);
        row(qPrintable(name("labelCmpImage%1Name")), "ElidedLabel", 4, fixed_height(30));
        row(qPrintable(name("buttonCmpImage%1GoLeft")), "QPushButton", 4, round36);
        row(qPrintable(name("buttonCmpImage%1GoRight")), "QPushButton", 4, round36);
        row(qPrintable(name("widgetCmpImage%1Info")), "QWidget", 4, fixed_height(90));
        row(qPrintable(name("labelCmpImage%1Date")), "QLabel", 4, any_size);
        row(qPrintable(name("labelCmpImage%1Patient")), "QLabel", 4, any_size);
    }

    // Page 5: negatoscope
    row("pageNegotoscope", "QWidget", 5, any_size);
    row("viewNegatoscopeWhiteImage", "QGraphicsView", 5, any_size);

    // Page 6: removable drive; the odd names are the ones other code uses
    row("pageUsb", "QWidget", 6, any_size);
    row("widgetUsb", "QWidget", 6, any_size);
    row("photoviewer", "QWidget", 6, any_size);
    row("comboBoxUsbDrives", "QComboBox", 6, any_size);
    // Caps the width at 300 and leaves the minimum unchecked; the maximum height is compared and
    // must be unlimited.
    row("usbImageTree", "QTreeView", 6, {QSize(), QSize(300, Q)});
    row("widgetGalleryImageUsb", "QFrame", 6, any_size);
    row("widgetGalleryImageImageUsb", "QScrollArea", 6, fixed_width(50));
    row("widgetGalleryImageImageUsb_2", "QWidget", 6, fixed_width(36));
    // Written out row by row, because the names in this strip put Usb at the end, and
    // buttonDownUsb lacks the Move of its neighbours. The prefix scheme of the strip lambda does
    // not fit them.
    row("buttonEditGalleryUsb", "QToolButton", 6, odd_strip_button, QStringLiteral("Редактировать изображение"));
    row("buttonFilterGUsb", "QToolButton", 6, strip_button, green);
    row("buttonFilterBUsb", "QToolButton", 6, strip_button, blue);
    row("buttonFilterRUsb", "QToolButton", 6, strip_button, red);
    row("sliderRedFilterUsb", "QSlider", 6, red_slider);
    row("buttonMeasureUsb", "QToolButton", 6, strip_button, QStringLiteral("Измеритель"));
    row("buttonZoomInUsb", "QToolButton", 6, strip_button, QStringLiteral("Приблизить"));
    row("buttonZoomOutUsb", "QToolButton", 6, strip_button, QStringLiteral("Отдалить"));
    row("buttonMoveUpUsb", "QToolButton", 6, strip_button, QStringLiteral("Вверх"));
    row("buttonDownUsb", "QToolButton", 6, strip_button, QStringLiteral("Вниз"));
    row("buttonMoveRightUsb", "QToolButton", 6, strip_button, QStringLiteral("Вправо"));
    row("buttonMoveLeftUsb", "QToolButton", 6, strip_button, QStringLiteral("Влево"));
    row("buttonGalleryUsb", "QToolButton", 6, strip_button, QStringLiteral("Масштаб изображения"));
    row("viewGalleryImageUsb", "QGraphicsView", 6, any_size);
}

void TestMainWindowForm::widget_tree()
{
    QFETCH(QString, cls);
    QFETCH(int, page);
    QFETCH(QSize, min);
    QFETCH(QSize, max);
    QFETCH(QString, tip);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // findChildren and not findChild, so that a second widget of the same name is noticed. Both
    // the binding of slots and the lookups in the other tests go by name and would otherwise
    // depend on which of the two is met first.
    const QList<QWidget *> found = host->findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QWidget *w = found.first();
    // The meta-object gives the most derived class with a Q_OBJECT macro, so a promoted widget
    // appears under its own class name and not under that of its Qt base.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), cls);
    // Ties the widget to its page through its parents, so moving it to another page in the
    // designer fails even if name and class stay the same.
    QCOMPARE(page_of(w, host->ui.widgetPages), page);
    // The limits are read as they were set on the widget and not as laid out, so the result does
    // not depend on which page is visible.
    if (min.isValid())
        QCOMPARE(w->minimumSize(), min);
    if (max.isValid())
        QCOMPARE(w->maximumSize(), max);
    // A widget without a tip in the design shows none.
    QCOMPARE(w->toolTip(), tip);
}

// The index is how the tests refer to a page: the table above and page_of use these numbers. A
// page inserted in the middle shifts the expected index of the widgets on the pages behind it.
void TestMainWindowForm::pages_in_order()
{
    const QStringList pages = {"pageCamera", "pagePatients", "pagePhoto", "pageAtlas",
                               "pageCompare", "pageNegotoscope", "pageUsb"};
    QStackedWidget *stack = host->ui.widgetPages;
    // Checked first, because widget(i) returns null for an index past the end and the loop below
    // would use that pointer.
    QCOMPARE(stack->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(stack->widget(i)->objectName(), pages[i]);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(host->windowTitle(), QStringLiteral("Orvanta"));
    QCOMPARE(host->minimumSize(), QSize(1000, 720));
}

// Rows are tagged with the name of the layout and list its items in the notation of describe. The
// order counts, because the lists are compared as a whole.
void TestMainWindowForm::layouts_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("spacing");     // -1: not checked
    QTest::addColumn<QString>("margins");  // "l,t,r,b", "d" for the style's default

    auto row = [](const char *name, const QStringList &items, int spacing, const char *margins) {
        QTest::newRow(name) << items << spacing << QString::fromLatin1(margins);
    };
    row("verticalLayout_20", {"widgetInterface"}, 6, "0,0,0,0");
    row("verticalLayout_21", {"widget_2", "widget", "widgetCaption", "[tabBarLayout]", "widgetPages", "widgetFullscreen"},
        0, "1,1,1,1");
    row("tabBarLayout", {"widgetTabbar", "widgetSettings"}, 0, "d,d,d,d");
    row("horizontalLayout_38", {"buttonSettings", "buttonRef"}, 0, "0,0,0,0");
    // An empty item list asks for a layout without items; the spacing and margins are compared all
    // the same.
    row("fullscreen_layout", {}, 0, "0,0,0,0");

    row("horizontalLayout_13", {"[cameraLayout]", "widgetRecentImages"}, 0, "0,1,0,0");
    row("cameraLayout", {"widgetCamera"}, 0, "40,9,10,10");
    row("horizontalLayout_12", {"widgetCameraScrollArea", "widgetCameraMessage", "widgetNormalScreen"}, 6, "0,0,0,0");
    // Written out, since this strip fits neither helper. It has the capture and voice buttons, a
    // smaller 10x10 spacer among them, and its expanding spacer comes last, after the full-screen
    // button, where the other strips have a scale button behind it.
    row("verticalLayout_14",
        {"buttonCameraFreeze", "~20x20 Minimum/Fixed", "buttonCameraSnap", "buttonStartSnapSeries", "buttonVideoGrab",
         "~10x10 Minimum/Minimum", "buttonVoiceControl", "~20x20 Minimum/Fixed", "buttonCameraFilter_G",
         "buttonCameraFilter_B", "buttonCameraFilter_R", "sliderRedFilterCamera", "~20x20 Minimum/Fixed",
         "buttonCameraZoomIn", "buttonCameraZoomOut", "~20x20 Minimum/Fixed", "buttonCameraMoveUp",
         "buttonCameraMoveDown", "buttonCameraMoveRight", "buttonCameraMoveLeft", "buttonCameraFullScreen",
         "~20x40 Minimum/Expanding"},
        6, "0,0,0,0");
    // The expanding spacers above and below share the free height, which keeps the icon and the
    // message near the middle of the pane. The spacers beside the icon in horizontalLayout_16 do
    // the same for the width.
    row("verticalLayout_6",
        {"~20x169 Minimum/Expanding", "[horizontalLayout_16]", "labelCameraMessage", "~20x168 Minimum/Expanding"}, 6,
        "11,11,11,11");
    row("horizontalLayout_16", {"~40x20 Expanding/Minimum", "iconCameraMessage", "~40x20 Expanding/Minimum"}, 6,
        "d,d,d,d");
    row("horizontalLayout_31", {}, 0, "0,0,0,0");
    row("verticalLayout_4", {"treeRecentMedia"}, 6, "1,0,0,0");

    row("horizontalLayout_8", {"widgetPatients", "line_4", "widgetActs"}, 0, "0,1,0,0");
    row("verticalLayout_12", {"[horizontalLayout_14]", "tablePatients"}, 6, "10,d,10,0");
    row("horizontalLayout_14", {"widgetSearchPatient", "buttonAddPatient", "buttonUpdatePatientsTable"}, 10, "d,d,d,d");
    row("horizontalLayout_11", {"buttonMenuSearchPatient"}, 0, "0,0,0,0");
    row("verticalLayout_16", {"[horizontalLayout_15]", "tableActs"}, 6, "10,d,10,0");
    row("horizontalLayout_15", {"labelPatientInfo", "buttonAddAct", "buttonUpdateActsTable"}, 10, "d,d,d,d");

    row("horizontalLayout_10", {"[verticalLayout_7]", "widgetGallery"}, 0, "0,1,0,0");
    row("verticalLayout_7", {"widgetGalleryImage", "labelGalleryImageName"}, 10, "10,9,10,10");
    row("horizontalLayout_2", {"widgetGalleryImageScrollArea", "viewGalleryImage"}, 6, "0,0,0,0");
    // photo_strip supplies the spacers. verticalLayout_24 on the drive page passes its own names
    // to the same helper, so a change of the shared pattern affects both rows.
    row("verticalLayout_10",
        photo_strip({"buttonEditGalleryImage", "buttonPhotoFilter_G", "buttonPhotoFilter_B", "buttonPhotoFilter_R",
                     "sliderRedFilterPhoto", "buttonImageMeasure", "buttonPhotoZoomIn", "buttonPhotoZoomOut",
                     "buttonPhotoMoveUp", "buttonPhotoMoveDown", "buttonPhotoMoveRight", "buttonPhotoMoveLeft",
                     "buttonGalleryImageScale"}),
        6, "0,0,0,0");
    row("verticalLayout", {"widgetGalleryToolbar", "treeGalleryMultimedia", "widgetGallerySlideshow"}, 6, "1,10,0,0");
    row("horizontalLayout_29",
        {"buttonDeleteAllGalleryImages", "buttonDeleteCheckedGalleryImages", "buttonAddNewGalleryImage",
         "buttonRefreshGalleryImages"},
        6, "d,0,d,0");
    row("verticalLayout_22", {"labelSlideshow", "[horizontalLayout]", "buttonStartSlideshow", "progressBarSlideshow"},
        6, "5,5,5,10");
    row("horizontalLayout", {"labelSlideshowInterval", "spinBoxSlideshowInterval"}, 6, "d,d,d,d");

    row("horizontalLayout_5", {"[verticalLayout_2]", "line_2", "[verticalLayout_3]"}, 0, "0,1,0,0");
    row("verticalLayout_2",
        {"[horizontalLayout_28]", "tableAtlas", "widgetDiagnosisImage", "[horizontalLayout_3]",
         "editDiagnosisDescription"},
        6, "10,9,10,10");
    row("horizontalLayout_28", {"widgetSearchDiagnosis", "buttonAddDiagnosis", "buttonUpdateAtlasTable"}, 10, "d,0,d,0");
    row("horizontalLayout_34", {"widgetDiagnosisImageScrollArea", "viewDiagnosisImage"}, 6, "0,0,0,0");
    // The 10 pixels on the right belong to this strip alone; the three other strips built by
    // image_strip have no margins.
    row("verticalLayout_9", image_strip("buttonDiagnosisImage", "sliderRedFilterDiagnosisImage", "BGR", 40), 6,
        "0,0,10,0");
    row("horizontalLayout_3", {"labelDiagnosisImageName", "buttonDiagnosisGoLeft", "buttonDiagnosisGoRight"}, 10,
        "d,d,d,d");
    row("verticalLayout_3",
        {"[horizontalLayout_4]", "widgetAtlasCmpImages", "widgetAtlasCmpImage", "[horizontalLayout_22]",
         "widgetAtlasCmpImageInfo"},
        6, "10,9,10,10");
    row("horizontalLayout_4",
        {"buttonGalleryImagesToAtlasCmp", "buttonActImagesToAtlasCmp", "~40x20 Expanding/Minimum",
         "buttonCompareImages", "buttonAddAtlasCmpImage"},
        10, "d,d,d,d");
    row("horizontalLayout_21", {"labelAtlasCmpImageMessage", "listAtlasCmpImages"}, 0, "0,0,0,0");
    row("horizontalLayout_35", {"widgetAtlasCmpImageScrollArea", "viewAtlasCmpImage"}, 6, "0,0,0,0");
    row("verticalLayout_17", image_strip("buttonAtlasCmpImage", "sliderRedFilterAtlasCmpImage", "BGR", 40), 6,
        "0,0,0,0");
    row("horizontalLayout_22", {"labelAtlasCmpImageName", "buttonAtlasCmpImageGoLeft", "buttonAtlasCmpImageGoRight"},
        10, "d,d,d,d");
    row("verticalLayout_8", {"labelAtlasCmpImageDate", "labelAtlasCmpImagePatient", "~20x40 Minimum/Expanding"}, 6,
        "5,8,5,8");

    row("horizontalLayout_6", {"[verticalLayout_5]", "line_3", "[verticalLayout_11]"}, 0, "0,1,0,0");
    row("verticalLayout_5",
        {"[horizontalLayout_17]", "widgetCmpImages1", "widgetCmpImage1", "[horizontalLayout_24]", "widgetCmpImage1Info"},
        6, "10,9,10,10");
    row("verticalLayout_11",
        {"[horizontalLayout_18]", "widgetCmpImages2", "widgetCmpImage2", "[horizontalLayout_27]", "widgetCmpImage2Info"},
        6, "10,9,10,10");
    // Only the right column has a compare button.
    row("horizontalLayout_17",
        {"buttonGalleryImagesToCmp1", "buttonActImagesToCmp1", "label_2", "~40x20 Expanding/Minimum",
         "buttonAddCmpImage1"},
        10, "d,d,d,d");
    row("horizontalLayout_18",
        {"buttonGalleryImagesToCmp2", "buttonActImagesToCmp2", "label_3", "~40x20 Expanding/Minimum",
         "buttonCompareImages2", "buttonAddCmpImage2"},
        10, "d,d,d,d");
    row("horizontalLayout_19", {"labelCmpImage1Message", "listCmpImages1"}, 0, "0,0,0,0");
    row("horizontalLayout_20", {"labelCmpImage2Message", "listCmpImages2"}, 0, "0,0,0,0");
    row("horizontalLayout_36", {"widgetCmpImage1ScrollArea", "viewCmpImage1"}, 6, "0,0,0,0");
    row("horizontalLayout_37", {"widgetCmpImage2ScrollArea", "viewCmpImage2"}, 6, "0,0,0,0");
    // The right strip lists the green filter first.
    row("verticalLayout_18", image_strip("buttonCmpImage1", "sliderRedFilterCmpImage1", "BGR", 427), 6, "0,0,0,0");
    // 427 is the height hint of the expanding spacer in both compare strips, against 40 in the
    // atlas ones. An expanding spacer may grow or shrink, so the hint is a preferred height and
    // not a limit.
    row("verticalLayout_19", image_strip("buttonCmpImage2", "sliderRedFilterCmpImage2", "GBR", 427), 6, "0,0,0,0");
    row("horizontalLayout_24", {"labelCmpImage1Name", "buttonCmpImage1GoLeft", "buttonCmpImage1GoRight"}, 10, "d,d,d,d");
    row("horizontalLayout_27", {"labelCmpImage2Name", "buttonCmpImage2GoLeft", "buttonCmpImage2GoRight"}, 10, "d,d,d,d");
    row("verticalLayout_13", {"labelCmpImage1Date", "labelCmpImage1Patient", "~20x40 Minimum/Expanding"}, 6, "5,8,5,8");
    row("verticalLayout_15", {"labelCmpImage2Date", "labelCmpImage2Patient", "~20x40 Minimum/Expanding"}, 6, "5,8,5,8");

    row("horizontalLayout_23", {"viewNegatoscopeWhiteImage"}, 6, "11,11,11,11");

    row("horizontalLayout_7", {"widgetUsb"}, 6, "11,11,11,11");
    // For a grid the list gives the items in their stored order and says nothing about cells;
    // removable_drive_grid checks those.
    row("gridLayout_2", {"photoviewer", "comboBoxUsbDrives", "usbImageTree"}, 6, "11,11,11,11");
    row("gridLayout", {"widgetGalleryImageUsb"}, 6, "11,11,11,11");
    row("horizontalLayout_25", {"widgetGalleryImageImageUsb", "viewGalleryImageUsb"}, 6, "0,0,0,0");
    row("verticalLayout_24",
        photo_strip({"buttonEditGalleryUsb", "buttonFilterGUsb", "buttonFilterBUsb", "buttonFilterRUsb",
                     "sliderRedFilterUsb", "buttonMeasureUsb", "buttonZoomInUsb", "buttonZoomOutUsb", "buttonMoveUpUsb",
                     "buttonDownUsb", "buttonMoveRightUsb", "buttonMoveLeftUsb", "buttonGalleryUsb"}),
        6, "0,0,0,0");
}

void TestMainWindowForm::layouts()
{
    QFETCH(QStringList, items);
    QFETCH(int, spacing);
    QFETCH(QString, margins);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // A nested layout is a child object of the layout around it, so the recursive search reaches
    // it as well. There must be one match exactly, as with the widgets.
    const QList<QLayout *> found = host->findChildren<QLayout *>(name);
    QCOMPARE(found.size(), 1);
    QLayout *layout = found.first();

    // Building the full list first lets a single comparison catch missing, extra and reordered
    // items.
    QStringList actual;
    for (int i = 0; i < layout->count(); ++i)
        actual << describe(layout->itemAt(i));
    QCOMPARE(actual, items);

    // A grid keeps a horizontal and a vertical spacing, and its plain spacing() is meaningful just
    // when they agree, so the two are compared one by one.
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        QCOMPARE(grid->horizontalSpacing(), spacing);
        QCOMPARE(grid->verticalSpacing(), spacing);
    } else if (spacing >= 0) {
        QCOMPARE(layout->spacing(), spacing);
    }
    const QMargins m = layout->contentsMargins();
    const int actual_margins[] = {m.left(), m.top(), m.right(), m.bottom()};
    const QStringList wanted = margins.split(QLatin1Char(','));
    // The loop below reads four entries, so a margins text with fewer parts has to fail here
    // before it is indexed.
    QCOMPARE(wanted.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // A side marked "d" is left to the style, whose default may differ between platforms, and
        // is skipped. With "10,d,10,0" the left, right and bottom margins are compared and the top
        // one is not.
        if (wanted[i] != QLatin1String("d"))
            QCOMPARE(actual_margins[i], wanted[i].toInt());
    }
}

void TestMainWindowForm::removable_drive_grid()
{
    QGridLayout *grid = host->findChild<QGridLayout *>(QStringLiteral("gridLayout_2"));
    QVERIFY(grid);
    // rows and columns are spans and not positions; the members stand in the order in which
    // getItemPosition fills its arguments.
    struct Cell { const char *name; int row, column, rows, columns; };
    // photoviewer starts at row 0 and spans 2 rows, so it fills column 0 from top to bottom, while
    // the drive box and the image tree stand one above the other in column 1.
    for (const Cell &c : {Cell{"photoviewer", 0, 0, 2, 1}, Cell{"comboBoxUsbDrives", 0, 1, 1, 1},
                          Cell{"usbImageTree", 1, 1, 1, 1}}) {
        const int index = grid->indexOf(find(QString::fromLatin1(c.name)));
        // indexOf gives -1 for a widget that is missing or not directly in this grid, so the
        // position must not be asked for before this check.
        QVERIFY2(index >= 0, c.name);
        int row, column, rows, columns;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        QCOMPARE(QList<int>({row, column, rows, columns}), QList<int>({c.row, c.column, c.rows, c.columns}));
    }
}

// The lambdas below each stand for a family of picture names and end in row. A button whose files
// break the scheme of its family calls row itself, as the voice, measure and refresh buttons do.
void TestMainWindowForm::strip_buttons_data()
{
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("disabled");  // empty: no picture of its own
    QTest::addColumn<QString>("checked");   // empty: not checkable
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("popup");

    auto row = [](const QString &name, const QString &normal, const QString &disabled, const QString &checked,
                  int padding, bool popup = false) {
        QTest::newRow(qPrintable(name)) << normal << disabled << checked << padding << popup;
    };
    // Pictures come in sets told apart by suffix: "snap" gives snap-white.png for the normal state
    // and snap-gray.png for the disabled one. The empty third name marks the button as not
    // checkable.
    auto plain = [&](const QString &name, const QString &icon, int padding, bool popup = false) {
        row(name, icon + "-white.png", icon + "-gray.png", QString(), padding, popup);
    };
    // The same set with a blue picture for the checked state, so "freeze" expects
    // freeze-white.png, freeze-gray.png and freeze-blue.png.
    auto checkable = [&](const QString &name, const QString &icon, int padding) {
        row(name, icon + "-white.png", icon + "-gray.png", icon + "-blue.png", padding);
    };
    // The letter picks the picture in the normal and checked states, while the disabled picture is
    // shared: "G" gives color-filter-white-G.png, color-filter-gray.png and
    // color-filter-blue-G.png. The padding is 4 for the whole family.
    auto colour = [&](const QString &name, const QString &c, bool popup = false) {
        row(name, "color-filter-white-" + c + ".png", "color-filter-gray.png", "color-filter-blue-" + c + ".png", 4,
            popup);
    };
    // In these files the colour stands before the direction, as in arrow_white_up.png, so the
    // suffix scheme of plain does not fit.
    auto arrow = [&](const QString &name, const QString &dir) {
        row(name, "arrow_white_" + dir + ".png", "arrow_gray_" + dir + ".png", QString(), 3);
    };
    // Pairs names with directions by position, so a caller must give four names in the order up,
    // down, right, left. The pictures of the down button are the ones called bottom:
    // buttonCameraMoveDown expects arrow_white_bottom.png.
    auto moves = [&](const QString &prefix, const QStringList &names) {
        const QStringList dirs = {"up", "bottom", "right", "left"};
        for (int i = 0; i < 4; ++i)
            arrow(prefix + names[i], dirs[i]);
    };
    const QStringList move_names = {"MoveUp", "MoveDown", "MoveRight", "MoveLeft"};

    checkable("buttonCameraFreeze", "freeze", 3);
    plain("buttonCameraSnap", "snap", 3);
    plain("buttonStartSnapSeries", "snap-sequence", 2);
    checkable("buttonVideoGrab", "video", 4);
    // The voice button swaps its pictures: grey normally, white when disabled.
    row("buttonVoiceControl", "voice-gray.png", "voice-white.png", "voice-blue.png", 4);
    colour("buttonCameraFilter_G", "G");
    colour("buttonCameraFilter_B", "B");
    colour("buttonCameraFilter_R", "R");
    plain("buttonCameraZoomIn", "camera-zoom-in", 3);
    plain("buttonCameraZoomOut", "camera-zoom-out", 3);
    moves("buttonCamera", move_names);
    plain("buttonCameraFullScreen", "scale", 4);

    // The photo and drive pages have the same buttons under different names. By index a list holds
    // the edit button, the filter pattern, measure, zoom in, zoom out, the prefix of the move
    // buttons and scale; the loop body reads these seven places.
    for (const QStringList &n :
         {QStringList{"buttonEditGalleryImage", "buttonPhotoFilter_", "buttonImageMeasure", "buttonPhotoZoomIn",
                      "buttonPhotoZoomOut", "buttonPhoto", "buttonGalleryImageScale"},
          QStringList{"buttonEditGalleryUsb", "buttonFilter%1Usb", "buttonMeasureUsb", "buttonZoomInUsb",
                      "buttonZoomOutUsb", "", "buttonGalleryUsb"}}) {
        plain(n[0], "edit-image", 5);
        // A pattern with %1 takes the letter in its middle, so buttonFilter%1Usb gives
        // buttonFilterGUsb. Without the placeholder the letter is appended, so buttonPhotoFilter_
        // gives buttonPhotoFilter_G.
        for (const QString &c : {QStringLiteral("G"), QStringLiteral("B"), QStringLiteral("R")})
            colour(n[1].contains("%1") ? n[1].arg(c) : n[1] + c, c);
        // The disabled and the checked state share measure.png, and the normal one uses
        // measure_off.png, so no suffix helper applies.
        row(n[2], "measure_off.png", "measure.png", "measure.png", 4);
        plain(n[3], "camera-zoom-in", 3);
        plain(n[4], "camera-zoom-out", 3);
        // The empty prefix marks the drive page, whose move buttons are given by their full names
        // in the order that moves requires.
        if (n[5].isEmpty())
            moves(QString(), {"buttonMoveUpUsb", "buttonDownUsb", "buttonMoveRightUsb", "buttonMoveLeftUsb"});
        else
            moves(n[5], move_names);
        // The last argument expects InstantPopup, the mode in which a press opens the button's
        // menu without delay.
        plain(n[6], "scale", 4, true);
    }
    plain("buttonDeleteAllGalleryImages", "delete-all", 5);
    plain("buttonDeleteCheckedGalleryImages", "delete-image", 3);
    plain("buttonAddNewGalleryImage", "add-image", 3, true);
    // With neither a disabled nor a checked picture in the row, the sheet must have no rule for
    // those two states.
    row("buttonRefreshGalleryImages", "refresh-white.png", QString(), QString(), 5);

    for (const QString &prefix : {QStringLiteral("buttonDiagnosisImage"), QStringLiteral("buttonAtlasCmpImage"),
                                 QStringLiteral("buttonCmpImage1"), QStringLiteral("buttonCmpImage2")}) {
        // In these four strips the green filter has the instant popup mode, unlike the blue and
        // red ones beside it and unlike the green filters on the camera, photo and drive pages.
        colour(prefix + "Filter_G", "G", true);
        colour(prefix + "Filter_B", "B");
        colour(prefix + "Filter_R", "R");
        plain(prefix + "ZoomIn", "camera-zoom-in", 3);
        plain(prefix + "ZoomOut", "camera-zoom-out", 3);
        moves(prefix, move_names);
        plain(prefix + "Scale", "scale", 4, true);
    }
}

void TestMainWindowForm::strip_buttons()
{
    QFETCH(QString, normal);
    QFETCH(QString, disabled);
    QFETCH(QString, checked);
    QFETCH(int, padding);
    QFETCH(bool, popup);

    // A missing widget and a widget of another class both come out of the cast as null, so the
    // next line covers both cases.
    auto *button = qobject_cast<QToolButton *>(find(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(button);
    QVERIFY(button->text().isEmpty());
    QCOMPARE(button->isCheckable(), !checked.isEmpty());
    // DelayedPopup is the mode a QToolButton starts with, so a row without a popup checks that the
    // form left it alone.
    QCOMPARE(button->popupMode(), popup ? QToolButton::InstantPopup : QToolButton::DelayedPopup);

    const auto rules = style_rules(button->styleSheet());
    // The text is searched for as the sheet spells it, with one space after the colon and no slash
    // before the first icons. An equal rule in another spelling would fail, so keep the sheets
    // uniform.
    auto image = [](const QString &file) {
        return QStringLiteral("image: url(:icons/icons/buttons/%1);").arg(file);
    };
    QVERIFY2(rules.value("QToolButton").contains(image(normal)), qPrintable(button->styleSheet()));
    QVERIFY(rules.value("QToolButton").contains(QStringLiteral("padding: %1px;").arg(padding)));
    // A pressed button has 2 pixels more padding, which leaves less room for the picture and makes
    // it shrink: 3 becomes 5.
    QVERIFY(rules.value("QToolButton:pressed").contains(QStringLiteral("padding: %1px;").arg(padding + 2)));
    // The comparison works both ways: a rule the row expects must exist, and a rule the row leaves
    // out must not, so a stray disabled picture is found as well. The checked state is handled in
    // the same manner below.
    QCOMPARE(rules.contains("QToolButton:disabled"), !disabled.isEmpty());
    if (!disabled.isEmpty())
        QVERIFY(rules.value("QToolButton:disabled").contains(image(disabled)));
    QCOMPARE(rules.contains("QToolButton:checked"), !checked.isEmpty());
    if (!checked.isEmpty())
        QVERIFY(rules.value("QToolButton:checked").contains(image(checked)));
    // A width of zero hides the small arrow that Qt draws on a button with a menu. The rule is
    // required in each row, whether the button has a popup or not.
    QVERIFY(rules.value("QToolButton::menu-indicator").contains("width: 0px;"));
}

// The round push buttons come in two sizes, 48 for actions and 36 for stepping left and right. The
// image column is a file name without its extension, unlike in the strip table.
void TestMainWindowForm::round_buttons_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("checkable");  // 0 no, 1 checkable and unchecked, 2 checkable and checked

    auto row = [](const QString &name, int size, const char *image, int padding, int checkable = 0) {
        QTest::newRow(qPrintable(name)) << size << QString::fromLatin1(image) << padding << checkable;
    };
    row("buttonAddPatient", 48, "add-user-white", 8);
    row("buttonUpdatePatientsTable", 48, "refresh-white", 9);
    row("buttonAddAct", 48, "add-act-white", 9);
    row("buttonUpdateActsTable", 48, "refresh-white", 9);
    row("buttonAddDiagnosis", 48, "add-act-white", 9);
    row("buttonUpdateAtlasTable", 48, "refresh-white", 9);
    // Each image list has a pair of buttons that show gallery or patient images, as their tips
    // say. The form starts with the gallery button checked (2) and the patient button unchecked
    // (1), in the atlas pane and in both compare columns.
    for (const QString &source : {QStringLiteral("AtlasCmp"), QStringLiteral("Cmp1"), QStringLiteral("Cmp2")}) {
        row("buttonGalleryImagesTo" + source, 48, "microscope-white", 8, 2);
        row("buttonActImagesTo" + source, 48, "act-white", 9, 1);
    }
    row("buttonCompareImages", 48, "compare-white", 7);
    row("buttonCompareImages2", 48, "compare-white", 7);
    row("buttonAddAtlasCmpImage", 48, "add-image-white", 7);
    row("buttonAddCmpImage1", 48, "add-image-white", 7);
    row("buttonAddCmpImage2", 48, "add-image-white", 7);
    // Left or Right is added to the stem, as in buttonDiagnosisGoLeft. The stems are spelled out
    // because the diagnosis one lacks the Image that the other three have.
    for (const QString &pane : {QStringLiteral("buttonDiagnosisGo"), QStringLiteral("buttonAtlasCmpImageGo"),
                                QStringLiteral("buttonCmpImage1Go"), QStringLiteral("buttonCmpImage2Go")}) {
        row(pane + "Left", 36, "arrow-left-white", 9);
        row(pane + "Right", 36, "arrow-right-white", 9);
    }
}

void TestMainWindowForm::round_buttons()
{
    QFETCH(int, size);
    QFETCH(QString, image);
    QFETCH(int, padding);
    QFETCH(int, checkable);

    auto *button = qobject_cast<QPushButton *>(find(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(button);
    // This is the size after layout, not the limits, which widget_tree checks. The radius check
    // below is worked out from the same number.
    QCOMPARE(button->size(), QSize(size, size));
    QCOMPARE(button->iconSize(), QSize(25, 25));
    QVERIFY(!button->isFlat());
    QVERIFY(button->text().isEmpty());
    // The values 1 and 2 both ask for a checkable button and differ in the next check: 2 requires
    // it to be checked at the start, 1 requires it to be unchecked, and 0 also means unchecked.
    QCOMPARE(button->isCheckable(), checkable > 0);
    QCOMPARE(button->isChecked(), checkable == 2);
    const auto rules = style_rules(button->styleSheet());
    const QString body = rules.value("QPushButton");
    // Half the side makes a full circle: 24 for a button of 48 and 18 for one of 36. A button
    // resized in the design therefore needs a new radius in its sheet too.
    QVERIFY(body.contains(QStringLiteral("border-radius: %1px;").arg(size / 2)));
    QVERIFY(body.contains(QStringLiteral("image: url(:icons/icons/buttons/%1.png);").arg(image)));
    QVERIFY(body.contains(QStringLiteral("padding: %1px;").arg(padding)));
    QVERIFY(body.contains("background-color: rgb(152, 169, 178);"));
    QVERIFY(rules.value("QPushButton:pressed").contains(QStringLiteral("padding: %1px;").arg(padding + 2)));
    // No separate picture is expected for a disabled button here; the neutral grey background in
    // place of the normal (152, 169, 178) tells the state.
    QVERIFY(rules.value("QPushButton:disabled").contains("background-color: rgb(170, 170, 170);"));
    // The rule must be there for a checkable button and absent for the others, where it could not
    // take effect.
    QCOMPARE(rules.contains("QPushButton:checked"), checkable > 0);
}

// Source texts of the form, compared to the letter. Which property a row refers to depends on the
// class of the widget and is decided in texts.
void TestMainWindowForm::texts_data()
{
    QTest::addColumn<QString>("text");

    auto row = [](const char *name, const QString &text) { QTest::newRow(name) << text; };
    // The leading space is part of the button's text; its tip in widget_tree_data has none.
    row("buttonSettings", QStringLiteral(" Настройки"));
    row("buttonRef", QStringLiteral("Справка"));
    row("labelCameraMessage",
        QStringLiteral("<html><head/><body><p><span style=\" font-size:12pt; font-style:italic;\">Подключите и укажите "
                       "камеру в <br/>меню &quot;Настройки&quot; →&quot;Камера&quot;</span></p></body></html>"));
    // For this and the next two rows the text is a placeholder and not the content of the edit.
    row("editSearchPatient", QStringLiteral("Поиск пациентов..."));
    row("editSearchDiagnosis", QStringLiteral("Поиск диагнозов..."));
    row("editDiagnosisDescription", QStringLiteral("Описание..."));
    row("labelSlideshow", QStringLiteral("Слайдшоу"));
    row("labelSlideshowInterval", QStringLiteral("Интервал, с:"));
    row("buttonStartSlideshow", QStringLiteral("Запустить"));
    // Date labels start with their caption; message and patient labels empty.
    for (const char *prefix : {"labelAtlasCmpImage", "labelCmpImage1", "labelCmpImage2"}) {
        const QByteArray p(prefix);
        QTest::newRow(p + "Date") << QStringLiteral("Дата создания снимка:");
        QTest::newRow(p + "Patient") << QString();
        QTest::newRow(p + "Message") << QString();
    }
    // These labels have a row although they are empty, so that sample text left behind in the
    // designer is noticed.
    row("label_2", QString());
    row("label_3", QString());
}

void TestMainWindowForm::texts()
{
    QFETCH(QString, text);
    QWidget *w = find(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    // The class decides which property is compared: labels and buttons by their text, the two
    // kinds of edit by their placeholder. A row that names a widget of some other class ends in
    // QFAIL and does not pass unchecked.
    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(button->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        QCOMPARE(edit->placeholderText(), text);
    else if (auto *edit = qobject_cast<QTextEdit *>(w))
        QCOMPARE(edit->placeholderText(), text);
    else
        QFAIL("no text to compare");
}

void TestMainWindowForm::red_sliders_start_collapsed()
{
    const QList<QSlider *> sliders = host->findChildren<QSlider *>();
    // Counted first, so the loop cannot pass on an empty list: one slider each for the camera,
    // photo and drive pages, two for the atlas and two for the compare page. Scroll bars are not
    // QSlider objects and stay out of the count.
    QCOMPARE(sliders.size(), 7);
    for (QSlider *s : sliders) {
        // A slider of another kind added to the form would break the count above or fail here; the
        // checks that follow would then have to be limited to the red filters.
        QVERIFY2(s->objectName().startsWith("sliderRedFilter"), qPrintable(s->objectName()));
        QCOMPARE(s->orientation(), Qt::Vertical);
        QCOMPARE(s->minimum(), 590);
        QCOMPARE(s->maximum(), 760);
        // The start value is the lower end of the range, so moving that end in the design means
        // changing both numbers.
        QCOMPARE(s->value(), 590);
        // The height after layout, as opposed to the limits in the widget table. It shows that the
        // zero limits have taken effect.
        QCOMPARE(s->height(), 0);
        // Pages 3 and 4 are the atlas and compare pages. Their four sliders have a page step of 0,
        // so paging leaves the value where it is; the step of the other three is not checked.
        const bool pane = page_of(s, host->ui.widgetPages) == 3 || page_of(s, host->ui.widgetPages) == 4;
        if (pane)
            QCOMPARE(s->pageStep(), 0);
    }
}

void TestMainWindowForm::image_views()
{
    // The three views named here size themselves to their contents; the four in the atlas and
    // compare panes must not.
    const QSet<QString> adjusting = {"viewGalleryImage", "viewGalleryImageUsb", "viewNegatoscopeWhiteImage"};
    const QList<QGraphicsView *> views = host->findChildren<QGraphicsView *>();
    // One view each on the photo, negatoscope and drive pages and two each on the atlas and
    // compare pages.
    QCOMPARE(views.size(), 7);
    for (QGraphicsView *v : views) {
        QCOMPARE(v->frameShape(), QFrame::NoFrame);
        QCOMPARE(v->lineWidth(), 0);
        // With this mode the user drags the picture with the mouse, and the anchor below keeps the
        // scene point at the centre of the view in place when the view is resized.
        QCOMPARE(v->dragMode(), QGraphicsView::ScrollHandDrag);
        QCOMPARE(v->resizeAnchor(), QGraphicsView::AnchorViewCenter);
        const bool adjusts = adjusting.contains(v->objectName());
        // Comparing the two conditions checks both directions at once: a listed view without the
        // policy fails, and so does an unlisted view with it.
        QCOMPARE(v->sizeAdjustPolicy() == QAbstractScrollArea::AdjustToContents, adjusts);
        // The scroll bar policies are pinned for the adjusting views; those of the other four are
        // left open.
        if (adjusts) {
            QCOMPARE(v->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
            QCOMPARE(v->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        }
    }
}

void TestMainWindowForm::item_views()
{
    for (const char *name : {"tablePatients", "tableActs", "tableAtlas"}) {
        auto *t = qobject_cast<QTableView *>(find(name));
        QVERIFY2(t, name);
        // With the bar always shown, the width left for the columns does not jump when rows come
        // and go.
        QCOMPARE(t->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        const QString header = style_rules(t->styleSheet()).value("QHeaderView::section");
        // qstrcmp returns 0 for equal text, so the patients table is asked for 12px in its header
        // and the two others for 10px. The names are char pointers, and == on them would compare
        // addresses.
        QVERIFY(header.contains(QString::fromLatin1(qstrcmp(name, "tablePatients") == 0 ? "12px" : "10px")));
    }
    QVERIFY(host->ui.tablePatients->isSortingEnabled());
    QCOMPARE(host->ui.tablePatients->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(host->ui.tablePatients->font().pointSize(), 12);
    // With the next two lines this makes a click in the atlas table select one whole row, and
    // keeps the user from opening a cell for editing.
    QCOMPARE(host->ui.tableAtlas->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(host->ui.tableAtlas->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(host->ui.tableAtlas->selectionBehavior(), QAbstractItemView::SelectRows);

    struct Tree { QTreeView *view; QSize icon; };
    // The recent media tree has icons 159 high where the two others have 150, so the size is part
    // of each entry and not a constant of the loop.
    for (const Tree &t : {Tree{host->ui.treeRecentMedia, QSize(150, 159)}, Tree{host->ui.treeGalleryMultimedia, QSize(150, 150)},
                          Tree{host->ui.usbImageTree, QSize(150, 150)}}) {
        QCOMPARE(t.view->iconSize(), t.icon);
        // Without a header and without the root's expand marks a tree looks like a plain column of
        // pictures.
        QVERIFY(t.view->isHeaderHidden());
        QVERIFY(!t.view->rootIsDecorated());
        QCOMPARE(t.view->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    QCOMPARE(host->ui.treeGalleryMultimedia->contextMenuPolicy(), Qt::CustomContextMenu);

    // The three picture lists form a single row: icon mode without wrapping, no vertical bar, and
    // sideways scrolling by one item at a time.
    for (QListView *list : {host->ui.listAtlasCmpImages, host->ui.listCmpImages1, host->ui.listCmpImages2}) {
        QCOMPARE(list->viewMode(), QListView::IconMode);
        QCOMPARE(list->iconSize(), QSize(110, 110));
        QVERIFY(!list->isWrapping());
        // The mode lets items be dragged out of a list and dropped into it; whether a drop is
        // accepted also depends on the model, which the form does not set.
        QCOMPARE(list->dragDropMode(), QAbstractItemView::DragDrop);
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(list->horizontalScrollMode(), QAbstractItemView::ScrollPerItem);
        // Under this policy a right click emits customContextMenuRequested and opens nothing by
        // itself, so the window has to show the menu.
        QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
    }
    // Checked for the atlas list alone; the loop above leaves the horizontal bar of the two
    // compare lists open.
    QCOMPARE(host->ui.listAtlasCmpImages->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    QDoubleSpinBox *interval = host->ui.spinBoxSlideshowInterval;
    QCOMPARE(interval->minimum(), 1.0);
    QCOMPARE(interval->maximum(), 5.0);
    QCOMPARE(interval->singleStep(), 0.1);
    QVERIFY(!host->ui.progressBarSlideshow->isTextVisible());
    QCOMPARE(host->ui.progressBarSlideshow->value(), 0);
    QVERIFY(!host->ui.buttonStartSlideshow->autoDefault());
    QVERIFY(host->ui.buttonSettings->isCheckable());
    QVERIFY(!host->ui.buttonRef->isCheckable());
    QCOMPARE(host->ui.buttonSettings->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(host->ui.buttonSettings->iconSize(), QSize(26, 26));
    // Read-only by interaction flags: selectable, never editable.
    QCOMPARE(host->ui.editDiagnosisDescription->textInteractionFlags(),
             Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TestMainWindowForm::fullscreen_host_is_empty_and_unpainted()
{
    QWidget *fullscreen = host->ui.widgetFullscreen;
    // The host has to start without content. layouts_data checks the same layout for its spacing
    // and margins.
    QCOMPARE(host->ui.fullscreen_layout->count(), 0);
    QCOMPARE(fullscreen->font().pointSize(), 8);
    // Its sheet's background rule names another object: the host itself
    // paints nothing, only scroll bars placed into it turn black.
    const auto rules = style_rules(fullscreen->styleSheet());
    // Each rule whose body holds rgb(0, 0, 0) must belong to a scroll bar or to
    // QWidget#fullscreen_widget. The host's object name is widgetFullscreen, so the second
    // selector does not match it. Renaming the host to fullscreen_widget would make the rule
    // apply.
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        if (it.value().contains("rgb(0, 0, 0)") && !it.key().startsWith("QScrollBar"))
            QCOMPARE(it.key(), QStringLiteral("QWidget#fullscreen_widget"));
    }
    // Passes when at least one of the two is off and fails when both are on.
    QVERIFY(!fullscreen->testAttribute(Qt::WA_StyledBackground) || !fullscreen->autoFillBackground());
    QVERIFY(rules.value("QScrollBar:vertical").contains("background-color: black;"));
}

void TestMainWindowForm::pictures_resolve()
{
    // Captures what stands between the brackets, such as :icons/icons/buttons/snap-white.png. The
    // leading colon sends the path to the Qt resources built into the program, not to the disk.
    const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    int checked = 0;
    for (QWidget *w : host->findChildren<QWidget *>()) {
        QStringList paths;
        auto it = url.globalMatch(w->styleSheet());
        while (it.hasNext())
            paths << it.next().captured(1);
        for (const QString &path : paths) {
            // Existence and loading are checked separately, so the failing check tells a missing
            // file from one that cannot be decoded as a picture. The message names the widget
            // whose sheet has the path.
            QVERIFY2(QFile::exists(path), qPrintable(w->objectName() + ": " + path));
            QVERIFY2(!QPixmap(path).isNull(), qPrintable(w->objectName() + ": " + path));
            ++checked;
        }
        // The labels whose names start with icon hold their picture as a pixmap of their own,
        // which the search for url() in the sheets would miss.
        if (auto *label = qobject_cast<QLabel *>(w); label && label->objectName().startsWith("icon"))
            QVERIFY2(!label->pixmap(Qt::ReturnByValue).isNull(), qPrintable(w->objectName()));
    }
    // Guards against a pass with nothing searched, as when the expression no longer matches. By
    // the strip table, the four atlas and compare strips bring 23 pictures each, 9 for filters, 4
    // for zoom, 8 for arrows and 2 for scale, so 92 in all, and the camera strip adds 36.
    QVERIFY(checked > 100);
    // Named one by one as well, because the loop picks labels by the start of their name and says
    // nothing about one that is not found.
    QVERIFY(!host->ui.iconCameraMessage->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!host->ui.iconSearchPatient->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!host->ui.iconSearchDiagnosis->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!host->ui.buttonRef->icon().isNull());
    // The settings button's own icon is the empty placeholder; its sheet puts
    // the gear in place.
    QVERIFY(QFile::exists(":/icons/icons/buttons/null_icon.png"));
    QVERIFY(style_rules(host->ui.buttonSettings->styleSheet())
                .value("QToolButton")
                .contains("qproperty-icon: url(:icons/icons/buttons/settings-gray.png);"));
}

void TestMainWindowForm::retranslation_sets_texts_only()
{
    // A form of its own, so that the changes below do not leak into the shared one. It is not
    // shown, since nothing here depends on a finished layout.
    FormHost form;
    // These lines move the form away from its starting state: page 3 and not 0, the gallery button
    // unchecked and not checked, the snap button disabled. If retranslateUi set any of them again,
    // the checks at the end would see it.
    form.ui.widgetPages->setCurrentIndex(3);
    form.ui.buttonGalleryImagesToCmp1->setChecked(false);
    form.ui.buttonCameraSnap->setEnabled(false);
    const QSize settings_size = form.ui.buttonSettings->minimumSize();

    TextCatcher catcher;
    // Installed around retranslateUi alone, so the contexts collected are those of this one call.
    // FormHost has no code that reacts to a language change, hence the direct call.
    QCoreApplication::installTranslator(&catcher);
    form.ui.retranslateUi(&form);
    QCoreApplication::removeTranslator(&catcher);

    // The context is the class name given in the designer file, and translation files are keyed by
    // it. A renamed form would lose its translations without an error, so the name is pinned here.
    QCOMPARE(catcher.contexts, QSet<QString>({QStringLiteral("MainWindow")}));
    // The prefix proves that the text was asked for again and is not left over from the
    // constructor.
    QCOMPARE(form.windowTitle(), QStringLiteral("T:Orvanta"));
    QCOMPARE(form.ui.buttonRef->text(), QStringLiteral("T:Справка"));
    QCOMPARE(form.ui.buttonDiagnosisImageFilter_G->toolTip(), QStringLiteral("T:Зеленый фильр"));
    QCOMPARE(form.ui.editSearchPatient->placeholderText(), QStringLiteral("T:Поиск пациентов..."));
    QCOMPARE(form.ui.labelAtlasCmpImageDate->text(), QStringLiteral("T:Дата создания снимка:"));
    // Empty texts stay empty; state and geometry are untouched.
    QVERIFY(form.ui.buttonCameraFullScreen->toolTip().isEmpty());
    QVERIFY(form.ui.labelCmpImage1Patient->text().isEmpty());
    // From here on the state set before the call is compared, to show that retranslation touched
    // texts and nothing of this.
    QCOMPARE(form.ui.widgetPages->currentIndex(), 3);
    QVERIFY(!form.ui.buttonGalleryImagesToCmp1->isChecked());
    QVERIFY(!form.ui.buttonCameraSnap->isEnabled());
    QCOMPARE(form.ui.buttonSettings->minimumSize(), settings_size);
}

void TestMainWindowForm::slots_bound_by_name()
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect_message);
    // The constructor sets up the form, binds the slots and thereby raises the warnings, so the
    // handler has to be in place around this one line.
    SlotProbe probe;
    qInstallMessageHandler(previous);

    // Setting up reports exactly the slots the form cannot bind, nothing else.
    QSet<QString> reported;
    // The word characters end at the opening bracket of the signature, so
    // on_tablePatients_resize() is captured as on_tablePatients_resize, the form used in
    // unbound_slots.
    const QRegularExpression unmatched(QStringLiteral("No matching signal for (\\w+)"));
    for (const QString &message : qAsConst(g_messages)) {
        const auto m = unmatched.match(message);
        // A message of another kind fails here with its own text, so the collected list cannot
        // hide an unrelated warning.
        QVERIFY2(m.hasMatch(), qPrintable(message));
        reported.insert(m.captured(1));
    }
    // Equal sets rule out two changes: a slot that stops binding is reported without being listed,
    // and a listed slot that begins to bind is missing from the report.
    QCOMPARE(reported, QSet<QString>(unbound_slots.begin(), unbound_slots.end()));

    // Every other on_<widget>_<signal> slot runs when its widget's signal
    // fires: the widget exists under that name and has that signal.
    const QMetaObject *meta = probe.metaObject();
    int bound = 0;
    // methodOffset skips what SlotProbe inherits, so the loop sees the methods declared in the
    // class itself.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod slot = meta->method(i);
        const QString name = QString::fromLatin1(slot.name());
        // The listed slots were dealt with by the comparison above; the other conditions keep the
        // loop to slots that follow the naming scheme.
        if (slot.methodType() != QMetaMethod::Slot || !name.startsWith("on_") || unbound_slots.contains(name))
            continue;
        // Cuts at the last underscore, because an object name may hold one too. In
        // on_buttonCameraFilter_R_clicked the last one is at 23, so mid(3, 20) gives
        // buttonCameraFilter_R, and what follows the underscore is clicked. Cutting at the first
        // one after the prefix would look for buttonCameraFilter.
        const int cut = name.lastIndexOf(QLatin1Char('_'));
        const QString object = name.mid(3, cut - 3);
        const QByteArray signal = name.mid(cut + 1).toLatin1();
        QList<QObject *> targets = probe.findChildren<QObject *>(object);
        // Two objects of the same name would leave it open which of them the slot is bound to.
        QVERIFY2(targets.size() == 1, qPrintable(name));
        QObject *target = targets.first();

        // The search below starts at method 0 and so includes inherited signals; clicked, for
        // instance, is declared in QAbstractButton and not in QToolButton.
        const QMetaObject *tm = target->metaObject();
        QMetaMethod emitter;
        for (int k = 0; k < tm->methodCount(); ++k) {
            const QMetaMethod m = tm->method(k);
            // The equal parameter count matters for signals with default arguments. The
            // meta-object lists clicked(bool) and clicked() as two methods, and a slot without
            // parameters has to be paired with the second.
            if (m.methodType() == QMetaMethod::Signal && m.name() == signal &&
                m.parameterCount() == slot.parameterCount() &&
                QMetaObject::checkConnectArgs(m.methodSignature(), slot.methodSignature()))
                emitter = m;
        }
        // emitter stays invalid when no signal of the target fits, which is how a slot named after
        // a signal that does not exist would show up.
        QVERIFY2(emitter.isValid(), qPrintable(name));

        // Fire the signal with default arguments of its parameter types.
        QList<QVariant> values;
        // Three places are enough, since the bound slots take one argument at most and the signal
        // was chosen with the same count. Unused places stay default-made, which invoke takes as
        // the end of the arguments.
        QGenericArgument args[3];
        // The values are all built before the next loop takes pointers into them, because a list
        // that still grows may move its elements.
        for (int p = 0; p < emitter.parameterCount(); ++p) {
            // The null pointer asks QVariant for a default value of the type: 0 for an int, false
            // for a bool, an empty string, or an invalid model index.
            values << QVariant(emitter.parameterType(p), nullptr);
        }
        for (int p = 0; p < values.size(); ++p)
            args[p] = QGenericArgument(emitter.parameterTypes().at(p).constData(), values[p].constData());
        // Emptied in each round, so a hit found below comes from this signal and not from an
        // earlier one.
        probe.hits.clear();
        // Invoking a signal emits it without simulating any input, so hidden and disabled widgets
        // emit as well and no widget has to be on the current page. Everything runs in one thread,
        // so the bound slot has run by the time invoke returns and hits can be read at once.
        QVERIFY(emitter.invoke(target, Qt::DirectConnection, args[0], args[1], args[2]));
        QVERIFY2(probe.hits.contains(name), qPrintable(name));
        ++bound;
    }
    // The number of slots in the first block of SlotProbe. It catches a loop that passes over
    // slots it should test, and it has to be changed when a slot is added to or removed from that
    // block.
    QCOMPARE(bound, 188);
}

// Creates the QApplication that widgets need and runs the test class. The moc output is included
// after it because Q_OBJECT is used in this .cpp file, by SlotProbe as well as by the test class.
QTEST_MAIN(TestMainWindowForm)
#include "test_mainwindow_form.moc"
