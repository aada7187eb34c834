// The atlas page: the table of reference diagnoses with the chosen entry's
// illustration and description, its search, the entry editor, the choice
// of atlas, the worker's requests and answers, and the comparison of the
// illustration with another picture in the overlay dialog. Illustrations
// are asked one at a time: the worker fills one list per request, and a row
// chosen meanwhile waits for the answer, so two quick row changes never mix
// their answers.

#include "atlas_page.h"

#include "add_atlas_record.h"
#include "atlas_names.h"
#include "atlas_sort_filter_proxy_model.h"
#include "atlas_table_model.h"
#include "bounded_picture_reader.h"
#include "compare_images.h"
#include "connection_check.h"
#include "elided_label.h"
#include "globals.h"
#include "image_viewer_pane.h"
#include "message_presenter.h"
#include "row_menu.h"
#include "scene_comparison.h"
#include "settings_menu.h"
#include "thumbnails.h"

#include <QActionGroup>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTextEdit>

namespace {

// The row count of an earlier fill, kept in the settings so that on_tableAtlas_fill can tell how
// many records came or went.
const QString atlas_size_key = QStringLiteral("atlas_size");
const QString atlas_size_group = QStringLiteral("db_settings");

} // namespace

// Empties what the page shows of an entry. atlas_illustration is left as it is, since the worker
// may still be filling it.
void AtlasPage::clear_atlas_entry()
{
    w.editDiagnosisDescription->clear();
    w.labelDiagnosisImageName->setText(QString());
    diagnosis_pane->clear();
}

// Empties the page and asks the worker for the table again; the answer comes to
// on_tableAtlas_fill. Until then atlas_filter_model is null while the old atlas_table_model lives
// on, so the methods that need rows test the filter model as well.
void AtlasPage::update_tableAtlas()
{
    clear_atlas_entry();
    w.tableAtlas->setModel(nullptr);
    delete atlas_filter_model;
    atlas_filter_model = nullptr;
    // A record that could not be read answers nothing; a refresh lets the
    // page ask again.
    atlas_illustration_in_flight = false;
    wanted_atlas_index = QModelIndex();
    emit filling_table_atlas();
}

// Takes over the worker's new model, puts a fresh filter model between it and the view, and sets
// up again what the view loses with its old model. The model belongs to the page as soon as it
// arrives, so a failed fill has to delete it here.
void AtlasPage::on_tableAtlas_fill(bool result, AtlasTableModel *new_model)
{
    if (!new_model)
        return;
    if (!result) {
        delete new_model; // the table keeps what it showed
        return;
    }
    // Taken apart from the view down: the view reads the filter model, which reads the table
    // model. After update_tableAtlas the filter model is already null and its delete does nothing;
    // a fill asked for by select_Atlas finds it still in use.
    w.tableAtlas->setModel(nullptr);
    delete atlas_filter_model;
    // Atlas changes name records by key, never this model: it can go.
    delete atlas_table_model;
    new_model->setParent(this);
    atlas_table_model = new_model;
    atlas_filter_model = new AtlasSortFilterProxyModel(this);
    atlas_filter_model->setSourceModel(atlas_table_model);
    QTableView *table = w.tableAtlas;
    table->setModel(atlas_filter_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 4 is hidden in the view only; choose_atlas_record still reads it from the model for
    // its request.
    for (int column = 0; column < atlas_table_model->columnCount(); ++column)
        table->setColumnHidden(column, column == 4);

    const int rows = atlas_table_model->rowCount();
    // -1 means no count was stored yet, so a first fill raises no notice. With 120 known, 123 rows
    // announce 3 added and 118 announce 2 removed.
    const int known = settings_value(atlas_size_key, -1, atlas_size_group).toInt();
    if (known >= 0 && rows > known)
        emit toast_requested(tr("Бд атласа обновлено. Добавлено ") + QString::number(rows - known) + tr(" записей."));
    else if (known >= 0 && rows < known)
        emit toast_requested(tr("Бд атласа обновлено. Удалено ") + QString::number(known - rows) + tr(" записей."));
    if (rows != known)
        set_settings_value(atlas_size_key, rows, atlas_size_group);

    // Stored as well as applied, because eventFilter later compares the column with it to see
    // whether the doctor has changed the width. A table 800 wide gives 400 here.
    diagnosis_column_width = table->width() / 2;
    const QList<int> widths = {30, 40, 50, diagnosis_column_width, 40, 40};
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
    table->verticalHeader()->hide();
    table->setSortingEnabled(true);
    // Sorting comes before the starting row is chosen below, so that row is counted in the order
    // the doctor sees.
    table->sortByColumn(0, Qt::AscendingOrder);
    table->horizontalHeader()->setStretchLastSection(true);
    // setModel gave the view a new selection model, so this connection is made anew with each
    // fill. It must stand before setCurrentIndex below, whose row change is what asks for the
    // first illustration.
    check_connected(connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                            [this](const QModelIndex &current) { choose_atlas_record(current); }),
                    Q_FUNC_INFO);

    const int shown = atlas_filter_model->rowCount();
    // Starts on the second row when there are two or more (10 shown gives row 1, 2 shown also
    // gives row 1) and on row 0 when there is only one.
    if (shown > 0)
        table->setCurrentIndex(atlas_filter_model->index(shown > 2 ? 1 : shown - 1, 0));
    table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header, unlike the selection model, outlives a change of model; without the flag each
    // refill would add a connection and one right click would open several menus.
    if (!atlas_header_menu_connected) {
        atlas_header_menu_connected =
            check_connected(connect(table->horizontalHeader(), &QWidget::customContextMenuRequested, this,
                                    &AtlasPage::customMenuRequested),
                            Q_FUNC_INFO);
    }
}

