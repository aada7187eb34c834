// The questionnaire pages of the study window: the multi-choice lists with
// their exclusive "Нет" and their other text fields, the findings pairs and
// the empty form.

#include "add_act.h"
#include "ui_add_act.h"

#include "connection_check.h"
#include "multi_list_widget.h"
#include "page_manager.h"
#include "study_record_codec.h"

#include <QAbstractItemView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Gives null for any other kind of model. The callers use the result without a test, so every list
// in choice_fields must have a QStandardItemModel.
QStandardItemModel *items_of(MultiListWidget *list)
{
    return qobject_cast<QStandardItemModel *>(list->model());
}

} // namespace

void add_act::init_multi_lists()
{
    for (const choice_field &field : qAsConst(choice_fields)) {
        MultiListWidget *list = field.list;
        // A plain styled delegate, so the style sheet reaches the items.
        list->view()->setItemDelegate(new QStyledItemDelegate(list->view()));
        // Checked before the signals are connected, so the starting state does not count as a
        // change to the study.
        list->setCheckedItems({study_record::none_choice});
        QStandardItemModel *items = items_of(list);
        // The list is captured because itemChanged passes only the item, while the handler also
        // needs the list it belongs to.
        bool ok = bool(connect(items, &QStandardItemModel::itemChanged, this,
                               [this, list](QStandardItem *item) { on_multiListItem_changed(list, item); }));
        ok &= bool(connect(items, &QStandardItemModel::itemChanged, this, &add_act::data_has_been_changed));
        check_connected(ok, Q_FUNC_INFO);
    }
    update_other_fields();
}

void add_act::on_multiListItem_changed(MultiListWidget *list, QStandardItem *item)
{
    // The changes made here report themselves again; only the doctor's own
    // change is acted on.
    if (choice_guard)
        return;
    choice_guard = true;
    QStandardItemModel *items = items_of(list);
    QStandardItem *none = items->item(0);
    if (item->row() != 0) {
        bool any_other = false;
        // Row 0 is "Нет" and the rest are real choices. Checking one of them unchecks "Нет";
        // unchecking the last checked one brings "Нет" back, so the list is not left without a
        // choice.
        for (int row = 1; row < items->rowCount(); ++row)
            any_other |= items->item(row)->checkState() == Qt::Checked;
        none->setCheckState(any_other ? Qt::Unchecked : Qt::Checked);
    } else if (none->checkState() == Qt::Checked) {
        for (int row = 1; row < items->rowCount(); ++row)
            items->item(row)->setCheckState(Qt::Unchecked);
    } else {
        // "Нет" is cleared only by choosing something else.
        none->setCheckState(Qt::Checked);
    }
    choice_guard = false;
    // Run after the states have settled, since unchecking the last row also has to disable its
    // text field.
    update_other_fields();
}

void add_act::update_other_fields()
{
    for (const choice_field &field : qAsConst(choice_fields)) {
        if (!field.other)
            continue;
        QStandardItemModel *items = items_of(field.list);
        const int last = items->rowCount() - 1;
        // The text field belongs to the last row of its list. A list holding only row 0 has no
        // such choice, so its field stays disabled.
        field.other->setEnabled(last > 0 && items->item(last)->checkState() == Qt::Checked);
    }
}

void add_act::set_menstruation_date(const QDate &date, bool given)
{
    // Raised only around setDate, so code that reacts to the date change can tell this from an
    // entry by the doctor. The given flag is stored last, so such a reaction cannot overwrite it.
    placing_menstruation_date = true;
    ui->editMenstruationDate->setDate(date);
    placing_menstruation_date = false;
    menstruation_date_set = given;
}

void add_act::clear_form()
{
    ui->editNumBirths->setValue(0);
    ui->editNumAbortions->setValue(0);
    set_menstruation_date(QDate::currentDate(), false);
    for (const choice_field &field : qAsConst(choice_fields)) {
        if (!field.other)
            continue;
        // Checking "Нет" clears the other choices.
        QStandardItem *none = items_of(field.list)->item(0);
        // Setting a state that is already set emits no itemChanged, so the other choices would
        // stay checked. In that case the handler is called directly.
        if (none->checkState() == Qt::Checked)
            on_multiListItem_changed(field.list, none);
        else
            none->setCheckState(Qt::Checked);
        field.other->clear();
        field.other->setEnabled(false);
    }
    // This list is reset by itself because the loop above skips lists without a text field.
    // choice_fields must have at least six entries.
    MultiListWidget *surveys = choice_fields.at(5).list;
    QStandardItem *none = items_of(surveys)->item(0);
    if (none->checkState() == Qt::Checked)
        on_multiListItem_changed(surveys, none);
    else
        none->setCheckState(Qt::Checked);

    for (int k = 0; k < label_combos.size(); ++k)
        label_combos.at(k)->setCurrentIndex(0);
    for (const finding_pair &pair : qAsConst(finding_pairs)) {
        pair.first->setCurrentIndex(0);
        pair.second->setCurrentIndex(0);
    }
    endometriosis->setCurrentIndex(0);
    // Disabled in a second pass, after all the index changes, so that a reaction to one of those
    // cannot leave a field enabled.
    for (const finding_pair &pair : qAsConst(finding_pairs))
        pair.second->setEnabled(false);
    update_other_fields();
    page_manager->setCurrentPage(0);
}

void add_act::on_widgetPages_currentChanged(int index)
{
    // Starts the refit of the picture when this page is opened, as the label may have another size
    // than when the picture was last drawn.
    if (index == 2)
        schedule_aspect_ratio();
}
