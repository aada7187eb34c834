// A seeded random test of the whole capture road: the real data layer, the
// outbox, the uploader and the gallery, on a cluster of the test's own.
// Each sequence draws steps (snapshots, series pictures, recordings,
// deletions of waiting and stored captures, by the photo page's own road
// too (entries ticked, the question answered, the worker's answer whenever
// it comes), saves to disk, refills, the
// server stopped, paused or locked, the disk full, a store whose answer is
// lost, the station closed and opened again, journal writes failing, an
// outbox that cannot open or a damaged journal, a refill failing while a
// series waits, a store that waits behind an earlier try of its capture
// which commits meanwhile), checking after each step that every capture
// waiting in the outbox is in the doctor's view, and then, with everything
// back,
// checks that every capture the doctor kept and did not delete is stored
// exactly once with its details and bytes, that nothing deleted is stored,
// waiting or shown, that the gallery shows each stored capture once, that
// each series keeps a number of its own, that the journal is empty, and
// that the doctor was told exactly what was not kept. A second test kills
// the station (SIGKILL at a random moment, or just before a chosen journal
// or file step) while it takes pictures and recordings, deletes and stores
// them, once or several times on one outbox, and checks the same of the
// next start; at some seeds the first start finds earlier versions'
// backups (and is killed within their intake), each of which is stored
// once, and the doctor's own "x_backup.jpg" saved after the first intake
// stays where it is.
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

#include "outbox_photo_desk.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "capture_keeper.h"
#include "legacy_backups.h"
#include "media_gallery.h"
#include "outbox_fault_points.h"
#include "ordered_worker.h"
#include "outbox_gallery.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"
#include "picture_encoding.h"
#include "work_session.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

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
    bool told_not_kept = false;
    // Made while the station's disk could not keep it (full, the journal
    // failing, the outbox unusable): told not kept, or stored all the same.
    bool may_be_lost = false;
    // Told not kept and perhaps stored: a commit of it had left unanswered
    // (at the close, or a direct store's try): stored or not, as the server
    // had it.
    bool fate_unknown = false;
    // In the outbox when its journal was damaged: stored with what could be
    // recovered (its bytes), not every detail.
    bool details_lost = false;
    // A recording not yet stored when its journal was damaged: its file
    // stays in the videos folder, and the damaged start says so; its store
    // may have been under way.
    bool set_aside = false;
    // The outbox said it stored it, or that the server refused it.
    bool stored = false;
    bool refused = false;
    // The outbox said its fate was settled as deleted.
    bool discarded = false;
    int series = -1; // the test's own count of series (-1: a single picture)
};

// What the gallery shows of a capture, for a fault's message: each entry
// waiting or stored (its key), in view or set aside during a refill.
QString describe_entries(const MediaGallery &gallery, const QString &capture_id)
{
    QStringList said;
    for (const DataPreviewItem *entry : gallery.entries_of_capture(capture_id)) {
        said << QStringLiteral("%1 %2/%3 %4")
                    .arg(MediaGallery::is_waiting_capture(entry) ? QStringLiteral("waiting") : QStringLiteral("stored"))
                    .arg(entry->id)
                    .arg(entry->src)
                    .arg(entry->model() == gallery.recent_media_model() ? QStringLiteral("in view")
                                                                          : QStringLiteral("aside"));
    }
    return said.isEmpty() ? QStringLiteral("no entry") : said.join(QStringLiteral(", "));
}

