#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How a Russian word sounds, in the phones of the English acoustic model
// (the CMU set: AA AH AO EH IH IY UW, B CH D F G HH K L M N P R S SH T V Y Z
// ZH). Written from the rules of Russian pronunciation: vowels are reduced
// away from the stress (о and а to a short "uh", е and я after a soft
// consonant to a short "i"), е ё ю я after a vowel, a soft or hard sign or at
// the start of a word begin with a "y" glide, ж ш ц are always hard, obstruents
// lose their voice at the end of a word and before a voiceless one and take
// it before a voiced one (в only takes part as the first), and a doubled
// consonant is said once.
namespace russian_phones {

// Words longer than this many vowels get no more stress variants.
constexpr int max_variants = 5;

// One pronunciation for each place the stress can fall: at ё or at a vowel
// marked with the combining acute accent (U+0301) when there is one,
// otherwise at every vowel (a command list does not know the stress of a
// word the user typed; the decoder picks the variant that fits). Empty when
// the word holds anything but Russian letters (and the accent).
QList<QStringList> pronunciations(const QString &word);

// Whether the word is written in Cyrillic letters only.
bool is_cyrillic(const QString &word);

} // namespace russian_phones
