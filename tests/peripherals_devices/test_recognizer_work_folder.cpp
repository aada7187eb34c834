// The recogniser's work files in the shared temporary folder, where another
// account may have made the names first: nothing it prepared is followed,
// read or overwritten.

#include "decoder_setup.h"
#include "globals.h"
#include "missing_tool.h"
#include "private_files.h"
#include "recognizer_session.h"
#include "silent_wave.h"

#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The account that plays the other user, where this test may hand files
// to it (as root); otherwise the planted names stay the test's own, which
// the recogniser must refuse all the same.
constexpr uid_t other_account = 65534;

// Returns a marker and not an empty array when the file cannot be opened, so that a missing file
// is not mistaken for an empty one.
QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Without root this changes nothing and still reports success. As root it uses lchown, which
// changes the owner of the link itself; chown would follow the link and hand over the station's
// file.
bool give_away(const QString &path)
{
    return ::geteuid() != 0 || ::lchown(QFile::encodeName(path).constData(), other_account, other_account) == 0;
}

// lstat describes a link and not what it points to. The result carries the file type bits too, so
// callers mask it with 07777; a name that cannot be examined gives 0.
mode_t mode_of(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Hidden and System bring in dot files, pipes and links that lead nowhere, and the sorting lets
// two listings be compared directly. A folder reached through a link lists what its target holds.
QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool pocketsphinx_installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pocketsphinx_continuous")).isEmpty();
}

} // namespace

// The first test starts a RecognizerSession in this process, the second calls prepare_decoder on a
// folder it has set up, and the third tries the private_files functions alone. The first two need
// pocketsphinx.
class TestRecognizerWorkFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void planted_names_are_not_followed_data();
    void planted_names_are_not_followed();
    void work_folder_must_be_private_and_its_files_new_data();
    void work_folder_must_be_private_and_its_files_new();
    void new_files_refuse_every_existing_name();

private:
    // The shared temporary folder of this test (TMPDIR), the station's own
    // file that a planted link points at, and a folder of the other account.
    QTemporaryDir shared;
    QString victim;
    QString strangers_folder;
    QString phrases;
    QString wave;
    // Written afresh before each case and compared after it, so that a write through a planted
    // link shows up.
    const QByteArray victim_bytes = "the station's own file\n";
};

void TestRecognizerWorkFolder::initTestCase()
{
    QVERIFY(shared.isValid());
    // Open to everyone with the sticky bit, as /tmp is; QTemporaryDir makes a folder that only its
    // owner can enter.
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
    QVERIFY(QDir().mkpath(data_folder_path));
    victim = data_folder_path + QStringLiteral("/station-only.txt");
    phrases = data_folder_path + QStringLiteral("/phrases.txt");
    QVERIFY(write_bytes(phrases, QByteArray("[\"фото\"]")));
    wave = data_folder_path + QStringLiteral("/silence.wav");
    QVERIFY(write_silent_wave(wave));
    strangers_folder = shared.path() + QStringLiteral("/strangers");
    QVERIFY(QDir().mkpath(strangers_folder));
}

void TestRecognizerWorkFolder::planted_names_are_not_followed_data()
{
    // What another account made before the recogniser started, under the
    // name the process id would give: each relative to that folder, a link
    // to the station's file (or to the other account's folder for "@").
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("dictionary linked to the station's file") << QStringList{""} << QStringList{"commands.dict"};
    QTest::newRow("grammar linked to the station's file") << QStringList{""} << QStringList{"commands.jsgf"};
    QTest::newRow("recording linked to the station's file") << QStringList{""} << QStringList{"input.wav"};
    QTest::newRow("model settings linked to the station's file")
        << QStringList{"", "acoustic-model"} << QStringList{"acoustic-model/feat.params"};
    QTest::newRow("model folder linked to another folder") << QStringList{""} << QStringList{"@acoustic-model"};
    // No folders here: the name has to stay free for the link, and a bare "@" puts that link at
    // the work folder's own name.
    QTest::newRow("work folder itself a link") << QStringList{} << QStringList{"@"};
}

