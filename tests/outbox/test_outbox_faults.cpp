// A seeded random test of the whole capture road: the real data layer, the
// outbox, the uploader and the gallery, on a cluster of the test's own.
// Each sequence draws steps (snapshots, series pictures, recordings,
// deletions of waiting and stored captures, saves to disk, refills, the
// server stopped, paused or locked, the disk full, the station closed and
// opened again) and
// then, with everything back, checks that every capture the doctor kept and
// did not delete is stored exactly once with its details and bytes, that
// nothing deleted is stored, waiting or shown, that the gallery shows each
// stored capture once, and that the doctor was told exactly what was not
// kept. A second test kills the station (SIGKILL) at a random moment while
// it takes, deletes and stores captures, once or several times on one
// outbox, and checks the same of the next start.
//
// Each test runs its sequences in a child process (this program again, with
// ORVANTA_FAULT_CHILD set), which says each seed and each step as it goes: a
// crash, an abort or a hang is that seed's failure, with its steps, and the
// rest of the suite goes on. ORVANTA_FAULT_CHILD=1 runs them in this process
// (under a debugger).
//
// ORVANTA_FAULT_SEEDS runs more: a number of sequences ("2000"), or a list
// of seeds to replay ("17,42"). ORVANTA_FAULT_SHARD=k/n runs every n-th
// seed from the k-th (0-based), so that shards run side by side. A failing
// seed prints its steps.

#include "outbox_test_support.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "capture_keeper.h"
#include "media_gallery.h"
#include "ordered_worker.h"
#include "outbox_gallery.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"
#include "picture_encoding.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <signal.h>

using namespace media_test;
using namespace outbox_test;

namespace {

// A capture as the doctor made it, and what became of it.
struct made_capture
{
    capture_row row;
    QByteArray bytes;   // what its stored row must hold (pictures)
    bool kept = false;  // the outbox took it (not told as not kept)
    bool deleted = false;
};

// A session of the test's own that locks the pictures while it lives.
class table_lock
{
public:
    explicit table_lock(const QString &name) : name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(test_pg::host());
        db.setPort(test_pg::port());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(main_db);
        db.setConnectOptions(QStringLiteral("connect_timeout=2"));
        if (db.open()) {
            QSqlQuery query(db);
            held = query.exec(QStringLiteral("BEGIN")) &&
                   query.exec(QStringLiteral("LOCK TABLE pictures, video_previews IN ACCESS EXCLUSIVE MODE"));
        }
    }
    ~table_lock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    bool held = false;

private:
    QString name;
};

// The station: its outbox and the gallery the doctor sees.
struct station
{
    station(const QString &folder, database *db, OrderedWorker *pictures, QStringList &notices, QStringList &warnings)
        : notices(notices), warnings(warnings)
    {
        gallery.create_models();
        gallery.set_picture_worker(pictures);
        gallery.connect_database(db);
        gallery.set_station_src(db->node_number());
        outbox.open(folder);
        outbox.set_retry_pauses(20, 150);
        outbox.connect_database(db);
        outbox_gallery = std::make_unique<OutboxGallery>(outbox, gallery);
        QObject::connect(outbox_gallery.get(), &OutboxGallery::notice, &outbox,
                         [this](const QString &text) { this->notices << text; });
        QObject::connect(outbox_gallery.get(), &OutboxGallery::warning, &outbox,
                         [this](const QString &, const QString &text) { this->warnings << text; });
        outbox_gallery->file_held(outbox.held());
        gallery.update_media_data();
        outbox.wake();
    }
    ~station()
    {
        outbox.close();
        outbox_gallery.reset();
        gallery.forget_unstored_pictures();
    }
    MediaGallery gallery;
    Outbox outbox;
    std::unique_ptr<OutboxGallery> outbox_gallery;
    // What the doctor was told, over every start of the sequence.
    QStringList &notices;
    QStringList &warnings;
};

} // namespace

