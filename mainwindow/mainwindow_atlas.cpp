// The atlas page: the table of reference diagnoses with the chosen entry's
// illustration and description, its search, the entry editor, the choice
// of atlas, and the comparison of the illustration with another picture in
// the overlay dialog. Illustrations are asked one at a time: the worker
// fills one list per request, and a row chosen meanwhile waits for the
// answer, so two quick row changes never mix their answers.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "atlas_sort_filter_proxy_model.h"
#include "atlas_table_model.h"
#include "bounded_picture_reader.h"
#include "compare_images.h"
#include "connection_check.h"
#include "elided_label.h"
#include "globals.h"
#include "image_viewer_pane.h"
#include "message_presenter.h"
#include "thumbnails.h"

#include <QActionGroup>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QSqlRecord>
#include <QStandardItemModel>

namespace {

// The row count of the last filling is stored under this key, so on_tableAtlas_fill can tell how
// many records came or went since then.
const QString atlas_size_key = QStringLiteral("atlas_size");
const QString atlas_size_group = QStringLiteral("db_settings");

} // namespace

// Called when no record stands behind the entry: before a refill, and when a search finds nothing.
void MainWindow::clear_atlas_entry()
{
    ui->editDiagnosisDescription->clear();
    ui->labelDiagnosisImageName->setText(QString());
    diagnosis_pane->clear();
}

// Starts a refill. From here until on_tableAtlas_fill builds a new filter model,
// atlas_filter_model is null, and the search, the arrow buttons and choose_atlas_record return
// early on that. The source model stays until its successor arrives.
void MainWindow::update_tableAtlas()
{
    clear_atlas_entry();
    // The view lets go of the filter model before it is deleted.
    ui->tableAtlas->setModel(nullptr);
    delete atlas_filter_model;
    atlas_filter_model = nullptr;
    // A record that could not be read answers nothing; a refresh lets the
    // page ask again.
    atlas_illustration_in_flight = false;
    wanted_atlas_index = QModelIndex();
    emit filling_table_atlas();
}

// Takes over new_model: it is either deleted here or becomes a child of the window. A null model
// changes nothing.
void MainWindow::on_tableAtlas_fill(bool result, AtlasTableModel *new_model)
{
    if (!new_model)
        return;
    if (!result) {
        delete new_model; // the table keeps what it showed
        return;
    }
    // Taken apart from the outside in: the view drops the filter model, the filter model goes,
    // then the source it reads from. In another order, one of them would for a while hold a model
    // that is gone.
    ui->tableAtlas->setModel(nullptr);
    delete atlas_filter_model;
    // Atlas changes name records by key, never this model: it can go.
    delete atlas_table_model;
    new_model->setParent(this);
    atlas_table_model = new_model;
    atlas_filter_model = new AtlasSortFilterProxyModel(this);
    atlas_filter_model->setSourceModel(atlas_table_model);
    QTableView *table = ui->tableAtlas;
    table->setModel(atlas_filter_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 4 is hidden but still needed: choose_atlas_record reads it as the third number of its
    // request.
    for (int column = 0; column < atlas_table_model->columnCount(); ++column)
        table->setColumnHidden(column, column == 4);

    const int rows = atlas_table_model->rowCount();
    // -1 means that no count was stored yet, so the first filling shows no message. With 120
    // known, 123 rows report 3 added and 118 rows report 2 removed.
    const int known = settings_value(atlas_size_key, -1, atlas_size_group).toInt();
    if (known >= 0 && rows > known)
        toast(tr("Бд атласа обновлено. Добавлено ") + QString::number(rows - known) + tr(" записей."));
    else if (known >= 0 && rows < known)
        toast(tr("Бд атласа обновлено. Удалено ") + QString::number(known - rows) + tr(" записей."));
    if (rows != known)
        set_settings_value(atlas_size_key, rows, atlas_size_group);

    // Column 3 takes half of the table's width at the time of filling. The entry for the hidden
    // column 4 keeps the list in step with the column numbers.
    const QList<int> widths = {30, 40, 50, table->width() / 2, 40, 40};
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
    table->verticalHeader()->hide();
    table->setSortingEnabled(true);
    // Sorting comes before a row is chosen below, because that choice goes by the place in the
    // sorted list.
    table->sortByColumn(0, Qt::AscendingOrder);
    table->horizontalHeader()->setStretchLastSection(true);
    // Each setModel gives the view a new selection model, so this connection is made again on
    // every filling. It has to stand before setCurrentIndex below, or the first chosen row would
    // not ask for its illustration.
    check_connected(connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                            [this](const QModelIndex &current) { choose_atlas_record(current); }),
                    Q_FUNC_INFO);

    // Picks the second row when there is one, otherwise the only one: 5 rows give row 1, 2 rows
    // give row 1, 1 row gives row 0. An empty table gets no current row.
    const int shown = atlas_filter_model->rowCount();
    if (shown > 0)
        table->setCurrentIndex(atlas_filter_model->index(shown > 2 ? 1 : shown - 1, 0));
    table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header belongs to the view and outlives the models. Without this flag each refill would
    // add a connection, and one right click would open several menus.
    if (!atlas_header_menu_connected) {
        atlas_header_menu_connected =
            check_connected(connect(table->horizontalHeader(), &QWidget::customContextMenuRequested, this,
                                    &MainWindow::customMenuRequested),
                            Q_FUNC_INFO);
    }
}

