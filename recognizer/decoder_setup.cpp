#include "decoder_setup.h"

#include "capture_devices.h"
#include "private_files.h"
#include "recognizer_session.h"
#include "regular_file_read.h"
#include "wave_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString system_model = QStringLiteral("/usr/share/pocketsphinx/model/en-us");

// The model folder shipped beside the program wins over the system's.
QString model_folder(const QString &given)
{
    for (const QString &folder : {given, system_model}) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + QStringLiteral("/en-us/mdef")) &&
            QFileInfo::exists(folder + QStringLiteral("/cmudict-en-us.dict")))
            return folder;
    }
    return QString();
}

// The phrase lists the workstation writes and the model's parameters hold a
// few kilobytes.
constexpr qint64 small_text_byte_limit = 1024 * 1024;

// A small text file, read only when it is a regular file within the bound: a
// name that stands for a FIFO or a device would hold the start for good.
// Empty when it is missing or refused (said in the log).
QString read_text(const QString &path)
{
    QByteArray bytes;
    QString fault;
    regular_file_fault kind = regular_file_fault::none;
    if (!read_regular_file(path, small_text_byte_limit, &bytes, &fault, &kind) && kind != regular_file_fault::missing)
        qWarning("%s is not read: %s", qUtf8Printable(path), qUtf8Printable(regular_file_log_reason(kind, fault)));
    return QString::fromUtf8(bytes);
}

// The acoustic model as the decoder reads it, with the starting estimate of
// the cepstral mean set for speech. The model's own estimate is that of a
// long recording, mostly room noise; the decoder corrects it only after an
// utterance, so the first command after a start, and every command of a
// short recording, was heard through a wrong mean and often missed. The
// decoder does not take this setting from its command line when the model
// names one, so the model's other files are linked into a folder of our own
// beside a changed feat.params.
QString model_for_commands(const QString &model, const QString &work_folder)
{
    // New names only: the work folder is new, so anything already there
    // was put by someone else.
    const QString folder = work_folder + QStringLiteral("/acoustic-model");
    if (!private_files::make_new_folder(folder))
        return QString();
    const QDir source(model);
    for (const QString &name : source.entryList(QDir::Files)) {
        if (name != QLatin1String("feat.params") &&
            !QFile::link(source.absoluteFilePath(name), folder + QLatin1Char('/') + name))
            return QString();
    }
    QStringList parameters;
    for (const QString &line : read_text(model + QStringLiteral("/feat.params")).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("-cmninit ")))
            parameters.append(line);
    }
    // The mean cepstrum of speech at a close microphone's level.
    parameters.append(QStringLiteral("-cmninit 56.39,2.68,-2.15,17.18,-14.79,-2.94,-4.83,-12.11,-6.02,-2.52,2.64,"
                                     "-7.51,0.17"));
    return private_files::write_new_file(folder + QStringLiteral("/feat.params"), (parameters.join(QLatin1Char('\n')) + "\n").toUtf8())
               ? folder
               : QString();
}

QString not_a_wave(const QString &path)
{
    return QStringLiteral("файл «%1» не является записью WAV (16 бит, моно, %2–%3 Гц, до %4 МБ)")
        .arg(path)
        .arg(min_wave_rate)
        .arg(max_wave_rate)
        .arg(max_wave_file_bytes / (1024 * 1024));
}

} // namespace

QStringList command_phrases(const recognizer_options &options)
{
    if (!options.phrases_path.isEmpty() && QFileInfo::exists(options.phrases_path))
        return parse_word_list(read_text(options.phrases_path));
    return parse_word_list(read_text(options.grammar_path));
}