namespace {

// This process runs the sequences itself (a child of the test, or asked to).
bool runs_sequences()
{
    return qEnvironmentVariableIsSet("ORVANTA_FAULT_CHILD");
}

// Said on the output at once: the parent reads it even when the child dies
// in the next instruction.
void say_now(const QString &line)
{
    fprintf(stdout, "%s\n", qPrintable(line));
    fflush(stdout);
}

// A sequence's steps, each said as it is taken.
struct step_log
{
    QStringList taken;
    step_log &operator<<(const QString &step)
    {
        taken << step;
        say_now(QStringLiteral("step: ") + step);
        return *this;
    }
};

QtMessageHandler default_handler = nullptr;

// The road's own words about each retry are expected by the hundred here:
// only the rest is printed.
void quiet_retries(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    static const QStringList expected{QStringLiteral("A capture waits in the outbox"),
                                      QStringLiteral("The server did not take a capture"),
                                      QStringLiteral("A deleted capture's row waits"), QStringLiteral("test_pg:"),
                                      QStringLiteral("QSqlDatabasePrivate::removeDatabase"),
                                      QStringLiteral("QSqlQuery::exec: database not open")};
    if (type == QtWarningMsg && std::any_of(expected.cbegin(), expected.cend(),
                                            [&text](const QString &start) { return text.startsWith(start); }))
        return;
    default_handler(type, context, text);
}

} // namespace

class TestOutboxFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;
    std::unique_ptr<worker_harness::Worker> w;
    std::unique_ptr<OrderedWorker> pictures;

    // One sequence; empty when every check held, else what failed.
    QString run_sequence(quint32 seed, step_log &steps);
    QString run_killed_station(quint32 seed, step_log &steps);
    // Runs the seeds asked for (or the default ones for the budget).
    void run_seeds(qint64 default_budget_ms, int fewest_runs, const std::function<QString(quint32, step_log &)> &sequence);
    // Runs the running test function's sequences in a child and reports
    // the seed that failed, crashed or hung there.
    void run_in_child(qint64 default_budget_ms);

private slots:
    void initTestCase()
    {
        default_handler = qInstallMessageHandler(quiet_retries);
        if (!runs_sequences())
            return; // the children have a cluster each
        QVERIFY(ensure_data_folders());
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no PostgreSQL server binaries for a cluster of the test's own"));
        // Stopped by the parent should this process end without its destructor.
        say_now(QStringLiteral("cluster: ") + cluster->state_file());
        w = start_worker();
        QVERIFY(w->db->is_connected());
        w->in_worker([this] {
            w->db->set_reconnect_delays(50, 200);
            w->db->set_request_deadlines(400, 600);
        });
        pictures = std::make_unique<OrderedWorker>(QStringLiteral("pictures"));
    }

    void cleanupTestCase()
    {
        capture_file::simulate_full_disk(false);
        if (cluster)
            cluster->resume();
        pictures.reset();
        w.reset();
        cluster.reset();
    }

    void random_sequences_keep_every_capture_once();
    void killed_stations_keep_every_capture_once();
};

