// The small files of the data folder that the programs read back: settings,
// the key of the protected secrets, the notes for the next start and the
// key combinations. Each name may stand for a FIFO (whose open waits for a
// writer for good), a link to /dev/zero (which never ends), a folder or a
// huge file; each road must answer at once, read nothing, say it failed and
// leave the name as it found it.

#include "globals.h"
#include "ini_file.h"
#include "key_combination_settings.h"
#include "key_combination_table.h"
#include "next_start_notes.h"
#include "protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

enum class planted { fifo, zero_link, folder, too_large };

// Above every bound of these files (1 MiB).
constexpr qint64 huge_size = 3 * 512 * 1024;

QString key_file()
{
    return data_folder_path + QStringLiteral("/.orvanta-key");
}

void clear_name(const QString &path)
{
    QFile::remove(path);
    QDir(path).removeRecursively();
}

// Puts the planted thing in the file's place; `text` begins a huge file.
bool plant(const QString &path, planted what, const QByteArray &text)
{
    clear_name(path);
    const QByteArray name = QFile::encodeName(path);
    switch (what) {
    case planted::fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case planted::zero_link:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case planted::folder:
        return QDir().mkdir(path);
    case planted::too_large: {
        QFile file(path);
        QByteArray bytes = text;
        bytes.append(QByteArray(int(huge_size) - bytes.size(), '\n'));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }
    }
    return false;
}

// Whether the name still stands for what was planted there, unchanged.
bool still_planted(const QString &path, planted what, const QByteArray &text)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    switch (what) {
    case planted::fifo:
        return S_ISFIFO(info.st_mode);
    case planted::zero_link:
        return S_ISLNK(info.st_mode) && QFileInfo(path).symLinkTarget() == QStringLiteral("/dev/zero");
    case planted::folder:
        return S_ISDIR(info.st_mode);
    case planted::too_large: {
        QFile file(path);
        return S_ISREG(info.st_mode) && info.st_size == huge_size && file.open(QIODevice::ReadOnly) &&
               file.read(text.size()) == text;
    }
    }
    return false;
}

// Runs the road on a thread of its own and waits for it as long as a busy
// machine may need. A road still waiting then is freed (a writer opens the
// FIFO and goes, so its read ends) and counts as hung.
bool finishes_promptly(const std::function<void()> &road, const QString &fifo)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        road();
        done = true;
    });
    QDeadlineTimer patience(20000);
    while (!done && !patience.hasExpired())
        QThread::msleep(10);
    const bool prompt = done;
    while (!done) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        QThread::msleep(10);
    }
    worker.join();
    return prompt;
}

struct outcome
{
    bool read_nothing = false;
    bool failed = false;
};

using road = std::function<outcome()>;

const QByteArray planted_ini = "[Probe]\nanswer=planted\n";

// settings.ini through the program's own accessors, read and written.
outcome settings_road()
{
    const bool fallback = settings_value(QStringLiteral("answer"), QStringLiteral("fallback"), QStringLiteral("Probe"))
                              .toString() == QStringLiteral("fallback");
    set_settings_value(QStringLiteral("answer"), QStringLiteral("written"), QStringLiteral("Probe"));
    const orvanta::IniFile again(settings_file_path());
    return {fallback && !again.contains(QStringLiteral("Probe/answer")),
            again.status() != QSettings::NoError && !again.refusal().isEmpty()};
}

outcome menu_settings_road()
{
    const bool written = orvanta::write_ini_value(menu_settings_file_path(), QStringLiteral("Probe"),
                                                  QStringLiteral("answer"), QStringLiteral("written"));
    const orvanta::IniFile menu(menu_settings_file_path());
    return {menu.value(QStringLiteral("Probe/answer"), QStringLiteral("fallback")).toString() ==
                QStringLiteral("fallback"),
            !written && menu.status() != QSettings::NoError};
}

// The key is neither read nor replaced: nothing is protected with a key
// the station cannot keep.
outcome key_road()
{
    const QString sealed = orvanta::protect("secret");
    return {sealed.isEmpty(), sealed.isEmpty()};
}

const QByteArray planted_note = "{\"title\":\"Снимок\",\"text\":\"planted\"}\n";

outcome notes_road()
{
    const bool none = next_start_notes::take().isEmpty();
    next_start_notes::keep(QStringLiteral("Снимок"), QStringLiteral("written"));
    return {none && next_start_notes::take().isEmpty(), true};
}

