// The study record of the window: the acts row and the act_contents row it
// saves, reading a stored questionnaire back into the widgets, and the
// stored pictures of an opened study.

#include "add_act.h"
#include "ui_add_act.h"

#include "globals.h"
#include "multi_list_widget.h"
#include "study_record_codec.h"

#include <QStandardItemModel>

using namespace study_record;

// The row is read by position, so the order here is a contract: texts take 2 to 6, the patient 8
// and 9, the doctor 10 and 11, and the date ends up at 14, the place fill_form takes the study's
// date from.
QVariantList add_act::build_act_data() const
{
    QVariantList data;
    const bool stored = edit_mode;
    // A study not yet stored has no key, so both parts go out as -1.
    data << (stored ? act_record.value(0).toInt() : -1) << (stored ? act_record.value(1).toInt() : -1);
    data << ui->editIncomingDiagnosis->toPlainText() << ui->editOutgoingDiagnosis->toPlainText()
         << ui->editConclusion->toPlainText() << ui->editRecommendations->toPlainText() << ui->editNotes->toPlainText();
    data << current_act_type << patient_record.value(0).toInt() << patient_record.value(1).toInt();
    data << act_doctor.id << act_doctor.src;
    data << (stored ? act_record.value(12).toInt() : -1) << (stored ? act_record.value(13).toInt() : -1);
    data << ui->editActDate->date();
    return data;
}

// Positions must match what fill_form reads: 0 and 1 the key, 2 to 4 the counts and the date, 5 to
// 12 the choice lists, 13 to 16 the single combos, 17 to 38 the finding pairs, 39 the
// endometriosis flag. Another field in the middle shifts everything after it.
QVariantList add_act::collect_specific_act_data() const
{
    QVariantList data;
    data << (edit_mode ? act_record.value(12).toInt() : -1) << (edit_mode ? act_record.value(13).toInt() : -1);
    // toShort gives 0 for text it cannot convert, and also for a number above 32767.
    data << int(ui->editNumBirths->text().toShort()) << int(ui->editNumAbortions->text().toShort());
    // The column needs a date: one never given is stored as the study's
    // own, which reads back as never given.
    data << (menstruation_date_set ? ui->editMenstruationDate->date() : ui->editActDate->date());
    for (int k = 0; k < choice_fields.size(); ++k) {
        const choice_field &field = choice_fields.at(k);
        data << encode_choices(field.list->checkedItems(), choice_lists().at(k),
                               field.other ? field.other->text() : QString());
    }
    for (int k = 0; k < label_combos.size(); ++k)
        data << label_of(label_combos.at(k)->currentIndex(), combo_labels().at(k));
    for (int k = 0; k < finding_pairs.size(); ++k) {
        // Index 0 means the finding is absent. A null string then takes the place of the detail,
        // so each pair still fills two positions.
        const bool present = finding_pairs.at(k).first->currentIndex() != 0;
        data << present;
        data << (present ? QVariant(label_of(finding_pairs.at(k).second->currentIndex(), finding_labels().at(k)))
                         : QVariant(QVariant::String));
    }
    data << (endometriosis->currentIndex() != 0);
    return data;
}

void add_act::fill_form(const QVariantList &specific)
{
    // Empty lists and absent findings are skipped below, so without this reset they would keep the
    // values of the study shown before.
    clear_form();
    // A study saved without the date holds the study's own date there.
    const QDate menstruation = specific.value(4).toDate();
    set_menstruation_date(menstruation, menstruation.isValid() && menstruation != act_data.value(14).toDate());
    ui->editNumBirths->setValue(specific.value(2).toInt());
    ui->editNumAbortions->setValue(specific.value(3).toInt());
    for (int k = 0; k < choice_fields.size(); ++k) {
        const choice_field &field = choice_fields.at(k);
        const decoded_choices decoded = decode_choices(specific.value(5 + k).toString(), choice_lists().at(k));
        if (field.other && !decoded.other_text.isEmpty())
            field.other->setText(decoded.other_text);
        if (!decoded.to_check.isEmpty())
            field.list->setCheckedItems(decoded.to_check);
    }
    for (int k = 0; k < label_combos.size(); ++k)
        label_combos.at(k)->setCurrentIndex(combo_index_of(specific.value(13 + k), combo_labels().at(k)));
    for (int k = 0; k < finding_pairs.size(); ++k) {
        // Each pair takes two positions from 17 on: for k = 3 the flag is at 23 and its detail at
        // 24.
        if (!specific.value(17 + 2 * k).toBool())
            continue;
        finding_pairs.at(k).first->setCurrentIndex(1);
        finding_pairs.at(k).second->setCurrentIndex(detail_index_of(specific.value(18 + 2 * k), finding_labels().at(k)));
    }
    endometriosis->setCurrentIndex(specific.value(39).toInt() ? 1 : 0);
    update_other_fields();
}

// Fills act_media with copies of the study's entries, videos left out. Copies are needed because a
// standard item can belong to only one model, and patient_model keeps its own.
void add_act::load_act_media(int act_id, int act_src)
{
    if (!patient_model)
        return;
    for (int row = 0; row < patient_model->rowCount(); ++row) {
        auto *item = dynamic_cast<DataPreviewItem *>(patient_model->item(row));
        if (!item || item->type() == media_video || item->act_id != act_id || item->act_src != act_src)
            continue;
        auto *copy = new DataPreviewItem(*item);
        if (item->type() == media_serie) {
            // The pictures of a series are child rows, and each is copied into the new parent
            // separately.
            for (int k = 0; k < item->rowCount(); ++k) {
                if (auto *child = dynamic_cast<DataPreviewItem *>(item->child(k)))
                    copy->appendRow(new DataPreviewItem(*child));
            }
        }
        act_media->appendRow(copy);
    }
}