QString TestOutboxFaults::run_sequence(quint32 seed, step_log &steps)
{
    QRandomGenerator random(seed);
    if (!clean_tables(true))
        return QStringLiteral("tables not cleaned");
    w->events.clear();
    QTemporaryDir folder;
    QStringList notices;
    QStringList warnings;
    auto st = std::make_unique<station>(folder.path(), w->db, pictures.get(), notices, warnings);
    // The gallery lives until its refill is over, as the window's does.
    const auto finish = qScopeGuard([&] {
        QElapsedTimer refill;
        refill.start();
        while (st && st->gallery.is_refilling() && refill.elapsed() < 60000)
            QTest::qWait(10);
    });
    QList<made_capture> made;
    QHash<QString, int> index_of;
    QObject::connect(&st->outbox, &Outbox::kept, &st->outbox, [&](const capture_row &row) {
        if (index_of.contains(row.capture_id))
            made[index_of.value(row.capture_id)].kept = true;
    });
    const auto watch_kept = [&] {
        QObject::connect(&st->outbox, &Outbox::kept, &st->outbox, [&](const capture_row &row) {
            if (index_of.contains(row.capture_id))
                made[index_of.value(row.capture_id)].kept = true;
        });
    };
    bool stopped = false, paused = false, full = false;
    int not_kept_expected = 0;
    int serie = -1;
    std::unique_ptr<table_lock> lock;
    const int step_count = 4 + int(random.bounded(8));
    for (int i = 0; i < step_count; ++i) {
        const int step = int(random.bounded(100));
        if (step < 26) {
            // A snapshot, or a series picture.
            if (random.bounded(3) == 0)
                serie = int(random.bounded(1, 1000));
            capture_row row = Outbox::new_row(QStringLiteral("s%1-%2").arg(seed).arg(i), QDateTime::currentDateTime(),
                                              media_picture);
            row.serie_id = random.bounded(2) ? serie : -1;
            row.description = QStringLiteral("камера %1").arg(i);
            const QImage picture = noise(24 + int(random.bounded(40)), 16 + int(random.bounded(30)), seed * 31 + i);
            made << made_capture{row, picture_encoding::encode(picture, row.format, current_compression_level), false,
                                 false};
            index_of.insert(row.capture_id, made.size() - 1);
            not_kept_expected += full ? 1 : 0;
            st->outbox.keep_picture(row, picture);
            steps << QStringLiteral("snapshot serie=%1").arg(row.serie_id);
        } else if (step < 30) {
            // The doctor saves one to disk: its picture is read from where it
            // is, the outbox's file or its row, whatever the uploader does
            // meanwhile.
            st->outbox.flush();
            QCoreApplication::processEvents();
            QList<int> candidates;
            for (int k = 0; k < made.size(); ++k) {
                const made_capture &capture = made.at(k);
                if (capture.kept && !capture.deleted && capture.row.kind == media_picture &&
                    !st->gallery.entries_of_capture(capture.row.capture_id).isEmpty())
                    candidates << k;
            }
            if (candidates.isEmpty())
                continue;
            const made_capture &chosen = made.at(candidates.at(int(random.bounded(candidates.size()))));
            const DataPreviewItem *entry = st->gallery.entries_of_capture(chosen.row.capture_id).first();
            // The copy a request gets, as the pages lend it; asked as they
            // ask, without waiting in this thread (the worker hands a
            // refill's rows to it meanwhile).
            struct read_request
            {
                DataPreviewItem asked;
                QImage back;
                bool read = false;
                QAtomicInt done;
            };
            auto request = std::make_shared<read_request>(
                read_request{DataPreviewItem(entry->text(), entry->date_time, media_picture, true), {}, false, {}});
            request->asked.id = entry->id;
            request->asked.src = entry->src;
            request->asked.stored_in_db = entry->stored_in_db;
            request->asked.file_path = entry->file_path;
            request->asked.capture_id = entry->capture_id;
            w->request([request](database *db) {
                request->read = db->get_img(&request->asked, &request->back, database::internal);
                request->done.storeRelease(1);
            });
            QElapsedTimer asked_for;
            asked_for.start();
            while (!request->done.loadAcquire() && asked_for.elapsed() < 60000)
                QTest::qWait(5);
            if (!request->done.loadAcquire())
                return QStringLiteral("the worker did not answer a picture request");
            QImage expected;
            expected.loadFromData(chosen.bytes);
            steps << QStringLiteral("save to disk %1").arg(request->asked.stored_in_db ? QStringLiteral("stored")
                                                                                     : QStringLiteral("waiting"));
            if (request->read &&
                request->back.convertToFormat(QImage::Format_RGB32) != expected.convertToFormat(QImage::Format_RGB32))
                return QStringLiteral("%1 was read as another picture").arg(chosen.row.name);
            if (!request->read && !stopped && !paused && !lock)
                return QStringLiteral("%1 could not be read with the server up").arg(chosen.row.name);
        } else if (step < 38) {
            // A recording, filed whole.
            const QString video = folder.filePath(QStringLiteral("video_%1_%2.mp4").arg(seed).arg(i));
            QFile file(video);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(512, char('a' + i % 26)));
            file.close();
            capture_row row = Outbox::new_row(QFileInfo(video).fileName(), QDateTime::currentDateTime(), media_video);
            row.file_path = video;
            made << made_capture{row, QByteArray(), false, false};
            index_of.insert(row.capture_id, made.size() - 1);
            st->outbox.begin_recording(row);
            QImage icon(150, 150, QImage::Format_RGB32);
            icon.fill(Qt::white);
            st->outbox.end_recording(row.capture_id, video, icon, QString::fromLatin1(CaptureJournal::ended_finished));
            steps << QStringLiteral("recording");
        } else if (step < 52) {
            // The doctor deletes one: waiting in the gallery, or stored.
            st->outbox.flush();
            QCoreApplication::processEvents();
            QList<int> candidates;
            for (int k = 0; k < made.size(); ++k) {
                if (made.at(k).kept && !made.at(k).deleted)
                    candidates << k;
            }
            if (candidates.isEmpty())
                continue;
            made_capture &victim = made[candidates.at(int(random.bounded(candidates.size())))];
            const QString victim_id = victim.row.capture_id;
            const QList<DataPreviewItem *> entries = st->gallery.entries_of_capture(victim_id);
            const bool waiting = entries.isEmpty() || MediaGallery::is_waiting_capture(entries.first());
            // A stored one is deleted on the server, which must answer (its
            // deletion failing while away leaves it, as the doctor sees).
            if (!waiting && (stopped || paused || lock))
                continue;
            victim.deleted = true;
            if (waiting) {
                st->outbox.discard(victim.row.capture_id, victim.row.kind);
            } else {
                const DataPreviewItem *entry = entries.first();
                const media_key_groups keys{{media_key{entry->id, entry->src, entry->item_type}}};
                w->request([keys](database *db) { db->delete_media_keys(keys, false); });
                if (!w->settle())
                    return QStringLiteral("the worker did not settle after a deletion");
                const bool gone = victim.row.kind == media_video
                                      ? count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'")
                                                  .arg(victim.row.capture_id)) == 0
                                      : rows_of(victim.row.capture_id) == 0;
                // A refill may have freed the entries meanwhile: looked up
                // again by the capture's id.
                if (!gone)
                    victim.deleted = false;
                else
                    for (DataPreviewItem *shown : st->gallery.entries_of_capture(victim_id))
                        delete st->gallery.take_entry(shown);
            }
            steps << QStringLiteral("delete %1").arg(waiting ? QStringLiteral("waiting") : QStringLiteral("stored"));
        } else if (step < 60) {
            st->gallery.update_media_data();
            steps << QStringLiteral("refill");
        } else if (step < 66) {
            // A paused server cannot be stopped: it is resumed first.
            if (paused) {
                cluster->resume();
                paused = false;
                steps << QStringLiteral("server resume");
            }
            if (stopped ? !cluster->start() : !cluster->stop())
                return QStringLiteral("server could not be stopped or started");
            stopped = !stopped;
            steps << (stopped ? QStringLiteral("server stop") : QStringLiteral("server start"));
        } else if (step < 74) {
            if (!stopped) {
                paused ? cluster->resume() : cluster->pause();
                paused = !paused;
                steps << (paused ? QStringLiteral("server pause") : QStringLiteral("server resume"));
            }
        } else if (step < 80) {
            if (!stopped && !paused) {
                if (lock)
                    lock.reset();
                else
                    lock = std::make_unique<table_lock>(QStringLiteral("fault lock %1").arg(seed));
                steps << (lock ? QStringLiteral("table lock") : QStringLiteral("table release"));
            }
        } else if (step < 88) {
            // The pictures taken before meet the disk as it was.
            st->outbox.flush();
            full = !full;
            capture_file::simulate_full_disk(full);
            steps << (full ? QStringLiteral("disk full") : QStringLiteral("disk free"));
        } else if (step < 94) {
            // The station closes and starts again; a refill with the worker
            // is over first, as the window's gallery lives until the end.
            QElapsedTimer refill;
            refill.start();
            while (st->gallery.is_refilling() && refill.elapsed() < 60000)
                QTest::qWait(10);
            st.reset();
            st = std::make_unique<station>(folder.path(), w->db, pictures.get(), notices, warnings);
            watch_kept();
            steps << QStringLiteral("close and restart");
        } else {
            QTest::qWait(int(random.bounded(200)));
            steps << QStringLiteral("wait");
        }
        QCoreApplication::processEvents();
    }

    // Everything back.
    // A paused server answers nothing, its lock's end included: resumed first.
    if (paused)
        cluster->resume();
    lock.reset();
    if (stopped && !cluster->start())
        return QStringLiteral("server could not be started");
    st->outbox.flush();
    capture_file::simulate_full_disk(false);
    st->outbox.wake();
    // Drained means an empty journal: deletion marks still queued count.
    QElapsedTimer settle;
    settle.start();
    while (journal_entries(folder.path()) != 0 && settle.elapsed() < 60000)
        QTest::qWait(20);
    const int left_in_journal = journal_entries(folder.path());
    if (left_in_journal != 0)
        return QStringLiteral("the outbox's journal still holds %1 entries").arg(left_in_journal);
    // The doctor's refresh, once the server answers: a refill the server
    // was away for is asked again (as the refresh button does).
    for (int attempt = 0; attempt < 3; ++attempt) {
        st->gallery.update_media_data();
        while (st->gallery.is_refilling() && settle.elapsed() < 90000)
            QTest::qWait(20);
        if (st->gallery.recent_media_model()->rowCount() > 0)
            break;
        QTest::qWait(200);
    }
    if (!w->settle())
        return QStringLiteral("the worker did not settle");
    QCoreApplication::processEvents();

    QStringList faults;
    int not_kept = 0;
    for (const made_capture &capture : qAsConst(made)) {
        const QString id = capture.row.capture_id;
        const bool video = capture.row.kind == media_video;
        const int rows = video ? count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(id))
                               : rows_of(id);
        const int shown = st->gallery.entries_of_capture(id).size();
        if (!capture.kept) {
            ++not_kept;
            if (rows != 0 || shown != 0)
                faults << QStringLiteral("%1 was not kept but is stored %2 and shown %3 times").arg(capture.row.name)
                              .arg(rows).arg(shown);
            continue;
        }
        if (capture.deleted) {
            if (rows != 0 || shown != 0)
                faults << QStringLiteral("%1 was deleted but is stored %2 and shown %3 times").arg(capture.row.name)
                              .arg(rows).arg(shown);
            continue;
        }
        if (rows != 1 || shown != 1) {
            faults << QStringLiteral("%1 is stored %2 and shown %3 times").arg(capture.row.name).arg(rows).arg(shown);
            continue;
        }
        if (video)
            continue;
        const QString details = scalar(main_db, QStringLiteral("SELECT name || '|' || COALESCE(id_serie, -1) || '|' || "
                                                               "description || '|' || id_doctor FROM pictures WHERE "
                                                               "capture_id = '%1'")
                                                    .arg(id));
        const QString expected = QStringLiteral("%1|%2|%3|%4")
                                     .arg(capture.row.name)
                                     .arg(capture.row.serie_id)
                                     .arg(capture.row.description)
                                     .arg(capture.row.doctor_id);
        if (details != expected)
            faults << QStringLiteral("%1 is stored as %2, not %3").arg(capture.row.name, details, expected);
        if (stored_bytes(id) != capture.bytes)
            faults << QStringLiteral("%1 is stored with other bytes").arg(capture.row.name);
    }
    // Nothing else is stored or shown.
    const int stored_pictures = count(QStringLiteral("SELECT count(*) FROM pictures"));
    const int stored_videos = count(QStringLiteral("SELECT count(*) FROM video_previews"));
    int expected_rows = 0;
    for (const made_capture &capture : qAsConst(made))
        expected_rows += capture.kept && !capture.deleted ? 1 : 0;
    if (stored_pictures + stored_videos != expected_rows)
        faults << QStringLiteral("%1 rows stored, %2 expected").arg(stored_pictures + stored_videos).arg(expected_rows);
    // What the doctor was told: each capture not kept, once; no refusal.
    const int told_not_kept = int(std::count_if(notices.cbegin(), notices.cend(), [](const QString &text) {
        return text.contains(QStringLiteral("не сохранён"));
    }));
    if (told_not_kept != not_kept)
        faults << QStringLiteral("%1 captures were not kept, %2 told so").arg(not_kept).arg(told_not_kept);
    if (not_kept != not_kept_expected)
        faults << QStringLiteral("%1 captures were not kept, %2 taken on a full disk").arg(not_kept).arg(not_kept_expected);
    if (!warnings.isEmpty())
        faults << QStringLiteral("told: %1").arg(warnings.join(QStringLiteral("; ")));
    if (!faults.isEmpty())
        faults << QStringLiteral("the gallery holds %1 rows; the worker said: %2")
                      .arg(st->gallery.recent_media_model()->rowCount())
                      .arg(w->describe().right(600));
    return faults.join(QLatin1Char('\n'));
}

