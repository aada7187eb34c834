// Picture storage and the media models against the suite's PostgreSQL
// cluster: parts, keys, failures that leave nothing behind, reading back,
// descriptions, gallery fills with a view attached, deletions, video
// previews, report pictures and series collages.

#include "noise_picture.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "hostile_pictures.h"
#include "largest_allocation.h"
#include "picture_integrity.h"
#include "media_test_support.h"
#include "non_hierarchical_proxy_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QIcon>
#include <QImageWriter>
#include <QListView>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace media_test;

namespace {


// Encodes the picture here, apart from the worker, to give the exact bytes a stored PNG must have.
// Quality 100 and compression 0 have to match what the worker uses under format 1 and level 0:
// other settings would still give the same pixels, but another file, and the MD5 comparison would
// fail.
QByteArray png_level_0(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(100);
    writer.setCompression(0);
    writer.write(image);
    return data;
}

// A picture row written straight into the table.
QString picture_row(int id, int src, const QString &serie, const QString &time, const QString &name,
                    const QString &act = QStringLiteral("NULL, NULL"))
{
    // serie and act go in as bare SQL, so a caller passes "4" or "NULL" without quotes, and act
    // must hold two values, one for id_act and one for src_act. time and name land inside quotes
    // without escaping, so an apostrophe in name would break the statement. p_1 is a single zero
    // byte, which is no picture: these rows suit tests that look at keys, names, times and icons,
    // not ones that decode the picture.
    return QStringLiteral("INSERT INTO pictures (id, src, id_serie, date_time, name, id_act, src_act, p_1, parts_count, "
                          "icon) VALUES (%1, %2, %3, '2026-12-13 %4', '%5', %6, '\\x00', 1, decode('%7', 'hex'))")
        .arg(id)
        .arg(src)
        .arg(serie, time, name, act, icon_hex());
}

// Unlike in picture_row, time is bare SQL here and must bring its own quotes, as in "'2026-01-02
// 03:04:05'", or be "NULL". The name fills both the name column and the end of the file path.
QString video_row(int id, const QString &name, const QString &time)
{
    return QStringLiteral("INSERT INTO video_previews (id, name, date_time, icon, filepath) VALUES "
                          "(%1, '%2', %3, decode('%4', 'hex'), '/videos/%2')")
        .arg(id)
        .arg(name, time, icon_hex());
}

// Gives a top-level entry when child is left at -1, else that child of the row. The result is null
// for a row or child that does not exist and for an item of another type; callers here use it
// unchecked, so a wrong row number crashes the test instead of failing it.
DataPreviewItem *item_at(QStandardItemModel &model, int row, int child = -1)
{
    QStandardItem *it = model.item(row);
    if (it && child >= 0)
        it = it->child(child);
    return dynamic_cast<DataPreviewItem *>(it);
}

// The gallery as the photo page shows it: model, flattening proxy, filter
// proxy and a view, with testers on the model's two proxies.
struct Gallery
{
    // The body runs after all members exist, so both testers are already attached and also see the
    // proxies receive their sources.
    Gallery()
    {
        flat.setSourceModel(&model);
        // Both flags are set before the source is attached, so no row is ever filtered with their
        // earlier values.
        proxy.source_is_flat = true;
        proxy.show_videos = true;
        proxy.setSourceModel(&flat);
        proxy.sort(0, Qt::AscendingOrder);
        view.setModel(&proxy);
        view.show();
    }
    // Declaration order matters: members are destroyed in reverse, so the testers and the view go
    // first, then each proxy before the model it reads from.
    QStandardItemModel model;
    NonHierarchicalProxyModel flat{nullptr};
    HierarchicalListSortFilterProxyModel proxy;
    QListView view;
    // In QtTest mode a broken model rule is reported as a failure of the running test, so a bad
    // signal during a fill shows up even where no assertion looks for it.
    QAbstractItemModelTester flat_tester{&flat, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxy_tester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

// Runs each test against one shared database worker. init() empties the tables and the recorded
// events before every test and data row, but the worker itself lives on, with whatever it
// remembers, unless a test calls start_recorded_worker(). A test hands work over with run(), then
// reads locals the lambda filled by reference and the events recorded under the names given below,
// so it relies on the work being done when run() returns. Answers to offered captures come back as
// return values instead, and several tests check that no event went with them.
class TestDatabasePictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<worker_harness::Worker> w;

    // A worker of its own, as a new run of the program has.
    bool start_recorded_worker()
    {
        // The old worker goes first. Assigning straight away would build the new one while the old
        // one still lived, and two workers would be running for a moment.
        w.reset();
        w = start_worker();
        if (!w->db->is_connected())
            return false;
        // These labels are what names() and of() answer with, so the expected lists in the tests
        // must spell them the same way. "started", "finished" and "failed" are not registered
        // here; they come with the worker.
        w->record(&database::img_got, QStringLiteral("img_got"));
        w->record(&database::imgs_description_got, QStringLiteral("description"));
        w->record(&database::imgs_description_updated, QStringLiteral("description_updated"));
        w->record(&database::recent_media_data_filled, QStringLiteral("recent_filled"));
        w->record(&database::setting_serie_id, QStringLiteral("serie_id"));
        w->record(&database::delete_progress_changed, QStringLiteral("progress"));
        w->record(&database::selected_media_data_deleted, QStringLiteral("selected_deleted"));
        w->record(&database::media_data_deleted, QStringLiteral("media_deleted"));
        w->record(&database::act_report_imgs_got, QStringLiteral("report_imgs"));
        return true;
    }

private slots:
    void initTestCase()
    {
        // A failure in this slot makes QtTest skip all the tests, so a cluster that cannot be
        // reached shows as one failure and not as one for each test.
        QVERIFY(ensure_data_folders());
        REQUIRE_TEST_PG();
        QVERIFY(start_recorded_worker());
    }

    // Ends the worker while the test run is still in progress, not later in the destructor of the
    // test object.
    void cleanupTestCase() { w.reset(); }

    void init()
    {
        REQUIRE_TEST_PG();
        QVERIFY(clean_tables(true));
        // Both settings are globals that some tests change. They are put back here and not at the
        // end of those tests, because a failed QVERIFY or QCOMPARE returns at once and would skip
        // any restoring code.
        current_image_format = 0;
        current_compression_level = 0;
        w->events.clear();
    }

    // ---- storing ---------------------------------------------------------------------

    void png_in_parts_round_trips_byte_for_byte()
    {
        // The compression level stays at the 0 set by init(), which is what png_level_0 assumes.
        current_image_format = 1; // pictures go as PNG
        const QImage picture = noise(1000, 800, 7);
        const QByteArray expected = png_level_0(picture);
        // Guards the test's own premise: 1000 × 800 pixels at 3 bytes are about 2.4 million bytes
        // uncompressed, and the checks below expect a file of that size to be split in exactly
        // two.
        QVERIFY(expected.size() >= 2000000 && expected.size() < 4000000);

        const capture_answer answer =
            offer_picture(*w, picture_capture(QStringLiteral("шум"), QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9))), picture);
        QCOMPARE(answer.result, capture_store_result::stored);
        QCOMPARE(answer.id, 1);
        QCOMPARE(answer.src, 1);
        QVERIFY2(w->names().isEmpty(), qPrintable(w->describe()));

