/*
 * Turns a written Russian word into lists of phones, one for each stress worth trying.
 * pronunciations() lower-cases the word, takes out the stress mark and decides which vowels may be
 * stressed, then calls spell() for each. spell() reads the letters from left to right into
 * segments, since a vowel depends on what stands before it, and then goes back from right to left,
 * since a consonant's voice depends on what follows. Only after that are the segments cut into
 * single phones.
 */
#include "russian_phones.h"

#include <QHash>

namespace russian_phones {

namespace {

const QChar acute(0x0301);
const QString vowels = QStringLiteral("аеёиоуыэюя");
// Vowels that begin with a glide where no consonant softens them.
const QString iotated = QStringLiteral("еёюя");
const QString always_hard = QStringLiteral("жшц");
const QString always_soft = QStringLiteral("чщй");

// The keys are lower case, so the word must be lower-cased first. The two phones of ц stay in one
// string, so the voicing rules see one sound.
QString consonant(QChar c)
{
    static const QHash<QChar, QString> phones{
        {QChar(0x431), QStringLiteral("B")},  {QChar(0x432), QStringLiteral("V")},  {QChar(0x433), QStringLiteral("G")},
        {QChar(0x434), QStringLiteral("D")},  {QChar(0x436), QStringLiteral("ZH")}, {QChar(0x437), QStringLiteral("Z")},
        {QChar(0x43A), QStringLiteral("K")},  {QChar(0x43B), QStringLiteral("L")},  {QChar(0x43C), QStringLiteral("M")},
        {QChar(0x43D), QStringLiteral("N")},  {QChar(0x43F), QStringLiteral("P")},  {QChar(0x440), QStringLiteral("R")},
        {QChar(0x441), QStringLiteral("S")},  {QChar(0x442), QStringLiteral("T")},  {QChar(0x444), QStringLiteral("F")},
        {QChar(0x445), QStringLiteral("HH")}, {QChar(0x446), QStringLiteral("T S")}, {QChar(0x447), QStringLiteral("CH")},
        {QChar(0x449), QStringLiteral("SH")}, {QChar(0x439), QStringLiteral("Y")}};
    return phones.value(c);
}

// A sound without a voiced-voiceless pair, such as M or R, comes back as it is.
QString devoiced(const QString &p)
{
    static const QHash<QString, QString> pairs{{"B", "P"}, {"V", "F"}, {"G", "K"}, {"D", "T"}, {"ZH", "SH"}, {"Z", "S"}};
    return pairs.value(p, p);
}

QString voiced(const QString &p)
{
    // в has no voiceless partner to come from in this direction: ф stays.
    static const QHash<QString, QString> pairs{{"P", "B"}, {"K", "G"}, {"T", "D"}, {"SH", "ZH"}, {"S", "Z"}};
    return pairs.value(p, p);
}

enum class Voicing { sonorant, voiced, voiceless };

// Expects a whole segment's phones, "T S" included, not a single phone cut out of it.
Voicing voicing_of(const QString &p)
{
    static const QStringList voiceless{"P", "F", "K", "T", "SH", "S", "HH", "CH", "T S"};
    static const QStringList voiced_obstruents{"B", "G", "D", "ZH", "Z"};
    if (voiceless.contains(p))
        return Voicing::voiceless;
    if (voiced_obstruents.contains(p))
        return Voicing::voiced;
    return Voicing::sonorant; // в among them: it does not voice what stands before it
}

// The sound of one letter. It may hold two phones with a space between, as "Y AA" for a stressed я
// at the start of a word; they are parted only once voicing is settled.
struct Segment
{
    QString phones;
    bool vowel = false;
};

// The vowel's sound: stressed, or reduced by where it stands.
QString vowel_phones(QChar c, bool stressed, bool after_soft, bool after_hard_hissing, bool glide, bool final)
{
    // Letters such as а and я share a base here; what sets them apart arrives in the glide and
    // after_soft flags.
    QString base;
    if (c == QChar(0x430) || c == QChar(0x44F)) base = QStringLiteral("a");      // а я
    else if (c == QChar(0x43E) || c == QChar(0x451)) base = QStringLiteral("o"); // о ё
    else if (c == QChar(0x443) || c == QChar(0x44E)) base = QStringLiteral("u"); // у ю
    else if (c == QChar(0x44B)) base = QStringLiteral("y");                      // ы
    else if (c == QChar(0x438)) base = QStringLiteral("i");                      // и
    else base = QStringLiteral("e");                                             // э е
    QString phone;
    if (base == QLatin1String("i") && after_hard_hissing)
        phone = QStringLiteral("IH"); // жи, ши, ци sound as ы
    else if (stressed) {
        static const QHash<QString, QString> full{{"a", "AA"}, {"o", "AO"}, {"u", "UW"},
                                                  {"y", "IH"}, {"i", "IY"}, {"e", "EH"}};
        phone = full.value(base);
    } else if (base == QLatin1String("u")) {
        phone = QStringLiteral("UW");
    } else if (base == QLatin1String("a") || base == QLatin1String("o")) {
        // In язык with the stress on ы, the я has a glide and is not final, so it becomes "Y IH".
        // The final я of дыня, unstressed, keeps AH although a soft consonant stands before it.
        phone = (after_soft || glide) && !final ? QStringLiteral("IH") : QStringLiteral("AH");
    } else {
        phone = QStringLiteral("IH");
    }
    return glide ? QStringLiteral("Y ") + phone : phone;
}

// The stress is the index of a vowel among the word's vowels, from 0. A word with no vowel simply
// has nothing stressed: в alone gives F.
QStringList spell(const QString &word, int stress)
{
    QList<Segment> segments;
    int vowel_index = -1;
    const int n = word.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = word.at(i);
        const QChar prev = i > 0 ? word.at(i - 1) : QChar();
        const QChar next = i + 1 < n ? word.at(i + 1) : QChar();
        // Signs leave no segment, so voicing passes through them: in просьба the с meets the б and
        // becomes Z, giving P R AO Z B AH. The next vowel still sees the sign, because prev is
        // read from the word and not from the segments.
        if (c == QChar(0x44C) || c == QChar(0x44A)) // ь ъ: they act on their neighbours
            continue;
        if (vowels.contains(c)) {
            ++vowel_index;
            const bool after_sign = prev == QChar(0x44C) || prev == QChar(0x44A);
            // After a soft sign и takes a glide too: чьи gives CH Y IY.
            const bool glide = (iotated.contains(c) && (i == 0 || vowels.contains(prev) || after_sign)) ||
                               (c == QChar(0x438) && prev == QChar(0x44C));
            const bool after_consonant = i > 0 && !vowels.contains(prev) && !after_sign;
            const bool after_hard_hissing = after_consonant && always_hard.contains(prev);
            // Either the vowel softens the consonant or the consonant is soft by itself: in часы
            // with the stress on ы, the ч turns the а into IH.
            const bool after_soft = after_consonant && !after_hard_hissing &&
                                    (QStringLiteral("еёиюя").contains(c) || always_soft.contains(prev));
            segments.append({vowel_phones(c, vowel_index == stress, after_soft, after_hard_hissing, glide, i == n - 1),
                             true});
            continue;
        }
        // Only consonants get this far, so two equal vowels in a row both stay. The last letter of
        // a run is the one kept.
        if (next == c) // a doubled consonant is said once
            continue;
        segments.append({consonant(c), false});
    }
    // Voicing goes from right to left: the end of the word and a voiceless
    // obstruent take the voice away, a voiced obstruent gives it.
    Voicing after = Voicing::voiceless; // the end of the word acts as a voiceless sound
    bool at_end = true;
    for (int k = segments.size() - 1; k >= 0; --k) {
        Segment &s = segments[k];
        if (s.vowel) {
            after = Voicing::sonorant;
            at_end = false;
            continue;
        }
        if (at_end || after == Voicing::voiceless)
            s.phones = devoiced(s.phones);
        else if (after == Voicing::voiced)
            s.phones = voiced(s.phones);
        // Taken from the sound as just changed, so that a change spreads leftwards: in поезд the
        // final д becomes T, and that turns the з before it into S.
        after = voicing_of(s.phones);
        at_end = false;
    }
    QStringList phones;
    for (const Segment &s : qAsConst(segments))
        phones += s.phones.split(QLatin1Char(' '));
    return phones;
}

} // namespace