// The picture a killed station's child takes as its n-th: the parent makes
// the same to know what a stored row must hold.
QImage killed_station_picture(quint32 child_seed, int n)
{
    return noise(24 + n % 23, 16 + n % 17, child_seed * 1000 + quint32(n));
}

QString TestOutboxFaults::run_killed_station(quint32 seed, step_log &steps)
{
    QRandomGenerator random(seed);
    if (!clean_tables(true))
        return QStringLiteral("tables not cleaned");
    QTemporaryDir folder;
    // What the children said: made (id → its seed and number), kept by the
    // outbox, being deleted, deleted with the mark on disk.
    QHash<QString, QPair<quint32, int>> made;
    QSet<QString> kept;
    QSet<QString> discarding;
    QSet<QString> discarded;
    const auto take_lines = [&](QProcess &child) {
        while (child.canReadLine()) {
            const QStringList words = QString::fromLatin1(child.readLine()).trimmed().split(QLatin1Char(' '));
            if (words.size() == 4 && words.first() == QLatin1String("made"))
                made.insert(words.at(1), {words.at(2).toUInt(), words.at(3).toInt()});
            else if (words.size() == 2 && words.first() == QLatin1String("kept"))
                kept << words.at(1);
            else if (words.size() == 2 && words.first() == QLatin1String("discarding"))
                discarding << words.at(1);
            else if (words.size() == 2 && words.first() == QLatin1String("discarded"))
                discarded << words.at(1);
        }
    };
    // Killed once, or again on the outbox an earlier kill left.
    const int kills = 1 + int(random.bounded(3));
    for (int k = 0; k < kills; ++k) {
        const quint32 child_seed = seed * 8 + quint32(k);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--station-until-killed"), folder.path(), QString::number(child_seed)});
        if (!child.waitForStarted(30000))
            return QStringLiteral("the station did not start");
        QElapsedTimer clock;
        clock.start();
        bool ready = false;
        while (!ready && clock.elapsed() < 60000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(50);
            if (child.canReadLine())
                ready = QString::fromLatin1(child.readLine()).trimmed() == QLatin1String("ready");
        }
        if (!ready)
            return QStringLiteral("the station was not ready");
        const int after_ms = int(random.bounded(700));
        clock.restart();
        while (clock.elapsed() < after_ms) {
            child.waitForReadyRead(qMax(1, after_ms - int(clock.elapsed())));
            take_lines(child);
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        if (!child.waitForFinished(30000))
            return QStringLiteral("the killed station did not end");
        take_lines(child);
        steps << QStringLiteral("killed after %1 ms (%2 made, %3 kept, %4 deleted so far)")
                     .arg(after_ms)
                     .arg(made.size())
                     .arg(kept.size())
                     .arg(discarded.size());
    }

    // The next start drains what the kills left.
    Outbox outbox;
    if (!outbox.open(folder.path()))
        return QStringLiteral("the outbox did not open after the kills");
    outbox.set_retry_pauses(20, 150);
    outbox.connect_database(w->db);
    QStringList refusals;
    QObject::connect(&outbox, &Outbox::refused, &outbox,
                     [&refusals](const capture_row &row, const QString &reason, const QString &) {
                         refusals << QStringLiteral("%1 was refused: %2").arg(row.capture_id, reason);
                     });
    outbox.wake();
    QElapsedTimer settle;
    settle.start();
    while (journal_entries(folder.path()) != 0 && settle.elapsed() < 60000)
        QTest::qWait(20);
    const int still_held = journal_entries(folder.path());
    outbox.close();
    if (!w->settle())
        return QStringLiteral("the worker did not settle");

    // The server refuses nothing here: a second store of one capture
    // would be refused by its unique id.
    QStringList faults = refusals;
    if (still_held != 0)
        faults << QStringLiteral("the outbox's journal still holds %1 entries").arg(still_held);
    const capture_row station_row = Outbox::new_row(QString(), QDateTime::currentDateTime(), media_picture);
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const QString &id = it.key();
        const int rows = rows_of(id);
        if (discarded.contains(id)) {
            if (rows != 0)
                faults << QStringLiteral("%1 was deleted but is stored %2 times").arg(id).arg(rows);
            continue;
        }
        // Kept and told so: stored once. Given to the outbox but not told
        // kept, or deleted but not told so, before the kill: stored at most
        // once (the entry or the mark may or may not have been committed).
        const bool settled = kept.contains(id) && !discarding.contains(id);
        if (settled ? rows != 1 : rows > 1) {
            faults << QStringLiteral("%1 (%2) is stored %3 times").arg(id, kept.contains(id) ? QStringLiteral("kept")
                                                                                         : QStringLiteral("not told kept"))
                                                                  .arg(rows);
            continue;
        }
        if (rows == 1) {
            const QByteArray expected = picture_encoding::encode(
                killed_station_picture(it.value().first, it.value().second), station_row.format,
                current_compression_level);
            if (stored_bytes(id) != expected)
                faults << QStringLiteral("%1 is stored with other bytes").arg(id);
        }
    }
    // The station's start puts the built-in pictures back; they have no
    // capture id.
    const int stored = count(QStringLiteral("SELECT count(*) FROM pictures WHERE capture_id IS NOT NULL"));
    int of_the_children = 0;
    for (const QString &id : made.keys())
        of_the_children += rows_of(id);
    if (stored != of_the_children)
        faults << QStringLiteral("%1 rows stored, %2 of them of the stations' captures").arg(stored).arg(of_the_children);
    QStringList left = QDir(folder.path()).entryList(QDir::Files);
    left += QDir(folder.path() + QStringLiteral("/refused")).entryList(QDir::Files);
    for (const QString &file : left) {
        if (!file.startsWith(QLatin1String("journal.sqlite")))
            faults << QStringLiteral("%1 is left in the outbox").arg(file);
    }
    if (!faults.isEmpty())
        steps << QStringLiteral("%1 made, %2 kept, %3 deleted").arg(made.size()).arg(kept.size()).arg(discarded.size());
    return faults.join(QLatin1Char('\n'));
}

