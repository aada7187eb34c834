// The library views of the window: the patients and studies tables, the
// atlas list and the gallery, filled through the database worker. The
// models the views show live in this thread; the worker builds their rows
// and hands them over with its answers.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "atlas_sort_filter_proxy_model.h"
#include "database_media_types.h"
#include "elided_label.h"
#include "globals.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "non_hierarchical_proxy_model.h"
#include "patient_sort_filter_proxy_model.h"
#include "pop_up_widget.h"
#include "slider_images.h"
#include "studies_table_model.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace {

const QString no_image_path = QStringLiteral(":/icons/icons/no_image.jpeg");
const QString patient_label_prefix = QStringLiteral("Пациент: ");

// Views and labels of the panes that show a fetched picture, by target.
struct pane
{
    QGraphicsView *view;
    ElidedLabel *name;
};

void show_picture(QGraphicsView *view, const QImage &picture)
{
    QGraphicsScene *scene = view->scene();
    scene->clear();
    scene->addPixmap(QPixmap::fromImage(picture));
    scene->setSceneRect(0, 0, picture.width(), picture.height());
    view->fitInView(scene->sceneRect(), Qt::KeepAspectRatio);
    view->update();
}

int rounded(double value)
{
    return int(value + 0.5);
}

} // namespace

namespace {

void give_scene(QGraphicsView *view)
{
    // Each picture pane draws into a scene of its own.
    if (!view->scene())
        view->setScene(new QGraphicsScene(view));
}

} // namespace

void MainWindow::customize_pagePhoto()
{
    give_scene(ui->viewGalleryImage);

    // Gallery of the photo page: every kind of item, oldest first.
    gallery_proxy = new HierarchicalListSortFilterProxyModel;
    gallery_proxy->setParent(this);
    gallery_proxy->show_videos = true;
    gallery_proxy->setSourceModel(recent_media_model);
    gallery_proxy->sort(0, Qt::AscendingOrder);
    ui->treeGalleryMultimedia->setModel(gallery_proxy);
    connect(ui->treeGalleryMultimedia->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { show_gallery_item(current); });

    gallery_delegate = new HierarchicalListItemDelegate(this);
    gallery_delegate->show_check_boxes = true;
    const QSize icon = ui->treeGalleryMultimedia->iconSize();
    gallery_delegate->top_item_size = QSize(rounded(icon.width() * 0.95), rounded(icon.height() * 0.95));
    gallery_delegate->top_margins = QSize(12, 12);
    gallery_delegate->child_item_size = QSize(rounded(gallery_delegate->top_item_size.width() * 0.8),
                                              rounded(gallery_delegate->top_item_size.height() * 0.8));
    gallery_delegate->child_margins = QSize(12, 12);
    ui->treeGalleryMultimedia->setItemDelegate(gallery_delegate);

    // Recent strip of the camera page: what the camera made since start,
    // newest first.
    camera_media_proxy = new HierarchicalListSortFilterProxyModel;
    camera_media_proxy->setParent(this);
    camera_media_proxy->show_videos = true;
    camera_media_proxy->only_new_items = true;
    camera_media_proxy->setSourceModel(recent_media_model);
    camera_media_proxy->sort(0, Qt::DescendingOrder);
    ui->treeRecentMedia->setModel(camera_media_proxy);
}

void MainWindow::customize_pagePatients()
{
    // The chosen patient's pictures, flat, and those of the chosen study.
    patient_media_flat_model = new NonHierarchicalProxyModel(this);
    patient_media_flat_model->setSourceModel(patient_media_model);
    for (HierarchicalListSortFilterProxyModel **filter : {&patient_images_filter, &act_images_filter}) {
        *filter = new HierarchicalListSortFilterProxyModel;
        (*filter)->setParent(this);
        (*filter)->only_expanded_series = true;
        (*filter)->source_is_flat = true;
        (*filter)->setSourceModel(patient_media_flat_model);
    }
    act_images_filter->filter_by_act = true;

    // The two sliding strips under the tables: the patient's pictures and
    // those of the chosen study.
    patient_images_panel_ = new slider_images(ui->widgetPatients);
    ui->widgetPatients->layout()->addWidget(patient_images_panel_);
    act_images_panel_ = new slider_images(ui->widgetActs);
    ui->widgetActs->layout()->addWidget(act_images_panel_);
}

