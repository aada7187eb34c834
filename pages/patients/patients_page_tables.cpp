// The patients page's tables, strips and mail (see patients_page.h).

#include "patients_page.h"

#include "attachment_folders.h"
#include "connection_check.h"
#include "data_folder.h"
#include "data_preview_item.h"
#include "dialog_frame.h"
#include "elided_label.h"
#include "globals.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "mail_settings.h"
#include "message_presenter.h"
#include "non_hierarchical_proxy_model.h"
#include "patient_sort_filter_proxy_model.h"
#include "patients_table_model.h"
#include "post_client.h"
#include "preview.h"
#include "row_menu.h"
#include "search_filter_button.h"
#include "slider_images.h"
#include "studies_table_model.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <utility>

namespace {

// The label with nothing after this prefix means that no patient is chosen.
const QString patient_label_prefix = QStringLiteral("Пациент: ");

} // namespace

// ---- patients -----------------------------------------------------------------

void PatientsPage::update_tablePatients()
{
    // The patient chosen now is chosen again in the refilled table, unless
    // a change of user forgets him first.
    if (current_patient_source_row() >= 0)
        patient_to_reselect = {current_patient_value(0).toInt(), current_patient_value(1).toInt()};
    // The key had to be read above, while the filter still maps the current row. The table lets go
    // of the filter before it is deleted; patients_table_model is kept, as queued changes may name
    // it. Until the answer comes the null filter makes current_patient_source_row return -1.
    w.tablePatients->setModel(nullptr);
    delete patients_filter_model;
    patients_filter_model = nullptr;
    emit filling_table_patients();
}

void PatientsPage::on_tablePatients_fill(bool result, PatientsTableModel *table_model)
{
    if (!table_model)
        return;
    // A failed fill answers an empty model: the doctor is told why the list
    // is empty, and the patient chosen before is chosen again by the fill
    // asked once the server is back.
    patients_fill_failed = !result;
    if (!result)
        emit toast_requested(tr("Список пациентов не загружен: нет связи с базой данных. Он будет загружен снова, "
                                "когда связь восстановится."));
    if (patients_table_model && patients_table_model != table_model) {
        // A change still queued at the worker may name the old model, so it
        // stays until the window goes; only its rows are let go.
        w.tablePatients->setModel(nullptr);
        // The filter is deleted before the rows are emptied, so neither it nor the table has to
        // follow that change.
        delete patients_filter_model;
        patients_filter_model = nullptr;
        patients_table_model->set_rows({});
    }
    // A parent and its child must live in one thread, so the model has to belong to the page's
    // thread by the time it arrives.
    table_model->setParent(this);
    patients_table_model = table_model;
    delete patients_filter_model;
    patients_filter_model = new PatientSortFilterProxyModel(this);
    patients_filter_model->setSourceModel(patients_table_model);
    QTableView *table = w.tablePatients;
    table->setModel(patients_filter_model);

    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Hidden columns stay readable in the model: on_SendEmail takes the address from column 9, and
    // table_row_record hands all of them to the editor.
    for (int column : {5, 8, 9, 10, 11})
        table->setColumnHidden(column, true);
    table->verticalHeader()->hide();
    on_tablePatients_resize();
    table->horizontalHeader()->setStretchLastSection(true);
    // setModel gives the table a new selection model, so this connection is made anew with each
    // fill and only after setModel.
    check_connected(connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                            &PatientsPage::on_tablePatients_currentRowChanged),
                    Q_FUNC_INFO);
    // The new filter knows nothing of the search in progress, so its field and text are set again.
    // This comes before the loop below, which therefore finds the former patient only if the
    // search lets him through.
    on_buttonMenuSearchPatient_filterChanged(w.buttonMenuSearchPatient->currentFilter());
    patients_filter_model->setFilterText(w.editSearchPatient->text());
    // A good fill takes the key and resets it to (-1, -1), so it is used once, even when the
    // patient is not found. A failed fill leaves it for the next one, and the loop does not run.
    const QPair<int, int> wanted =
        result ? std::exchange(patient_to_reselect, qMakePair(-1, -1)) : qMakePair(-1, -1);
    for (int row = 0; wanted.first != -1 && row < patients_filter_model->rowCount(); ++row) {
        if (patients_filter_model->index(row, 0).data().toInt() == wanted.first &&
            patients_filter_model->index(row, 1).data().toInt() == wanted.second) {
            table->setCurrentIndex(patients_filter_model->index(row, 0)); // reads his studies and pictures
            return;
        }
    }
    // Nobody was chosen again, so no row change has been reported: this call empties the views and
    // emits patient_changed.
    on_tablePatients_currentRowChanged(table->currentIndex(), table->currentIndex());
}