// Filters the table and moves to the first match only when the first row became another record.
// Rows are compared by their first two columns, the id and src pair that names a record, since a
// row number says nothing across a change of filter.
void AtlasPage::on_editSearchDiagnosis_textChanged(const QString &text)
{
    if (!atlas_table_model || !atlas_filter_model)
        return;
    const auto first_key = [this] {
        // Stands for an empty list, so when a search that found nothing is shortened and rows
        // return, the keys differ and row 0 is chosen.
        if (atlas_filter_model->rowCount() == 0)
            return qMakePair(-1, -1);
        return qMakePair(atlas_filter_model->index(0, 0).data().toInt(), atlas_filter_model->index(0, 1).data().toInt());
    };
    // Has to be read before the filter changes; afterwards the old first row can no longer be
    // found.
    const auto before = first_key();
    atlas_filter_model->setFilterText(text);
    if (atlas_filter_model->rowCount() == 0) {
        clear_atlas_entry();
        return;
    }
    if (first_key() != before)
        w.tableAtlas->setCurrentIndex(atlas_filter_model->index(0, 0));
}

// Asks the worker for the current row's illustration, or notes the row when a request is still
// out. It is called on a row change and again by on_illustrationAtlas_getSucceed for a row that
// waited.
void AtlasPage::choose_atlas_record(const QModelIndex &current)
{
    Q_UNUSED(current) // the table's current row counts
    if (!atlas_table_model || !atlas_filter_model)
        return;
    const QModelIndex chosen = w.tableAtlas->currentIndex();
    if (!chosen.isValid())
        return;
    if (atlas_illustration_in_flight) {
        // Only the latest choice is kept: going from row 5 to 6 to 7 while 5 is being read leaves
        // 7 waiting, and 6 is never asked for.
        wanted_atlas_index = chosen;
        return;
    }
    // The view counts rows as sorted and filtered, the table model as filled: shown row 0 may be
    // row 57 there. The cells below are read from the table model, so the row is translated first.
    const int row = atlas_filter_model->mapToSource(chosen).row();
    if (row < 0)
        return;
    // Raised before the signal: an answer delivered within the emit would lower the flag first,
    // and raising it afterwards would leave later rows waiting for good.
    atlas_illustration_in_flight = true;
    const auto cell = [this, row](int column) { return atlas_table_model->index(row, column).data(); };
    atlas_illustration.clear();
    // The worker gets the address of the page's own list and writes into it, so the list must stay
    // in place and unread until the answer signal.
    emit getting_illustration_atlas(cell(0).toInt(), cell(1).toInt(), cell(4).toInt(), &atlas_illustration,
                                    database::atlas_page);
}