void MainWindow::customize_pageAtlas()
{
    give_scene(ui->viewDiagnosisImage);
    give_scene(ui->viewAtlasCmpImage);
}

void MainWindow::customize_pageCompare()
{
    give_scene(ui->viewCmpImage1);
    give_scene(ui->viewCmpImage2);
}

void MainWindow::customize_pageUsb()
{
    connect(this, &MainWindow::usbDrivePlugUnplug, this, &MainWindow::updateUsbDrives);
    updateUsbDrives();
}

QGraphicsScene *MainWindow::pane_scene(database::TargetName target) const
{
    switch (target) {
    case database::gallery_view:
        return ui->viewGalleryImage->scene();
    case database::atlas_page:
        return ui->viewAtlasCmpImage->scene();
    case database::compare_first:
        return ui->viewCmpImage1->scene();
    case database::compare_second:
        return ui->viewCmpImage2->scene();
    default:
        return nullptr;
    }
}

void MainWindow::toast(const QString &text)
{
    if (!popup_widget)
        return;
    popup_widget->setPopupText(text);
    popup_widget->show();
}

// ---- gallery ------------------------------------------------------------------

void MainWindow::update_media_data()
{
    if (fetches_in_flight.contains(database::gallery_view)) {
        // The worker still reads an item of these rows.
        media_refill_wanted = true;
        return;
    }
    // The items go with the rows; the answers of a fill still on its way
    // land in the emptied model.
    recent_media_model->removeRows(0, recent_media_model->rowCount());
    serie_roots.clear(); // the roots went with the rows
    fetched_items.remove(database::gallery_view);
    ui->viewGalleryImage->scene()->clear();
    ui->labelGalleryImageName->setText(QString());
    emit filling_recent_media_data(recent_media_model, 500, 250);
}

void MainWindow::on_recent_media_data_filled()
{
    if (recent_media_model->rowCount() == 0)
        return;
    gallery_proxy->invalidate();
    camera_media_proxy->invalidate();
    const int last = gallery_proxy->rowCount() - 1;
    if (last >= 0)
        ui->treeGalleryMultimedia->setCurrentIndex(gallery_proxy->index(last, 0));
}

void MainWindow::show_gallery_item(const QModelIndex &current)
{
    const QModelIndex source = gallery_proxy->mapToSource(current);
    auto *item = dynamic_cast<DataPreviewItem *>(recent_media_model->itemFromIndex(source));
    if (!item)
        return;
    if (item->type() == 1003)
        return; // videos play outside
    if (fetches_in_flight.contains(database::gallery_view)) {
        wanted_gallery_index = current;
        return;
    }
    fetched_items[database::gallery_view] = item;
    QImage *buffer = fetch_buffer(database::gallery_view);
    if (item->type() == 1001 && item->stored_in_db) {
        fetches_in_flight.insert(database::gallery_view);
        emit getting_img(item, buffer, database::gallery_view);
        return;
    }
    if (item->type() == 1002 && item->hasChildren()) {
        fetches_in_flight.insert(database::gallery_view);
        emit getting_combined_serie_img(item, buffer, database::gallery_view);
        return;
    }
    if (item->file_path.isEmpty() || !buffer->load(item->file_path))
        buffer->load(no_image_path);
    show_fetched_image(database::gallery_view);
}

void MainWindow::on_get_img_res(bool result, database::TargetName target)
{
    // Other receivers of the same answer handle the other targets.
    if (target != database::gallery_view && target != database::atlas_page && target != database::compare_first &&
        target != database::compare_second)
        return;
    fetches_in_flight.remove(target);
    if (target == database::gallery_view) {
        if (media_refill_wanted) {
            media_refill_wanted = false;
            wanted_gallery_index = QModelIndex();
            update_media_data();
            return;
        }
        if (wanted_gallery_index.isValid()) {
            // Only the latest choice is worth a picture.
            const QModelIndex next = wanted_gallery_index;
            wanted_gallery_index = QModelIndex();
            show_gallery_item(next);
            return;
        }
        if (!ui->treeGalleryMultimedia->currentIndex().isValid())
            return; // the gallery moved on
    }
    QImage *buffer = fetch_buffer(target);
    if (!result || buffer->isNull())
        buffer->load(no_image_path);
    show_fetched_image(target);
}