void TestOutboxFaults::run_seeds(qint64 default_budget_ms, int fewest_runs,
                                 const std::function<QString(quint32, step_log &)> &sequence)
{
    if (!runs_sequences()) {
        run_in_child(default_budget_ms);
        return;
    }
    // The run's budget: a number of sequences, at most this long.
    QList<quint32> seeds;
    int budget = 200;
    const QString asked = qEnvironmentVariable("ORVANTA_FAULT_SEEDS");
    qint64 time_budget_ms = default_budget_ms;
    if (asked.contains(QLatin1Char(','))) {
        for (const QString &seed : asked.split(QLatin1Char(','), Qt::SkipEmptyParts))
            seeds << seed.trimmed().toUInt();
        time_budget_ms = -1;
    } else if (!asked.isEmpty()) {
        budget = asked.toInt();
        time_budget_ms = -1;
    }
    const quint32 first = quint32(qEnvironmentVariableIntValue("ORVANTA_FAULT_FIRST_SEED"));
    // "k/n": this shard runs seeds first + k, first + k + n, ...
    const QStringList shard = qEnvironmentVariable("ORVANTA_FAULT_SHARD").split(QLatin1Char('/'));
    const quint32 shards = shard.size() == 2 ? qMax(1u, shard.at(1).toUInt()) : 1u;
    const quint32 shard_index = shard.size() == 2 ? shard.at(0).toUInt() % shards : 0u;
    if (seeds.isEmpty()) {
        for (int i = 0; i < budget; ++i)
            seeds << first + shard_index + shards * quint32(i);
    }
    QElapsedTimer clock;
    clock.start();
    int ran = 0;
    for (quint32 seed : qAsConst(seeds)) {
        // A busy machine runs fewer within the budget, never fewer than these.
        if (time_budget_ms > 0 && clock.elapsed() > time_budget_ms && ran >= fewest_runs)
            break;
        say_now(QStringLiteral("sequence: %1").arg(seed));
        step_log steps;
        const QString fault = sequence(seed, steps);
        ++ran;
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("seed %1 failed (replay: ORVANTA_FAULT_SEEDS=%1, %2)\n"
                                                            "steps: %3\n%4")
                                                 .arg(seed)
                                                 .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                                 .arg(steps.taken.join(QStringLiteral(", ")), fault)));
    }
    qInfo("%d sequences in %lld ms", ran, clock.elapsed());
    QVERIFY(ran >= qMin(fewest_runs, seeds.size()));
}

