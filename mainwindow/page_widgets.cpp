/*
 * Copies widget pointers out of the window's one form into a separate Widgets struct for each
 * page. Only pointers are copied: the widgets stay with their Qt parents, so a struct must not
 * outlive their use. The form has to be set up first, since before that its pointers lead to no
 * widgets. Some structs are filled by field name and some by position; for the latter the order
 * here must follow the order of the fields.
 */
#include "page_widgets.h"

#include "pane_widgets.h"
#include "ui_mainwindow.h"

namespace page_widgets {

CameraPage::Widgets camera(const Ui::MainWindow &form)
{
    // Filled by field name, so the order of these lines is free, but a new widget field in the
    // struct needs its own line here or it gets nothing from the form.
    CameraPage::Widgets w;
    w.pageCamera = form.pageCamera;
    w.cameraLayout = form.cameraLayout;
    w.widgetCameraToolbar = form.widgetCameraToolbar;
    w.widgetNormalScreen = form.widgetNormalScreen;
    w.widgetCameraMessage = form.widgetCameraMessage;
    w.treeRecentMedia = form.treeRecentMedia;
    w.buttonCameraSnap = form.buttonCameraSnap;
    w.buttonStartSnapSeries = form.buttonStartSnapSeries;
    w.buttonVideoGrab = form.buttonVideoGrab;
    w.buttonCameraFreeze = form.buttonCameraFreeze;
    // The filter buttons differ by one letter, and both sides of a line must carry the same one: a
    // crossed pair of like-typed buttons still compiles.
    w.buttonCameraFilter_R = form.buttonCameraFilter_R;
    w.buttonCameraFilter_G = form.buttonCameraFilter_G;
    w.buttonCameraFilter_B = form.buttonCameraFilter_B;
    w.sliderRedFilterCamera = form.sliderRedFilterCamera;
    w.buttonCameraZoomIn = form.buttonCameraZoomIn;
    w.buttonCameraZoomOut = form.buttonCameraZoomOut;
    w.buttonCameraMoveUp = form.buttonCameraMoveUp;
    w.buttonCameraMoveDown = form.buttonCameraMoveDown;
    w.buttonCameraMoveLeft = form.buttonCameraMoveLeft;
    w.buttonCameraMoveRight = form.buttonCameraMoveRight;
    w.buttonCameraFullScreen = form.buttonCameraFullScreen;
    return w;
}

PhotoPage::Widgets photo(const Ui::MainWindow &form)
{
    PhotoPage::Widgets w;
    w.widgetGalleryToolbar = form.widgetGalleryToolbar;
    w.buttonAddNewGalleryImage = form.buttonAddNewGalleryImage;
    w.buttonRefreshGalleryImages = form.buttonRefreshGalleryImages;
    w.buttonDeleteCheckedGalleryImages = form.buttonDeleteCheckedGalleryImages;
    w.buttonDeleteAllGalleryImages = form.buttonDeleteAllGalleryImages;
    w.treeGalleryMultimedia = form.treeGalleryMultimedia;
    w.labelGalleryImageName = form.labelGalleryImageName;
    w.widgetGalleryImage = form.widgetGalleryImage;
    w.viewGalleryImage = form.viewGalleryImage;
    w.widgetGalleryImageToolbar = form.widgetGalleryImageToolbar;
    w.buttonPhotoZoomIn = form.buttonPhotoZoomIn;
    w.buttonPhotoZoomOut = form.buttonPhotoZoomOut;
    w.buttonPhotoMoveUp = form.buttonPhotoMoveUp;
    w.buttonPhotoMoveDown = form.buttonPhotoMoveDown;
    w.buttonPhotoMoveLeft = form.buttonPhotoMoveLeft;
    w.buttonPhotoMoveRight = form.buttonPhotoMoveRight;
    w.buttonPhotoFilter_R = form.buttonPhotoFilter_R;
    w.buttonPhotoFilter_G = form.buttonPhotoFilter_G;
    w.buttonPhotoFilter_B = form.buttonPhotoFilter_B;
    w.sliderRedFilterPhoto = form.sliderRedFilterPhoto;
    w.buttonGalleryImageScale = form.buttonGalleryImageScale;
    w.buttonEditGalleryImage = form.buttonEditGalleryImage;
    w.buttonImageMeasure = form.buttonImageMeasure;
    w.spinBoxSlideshowInterval = form.spinBoxSlideshowInterval;
    w.buttonStartSlideshow = form.buttonStartSlideshow;
    w.progressBarSlideshow = form.progressBarSlideshow;
    return w;
}

PatientsPage::Widgets patients(const Ui::MainWindow &form)
{
    // One struct serves two tables: the patients with their search, and the acts with the label
    // about the patient.
    PatientsPage::Widgets w;
    w.widgetPatients = form.widgetPatients;
    w.tablePatients = form.tablePatients;
    w.editSearchPatient = form.editSearchPatient;
    w.buttonMenuSearchPatient = form.buttonMenuSearchPatient;
    w.buttonAddPatient = form.buttonAddPatient;
    w.buttonUpdatePatientsTable = form.buttonUpdatePatientsTable;
    w.widgetActs = form.widgetActs;
    w.labelPatientInfo = form.labelPatientInfo;
    w.tableActs = form.tableActs;
    w.buttonAddAct = form.buttonAddAct;
    w.buttonUpdateActsTable = form.buttonUpdateActsTable;
    return w;
}

// The form's widgets of the atlas page.
AtlasPage::Widgets atlas(const Ui::MainWindow &form)
{
    // The macro below is given bare member names, so it can reach the widgets only through a name
    // in scope here; renaming ui or form may break it.
    const Ui::MainWindow *ui = &form;
    // Filled by position: two panes, the comparison list with its buttons and labels, then single
    // widgets. Neighbours of one type, such as buttonDiagnosisGoLeft and buttonDiagnosisGoRight,
    // can be swapped without a compile error, so change this list together with the struct.
    // tableAtlas and listAtlasCmpImages each stand here twice, once in a pane and once outside it,
    // and both places must name the same widget.
    return {PANE_WIDGETS(viewDiagnosisImage, buttonDiagnosisImage, sliderRedFilterDiagnosisImage,
                         buttonDiagnosisImageScale, widgetDiagnosisImageToolbar, tableAtlas),
            PANE_WIDGETS(viewAtlasCmpImage, buttonAtlasCmpImage, sliderRedFilterAtlasCmpImage,
                         buttonAtlasCmpImageScale, widgetAtlasCmpImageToolbar, listAtlasCmpImages),
            {ui->listAtlasCmpImages, ui->buttonGalleryImagesToAtlasCmp, ui->buttonActImagesToAtlasCmp,
             ui->buttonAddAtlasCmpImage, ui->labelAtlasCmpImageMessage, ui->labelAtlasCmpImageName,
             ui->labelAtlasCmpImageDate, ui->labelAtlasCmpImagePatient, ui->buttonAtlasCmpImageGoLeft,
             ui->buttonAtlasCmpImageGoRight},
            ui->tableAtlas,
            ui->editSearchDiagnosis,
            ui->editDiagnosisDescription,
            ui->labelDiagnosisImageName,
            ui->buttonDiagnosisGoLeft,
            ui->buttonDiagnosisGoRight,
            ui->buttonAddDiagnosis,
            ui->buttonUpdateAtlasTable,
            ui->buttonCompareImages};
}

// The form's widgets of the comparison page.
ComparisonPage::Widgets comparison(const Ui::MainWindow &form)
{
    const Ui::MainWindow *ui = &form;
    // The two sides are built alike and told apart by the 1 or 2 in the names. listCmpImages1 ties
    // the first pane to the first list group and listCmpImages2 the second, so a 1 left in a
    // second group would join both sides to one widget. The 2 in buttonCompareImages2 marks no
    // side: the atlas page takes buttonCompareImages.
    return {PANE_WIDGETS(viewCmpImage1, buttonCmpImage1, sliderRedFilterCmpImage1, buttonCmpImage1Scale,
                         widgetCmpImage1Toolbar, listCmpImages1),
            PANE_WIDGETS(viewCmpImage2, buttonCmpImage2, sliderRedFilterCmpImage2, buttonCmpImage2Scale,
                         widgetCmpImage2Toolbar, listCmpImages2),
            {ui->listCmpImages1, ui->buttonGalleryImagesToCmp1, ui->buttonActImagesToCmp1, ui->buttonAddCmpImage1,
             ui->labelCmpImage1Message, ui->labelCmpImage1Name, ui->labelCmpImage1Date, ui->labelCmpImage1Patient,
             ui->buttonCmpImage1GoLeft, ui->buttonCmpImage1GoRight},
            {ui->listCmpImages2, ui->buttonGalleryImagesToCmp2, ui->buttonActImagesToCmp2, ui->buttonAddCmpImage2,
             ui->labelCmpImage2Message, ui->labelCmpImage2Name, ui->labelCmpImage2Date, ui->labelCmpImage2Patient,
             ui->buttonCmpImage2GoLeft, ui->buttonCmpImage2GoRight},
            ui->buttonCompareImages2};
}

DrivePage::Widgets drive(const Ui::MainWindow &form)
{
    DrivePage::Widgets w;
    w.comboBoxUsbDrives = form.comboBoxUsbDrives;
    w.usbImageTree = form.usbImageTree;
    w.viewGalleryImageUsb = form.viewGalleryImageUsb;
    w.buttonZoomInUsb = form.buttonZoomInUsb;
    w.buttonZoomOutUsb = form.buttonZoomOutUsb;
    w.buttonMoveUpUsb = form.buttonMoveUpUsb;
    // The one direction button here without Move in its name, so a search for that word misses it.
    w.buttonDownUsb = form.buttonDownUsb;
    w.buttonMoveLeftUsb = form.buttonMoveLeftUsb;
    w.buttonMoveRightUsb = form.buttonMoveRightUsb;
    w.buttonGalleryUsb = form.buttonGalleryUsb;
    w.buttonEditGalleryUsb = form.buttonEditGalleryUsb;
    w.buttonMeasureUsb = form.buttonMeasureUsb;
    w.buttonFilterRUsb = form.buttonFilterRUsb;
    w.buttonFilterGUsb = form.buttonFilterGUsb;
    w.buttonFilterBUsb = form.buttonFilterBUsb;
    w.sliderRedFilterUsb = form.sliderRedFilterUsb;
    return w;
}

NegatoscopePage::Widgets negatoscope(const Ui::MainWindow &form)
{
    // By position again: the page first, then its white view. The form spells the page
    // pageNegotoscope, unlike the view.
    return {form.pageNegotoscope, form.viewNegatoscopeWhiteImage};
}

} // namespace page_widgets