void MainWindow::show_fetched_image(database::TargetName target)
{
    pane shown{nullptr, nullptr};
    switch (target) {
    case database::gallery_view:
        shown = {ui->viewGalleryImage, ui->labelGalleryImageName};
        break;
    case database::atlas_page:
        shown = {ui->viewAtlasCmpImage, ui->labelAtlasCmpImageName};
        break;
    case database::compare_first:
        shown = {ui->viewCmpImage1, ui->labelCmpImage1Name};
        break;
    case database::compare_second:
        shown = {ui->viewCmpImage2, ui->labelCmpImage2Name};
        break;
    default:
        return;
    }
    show_picture(shown.view, fetched_images.value(target));
    const DataPreviewItem *item = fetched_items.value(target);
    shown.name->setText(item ? item->text() : QString());
}

void MainWindow::set_current_serie_id(int serie_id)
{
    current_serie = serie_id;
}

// ---- patients -----------------------------------------------------------------

void MainWindow::update_tablePatients()
{
    ui->tablePatients->setModel(nullptr);
    delete patients_filter_model;
    patients_filter_model = nullptr;
    emit filling_table_patients();
}

void MainWindow::on_tablePatients_fill(bool result, PatientsTableModel *table_model)
{
    Q_UNUSED(result) // a failed fill answers an empty model
    if (!table_model)
        return;
    if (patients_table_model && patients_table_model != table_model) {
        // A change still queued at the worker may name the old model, so it
        // stays until the window goes; only its rows are let go.
        ui->tablePatients->setModel(nullptr);
        delete patients_filter_model;
        patients_filter_model = nullptr;
        patients_table_model->set_rows({});
    }
    table_model->setParent(this);
    patients_table_model = table_model;
    delete patients_filter_model;
    patients_filter_model = new PatientSortFilterProxyModel(this);
    patients_filter_model->setSourceModel(patients_table_model);
    patients_filter_model->setFilterText(ui->editSearchPatient->text());
    ui->tablePatients->setModel(patients_filter_model);

    QTableView *table = ui->tablePatients;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column : {5, 8, 9, 10, 11})
        table->setColumnHidden(column, true);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { choose_patient(current); });
    choose_patient(table->currentIndex());
}

void MainWindow::choose_patient(const QModelIndex &current)
{
    ui->labelPatientInfo->setText(patient_label_prefix);
    ui->buttonAddAct->setEnabled(false);
    ui->tableActs->setModel(nullptr);
    patient_media_model->removeRows(0, patient_media_model->rowCount());
    if (!current.isValid() || !patients_filter_model || ui->tablePatients->isRowHidden(current.row()))
        return;
    const int row = current.row();
    const auto cell = [this, row](int column) {
        return patients_filter_model->index(row, column).data(Qt::DisplayRole).toString();
    };
    ui->labelPatientInfo->setText(patient_label_prefix + cell(3) + QLatin1Char(' ') + cell(2) + QLatin1Char(' ') +
                                  cell(4));
    ui->buttonAddAct->setEnabled(true);
    update_patient_media();
    update_tableActs();
}

void MainWindow::update_patient_media()
{
    patient_media_model->removeRows(0, patient_media_model->rowCount());
    const QModelIndex current = ui->tablePatients->currentIndex();
    if (!patients_filter_model || !current.isValid())
        return;
    const int id = patients_filter_model->index(current.row(), 0).data().toInt();
    const int src = patients_filter_model->index(current.row(), 1).data().toInt();
    emit filling_patient_media_data(patient_media_model, id, src);
}

void MainWindow::on_patient_media_data_filled(bool result)
{
    Q_UNUSED(result) // a failure was reported by the worker
    patient_images_filter->invalidate();
    act_images_filter->invalidate();
}

void MainWindow::on_patient_addSucceed()
{
    choose_patient(ui->tablePatients->currentIndex());
    toast(tr("Новый пациент добавлен в базу"));
}

void MainWindow::on_patient_editSucceed()
{
    choose_patient(ui->tablePatients->currentIndex());
    toast(tr("Данные пациента были обновлены"));
}

void MainWindow::on_patient_deleteSucceed()
{
    // The worker has taken the row out of the model already.
    patient_media_model->removeRows(0, patient_media_model->rowCount());
    toast(tr("Данные пациента были удалены"));
    ui->tablePatients->clearSelection();
    ui->tablePatients->setCurrentIndex(QModelIndex());
    ui->labelPatientInfo->setText(patient_label_prefix);
    ui->buttonAddAct->setEnabled(false);
    ui->tableActs->setModel(nullptr);
    update_media_data();
}