void PatientsPage::on_tablePatients_resize()
{
    QTableView *table = w.tablePatients;
    if (!table->model())
        return;
    // A table 1020 pixels wide gives 1000 to share: 40 each for columns 0 and 1, 160 each for 3, 4
    // and 6, and 100 for column 2. That is 660; the last visible column stretches into what is
    // left.
    const int width = table->width() - 20;
    for (int column : {0, 1})
        table->setColumnWidth(column, int(0.04 * width));
    for (int column : {3, 4, 6})
        table->setColumnWidth(column, int(0.16 * width));
    table->setColumnWidth(2, int(0.1 * width));
}

void PatientsPage::on_buttonMenuSearchPatient_filterChanged(int index)
{
    if (!patients_filter_model)
        return;
    // The fifth entry searches the birth date, the filter's index 5.
    if (index >= 0 && index <= 3)
        patients_filter_model->setFilterIndex(index);
    else if (index == 4)
        patients_filter_model->setFilterIndex(5);
}

void PatientsPage::on_editSearchPatient_textEdited(const QString &text)
{
    // The views are emptied before the filter text changes. If the new text drops the current row,
    // the table may make another one current, and on_tablePatients_currentRowChanged then fills
    // the views for it; emptying them afterwards would undo that.
    w.labelPatientInfo->setText(patient_label_prefix);
    w.buttonAddAct->setEnabled(false);
    w.tableActs->setModel(nullptr);
    if (patients_table_model && patients_filter_model)
        patients_filter_model->setFilterText(text);
}

int PatientsPage::current_patient_source_row() const
{
    if (!patients_table_model || !patients_filter_model)
        return -1;
    const QModelIndex current = w.tablePatients->currentIndex();
    if (!current.isValid())
        return -1;
    // The view's row is turned into a row of the worker's model, by column 0 whatever cell is
    // current. If the filter shows only source rows 4 and 9, view row 1 gives 9. The other methods
    // take -1 as no patient chosen.
    return patients_filter_model->mapToSource(patients_filter_model->index(current.row(), 0)).row();
}

QVariant PatientsPage::current_patient_value(int column) const
{
    // With no patient the value is an invalid QVariant, which toInt() turns into 0 and toString()
    // into an empty text, so callers that need a key check the source row first.
    const int row = current_patient_source_row();
    return row < 0 ? QVariant() : patients_table_model->index(row, column).data(Qt::DisplayRole);
}

void PatientsPage::clear_patient_views()
{
    w.labelPatientInfo->setText(patient_label_prefix);
    w.buttonAddAct->setEnabled(false);
    // Only the view is emptied; acts_table_model stays until update_tableActs or the next answer
    // deletes it.
    w.tableActs->setModel(nullptr);
    forget_patient_media();
}

void PatientsPage::forget_patient_media()
{
    // The rows go but the model stays, because the flat model sits on it and requests on their way
    // carry its pointer.
    patient_media_model->removeRows(0, patient_media_model->rowCount());
    // Rows of a request still with the worker belong to the patient chosen
    // before; they are dropped when they come.
    ++patient_media_wanted;
}