void TestOutboxFaults::run_in_child(qint64 default_budget_ms)
{
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_FAULT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    QVERIFY2(child.waitForStarted(30000), "the sequences' process did not start");
    // What the child said since the seed it runs began, and its cluster.
    QString seed;
    QStringList steps;
    QStringList said;
    QString cluster_state;
    QString summary;
    const auto take_lines = [&](bool all) {
        while (child.canReadLine() || (all && child.bytesAvailable() > 0)) {
            const QString line = QString::fromLocal8Bit(child.canReadLine() ? child.readLine() : child.readAll())
                                     .trimmed();
            if (line.startsWith(QLatin1String("sequence: "))) {
                seed = line.mid(10);
                steps.clear();
                said.clear();
            } else if (line.startsWith(QLatin1String("step: "))) {
                steps << line.mid(6);
            } else if (line.startsWith(QLatin1String("cluster: "))) {
                cluster_state = line.mid(9);
            } else {
                if (line.contains(QLatin1String(" sequences in ")))
                    summary = line;
                said << line;
            }
        }
    };
    // Past its budget, its longest sequence and its cluster's start, the
    // child hangs; an asked number of sequences takes as long as it takes.
    const bool budgeted = !qEnvironmentVariableIsSet("ORVANTA_FAULT_SEEDS");
    const qint64 longest_ms = default_budget_ms + 300000;
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && (!budgeted || clock.elapsed() < longest_ms)) {
        child.waitForReadyRead(200);
        take_lines(false);
    }
    const bool hung = child.state() != QProcess::NotRunning;
    if (hung) {
        child.kill();
        child.waitForFinished(30000);
    }
    take_lines(true);
    const bool passed = !hung && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed && !cluster_state.isEmpty())
        OwnPgCluster::stop_left_by(cluster_state);
    if (passed) {
        qInfo("%s", qPrintable(summary.mid(summary.indexOf(QLatin1String("() ")) + 3)));
        return;
    }
    const QString how = hung ? QStringLiteral("hung")
                             : child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                         : QStringLiteral("failed (exit %1)").arg(child.exitCode());
    if (seed.isEmpty())
        QFAIL(qPrintable(QStringLiteral("the sequences' process %1 before its first seed:\n%2").arg(how, said.join(QLatin1Char('\n')))));
    // The child's own words (a failed check's message, a sanitizer's
    // report), the last of them when it said much.
    const QStringList last = said.mid(qMax(0, said.size() - 300));
    QFAIL(qPrintable(QStringLiteral("seed %1 %2 (replay: ORVANTA_FAULT_SEEDS=%1 %3 %4)\nsteps: %5\n%6")
                         .arg(seed, how, QCoreApplication::applicationFilePath(), function,
                              steps.join(QStringLiteral(", ")), last.join(QLatin1Char('\n')))));
}

