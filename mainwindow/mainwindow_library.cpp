// The library views of the window: the patients and studies tables and the
// atlas list, filled through the database worker (the gallery is in
// mainwindow_gallery.cpp and mainwindow_photo_page.cpp). The
// models the views show live in this thread; the worker builds their rows
// and hands them over with its answers.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "atlas_sort_filter_proxy_model.h"
#include "globals.h"
#include "image_viewer_pane.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "non_hierarchical_proxy_model.h"
#include "patient_sort_filter_proxy_model.h"
#include "pop_up_widget.h"
#include "slider_images.h"
#include "studies_table_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace {

const QString no_image_path = QStringLiteral(":/icons/icons/no_image.jpeg");
const QString patient_label_prefix = QStringLiteral("Пациент: ");

} // namespace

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
    // The two picture panes were made with the others (create_image_panes).
}

void MainWindow::customize_pageCompare()
{
    // The two picture panes were made with the others (create_image_panes).
}

void MainWindow::customize_pageUsb()
{
    connect(this, &MainWindow::usbDrivePlugUnplug, this, &MainWindow::updateUsbDrives);
    updateUsbDrives();
}

void MainWindow::toast(const QString &text)
{
    if (!popup_widget)
        return;
    popup_widget->setPopupText(text);
    popup_widget->show();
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
    diagnosis_pane->show_picture(picture);
}

void MainWindow::on_recordAtlas_deleteSucceed()
{
    update_tableAtlas();
}