decoder_setup prepare_decoder(const recognizer_options &options, const QString &work_folder)
{
    decoder_setup setup;
    setup.program = QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous"));
    if (setup.program.isEmpty()) {
        setup.problem = QStringLiteral("не установлена программа распознавания речи pocketsphinx_continuous "
                                       "(пакет pocketsphinx)");
        return setup;
    }
    const QString model = model_folder(options.model_folder);
    if (model.isEmpty()) {
        setup.problem = QStringLiteral("не найдена акустическая модель распознавания речи "
                                       "(пакет pocketsphinx-en-us)");
        return setup;
    }
    const QString dictionary = model + QStringLiteral("/cmudict-en-us.dict");
    const QStringList phrases = command_phrases(options);
    setup.vocabulary = build_vocabulary(phrases, dictionary_pronunciations(dictionary, latin_words_of(phrases)));
    // Before the workstation registered its phrases there is nothing to judge
    // them by: the recogniser is started again once they are written.
    const bool phrases_written = QFileInfo::exists(options.phrases_path) || QFileInfo::exists(options.grammar_path);
    if (setup.vocabulary.phrases.isEmpty() && (phrases_written || !work_folder.isEmpty())) {
        setup.problem = setup.vocabulary.unspellable.isEmpty()
                            ? QStringLiteral("нет ни одной голосовой команды")
                            : QStringLiteral("ни одну голосовую команду нельзя произнести по правилам "
                                             "распознавания: %1")
                                  .arg(setup.vocabulary.unspellable.join(QStringLiteral(", ")));
        return setup;
    }
    QString alsa_device;
    if (options.wave_path.isEmpty()) {
        const QList<capture_device> devices = system_capture_devices();
        if (devices.isEmpty()) {
            setup.problem = QStringLiteral("не найден микрофон");
            return setup;
        }
        if (options.device > 0) {
            for (const capture_device &device : devices)
                if (device.number == options.device)
                    alsa_device = device.alsa_name;
            if (alsa_device.isEmpty()) {
                setup.problem = QStringLiteral("микрофон %1 не найден").arg(options.device);
                return setup;
            }
        }
    } else if (!QFileInfo(options.wave_path).isReadable()) {
        setup.problem = QStringLiteral("нет файла записи «%1»").arg(options.wave_path);
        return setup;
    } else if (work_folder.isEmpty() && resample_wave_file_16k(options.wave_path).isEmpty()) {
        // Asked before the start: a recording the recogniser cannot take is
        // said now, not found by a recogniser that hears nothing.
        setup.problem = not_a_wave(options.wave_path);
        return setup;
    }
    if (work_folder.isEmpty())
        return setup;

    // The decoder reads its model, dictionary and grammar from here: only
    // a folder no other account can change, and names made new in it.
    if (!private_files::is_private_folder(work_folder)) {
        setup.problem = QStringLiteral("папка %1 доступна другим пользователям; распознавание речи в ней не "
                                       "запускается")
                            .arg(work_folder);
        return setup;
    }
    const QString dictionary_file = work_folder + QStringLiteral("/commands.dict");
    const QString grammar_file = work_folder + QStringLiteral("/commands.jsgf");
    if (!private_files::write_new_file(dictionary_file, setup.vocabulary.dictionary) ||
        !private_files::write_new_file(grammar_file, setup.vocabulary.grammar)) {
        setup.problem = QStringLiteral("нельзя записать словарь распознавания в %1").arg(work_folder);
        return setup;
    }
    const QString acoustic_model = model_for_commands(model + QStringLiteral("/en-us"), work_folder);
    if (acoustic_model.isEmpty()) {
        setup.problem = QStringLiteral("нельзя подготовить акустическую модель в %1").arg(work_folder);
        return setup;
    }
    setup.arguments = QStringList{QStringLiteral("-hmm"),   acoustic_model,
                                  QStringLiteral("-dict"),  dictionary_file,
                                  QStringLiteral("-jsgf"),  grammar_file,
                                  QStringLiteral("-logfn"), QStringLiteral("/dev/null"),
                                  // Each phone of other sounds costs this much:
                                  // a false command is worse than a missed one.
                                  QStringLiteral("-wip"),   QStringLiteral("2e-3")};
    if (!options.wave_path.isEmpty()) {
        const QString wave = work_folder + QStringLiteral("/input.wav");
        if (!resample_wave_16k(options.wave_path, wave)) {
            setup.problem = not_a_wave(options.wave_path);
            return setup;
        }
        setup.arguments << QStringLiteral("-infile") << wave;
    } else {
        setup.arguments << QStringLiteral("-inmic") << QStringLiteral("yes");
        if (!alsa_device.isEmpty())
            setup.arguments << QStringLiteral("-adcdev") << alsa_device;
    }
    return setup;
}
