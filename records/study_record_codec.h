#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// How the questionnaire of a study is written into its act_contents row and
// read back: the multi-choice lists as a bit mask text with an optional
// ":other text", the label combos as the schema's enumeration labels, and
// the findings as a flag with a detail label that is NULL without the flag.
namespace study_record {

// A multi-choice list of the questionnaire, in column order.
struct choice_list
{
    QString column;
    QStringList choices; // the listed choices, bit 0 first ("Нет" and "Другое" not counted)
    bool has_other = true;
};

extern const QString none_choice;  // "Нет"
extern const QString other_choice; // "Другое"

// complaints, habbits, drugs, sti, pathologies, surveys, contraception, treatment.
const QVector<choice_list> &choice_lists();

// The stored text of a list: the decimal mask of the checked listed choices
// (0 with "Нет" or nothing checked), then ":" and the other text while
// "Другое" is checked.
QString encode_choices(const QStringList &checked, const choice_list &list, const QString &other_text);

struct decoded_choices
{
    QStringList to_check; // listed choices, then "Другое" when an other text is present
    QString other_text;
};
// Reads a stored text back; a mask that is not a number reads as 0, bits
// beyond the listed choices are ignored, everything after the first colon
// is the other text.
decoded_choices decode_choices(const QString &stored, const choice_list &list);

// The two enumeration labels of a combo, index 0 first.
using labels = QPair<QString, QString>;
// cervix_form, cervix_state, colposcopy_class, colposcopy_junction.
const QVector<labels> &combo_labels();
// The detail labels of the eleven findings, transformation zone first.
const QVector<labels> &finding_labels();

QString label_of(int index, const labels &pair);
// The combo index of a stored label: a combo of the first four takes 0
// only for its first label; a detail partner takes 1 only for its second.
int combo_index_of(const QVariant &stored, const labels &pair);
int detail_index_of(const QVariant &stored, const labels &pair);

// The report's word for a choice: abbreviations keep their capitals, other
// words are written in lower case.
QString report_word(const QString &choice);
// The report's text of a list: "нет" with nothing or "Нет" checked, else the
// report words of the checked choices in list order and the lower-cased
// other text while "Другое" is checked, joined by ", ".
QString report_choices(const QStringList &checked, const choice_list &list, const QString &other_text);

} // namespace study_record