        // One string checks the whole row. In SQL, joining with || gives NULL as soon as one piece
        // is NULL, so a missing p_2 would fail the whole comparison; columns that should be NULL
        // are therefore asked with IS NULL. The first part is the rounded-down half: a file of
        // 2400801 bytes would give parts of 1200400 and 1200401.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT parts_count || '|' || length(p_1) || '|' || length(p_2) || '|' || "
                                                "(p_3 IS NULL) || '|' || name || '|' || date_time FROM pictures")),
                 QStringLiteral("2|%1|%2|true|шум|2026-12-13 10:05:09")
                     .arg(expected.size() / 2)
                     .arg(expected.size() - expected.size() / 2));
        // The lengths alone would not notice parts that were swapped or damaged. Joining them on
        // the server in reading order and hashing the result does.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT md5(p_1 || p_2) FROM pictures")),
                 QString::fromLatin1(QCryptographicHash::hash(expected, QCryptographicHash::Md5).toHex()));
        // A capture offered on its own belongs to no act and no series and has no description:
        // those columns must be NULL, not zero or empty text, while the doctor's key is 0 and 0.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT (id_act IS NULL) || '|' || (id_serie IS NULL) || '|' || "
                                                "(description IS NULL) || '|' || id_doctor || '|' || src_doctor FROM pictures")),
                 QStringLiteral("true|true|true|0|0"));

        w->events.clear();
        // Only the key from the answer ties this item to the row. Its date is left invalid, so the
        // read must work from id and src.
        DataPreviewItem item(QStringLiteral("шум"), QDateTime(), media_picture, false);
        item.id = answer.id;
        item.src = answer.src;
        item.stored_in_db = true;
        QImage back;
        run(*w, [&item, &back](database *db) { db->get_img(&item, &back, database::gallery_view); });
        QCOMPARE(w->names(), (QStringList{"started", "img_got", "finished"}));
        // The event carries the success flag and the target that was asked for, so a receiver can
        // tell its own answer from those meant for others.
        QCOMPARE(w->of(QStringLiteral("img_got")).first(), (QVariantList{true, QVariant::fromValue(database::gallery_view)}));
        QCOMPARE(item.stored_size, expected.size());
        // QImage comparison treats different pixel formats as different pictures, and a decoded
        // PNG need not come back as RGB32, so it is converted first.
        QVERIFY(back.convertToFormat(QImage::Format_RGB32) == picture);
    }

    void new_keys_follow_the_station_own_rows()
    {
        // The foreign row has id 50 at station 7. Numbering over the whole table would go on with
        // 51; counting this station's rows alone starts at 1, giving 1:1 and then 2:1.
        QVERIFY(test_pg::exec(main_db, {picture_row(50, 7, QStringLiteral("NULL"), QStringLiteral("10:00"), QStringLiteral("other"))}));
        QStringList keys;
        for (int i = 0; i < 2; ++i) {
            const capture_answer answer = offer_picture(*w, picture_capture(QStringLiteral("p")), noise(40, 30, i));
            keys << QStringLiteral("%1:%2").arg(answer.id).arg(answer.src);
        }
        QCOMPARE(keys, (QStringList{"1:1", "2:1"}));
        QVERIFY2(w->names().isEmpty(), qPrintable(w->describe()));
    }

    // The server's no to a later part: the whole capture is refused with
    // its reason, quietly (the outbox tells the doctor and keeps the file),
    // and no part of it stays.
    void failed_part_leaves_no_row_and_is_refused()
    {
        // PNG at level 0 makes this picture large enough to need a second part; a picture that
        // fits in one part would never reach the trigger.
        current_image_format = 1;
        // The trigger fires on updates that fill p_2 and not on inserts, so the first part is
        // accepted and the refusal comes when a row already exists. That is the case where a
        // partial row could be left behind.
        QVERIFY(refuse_pictures(QStringLiteral("BEFORE UPDATE"), QStringLiteral("NEW.p_2 IS NOT NULL")));
        capture_row row = picture_capture(QStringLiteral("p"));
        row.description = QStringLiteral("описание");
        const capture_answer answer = offer_picture(*w, row, noise(1000, 800, 3));
        QCOMPARE(answer.result, capture_store_result::refused);
        // The reason must hold both the program's own sentence and the text raised by the server,
        // since the second is what tells one refusal from another.
        QVERIFY2(answer.reason.startsWith(QStringLiteral("Не удалось добавить новое изображение: ")),
                 qPrintable(answer.reason));
        QVERIFY2(answer.reason.contains(QStringLiteral("picture refused by test")), qPrintable(answer.reason));
        QVERIFY2(w->names().isEmpty(), qPrintable(w->describe()));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 0);
    }

    // The study's save encodes the pictures it files itself: one that
    // cannot be encoded is a failed save, told, with nothing stored.
    void unencodable_picture_is_a_failed_save()
    {
        // The picture is a null QImage, which no format can encode, while the icon is a good one,
        // so the failure can only come from the picture.
        DataPreviewItem item(QStringLiteral("p"), QDateTime::currentDateTime(), media_picture, true);
        QImage picture;
        QImage icon = noise(10, 10, 1);
        // Starts as true so that the check below passes only if save_img really returned false.
        bool saved = true;
        run(*w, [&](database *db) { saved = db->save_img(&item, &picture, &icon, QStringLiteral("JPEG")); });
        QVERIFY(!saved);
        QCOMPARE(w->names(), (QStringList{"failed"}));
        // Argument 1 of a "failed" event is the message text; the other tests read it from the
        // same place.
        QCOMPARE(w->of(QStringLiteral("failed")).first().at(1).toString(),
                 QStringLiteral("Не удалось извлечь массив данных изображения в формате JPEG"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 0);
        QVERIFY(!item.stored_in_db);
    }

    void missing_picture_reads_as_no_image_data()
    {
        // The target decides which events go out: 0 is answered by the return value and the filled
        // image alone, 12 adds the answer and "finished", and 1 also announces the start.
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("worker itself") << 0 << QStringList{};
        QTest::newRow("save to folder") << 12 << QStringList{"img_got", "finished"};
        QTest::newRow("gallery") << 1 << QStringList{"started", "img_got", "finished"};
    }

    void missing_picture_reads_as_no_image()
    {
        QFETCH(int, target);
        QFETCH(QStringList, answers);
        // init() has emptied the table, so key 99 at station 1 matches nothing.
        DataPreviewItem item(QStringLiteral("x"), QDateTime(), media_picture, false);
        item.id = 99;
        item.src = 1;
        QImage back;
        bool result = false;
        run(*w, [&](database *db) { result = db->get_img(&item, &back, database::TargetName(target)); });
        // A row that is not there counts as an answered read: the result is true, the size is 0
        // and the picture is the placeholder. A damaged row, tested below, gives the same
        // placeholder but reports false.
        QVERIFY(result);
        QCOMPARE(w->names(), answers);
        QCOMPARE(item.stored_size, 0);
        QCOMPARE(back, QImage(QStringLiteral(":/icons/icons/no_image.jpeg")));
    }

    // Stored rows are outside input too: they come from other stations,
    // restored backups, or anyone with the database account. A row that is
    // no whole picture within the bound shows the "no image" picture with a
    // word naming the row, never what the memory held; the requester is
    // told the read failed, so nothing is built on it; and no decoder sizes
    // a picture from a header the bound refuses.
    void stored_rows_that_are_no_whole_picture_data()
    {
        // reason is only a fragment of the expected message, looked for both in the "failed" event
        // and in the gallery tooltip.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // One row of 256 pixels takes 256 × 3 = 768 bytes, so the file carries 8 × 768 = 6144
        // bytes of pixels where its header promises 196608.
        QTest::newRow("BMP holding 8 of its 256 rows") << hostile::bmp_claiming(256, 256, 8 * 256 * 3)
                                                       << hostile::cut_reason();
        // This file is whole and is turned down for its size: 12000 × 12000 is 144 million pixels,
        // or 576 million bytes at 4 bytes a pixel.
        QTest::newRow("PNG of 144 megapixels")
            << hostile::png_black(12000, 12000) << QStringLiteral("слишком велико: 12000 × 12000");
        QTest::newRow("text") << hostile::text_file() << QStringLiteral("не является изображением");
    }

    void stored_rows_that_are_no_whole_picture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The same bytes go into p_1 and into icon, so one row tests both the full read and the
        // gallery's icon. Both places use %1, which a single arg() call fills.
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, "
                                                       "icon) VALUES (5, 1, '2026-12-13 10:00', 'damaged', "
                                                       "decode('%1', 'hex'), 1, decode('%1', 'hex'))")
                                            .arg(QString::fromLatin1(bytes.toHex()))}));
        // Loaded before the watch is created, so that decoding the placeholder here is kept apart
        // from what the worker allocates.
        const QImage no_image(QStringLiteral(":/icons/icons/no_image.jpeg"));
        largest_allocation::Watch watch;

        DataPreviewItem item(QStringLiteral("damaged"), QDateTime(), media_picture, false);
        item.id = 5;
        item.src = 1;
        item.stored_in_db = true;
        QImage back;
        run(*w, [&item, &back](database *db) { db->get_img(&item, &back, database::gallery_view); });
        // The message comes before the answer, and "finished" still follows, so whoever waits for
        // the end of the read is released after a failure too.
        QCOMPARE(w->names(), (QStringList{"started", "failed", "img_got", "finished"}));
        QCOMPARE(w->of(QStringLiteral("img_got")).first(), (QVariantList{false, QVariant::fromValue(database::gallery_view)}));
        const QString word = w->of(QStringLiteral("failed")).first().at(1).toString();
        QVERIFY2(word.contains(QStringLiteral("«damaged» (номер 5, узел 1)")) && word.contains(reason), qPrintable(word));
        QCOMPARE(back, no_image);
        // The size is that of the stored bytes even though they gave no picture. Only a missing
        // row leaves it at 0.
        QCOMPARE(item.stored_size, bytes.size());

        // The gallery's entry: the "no image" icon, with the word on it.
        w->events.clear();
        // The fill must list the damaged row instead of dropping it, and it sends no "failed"
        // event: the reason travels in the entry's tooltip.
        QStandardItemModel model;
        run(*w, [&model](database *db) { db->fill_recent_media_data(&model, 500, 250); });
        QCOMPARE(w->names(), (QStringList{"started", "recent_filled", "serie_id", "finished"}));
        QCOMPARE(model.rowCount(), 1);
        DataPreviewItem *listed = item_at(model, 0);
        QIcon expected;
        image_to_icon(const_cast<QImage *>(&no_image), &expected, 150, 150);
        // QIcon has no equality operator, so both icons are drawn at 150 × 150 and compared pixel
        // by pixel.
        QCOMPARE(qvariant_cast<QIcon>(listed->data(Qt::DecorationRole)).pixmap(150, 150).toImage(),
                 expected.pixmap(150, 150).toImage());
        QVERIFY2(listed->toolTip().contains(QStringLiteral("номер 5, узел 1")) && listed->toolTip().contains(reason),
                 qPrintable(listed->toolTip()));

        // The limit of 64 MiB lies far above the 262144 bytes a 256 × 256 picture needs at 4 bytes
        // a pixel, and far below the 576 million of the large PNG, so decoding that one even once
        // would break it.
        if (largest_allocation::available())
            QVERIFY2(watch.most() < 64LL * 1024 * 1024, qPrintable(QString::number(watch.most())));
        else
            qWarning("This build does not count allocations: the bound's memory is not weighed");
    }

    // Every page reads the same rows again (the login's fill, the photo
    // page, its viewer): a damaged row is told once in a run, each read of
    // it after that gives the "no image" picture without a word; a second
    // damaged row is told of its own. A word for every read stacked boxes.
    void damaged_row_is_told_once_data()
    {
        // told lists the expected messages in the order of first reading: 7, 8, 7, 8, 8, 7 makes
        // six reads but only two messages, first for 7 and then for 8.
        QTest::addColumn<QList<int>>("reads");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("one row read four times") << QList<int>{7, 7, 7, 7} << QStringList{"«damaged 7» (номер 7"};
        QTest::newRow("two rows in turn") << QList<int>{7, 8, 7, 8, 8, 7}
                                          << QStringList{"«damaged 7» (номер 7", "«damaged 8» (номер 8"};
    }

    void damaged_row_is_told_once()
    {
        QFETCH(QList<int>, reads);
        QFETCH(QStringList, told);
        // Each case is a run of its own: the worker of another case told them.
        QVERIFY(start_recorded_worker());
        // Cut short like the BMP case above, so each message must also carry
        // hostile::cut_reason().
        const QString bmp = QString::fromLatin1(hostile::bmp_claiming(256, 256, 8 * 256 * 3).toHex());
        for (int id : {7, 8})
            QVERIFY(test_pg::exec(main_db, {QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, "
                                                           "parts_count, icon) VALUES (%1, 1, '2026-12-13 10:00', "
                                                           "'damaged %1', decode('%2', 'hex'), 1, decode('%2', 'hex'))")
                                                .arg(id)
                                                .arg(bmp)}));
        const QImage no_image(QStringLiteral(":/icons/icons/no_image.jpeg"));
        for (int id : reads) {
            // A fresh item for every read: nothing can be remembered in the item, so knowing that
            // a row was already told has to live in the worker.
            DataPreviewItem item(QStringLiteral("damaged %1").arg(id), QDateTime(), media_picture, false);
            item.id = id;
            item.src = 1;
            item.stored_in_db = true;
            QImage back;
            run(*w, [&item, &back](database *db) { db->get_img(&item, &back, database::gallery_view); });
            QCOMPARE(back, no_image);
        }
        // Silence covers the message only. Each read still gets its own answer, and each answer
        // still says the read failed.
        QCOMPARE(w->of(QStringLiteral("img_got")).size(), reads.size());
        for (const QVariantList &answer : w->of(QStringLiteral("img_got")))
            QCOMPARE(answer.first().toBool(), false);
        const QList<QVariantList> words = w->of(QStringLiteral("failed"));
        QStringList said;
        for (const QVariantList &word : words)
            said << word.at(1).toString();
        // The counts are compared first, since the loop below indexes said by the positions of
        // told.
        QCOMPARE(said.size(), told.size());
        for (int i = 0; i < told.size(); ++i)
            QVERIFY2(said.at(i).contains(told.at(i)) && said.at(i).contains(hostile::cut_reason()),
                     qPrintable(said.at(i)));
    }

    void a_whole_black_png_is_a_picture()
    {
        // The 144-megapixel row above is refused for its size alone.
        QImage picture;
        QString fault;
        QVERIFY2(picture_integrity::decode_whole(hostile::png_black(300, 200), &picture, &fault), qPrintable(fault));
        QCOMPARE(picture.size(), QSize(300, 200));
        // The last pixel of the last row is checked, because a picture cut short would be missing
        // exactly that end.
        QCOMPARE(QColor(picture.pixel(299, 199)), QColor(Qt::black));
    }

    void descriptions()
    {
        capture_row described_row = picture_capture(QStringLiteral("b"));
        // The semicolon and the apostrophes would end or break the statement if the text were
        // pasted into SQL, so the description has to come back unchanged.
        described_row.description = QStringLiteral("Эрозия; 'кавычки'");
        DataPreviewItem *items[2] = {};
        const capture_row rows[2] = {picture_capture(QStringLiteral("a")), described_row};
        for (int i = 0; i < 2; ++i) {
            const capture_answer answer = offer_picture(*w, rows[i], noise(20, 20, quint32(i + 1)));
            QCOMPARE(answer.result, capture_store_result::stored);
            // The items are made by hand from the answered keys, as no gallery is involved. No
            // model takes them over, so the test deletes them itself at the end.
            items[i] = new DataPreviewItem(rows[i].name, rows[i].date_time, media_picture, false);
            items[i]->id = answer.id;
            items[i]->src = answer.src;
            items[i]->stored_in_db = true;
        }
        DataPreviewItem *plain = items[0];
        DataPreviewItem *described = items[1];
        QVERIFY2(w->names().isEmpty(), qPrintable(w->describe()));
        // COALESCE makes a NULL visible: the row without a description must hold NULL and not an
        // empty string.
        QCOMPARE(worker_harness::rows(main_db, QStringLiteral("SELECT name, COALESCE(description, '<null>') FROM pictures ORDER BY id")),
                 (QStringList{"a|<null>", "b|Эрозия; 'кавычки'"}));

        w->events.clear();
        // The three calls share one run, so their order is fixed: the second read of the plain
        // picture comes after its update and must already return the new text.
        run(*w, [=](database *db) {
            db->get_imgs_description(described, database::description_dialog);
            db->update_imgs_description(plain, QStringLiteral("новое"));
            db->get_imgs_description(plain, database::description_dialog);
        });
        // Two answers are expected, one for each read, in the order of the calls. Argument 0 is
        // the success flag and argument 1 the text.
        const QList<QVariantList> got = w->of(QStringLiteral("description"));
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).at(1).toString(), QStringLiteral("Эрозия; 'кавычки'"));
        QCOMPARE(got.at(1).at(1).toString(), QStringLiteral("новое"));
        QVERIFY(got.at(1).at(0).toBool());
        delete plain;
        delete described;
    }

    // ---- the gallery -------------------------------------------------------------------

    void gallery_fill_groups_series_per_station()
    {
        // Series 4 exists at station 1 and at station 2, so grouping by the series number alone
        // would wrongly merge three pictures into one entry. NULL and -1 both have to mean a
        // single picture.
        QVERIFY(test_pg::exec(main_db, {
            picture_row(1, 2, QStringLiteral("4"), QStringLiteral("10:03"), QStringLiteral("c")),
            picture_row(1, 1, QStringLiteral("4"), QStringLiteral("10:01"), QStringLiteral("early")),
            picture_row(2, 1, QStringLiteral("4"), QStringLiteral("10:05"), QStringLiteral("late")),
            picture_row(3, 1, QStringLiteral("NULL"), QStringLiteral("10:06"), QStringLiteral("single null")),
            picture_row(4, 1, QStringLiteral("-1"), QStringLiteral("10:07"), QStringLiteral("single minus one")),
            video_row(1, QStringLiteral("video_13.12.2026_10.05.09.mp4"), QStringLiteral("NULL")),
            video_row(2, QStringLiteral("video_13_12_2026_10_05_09.mp4"), QStringLiteral("NULL")),
            video_row(3, QStringLiteral("stored"), QStringLiteral("'2026-01-02 03:04:05'")),
        }));
        Gallery gallery;
        run(*w, [&gallery](database *db) { db->fill_recent_media_data(&gallery.model, 500, 250); });
        QCOMPARE(w->names(), (QStringList{"started", "recent_filled", "serie_id", "finished"}));
        // One above the highest series number in the table, which is 4.
        QCOMPARE(w->of(QStringLiteral("serie_id")).first().first().toInt(), 5);

        QStandardItemModel &m = gallery.model;
        QStringList top;
        for (int r = 0; r < m.rowCount(); ++r)
            top << m.item(r)->text();
        // Expected order: the row of station 2 comes first, then those of station 1 from id 4
        // down, then the videos from id 3 down to 1. A series stands where its first row read
        // stands, so "serie_early" takes the place of id 2.
        QCOMPARE(top, (QStringList{"serie_c", "single minus one", "single null", "serie_early",
                                   "stored", "video_13_12_2026_10_05_09.mp4", "video_13.12.2026_10.05.09.mp4"}));
        // The root of a series keeps the key of its first row read, but the
        // name and time of its earliest picture.
        DataPreviewItem *root = item_at(m, 3);
        // The first row read is "late", id 2 at 10:05; the earlier one is id 1 at 10:01. Hence the
        // key 2:1 beside the name "serie_early" and the time 10:01.
        QCOMPARE(root->item_type, int(media_serie));
        QCOMPARE(root->id, 2);
        QCOMPARE(root->src, 1);
        QCOMPARE(root->date_time.time(), QTime(10, 1));
        QCOMPARE(root->rowCount(), 2);
        QCOMPARE(item_at(m, 3, 0)->text(), QStringLiteral("late"));
        QVERIFY(item_at(m, 3, 0)->image);            // series pictures keep theirs for collages
        // A series with a single picture still gets a root with one child and is not turned into a
        // plain picture.
        QCOMPARE(item_at(m, 0)->src, 2);
        QCOMPARE(item_at(m, 0)->rowCount(), 1);
        QVERIFY(!item_at(m, 1)->image);               // single pictures free theirs
        QCOMPARE(item_at(m, 1)->serie_id, -1);
        QCOMPARE(item_at(m, 2)->serie_id, -1);
        QVERIFY(item_at(m, 2)->stored_in_db);
        // Videos: time from the table, else from the file name, else none.
        QCOMPARE(item_at(m, 4)->date_time, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        // Only the form with dots in the date is understood. The same date written with
        // underscores leaves the time invalid, and the entry is listed all the same.
        QVERIFY(!item_at(m, 5)->date_time.isValid());
        QCOMPARE(item_at(m, 6)->date_time, QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9)));
        QCOMPARE(item_at(m, 6)->file_path, QStringLiteral("/videos/video_13.12.2026_10.05.09.mp4"));
        QVERIFY(!item_at(m, 6)->stored_in_db);
        for (int r = 0; r < m.rowCount(); ++r) {
            QVERIFY(!qvariant_cast<QIcon>(m.item(r)->data(Qt::DecorationRole)).isNull());
            // Entries must belong to the thread that shows them, whichever thread built them.
            QCOMPARE(item_at(m, r)->thread(), QThread::currentThread());
        }
        // Seven top-level entries plus three series pictures, two under "serie_early" and one
        // under "serie_c", make 10: flattening keeps the roots as rows of their own. The filter
        // proxy, with videos shown, drops none of them.
        QCOMPARE(gallery.flat.rowCount(), 10);
        QCOMPARE(gallery.proxy.rowCount(), 10);
    }

    void gallery_limits_are_clamped_data()
    {
        // rows is the sum after clamping: 0 and -3 both become 1, which gives 2, while 5000 and
        // 600 become 2000 and 500, which gives 2500.
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("videos");
        QTest::addColumn<int>("rows");
        QTest::newRow("at least one of each") << 0 << -3 << 2;
        QTest::newRow("at most 2000 and 500") << 5000 << 600 << 2500;
    }

    void gallery_limits_are_clamped()
    {
        QFETCH(int, pictures);
        QFETCH(int, videos);
        QFETCH(int, rows);
        const QString icon = icon_hex();
        // The tables hold 2001 pictures and 501 videos, one more than each upper limit, so a
        // missing limit would show as extra rows. Series are left out, which makes every picture a
        // row of its own.
        QVERIFY(test_pg::exec(main_db, {
            QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, icon) SELECT g, 1, "
                           "'2026-12-13 10:00', 'p' || g, '\\x00', 1, decode('%1', 'hex') FROM generate_series(1, 2001) g").arg(icon),
            QStringLiteral("INSERT INTO video_previews (id, name, icon, filepath) SELECT g, 'v' || g, decode('%1', 'hex'), "
                           "'/v' FROM generate_series(1, 501) g").arg(icon)}));
        QStandardItemModel model;
        run(*w, [&](database *db) { db->fill_recent_media_data(&model, pictures, videos); });
        QCOMPARE(model.rowCount(), rows);
        // All pictures share one time, so p2001 in front shows that the highest id comes first and
        // that the limit cuts off the oldest keys, not the newest.
        QCOMPARE(item_at(model, 0)->text(), QStringLiteral("p2001"));
        // The last row is a video, since videos are listed after all the pictures.
        QCOMPARE(item_at(model, rows - 1)->item_type, int(media_video));
    }

    void keyed_entries_are_deleted_without_reading_a_model()
    {
        // Series 4 is to go completely and series 6 by half, while series 5 and the picture "kept"
        // must stay untouched.
        QVERIFY(test_pg::exec(main_db, {
            picture_row(1, 1, QStringLiteral("4"), QStringLiteral("10:01"), QStringLiteral("s4 a")),
            picture_row(2, 1, QStringLiteral("4"), QStringLiteral("10:02"), QStringLiteral("s4 b")),
            picture_row(3, 1, QStringLiteral("5"), QStringLiteral("10:03"), QStringLiteral("s5 a")),
            picture_row(6, 1, QStringLiteral("6"), QStringLiteral("10:06"), QStringLiteral("s6 b")),
            picture_row(7, 1, QStringLiteral("6"), QStringLiteral("10:07"), QStringLiteral("s6 c")),
            picture_row(8, 1, QStringLiteral("NULL"), QStringLiteral("10:08"), QStringLiteral("single")),
            picture_row(9, 1, QStringLiteral("NULL"), QStringLiteral("10:09"), QStringLiteral("kept")),
            video_row(1, QStringLiteral("video"), QStringLiteral("NULL")),
        }));
        // Every picture here belongs to station 1. The video's key carries -1 as its station, the
        // same value a stored recording gets in its answer.
        const auto picture = [](int id) { return media_key{id, 1, media_picture}; };
        // One group per counted entry: a single picture, one picture of a
        // series, a whole series, a video.
        const media_key_groups keys = {{picture(8)}, {picture(6)}, {picture(1), picture(2)}, {media_key{1, -1, media_video}}};
        w->events.clear();
        // The flag picks the event that answers: false gives "selected_deleted", true gives
        // "media_deleted".
        run(*w, [&](database *db) { db->delete_media_keys(keys, false); });
        QStringList progress;
        for (const QVariantList &args : w->of(QStringLiteral("progress")))
            progress << args.first().toString();
        // Progress counts groups and not rows: five rows are deleted, but the two pictures of
        // series 4 form one group, so it ends at 4.
        QCOMPARE(progress, (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(w->of(QStringLiteral("selected_deleted")).first().first().toBool(), true);
        QCOMPARE(worker_harness::rows(main_db, QStringLiteral("SELECT name FROM pictures ORDER BY id")),
                 (QStringList{"s5 a", "s6 c", "kept"}));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM video_previews")), 0);
    }

    void keyed_deletion_is_all_or_nothing()
    {
        QVERIFY(test_pg::exec(main_db, {picture_row(1, 1, QStringLiteral("4"), QStringLiteral("10:01"), QStringLiteral("a")),
                                        picture_row(2, 1, QStringLiteral("4"), QStringLiteral("10:02"), QStringLiteral("b"))}));
        // An entry of an unknown kind stops the deletion: nothing goes.
        w->events.clear();
        // The good key stands in the first group, ahead of the entry that cannot be deleted, so
        // the count of 2 proves that work already begun is undone as well.
        run(*w, [&](database *db) {
            db->delete_media_keys({{media_key{1, 1, media_picture}}, {media_key{2, 1, media_serie}}}, true);
        });
        QCOMPARE(w->of(QStringLiteral("media_deleted")).first().first().toBool(), false);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 2);

        w->events.clear();
        // The same two rows given as pictures do go, which shows that the kind of the entry, not
        // the rows, stopped the first attempt.
        run(*w, [&](database *db) {
            db->delete_media_keys({{media_key{1, 1, media_picture}, media_key{2, 1, media_picture}}}, true);
        });
        QCOMPARE(w->of(QStringLiteral("media_deleted")).first().first().toBool(), true);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 0);

        w->events.clear();
        // An empty list is still answered, and with nothing but the answer, so a caller waiting
        // for it is not left hanging.
        run(*w, [&](database *db) { db->delete_media_keys({}, true); });
        QCOMPARE(w->names(), QStringList{QStringLiteral("media_deleted")});
    }

    // A recording's row holds the icon the outbox made for it; offered
    // again (its answer lost), the same row is found, not added twice.
    void video_preview_row()
    {
        capture_row row = picture_capture(QStringLiteral("video_13.12.2026_10.05.09.mp4"),
                                          QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9)));
        // picture_capture() makes a picture's row, so the kind has to be changed and a path added
        // before it stands for a recording.
        row.kind = media_video;
        row.file_path = QStringLiteral("/tmp/video_13.12.2026_10.05.09.mp4");
        QImage rendered(150, 150, QImage::Format_RGB32);
        rendered.fill(Qt::red);
        const QByteArray icon = encoded_icon(rendered);
        // Both offers use the same row and therefore the same capture_id, and both must be
        // answered "stored" with id 1.
        for (int offered = 0; offered < 2; ++offered) {
            // The picture bytes are empty: for a recording the table keeps the icon and the path,
            // not the video itself.
            const capture_answer answer = offer_capture(*w, row, QByteArray(), icon);
            QCOMPARE(answer.result, capture_store_result::stored);
            QCOMPARE(answer.id, 1);
            QCOMPARE(answer.src, -1);
        }
        QVERIFY2(w->names().isEmpty(), qPrintable(w->describe()));
        QCOMPARE(worker_harness::rows(main_db, QStringLiteral("SELECT id || '|' || name || '|' || date_time || '|' || "
                                                              "filepath || '|' || id_doctor || '|' || capture_id "
                                                              "FROM video_previews")),
                 QStringList{QStringLiteral("1|video_13.12.2026_10.05.09.mp4|2026-12-13 10:05:09|"
                                            "/tmp/video_13.12.2026_10.05.09.mp4|0|") +
                             row.capture_id});
        // The icon must arrive as the very bytes offered; encoding it again in the worker would
        // change them.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT encode(icon, 'hex') FROM video_previews")),
                 QString::fromLatin1(icon.toHex()));
    }

    void report_pictures_and_serie_collage()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("big.png"));
        QVERIFY(noise(1280, 1280, 5).save(file));
        QVector<DataPreviewItem *> chosen;
        // Six files are chosen but four pictures are expected back, so the list is cut at four.
        // The second path does not exist, which must fill its place and not shift the later ones.
        for (int i = 0; i < 6; ++i) {
            chosen << new DataPreviewItem(QStringLiteral("f%1").arg(i), QDateTime(), media_picture, true);
            chosen.last()->file_path = i == 1 ? dir.filePath(QStringLiteral("missing.png")) : file;
        }
        // A copy of the pointers serves twice: to show that the worker left the caller's list
        // alone, and to free the items afterwards.
        const QVector<DataPreviewItem *> owned = chosen;
        run(*w, [&chosen](database *db) { db->get_act_report_imgs(&chosen); });
        // The study window still reads its list while the worker answers.
        QCOMPARE(chosen, owned);
        // The event carries a pointer to a vector made for the receiver, who owns it; this test
        // therefore deletes it after each call.
        auto *pictures = w->of(QStringLiteral("report_imgs")).first().first().value<QVector<QImage> *>();
        QVERIFY(pictures);
        QCOMPARE(pictures->size(), 4);
        // 1280 × 1280 has to fit in 640 × 480 with its proportions kept, so the height decides:
        // 480 / 1280 = 0.375, and the result is 480 × 480.
        QCOMPARE(pictures->at(0).size(), QSize(480, 480));
        QVERIFY(pictures->at(1).width() <= 640 && pictures->at(1).height() <= 480 && !pictures->at(1).isNull());
        delete pictures;
        qDeleteAll(owned);

        // Imported files at their worst are read header first and give the
        // no-image picture, at the report's size, never a huge decode.
        chosen.clear();
        // 30000 × 30000 pixels at 4 bytes each would take 3.6 billion bytes, so the claimed sizes
        // must be turned down before any pixels are decoded. The empty and the text file have no
        // usable header at all.
        const QByteArray hostile_files[] = {hostile::png_claiming(30000, 30000), hostile::jpeg_claiming(30000, 30000),
                                            QByteArray(), hostile::text_file()};
        for (const QByteArray &bytes : hostile_files) {
            // All four get the ending .jpg whatever they contain, so the ending cannot be what
            // tells a picture from something else.
            const QString path = dir.filePath(QStringLiteral("imported%1.jpg").arg(chosen.size()));
            QVERIFY(hostile::write(path, bytes));
            chosen << new DataPreviewItem(QStringLiteral("h"), QDateTime(), media_picture, true);
            chosen.last()->file_path = path;
        }
        const QVector<DataPreviewItem *> hostile_owned = chosen;
        w->events.clear();
        run(*w, [&chosen](database *db) { db->get_act_report_imgs(&chosen); });
        pictures = w->of(QStringLiteral("report_imgs")).first().first().value<QVector<QImage> *>();
        QVERIFY(pictures);
        QCOMPARE(pictures->size(), 4);
        // Scaled with the same box and the same fast transformation as expected of the worker: the
        // comparison is by pixel, and a smooth scaling would already differ.
        const QImage placeholder = QImage(QStringLiteral(":/icons/icons/no_image.jpeg"))
                                       .scaled(640, 480, Qt::KeepAspectRatio, Qt::FastTransformation);
        for (const QImage &picture : qAsConst(*pictures))
            QCOMPARE(picture, placeholder);
        delete pictures;
        qDeleteAll(hostile_owned);

        // A series of five stored pictures: the collage draws the first three.
        DataPreviewItem root(QStringLiteral("serie_x"), QDateTime(), media_serie, false);
        // Five distinct pictures, more than the collage uses, so that the cut after the third can
        // be seen.
        const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::yellow};
        for (const QColor &colour : colours) {
            DataPreviewItem *child = store_gallery_picture(*w, colour, QString());
            QVERIFY(child);
            // The root takes ownership of the child, so these items are freed together with it and
            // need no delete here.
            root.appendRow(child);
        }
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 5);
        w->events.clear();
        QImage collage;
        run(*w, [&](database *db) { db->get_combined_serie_img(&root, &collage, database::gallery_view); });
        QCOMPARE(w->names(), (QStringList{"started", "img_got", "finished"}));
        QVERIFY(w->of(QStringLiteral("img_got")).first().first().toBool());
        QCOMPARE(collage.size(), QSize(1920, 1080));
        // stored_size is filled when a picture is read from the table, so a value still at 0 shows
        // that the fourth and fifth pictures were not fetched at all, rather than fetched and left
        // out of the drawing.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(dynamic_cast<DataPreviewItem *>(root.child(i))->stored_size > 0, i < 3);
    }
};

// Q_OBJECT is used inside a .cpp file, so the generated .moc has to be included after the class;
// without it the test slots would have no meta-object and the program would not link.
QTEST_MAIN(TestDatabasePictures)
#include "test_database_pictures.moc"