void TestRecognizerWorkFolder::planted_names_are_not_followed()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, links);
    if (!pocketsphinx_installed())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("pocketsphinx is not installed"));
    QVERIFY(write_bytes(victim, victim_bytes));
    QDir(strangers_folder).removeRecursively();
    QVERIFY(QDir().mkpath(strangers_folder));
    QVERIFY(write_bytes(strangers_folder + QStringLiteral("/keep"), "theirs"));
    // The session runs inside this test, so the test's own process id is the one another account
    // would have to foresee.
    const QString predictable =
        shared.path() + QStringLiteral("/orvanta-recognizer-%1").arg(QCoreApplication::applicationPid());
    QDir(predictable).removeRecursively();
    QFile::remove(predictable);
    for (const QString &folder : folders) {
        const QString path = predictable + (folder.isEmpty() ? QString() : QLatin1Char('/') + folder);
        QVERIFY(QDir().mkpath(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    }
    for (QString link : links) {
        const bool to_folder = link.startsWith(QLatin1Char('@'));
        link.remove(0, to_folder ? 1 : 0);
        const QString path = predictable + (link.isEmpty() ? QString() : QLatin1Char('/') + link);
        QVERIFY(QFile::link(to_folder ? strangers_folder : victim, path));
        QVERIFY(give_away(path));
    }
    for (const QString &folder : folders)
        QVERIFY(give_away(predictable + (folder.isEmpty() ? QString() : QLatin1Char('/') + folder)));
    // Both listings are taken after the planting and before the session starts. One shows later
    // that the planted folder gained and lost nothing, the other tells the session's new folder
    // from the names already there.
    const QStringList planted = listing(predictable);
    const QStringList before = listing(shared.path());

    // Qt takes its temporary folder from TMPDIR, so this is set before the session exists. The
    // guard removes it even when a failed QVERIFY returns early.
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const auto restore = qScopeGuard([] { qunsetenv("TMPDIR"); });
    int ends[2] = {-1, -1};
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    const auto close_ours = qScopeGuard([&ends] { ::close(ends[1]); });
    recognizer_options options;
    options.phrases_path = phrases;
    options.wave_path = wave;
    options.link_fd = ends[0];
    {
        RecognizerSession session(options);
        QVERIFY(session.start());
        // Nothing behind the planted names was written.
        QCOMPARE(file_bytes(victim), victim_bytes);
        QCOMPARE(listing(strangers_folder), QStringList{"keep"});
        // A folder of its own beside the planted one: new, this account's,
        // open to no one else.
        QStringList made = listing(shared.path());
        for (const QString &name : before)
            made.removeAll(name);
        // Exactly one new name: the session neither settled into the planted folder nor made a
        // second one of its own.
        QCOMPARE(made.size(), 1);
        const QString own = shared.path() + QLatin1Char('/') + made.first();
        QVERIFY2(made.first().startsWith(QLatin1String("orvanta-recognizer-")), qPrintable(made.first()));
        QCOMPARE(int(mode_of(own) & 07777), 0700);
        QVERIFY(private_files::is_private_folder(own));
        // Shows that work files were really written, so the untouched station file above is not
        // due to a session that wrote nothing.
        QVERIFY(QFileInfo::exists(own + QStringLiteral("/commands.dict")));
        session.stop();
        // The session's folder has to be gone once it stops, and not only when the object is
        // destroyed.
        QVERIFY(!QFileInfo::exists(own));
    }
    // The other account's names are left as they were.
    QCOMPARE(file_bytes(strangers_folder + QStringLiteral("/keep")), QByteArray("theirs"));
    QCOMPARE(listing(predictable), planted);
}

void TestRecognizerWorkFolder::work_folder_must_be_private_and_its_files_new_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken");
    // The one row that has to succeed; without it, a prepare_decoder that refused everything would
    // pass.
    QTest::newRow("new folder of this account") << "private" << true;
    QTest::newRow("folder others may write") << "open" << false;
    QTest::newRow("link to a private folder") << "link" << false;
    QTest::newRow("dictionary linked to the station's file") << "planted dictionary" << false;
    QTest::newRow("model settings already there") << "planted model" << false;
    // Giving a folder to another account takes root, so the row is added only then.
    if (::geteuid() == 0)
        QTest::newRow("folder of another account") << "other account" << false;
}