// Kinds of steps and checks, all run unless ORVANTA_FAULT_STEPS names some
// (a list, or "all"), to narrow a hunt down:
//   journal  journal writes fail at a random step (a full disk, a bad sector)
//   start    the outbox cannot open at a start (its folder is a file), or its
//            journal is damaged
//   marks    a deletion whose mark a killed station's journal holds is done
//   answers  a snapshot whose store's commit is lost to the client (it gives
//            up on a server that stops answering while the commit goes on)
//   refills  a refill fails after it connected while a series waits, and
//            the series goes on
//   earlier  a snapshot's store waits behind its earlier try's row, which
//            commits meanwhile (the earlier try's connection cut by the
//            station while the server carried on)
//   series   series take the station's numbers (the database's word at each
//            refill), not the test's own
bool fault_steps(const char *name)
{
    const QStringList asked = qEnvironmentVariable("ORVANTA_FAULT_STEPS", QStringLiteral("all"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    return asked.contains(QLatin1String("all")) || asked.contains(QLatin1String(name));
}

// Journal writes fail from the first-th one on, `count` of them (-1: until
// told otherwise); set in the GUI thread, counted in the outbox's.
struct journal_failures
{
    std::atomic<int> seen{0};
    std::atomic<int> first{-1};
    std::atomic<int> count{0};

    void arm(int from_now, int how_many)
    {
        first = seen.load() + from_now;
        count = how_many;
        outbox_fault_points::set_hook([this](outbox_fault_points::step s) {
            if (s != outbox_fault_points::step::journal_write)
                return outbox_fault_points::outcome::go_on;
            const int n = ++seen;
            const int from = first.load();
            const int many = count.load();
            const bool fails = from >= 0 && n >= from && (many < 0 || n < from + many);
            return fails ? outbox_fault_points::outcome::fail : outbox_fault_points::outcome::go_on;
        });
    }
    void disarm()
    {
        first = -1;
        outbox_fault_points::set_hook({});
    }
    bool armed() const { return first.load() >= 0; }
};

// An earlier try of a capture's store, as the server may still hold one:
// the station's watchdog cut its connection, while the server's backend
// carries on and commits. Its row (the capture's own id, the row the
// station would write) is inserted in an open transaction of a session of
// the test's own; a later try's insert waits behind it on the capture's
// unique id, and gets a duplicate key once it commits. A second session
// watches the server for that wait (a session in a transaction sees the
// server's activity as it was when the transaction began).
class earlier_try
{
public:
    earlier_try(const QString &name, const capture_row &row, const QByteArray &bytes, int src)
        : side(name + QStringLiteral(" side")), watch(name + QStringLiteral(" watch"))
    {
        for (const QString &name : {side, watch}) {
            if (!open_side_session(name)) {
                failure = QStringLiteral("its session did not open: ") +
                          QSqlDatabase::database(name, false).lastError().text();
                return;
            }
        }
        QSqlQuery query(QSqlDatabase::database(side, false));
        // Its number apart from those the station's other stores take
        // meanwhile (each the highest plus one, not counting this
        // uncommitted row): only this capture's store waits behind it.
        inserted = query.exec(QStringLiteral("BEGIN")) &&
                   query.prepare(QStringLiteral(
                       "INSERT INTO pictures (id, src, id_serie, date_time, name, p_1, parts_count, icon, id_doctor, "
                       "src_doctor, capture_id, description) VALUES ((SELECT COALESCE(MAX(id), 0) + 1000 FROM "
                       "pictures WHERE src = :src), :src2, :serie, :date_time, :name, :bytes, 1, :icon, :doctor, "
                       ":doctor_src, CAST(:capture_id AS uuid), :description)"));
        if (!inserted) {
            failure = query.lastError().text();
            return;
        }
        query.bindValue(QStringLiteral(":src"), src);
        query.bindValue(QStringLiteral(":src2"), src);
        query.bindValue(QStringLiteral(":serie"), row.serie_id == -1 ? QVariant(QVariant::Int) : QVariant(row.serie_id));
        query.bindValue(QStringLiteral(":date_time"), row.date_time);
        query.bindValue(QStringLiteral(":name"), row.name);
        query.bindValue(QStringLiteral(":bytes"), bytes);
        query.bindValue(QStringLiteral(":icon"), QByteArray::fromHex(icon_hex().toLatin1()));
        query.bindValue(QStringLiteral(":doctor"), row.doctor_id);
        query.bindValue(QStringLiteral(":doctor_src"), row.doctor_src);
        query.bindValue(QStringLiteral(":capture_id"), row.capture_id);
        query.bindValue(QStringLiteral(":description"), row.description);
        inserted = query.exec();
        if (!inserted)
            failure = query.lastError().text();
    }
    ~earlier_try()
    {
        for (const QString &name : {side, watch}) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (db.isOpen() && !committed)
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
    earlier_try(const earlier_try &) = delete;
    earlier_try &operator=(const earlier_try &) = delete;

    // Another session's insert into the pictures waits behind a lock.
    bool insert_waits()
    {
        QSqlQuery query(QSqlDatabase::database(watch, false));
        return query.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                                         "query LIKE 'INSERT INTO pictures%' AND pid <> pg_backend_pid()")) &&
               query.next() && query.value(0).toInt() > 0;
    }
    bool commit()
    {
        committed = QSqlQuery(QSqlDatabase::database(side, false)).exec(QStringLiteral("COMMIT"));
        return committed;
    }
    bool inserted = false;
    // Why the row is not there, when it is not.
    QString failure;

private:
    QString side;
    QString watch;
    bool committed = false;
};

// The doctor's deletions through the photo page, from the ticked entries
// to the worker's answer: waiting and stored entries, single pictures, a
// whole series or the whole gallery, the question answered "Да", while the
// sequence goes on (stores in flight, refills, the server away, the station
// closed). A capture waiting at the confirmation is deleted whatever comes
// next; a stored one when the worker's answer says its row went.
//
// The worker's deletion answers come here first, then to the page that
// asked: the test's own deletions (the lower-level "delete stored" step)
// answer on the same signal, and the page must hear only its own, as in
// the window, where it is the only one that deletes.
class page_road
{
public:
    page_road(database *db, OrderedWorker *pictures, QList<made_capture> &made, const QHash<QString, int> &index_of)
        : db(db), pictures(pictures), made(made), index_of(index_of)
    {
        QObject::connect(db, &database::selected_media_data_deleted, &receiver,
                         [this](bool ok, const QVector<media_key> &kept) { take_answer(false, ok, kept); });
        QObject::connect(db, &database::media_data_deleted, &receiver,
                         [this](bool ok, const QVector<media_key> &kept) { take_answer(true, ok, kept); });
    }

    // The test's own deletion of stored rows goes to the worker next.
    void expect_own_answer() { asked << asked_deletion{{}, false, {}, true, {}}; }

    // One deletion through the page of the station; what it took, for the
    // steps (empty: nothing to take).
    QString delete_through_page(station &st, QRandomGenerator &random)
    {
        st.outbox.flush();
        QCoreApplication::processEvents();
        photo_desk *desk = desk_of(st);
        QStandardItemModel *model = st.gallery.recent_media_model();
        const auto candidate = [this](const QStandardItem *entry) {
            const auto *item = dynamic_cast<const DataPreviewItem *>(entry);
            if (!item || !index_of.contains(item->capture_id))
                return false;
            const made_capture &capture = made.at(index_of.value(item->capture_id));
            return capture.kept && !capture.deleted;
        };
        // Nothing ticked from an earlier deletion (a failed one leaves its
        // ticks); what may be ticked: entries of captures the doctor kept
        // and has not deleted.
        QList<DataPreviewItem *> singles;
        QList<DataPreviewItem *> series;
        bool every_entry = model->rowCount() > 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            auto *item = dynamic_cast<DataPreviewItem *>(model->item(row));
            if (!item)
                continue;
            item->setCheckState(Qt::Unchecked);
            if (item->item_type != media_serie) {
                every_entry &= candidate(item);
                if (candidate(item))
                    singles << item;
                continue;
            }
            bool whole_serie = item->rowCount() > 0;
            for (int k = 0; k < item->rowCount(); ++k) {
                auto *child = dynamic_cast<DataPreviewItem *>(item->child(k));
                whole_serie &= candidate(child);
                if (candidate(child))
                    singles << child;
            }
            every_entry &= whole_serie;
            if (whole_serie)
                series << item;
        }
        if (singles.isEmpty())
            return QString();
        const int how = int(random.bounded(6));
        const bool whole_gallery = how == 0 && every_entry;
        QList<DataPreviewItem *> ticked;
        QList<DataPreviewItem *> victims;
        if (whole_gallery) {
            victims = singles;
        } else if (how == 1 && !series.isEmpty()) {
            ticked << series.at(int(random.bounded(series.size())));
            for (int k = 0; k < ticked.first()->rowCount(); ++k)
                victims << dynamic_cast<DataPreviewItem *>(ticked.first()->child(k));
        } else {
            for (int n = 1 + int(random.bounded(3)); n > 0 && !singles.isEmpty(); --n)
                ticked << singles.takeAt(int(random.bounded(singles.size())));
            victims = ticked;
        }
        for (DataPreviewItem *item : qAsConst(ticked))
            item->setCheckState(Qt::Checked);
        // Said from what it was: the entries may be gone once it is asked.
        const QString which = whole_gallery ? QStringLiteral("all")
                                            : ticked.first()->item_type == media_serie ? QStringLiteral("series")
                                                                                       : QStringLiteral("ticked");
        // What each entry is as the doctor confirms.
        QStringList waiting;
        QList<QPair<QString, media_key>> stored;
        for (const DataPreviewItem *item : qAsConst(victims)) {
            if (MediaGallery::is_waiting_capture(item))
                waiting << item->capture_id;
            else
                stored << qMakePair(item->capture_id, media_key{item->id, item->src, item->item_type});
        }
        const int told_before = desk->presenter.messages.size();
        const int asked_before = asked.size();
        if (whole_gallery)
            desk->page->on_buttonDeleteAllGalleryImages_clicked();
        else
            desk->page->on_buttonDeleteCheckedGalleryImages_clicked();
        const QList<RecordingPresenter::Message> told = desk->presenter.messages.mid(told_before);
        // One deletion at a time: the page asks nothing while one waits for
        // the worker.
        if (told.isEmpty())
            return QStringLiteral("photo page delete (another under way)");
        // While the outbox cannot open, a stored capture an earlier run kept
        // may still wait in its journal, to be stored again once it is back:
        // the page deletes nothing and says so.
        if (told.size() == 1 && told.first().text.startsWith(QStringLiteral("Изображения не удалены"))) {
            if (st.outbox.is_open())
                faults << QStringLiteral("the photo page refused a deletion with the outbox open: %1")
                              .arg(told.first().text);
            return QStringLiteral("photo page delete %1 refused (%2 stored)").arg(which).arg(stored.size());
        }
        if (told.size() != 1 || !told.first().text.contains(QStringLiteral("Хотите продолжить?")))
            faults << QStringLiteral("the photo page said: %1").arg(told.last().text);
        for (const QString &id : qAsConst(waiting))
            made[index_of.value(id)].deleted = true;
        // A stored one is deleted until the worker's answer says otherwise.
        for (const auto &capture : qAsConst(stored))
            made[index_of.value(capture.first)].deleted = true;
        if (asked.size() > asked_before) {
            asked.last().stored = stored;
            asked.last().waiting = QSet<QString>(waiting.cbegin(), waiting.cend());
        }
        else if (!stored.isEmpty())
            faults << QStringLiteral("the photo page did not ask the worker to delete %1 stored entries").arg(stored.size());
        return QStringLiteral("photo page delete %1 (%2 waiting, %3 stored)")
            .arg(which)
            .arg(waiting.size())
            .arg(stored.size());
    }

    // Every deletion answered (the worker settles first, the server back),
    // and a stored capture whose deletion was answered as failed counted as
    // deleted when its row went all the same (a commit whose answer was
    // lost). Empty when that held, else what did not.
    QString settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (!asked.isEmpty() && clock.elapsed() < 60000)
            QTest::qWait(20);
        if (!asked.isEmpty())
            faults << QStringLiteral("%1 deletions were never answered").arg(asked.size());
        for (const QString &id : qAsConst(unsure)) {
            made_capture &capture = made[index_of.value(id)];
            const int rows = capture.row.kind == media_video
                                 ? count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(id))
                                 : rows_of(id);
            if (rows == 0)
                capture.deleted = true;
        }
        return faults.join(QLatin1Char('\n'));
    }

private:
    // A deletion sent to the worker, in the order they were sent.
    struct asked_deletion
    {
        QPointer<PhotoPage> page;
        bool whole = false;
        QList<QPair<QString, media_key>> stored;
        bool own = false;
        // Captures with a waiting entry among the ticked: deleted whatever
        // the answer says of a stored entry of theirs (a damaged journal's
        // start shows a capture stored before as waiting again).
        QSet<QString> waiting;
    };

    photo_desk *desk_of(station &st)
    {
        if (desk && desk->parent() == &st.outbox)
            return desk;
        desk = new photo_desk(st, db, pictures);
        PhotoPage *page = desk->page;
        QObject::disconnect(db, &database::selected_media_data_deleted, page, nullptr);
        QObject::disconnect(db, &database::media_data_deleted, page, nullptr);
        QObject::connect(page, &PhotoPage::deleting_selected_media_data, &receiver,
                         [this, page] { asked << asked_deletion{page, false, {}, false, {}}; });
        QObject::connect(page, &PhotoPage::deleting_media_data, &receiver,
                         [this, page] { asked << asked_deletion{page, true, {}, false, {}}; });
        return desk;
    }

    void take_answer(bool whole, bool ok, const QVector<media_key> &kept)
    {
        if (asked.isEmpty()) {
            faults << QStringLiteral("the worker answered a deletion nobody asked for");
            return;
        }
        const asked_deletion deletion = asked.takeFirst();
        if (deletion.own)
            return;
        if (deletion.whole != whole)
            faults << QStringLiteral("the worker answered another deletion than the page asked for");
        for (const auto &capture : deletion.stored) {
            const media_key &key = capture.second;
            const bool not_theirs = std::any_of(kept.cbegin(), kept.cend(), [&key](const media_key &other) {
                return other.type == key.type && other.id == key.id && other.src == key.src;
            });
            if ((ok && !not_theirs) || deletion.waiting.contains(capture.first))
                continue;
            made[index_of.value(capture.first)].deleted = false;
            unsure << capture.first;
        }
        if (!deletion.page)
            return; // its station closed meanwhile
        if (whole)
            deletion.page->on_media_data_deleted(ok, kept);
        else
            deletion.page->on_selected_media_data_deleted(ok, kept);
    }

    database *db;
    OrderedWorker *pictures;
    QList<made_capture> &made;
    const QHash<QString, int> &index_of;
    QObject receiver;
    QPointer<photo_desk> desk;
    QList<asked_deletion> asked;
    QSet<QString> unsure;
    QStringList faults;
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