void TestOutboxFaults::random_sequences_keep_every_capture_once()
{
    run_seeds(115000, 20, [this](quint32 seed, step_log &steps) { return run_sequence(seed, steps); });
}

void TestOutboxFaults::killed_stations_keep_every_capture_once()
{
    run_seeds(35000, 4, [this](quint32 seed, step_log &steps) { return run_killed_station(seed, steps); });
}

namespace {

// The child of killed_stations_keep_every_capture_once: a station that
// stores what an earlier kill left, takes pictures at a random pace and
// deletes some it took, saying each step on its output, until it is killed.
int station_until_killed(const QString &folder, quint32 seed)
{
    if (!ensure_data_folders())
        return 2;
    worker_harness::Worker w;
    w.initialize();
    w.in_worker([&w] { w.db->set_reconnect_delays(50, 200); });
    sign_in_as_admin();
    Outbox outbox;
    if (!outbox.open(folder))
        return 2;
    outbox.set_retry_pauses(20, 150);
    outbox.connect_database(w.db);
    const auto say = [](const QString &line) {
        printf("%s\n", qPrintable(line));
        fflush(stdout);
    };
    QStringList kept;
    QObject::connect(&outbox, &Outbox::kept, [&](const capture_row &row, const shared_picture &, const shared_picture &) {
        kept << row.capture_id;
        say(QStringLiteral("kept %1").arg(row.capture_id));
    });
    outbox.wake();
    say(QStringLiteral("ready"));
    QRandomGenerator random(seed);
    int taken = 0;
    QTimer pace;
    pace.setSingleShot(true);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (random.bounded(4) != 0 || kept.isEmpty()) {
            capture_row row = Outbox::new_row(QStringLiteral("k%1-%2").arg(seed).arg(taken),
                                              QDateTime::currentDateTime(), media_picture);
            row.description = QStringLiteral("камера %1").arg(taken);
            say(QStringLiteral("made %1 %2 %3").arg(row.capture_id).arg(seed).arg(taken));
            outbox.keep_picture(row, killed_station_picture(seed, taken));
            ++taken;
        } else {
            // Waiting, being stored or stored already: deleted all the same.
            const QString victim = kept.takeAt(int(random.bounded(kept.size())));
            say(QStringLiteral("discarding %1").arg(victim));
            outbox.discard(victim, media_picture);
            outbox.flush();
            say(QStringLiteral("discarded %1").arg(victim));
        }
        pace.start(int(random.bounded(25)));
    });
    pace.start(0);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--station-until-killed")
        return station_until_killed(QString::fromLocal8Bit(argv[2]), quint32(QByteArray(argv[3]).toUInt()));
    // Asked for more sequences than the suite's budget: as long as they
    // take. The parent waits for its child as long as the child runs.
    if (qEnvironmentVariableIsSet("ORVANTA_FAULT_SEEDS") || !runs_sequences())
        qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    TestOutboxFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_outbox_faults.moc"
