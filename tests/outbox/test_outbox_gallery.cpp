// The gallery over the station's outbox, with the real data layer on a
// cluster of the test's own: a refill that fails (its query on pictures
// locked past the request deadline, or a server that hangs) leaves the
// captures that wait in view, and the series they belong to goes on under
// a root that is there, until its pictures are stored. A stored capture is
// deleted through the photo page only where the deletion holds.

#include "outbox_photo_desk.h"
#include "outbox_station.h"

#include "missing_tool.h"
#include "own_pg_cluster.h"
#include "picture_encoding.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace media_test;
using namespace outbox_test;

namespace {

// The rows the gallery's views show for the capture (entries set aside by
// a running refill are not among them).
QList<DataPreviewItem *> shown(const MediaGallery &gallery, const QString &capture_id)
{
    QList<DataPreviewItem *> found;
    for (DataPreviewItem *entry : gallery.entries_of_capture(capture_id)) {
        if (entry->model() == gallery.recent_media_model())
            found << entry;
    }
    return found;
}

// The top-level series roots of the gallery for the series number.
QList<DataPreviewItem *> roots_of(const MediaGallery &gallery, int serie)
{
    QList<DataPreviewItem *> roots;
    const QStandardItemModel *model = gallery.recent_media_model();
    for (int row = 0; row < model->rowCount(); ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(model->item(row));
        if (top && top->item_type == media_serie && top->serie_id == serie)
            roots << top;
    }
    return roots;
}

} // namespace

