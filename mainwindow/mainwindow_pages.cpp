#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "camera_page.h"
#include "patients_page.h"
#include "photo_page.h"
#include "atlas_page.h"
#include "comparison_page.h"
#include "drive_page.h"
#include "negatoscope_page.h"

#include "add_atlas_record.h"
#include "connection_check.h"
#include "non_hierarchical_proxy_model.h"
#include "settings_menu.h"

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
    recent_media_flat_model = new NonHierarchicalProxyModel(this);
    recent_media_flat_model->setSourceModel(recent_media_model);
    const auto chosen_study = [this]() -> std::optional<QPair<int, int>> {
        if (!ui->tableActs->selectionModel() || !ui->tableActs->currentIndex().isValid())
            return std::nullopt;
        const QAbstractItemModel *studies = ui->tableActs->model();
        const int row = ui->tableActs->currentIndex().row();
        return qMakePair(studies->index(row, 0).data().toInt(), studies->index(row, 1).data().toInt());
    };
    atlas_page_ = new AtlasPage(ui, this, atlas_dialog, compare_dialog, pane_hold(&left_pane_held),
                                pane_hold(&right_pane_held), comparison_sources(), chosen_study, key_dispatch, this);
    atlas_page_->set_row_record(&MainWindow::table_row_record);
    atlas_page_->use_atlas_group(settings_menu_->first_atlas_group());
    atlas_page_->connect_database(db_worker);
    atlas_cmp_pane = atlas_page_->atlas_cmp_image_pane();
    atlas_cmp_source.list = atlas_page_->comparison_list();
    bool ok = true;
    ok &= bool(connect(atlas_page_, &AtlasPage::toast_requested, this, &MainWindow::toast));
    ok &= bool(connect(atlas_page_, &AtlasPage::add_new_gallery_image_requested, this,
                       &MainWindow::on_buttonAddNewGalleryImage_clicked));
    ok &= bool(connect(atlas_dialog, &add_atlas_record::send_data_to_add_record_atlas, atlas_page_,
                       &AtlasPage::on_recordAtlas_add));
    ok &= bool(connect(atlas_dialog, &add_atlas_record::send_data_to_edit_record_atlas, atlas_page_,
                       &AtlasPage::on_recordAtlas_edit));
    check_connected(ok, Q_FUNC_INFO);
}



void MainWindow::create_comparison_page()
{
    comparison_page_ = new ComparisonPage(ui, compare_dialog, pane_hold(&left_pane_held), pane_hold(&right_pane_held),
                                          comparison_sources(), key_dispatch, this);
    cmp1_pane = comparison_page_->cmp_image1_pane();
    cmp2_pane = comparison_page_->cmp_image2_pane();
    cmp1_source.list = comparison_page_->first_list();
    cmp2_source.list = comparison_page_->second_list();
    check_connected(connect(comparison_page_, &ComparisonPage::add_new_gallery_image_requested, this,
                            &MainWindow::on_buttonAddNewGalleryImage_clicked),
                    Q_FUNC_INFO);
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