// Narrows the list and moves the choice only when another record has come to the top. If the first
// record stays the same, the current row is left alone, so typing does not load the same
// illustration again.
void MainWindow::on_editSearchDiagnosis_textChanged(const QString &text)
{
    if (!atlas_table_model || !atlas_filter_model)
        return;
    // Columns 0 and 1 together are the key that deletion uses too. An empty list answers (-1, -1);
    // when a shorter text then brings back a record with key (7, 1), the pairs differ and row 0 is
    // chosen.
    const auto first_key = [this] {
        if (atlas_filter_model->rowCount() == 0)
            return qMakePair(-1, -1);
        return qMakePair(atlas_filter_model->index(0, 0).data().toInt(), atlas_filter_model->index(0, 1).data().toInt());
    };
    const auto before = first_key();
    atlas_filter_model->setFilterText(text);
    if (atlas_filter_model->rowCount() == 0) {
        clear_atlas_entry();
        return;
    }
    if (first_key() != before)
        ui->tableAtlas->setCurrentIndex(atlas_filter_model->index(0, 0));
}

// Asks for the illustration of the table's current row, or notes the wish if an answer is still
// due. The answer arrives in on_illustrationAtlas_getSucceed.
void MainWindow::choose_atlas_record(const QModelIndex &current)
{
    Q_UNUSED(current) // the table's current row counts
    if (!atlas_table_model || !atlas_filter_model)
        return;
    const QModelIndex chosen = ui->tableAtlas->currentIndex();
    if (!chosen.isValid())
        return;
    // Only the validity of the stored index is read later, and the row is then taken from the
    // table again. So it does no harm if sorting or filtering makes the index stale meanwhile.
    if (atlas_illustration_in_flight) {
        wanted_atlas_index = chosen;
        return;
    }
    // The table's rows are sorted and filtered, while the cells below are read from the source
    // model, so the row number has to be translated first.
    const int row = atlas_filter_model->mapToSource(chosen).row();
    if (row < 0)
        return;
    // Set before the signal goes out, so that an answer given at once can clear it again.
    atlas_illustration_in_flight = true;
    const auto cell = [this, row](int column) { return atlas_table_model->index(row, column).data(); };
    // The receiver gets the address of this list. It must not be touched again until the answer is
    // in, which the flag above ensures for further row changes.
    atlas_illustration.clear();
    emit getting_illustration_atlas(cell(0).toInt(), cell(1).toInt(), cell(4).toInt(), &atlas_illustration,
                                    database::atlas_page);
}