void TestRecognizerWorkFolder::work_folder_must_be_private_and_its_files_new()
{
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    if (!pocketsphinx_installed())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("pocketsphinx is not installed"));
    QVERIFY(write_bytes(victim, victim_bytes));
    // A new parent for each row, removed with its content when the row ends, so no row meets the
    // files of another.
    QTemporaryDir parent(shared.path() + QStringLiteral("/case-XXXXXX"));
    QVERIFY(parent.isValid());
    const QString own = private_files::make_private_folder(parent.path(), QStringLiteral("work-"));
    QVERIFY(!own.isEmpty());
    QString folder = own;
    if (kind == QLatin1String("open")) {
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
    } else if (kind == QLatin1String("link")) {
        // The target is the private folder just made, so the link itself is the only thing to
        // refuse.
        folder = parent.path() + QStringLiteral("/linked");
        QVERIFY(QFile::link(own, folder));
    } else if (kind == QLatin1String("planted dictionary")) {
        QVERIFY(QFile::link(victim, own + QStringLiteral("/commands.dict")));
    } else if (kind == QLatin1String("planted model")) {
        QVERIFY(QDir().mkpath(own + QStringLiteral("/acoustic-model")));
        QVERIFY(QFile::link(victim, own + QStringLiteral("/acoustic-model/feat.params")));
    } else if (kind == QLatin1String("other account")) {
        // The mode stays as it was and root can write here anyway, so the owner is the only ground
        // for refusal.
        QVERIFY(::chown(QFile::encodeName(own).constData(), other_account, other_account) == 0);
    }
    recognizer_options options;
    options.phrases_path = phrases;
    options.wave_path = wave;
    const decoder_setup setup = prepare_decoder(options, folder);
    QCOMPARE(setup.problem.isEmpty(), taken);
    QCOMPARE(file_bytes(victim), victim_bytes);
    if (!taken)
        return;
    for (const QString &name : {QStringLiteral("commands.dict"), QStringLiteral("commands.jsgf"),
                                QStringLiteral("input.wav"), QStringLiteral("acoustic-model/feat.params")})
        QCOMPARE(int(mode_of(folder + QLatin1Char('/') + name) & 07777), 0600);
    QCOMPARE(int(mode_of(folder + QStringLiteral("/acoustic-model")) & 07777), 0700);
}

void TestRecognizerWorkFolder::new_files_refuse_every_existing_name()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(write_bytes(victim, victim_bytes));
    const QString file = folder.filePath(QStringLiteral("file"));
    const QString link = folder.filePath(QStringLiteral("link"));
    const QString dangling = folder.filePath(QStringLiteral("dangling"));
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    QVERIFY(write_bytes(file, "old"));
    QVERIFY(QFile::link(victim, link));
    // A plain create through this link would make "nowhere", so its absence is checked below.
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")), dangling));
    // An ordinary open of a pipe for writing waits until someone reads, so write_new_file has to
    // refuse the name without such a wait.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    for (const QString &name : {file, link, dangling, pipe, folder.path()})
        QVERIFY2(!private_files::write_new_file(name, "new"), qPrintable(name));
    QCOMPARE(file_bytes(file), QByteArray("old"));
    QCOMPARE(file_bytes(victim), victim_bytes);
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("nowhere"))));
    for (const QString &name : {file, link, dangling, pipe})
        QVERIFY2(!private_files::make_new_folder(name), qPrintable(name));
    // A free name has to work, which shows that the refusals above come from the names and not
    // from a function that fails on everything.
    QVERIFY(private_files::write_new_file(folder.filePath(QStringLiteral("new")), "new"));
    QCOMPARE(file_bytes(folder.filePath(QStringLiteral("new"))), QByteArray("new"));
}

QTEST_MAIN(TestRecognizerWorkFolder)
#include "test_recognizer_work_folder.moc"