// Ends one request: either shows the filled list or, when another row was chosen meanwhile, drops
// it and asks for that row. Answers meant for other targets come through the same signal and are
// passed over.
void AtlasPage::on_illustrationAtlas_getSucceed(database::TargetName target)
{
    if (target != database::atlas_page)
        return;
    atlas_illustration_in_flight = false;
    if (wanted_atlas_index.isValid()) {
        // Cleared before asking again, otherwise the next answer would also be taken for an
        // outdated one and dropped.
        wanted_atlas_index = QModelIndex();
        choose_atlas_record(w.tableAtlas->currentIndex());
        return;
    }
    // value() gives an empty variant past the list's end, so a short or empty answer shows blank
    // text and the substitute picture instead of failing. Entry 1 is the name, 2 the description,
    // 3 the picture's bytes.
    w.labelDiagnosisImageName->setText(atlas_illustration.value(1).toString());
    w.editDiagnosisDescription->setPlainText(atlas_illustration.value(2).toString());
    const QVariant bytes = atlas_illustration.value(3);
    QImage picture = bytes.isNull() ? QImage() : read_outside_picture_data(bytes.toByteArray());
    // Covers both a record without a picture and bytes that could not be read as one.
    if (picture.isNull())
        picture = no_image_picture();
    diagnosis_image = picture;
    show_atlas_illustration();
}

void AtlasPage::on_buttonDiagnosisGoLeft_clicked()
{
    if (!atlas_table_model || !atlas_filter_model || atlas_filter_model->rowCount() == 0)
        return;
    const int row = w.tableAtlas->currentIndex().row();
    // Without a current row the row is -1, so this test also covers that case. The new current row
    // loads its illustration through currentRowChanged.
    if (row > 0)
        w.tableAtlas->setCurrentIndex(atlas_filter_model->index(row - 1, 0));
}

void AtlasPage::on_buttonDiagnosisGoRight_clicked()
{
    if (!atlas_table_model || !atlas_filter_model || atlas_filter_model->rowCount() == 0)
        return;
    const QModelIndex current = w.tableAtlas->currentIndex();
    // isValid is needed here: row -1 would pass the comparison and jump to row 0.
    if (current.isValid() && current.row() < atlas_filter_model->rowCount() - 1)
        w.tableAtlas->setCurrentIndex(atlas_filter_model->index(current.row() + 1, 0));
}

// Gives the current row as atlas_table_model counts it, not as the view shows it, or -1 when there
// is no table or no current row.
int AtlasPage::current_atlas_source_row() const
{
    if (!atlas_table_model || !atlas_filter_model)
        return -1;
    const QModelIndex current = w.tableAtlas->currentIndex();
    return current.isValid() ? atlas_filter_model->mapToSource(current).row() : -1;
}

bool AtlasPage::study_chosen() const
{
    return chosen_study().has_value();
}

void AtlasPage::on_tableAtlas_doubleClicked(const QModelIndex &index)
{
    Q_UNUSED(index) // the table's current row counts
    const int row = current_atlas_source_row();
    if (row < 0)
        return;
    // set_row_record must have been called before this: calling an empty std::function throws.
    const QSqlRecord record = row_record(atlas_table_model, row);
    open_atlas_form(&record, study_chosen());
}

void AtlasPage::on_action_editAtlasRecord_triggered()
{
    on_tableAtlas_doubleClicked(w.tableAtlas->currentIndex());
}

void AtlasPage::custom_menu_tableAtlas(const QPoint &position)
{
    popup_row_menu(this, w.tableAtlas, position,
                   {{tr("Открыть запись"), [this] { on_action_editAtlasRecord_triggered(); }},
                    {tr("Удалить запись"), [this] { on_action_deleteAtlasRecord_triggered(); }}});
}