// The window's gallery outlives its refill: the database thread stops
// first. A station closed under a refill would have the worker answer a
// freed gallery, a crash that tells nothing; a refill that never ends is a
// hang of its own, said as such.
void wait_for_refill(const MediaGallery &gallery, int limit_ms)
{
    QElapsedTimer refill;
    refill.start();
    while (gallery.is_refilling() && refill.elapsed() < limit_ms)
        QTest::qWait(10);
    if (gallery.is_refilling()) {
        const QString said = QStringLiteral("the gallery's refill did not end within %1 s").arg(limit_ms / 1000);
        say_now(said);
        qFatal("%s", qPrintable(said));
    }
}

// With the server answering, a refill ends within this.
constexpr int refill_limit_ms = 60000;
// With the server paused, every request queued on the worker before the
// refill's end waits out a connect timeout of its own (the server takes the
// connection and never answers), and a sequence's steps queue a dozen.
constexpr int paused_refill_limit_ms = 300000;

QtMessageHandler default_handler = nullptr;

// The last words kept quiet, for a sequence's failure: why a retry failed.
class quieted_words
{
public:
    void add(const QString &text)
    {
        std::lock_guard<std::mutex> hold(mutex);
        words << text;
        while (words.size() > most)
            words.removeFirst();
    }
    // The words since the last call.
    QStringList take()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return std::exchange(words, {});
    }

private:
    static constexpr int most = 6;
    std::mutex mutex;
    QStringList words;
};
quieted_words quieted;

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
                                            [&text](const QString &start) { return text.startsWith(start); })) {
        quieted.add(text);
        return;
    }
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
        // Told with a failure: whether a deletion left stayed unasked or
        // unanswered, or the server kept saying no.
        w->record(&database::capture_discarded, QStringLiteral("capture_discarded"));
        w->in_worker([this] {
            w->db->set_reconnect_delays(50, 200);
            w->db->set_request_deadlines(400, 600);
        });
        pictures = std::make_unique<OrderedWorker>(QStringLiteral("pictures"));
        // A picture's commit held 4 s once armed.
        QVERIFY(create_held_commit(4000));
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

QString videos_folder(const QString &outbox_folder);

