/*
 * Translates between the questionnaire's selections, their stored text and the wording of the
 * report. The tables fix which choices and labels exist and in what order; callers pick an entry
 * and pass it to the functions, which keep no state of their own. Encoding and decoding share the
 * rule that a choice's position in its list is its bit number, while the report functions work on
 * the checked choices directly and never see the mask.
 */
#include "study_record_codec.h"

namespace study_record {

const QString none_choice = QStringLiteral("Нет");
const QString other_choice = QStringLiteral("Другое");

// Positions are part of the stored format: bit j stands for choice j. Inserting, removing or
// reordering choices would change the meaning of rows already stored, whereas a choice appended at
// the end takes a fresh bit.
const QVector<choice_list> &choice_lists()
{
    static const QVector<choice_list> lists{
        {QStringLiteral("complaints"),
         {QStringLiteral("Нарушения цикла"), QStringLiteral("Боли"), QStringLiteral("Бели"), QStringLiteral("Бесплодие"),
          QStringLiteral("Вульводиния")},
         true},
        {QStringLiteral("habbits"), {QStringLiteral("Курение"), QStringLiteral("Алкоголь")}, true},
        {QStringLiteral("drugs"), {QStringLiteral("Гормоны"), QStringLiteral("Антибиотики")}, true},
        {QStringLiteral("sti"),
         {QStringLiteral("Хламидии"), QStringLiteral("ВПЧ"), QStringLiteral("ВПГ"), QStringLiteral("Гонорея"),
          QStringLiteral("Сифилис")},
         true},
        {QStringLiteral("pathologies"), {QStringLiteral("Дисплазия"), QStringLiteral("Лейкоплакия"), QStringLiteral("Эрозия")},
         true},
        {QStringLiteral("surveys"), {QStringLiteral("ВПЧ"), QStringLiteral("Цитология"), QStringLiteral("Биопсия")}, false},
        {QStringLiteral("contraception"),
         {QStringLiteral("КОК"), QStringLiteral("ЧПОК"), QStringLiteral("ВМС"), QStringLiteral("Презерватив"),
          QStringLiteral("Спермициды")},
         true},
        {QStringLiteral("treatment"),
         {QStringLiteral("Лазер"), QStringLiteral("Крио"), QStringLiteral("ДЭК"), QStringLiteral("ПЭЭ")},
         true},
    };
    return lists;
}

// With "Боли" (bit 1) and "Бесплодие" (bit 3) checked in complaints the mask is 2 + 8 = 10; with
// "Другое" and the text "x" the result is "10:x".
QString encode_choices(const QStringList &checked, const choice_list &list, const QString &other_text)
{
    int mask = 0;
    // "Нет" outweighs the listed choices and leaves the mask at 0, but the other text below is
    // added regardless of it.
    if (!checked.isEmpty() && !checked.contains(none_choice)) {
        for (int j = 0; j < list.choices.size(); ++j) {
            if (checked.contains(list.choices.at(j)))
                mask |= 1 << j;
        }
    }
    QString value = QString::number(mask);
    if (list.has_other && checked.contains(other_choice))
        value += QLatin1Char(':') + other_text;
    return value;
}

decoded_choices decode_choices(const QString &stored, const choice_list &list)
{
    decoded_choices result;
    const int colon = stored.indexOf(QLatin1Char(':'));
    const QString mask_text = colon < 0 ? stored : stored.left(colon);
    // Without a colon the index is -1, and mid(colon + 1) would return the whole mask as the other
    // text; hence the separate case.
    const QString other = colon < 0 ? QString() : stored.mid(colon + 1);
    const int mask = mask_text.toInt(); // not a number: 0
    for (int j = 0; j < list.choices.size(); ++j) {
        if (mask & (1 << j))
            result.to_check << list.choices.at(j);
    }
    // An empty other text leaves "Другое" unchecked, so "0:" decodes to nothing checked. In a list
    // without has_other the text after the colon is dropped.
    if (list.has_other && !other.isEmpty()) {
        result.to_check << other_choice;
        result.other_text = other;
    }
    return result;
}

// These texts are compared with stored values letter by letter, so they have to stay equal to the
// schema's labels.
const QVector<labels> &combo_labels()
{
    static const QVector<labels> pairs{
        {QStringLiteral("cylindrical"), QStringLiteral("conical")},
        {QStringLiteral("not hypertrophied"), QStringLiteral("hypertrophied")},
        {QStringLiteral("satisfactory"), QStringLiteral("unsatisfactory")},
        {QStringLiteral("non-visible"), QStringLiteral("visible")},
    };
    return pairs;
}

const QVector<labels> &finding_labels()
{
    // Shared by several findings below; both pairs must be initialised before the table that
    // copies them.
    static const labels size{QStringLiteral("small"), QStringLiteral("large")};
    static const labels grain{QStringLiteral("fine"), QStringLiteral("coarse")};
    static const QVector<labels> pairs{
        size,                                                              // transformation zone
        {QStringLiteral("non-keratinized"), QStringLiteral("keratinized")}, // open glands
        size,                                                              // retention cysts
        {QStringLiteral("typical"), QStringLiteral("atypical")},            // vessels
        {QStringLiteral("thin"), QStringLiteral("thick")},                  // keratosis
        grain,                                                             // mosaic
        grain,                                                             // punctation
        grain,                                                             // acetowhite epithelium
        size,                                                              // ectopia
        {QStringLiteral("clear"), QStringLiteral("unclear")},               // boundaries
        size,                                                              // iodine-negative zone
    };
    return pairs;
}

// Every index other than 0 gives the second label, -1 included.
QString label_of(int index, const labels &pair)
{
    return index == 0 ? pair.first : pair.second;
}

// The two index functions differ only for a value that is neither label, NULL included: this one
// gives 1, detail_index_of gives 0. For a detail that is the usual case, since its label is NULL
// while the finding's flag is off.
int combo_index_of(const QVariant &stored, const labels &pair)
{
    return stored.toString() == pair.first ? 0 : 1;
}

int detail_index_of(const QVariant &stored, const labels &pair)
{
    return stored.toString() == pair.second ? 1 : 0;
}

// A choice equal to its own upper-case form counts as an abbreviation: "ВПЧ" stays, "Боли" becomes
// "боли".
QString report_word(const QString &choice)
{
    return choice == choice.toUpper() ? choice : choice.toLower();
}

QString report_choices(const QStringList &checked, const choice_list &list, const QString &other_text)
{
    if (checked.isEmpty() || checked.contains(none_choice))
        return QStringLiteral("нет");
    QStringList words;
    // Walking the list instead of the checked choices gives a fixed order: "Бели" and "Боли"
    // checked in that order still read "боли, бели".
    for (const QString &choice : list.choices) {
        if (checked.contains(choice))
            words << report_word(choice);
    }
    if (list.has_other && checked.contains(other_choice) && !other_text.isEmpty())
        words << other_text.toLower();
    return words.join(QStringLiteral(", "));
}

} // namespace study_record
