/*
 * Builds the dictionary and grammar that hold a speech decoder to a list of command phrases, with
 * filler words and single phones to catch other speech. The phrases' Latin words are gathered by
 * latin_words_of, looked up by dictionary_pronunciations and passed with the phrases to
 * build_vocabulary. Afterwards command_of maps a decoder line back to a phrase. Gathering and
 * building must normalise and classify words alike, or a lookup would miss its entry.
 */
#include "command_grammar.h"

#include "filler_words.h"
#include "regular_file_read.h"
#include "russian_phones.h"

#include <QRegularExpression>

namespace {

// Expects lower case: a capital, digit or hyphen makes the answer false.
bool is_latin_word(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z']+$"));
    return plain.match(word).hasMatch();
}

// An empty result means that the word cannot be spelled: build_vocabulary then rejects the whole
// phrase, or skips the filler.
QList<QStringList> spell(const QString &word, const QHash<QString, QList<QStringList>> &english_words)
{
    if (russian_phones::is_cyrillic(word))
        return russian_phones::pronunciations(word);
    if (is_latin_word(word))
        return english_words.value(word);
    return {};
}

// Levenshtein distance counted in whole phones, with a single row kept. Before round i, row[j] is
// the distance between the first i - 1 phones of a and the first j of b; diagonal saves the value
// that the previous column held before it was overwritten. "K AE T" against "K AH T" gives 1.
int edit_distance(const QStringList &a, const QStringList &b)
{
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = qMin(qMin(row[j] + 1, row[j - 1] + 1), diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1));
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Every way the phrase can be said: the variants of its words, combined.
QList<QStringList> phrase_variants(const QStringList &words, const QHash<QString, QList<QStringList>> &spellings)
{
    // Starts from one empty variant, because an empty list would leave nothing to extend. The
    // counts multiply: words with 2 and 3 variants give 6. A word without a spelling empties the
    // result.
    QList<QStringList> variants{QStringList()};
    for (const QString &word : words) {
        QList<QStringList> longer;
        for (const QStringList &start : qAsConst(variants))
            for (const QStringList &phones : spellings.value(word))
                longer.append(start + phones);
        variants = longer;
    }
    return variants;
}

// A filler that sounds nearly like a command would swallow it: kept only
// when more than half of the command's phones differ.
bool sounds_like_a_command(const QList<QStringList> &filler, const QList<QStringList> &commands)
{
    // One close pair of variants is enough. Against a command of 6 phones a filler at distance 3
    // is refused (2 * 3 <= 6), while one at distance 4 is kept.
    for (const QStringList &f : filler)
        for (const QStringList &c : commands)
            if (2 * edit_distance(f, c) <= c.size())
                return true;
    return false;
}

// The phones of the English acoustic model, silence aside.
QStringList model_phones()
{
    return QStringLiteral("AA AE AH AO AW AY B CH D DH EH ER EY F G HH IH IY JH K L M N NG OW OY P R S SH T TH "
                          "UH UW V W Y Z ZH")
        .split(QLatin1Char(' '));
}

} // namespace

// A lenient scan: after the first '[' it takes each quoted string and ignores whatever stands
// between them. Without a '[' there are no words; a last string without its closing quote is still
// taken.
QStringList parse_word_list(const QString &text)
{
    QStringList words;
    int i = text.indexOf(QLatin1Char('['));
    if (i < 0)
        return words;
    while (++i < text.size()) {
        if (text.at(i) != QLatin1Char('"'))
            continue;
        QString word;
        for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
            // Steps over the backslash so that the character after it is taken literally and an
            // escaped quote does not end the word.
            if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
                ++i;
            word.append(text.at(i));
        }
        words.append(word);
    }
    return words;
}

QString normalized_phrase(const QString &phrase) { return phrase.simplified().toLower(); }

