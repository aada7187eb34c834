#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "camera_page.h"
#include "patients_page.h"
#include "photo_page.h"
#include "atlas_page.h"
#include "comparison_page.h"
#include "drive_page.h"
#include "negatoscope_page.h"

// Each page is made from the one form and given what it needs; the window
// joins the pages to the workers and to each other here.

void MainWindow::create_camera_page()
{
    customize_pageCamera();
}



void MainWindow::create_photo_page()
{
    customize_pagePhoto();
}



void MainWindow::create_patients_page()
{
    customize_pagePatients();
}



void MainWindow::create_atlas_page()
{
    customize_pageAtlas();
}



void MainWindow::create_comparison_page()
{
    customize_pageCompare();
}



void MainWindow::create_drive_page()
{
    customize_pageUsb();
}



void MainWindow::create_negatoscope_page()
{
    customize_pageNegatoscope();
}



void MainWindow::delete_pages()
{
    // Before the workers go: a page may still hold requests of theirs.

    delete negatoscope_page_;
    negatoscope_page_ = nullptr;

    delete drive_page_;
    drive_page_ = nullptr;

    delete comparison_page_;
    comparison_page_ = nullptr;

    delete atlas_page_;
    atlas_page_ = nullptr;

    delete patients_page_;
    patients_page_ = nullptr;

    delete photo_page_;
    photo_page_ = nullptr;

    delete camera_page_;
    camera_page_ = nullptr;
}