// Answers meant for other targets pass by without touching the waiting state of this page.
void MainWindow::on_illustrationAtlas_getSucceed(database::TargetName target)
{
    if (target != database::atlas_page)
        return;
    atlas_illustration_in_flight = false;
    // The answer is for a row that has been left, so it is dropped. If A was asked and B and C
    // were chosen meanwhile, A is not shown, B is not asked, and one request goes out for C. Both
    // marks are cleared before the call: a set flag would make it wait again, and a kept index
    // would repeat the request after each answer.
    if (wanted_atlas_index.isValid()) {
        wanted_atlas_index = QModelIndex();
        choose_atlas_record(ui->tableAtlas->currentIndex());
        return;
    }
    ui->labelDiagnosisImageName->setText(atlas_illustration.value(1).toString());
    ui->editDiagnosisDescription->setPlainText(atlas_illustration.value(2).toString());
    const QVariant bytes = atlas_illustration.value(3);
    // A record without picture bytes and bytes that give no picture both end as a null image, and
    // both show the substitute picture.
    QImage picture = bytes.isNull() ? QImage() : read_outside_picture_data(bytes.toByteArray());
    if (picture.isNull())
        picture = no_image_picture();
    diagnosis_image = picture;
    show_atlas_illustration();
}

// Steps through the rows as they are shown. Setting the current index is enough, as the row change
// itself asks for the illustration. On the first row, or with no current row (-1), nothing moves.
void MainWindow::on_buttonDiagnosisGoLeft_clicked()
{
    if (!atlas_table_model || !atlas_filter_model || atlas_filter_model->rowCount() == 0)
        return;
    const int row = ui->tableAtlas->currentIndex().row();
    if (row > 0)
        ui->tableAtlas->setCurrentIndex(atlas_filter_model->index(row - 1, 0));
}

void MainWindow::on_buttonDiagnosisGoRight_clicked()
{
    if (!atlas_table_model || !atlas_filter_model || atlas_filter_model->rowCount() == 0)
        return;
    const QModelIndex current = ui->tableAtlas->currentIndex();
    // Validity is tested first because a missing choice has row -1, which is below the last row
    // and would jump to row 0.
    if (current.isValid() && current.row() < atlas_filter_model->rowCount() - 1)
        ui->tableAtlas->setCurrentIndex(atlas_filter_model->index(current.row() + 1, 0));
}

// Gives the row in atlas_table_model, not the one in the table, and -1 when there is no table or
// no choice. Callers test for a negative value before they read cells.
int MainWindow::current_atlas_source_row() const
{
    if (!atlas_table_model || !atlas_filter_model)
        return -1;
    const QModelIndex current = ui->tableAtlas->currentIndex();
    return current.isValid() ? atlas_filter_model->mapToSource(current).row() : -1;
}

// A view without a model has no selection model, hence the first test.
bool MainWindow::study_chosen() const
{
    return ui->tableActs->selectionModel() && ui->tableActs->currentIndex().isValid();
}

void MainWindow::on_tableAtlas_doubleClicked(const QModelIndex &index)
{
    Q_UNUSED(index) // the table's current row counts
    const int row = current_atlas_source_row();
    if (row < 0)
        return;
    // The record is a local copy, so the pointer handed on is good only during the call.
    const QSqlRecord record = table_row_record(atlas_table_model, row);
    open_atlas_form(&record, study_chosen());
}

void MainWindow::on_action_editAtlasRecord_triggered()
{
    on_tableAtlas_doubleClicked(ui->tableAtlas->currentIndex());
}

void MainWindow::custom_menu_tableAtlas(const QPoint &position)
{
    popup_menu(ui->tableAtlas, position,
               {{tr("Открыть запись"), &MainWindow::on_action_editAtlasRecord_triggered},
                {tr("Удалить запись"), &MainWindow::on_action_deleteAtlasRecord_triggered}});
}

void MainWindow::on_action_deleteAtlasRecord_triggered()
{
    const int row = current_atlas_source_row();
    if (row < 0)
        return;
    // The key is read before the question is put, because a refill while the question is open
    // could replace the model and make the row number mean another record.
    const int id = atlas_table_model->index(row, 0).data().toInt();
    const int src = atlas_table_model->index(row, 1).data().toInt();
    const auto answer = ask_question(this, tr("Удаление записи"),
                                     tr("Вы уверены, что хотите безвозвратно удалить запись из справочника?"));
    if (answer != QMessageBox::Yes)
        return;
    emit deleting_atlas_record(id, src);
}