bool is_cyrillic(const QString &word)
{
    if (word.isEmpty())
        return false;
    // ё and Ё lie outside the two alphabet ranges and are tested on their own.
    for (const QChar c : word) {
        const bool letter = (c >= QChar(0x430) && c <= QChar(0x44F)) || c == QChar(0x451) ||
                            (c >= QChar(0x410) && c <= QChar(0x42F)) || c == QChar(0x401);
        if (!letter && c != acute)
            return false;
    }
    return true;
}

QList<QStringList> pronunciations(const QString &written)
{
    if (!is_cyrillic(written))
        return {};
    // The stress mark and ё fix the stress; the mark itself is no letter.
    QString word;
    // Index of the stressed vowel, or -1 while nothing fixes it.
    int marked = -1;
    int vowel_count = 0;
    for (const QChar c : written.toLower()) {
        if (c == acute) {
            // The accent follows its vowel, which is already counted, hence the minus one. An
            // accent after a consonant or at the start is ignored; a later valid one replaces an
            // earlier one, and also a stress set by ё.
            if (!word.isEmpty() && vowels.contains(word.back()))
                marked = vowel_count - 1;
            continue;
        }
        // Here the vowel is not counted yet, so the count is its own index: ёлка gives 0. The
        // first ё wins over later ones.
        if (c == QChar(0x451) && marked < 0)
            marked = vowel_count;
        if (vowels.contains(c))
            ++vowel_count;
        word.append(c);
    }
    // Without a mark, вода is tried with 0 and 1, giving V AO D AH and V AH D AA. The lower bound
    // of 1 lets a word without vowels be spelled once.
    QList<int> stresses;
    if (marked >= 0)
        stresses.append(marked);
    else
        for (int v = 0; v < qMax(1, qMin(vowel_count, max_variants)); ++v)
            stresses.append(v);
    QList<QStringList> result;
    for (int stress : qAsConst(stresses)) {
        // Different stresses can sound the same: both of буду give B UW D UW, which is kept once.
        // A word of accents alone has no phones and adds nothing.
        const QStringList phones = spell(word, stress);
        if (!phones.isEmpty() && !result.contains(phones))
            result.append(phones);
    }
    return result;
}

} // namespace russian_phones