// ---- studies ------------------------------------------------------------------

void MainWindow::update_tableActs()
{
    const QModelIndex current = ui->tablePatients->currentIndex();
    if (!patients_filter_model || !current.isValid())
        return;
    const QString id = patients_filter_model->index(current.row(), 0).data().toString();
    const QString src = patients_filter_model->index(current.row(), 1).data().toString();
    ui->tableActs->setModel(nullptr);
    delete acts_table_model;
    acts_table_model = nullptr;
    emit filling_table_acts(QString::number(current_act_type), id, src);
}

void MainWindow::on_tableActs_fill(bool result, StudiesTableModel *new_model)
{
    if (!new_model)
        return;
    if (!result) {
        delete new_model; // the table stays empty
        return;
    }
    ui->tableActs->setModel(nullptr);
    delete acts_table_model;
    new_model->setParent(this);
    acts_table_model = new_model;
    QTableView *table = ui->tableActs;
    table->setModel(acts_table_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int column = 4; column <= 13; ++column)
        table->setColumnHidden(column, true);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid() || !acts_table_model)
                    return;
                act_images_filter->filter_act_id = acts_table_model->index(current.row(), 0).data().toInt();
                act_images_filter->filter_act_src = acts_table_model->index(current.row(), 1).data().toInt();
                act_images_filter->invalidate();
            });
}

void MainWindow::on_act_deleteSucceed()
{
    toast(tr("Исследование было удалено"));
    update_patient_media();
    update_tableActs();
}

// ---- atlas --------------------------------------------------------------------

void MainWindow::update_tableAtlas()
{
    ui->tableAtlas->setModel(nullptr);
    delete atlas_filter_model;
    atlas_filter_model = nullptr;
    // A record that could not be read answers nothing; a refresh lets the
    // page ask again.
    atlas_illustration_in_flight = false;
    wanted_atlas_index = QModelIndex();
    emit filling_table_atlas();
}

void MainWindow::on_tableAtlas_fill(bool result, AtlasTableModel *new_model)
{
    Q_UNUSED(result) // a failed fill answers an empty model
    if (!new_model)
        return;
    ui->tableAtlas->setModel(nullptr);
    delete atlas_filter_model;
    // Atlas changes name records by key, never this model: it can go.
    delete atlas_table_model;
    new_model->setParent(this);
    atlas_table_model = new_model;
    atlas_filter_model = new AtlasSortFilterProxyModel(this);
    atlas_filter_model->setSourceModel(atlas_table_model);
    atlas_filter_model->setFilterText(ui->editSearchDiagnosis->text());
    QTableView *table = ui->tableAtlas;
    table->setModel(atlas_filter_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int column : {0, 1, 4, 5})
        table->setColumnHidden(column, true);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { choose_atlas_record(current); });
}

void MainWindow::choose_atlas_record(const QModelIndex &current)
{
    if (!current.isValid() || !atlas_filter_model)
        return;
    if (atlas_illustration_in_flight) {
        wanted_atlas_index = current;
        return;
    }
    atlas_illustration_in_flight = true;
    const auto cell = [this, &current](int column) { return atlas_filter_model->index(current.row(), column).data(); };
    atlas_illustration.clear();
    emit getting_illustration_atlas(cell(0).toInt(), cell(1).toInt(), cell(4).toInt(), &atlas_illustration,
                                    database::atlas_page);
}

void MainWindow::on_illustrationAtlas_getSucceed(database::TargetName target)
{
    if (target != database::atlas_page)
        return;
    atlas_illustration_in_flight = false;
    if (wanted_atlas_index.isValid()) {
        const QModelIndex next = wanted_atlas_index;
        wanted_atlas_index = QModelIndex();
        choose_atlas_record(next);
        return;
    }
    ui->labelDiagnosisImageName->setText(atlas_illustration.value(1).toString());
    ui->editDiagnosisDescription->setPlainText(atlas_illustration.value(2).toString());
    QImage picture;
    if (!picture.loadFromData(atlas_illustration.value(3).toByteArray()))
        picture.load(no_image_path);
    show_picture(ui->viewDiagnosisImage, picture);
}

void MainWindow::on_recordAtlas_deleteSucceed()
{
    update_tableAtlas();
}
