#include "decoder_setup.h"

#include "capture_devices.h"
#include "recognizer_session.h"
#include "wave_file.h"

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

QString read_text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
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
    }
    if (work_folder.isEmpty())
        return setup;

    const QString dictionary_file = work_folder + QStringLiteral("/commands.dict");
    const QString grammar_file = work_folder + QStringLiteral("/commands.jsgf");
    if (!write_file(dictionary_file, setup.vocabulary.dictionary) ||
        !write_file(grammar_file, setup.vocabulary.grammar)) {
        setup.problem = QStringLiteral("нельзя записать словарь распознавания в %1").arg(work_folder);
        return setup;
    }
    setup.arguments = QStringList{QStringLiteral("-hmm"),   model + QStringLiteral("/en-us"),
                                  QStringLiteral("-dict"),  dictionary_file,
                                  QStringLiteral("-jsgf"),  grammar_file,
                                  QStringLiteral("-logfn"), QStringLiteral("/dev/null")};
    if (!options.wave_path.isEmpty()) {
        const QString wave = work_folder + QStringLiteral("/input.wav");
        if (!resample_wave_16k(options.wave_path, wave)) {
            setup.problem = QStringLiteral("файл «%1» не является записью WAV (16 бит, моно)").arg(options.wave_path);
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
