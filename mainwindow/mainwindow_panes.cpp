// The five picture panes of the library pages, each an ImageViewerPane over
// the widgets the form gives it, and the window's named entries into them
// that the hot keys, the voice commands and the picture loaders call; also
// the panes' part of the press-and-hold repeat.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "clicked_graphics_scene.h"
#include "image_viewer_pane.h"

#define PANE_WIDGETS(View, Buttons, Slider, Scale, Toolbar, Gate)                                                   \
    ImageViewerPaneWidgets                                                                                         \
    {                                                                                                              \
        ui->View, ui->Buttons##ZoomIn, ui->Buttons##ZoomOut, ui->Buttons##MoveUp, ui->Buttons##MoveDown,         \
            ui->Buttons##MoveLeft, ui->Buttons##MoveRight, ui->Buttons##Filter_R, ui->Buttons##Filter_G,          \
            ui->Buttons##Filter_B, ui->Slider, ui->Scale, ui->Toolbar, ui->Gate                                   \
    }

void MainWindow::create_image_panes()
{
    const PaneHoldState shared{&hold_timer, &hold_step, &hold_action, nullptr};
    PaneHoldState left = shared;
    left.held = &left_pane_held;
    PaneHoldState right = shared;
    right.held = &right_pane_held;

    diagnosis_pane = new ImageViewerPane(PANE_WIDGETS(viewDiagnosisImage, buttonDiagnosisImage,
                                                      sliderRedFilterDiagnosisImage, buttonDiagnosisImageScale,
                                                      widgetDiagnosisImageToolbar, tableAtlas),
                                         left, {}, this);
    atlas_cmp_pane = new ImageViewerPane(PANE_WIDGETS(viewAtlasCmpImage, buttonAtlasCmpImage,
                                                      sliderRedFilterAtlasCmpImage, buttonAtlasCmpImageScale,
                                                      widgetAtlasCmpImageToolbar, listAtlasCmpImages),
                                         right, {}, this);
    cmp1_pane = new ImageViewerPane(PANE_WIDGETS(viewCmpImage1, buttonCmpImage1, sliderRedFilterCmpImage1,
                                                 buttonCmpImage1Scale, widgetCmpImage1Toolbar, listCmpImages1),
                                    left, {}, this);
    ImageViewerPaneOptions translated;
    translated.translated_menu = true;
    cmp2_pane = new ImageViewerPane(PANE_WIDGETS(viewCmpImage2, buttonCmpImage2, sliderRedFilterCmpImage2,
                                                 buttonCmpImage2Scale, widgetCmpImage2Toolbar, listCmpImages2),
                                    right, translated, this);
}

#undef PANE_WIDGETS

void MainWindow::step_held_panes(int page)
{
    switch (page) {
    case 2:
        gallery_pane->step(hold_action, hold_step);
        break;
    case 3:
        if (left_pane_held)
            diagnosis_pane->step(hold_action, hold_step);
        if (right_pane_held)
            atlas_cmp_pane->step(hold_action, hold_step);
        break;
    case 4:
        if (left_pane_held)
            cmp1_pane->step(hold_action, hold_step);
        if (right_pane_held)
            cmp2_pane->step(hold_action, hold_step);
        break;
    case 6:
        // The drive page's picture is alone on its page, like the photo page's.
        if (usb_pane)
            usb_pane->step(hold_action, hold_step);
        break;
    default:
        break;
    }
}

void MainWindow::gallery_image_inbounds()
{
    gallery_pane->fit_window();
}

void MainWindow::diagnosis_cmp_images_inbounds()
{
    diagnosis_pane->fit_window();
    atlas_cmp_pane->fit_window();
}

void MainWindow::cmpImage1_cmpImage2_inbounds()
{
    cmp1_pane->fit_window();
    cmp2_pane->fit_window();
}

void MainWindow::on_atlasImages_fitWindow()
{
    atlas_cmp_pane->fit_window();
    diagnosis_pane->fit_window();
}

// galleryImage
void MainWindow::zoom_in_gallery_image() { gallery_pane->key_zoom_in(); }
void MainWindow::zoom_out_gallery_image() { gallery_pane->key_zoom_out(); }
void MainWindow::move_up_gallery_image() { gallery_pane->key_move_up(); }
void MainWindow::move_down_gallery_image() { gallery_pane->key_move_down(); }
void MainWindow::move_left_gallery_image() { gallery_pane->key_move_left(); }
void MainWindow::move_right_gallery_image() { gallery_pane->key_move_right(); }
void MainWindow::green_filter_on_gallery_image() { gallery_pane->key_green_filter(); }
void MainWindow::on_action_galleryImageFitWindow_triggered() { gallery_pane->fit_window(); }

// diagnosisImage
void MainWindow::zoom_in_atlas_diagnosis_image() { diagnosis_pane->key_zoom_in(); }
void MainWindow::zoom_out_atlas_diagnosis_image() { diagnosis_pane->key_zoom_out(); }
void MainWindow::move_up_diagnosis_image() { diagnosis_pane->key_move_up(); }
void MainWindow::move_down_diagnosis_image() { diagnosis_pane->key_move_down(); }
void MainWindow::move_left_diagnosis_image() { diagnosis_pane->key_move_left(); }
void MainWindow::move_right_diagnosis_image() { diagnosis_pane->key_move_right(); }
void MainWindow::green_filter_on_atlasDiagnosisImage() { diagnosis_pane->key_green_filter(); }

// atlasCmpImage
void MainWindow::zoom_in_atlas_cmp_image() { atlas_cmp_pane->key_zoom_in(); }
void MainWindow::zoom_out_atlas_cmp_image() { atlas_cmp_pane->key_zoom_out(); }
void MainWindow::move_up_atlas_cmp_image() { atlas_cmp_pane->key_move_up(); }
void MainWindow::move_down_atlas_cmp_image() { atlas_cmp_pane->key_move_down(); }
void MainWindow::move_left_atlas_cmp_image() { atlas_cmp_pane->key_move_left(); }
void MainWindow::move_right_atlas_cmp_image() { atlas_cmp_pane->key_move_right(); }
void MainWindow::green_filter_on_atlasCmpImage() { atlas_cmp_pane->key_green_filter(); }

// cmpImage1
void MainWindow::zoom_in_cmpImage1() { cmp1_pane->key_zoom_in(); }
void MainWindow::zoom_out_cmpImage1() { cmp1_pane->key_zoom_out(); }
void MainWindow::move_up_cmpImage1() { cmp1_pane->key_move_up(); }
void MainWindow::move_down_cmpImage1() { cmp1_pane->key_move_down(); }
void MainWindow::move_left_cmpImage1() { cmp1_pane->key_move_left(); }
void MainWindow::move_right_cmpImage1() { cmp1_pane->key_move_right(); }
void MainWindow::green_filter_on_cmpImage1() { cmp1_pane->key_green_filter(); }

// cmpImage2
void MainWindow::zoom_in_cmpImage2() { cmp2_pane->key_zoom_in(); }
void MainWindow::zoom_out_cmpImage2() { cmp2_pane->key_zoom_out(); }
void MainWindow::move_up_cmpImage2() { cmp2_pane->key_move_up(); }
void MainWindow::move_down_cmpImage2() { cmp2_pane->key_move_down(); }
void MainWindow::move_left_cmpImage2() { cmp2_pane->key_move_left(); }
void MainWindow::move_right_cmpImage2() { cmp2_pane->key_move_right(); }
void MainWindow::green_filter_on_cmpImage2() { cmp2_pane->key_green_filter(); }