QHash<QString, QList<QStringList>> dictionary_pronunciations(const QString &dictionary_path, const QSet<QString> &words)
{
    QHash<QString, QList<QStringList>> found;
    QByteArray text;
    QString fault;
    regular_file_fault kind = regular_file_fault::none;
    if (words.isEmpty())
        return found;
    // Read whole and bounded: a name that stands for a FIFO or a device
    // would hold the recogniser's start for good.
    if (!read_regular_file(dictionary_path, dictionary_byte_limit, &text, &fault, &kind)) {
        qWarning("The pronunciation dictionary %s is not read: %s", qUtf8Printable(dictionary_path),
                 qUtf8Printable(regular_file_log_reason(kind, fault)));
        return found;
    }
    for (int start = 0; start < text.size();) {
        int stop = text.indexOf('\n', start);
        if (stop < 0)
            stop = text.size();
        // Shares the buffer of text without copying, so text must stay unchanged while bytes is in
        // use.
        const QByteArray bytes = QByteArray::fromRawData(text.constData() + start, stop - start);
        start = stop + 1;
        // Most of the dictionary is of no interest: its first word decides
        // before any decoding.
        const int blank = bytes.indexOf(' ');
        const int open = bytes.indexOf('(');
        // For "read(2) R EH D" the bracket comes before the blank, so the word is "read". A
        // bracket after the blank is ignored, and a line without a blank gives -1 and is skipped
        // below.
        const int word_end = open > 0 && open < blank ? open : blank;
        if (word_end <= 0 || !words.contains(QString::fromUtf8(bytes.constData(), word_end)))
            continue;
        const QString line = QString::fromUtf8(bytes).trimmed();
        const int end = line.indexOf(QLatin1Char(' '));
        if (end <= 0)
            continue;
        QString word = line.left(end);
        const int variant = word.indexOf(QLatin1Char('('));
        if (variant > 0)
            word.truncate(variant);
        // Variants gather under the bare word in file order, which later decides their numbers.
        if (words.contains(word))
            found[word].append(line.mid(end + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    return found;
}

QSet<QString> latin_words_of(const QStringList &phrases)
{
    QSet<QString> words;
    for (const QString &phrase : phrases)
        for (const QString &word : normalized_phrase(phrase).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (is_latin_word(word))
                words.insert(word);
    // The English fillers are spelled from the same table as the commands, so they have to be
    // looked up along with them.
    for (const QString &word : filler_words::english())
        words.insert(word);
    return words;
}

command_vocabulary build_vocabulary(const QStringList &phrases, const QHash<QString, QList<QStringList>> &english_words)
{
    command_vocabulary vocabulary;
    QHash<QString, QList<QStringList>> spellings;
    QStringList words_in_order;
    QList<QStringList> command_sounds;
    for (const QString &given : phrases) {
        const QString phrase = normalized_phrase(given);
        // Compared after normalising, so "Start" and " start " count as one phrase.
        if (phrase.isEmpty() || vocabulary.phrases.contains(phrase) || vocabulary.unspellable.contains(phrase))
            continue;
        const QStringList words = phrase.split(QLatin1Char(' '));
        // Kept apart until every word proves spellable, so that a rejected phrase adds nothing to
        // the dictionary.
        QHash<QString, QList<QStringList>> these;
        for (const QString &word : words)
            these.insert(word, spell(word, english_words));
        bool spellable = true;
        for (const QString &word : words)
            spellable &= !these.value(word).isEmpty();
        if (!spellable) {
            vocabulary.unspellable.append(phrase);
            continue;
        }
        vocabulary.phrases.append(phrase);
        for (const QString &word : words) {
            // A word shared by several phrases gets one entry. The separate list keeps the order,
            // which a QHash does not.
            if (!spellings.contains(word))
                words_in_order.append(word);
            spellings.insert(word, these.value(word));
        }
        command_sounds += phrase_variants(words, these);
    }
    // Without a command there is nothing to listen for: dictionary and grammar stay empty, and
    // unspellable tells which phrases were refused.
    if (vocabulary.phrases.isEmpty())
        return vocabulary;

    QStringList fillers;
    for (const QString &word : filler_words::russian() + filler_words::english()) {
        // Words of the commands already have their entries and must not compete as fillers; a
        // filler listed twice is also caught here.
        if (spellings.contains(word))
            continue;
        const QList<QStringList> sounds = spell(word, english_words);
        if (sounds.isEmpty() || sounds_like_a_command(sounds, command_sounds))
            continue;
        spellings.insert(word, sounds);
        words_in_order.append(word);
        fillers.append(word);
    }

    QString dictionary;
    for (const QString &word : qAsConst(words_in_order)) {
        const QList<QStringList> &variants = spellings[word];
        for (int i = 0; i < variants.size(); ++i) {
            // The first variant has the bare word and later ones count from 2: word, word(2),
            // word(3).
            dictionary += i == 0 ? word : QStringLiteral("%1(%2)").arg(word).arg(i + 1);
            dictionary += QLatin1Char(' ') + variants.at(i).join(QLatin1Char(' ')) + QLatin1Char('\n');
        }
    }
    // Any sound at all, one phone after another: what neither a command nor
    // a filler word fits is taken for this. The decoder's penalty for each
    // word, here each phone, decides how well a command must fit to win.
    QStringList phone_words;
    for (const QString &phone : model_phones()) {
        // The underscore cannot occur in a Latin word as is_latin_word defines it, so "ph_b" never
        // clashes with one.
        phone_words.append(QStringLiteral("ph_") + phone.toLower());
        dictionary += phone_words.last() + QLatin1Char(' ') + phone + QLatin1Char('\n');
    }
    vocabulary.dictionary = dictionary.toUtf8();
    QString grammar = QStringLiteral("#JSGF V1.0;\ngrammar commands;\npublic <utterance> = <command>");
    if (!fillers.isEmpty())
        grammar += QStringLiteral(" | <filler>");
    grammar += QStringLiteral(" | <sounds> ;\n<command> = ") + vocabulary.phrases.join(QStringLiteral(" | ")) +
               QStringLiteral(" ;\n");
    // Must follow the same condition as the reference above: the rule and its mention appear
    // together or not at all.
    if (!fillers.isEmpty())
        grammar += QStringLiteral("<filler> = ") + fillers.join(QStringLiteral(" | ")) + QStringLiteral(" ;\n");
    grammar += QStringLiteral("<sounds> = <phone>+ ;\n<phone> = ") + phone_words.join(QStringLiteral(" | ")) +
               QStringLiteral(" ;\n");
    vocabulary.grammar = grammar.toUtf8();
    return vocabulary;
}

QString command_vocabulary::command_of(const QString &line) const
{
    const QString text = normalized_phrase(line);
    // The whole line has to equal a phrase; a command with extra words around it gives an empty
    // string.
    return phrases.contains(text) ? text : QString();
}