void AtlasPage::on_action_deleteAtlasRecord_triggered()
{
    const int row = current_atlas_source_row();
    if (row < 0)
        return;
    // The keys are read before the question, because a fill may replace the model while the
    // question is open; the row number would then point at another record.
    const int id = atlas_table_model->index(row, 0).data().toInt();
    const int src = atlas_table_model->index(row, 1).data().toInt();
    const auto answer = ask_question(window, tr("Удаление записи"),
                                     tr("Вы уверены, что хотите безвозвратно удалить запись из справочника?"));
    if (answer != QMessageBox::Yes)
        return;
    emit deleting_atlas_record(id, src);
}

void AtlasPage::on_recordAtlas_deleteSucceed()
{
    emit toast_requested(tr("Запись была удалена"));
    update_tableAtlas();
}

void AtlasPage::on_buttonAddDiagnosis_clicked()
{
    if (!atlas_table_model || !atlas_filter_model)
        return;
    const bool with_study = study_chosen();
    // With a study chosen, the form opens only if the patient's media list has rows; without a
    // study that list does not matter.
    if (with_study && patient_media_model->rowCount() == 0)
        return;
    open_atlas_form(nullptr, with_study);
}

void AtlasPage::on_diagnosisAtlas_add(const QString &diagnosis)
{
    const auto answer = ask_question(window, tr("Неизвестный диагноз"),
                                     tr("Диагноз %1 отсутствует в базе данных атласа. Желаете добавить?").arg(diagnosis));
    if (answer == QMessageBox::Yes)
        open_unknown_diagnosis_form(diagnosis);
}