void PatientsPage::on_tablePatients_currentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Runs from the selection model's signal and also directly, for a refresh where the row does
    // not change. What belongs to the previous patient is emptied first, so a call without a
    // patient ends with empty views.
    Q_UNUSED(previous)
    clear_patient_views();
    if (current.isValid())
        w.tablePatients->selectRow(current.row());
    if (current.isValid() && patients_table_model && patients_filter_model &&
        !w.tablePatients->isRowHidden(current.row())) {
        const auto cell = [this](int column) { return current_patient_value(column).toString(); };
        w.labelPatientInfo->setText(patient_label_prefix + cell(3) + QLatin1Char(' ') + cell(2) + QLatin1Char(' ') +
                                      cell(4));
        w.buttonAddAct->setEnabled(true);
        update_patient_media();
        update_tableActs();
    }
    // The comparison lists that show the patient's pictures name the new
    // patient at once and empty their panes until his pictures come.
    emit patient_changed();
}

void PatientsPage::choose_patient(const QModelIndex &current)
{
    // The selection model reports nothing when the current row stays the same, so a patient whose
    // data changed is read again by calling the handler directly.
    on_tablePatients_currentRowChanged(current, current);
}

void PatientsPage::update_patient_media()
{
    // Raises patient_media_wanted, and the new value becomes this request's number. With nobody
    // chosen the old pictures are gone and nothing is asked for.
    forget_patient_media();
    if (current_patient_source_row() < 0)
        return;
    emit filling_patient_media_data(patient_media_model, current_patient_value(0).toInt(),
                                    current_patient_value(1).toInt());
    if (!db_worker || !isSignalConnected(QMetaMethod::fromSignal(&PatientsPage::filling_patient_media_data)))
        return; // nobody fills: nothing to wait for
    // The worker answers in order, but only a fill that worked; a notice
    // queued behind each request tells which request an answer was for.
    const int request = patient_media_wanted;
    // Choosing a patient raises the counter twice, in clear_patient_views and here. From 0, the
    // first patient's request is number 2 and the next one's 4; if both are on their way the list
    // is [2, 4] with 4 wanted. The first answer meets 2 at the front and is dropped, its notice
    // takes 2 off, and the second answer meets 4 and is kept.
    patient_media_in_flight.append(request);
    // Two hops keep the order: the outer call waits in the worker's queue behind the request, and
    // the inner one then waits in the page's queue behind the answer. It also means that the list
    // of requests is touched in the page's thread alone.
    QMetaObject::invokeMethod(
        db_worker,
        [this, request] {
            QMetaObject::invokeMethod(this, [this, request] { on_patient_media_settled(request); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool PatientsPage::patient_media_answer_is_stale() const
{
    // The front of the list is the request being answered, as the worker takes them in order. An
    // empty list counts as current, which lets through an answer that no notice was queued for.
    return !patient_media_in_flight.isEmpty() && patient_media_in_flight.first() != patient_media_wanted;
}

void PatientsPage::on_patient_media_settled(int request)
{
    // The notice, not the answer, takes the request off the list, so one that was never answered
    // does not stay at the front and make later answers look stale.
    if (!patient_media_in_flight.isEmpty() && patient_media_in_flight.first() == request)
        patient_media_in_flight.removeFirst();
    // What a request for another patient added is not this patient's.
    if (request != patient_media_wanted)
        patient_media_model->removeRows(0, patient_media_model->rowCount());
}

void PatientsPage::on_patient_media_data_filled(bool result)
{
    if (patient_media_answer_is_stale()) {
        patient_media_model->removeRows(0, patient_media_model->rowCount());
        return;
    }
    const QString message = result ? tr("Изображения для указанного пациента отсутствуют")
                                   : tr("Не удалось извлечь изображения для данного пациента");
    const bool any = patient_media_model->rowCount() > 0;
    if (any)
        patient_images_filter->invalidate();
    act_images_filter->invalidate();
    emit patient_pictures_arrived(any, message);
}

void PatientsPage::on_buttonUpdatePatientsTable_clicked()
{
    update_tablePatients();
}

void PatientsPage::on_buttonAddPatient_clicked()
{
    open_patient_form(nullptr);
}

void PatientsPage::on_patient_addSucceed()
{
    // Asked first, because it may clear the search and with that move the current row compared
    // below.
    const QModelIndex added = added_patient_index();
    // Making the current row current again reports nothing, so when he is already current, or
    // cannot be shown, the current patient is read again directly.
    if (added.isValid() && added.row() != w.tablePatients->currentIndex().row()) {
        // Becoming current chooses him: his studies and pictures are read.
        w.tablePatients->setCurrentIndex(added);
    } else {
        choose_patient(w.tablePatients->currentIndex());
    }
    if (added.isValid())
        w.tablePatients->scrollTo(added);
    emit toast_requested(tr("Новый пациент добавлен в базу"));
}

QModelIndex PatientsPage::added_patient_index()
{
    // The data layer appends the new patient to the model just before it
    // answers: he is the last row.
    if (!patients_table_model || !patients_filter_model || patients_table_model->rowCount() == 0)
        return {};
    const QModelIndex last = patients_table_model->index(patients_table_model->rowCount() - 1, 0);
    QModelIndex shown = patients_filter_model->mapFromSource(last);
    if (!shown.isValid() && !w.editSearchPatient->text().isEmpty()) {
        // A search the new patient does not match would hide him.
        w.editSearchPatient->clear();
        // clear() has already run on_editSearchPatient_textEdited through textChanged, so the
        // filter has changed by now and the row is looked up anew. last belongs to the source
        // model and still points to the same row.
        shown = patients_filter_model->mapFromSource(last);
    }
    return shown;
}

void PatientsPage::on_tablePatients_doubleClicked(const QModelIndex &index)
{
    if (!w.tablePatients->model() || !patients_table_model || !patients_filter_model || !index.isValid())
        return;
    // The index belongs to the filter; the key and the record have to come from the source row.
    const int row = patients_filter_model->mapToSource(patients_filter_model->index(index.row(), 0)).row();
    if (row < 0)
        return;
    // The card the editor shows is the one its answer changes, whatever
    // the table does meanwhile.
    edited_patient = {patients_table_model->index(row, 0).data().toInt(),
                      patients_table_model->index(row, 1).data().toInt()};
    const QSqlRecord record = table_row_record(patients_table_model, row);
    open_patient_form(&record);
}

void PatientsPage::on_action_editPatientRecord_triggered()
{
    if (!patients_table_model || !patients_filter_model || !w.tablePatients->currentIndex().isValid())
        return;
    // Goes through the double-click handler so that edited_patient is set there as well.
    on_tablePatients_doubleClicked(patients_filter_model->index(w.tablePatients->currentIndex().row(), 0));
}

void PatientsPage::on_patient_edit(QStringList data_patient)
{
    if (!patients_table_model || edited_patient.first < 0)
        return;
    emit editing_patient(patients_table_model, edited_patient.first, edited_patient.second, data_patient);
}

void PatientsPage::on_patient_editSucceed()
{
    // The current row is the same but its data are not, so label, studies and pictures are read
    // again.
    choose_patient(w.tablePatients->currentIndex());
    emit toast_requested(tr("Данные пациента были обновлены"));
}

void PatientsPage::on_action_deletePatientRecord_triggered()
{
    if (current_patient_source_row() < 0)
        return;
    // The key is read before the question: the answer names this patient.
    const int id = current_patient_value(0).toInt();
    const int src = current_patient_value(1).toInt();
    const auto answer = ask_question(nullptr, QStringLiteral("Удаление пациента"),
                                     tr("Вы уверены, что хотите безвозвратно удалить карту и исследования пациента?"));
    if (answer != QMessageBox::Yes)
        return;
    emit deleting_patient(patients_table_model, id, src);
}

void PatientsPage::on_patient_deleteSucceed()
{
    // The worker has taken the row out of the model already.
    patient_media_model->removeRows(0, patient_media_model->rowCount());
    emit toast_requested(tr("Данные пациента были удалены"));
    // clearSelection() leaves the current row as it was, and the current row is what counts as the
    // chosen patient, so it is reset as well. After the removal the table may have made a
    // neighbour current.
    w.tablePatients->clearSelection();
    w.tablePatients->setCurrentIndex(QModelIndex());
    w.labelPatientInfo->setText(patient_label_prefix);
    w.buttonAddAct->setEnabled(false);
    w.tableActs->setModel(nullptr);
    emit media_data_outdated();
}

// ---- studies ------------------------------------------------------------------

void PatientsPage::update_tableActs()
{
    if (current_patient_source_row() < 0)
        return;
    const QString id = current_patient_value(0).toString();
    const QString src = current_patient_value(1).toString();
    w.tableActs->setModel(nullptr);
    delete acts_table_model;
    // From here until the answer the null model makes the handlers that open, add or delete a
    // study return at once.
    acts_table_model = nullptr;
    emit filling_table_acts(QString::number(current_act_type), id, src);
}

void PatientsPage::on_tableActs_fill(bool result, StudiesTableModel *new_model)
{
    if (!new_model)
        return;
    if (!result) {
        delete new_model; // the table stays empty
        return;
    }
    // Two requests may be answered one after the other; the second then finds the first one's
    // model still on show and replaces it.
    w.tableActs->setModel(nullptr);
    delete acts_table_model;
    new_model->setParent(this);
    acts_table_model = new_model;
    QTableView *table = w.tableActs;
    table->setModel(acts_table_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int column = 4; column <= 13; ++column)
        table->setColumnHidden(column, true);
    // For a table 1000 pixels wide: 75 each for columns 0 and 1, 150 for column 14 and 320 each
    // for 2 and 3, 940 in all; the last visible column takes up the rest.
    const int width = table->width();
    for (int column : {0, 1})
        table->setColumnWidth(column, int(0.075 * width));
    table->setColumnWidth(14, int(0.15 * width));
    for (int column : {2, 3})
        table->setColumnWidth(column, int(0.32 * width));
    table->horizontalHeader()->setStretchLastSection(true);
    check_connected(connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                            &PatientsPage::on_tableActs_currentRowChanged),
                    Q_FUNC_INFO);
    on_tableActs_currentRowChanged(table->currentIndex(), table->currentIndex());
}

void PatientsPage::on_tableActs_currentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (!current.isValid() || !acts_table_model || patient_media_model->rowCount() == 0)
        return;
    w.tableActs->selectRow(current.row());
    // The filter gets the key through plain fields, which report no change, so the strip follows
    // only once invalidate() is called, after both are set.
    act_images_filter->filter_act_id = acts_table_model->index(current.row(), 0).data().toInt();
    act_images_filter->filter_act_src = acts_table_model->index(current.row(), 1).data().toInt();
    act_images_filter->invalidate();
}

void PatientsPage::on_buttonUpdateActsTable_clicked()
{
    if (w.tablePatients->selectionModel())
        choose_patient(w.tablePatients->currentIndex());
}

void PatientsPage::on_buttonAddAct_clicked()
{
    if (!acts_table_model || !patients_table_model || !patients_filter_model)
        return;
    const int row = current_patient_source_row();
    if (row < 0) {
        w.tableActs->setModel(nullptr);
        return;
    }
    open_act_form(table_row_record(patients_table_model, row), nullptr);
}

void PatientsPage::on_tableActs_doubleClicked(const QModelIndex &index)
{
    Q_UNUSED(index) // the current study counts
    if (!acts_table_model || !patients_table_model || !patients_filter_model)
        return;
    const int study = w.tableActs->currentIndex().row();
    const int patient = current_patient_source_row();
    if (study < 0 || patient < 0) {
        w.tableActs->setModel(nullptr);
        return;
    }
    const QSqlRecord study_record = table_row_record(acts_table_model, study);
    open_act_form(table_row_record(patients_table_model, patient), &study_record);
}

void PatientsPage::on_action_editActRecord_triggered()
{
    if (!acts_table_model || !w.tableActs->currentIndex().isValid())
        return;
    on_tableActs_doubleClicked(acts_table_model->index(w.tableActs->currentIndex().row(), 0));
}

void PatientsPage::on_action_deleteActRecord_triggered()
{
    if (!acts_table_model || !w.tableActs->currentIndex().isValid())
        return;
    const int row = w.tableActs->currentIndex().row();
    // Reads acts_table_model at the moment of the call, so it is used only before the question: a
    // refill while that is open deletes the model.
    const auto value = [this, row](int column) { return acts_table_model->index(row, column).data().toInt(); };
    // The keys are read before the question: the answer names this study.
    const int id = value(0), src = value(1), contents_id = value(12), contents_src = value(13);
    const auto answer = ask_question(nullptr, QStringLiteral("Удаление исследования"),
                                     tr("Вы уверены, что хотите безвозвратно удалить исследование пациента?"));
    if (answer != QMessageBox::Yes)
        return;
    emit deleting_act(id, src, contents_id, contents_src);
}

void PatientsPage::on_act_deleteSucceed()
{
    emit toast_requested(tr("Исследование было удалено"));
    update_patient_media();
    update_tableActs();
}

// ---- menus, strips and previews ---------------------------------------------------

void PatientsPage::popup_menu(QAbstractItemView *view, const QPoint &position,
                              const QList<QPair<QString, void (PatientsPage::*)()>> &entries)
{
    QList<QPair<QString, std::function<void()>>> actions;
    for (const auto &entry : entries) {
        const auto handler = entry.second;
        actions.append({entry.first, [this, handler] { (this->*handler)(); }});
    }
    popup_row_menu(this, view, position, actions);
}

void PatientsPage::custom_menu_tablePatients(const QPoint &position)
{
    popup_menu(w.tablePatients, position,
               {{tr("Открыть карту пациента"), &PatientsPage::on_action_editPatientRecord_triggered},
                {tr("Удалить карту пациента"), &PatientsPage::on_action_deletePatientRecord_triggered},
                {tr("Отправить данные по email"), &PatientsPage::on_SendEmail}});
}

void PatientsPage::custom_menu_tableActs(const QPoint &position)
{
    popup_menu(w.tableActs, position,
               {{tr("Открыть исследование"), &PatientsPage::on_action_editActRecord_triggered},
                {tr("Удалить исследование"), &PatientsPage::on_action_deleteActRecord_triggered}});
}

void PatientsPage::custom_menu_listPatientImages(const QPoint &position)
{
    popup_menu(patient_images_panel_->list_view(), position,
               {{tr("Сохранить на диск"), &PatientsPage::on_action_savePatientImageToDisk_triggered}});
}

void PatientsPage::custom_menu_listActImages(const QPoint &position)
{
    popup_menu(act_images_panel_->list_view(), position,
               {{tr("Сохранить на диск"), &PatientsPage::on_action_saveActImageToDisk_triggered}});
}

DataPreviewItem *PatientsPage::strip_item(HierarchicalListSortFilterProxyModel *filter,
                                          const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // The tile's index passes back through the strip's filter and the flat model to the item
    // itself. An item of another class gives null, so callers check the result.
    const QModelIndex flat = filter->mapToSource(index);
    const QModelIndex source = patient_media_flat_model->mapToSource(flat);
    return dynamic_cast<DataPreviewItem *>(patient_media_model->itemFromIndex(source));
}

void PatientsPage::on_action_savePatientImageToDisk_triggered()
{
    if (DataPreviewItem *item = strip_item(patient_images_filter, patient_images_panel_->list_view()->currentIndex()))
        emit saving_strip_picture(item);
}

void PatientsPage::on_action_saveActImageToDisk_triggered()
{
    if (DataPreviewItem *item = strip_item(act_images_filter, act_images_panel_->list_view()->currentIndex()))
        emit saving_strip_picture(item);
}

void PatientsPage::preview_strip_item(DataPreviewItem *item)
{
    if (!item)
        return;
    // A series previews its first picture.
    if (item->type() == media_serie && item->rowCount() > 0)
        item = dynamic_cast<DataPreviewItem *>(item->child(0));
    if (!item)
        return;
    // Sent before exec(), which blocks until the preview is closed, so that the dialog opens with
    // this picture.
    emit show_preview_form(item);
    services.preview_dialog->exec();
}

void PatientsPage::on_listPatientsImages_doubleClicked(const QModelIndex &index)
{
    preview_strip_item(strip_item(patient_images_filter, index));
}

void PatientsPage::on_listWidgetActImages_doubleClicked(const QModelIndex &index)
{
    preview_strip_item(strip_item(act_images_filter, index));
}

void PatientsPage::on_actData_update()
{
    // Choosing the current patient again refills the studies list and the
    // patient's pictures; the gallery follows.
    if (w.tablePatients->selectionModel())
        choose_patient(w.tablePatients->currentIndex());
    emit media_data_outdated();
}

// ---- hot keys -------------------------------------------------------------------

void PatientsPage::add_act_or_patient()
{
    // isActiveWindow() asks about the whole window, not about the focus, so for tables in one
    // window the chosen patient decides: with one a study is added, without one a patient.
    // animateClick does nothing on a disabled button.
    if (w.tableActs->isActiveWindow() && w.tablePatients->currentIndex().isValid())
        w.buttonAddAct->animateClick(100);
    else if (w.tablePatients->isActiveWindow())
        w.buttonAddPatient->animateClick(100);
}

void PatientsPage::update_act_or_patient()
{
    if (w.tableActs->isActiveWindow())
        w.buttonUpdateActsTable->animateClick(100);
    else if (w.tablePatients->isActiveWindow())
        w.buttonUpdatePatientsTable->animateClick(100);
}

void PatientsPage::delete_act_or_patient()
{
    // The study comes first: while one is current the key deletes the study and not the patient.
    // Both handlers ask before anything is deleted.
    if (w.tableActs->isActiveWindow() && w.tableActs->currentIndex().isValid())
        on_action_deleteActRecord_triggered();
    else if (w.tablePatients->isActiveWindow() && w.tablePatients->currentIndex().isValid())
        on_action_deletePatientRecord_triggered();
}

void PatientsPage::search_patient()
{
    w.editSearchPatient->setFocus(Qt::OtherFocusReason);
}

// ---- mail -------------------------------------------------------------------------

void PatientsPage::on_SendEmail()
{
    if (current_patient_source_row() < 0)
        return;
    const QString recipient = current_patient_value(9).toString().trimmed();
    // Asked for at each sending, since the window may let the service go after
    // mail_service_failed.
    post_client *mail_client = services.mail_client ? services.mail_client() : nullptr;
    if (!mail_client || !mail_client->is_connected()) {
        emit toast_requested(tr("Ошибка сервиса отправки почты"));
        emit mail_service_failed();
        return;
    }
    // The window's dialogs and messages, as from the window itself.
    QWidget *window = w.tablePatients->window();
    if (recipient.isEmpty()) {
        show_warning(window, tr("Отправка почты"), tr("У пациента не указан адрес электронной почты"));
        return;
    }
    const QStringList files =
        choose_files(window, tr("Открыть"), images_path, QStringLiteral("(*.png *.jpg *.bmp *.pdf)"));
    if (files.isEmpty())
        return; // cancelled: nothing to send
    // The relay attaches only what lies in the station's picture and video
    // folders (it refuses the rest where the doctor cannot see it), so a file
    // from elsewhere is named here and nothing goes.
    const AttachmentFolders folders(orvanta::resolve_data_folder());
    // The files are all checked before anything is sent, and one refusal stops the whole letter:
    // of three files with one from elsewhere, the message names that one and none goes.
    QStringList refused;
    for (const QString &path : files) {
        QString why;
        if (!folders.permits(path, &why))
            refused << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
    }
    if (!refused.isEmpty()) {
        show_warning(window, tr("Отправка почты"),
                     tr("Письмо не отправлено. Отправлять можно только файлы из папок изображений и видео "
                        "рабочей станции:\n%1").arg(refused.join(QLatin1Char('\n'))));
        return;
    }
    if (!mail_client->sendEmail(files, recipient, mailSettings::get_sender(), mailSettings::get_server(),
                                mailSettings::get_port(), mailSettings::get_password()))
        show_warning(window, tr("Ошибка сервиса отправки почты"),
                     tr("Не удалось передать письмо службе отправки почты."));
}

QStringList PatientsPage::choose_files(QWidget *parent, const QString &caption, const QString &folder,
                                       const QString &filter)
{
    if (file_chooser)
        return file_chooser(parent, caption, folder, filter);
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}