const QByteArray planted_keys = "[key_combinations_settings]\nnew_patient=Ctrl+F9\n";

outcome key_combinations_road()
{
    const key_combination_table defaults = default_key_combination_table();
    key_combination_table table{};
    key_combination_settings::load(menu_settings_file_path(), defaults.data(), table.data());
    bool unchanged = true;
    for (int i = 0; i < key_combinations_count; ++i)
        unchanged = unchanged && table[i].sequence == defaults[i].sequence;
    key_combinations row = defaults[0];
    row.sequence = QStringLiteral("Ctrl+F12");
    return {unchanged, !key_combination_settings::store_sequence(menu_settings_file_path(), row).isEmpty()};
}

} // namespace

class TestDataFolderFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ensure_data_folders()); }

    void refused_unread_and_left_as_found_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("what");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<void *>("road");
        static const road settings = settings_road, menu = menu_settings_road, key = key_road,
                          notes = notes_road, keys = key_combinations_road;
        const struct
        {
            const char *name;
            QString path;
            QByteArray text;
            const road *run;
            bool huge_refused;
        } roads[] = {
            {"settings.ini", settings_file_path(), planted_ini, &settings, true},
            {"menu_settings.ini", menu_settings_file_path(), planted_ini, &menu, true},
            // A key file above the key's size holds no key: it is replaced,
            // as one of the wrong size always was.
            {"key file", key_file(), QByteArray(), &key, false},
            {"notes", next_start_notes::file_path(), planted_note, &notes, true},
            {"key combinations", menu_settings_file_path(), planted_keys, &keys, true},
        };
        const struct
        {
            const char *name;
            planted what;
        } kinds[] = {{"FIFO", planted::fifo},
                     {"link to /dev/zero", planted::zero_link},
                     {"folder", planted::folder},
                     {"too large", planted::too_large}};
        for (const auto &r : roads) {
            for (const auto &k : kinds) {
                if (k.what == planted::too_large && !r.huge_refused)
                    continue;
                QTest::addRow("%s as a %s", r.name, k.name)
                    << r.path << int(k.what) << r.text << const_cast<void *>(static_cast<const void *>(r.run));
            }
        }
    }

    void refused_unread_and_left_as_found()
    {
        QFETCH(QString, path);
        QFETCH(int, what);
        QFETCH(QByteArray, text);
        QFETCH(void *, road);
        const planted kind = planted(what);
        QVERIFY(plant(path, kind, text));
        // A reader of our own, so a write into the FIFO would stay there to
        // be seen.
        const int reader = kind == planted::fifo
                               ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                               : -1;
        QVERIFY(kind != planted::fifo || reader >= 0);
        outcome result;
        const bool prompt =
            finishes_promptly([&] { result = (*static_cast<const ::road *>(road))(); }, path);
        char byte = 0;
        const ssize_t written = reader >= 0 ? ::read(reader, &byte, 1) : -1;
        if (reader >= 0)
            ::close(reader);
        const bool left = still_planted(path, kind, text);
        clear_name(path);
        QVERIFY2(prompt, "the road waited on the file");
        QVERIFY2(result.read_nothing, "the road took something from the file");
        QVERIFY2(result.failed, "the road did not say it failed");
        QVERIFY2(written <= 0, "the road wrote into the FIFO");
        QVERIFY2(left, "the road changed what stands under the name");
    }

    // A regular file of its size is read and written as before.
    void regular_files_still_taken()
    {
        clear_name(settings_file_path());
        set_settings_value(QStringLiteral("answer"), QStringLiteral("значение"), QStringLiteral("Probe"));
        QCOMPARE(settings_value(QStringLiteral("answer"), QString(), QStringLiteral("Probe")).toString(),
                 QStringLiteral("значение"));
        const orvanta::IniFile settings(settings_file_path());
        QCOMPARE(settings.status(), QSettings::NoError);
        QVERIFY(settings.refusal().isEmpty());
        QFile written(settings_file_path());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("значение"));

        clear_name(key_file());
        const QString sealed = orvanta::protect("secret");
        QVERIFY(!sealed.isEmpty());
        QCOMPARE(orvanta::unprotect(sealed).value_or(QByteArray()), QByteArray("secret"));
    }
};

QTEST_GUILESS_MAIN(TestDataFolderFiles)
#include "test_data_folder_files.moc"