class TestOutboxGallery : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;
    std::unique_ptr<worker_harness::Worker> w;
    std::unique_ptr<OrderedWorker> pictures;

    // Waits for the gallery's refill to be over, answered or not.
    static bool refill_over(const MediaGallery &gallery)
    {
        QElapsedTimer waited;
        waited.start();
        while (gallery.is_refilling() && waited.elapsed() < 60000)
            QTest::qWait(10);
        return !gallery.is_refilling();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no PostgreSQL server binaries for a cluster of the test's own"));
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
        if (cluster)
            cluster->resume();
        pictures.reset();
        w.reset();
        cluster.reset();
    }

    void failed_refill_keeps_a_waiting_series_in_view_data()
    {
        QTest::addColumn<bool>("hung");
        QTest::newRow("pictures locked past the deadline") << false;
        QTest::newRow("server hung") << true;
    }

    // A series picture waits; the refill fails; the next picture of the
    // series joins it under one live root, and both are stored once.
    void failed_refill_keeps_a_waiting_series_in_view()
    {
        QFETCH(bool, hung);
        const int serie = 3;
        QVERIFY(clean_tables(true));
        QTemporaryDir folder;
        QStringList notices, warnings;
        auto st = std::make_unique<station>(folder.path(), w->db, pictures.get(), notices, warnings);
        QVERIFY(st->opened);
        const auto finish = qScopeGuard([&] {
            cluster->resume();
            if (st)
                refill_over(st->gallery);
        });
        QVERIFY(refill_over(st->gallery));
        QSignalSpy away(&st->outbox, &Outbox::server_away);
        QSignalSpy stored(&st->outbox, &Outbox::stored);

        server_back resume{cluster.get()};
        std::unique_ptr<table_lock> lock;
        if (hung) {
            QVERIFY(cluster->pause());
        } else {
            lock = std::make_unique<table_lock>(QStringLiteral("gallery lock"));
            QVERIFY(lock->held);
        }
        const capture_row first = snapshot_row(QStringLiteral("series first"), serie);
        st->outbox.keep_picture(first, noise(32, 24, 21));
        st->outbox.flush();
        QTRY_COMPARE_WITH_TIMEOUT(shown(st->gallery, first.capture_id).size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(away.count() >= 1, 30000);

        QSignalSpy filled(w->db, &database::recent_media_data_filled);
        w->events.clear();
        st->gallery.update_media_data();
        QVERIFY(refill_over(st->gallery));
        QCOMPARE(filled.count(), 0);
        // Locked, the fill reached the server and failed in its query.
        if (!hung) {
            const QList<QVariantList> failed = w->of(QStringLiteral("failed"));
            QVERIFY2(!failed.isEmpty() && failed.last().value(1).toString().startsWith(
                                              QStringLiteral("Не удалось извлечь данные об изображениях")),
                     qPrintable(w->describe()));
        }
        // The waiting picture is where the doctor saw it.
        QCOMPARE(shown(st->gallery, first.capture_id).size(), 1);
        QCOMPARE(roots_of(st->gallery, serie).size(), 1);

        const capture_row second = snapshot_row(QStringLiteral("series second"), serie);
        st->outbox.keep_picture(second, noise(32, 24, 22));
        st->outbox.flush();
        QTRY_COMPARE_WITH_TIMEOUT(shown(st->gallery, second.capture_id).size(), 1, 20000);
        const QList<DataPreviewItem *> roots = roots_of(st->gallery, serie);
        QCOMPARE(roots.size(), 1);
        QCOMPARE(roots.first()->rowCount(), 2);
        QCOMPARE(shown(st->gallery, first.capture_id).first()->QStandardItem::parent(),
                 static_cast<QStandardItem *>(roots.first()));
        QCOMPARE(shown(st->gallery, second.capture_id).first()->QStandardItem::parent(),
                 static_cast<QStandardItem *>(roots.first()));

        lock.reset();
        QVERIFY(cluster->resume());
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 2, 60000);
        QCOMPARE(rows_of(first.capture_id), 1);
        QCOMPARE(rows_of(second.capture_id), 1);
        QVERIFY(refill_over(st->gallery));
        st->gallery.update_media_data();
        QVERIFY(refill_over(st->gallery));
        // The stored series: one root, each picture once, from its row.
        const QList<DataPreviewItem *> stored_roots = roots_of(st->gallery, serie);
        QCOMPARE(stored_roots.size(), 1);
        QCOMPARE(stored_roots.first()->rowCount(), 2);
        for (const capture_row &row : {first, second}) {
            const QList<DataPreviewItem *> entries = shown(st->gallery, row.capture_id);
            QCOMPARE(entries.size(), 1);
            QVERIFY(entries.first()->stored_in_db);
        }
        // They are the model's own items: ticking one marks its series, and
        // one deleted through the outbox leaves the view with its row.
        shown(st->gallery, first.capture_id).first()->setCheckState(Qt::Checked);
        QCOMPARE(stored_roots.first()->checkState(), Qt::PartiallyChecked);
        QSignalSpy discarded(&st->outbox, &Outbox::discarded);
        st->outbox.discard(first.capture_id, media_picture);
        QTRY_COMPARE_WITH_TIMEOUT(discarded.count(), 1, 30000);
        QCOMPARE(rows_of(first.capture_id), 0);
        QCOMPARE(shown(st->gallery, first.capture_id).size(), 0);
        QCOMPARE(roots_of(st->gallery, serie).size(), 1);
        QCOMPARE(roots_of(st->gallery, serie).first()->rowCount(), 1);
        st.reset();
    }

    // A capture whose store committed while the outbox has not heard so (an
    // answer lost, a damaged journal's files taken in again): a refill shows
    // its stored row, not its waiting entry twice. A refill that fails then
    // takes the row away, and the capture, still waiting on the station's
    // disk, is in view all the same; once the outbox says stored, or the
    // doctor deleted it, it is shown by its row alone.
    void capture_stored_unheard_stays_in_view_through_a_failed_refill()
    {
        QVERIFY(clean_tables(true));
        QTemporaryDir folder;
        QStringList notices, warnings;
        auto st = std::make_unique<station>(folder.path(), w->db, pictures.get(), notices, warnings);
        const auto finish = qScopeGuard([&] {
            if (st)
                refill_over(st->gallery);
        });
        QVERIFY(refill_over(st->gallery));
        // Filed as the outbox files what it keeps; stored by a try the outbox
        // never heard.
        const capture_row row = snapshot_row(QStringLiteral("stored unheard"));
        const QImage picture = noise(32, 24, 41);
        st->gallery.file_capture(row, picture);
        const QByteArray data = picture_encoding::encode(picture, row.format, current_compression_level);
        w->request([row, data](database *db) { db->store_capture(row, data, data); });
        QVERIFY(w->settle());
        QCOMPARE(rows_of(row.capture_id), 1);

        const auto refill = [&] {
            st->gallery.update_media_data();
            return refill_over(st->gallery);
        };
        // How the gallery's views show it.
        const auto shown_as = [&] {
            const QList<DataPreviewItem *> entries = shown(st->gallery, row.capture_id);
            if (entries.size() != 1)
                return QStringLiteral("%1 entries").arg(entries.size());
            return entries.first()->stored_in_db ? QStringLiteral("stored") : QStringLiteral("waiting");
        };
        QVERIFY(refill());
        QCOMPARE(shown_as(), QStringLiteral("stored"));
        {
            table_lock lock(QStringLiteral("gallery lock"));
            QVERIFY(lock.held);
            QVERIFY(refill());
            QCOMPARE(shown_as(), QStringLiteral("waiting")); // from the station's disk
        }
        QVERIFY(refill());
        QCOMPARE(shown_as(), QStringLiteral("stored"));

        // Settled: the row alone shows it, whatever a refill meets next.
        const DataPreviewItem *stored = shown(st->gallery, row.capture_id).first();
        st->gallery.on_capture_stored(row, stored->id, stored->src);
        {
            table_lock lock(QStringLiteral("gallery lock"));
            QVERIFY(lock.held);
            QVERIFY(refill());
            QCOMPARE(shown_as(), QStringLiteral("0 entries")); // a stored row, gone with the failed refill
        }
        QVERIFY(refill());
        QCOMPARE(shown_as(), QStringLiteral("stored"));
    }

    // A capture an earlier run kept, stored while that run closed (its
    // answer lost): the journal still holds it. While the outbox's folder
    // is unusable the deletion of its row could not be marked there, and
    // the journal would store it again once back; so the photo page deletes
    // nothing, says so, and the picture stays (one taken in this run, in no
    // journal, is deleted). With the outbox back, the deletion is made and
    // holds.
    void a_stored_capture_is_deleted_only_where_its_deletion_holds()
    {
        QVERIFY(clean_tables(true));
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("outbox"));
        const QString aside = base.filePath(QStringLiteral("outbox aside"));
        const capture_row row = snapshot_row(QStringLiteral("kept last run"));
        const QImage picture = noise(30, 20, 41);
        {
            Outbox earlier;
            QVERIFY(earlier.open(folder));
            QSignalSpy kept(&earlier, &Outbox::kept);
            earlier.keep_picture(row, picture);
            QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 1, 20000);
        }
        QCOMPARE(journal_entries(folder), 1);
        const QByteArray data = picture_encoding::encode(picture, row.format, current_compression_level);
        const QByteArray icon = picture_encoding::encode(noise(10, 10, 41), QStringLiteral("JPEG"), 0);
        w->request([row, data, icon](database *db) { db->store_capture(row, data, icon); });
        QVERIFY(w->settle());
        QCOMPARE(rows_of(row.capture_id), 1);

        QVERIFY(QDir().rename(folder, aside));
        {
            QFile stand_in(folder);
            QVERIFY(stand_in.open(QIODevice::WriteOnly));
            QCOMPARE(stand_in.write("not a folder"), qint64(12));
        }
        QStringList notices, warnings;
        auto st = std::make_unique<station>(folder, w->db, pictures.get(), notices, warnings);
        QVERIFY(!st->opened);
        QVERIFY(refill_over(st->gallery));
        QList<DataPreviewItem *> entries = shown(st->gallery, row.capture_id);
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first()->stored_in_db);
        auto *desk = new photo_desk(*st, w->db, pictures.get());
        entries.first()->setCheckState(Qt::Checked);
        desk->page->on_buttonDeleteCheckedGalleryImages_clicked();
        QVERIFY(w->settle());
        QCoreApplication::processEvents();
        QCOMPARE(desk->presenter.messages.size(), 1);
        const QString told = desk->presenter.messages.first().text;
        QVERIFY2(told.startsWith(QStringLiteral("Изображения не удалены")) &&
                     told.contains(QStringLiteral("«kept last run»")),
                 qPrintable(told));
        QCOMPARE(rows_of(row.capture_id), 1);
        QCOMPARE(shown(st->gallery, row.capture_id).size(), 1);
        // A capture of this run, stored without the disk, is in no journal:
        // its deletion is made.
        shown(st->gallery, row.capture_id).first()->setCheckState(Qt::Unchecked);
        QSignalSpy stored(&st->outbox, &Outbox::stored);
        const capture_row now = snapshot_row(QStringLiteral("taken now"));
        st->outbox.keep_picture(now, noise(30, 20, 42));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(st->gallery, now.capture_id).size(), 1, 20000);
        shown(st->gallery, now.capture_id).first()->setCheckState(Qt::Checked);
        desk->page->on_buttonDeleteCheckedGalleryImages_clicked();
        QVERIFY(w->settle());
        QTRY_COMPARE_WITH_TIMEOUT(shown(st->gallery, now.capture_id).size(), 0, 30000);
        QCOMPARE(desk->presenter.messages.size(), 2);
        QVERIFY(desk->presenter.messages.last().text.contains(QStringLiteral("Хотите продолжить?")));
        QCOMPARE(rows_of(now.capture_id), 0);
        QCOMPARE(rows_of(row.capture_id), 1);
        QCOMPARE(shown(st->gallery, row.capture_id).size(), 1);
        st.reset();

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
        st = std::make_unique<station>(folder, w->db, pictures.get(), notices, warnings);
        QVERIFY(st->opened);
        // The journal's store finds its row and settles it.
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        QCOMPARE(rows_of(row.capture_id), 1);
        QVERIFY(refill_over(st->gallery));
        st->gallery.update_media_data();
        QVERIFY(refill_over(st->gallery));
        entries = shown(st->gallery, row.capture_id);
        QCOMPARE(entries.size(), 1);
        desk = new photo_desk(*st, w->db, pictures.get());
        entries.first()->setCheckState(Qt::Checked);
        desk->page->on_buttonDeleteCheckedGalleryImages_clicked();
        QVERIFY(w->settle());
        QTRY_COMPARE_WITH_TIMEOUT(shown(st->gallery, row.capture_id).size(), 0, 30000);
        QCOMPARE(desk->presenter.messages.size(), 1);
        QVERIFY(desk->presenter.messages.first().text.contains(QStringLiteral("Хотите продолжить?")));
        QCOMPARE(rows_of(row.capture_id), 0);
        QTRY_COMPARE_WITH_TIMEOUT(journal_entries(folder), 0, 30000);
        st.reset();
        st = std::make_unique<station>(folder, w->db, pictures.get(), notices, warnings);
        QVERIFY(refill_over(st->gallery));
        QTest::qWait(300);
        QCOMPARE(rows_of(row.capture_id), 0);
        QCOMPARE(shown(st->gallery, row.capture_id).size(), 0);
        st.reset();
    }
};

QTEST_MAIN(TestOutboxGallery)

#include "test_outbox_gallery.moc"