QString TestOutboxFaults::run_sequence(quint32 seed, step_log &steps)
{
    QRandomGenerator random(seed);
    if (!clean_tables(true) || !test_pg::exec(main_db, {QStringLiteral("DELETE FROM lose_next_answer")}))
        return QStringLiteral("tables not cleaned");
    w->events.clear();
    QTemporaryDir folder;
    const auto remove_videos = qScopeGuard([&folder] { QDir(videos_folder(folder.path())).removeRecursively(); });
    QStringList notices;
    QStringList warnings;
    // Before the station: its close still tells what it kept, and these
    // hear it.
    QList<made_capture> made;
    QHash<QString, int> index_of;
    // A snapshot of the i-th step, filed among those made (its bytes as the
    // station encodes them); the row as it goes to the outbox.
    const auto new_snapshot = [&](int i, int serie_id, const QImage &picture) {
        capture_row row = Outbox::new_row(QStringLiteral("s%1-%2").arg(seed).arg(i), QDateTime::currentDateTime(),
                                          media_picture);
        row.serie_id = serie_id;
        row.description = QStringLiteral("камера %1").arg(i);
        made << made_capture{row, picture_encoding::encode(picture, row.format, current_compression_level)};
        index_of.insert(row.capture_id, made.size() - 1);
        return row;
    };
    // Deletions through the photo page, drawn apart from the other steps
    // so that a seed draws those as before.
    page_road page(w->db, pictures.get(), made, index_of);
    QRandomGenerator page_random(seed ^ 0x9e3779b9u);
    // And the deletions that race a commit whose answer was lost.
    QRandomGenerator racing_random(seed ^ 0x85ebca6bu);
    bool stopped = false, paused = false, full = false;
    auto st = std::make_unique<station>(folder.path(), w->db, pictures.get(), notices, warnings);
    // The gallery lives until its refill is over, as the window's does. A
    // sequence that failed may have left the server paused, which would
    // hold the refill and hide what failed behind a hang.
    const auto finish = qScopeGuard([&] {
        cluster->resume();
        if (st)
            wait_for_refill(st->gallery, refill_limit_ms);
    });
    // The series numbers as the window keeps them: the database's word at
    // each refill and the series still waiting in the outbox; never lower.
    WorkSession session;
    const auto watch_outbox = [&] {
        QObject::connect(st->outbox_gallery.get(), &OutboxGallery::serie_in_use, &st->outbox,
                         [&session](int number) { session.note_serie_in_use(number); });
        // Those the start filed before this heard it.
        for (const held_capture &capture : st->outbox.held()) {
            if (capture.row.kind == media_picture && capture.row.serie_id != -1)
                session.note_serie_in_use(capture.row.serie_id);
        }
        QObject::connect(&st->outbox, &Outbox::kept, &st->outbox, [&](const capture_row &row) {
            if (index_of.contains(row.capture_id))
                made[index_of.value(row.capture_id)].kept = true;
        });
        QObject::connect(&st->outbox, &Outbox::stored, &st->outbox, [&](const capture_row &row, int, int) {
            if (index_of.contains(row.capture_id))
                made[index_of.value(row.capture_id)].stored = true;
        });
        QObject::connect(&st->outbox, &Outbox::refused, &st->outbox, [&](const capture_row &row, const QString &, const QString &) {
            if (index_of.contains(row.capture_id))
                made[index_of.value(row.capture_id)].refused = true;
        });
        QObject::connect(&st->outbox, &Outbox::discarded, &st->outbox, [&](const QString &capture_id) {
            if (index_of.contains(capture_id))
                made[index_of.value(capture_id)].discarded = true;
        });
        QObject::connect(&st->outbox, &Outbox::not_kept, &st->outbox, [&](const capture_row &row, const QString &, bool perhaps_stored) {
            if (!index_of.contains(row.capture_id))
                return;
            made_capture &capture = made[index_of.value(row.capture_id)];
            capture.told_not_kept = true;
            capture.fate_unknown = perhaps_stored;
        });
    };
    watch_outbox();
    // One for the process: the outbox's thread may still ask it as the
    // sequence ends.
    static journal_failures journal_fails;
    const auto disarm_journal = qScopeGuard([&] { journal_fails.disarm(); });
    // The outbox's folder set aside while a file stands in its place.
    const QString aside = folder.path() + QStringLiteral(".aside");
    bool unusable = false;
    const auto station_start = [&] {
        st = std::make_unique<station>(folder.path(), w->db, pictures.get(), notices, warnings);
        watch_outbox();
        // A recording a close left in the journal (its store unanswered and
        // its entry not let go) is taken up as the camera page does at a
        // start: filed when its file is there.
        for (const held_capture &capture : st->outbox.held()) {
            if (!capture.recording)
                continue;
            if (QFileInfo(capture.row.file_path).isFile())
                st->outbox.end_recording(capture.row.capture_id, capture.row.file_path, recording_icon(), QString());
            else
                st->outbox.drop_recording(capture.row.capture_id);
        }
    };
    const auto station_close = [&] {
        wait_for_refill(st->gallery, paused ? paused_refill_limit_ms : refill_limit_ms);
        st.reset();
    };
    // The folder back in its place (a start of the station follows).
    const auto folder_back = [&] {
        if (!unusable)
            return true;
        unusable = false;
        return QFile::remove(folder.path()) && QDir().rename(aside, folder.path());
    };
    // The disk keeps no capture this session: the outbox's folder replaced
    // by a file, or a start that could not open it (a damaged journal it
    // could not set aside on a full disk). What waits in it is taken in by
    // the next start.
    const auto outbox_down = [&] { return unusable || !st->outbox.is_open(); };
    // The doctor never loses sight of a capture waiting in the outbox,
    // whatever a refill meets: each picture told kept (the gallery files it
    // on that same word), neither deleted nor told stored, refused or not
    // kept since, is in the gallery. Not while the outbox cannot open (what
    // waited in it comes back by the next start's own road), nor of a
    // journal the test damaged (what the start recovers of it is its own).
    const auto lost_from_view = [&] {
        QStringList lost;
        if (outbox_down())
            return QString();
        for (const made_capture &capture : qAsConst(made)) {
            if (capture.row.kind != media_picture || !capture.kept || capture.deleted || capture.stored ||
                capture.refused || capture.told_not_kept || capture.details_lost || capture.set_aside)
                continue;
            if (st->gallery.entries_of_capture(capture.row.capture_id).isEmpty())
                lost << capture.row.name;
        }
        return lost.isEmpty() ? QString()
                              : QStringLiteral("waiting in the outbox but not in the gallery (%1 rows): %2")
                                    .arg(st->gallery.recent_media_model()->rowCount())
                                    .arg(lost.join(QStringLiteral(", ")));
    };
    const auto restore_folder = qScopeGuard([&] {
        if (unusable) {
            st.reset();
            folder_back();
        }
    });
    // Starts on a damaged journal: each may say so once, in a box.
    int damaged_starts = 0;
    int serie = -1;
    int serie_index = -1;
    // Series take the station's numbers, or the test's own.
    const bool series_steps = fault_steps("series");
    QObject number_receiver;
    QObject::connect(w->db, &database::setting_serie_id, &number_receiver,
                     [&session](int number) { session.note_serie_in_use(number); });
    std::unique_ptr<table_lock> lock;
    const int step_count = 4 + int(random.bounded(8));
    for (int i = 0; i < step_count; ++i) {
        if (page_random.bounded(100) < 12) {
            steps << QStringLiteral("photo page delete");
            const QString what = page.delete_through_page(*st, page_random);
            if (!what.isEmpty())
                steps << what;
        }
        // Steps of the switches asked for are drawn past the others, so a
        // seed takes the same steps as before while they are off.
        const QVector<bool> asked{fault_steps("journal"), fault_steps("start"), fault_steps("answers"),
                                  fault_steps("refills"), fault_steps("earlier")};
        const int step = int(random.bounded(100 + 6 * int(asked.count(true))));
        // The asked switches' steps, in this order, 6 in 100 each.
        int extra = step >= 100 ? (step - 100) / 6 : -1;
        for (int k = 0; k <= extra && k < asked.size(); ++k)
            extra += asked.at(k) ? 0 : 1;
        const bool journal_step = extra == 0;
        const bool faulty_start = extra == 1;
        const bool lose_answer = extra == 2;
        const bool failing_refill = extra == 3;
        const bool earlier_committed = extra == 4;
        if (earlier_committed) {
            // A snapshot whose store meets its earlier try's row, still
            // uncommitted; the earlier try commits while the store waits
            // behind it, which then finds its capture's id taken: stored.
            // The earlier try's row holds what the station's would (name,
            // details, bytes): the checks at the end take it as the
            // capture's one stored row.
            if (stopped || paused || lock || full || outbox_down() || journal_fails.armed())
                continue;
            // Said first: a crash in it shows it.
            steps << QStringLiteral("snapshot whose earlier try commits while its store waits");
            // A lost answer armed and never met would hold the earlier
            // try's commit past the store's deadline.
            if (!test_pg::exec(main_db, {QStringLiteral("DELETE FROM lose_next_answer")}))
                return QStringLiteral("the lost answer could not be disarmed");
            const QImage picture = noise(26, 18, seed * 31 + i);
            const capture_row row = new_snapshot(i, -1, picture);
            const int index = made.size() - 1;
            earlier_try earlier(QStringLiteral("earlier try %1").arg(seed), row, made.last().bytes,
                                w->db->node_number());
            if (!earlier.inserted)
                return QStringLiteral("the earlier try's row could not be inserted: ") + earlier.failure;
            st->outbox.keep_picture(row, picture);
            // Committed as soon as the store waits (its request's deadline
            // cancels the wait, and the next try waits again), or, should
            // the store not come, after a while all the same.
            QElapsedTimer waited;
            waited.start();
            bool met = false;
            while (!(met = earlier.insert_waits()) && waited.elapsed() < 20000)
                QTest::qWait(2);
            if (!earlier.commit())
                return QStringLiteral("the earlier try's row could not be committed");
            while (!made.at(index).stored && !made.at(index).refused && !made.at(index).told_not_kept &&
                   waited.elapsed() < 40000)
                QTest::qWait(10);
            const made_capture &capture = made.at(index);
            if (capture.refused || capture.told_not_kept)
                return QStringLiteral("%1, whose earlier try committed while its store waited, was %2")
                    .arg(row.name, capture.refused ? QStringLiteral("refused") : QStringLiteral("told not kept"));
            steps << QStringLiteral("the earlier try committed%1%2")
                         .arg(met ? QString() : QStringLiteral(" (the store did not wait)"),
                              capture.stored ? QString() : QStringLiteral(" (not yet stored)"));
        } else if (failing_refill) {
            // A series waits while a refill fails after it connected (the
            // pictures locked past the request's deadline); then the series
            // goes on.
            if (stopped || paused || full || outbox_down() || journal_fails.armed())
                continue;
            // Said first: a crash in it shows it.
            steps << QStringLiteral("table lock, series picture, failing refill, series picture");
            if (!lock)
                lock = std::make_unique<table_lock>(QStringLiteral("fault lock %1").arg(seed));
            ++serie_index;
            serie = serie_index + 1;
            if (series_steps) {
                session.start_serie();
                serie = session.current_serie();
            }
            for (int k = 0; k < 2; ++k) {
                capture_row row = Outbox::new_row(QStringLiteral("s%1-%2-%3").arg(seed).arg(i).arg(k),
                                                  QDateTime::currentDateTime(), media_picture);
                row.serie_id = serie;
                row.description = QStringLiteral("камера %1").arg(i);
                const QImage picture = noise(28, 18, seed * 31 + i * 7 + k);
                made << made_capture{row, picture_encoding::encode(picture, row.format, current_compression_level)};
                made.last().series = serie_index;
                index_of.insert(row.capture_id, made.size() - 1);
                st->outbox.keep_picture(row, picture);
                st->outbox.flush();
                QCoreApplication::processEvents();
                if (k == 0) {
                    st->gallery.update_media_data();
                    QElapsedTimer refill;
                    refill.start();
                    while (st->gallery.is_refilling() && refill.elapsed() < 60000)
                        QTest::qWait(10);
                }
            }
        } else if (lose_answer) {
            // A snapshot whose store commits while the client is told
            // nothing: its commit is held (the trigger) while the server
            // stops taking connections, so the client's check finds it
            // gone and drops the connection; the commit then goes on.
            if (stopped || paused || lock || full || outbox_down() || journal_fails.armed())
                continue;
            if (!arm_held_commit())
                return QStringLiteral("the next answer could not be made to be lost");
            const QImage picture = noise(30, 20, seed * 31 + i);
            const capture_row row = new_snapshot(i, -1, picture);
            st->outbox.keep_picture(row, picture);
            QElapsedTimer held;
            held.start();
            while (!commit_held() && held.elapsed() < 20000)
                QTest::qWait(20);
            const bool caught = held.elapsed() < 20000;
            // Then, now and then, the server goes before it takes another
            // connection (the tries after the lost answer do not reach it),
            // and the doctor deletes the capture meanwhile.
            const bool stop_it = random.bounded(2) == 0;
            const bool delete_it = stop_it && random.bounded(2) == 0;
            // Or the server goes on while the commit is still held, and the
            // doctor deletes the capture: the deletion reaches the server
            // before the commit is through.
            const bool delete_racing = !stop_it && racing_random.bounded(2) == 0;
            if (caught && delete_racing) {
                if (!cluster->pause_postmaster())
                    return QStringLiteral("the server's postmaster could not be paused");
                // Past the client's stall time and, mostly, its check of
                // the server; well within the commit's hold (4 s).
                QTest::qWait(1500 + int(racing_random.bounded(1000)));
                if (!cluster->resume_postmaster())
                    return QStringLiteral("the server's postmaster could not be resumed");
                made.last().deleted = true;
                st->outbox.discard(row.capture_id, row.kind);
            } else if (caught) {
                if (!cluster->pause_postmaster())
                    return QStringLiteral("the server's postmaster could not be paused");
                // The commit's hold (4 s) outlasts the client's stall time
                // and its check of the server.
                QTest::qWait(4500);
                if (stop_it) {
                    if (!cluster->stop_paused_postmaster())
                        return QStringLiteral("the server could not be stopped");
                    stopped = true;
                    QTest::qWait(int(random.bounded(500)));
                    if (delete_it) {
                        made.last().deleted = true;
                        st->outbox.discard(row.capture_id, row.kind);
                    }
                } else if (!cluster->resume_postmaster()) {
                    return QStringLiteral("the server's postmaster could not be resumed");
                }
            }
            steps << QStringLiteral("snapshot whose store's answer is lost%1%2%3")
                         .arg(caught ? QString() : QStringLiteral(" (not held)"),
                              caught && stop_it ? QStringLiteral(", server stop") : QString(),
                              caught && (delete_it || delete_racing) ? QStringLiteral(", delete waiting") : QString());
        } else if (journal_step) {
            // Journal writes fail from a random one on: once, a few, or
            // until the disk has room again.
            st->outbox.flush();
            if (journal_fails.armed()) {
                journal_fails.disarm();
                st->outbox.wake();
                steps << QStringLiteral("journal writes go on");
            } else {
                const int from_now = 1 + int(random.bounded(6));
                const int how_many = random.bounded(3) == 0 ? -1 : 1 + int(random.bounded(3));
                journal_fails.arm(from_now, how_many);
                steps << QStringLiteral("journal writes fail from the %1th on (%2)").arg(from_now).arg(how_many);
            }
        } else if (step < 26) {
            // A snapshot, or a series picture.
            // A series starts: it takes the station's next number (as the
            // camera page takes it from the session the database's refills
            // set), or one of the test's own while that is not asked for.
            if (random.bounded(3) == 0) {
                random.bounded(1, 1000); // the draw older seeds took here
                ++serie_index;
                if (series_steps) {
                    session.start_serie();
                    serie = session.current_serie();
                } else {
                    serie = serie_index + 1;
                }
            }
            const bool in_serie = random.bounded(2) && serie_index >= 0;
            const QImage picture = noise(24 + int(random.bounded(40)), 16 + int(random.bounded(30)), seed * 31 + i);
            const capture_row row = new_snapshot(i, in_serie ? serie : -1, picture);
            made.last().may_be_lost = full || journal_fails.armed() || outbox_down();
            made.last().series = in_serie ? serie_index : -1;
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
            // A recording, filed whole; its file in the videos folder, which
            // stands whatever becomes of the outbox's.
            const QString videos = videos_folder(folder.path());
            const QString video = QDir(videos).filePath(QStringLiteral("video_%1_%2.mp4").arg(seed).arg(i));
            QFile file(video);
            if (!QDir().mkpath(videos) || !file.open(QIODevice::WriteOnly) ||
                file.write(QByteArray(512, char('a' + i % 26))) != 512)
                return QStringLiteral("the recording's file could not be written");
            file.close();
            capture_row row = Outbox::new_row(QFileInfo(video).fileName(), QDateTime::currentDateTime(), media_video);
            row.file_path = video;
            made << made_capture{row, QByteArray()};
            made.last().may_be_lost = journal_fails.armed() || outbox_down();
            index_of.insert(row.capture_id, made.size() - 1);
            st->outbox.begin_recording(row);
            const QImage icon = recording_icon();
            st->outbox.end_recording(row.capture_id, video, icon, QString::fromLatin1(CaptureJournal::ended_finished));
            steps << QStringLiteral("recording");
        } else if (step < 52) {
            // The doctor deletes one: waiting in the gallery, or stored.
            st->outbox.flush();
            QCoreApplication::processEvents();
            QList<int> candidates;
            for (int k = 0; k < made.size(); ++k) {
                // While the outbox is set aside the doctor sees (and
                // deletes) only what the gallery shows.
                if (made.at(k).kept && !made.at(k).deleted &&
                    (!outbox_down() || !st->gallery.entries_of_capture(made.at(k).row.capture_id).isEmpty()))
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
            // Nor while the outbox cannot note it (an earlier run's journal,
            // out of reach, may store it again): the page refuses it.
            if (!waiting && !st->outbox.can_note_deletion(victim_id))
                continue;
            victim.deleted = true;
            if (waiting) {
                st->outbox.discard(victim.row.capture_id, victim.row.kind);
            } else {
                const DataPreviewItem *entry = entries.first();
                const media_key_groups keys{{media_key{entry->id, entry->src, entry->item_type}}};
                page.expect_own_answer();
                w->request([keys](database *db) { db->delete_media_keys(keys, false); });
                if (!w->settle())
                    return QStringLiteral("the worker did not settle after a deletion");
                const bool gone = victim.row.kind == media_video
                                      ? count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'")
                                                  .arg(victim.row.capture_id)) == 0
                                      : rows_of(victim.row.capture_id) == 0;
                // A refill may have freed the entries meanwhile: looked up
                // again by the capture's id. The outbox hears of it as from
                // the photo page: it may hold the capture still (taken in
                // again from a damaged journal), which is never stored now.
                if (!gone) {
                    victim.deleted = false;
                } else {
                    for (DataPreviewItem *shown : st->gallery.entries_of_capture(victim_id))
                        delete st->gallery.take_entry(shown);
                    st->outbox.discard(victim_id, victim.row.kind);
                }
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
        } else if (step < 94 || faulty_start) {
            // Whether a recording was stored is asked of the server below:
            // paused, stopped or with its tables locked it would not answer
            // (the test's own query waits for ever), and the journal stays
            // whole.
            // The station closes and starts again; a refill with the worker
            // is over first, as the window's gallery lives until the end.
            // Now and then the start meets an outbox it cannot use: its
            // folder replaced by a file, or its journal damaged.
            station_close();
            const int start_fault = faulty_start ? 1 + int(random.bounded(2)) : 0;
            if (!folder_back())
                return QStringLiteral("the outbox's folder could not be put back");
            QString how = QStringLiteral("close and restart");
            if (start_fault == 1) {
                QFile stand_in(folder.path());
                if (!QDir().rename(folder.path(), aside) || !stand_in.open(QIODevice::WriteOnly) ||
                    stand_in.write("not a folder") != 12)
                    return QStringLiteral("the outbox's folder could not be replaced by a file");
                unusable = true;
                how += QStringLiteral(" (the outbox's folder is a file)");
            } else if (start_fault == 2 &&
                       journal_value(folder.path(), QStringLiteral("SELECT count(*) FROM captures WHERE state = 2")) ==
                           QVariant(0)) {
                // Deletion marks would be lost with it: only a journal of
                // captures kept is damaged here.
                // The recordings its damage sets aside: those it holds
                // (their stores may have committed unsettled). Read from
                // the journal, not the server: the test may have paused
                // that, or locked the tables a new session of its own
                // would wait behind for ever. One whose entry cannot be
                // read is taken as set aside, which allows either outcome.
                for (made_capture &capture : made) {
                    capture.details_lost = true;
                    if (capture.row.kind == media_video && !capture.deleted &&
                        journal_value(folder.path(), QStringLiteral("SELECT count(*) FROM captures WHERE capture_id = '%1'")
                                                         .arg(capture.row.capture_id)) != QVariant(0))
                        capture.set_aside = true;
                }
                if (!damage_journal(folder.path()))
                    return QStringLiteral("the journal could not be damaged");
                ++damaged_starts;
                how += QStringLiteral(" (the journal damaged)");
            }
            station_start();
            steps << how;
        } else {
            QTest::qWait(int(random.bounded(200)));
            steps << QStringLiteral("wait");
        }
        QCoreApplication::processEvents();
        const QString out_of_view = lost_from_view();
        if (!out_of_view.isEmpty())
            return out_of_view;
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
    journal_fails.disarm();
    if (outbox_down()) {
        const bool replaced = unusable;
        station_close();
        if (!folder_back())
            return QStringLiteral("the outbox's folder could not be put back");
        station_start();
        steps << (replaced ? QStringLiteral("the outbox's folder back, restart") : QStringLiteral("restart"));
    }
    st->outbox.wake();
    // The page's deletions answered, and the outbox told of the stored
    // captures they took, before the journal is awaited.
    const QString unanswered = page.settle();
    if (!unanswered.isEmpty())
        return unanswered;
    st->outbox.flush();
    // The outbox's answers to what it was given wait in this thread's queue:
    // a capture the disk did not keep is handed to the database only as its
    // answer is heard, and counts as in flight from then on.
    QCoreApplication::processEvents();
    // Drained means an empty journal: deletion marks still queued count.
    QElapsedTimer settle;
    settle.start();
    while (journal_entries(folder.path()) != 0 && settle.elapsed() < 60000)
        QTest::qWait(20);
    // An entry goes before the outbox tells of it (stored, deleted): what
    // its thread still says of the last ones reaches the gallery first.
    st->outbox.flush();
    QCoreApplication::processEvents();
    const int left_in_journal = journal_entries(folder.path());
    if (left_in_journal != 0)
        return QStringLiteral("the outbox's journal still holds %1 entries (capture:name:kind:state:sent: %2); "
                              "the worker said: %3")
            .arg(left_in_journal)
            .arg(journal_value(folder.path(), QStringLiteral("SELECT group_concat(capture_id || ':' || name || ':' || "
                                                             "kind || ':' || state || ':' || sent, ' ') FROM captures"))
                     .toString())
            .arg(w->describe().right(600));
    // Captures stored without the disk are told by their answers, which
    // cross two threads: in before the refresh that shows them.
    while (st->outbox.stores_without_disk_in_flight() > 0 && settle.elapsed() < 60000)
        QTest::qWait(20);
    if (st->outbox.stores_without_disk_in_flight() > 0)
        return QStringLiteral("%1 captures stored without the disk were never answered")
            .arg(st->outbox.stores_without_disk_in_flight());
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
    int expected_rows = 0;
    for (const made_capture &capture : qAsConst(made)) {
        const QString id = capture.row.capture_id;
        const bool video = capture.row.kind == media_video;
        const int rows = video ? count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(id))
                               : rows_of(id);
        const int shown = st->gallery.entries_of_capture(id).size();
        if (capture.set_aside) {
            if (rows > 1 || shown != rows)
                faults << QStringLiteral("%1, set aside with a damaged journal, is stored %2 and shown %3 times")
                              .arg(capture.row.name)
                              .arg(rows)
                              .arg(shown);
            expected_rows += rows;
            continue;
        }
        // Told not kept, or kept: one or the other, and told only when the
        // station's disk could not keep it.
        if (capture.told_not_kept) {
            ++not_kept;
            if (capture.fate_unknown) {
                if (rows > 1 || shown != rows || capture.kept)
                    faults << QStringLiteral("%1, told not kept and perhaps stored, is stored %2 and shown %3 times%4")
                                  .arg(capture.row.name)
                                  .arg(rows)
                                  .arg(shown)
                                  .arg(capture.kept ? QStringLiteral(", and told kept") : QString());
                expected_rows += rows;
                continue;
            }
            if (rows != 0 || shown != 0 || capture.kept)
                faults << QStringLiteral("%1 was told not kept but is stored %2 and shown %3 times%4")
                              .arg(capture.row.name)
                              .arg(rows)
                              .arg(shown)
                              .arg(capture.kept ? QStringLiteral(", and told kept") : QString());
            else if (!capture.may_be_lost)
                faults << QStringLiteral("%1 was told not kept with nothing failing").arg(capture.row.name);
            continue;
        }
        if (!capture.kept && (rows != 0 || !capture.may_be_lost)) {
            // Neither told kept nor not kept: the station kept it without a
            // word (stored straight away) or lost it without one.
            if (rows != 1 || shown != 1)
                faults << QStringLiteral("%1 was neither told kept nor not kept, and is stored %2 and shown %3 times")
                              .arg(capture.row.name)
                              .arg(rows)
                              .arg(shown);
            ++expected_rows;
            continue;
        }
        if (!capture.kept) {
            faults << QStringLiteral("%1 was lost without a word").arg(capture.row.name);
            continue;
        }
        expected_rows += capture.deleted ? 0 : 1;
        if (capture.deleted) {
            if (rows != 0 || shown != 0)
                faults << QStringLiteral("%1 was deleted but is stored %2 and shown %3 times (%4; the outbox %5 "
                                         "it discarded)")
                              .arg(capture.row.name)
                              .arg(rows)
                              .arg(shown)
                              .arg(describe_entries(st->gallery, id), capture.discarded ? QStringLiteral("told")
                                                                                        : QStringLiteral("never told"));
            continue;
        }
        if (rows != 1 || shown != 1) {
            faults << QStringLiteral("%1 is stored %2 and shown %3 times").arg(capture.row.name).arg(rows).arg(shown);
            continue;
        }
        if (video || capture.details_lost)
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
    // Pictures of one series share a number no other series has.
    QHash<int, QSet<int>> numbers_of_series;
    QHash<int, QSet<int>> series_of_number;
    for (const made_capture &capture : qAsConst(made)) {
        if (capture.series < 0 || capture.details_lost || rows_of(capture.row.capture_id) != 1)
            continue;
        const int number =
            scalar(main_db, QStringLiteral("SELECT COALESCE(id_serie, -1) FROM pictures WHERE capture_id = '%1'")
                                .arg(capture.row.capture_id))
                .toInt();
        numbers_of_series[capture.series] << number;
        series_of_number[number] << capture.series;
    }
    for (auto it = numbers_of_series.cbegin(); it != numbers_of_series.cend(); ++it) {
        if (it.value().size() != 1)
            faults << QStringLiteral("the %1th series is stored under %2 numbers").arg(it.key() + 1).arg(it.value().size());
    }
    for (auto it = series_of_number.cbegin(); it != series_of_number.cend(); ++it) {
        if (it.value().size() != 1)
            faults << QStringLiteral("%1 series are stored under number %2").arg(it.value().size()).arg(it.key());
    }
    // Nothing else is stored or shown.
    const int stored_pictures = count(QStringLiteral("SELECT count(*) FROM pictures"));
    const int stored_videos = count(QStringLiteral("SELECT count(*) FROM video_previews"));
    if (stored_pictures + stored_videos != expected_rows)
        faults << QStringLiteral("%1 rows stored, %2 expected").arg(stored_pictures + stored_videos).arg(expected_rows);
    // What the doctor was told: each capture not kept, once; no refusal.
    // A snapshot in a notice, a recording (its file named) in a box.
    const auto recording_not_kept = [](const QString &text) {
        return text.contains(QStringLiteral("не добавлено в список записей"));
    };
    const int told_not_kept =
        int(std::count_if(notices.cbegin(), notices.cend(),
                          [](const QString &text) { return text.contains(QStringLiteral("не сохранён")); })) +
        int(std::count_if(warnings.cbegin(), warnings.cend(), recording_not_kept));
    if (told_not_kept != not_kept)
        faults << QStringLiteral("%1 captures were not kept, %2 told so").arg(not_kept).arg(told_not_kept);
    if (warnings.size() - std::count_if(warnings.cbegin(), warnings.cend(), recording_not_kept) > damaged_starts)
        faults << QStringLiteral("told: %1").arg(warnings.join(QStringLiteral("; ")));
    if (!faults.isEmpty())
        faults << QStringLiteral("the gallery holds %1 rows; the worker said: %2")
                      .arg(st->gallery.recent_media_model()->rowCount())
                      .arg(w->describe().right(600));
    return faults.join(QLatin1Char('\n'));
}

// Where a killed station's children write their recordings: beside the
// outbox, as the station's videos folder is.
QString videos_folder(const QString &outbox_folder)
{
    return outbox_folder + QStringLiteral(".videos");
}

// A killed station's images folder (the doctor's disk copies, and the
// backups earlier versions left there) and its data folder's list of
// those: beside the outbox, as its videos are.
QString images_folder(const QString &outbox_folder)
{
    return outbox_folder + QStringLiteral(".images");
}

QString data_folder(const QString &outbox_folder)
{
    return outbox_folder + QStringLiteral(".data");
}

QString backup_register(const QString &outbox_folder)
{
    return legacy_backups::register_path(data_folder(outbox_folder));
}

// A backup an earlier version left: its file, and what its stored row must
// hold (the list's name, or the file's name before "_backup").
struct old_backup
{
    QString path;
    QString name;
    QByteArray bytes; // the old file's (a JPEG is stored as it is)
    QImage picture;   // a BMP's (stored as PNG)
    bool jpeg = true;
};

// At two seeds in three, earlier versions' backups in the images folder: JPEG
// and BMP, named by the list or only by the old pattern (a crash came
// between the file and its entry).
QList<old_backup> plant_old_backups(const QString &outbox_folder, quint32 seed, QRandomGenerator &random)
{
    QList<old_backup> backups;
    if (random.bounded(3) == 0)
        return backups;
    QSettings list(backup_register(outbox_folder), QSettings::IniFormat);
    list.setIniCodec("UTF-8");
    const int many = 1 + int(random.bounded(4));
    for (int k = 0; k < many; ++k) {
        old_backup backup;
        backup.jpeg = random.bounded(2);
        const QString stamp = QDateTime(QDate(2026, 11, 30), QTime(9, k, 0, 100 + k))
                                  .toString(QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz"));
        backup.path = QDir(images_folder(outbox_folder))
                          .filePath(stamp + QStringLiteral("_backup") + (k == 2 ? QStringLiteral(" (2)") : QString()) +
                                    (backup.jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp")));
        backup.picture = noise(20 + k, 14 + k, seed * 13 + quint32(k)).convertToFormat(QImage::Format_RGB32);
        QFile file(backup.path);
        if (!backup.picture.save(backup.path, backup.jpeg ? "JPEG" : "BMP") || !file.open(QIODevice::ReadOnly))
            return {};
        backup.bytes = file.readAll();
        backup.name = stamp;
        if (random.bounded(3) != 0) {
            // Listed: stored with what its entry says.
            backup.name = QStringLiteral("старый снимок %1").arg(k);
            list.beginGroup(QStringLiteral("backup%1").arg(k));
            list.setValue(QStringLiteral("file_path"), backup.path);
            list.setValue(QStringLiteral("name"), backup.name);
            list.setValue(QStringLiteral("date_time"), QDateTime(QDate(2026, 11, 30), QTime(9, k)));
            list.setValue(QStringLiteral("description"), QStringLiteral("камера"));
            list.endGroup();
        }
        backups << backup;
    }
    list.sync();
    return list.status() == QSettings::NoError ? backups : QList<old_backup>();
}

// Pictures stored under the name (the test's names hold no quote).
int rows_named(const QString &name)
{
    return count(QStringLiteral("SELECT count(*) FROM pictures WHERE name = '%1'").arg(name));
}

// What the next starts made of the old backups: each stored once, with its
// name and picture, its old file and the list gone; the doctor's own
// "…_backup" file, saved after the first intake, left alone and stored never.
QStringList check_old_backups(const QList<old_backup> &backups, const QString &outbox_folder, const QString &doctors_own,
                              const QByteArray &doctors_bytes)
{
    QStringList faults;
    for (const old_backup &backup : backups) {
        // Found by its name, whatever capture id the intake gave it.
        const QString file = QFileInfo(backup.path).fileName();
        const int rows = rows_named(backup.name);
        if (rows != 1) {
            faults << QStringLiteral("the old backup %1 is stored %2 times").arg(file).arg(rows);
            continue;
        }
        const QString id = scalar(main_db, QStringLiteral("SELECT capture_id FROM pictures WHERE name = '%1'").arg(backup.name));
        const QByteArray stored = stored_bytes(id);
        QImage stored_picture;
        stored_picture.loadFromData(stored);
        if (backup.jpeg ? stored != backup.bytes
                        : stored_picture.convertToFormat(QImage::Format_RGB32) != backup.picture)
            faults << QStringLiteral("the old backup %1 is stored with other bytes").arg(file);
        if (QFileInfo::exists(backup.path))
            faults << QStringLiteral("the old backup %1 is still in the images folder").arg(file);
    }
    if (QFileInfo::exists(backup_register(outbox_folder)))
        faults << QStringLiteral("the list of old backups is still there");
    QFile doctors(doctors_own);
    if (!doctors.open(QIODevice::ReadOnly) || doctors.readAll() != doctors_bytes)
        faults << QStringLiteral("the doctor's own %1 is gone or changed").arg(QFileInfo(doctors_own).fileName());
    const int taken = rows_named(QStringLiteral("x"));
    if (taken != 0)
        faults << QStringLiteral("the doctor's own %1 is stored %2 times").arg(QFileInfo(doctors_own).fileName()).arg(taken);
    return faults;
}

// The exit of a station killed at a chosen step.
constexpr int killed_at_step = 77;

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
    if (!QDir().mkpath(videos_folder(folder.path())))
        return QStringLiteral("no folder for the recordings");
    const auto remove_videos = qScopeGuard([&] { QDir(videos_folder(folder.path())).removeRecursively(); });
    // Earlier versions' backups at some seeds, drawn apart so that a seed
    // draws its kills as before.
    if (!QDir().mkpath(images_folder(folder.path())) || !QDir().mkpath(data_folder(folder.path())))
        return QStringLiteral("no images or data folder");
    const auto remove_folders = qScopeGuard([&] {
        QDir(images_folder(folder.path())).removeRecursively();
        QDir(data_folder(folder.path())).removeRecursively();
    });
    QRandomGenerator backup_random(seed ^ 0x5bd1e995u);
    const QList<old_backup> backups = plant_old_backups(folder.path(), seed, backup_random);
    if (!backups.isEmpty())
        steps << QStringLiteral("%1 old backups").arg(backups.size());
    // The doctor's own disk copy, named as she likes, saved once the first
    // intake is done.
    const QString doctors_own = QDir(images_folder(folder.path())).filePath(QStringLiteral("x_backup.jpg"));
    QByteArray doctors_bytes;
    const auto doctor_saves_her_copy = [&] {
        if (!doctors_bytes.isEmpty() || !QFileInfo::exists(legacy_backups::done_mark_path(folder.path())))
            return true;
        QFile copy(doctors_own);
        if (!noise(26, 18, seed).save(doctors_own, "JPEG") || !copy.open(QIODevice::ReadOnly))
            return false;
        doctors_bytes = copy.readAll();
        return !doctors_bytes.isEmpty();
    };
    // What the children said: made (id → its seed and number), kept by the
    // outbox, being deleted, deleted with the mark on disk.
    QHash<QString, QPair<quint32, int>> made;
    QSet<QString> videos;
    QSet<QString> kept;
    QSet<QString> discarding;
    QSet<QString> discarded;
    const auto take_lines = [&](QProcess &child) {
        while (child.canReadLine()) {
            const QStringList words = QString::fromLatin1(child.readLine()).trimmed().split(QLatin1Char(' '));
            if (words.size() >= 4 && words.first() == QLatin1String("made")) {
                made.insert(words.at(1), {words.at(2).toUInt(), words.at(3).toInt()});
                if (words.size() == 5)
                    videos << words.at(1);
            }
            else if (words.size() == 2 && words.first() == QLatin1String("kept"))
                kept << words.at(1);
            else if (words.size() == 2 && words.first() == QLatin1String("discarding"))
                discarding << words.at(1);
            else if (words.size() == 2 && words.first() == QLatin1String("discarded"))
                discarded << words.at(1);
        }
    };
    // Deletions whose mark reached the journal before a kill: deleted,
    // whatever the kill cut after it.
    QSet<QString> marked;
    // Killed once, or again on the outbox an earlier kill left.
    const int kills = 1 + int(random.bounded(3));
    for (int k = 0; k < kills; ++k) {
        const quint32 child_seed = seed * 8 + quint32(k);
        // Half the kills come at a chosen step: just before the n-th journal
        // commit or file step of that run, so that every window between two
        // commits is met; the others at a random moment.
        int kill_step = random.bounded(2) ? 1 + int(random.bounded(60)) : 0;
        // With old backups the first start is killed within their intake
        // two times in three: just before one of its steps (a backup's
        // file, its journal commit, its old file's removal; the mark).
        if (k == 0 && !backups.isEmpty() && backup_random.bounded(3) != 0)
            kill_step = 1 + int(backup_random.bounded(3 * backups.size() + 1));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--station-until-killed"), folder.path(), QString::number(child_seed),
                     QString::number(kill_step)});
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
        // A kill at an early step may come while it drains what an
        // earlier kill left, before it is ready.
        if (!ready && !(kill_step > 0 && child.state() != QProcess::Running))
            return QStringLiteral("the station was not ready");
        // A kill at a chosen step comes by itself (or, when the run takes
        // fewer steps, as a kill at the end of the wait).
        const int after_ms = kill_step > 0 ? 20000 : int(random.bounded(700));
        clock.restart();
        while (clock.elapsed() < after_ms && child.state() == QProcess::Running) {
            child.waitForReadyRead(qMax(1, qMin(200, after_ms - int(clock.elapsed()))));
            take_lines(child);
        }
        const bool ended_itself = child.state() != QProcess::Running;
        if (!ended_itself) {
            ::kill(pid_t(child.processId()), SIGKILL);
            if (!child.waitForFinished(30000))
                return QStringLiteral("the killed station did not end");
        }
        take_lines(child);
        if (ended_itself && child.exitCode() != killed_at_step)
            return QStringLiteral("the station ended before its kill (exit %1)").arg(child.exitCode());
        const QString marks =
            journal_value(folder.path(), QStringLiteral("SELECT group_concat(capture_id) FROM captures WHERE state = 2"))
                .toString();
        for (const QString &id : marks.split(QLatin1Char(','), Qt::SkipEmptyParts))
            marked << id;
        steps << QStringLiteral("killed %1 (%2 made, %3 kept, %4 deleted, %5 marked so far)")
                     .arg(kill_step > 0 ? QStringLiteral("before step %1").arg(kill_step)
                                        : QStringLiteral("after %1 ms").arg(after_ms))
                     .arg(made.size())
                     .arg(kept.size())
                     .arg(discarded.size())
                     .arg(marked.size());
        if (!doctor_saves_her_copy())
            return QStringLiteral("the doctor's own copy could not be saved");
    }

    // The next start drains what the kills left.
    Outbox outbox;
    if (!outbox.open(folder.path()))
        return QStringLiteral("the outbox did not open after the kills");
    outbox.set_retry_pauses(20, 150);
    outbox.connect_database(w->db);
    // As every start: old backups taken in (once), then what the outbox holds.
    outbox.take_in_legacy_backups(images_folder(folder.path()), backup_register(folder.path()));
    if (doctors_bytes.isEmpty()) {
        // The first intake was this start's: her copy comes now, and the
        // next start's intake meets it.
        if (!doctor_saves_her_copy())
            return QStringLiteral("the doctor's own copy could not be saved");
        outbox.take_in_legacy_backups(images_folder(folder.path()), backup_register(folder.path()));
    }
    QStringList refusals;
    QObject::connect(&outbox, &Outbox::refused, &outbox,
                     [&refusals](const capture_row &row, const QString &reason, const QString &) {
                         refusals << QStringLiteral("%1 was refused: %2").arg(row.capture_id, reason);
                     });
    // A recording a kill cut is taken up as the camera page does at a
    // start: filed when its file is whole, else dropped.
    for (const held_capture &capture : outbox.held()) {
        if (!capture.recording)
            continue;
        if (QFileInfo(capture.row.file_path).size() == 512)
            outbox.end_recording(capture.row.capture_id, capture.row.file_path, recording_icon(),
                                 QString::fromLatin1(CaptureJournal::ended_finished));
        else
            outbox.drop_recording(capture.row.capture_id);
    }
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
        const bool video = videos.contains(id);
        const int rows =
            video ? count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(id))
                  : rows_of(id);
        if (discarded.contains(id) || (marked.contains(id) && fault_steps("marks"))) {
            if (rows != 0)
                faults << QStringLiteral("%1 was deleted%2 but is stored %3 times")
                              .arg(id, discarded.contains(id) ? QString() : QStringLiteral(" (its mark on disk)"))
                              .arg(rows);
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
        if (rows == 1 && !video) {
            const QByteArray expected = picture_encoding::encode(
                killed_station_picture(it.value().first, it.value().second), station_row.format,
                current_compression_level);
            if (stored_bytes(id) != expected)
                faults << QStringLiteral("%1 is stored with other bytes").arg(id);
        }
    }
    // The station's start puts the built-in pictures back; they have no
    // capture id.
    const int stored = count(QStringLiteral("SELECT count(*) FROM pictures WHERE capture_id IS NOT NULL")) +
                       count(QStringLiteral("SELECT count(*) FROM video_previews"));
    int of_the_children = 0;
    for (const QString &id : made.keys())
        of_the_children += videos.contains(id)
                               ? count(QStringLiteral("SELECT count(*) FROM video_previews WHERE capture_id = '%1'").arg(id))
                               : rows_of(id);
    for (const old_backup &backup : backups)
        of_the_children += rows_named(backup.name);
    if (stored != of_the_children)
        faults << QStringLiteral("%1 rows stored, %2 of them of the stations' captures").arg(stored).arg(of_the_children);
    faults << check_old_backups(backups, folder.path(), doctors_own, doctors_bytes);
    QStringList left = QDir(folder.path()).entryList(QDir::Files);
    left += QDir(folder.path() + QStringLiteral("/refused")).entryList(QDir::Files);
    for (const QString &file : left) {
        if (!file.startsWith(QLatin1String("journal.sqlite")) &&
            file != QFileInfo(legacy_backups::done_mark_path(folder.path())).fileName())
            faults << QStringLiteral("%1 is left in the outbox").arg(file);
    }
    if (!faults.isEmpty())
        steps << QStringLiteral("%1 made (%2 recordings), %3 kept, %4 deleted")
                     .arg(made.size())
                     .arg(videos.size())
                     .arg(kept.size())
                     .arg(discarded.size());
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
        quieted.take();
        QString fault = sequence(seed, steps);
        if (!fault.isEmpty())
            fault += QStringLiteral("\nthe last retries said: ") + quieted.take().join(QStringLiteral(" | "));
        ++ran;
        // Whole here: the test's own message is cut to its length limit.
        if (!fault.isEmpty())
            say_now(QStringLiteral("fault: ") + fault);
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
    QFAIL(qPrintable(QStringLiteral("seed %1 %2 (replay: ORVANTA_FAULT_SEEDS=%1, %3 %4)\nsteps: %5\n%6")
                         .arg(seed, how, QCoreApplication::applicationFilePath(), function,
                              steps.join(QStringLiteral(", ")), last.join(QLatin1Char('\n')))));
}

void TestOutboxFaults::random_sequences_keep_every_capture_once()
{
    run_seeds(90000, 12, [this](quint32 seed, step_log &steps) { return run_sequence(seed, steps); });
}

void TestOutboxFaults::killed_stations_keep_every_capture_once()
{
    run_seeds(45000, 4, [this](quint32 seed, step_log &steps) { return run_killed_station(seed, steps); });
}

namespace {

// The child of killed_stations_keep_every_capture_once: a station that
// stores what an earlier kill left, takes pictures at a random pace and
// deletes some it took, saying each step on its output, until it is killed.
int station_until_killed(const QString &folder, quint32 seed, int kill_step)
{
    // The kill at a chosen step: the step waits a little (a slow disk),
    // so the window shows and says what it was told meanwhile, then the
    // process ends before it, as a kill would (nothing more is written, no
    // destructor runs).
    if (kill_step > 0) {
        outbox_fault_points::set_hook([kill_step](outbox_fault_points::step) {
            static std::atomic<int> steps{0};
            if (++steps == kill_step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                ::_exit(killed_at_step);
            }
            return outbox_fault_points::outcome::go_on;
        });
    }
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
    // As the window starts: earlier versions' backups taken in (once).
    outbox.take_in_legacy_backups(images_folder(folder), backup_register(folder));
    const auto say = [](const QString &line) {
        printf("%s\n", qPrintable(line));
        fflush(stdout);
    };
    QStringList kept;
    QHash<QString, int> kind_of;
    QObject::connect(&outbox, &Outbox::kept, [&](const capture_row &row, const shared_picture &, const shared_picture &) {
        kept << row.capture_id;
        kind_of.insert(row.capture_id, row.kind);
        say(QStringLiteral("kept %1").arg(row.capture_id));
    });
    outbox.wake();
    say(QStringLiteral("ready"));
    QRandomGenerator random(seed);
    int taken = 0;
    QTimer pace;
    pace.setSingleShot(true);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const int what = int(random.bounded(8));
        if (what == 0) {
            // A recording, begun and filed whole: its entry is written as
            // it begins and again as it ends.
            const QString video = QDir(videos_folder(folder))
                                      .filePath(QStringLiteral("video_%1_%2.mp4").arg(seed).arg(taken));
            capture_row row = Outbox::new_row(QFileInfo(video).fileName(), QDateTime::currentDateTime(), media_video);
            row.file_path = video;
            say(QStringLiteral("made %1 %2 %3 video").arg(row.capture_id).arg(seed).arg(taken));
            outbox.begin_recording(row);
            QFile file(video);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(512, 'v')) != 512 || !file.flush())
                ::_exit(3);
            file.close();
            outbox.end_recording(row.capture_id, video, recording_icon(),
                                 QString::fromLatin1(CaptureJournal::ended_finished));
            ++taken;
        } else if (what < 6 || kept.isEmpty()) {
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
            outbox.discard(victim, kind_of.value(victim, media_picture));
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
    if (argc == 5 && QByteArray(argv[1]) == "--station-until-killed")
        return station_until_killed(QString::fromLocal8Bit(argv[2]), quint32(QByteArray(argv[3]).toUInt()),
                                    QByteArray(argv[4]).toInt());
    // Asked for more sequences than the suite's budget: as long as they
    // take. The parent waits for its child as long as the child runs.
    if (qEnvironmentVariableIsSet("ORVANTA_FAULT_SEEDS") || !runs_sequences())
        qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    TestOutboxFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_outbox_faults.moc"