// The table is read anew rather than losing one row. With 120 records known and 119 read back, the
// filling then also reports one removed.
void MainWindow::on_recordAtlas_deleteSucceed()
{
    toast(tr("Запись была удалена"));
    update_tableAtlas();
}

// A chosen study without any media opens nothing. A null record asks for a new entry, where the
// double click passes an existing one.
void MainWindow::on_buttonAddDiagnosis_clicked()
{
    if (!atlas_table_model || !atlas_filter_model)
        return;
    const bool with_study = study_chosen();
    if (with_study && patient_media_model->rowCount() == 0)
        return;
    open_atlas_form(nullptr, with_study);
}

void MainWindow::on_diagnosisAtlas_add(const QString &diagnosis)
{
    const auto answer = ask_question(this, tr("Неизвестный диагноз"),
                                     tr("Диагноз %1 отсутствует в базе данных атласа. Желаете добавить?").arg(diagnosis));
    if (answer == QMessageBox::Yes)
        open_unknown_diagnosis_form(diagnosis);
}

void MainWindow::customMenuRequested(const QPoint &position)
{
    if (!atlas_group_)
        return;
    // The menu deletes itself when closed. The actions belong to the group and not to the menu, so
    // they remain for the next one.
    auto *menu = new QMenu(tr("Выбор Атласа"), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    menu->addActions(atlas_group_->actions());
    menu->popup(ui->tableAtlas->viewport()->mapToGlobal(position));
}

// Goes through the button, so its usual clicked slot does the work and a disabled button stays
// without effect.
void MainWindow::add_diagnosis_to_atlas()
{
    if (ui->buttonAddDiagnosis->isEnabled())
        ui->buttonAddDiagnosis->animateClick(100);
}

void MainWindow::update_diagnosis_atlas()
{
    ui->buttonUpdateAtlasTable->animateClick(100);
}

void MainWindow::search_diagnosis()
{
    ui->editSearchDiagnosis->setFocus(Qt::OtherFocusReason);
}

void MainWindow::delete_diagnosis()
{
    if (ui->tableAtlas->currentIndex().isValid())
        on_action_deleteAtlasRecord_triggered();
}

void MainWindow::on_buttonUpdateAtlasTable_clicked()
{
    update_tableAtlas();
}

// ---- overlay of two panes ------------------------------------------------------------

QImage MainWindow::render_scene(QGraphicsScene *scene)
{
    // The picture has the scene's size with fractions cut off: 640.7 by 480.2 gives 640 by 480. A
    // scene without width or height gives a null image, which compare_scenes turns away. The fill
    // makes uncovered parts black, and the empty target rectangle stands for the whole picture.
    const QRectF area = scene->sceneRect();
    QImage picture(int(area.width()), int(area.height()), QImage::Format_RGB32);
    picture.fill(0);
    QPainter painter(&picture);
    scene->render(&painter, QRectF(), area, Qt::KeepAspectRatio);
    return picture;
}

void MainWindow::compare_scenes(QGraphicsScene *first, QGraphicsScene *second)
{
    if (!first || !second || first->items().isEmpty() || second->items().isEmpty())
        return;
    QImage one = render_scene(first);
    QImage two = render_scene(second);
    if (one.isNull() || two.isNull())
        return;
    // Both pictures are locals passed by address. exec() returns only when the dialog is closed,
    // so they live as long as it is open.
    compare_dialog->set_images(&one, &two);
    compare_dialog->exec();
}

void MainWindow::on_buttonCompareImages_clicked()
{
    compare_scenes(diagnosis_pane->scene(), atlas_cmp_pane->scene());
}

void MainWindow::on_buttonCompareImages2_clicked()
{
    compare_scenes(cmp1_pane->scene(), cmp2_pane->scene());
}

// Draws what diagnosis_image holds, so that member has to be set before the call.
void MainWindow::show_atlas_illustration()
{
    // Shown with the pane's filters that are on, fitted.
    diagnosis_pane->show_picture(diagnosis_image);
}
