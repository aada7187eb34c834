// Picture storage and the media models against the suite's PostgreSQL
// cluster: parts, keys, failures that leave nothing behind, reading back,
// descriptions, gallery fills with a view attached, deletions, video
// previews, report pictures and series collages.

#include "noise_picture.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "hostile_pictures.h"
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
    return QStringLiteral("INSERT INTO pictures (id, src, id_serie, date_time, name, id_act, src_act, p_1, parts_count, "
                          "icon) VALUES (%1, %2, %3, '2026-12-13 %4', '%5', %6, '\\x00', 1, decode('%7', 'hex'))")
        .arg(id)
        .arg(src)
        .arg(serie, time, name, act, icon_hex());
}

QString video_row(int id, const QString &name, const QString &time)
{
    return QStringLiteral("INSERT INTO video_previews (id, name, date_time, icon, filepath) VALUES "
                          "(%1, '%2', %3, decode('%4', 'hex'), '/videos/%2')")
        .arg(id)
        .arg(name, time, icon_hex());
}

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
    Gallery()
    {
        flat.setSourceModel(&model);
        proxy.source_is_flat = true;
        proxy.show_videos = true;
        proxy.setSourceModel(&flat);
        proxy.sort(0, Qt::AscendingOrder);
        view.setModel(&proxy);
        view.show();
    }
    QStandardItemModel model;
    NonHierarchicalProxyModel flat{nullptr};
    HierarchicalListSortFilterProxyModel proxy;
    QListView view;
    QAbstractItemModelTester flat_tester{&flat, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxy_tester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class TestDatabasePictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<worker_harness::Worker> w;

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        REQUIRE_TEST_PG();
        w = start_worker();
        QVERIFY(w->db->is_connected());
        w->record(&database::save_img_to_db_succeed, QStringLiteral("saved"));
        w->record(&database::save_img_to_db_disk_backup, QStringLiteral("backup"));
        w->record(&database::img_got, QStringLiteral("img_got"));
        w->record(&database::imgs_description_got, QStringLiteral("description"));
        w->record(&database::imgs_description_updated, QStringLiteral("description_updated"));
        w->record(&database::recent_media_data_filled, QStringLiteral("recent_filled"));
        w->record(&database::setting_serie_id, QStringLiteral("serie_id"));
        w->record(&database::delete_progress_changed, QStringLiteral("progress"));
        w->record(&database::selected_media_data_deleted, QStringLiteral("selected_deleted"));
        w->record(&database::media_data_deleted, QStringLiteral("media_deleted"));
        w->record(&database::save_video_preview_succeed, QStringLiteral("video_saved"));
        w->record(&database::act_report_imgs_got, QStringLiteral("report_imgs"));
    }

    void cleanupTestCase() { w.reset(); }

    void init()
    {
        REQUIRE_TEST_PG();
        QVERIFY(clean_tables(true));
        current_image_format = 0;
        current_compression_level = 0;
        w->events.clear();
    }

    // ---- storing ---------------------------------------------------------------------

    void png_in_parts_round_trips_byte_for_byte()
    {
        current_image_format = 1; // pictures go as PNG
        const QImage picture = noise(1000, 800, 7);
        const QByteArray expected = png_level_0(picture);
        QVERIFY(expected.size() >= 2000000 && expected.size() < 4000000);

        auto *item = new DataPreviewItem(QStringLiteral("шум"), QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9)), media_picture, true);
        auto *img = new QImage(picture);
        run(*w, [item, img](database *db) { db->save_img_to_db(item, img, QString(), true, false); });
        QCOMPARE(w->names(), QStringList{QStringLiteral("saved")});
        QVERIFY(item->stored_in_db);
        QCOMPARE(item->id, 1);
        QCOMPARE(item->src, 1);
        QVERIFY(!qvariant_cast<QIcon>(item->data(Qt::DecorationRole)).isNull());

        QCOMPARE(scalar(main_db, QStringLiteral("SELECT parts_count || '|' || length(p_1) || '|' || length(p_2) || '|' || "
                                                "(p_3 IS NULL) || '|' || name || '|' || date_time FROM pictures")),
                 QStringLiteral("2|%1|%2|true|шум|2026-12-13 10:05:09")
                     .arg(expected.size() / 2)
                     .arg(expected.size() - expected.size() / 2));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT md5(p_1 || p_2) FROM pictures")),
                 QString::fromLatin1(QCryptographicHash::hash(expected, QCryptographicHash::Md5).toHex()));
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT (id_act IS NULL) || '|' || (id_serie IS NULL) || '|' || "
                                                "(description IS NULL) || '|' || id_doctor || '|' || src_doctor FROM pictures")),
                 QStringLiteral("true|true|true|0|0"));

        w->events.clear();
        QImage back;
        run(*w, [item, &back](database *db) { db->get_img(item, &back, database::gallery_view); });
        QCOMPARE(w->names(), (QStringList{"started", "img_got", "finished"}));
        QCOMPARE(w->of(QStringLiteral("img_got")).first(), (QVariantList{true, QVariant::fromValue(database::gallery_view)}));
        QCOMPARE(item->stored_size, expected.size());
        QVERIFY(back.convertToFormat(QImage::Format_RGB32) == picture);
        delete item;
        delete img;
    }

    void new_keys_follow_the_station_own_rows()
    {
        QVERIFY(test_pg::exec(main_db, {picture_row(50, 7, QStringLiteral("NULL"), QStringLiteral("10:00"), QStringLiteral("other"))}));
        QList<int> ids;
        for (int i = 0; i < 2; ++i) {
            auto *item = new DataPreviewItem(QStringLiteral("p"), QDateTime::currentDateTime(), media_picture, true);
            auto *img = new QImage(noise(40, 30, i));
            run(*w, [item, img](database *db) { db->save_img_to_db(item, img, QString(), false, true); });
            ids << item->id;
            delete item;
            delete img;
        }
        QCOMPARE(ids, (QList<int>{1, 2}));
        QCOMPARE(w->names(), (QStringList{"started", "saved", "finished", "started", "saved", "finished"}));
    }

    void failed_part_leaves_no_row_and_keeps_the_picture()
    {
        current_image_format = 1;
        QVERIFY(refuse_pictures(QStringLiteral("BEFORE UPDATE"), QStringLiteral("NEW.p_2 IS NOT NULL")));
        auto *item = new DataPreviewItem(QStringLiteral("p"), QDateTime::currentDateTime(), media_picture, true);
        auto *img = new QImage(noise(1000, 800, 3));
        run(*w, [item, img](database *db) { db->save_img_to_db(item, img, QStringLiteral("описание"), true, false); });

        QCOMPARE(w->names(), (QStringList{"failed", "failed", "backup"}));
        const QList<QVariantList> failed = w->of(QStringLiteral("failed"));
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Ошибка при сохранении блока изображения "));
        QVERIFY(failed.at(0).at(1).toString().startsWith(QStringLiteral("Ошибка при сохранении блока изображения номер 2: ")));
        QVERIFY(failed.at(0).at(1).toString().contains(QStringLiteral("picture refused by test")));
        QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("Ошибка при выполнении запроса"));
        QVERIFY(failed.at(1).at(1).toString().startsWith(QStringLiteral("Не удалось добавить новое изображение: ")));
        QVERIFY(failed.at(1).at(1).toString().contains(QStringLiteral("picture refused by test")));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 0);
        QVERIFY(!item->stored_in_db);
        QCOMPARE(w->of(QStringLiteral("backup")).first().at(0).value<DataPreviewItem *>(), item);
        delete item;
        delete img;
    }

    void unencodable_picture_is_a_failed_save()
    {
        auto *item = new DataPreviewItem(QStringLiteral("p"), QDateTime::currentDateTime(), media_picture, true);
        auto *img = new QImage;
        run(*w, [item, img](database *db) { db->save_img_to_db(item, img, QString(), true, false); });
        QCOMPARE(w->names(), (QStringList{"failed", "backup"}));
        QCOMPARE(w->of(QStringLiteral("failed")).first().at(1).toString(),
                 QStringLiteral("Не удалось извлечь массив данных изображения в формате JPEG"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 0);
        delete item;
        delete img;
    }

    void missing_picture_reads_as_no_image_data()
    {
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
        DataPreviewItem item(QStringLiteral("x"), QDateTime(), media_picture, false);
        item.id = 99;
        item.src = 1;
        QImage back;
        bool result = false;
        run(*w, [&](database *db) { result = db->get_img(&item, &back, database::TargetName(target)); });
        QVERIFY(result);
        QCOMPARE(w->names(), answers);
        QCOMPARE(item.stored_size, 0);
        QCOMPARE(back, QImage(QStringLiteral(":/icons/icons/no_image.jpeg")));
    }

    void descriptions()
    {
        auto *plain = new DataPreviewItem(QStringLiteral("a"), QDateTime::currentDateTime(), media_picture, true);
        auto *described = new DataPreviewItem(QStringLiteral("b"), QDateTime::currentDateTime(), media_picture, true);
        auto *img1 = new QImage(noise(20, 20, 1));
        auto *img2 = new QImage(noise(20, 20, 2));
        run(*w, [=](database *db) {
            db->save_img_to_db(plain, img1, QString(), false, false);
            db->save_img_to_db(described, img2, QStringLiteral("Эрозия; 'кавычки'"), false, false);
        });
        QCOMPARE(w->names(), (QStringList{"saved", "description_updated", "saved"}));
        QCOMPARE(worker_harness::rows(main_db, QStringLiteral("SELECT name, COALESCE(description, '<null>') FROM pictures ORDER BY id")),
                 (QStringList{"a|<null>", "b|Эрозия; 'кавычки'"}));

        w->events.clear();
        run(*w, [=](database *db) {
            db->get_imgs_description(described, database::description_dialog);
            db->update_imgs_description(plain, QStringLiteral("новое"));
            db->get_imgs_description(plain, database::description_dialog);
        });
        const QList<QVariantList> got = w->of(QStringLiteral("description"));
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).at(1).toString(), QStringLiteral("Эрозия; 'кавычки'"));
        QCOMPARE(got.at(1).at(1).toString(), QStringLiteral("новое"));
        QVERIFY(got.at(1).at(0).toBool());
        delete plain;
        delete described;
        delete img1;
        delete img2;
    }

    // ---- the gallery -------------------------------------------------------------------

    void gallery_fill_groups_series_per_station()
    {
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
        QCOMPARE(w->of(QStringLiteral("serie_id")).first().first().toInt(), 5);

        QStandardItemModel &m = gallery.model;
        QStringList top;
        for (int r = 0; r < m.rowCount(); ++r)
            top << m.item(r)->text();
        QCOMPARE(top, (QStringList{"serie_c", "single minus one", "single null", "serie_early",
                                   "stored", "video_13_12_2026_10_05_09.mp4", "video_13.12.2026_10.05.09.mp4"}));
        // The root of a series keeps the key of its first row read, but the
        // name and time of its earliest picture.
        DataPreviewItem *root = item_at(m, 3);
        QCOMPARE(root->item_type, int(media_serie));
        QCOMPARE(root->id, 2);
        QCOMPARE(root->src, 1);
        QCOMPARE(root->date_time.time(), QTime(10, 1));
        QCOMPARE(root->rowCount(), 2);
        QCOMPARE(item_at(m, 3, 0)->text(), QStringLiteral("late"));
        QVERIFY(item_at(m, 3, 0)->image);            // series pictures keep theirs for collages
        QCOMPARE(item_at(m, 0)->src, 2);
        QCOMPARE(item_at(m, 0)->rowCount(), 1);
        QVERIFY(!item_at(m, 1)->image);               // single pictures free theirs
        QCOMPARE(item_at(m, 1)->serie_id, -1);
        QCOMPARE(item_at(m, 2)->serie_id, -1);
        QVERIFY(item_at(m, 2)->stored_in_db);
        // Videos: time from the table, else from the file name, else none.
        QCOMPARE(item_at(m, 4)->date_time, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QVERIFY(!item_at(m, 5)->date_time.isValid());
        QCOMPARE(item_at(m, 6)->date_time, QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9)));
        QCOMPARE(item_at(m, 6)->file_path, QStringLiteral("/videos/video_13.12.2026_10.05.09.mp4"));
        QVERIFY(!item_at(m, 6)->stored_in_db);
        for (int r = 0; r < m.rowCount(); ++r) {
            QVERIFY(!qvariant_cast<QIcon>(m.item(r)->data(Qt::DecorationRole)).isNull());
            QCOMPARE(item_at(m, r)->thread(), QThread::currentThread());
        }
        QCOMPARE(gallery.flat.rowCount(), 10);
        QCOMPARE(gallery.proxy.rowCount(), 10);
    }

    void gallery_limits_are_clamped_data()
    {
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
        QVERIFY(test_pg::exec(main_db, {
            QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, icon) SELECT g, 1, "
                           "'2026-12-13 10:00', 'p' || g, '\\x00', 1, decode('%1', 'hex') FROM generate_series(1, 2001) g").arg(icon),
            QStringLiteral("INSERT INTO video_previews (id, name, icon, filepath) SELECT g, 'v' || g, decode('%1', 'hex'), "
                           "'/v' FROM generate_series(1, 501) g").arg(icon)}));
        QStandardItemModel model;
        run(*w, [&](database *db) { db->fill_recent_media_data(&model, pictures, videos); });
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(item_at(model, 0)->text(), QStringLiteral("p2001"));
        QCOMPARE(item_at(model, rows - 1)->item_type, int(media_video));
    }

    void keyed_entries_are_deleted_without_reading_a_model()
    {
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
        const auto picture = [](int id) { return media_key{id, 1, media_picture}; };
        // One group per counted entry: a single picture, one picture of a
        // series, a whole series, a video.
        const media_key_groups keys = {{picture(8)}, {picture(6)}, {picture(1), picture(2)}, {media_key{1, -1, media_video}}};
        w->events.clear();
        run(*w, [&](database *db) { db->delete_media_keys(keys, false); });
        QStringList progress;
        for (const QVariantList &args : w->of(QStringLiteral("progress")))
            progress << args.first().toString();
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
        run(*w, [&](database *db) {
            db->delete_media_keys({{media_key{1, 1, media_picture}}, {media_key{2, 1, media_serie}}}, true);
        });
        QCOMPARE(w->of(QStringLiteral("media_deleted")).first().first().toBool(), false);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 2);

        w->events.clear();
        run(*w, [&](database *db) {
            db->delete_media_keys({{media_key{1, 1, media_picture}, media_key{2, 1, media_picture}}}, true);
        });
        QCOMPARE(w->of(QStringLiteral("media_deleted")).first().first().toBool(), true);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 0);

        w->events.clear();
        run(*w, [&](database *db) { db->delete_media_keys({}, true); });
        QCOMPARE(w->names(), QStringList{QStringLiteral("media_deleted")});
    }

    void video_preview_row()
    {
        auto *video = new DataPreviewItem(QStringLiteral("video_13.12.2026_10.05.09.mp4"),
                                          QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9)), media_video, true);
        QPixmap pixmap(150, 100);
        pixmap.fill(Qt::red);
        video->setData(QIcon(pixmap), Qt::DecorationRole);
        video->file_path = QStringLiteral("/tmp/video_13.12.2026_10.05.09.mp4");
        run(*w, [video](database *db) { db->save_video_preview(video); });
        QCOMPARE(w->names(), (QStringList{"started", "video_saved", "finished"}));
        QCOMPARE(video->id, 1);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT id || '|' || name || '|' || date_time || '|' || filepath || '|' || "
                                                "id_doctor FROM video_previews")),
                 QStringLiteral("1|video_13.12.2026_10.05.09.mp4|2026-12-13 10:05:09|/tmp/video_13.12.2026_10.05.09.mp4|0"));
        QImage icon;
        QVERIFY(icon.loadFromData(QByteArray::fromHex(
            scalar(main_db, QStringLiteral("SELECT encode(icon, 'hex') FROM video_previews")).toLatin1())));
        QCOMPARE(icon.size(), QSize(150, 150));
        delete video;
    }

    void report_pictures_and_serie_collage()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("big.png"));
        QVERIFY(noise(1280, 1280, 5).save(file));
        QVector<DataPreviewItem *> chosen;
        for (int i = 0; i < 6; ++i) {
            chosen << new DataPreviewItem(QStringLiteral("f%1").arg(i), QDateTime(), media_picture, true);
            chosen.last()->file_path = i == 1 ? dir.filePath(QStringLiteral("missing.png")) : file;
        }
        const QVector<DataPreviewItem *> owned = chosen;
        run(*w, [&chosen](database *db) { db->get_act_report_imgs(&chosen); });
        // The study window still reads its list while the worker answers.
        QCOMPARE(chosen, owned);
        auto *pictures = w->of(QStringLiteral("report_imgs")).first().first().value<QVector<QImage> *>();
        QVERIFY(pictures);
        QCOMPARE(pictures->size(), 4);
        QCOMPARE(pictures->at(0).size(), QSize(480, 480));
        QVERIFY(pictures->at(1).width() <= 640 && pictures->at(1).height() <= 480 && !pictures->at(1).isNull());
        delete pictures;
        qDeleteAll(owned);

        // Imported files at their worst are read header first and give the
        // no-image picture, at the report's size, never a huge decode.
        chosen.clear();
        const QByteArray hostile_files[] = {hostile::png_claiming(30000, 30000), hostile::jpeg_claiming(30000, 30000),
                                            QByteArray(), hostile::text_file()};
        for (const QByteArray &bytes : hostile_files) {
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
        const QImage placeholder = QImage(QStringLiteral(":/icons/icons/no_image.jpeg"))
                                       .scaled(640, 480, Qt::KeepAspectRatio, Qt::FastTransformation);
        for (const QImage &picture : qAsConst(*pictures))
            QCOMPARE(picture, placeholder);
        delete pictures;
        qDeleteAll(hostile_owned);

        // A series of five stored pictures: the collage draws the first three.
        DataPreviewItem root(QStringLiteral("serie_x"), QDateTime(), media_serie, false);
        for (int i = 0; i < 5; ++i) {
            auto *child = new DataPreviewItem(QStringLiteral("c"), QDateTime::currentDateTime(), media_picture, true);
            auto *img = new QImage(noise(64, 48, 10 + i));
            run(*w, [child, img](database *db) { db->save_img_to_db(child, img, QString(), false, false); });
            delete img;
            root.appendRow(child);
        }
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), 5);
        w->events.clear();
        QImage collage;
        run(*w, [&](database *db) { db->get_combined_serie_img(&root, &collage, database::gallery_view); });
        QCOMPARE(w->names(), (QStringList{"started", "img_got", "finished"}));
        QVERIFY(w->of(QStringLiteral("img_got")).first().first().toBool());
        QCOMPARE(collage.size(), QSize(1920, 1080));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(dynamic_cast<DataPreviewItem *>(root.child(i))->stored_size > 0, i < 3);
    }
};

QTEST_MAIN(TestDatabasePictures)
#include "test_database_pictures.moc"