void AtlasPage::customMenuRequested(const QPoint &position)
{
    if (!atlas_group_)
        return;
    auto *menu = new QMenu(tr("Выбор Атласа"), window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    // The menu only borrows the group's actions, so deleting it on close leaves them alive. A
    // choice reaches select_Atlas through the group's triggered signal.
    menu->addActions(atlas_group_->actions());
    menu->popup(w.tableAtlas->viewport()->mapToGlobal(position));
}

void AtlasPage::add_diagnosis_to_atlas()
{
    // The key presses the button itself, so it shows the press and takes the same path as a mouse
    // click, ending in on_buttonAddDiagnosis_clicked.
    if (w.buttonAddDiagnosis->isEnabled())
        w.buttonAddDiagnosis->animateClick(100);
}

void AtlasPage::update_diagnosis_atlas()
{
    w.buttonUpdateAtlasTable->animateClick(100);
}

void AtlasPage::search_diagnosis()
{
    w.editSearchDiagnosis->setFocus(Qt::OtherFocusReason);
}

void AtlasPage::delete_diagnosis()
{
    if (w.tableAtlas->currentIndex().isValid())
        on_action_deleteAtlasRecord_triggered();
}

void AtlasPage::on_buttonUpdateAtlasTable_clicked()
{
    update_tableAtlas();
}

// ---- overlay of two panes ------------------------------------------------------------

void AtlasPage::on_buttonCompareImages_clicked()
{
    compare_scenes(compare_dialog, diagnosis_pane->scene(), atlas_cmp_pane->scene());
}

void AtlasPage::show_atlas_illustration()
{
    // Shown with the pane's filters that are on, fitted.
    diagnosis_pane->show_picture(diagnosis_image);
}

// ---- the record editor --------------------------------------------------------------

void AtlasPage::open_atlas_form(const QSqlRecord *entry, bool study_chosen)
{
    // A study current on the patients page offers its pictures to the entry.
    if (study_chosen) {
        // Asked again for the key pair, as the flag says only that there was a study; if none is
        // given now, the filter is left unset.
        const std::optional<QPair<int, int>> study = chosen_study();
        if (study)
            atlas_dialog->set_act_id_media_filter(study->first, study->second);
    }
    if (entry) {
        // The editor reads the entry and shows itself with the answer.
        atlas_dialog->prepare_edit_form(*entry, study_chosen);
        // The edit path must not reach exec() below, which is for the add form.
        return;
    }
    atlas_dialog->prepare_add_form(study_chosen);
    atlas_dialog->exec();
}

void AtlasPage::open_unknown_diagnosis_form(const QString &diagnosis)
{
    atlas_dialog->set_diagnosis_name(diagnosis, false);
    atlas_dialog->exec();
}

// The rows shown are the worker's model and are not changed in place, so a new entry appears only
// after a refill.
void AtlasPage::on_recordAtlas_add()
{
    update_tableAtlas();
}

void AtlasPage::on_recordAtlas_edit()
{
    update_tableAtlas();
}

// ---- the choice of atlas ------------------------------------------------------------

void AtlasPage::use_atlas_group(QActionGroup *group)
{
    atlas_group_ = group;
    check_connected(connect(atlas_group_, &QActionGroup::triggered, this, &AtlasPage::select_Atlas), Q_FUNC_INFO);
}

void AtlasPage::select_Atlas(QAction *atlasnum)
{
    if (!atlas_group_ || !atlasnum)
        return;
    const QList<QAction *> entries = atlas_group_->actions();
    for (QAction *entry : entries)
        entry->setChecked(false);
    atlasnum->setCheckable(true);
    atlasnum->setChecked(true);
    // Matched by text and not by pointer, because the action may belong to an earlier group:
    // refresh_atlass_list replaces the group but leaves the old one connected. The position found
    // is what picks the atlas: 0 takes the request without a name, 2 asks for
    // configured_atlas_name(2).
    for (int position = 0; position < entries.size(); ++position) {
        if (entries.at(position)->text() != atlasnum->text())
            continue;
        // The entries show translated names; the atlases are stored under
        // the names the settings give them.
        if (position == 0)
            emit filling_table_atlas();
        else
            emit filling_table_atlas(configured_atlas_name(position));
        return;
    }
}

void AtlasPage::refresh_atlass_list()
{
    // A new group of the same six entries becomes the current one; the menu
    // keeps showing its first six.
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    for (const QString &name : SettingsMenu::atlas_names()) {
        QAction *action = group->addAction(name);
        action->setCheckable(true);
    }
    // constFirst needs at least one name in the list. setChecked does not emit triggered, so
    // marking the first entry starts no fill.
    group->actions().constFirst()->setChecked(true);
    check_connected(connect(group, &QActionGroup::triggered, this, &AtlasPage::select_Atlas), Q_FUNC_INFO);
    atlas_group_ = group;
}

// ---- the database worker ------------------------------------------------------------

void AtlasPage::connect_database(database *db)
{
    using target = database::TargetName;
    // These connections must be made before the first update_tableAtlas, or its request goes
    // nowhere and the table stays empty. The overloaded signals and slots are named by their
    // arguments, since a bare name would be ambiguous.
    bool ok = true;
    ok &= bool(connect(this, qOverload<>(&AtlasPage::filling_table_atlas), db,
                       qOverload<>(&database::fill_table_atlas)));
    ok &= bool(connect(this, qOverload<QString>(&AtlasPage::filling_table_atlas), db,
                       qOverload<QString>(&database::fill_table_atlas)));
    ok &= bool(connect(db, &database::table_atlas_filled, this, &AtlasPage::on_tableAtlas_fill));
    ok &= bool(connect(this, &AtlasPage::getting_illustration_atlas, db,
                       qOverload<int, int, int, QList<QVariant> *, target>(&database::get_illustration_atlas)));
    ok &= bool(connect(db, &database::illustration_atlas_get_succeed, this,
                       &AtlasPage::on_illustrationAtlas_getSucceed));
    ok &= bool(connect(this, &AtlasPage::deleting_atlas_record, db, &database::delete_atlas_record));
    ok &= bool(connect(db, &database::atlas_record_delete_succeed, this, &AtlasPage::on_recordAtlas_deleteSucceed));
    ok &= bool(connect(db, &database::diagnosis_not_in_atlas, this, &AtlasPage::on_diagnosisAtlas_add));
    check_connected(ok, Q_FUNC_INFO);
}
