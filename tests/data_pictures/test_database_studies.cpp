// Studies against the suite's PostgreSQL cluster: the full questionnaire
// round trip, changes, pictures filed with a study in the same transaction,
// and deletion with everything that hangs on a study.

#include "hostile_pictures.h"
#include "media_test_support.h"
#include "picture_encoding.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace media_test;

namespace {

// A study's row as the 15 values add_act takes, by position. Indices 0 and 1 are the study's own
// key and 12 and 13 the key of its contents row. All four are -1 here because the database assigns
// them, so tests overwrite these positions before comparing or editing. Index 6 is a typed null
// string, which has to come back as null and not as empty text. Adding or moving a value shifts
// the indices used in the tests below.
QVariantList new_act()
{
    return {-1, -1, QStringLiteral("N87.1"), QStringLiteral("Исходящий"), QStringLiteral("Заключение"),
            QStringLiteral("Рекомендации"), QVariant(QVariant::String), 1, 0, 0, 0, 0, -1, -1, QDate(2026, 12, 13)};
}

// The questionnaire as 40 values by position, with the row's own key at 0 and 1. Indices 17 to 38
// are pairs of a flag and its text: a true flag is followed by a word, a false one by a null, as
// in 17 true with 18 "large" and 19 false with 20 null. Index 39 is a flag standing alone. A test
// that turns a flag off has to null its text as well to keep the pairing.
QVariantList new_contents()
{
    const QVariant none(QVariant::String);
    return {-1, -1, 3, 2, QDate(2026, 11, 30),
            QStringLiteral("5"), QStringLiteral("0:abc"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1"),
            QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("3:x:y"),
            QStringLiteral("conical"), QStringLiteral("not hypertrophied"), QStringLiteral("unsatisfactory"),
            QStringLiteral("non-visible"),
            true, QStringLiteral("large"), false, none, true, QStringLiteral("large"), false, none,
            true, QStringLiteral("thin"), true, QStringLiteral("coarse"), true, QStringLiteral("fine"),
            false, none, true, QStringLiteral("small"), true, QStringLiteral("unclear"), false, none, true};
}

// Compares two value lists position by position, starting at index from. A failed QCOMPARE returns
// from this helper only, so the calling test goes on to its next line although it is already
// marked as failed.
void compare_values(const QVariantList &got, const QVariantList &expected, int from)
{
    // Checked first because the loop reads got.at(i) up to the expected size, and a shorter list
    // would be read past its end.
    QCOMPARE(got.size(), expected.size());
    for (int i = from; i < expected.size(); ++i) {
        // Nulls are matched before values, so a null that came back as empty text or zero fails
        // here. Two nulls count as equal whatever their types.
        QCOMPARE(got.at(i).isNull(), expected.at(i).isNull());
        if (!expected.at(i).isNull()) {
            // QVariant's own comparison may convert between types, so a number returned as text
            // could pass as equal. Comparing the types first rules that out.
            QCOMPARE(got.at(i).type(), expected.at(i).type());
            QCOMPARE(got.at(i), expected.at(i));
        }
    }
}

} // namespace

// Each test queues calls on one shared database worker, then checks three things: the signals it
// recorded in order, the rows read back through main_db, and the media items that the save updates
// in place. The worker lives for the whole run, while init() resets the tables and the event list,
// so the tests do not depend on each other's rows.
class TestDatabaseStudies : public QObject
{
    Q_OBJECT

    std::unique_ptr<worker_harness::Worker> w;

    // Adds a study and returns its key, read back from the table.
    QPair<int, int> add(QStandardItemModel *media = nullptr)
    {
        // The lambda passes the bare media pointer to the worker, and the key is read straight
        // afterwards, so this relies on run() returning only once the call has finished.
        run(*w, [media](database *db) { db->add_act(new_act(), new_contents(), media); });
        // Studies added here get src 1, so the highest id under that src is the newest one. The
        // key arrives as one text such as "12|1", because scalar() yields a single value.
        const QStringList key = scalar(main_db, QStringLiteral("SELECT id || '|' || src FROM acts WHERE src = 1 ORDER BY id DESC LIMIT 1"))
                                    .split(QLatin1Char('|'));
        // If no study was stored the text does not split in two, and (-1, -1) is returned in place
        // of a key. A caller's later checks against the tables then fail.
        return key.size() == 2 ? qMakePair(key.at(0).toInt(), key.at(1).toInt()) : qMakePair(-1, -1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        REQUIRE_TEST_PG();
        w = start_worker();
        QVERIFY(w->db->is_connected());
        // Only the signals particular to studies are recorded here. The names "started",
        // "finished" and "failed", which the tests also expect, come with the worker from the
        // harness.
        w->record(&database::get_act_succeed, QStringLiteral("got"));
        w->record(&database::add_act_succeed, QStringLiteral("added"));
        w->record(&database::edit_act_succeed, QStringLiteral("edited"));
        w->record(&database::delete_act_succeed, QStringLiteral("deleted"));
        w->record(&database::setting_serie_id, QStringLiteral("serie_id"));
        w->record(&database::capture_stored, QStringLiteral("capture_stored"));
    }

    // Resetting an empty pointer does nothing, so this also holds when initTestCase stopped before
    // the worker was created.
    void cleanupTestCase() { w.reset(); }

    void init()
    {
        REQUIRE_TEST_PG();
        // The built-in study with src 0 outlasts this cleaning: one test reads it and another
        // counts it.
        QVERIFY(clean_tables(false));
        current_image_format = 0;
        // Tests compare the complete list of event names, so anything left from an earlier test
        // would make them fail.
        w->events.clear();
    }

    void add_then_read_every_value()
    {
        const QPair<int, int> key = add();
        QCOMPARE(w->names(), (QStringList{"started", "serie_id", "added", "finished"}));
        QCOMPARE(key.second, 1);

        w->events.clear();
        // The act list carries just the key, id first and then src. The contents list is empty
        // because the study's row leads to its contents.
        run(*w, [key](database *db) { db->get_act({key.first, key.second}, {}); });
        QCOMPARE(w->names(), (QStringList{"started", "got", "finished"}));
        const QVariantList act = w->of(QStringLiteral("got")).first().at(0).toList();
        const QVariantList contents = w->of(QStringLiteral("got")).first().at(1).toList();
        QVariantList expected_act = new_act();
        expected_act[0] = key.first;
        expected_act[1] = key.second;
        // The contents id is not known beforehand, so the value read is copied into the
        // expectation and position 12 proves nothing in the comparison. The count query below is
        // what shows that the id points at a real contents row.
        expected_act[12] = act.value(12);
        expected_act[13] = 1;
        compare_values(act, expected_act, 0);
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT count(*) FROM act_contents WHERE id = %1 AND src = 1").arg(act.value(12).toInt())),
                 QStringLiteral("1"));
        QVariantList expected_contents = new_contents();
        expected_contents[0] = act.value(12);
        expected_contents[1] = 1;
        compare_values(contents, expected_contents, 0);
    }

    void reading_inserts_before_older_values()
    {
        // The built-in study: lists longer than the key keep their values behind.
        run(*w, [](database *db) { db->get_act({0, 0, QStringLiteral("old")}, {QStringLiteral("older")}); });
        const QVariantList act = w->of(QStringLiteral("got")).first().at(0).toList();
        const QVariantList contents = w->of(QStringLiteral("got")).first().at(1).toList();
        // 15 study values plus the one passed in behind the key make 16, and for the contents 40
        // plus one make 41. The older value has to be last in each list.
        QCOMPARE(act.size(), 16);
        QCOMPARE(act.last().toString(), QStringLiteral("old"));
        QCOMPARE(contents.size(), 41);
        QCOMPARE(contents.last().toString(), QStringLiteral("older"));
    }

    void missing_study_is_reported()
    {
        // The key goes in as id 77, src 3, while the message prints src before id, as 3:77.
        run(*w, [](database *db) { db->get_act({77, 3}, {}); });
        QCOMPARE(w->names(), (QStringList{"started", "failed", "finished"}));
        QCOMPARE(w->of(QStringLiteral("failed")).first().at(1).toString(),
                 QStringLiteral("Исследование с идентификатором 3:77 отсутствует в базе данных."));
    }

    void edit_changes_both_rows()
    {
        const QPair<int, int> key = add();
        // edit_act is given the contents key by its caller, both in the study's list and in the
        // contents list, so the test looks up the id that the save assigned.
        const int contents_id = scalar(main_db, QStringLiteral("SELECT id_contents FROM acts WHERE id = %1 AND src = 1").arg(key.first)).toInt();
        QVariantList act = new_act();
        act[0] = key.first;
        act[1] = key.second;
        act[3] = QStringLiteral("Изменён");
        // Positions 12 and 13 of the study and 0 and 1 of the contents have to name the same row.
        act[12] = contents_id;
        act[13] = 1;
        QVariantList contents = new_contents();
        contents[0] = contents_id;
        contents[1] = 1;
        // Index 2 is read back below as births_num, and 17 and 18 as target_area and
        // target_area_size. The flag and its text change together, from true and "large" to false
        // and null.
        contents[2] = 4;
        contents[17] = false;
        contents[18] = QVariant(QVariant::String);
        w->events.clear();
        run(*w, [act, contents](database *db) { db->edit_act(act, contents, nullptr); });
        QCOMPARE(w->names(), (QStringList{"started", "serie_id", "edited", "finished"}));
        // Joining a NULL with || makes the whole result NULL in PostgreSQL, so COALESCE turns the
        // cleared size into visible text. The join goes through the study's stored contents key,
        // which also shows that the link survived the edit.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT c.births_num || '|' || c.target_area || '|' || COALESCE(c.target_area_size::text, '<null>') "
                                                "|| '|' || a.outgoing_diagnosis FROM acts a JOIN act_contents c ON "
                                                "(c.id, c.src) = (a.id_contents, a.src_contents) WHERE a.id = %1 AND a.src = 1").arg(key.first)),
                 QStringLiteral("4|false|<null>|Изменён"));
    }

    // Two copies filed under one study in the same second: each has a name
    // of its own, in the study's pattern.
    void copies_filed_in_one_second_have_names_of_their_own()
    {
        QTemporaryDir dir;
        QStandardItemModel media;
        QList<DataPreviewItem *> copies;
        for (int i = 0; i < 3; ++i) {
            const QString file = dir.filePath(QStringLiteral("snap%1.png").arg(i));
            QImage snap(32, 24, QImage::Format_RGB32);
            // The red part is 0, 40 and 80 for the three files, so the pictures differ in content
            // as well as in file name.
            snap.fill(QColor(40 * i, 100, 100));
            QVERIFY(snap.save(file));
            auto *copy = new DataPreviewItem(QStringLiteral("snap"), QDateTime(), media_picture, true);
            copy->file_path = file;
            // The model takes ownership of the item. The pointers kept in copies are valid only as
            // long as media exists.
            media.appendRow(copy);
            copies << copy;
        }
        const QPair<int, int> key = add(&media);
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        // In this pattern just the date and time can vary, since the study's key is fixed and
        // nothing may follow it. Three names that all match and still differ must therefore carry
        // different times, even when the saves fall in one second.
        const QRegularExpression pattern(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d_actID-1:%1$").arg(key.first));
        QSet<QString> names;
        for (const DataPreviewItem *copy : qAsConst(copies)) {
            QVERIFY2(pattern.match(copy->text()).hasMatch(), qPrintable(copy->text()));
            names << copy->text();
        }
        QCOMPARE(names.size(), 3);
        // The items and the table are checked separately: the set above covers the names written
        // back to the items, this count the names actually stored.
        QCOMPARE(count(QStringLiteral("SELECT count(DISTINCT name) FROM pictures WHERE id_act = %1").arg(key.first)), 3);
    }

    void pictures_are_filed_with_the_study_and_named_after_it()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("snap.png"));
        QImage snap(64, 48, QImage::Format_RGB32);
        snap.fill(Qt::darkCyan);
        QVERIFY(snap.save(file));
        QStandardItemModel media;
        auto *fresh = new DataPreviewItem(QStringLiteral("snap"), QDateTime(), media_picture, true);
        fresh->file_path = file;
        media.appendRow(fresh);
        auto *video = new DataPreviewItem(QStringLiteral("video"), QDateTime(), media_video, false);
        // The video arrives with a key from another study, 5:5. After the save its act_id has to
        // be -1 and not the new study's id, so the save treats it differently from the picture
        // beside it.
        video->act_id = 5;
        video->act_src = 5;
        media.appendRow(video);

        const QPair<int, int> key = add(&media);
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        const QRegularExpression name(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d_actID-1:%1$").arg(key.first));
        // The item was created as "snap". Its text, its own key and its study key are all
        // rewritten by the save, which is why they are read from the same object afterwards.
        QVERIFY2(name.match(fresh->text()).hasMatch(), qPrintable(fresh->text()));
        QCOMPARE(fresh->act_id, key.first);
        QCOMPARE(fresh->act_src, 1);
        QCOMPARE(fresh->src, 1);
        QCOMPARE(video->act_id, -1);
        // Ties the stored row to the item: the name, study key and id in the table have to equal
        // what the save wrote back. The %3 takes the picture's id, so an item given the wrong id
        // fails here.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT name || '|' || id_act || '|' || src_act || '|' || id FROM pictures WHERE src = 1")),
                 QStringLiteral("%1|%2|1|%3").arg(fresh->text()).arg(key.first).arg(fresh->id));
    }

    // A capture taken into a study while it waited in the outbox is stored
    // just before the study's save, its outbox file gone, and the window has
    // not heard of it when the doctor saves: the save finds the row the
    // capture became, by its id, not the removed file.
    void capture_stored_just_before_the_study_is_saved()
    {
        QTemporaryDir dir;
        capture_row row;
        row.capture_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.kind = media_picture;
        row.name = QStringLiteral("2026-12-14 09-00-00_001");
        // This path is only named and no file is ever written to it, so a save that tried to read
        // the picture from disk would find nothing.
        row.file_path = dir.filePath(row.capture_id + QStringLiteral(".png"));
        row.date_time = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0, 1));
        row.doctor_id = 0;
        row.doctor_src = 0;
        row.format = QStringLiteral("PNG");
        QImage shot(48, 32, QImage::Format_RGB32);
        shot.fill(Qt::darkMagenta);
        const QByteArray data = picture_encoding::encode(shot, row.format, 0);
        const QByteArray icon = picture_encoding::encode(shot, QStringLiteral("JPEG"), 0);
        QStandardItemModel media;
        auto *taken = new DataPreviewItem(row.name, row.date_time, media_picture, true);
        taken->file_path = row.file_path;
        // The capture id is the link between the window's item and the row that store_capture
        // makes. The item is given no database id here, just as if the window had not yet heard of
        // the store.
        taken->capture_id = row.capture_id;
        media.appendRow(taken);
        // Counted beforehand because the check below concerns the growth of the table, not its
        // absolute size.
        const int pictures_before = count(QStringLiteral("SELECT count(*) FROM pictures"));

        // The worker is held until both are queued: the store first, then
        // the study's save, asked for before the store's answer arrives.
        auto hold = std::make_shared<QSemaphore>();
        w->request([hold](database *) { hold->acquire(); });
        w->request([row, data, icon](database *db) { db->store_capture(row, data, icon); });
        // media is captured by reference and used on the worker, so it must outlive the request.
        // The settle() call below waits for that before the test reads the items or returns.
        w->request([&media](database *db) { db->add_act(new_act(), new_contents(), &media); });
        hold->release();
        QVERIFY(w->settle());

        QVERIFY2(!w->names().contains(QStringLiteral("failed")), qPrintable(w->names().join(QLatin1Char(' '))));
        QCOMPARE(w->of(QStringLiteral("capture_stored")).size(), 1);
        QCOMPARE(w->of(QStringLiteral("added")).size(), 1);
        const QStringList key = scalar(main_db, QStringLiteral("SELECT id || '|' || src FROM acts WHERE src = 1"))
                                    .split(QLatin1Char('|'));
        QCOMPARE(key.size(), 2);
        QCOMPARE(taken->act_id, key.at(0).toInt());
        // The capture's own row, and the study's copy of it, with its pixels.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), pictures_before + 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE id_act = %1 AND src_act = 1").arg(key.at(0))),
                 1);
        // After the save the item has to refer to the study's copy, not to the capture's own row.
        QCOMPARE(scalar(main_db, QStringLiteral("SELECT id FROM pictures WHERE id_act = %1").arg(key.at(0))).toInt(),
                 taken->id);
        QImage copy;
        // The picture column is binary while scalar() gives text, so the bytes travel as hex and
        // are decoded here.
        QVERIFY(copy.loadFromData(QByteArray::fromHex(
            scalar(main_db, QStringLiteral("SELECT encode(p_1, 'hex') FROM pictures WHERE id_act = %1").arg(key.at(0)))
                .toLatin1())));
        const QColor copied = copy.pixelColor(5, 5);
        // Qt::darkMagenta is red 128, green 0, blue 128. A margin of 8 on each channel allows for
        // small shifts from lossy encoding and still tells this colour from any other used in
        // these tests.
        QVERIFY2(qAbs(copied.red() - 128) < 8 && copied.green() < 8 && qAbs(copied.blue() - 128) < 8,
                 qPrintable(copied.name()));
    }

    void a_picture_that_cannot_be_stored_leaves_no_study()
    {
        // Makes every insert into pictures fail with a known message, so the error arises inside
        // the save while the study itself is valid.
        QVERIFY(refuse_pictures(QStringLiteral("BEFORE INSERT"), QStringLiteral("true")));
        const int contents_before = count(QStringLiteral("SELECT count(*) FROM act_contents"));
        QTemporaryDir dir;
        QImage snap(16, 16, QImage::Format_RGB32);
        snap.fill(Qt::darkCyan);
        QVERIFY(snap.save(dir.filePath(QStringLiteral("snap.png"))));
        QStandardItemModel media;
        auto *fresh = new DataPreviewItem(QStringLiteral("snap"), QDateTime(), media_picture, true);
        fresh->file_path = dir.filePath(QStringLiteral("snap.png"));
        media.appendRow(fresh);
        run(*w, [&media](database *db) { db->add_act(new_act(), new_contents(), &media); });
        QCOMPARE(w->names(), (QStringList{"started", "failed", "finished"}));
        QVERIFY(w->of(QStringLiteral("failed")).first().at(1).toString().contains(QStringLiteral("picture refused by test")));
        // Compared with the earlier count and not with zero, because the table may hold rows that
        // do not belong to this test. An unchanged count shows that the contents row was undone
        // together with the study.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM act_contents")), contents_before);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 0);
        // The item in the window must not keep a name or study key from a save that was undone.
        QCOMPARE(fresh->text(), QStringLiteral("snap"));
        QCOMPARE(fresh->act_id, -1);
    }

    // Rows for the test of the same name without _data. Each one is written to a file called
    // imported.jpg whatever its bytes are, which is how a PNG comes to stand under a .jpg name.
    void a_hostile_imported_file_leaves_no_study_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Decoded at four bytes a pixel, 30000 x 30000 would need 3.6 billion bytes, so the
        // refusal has to come from the size claimed in the header, before any pixels are unpacked.
        QTest::newRow("png under .jpg claiming 30000 x 30000") << hostile::png_claiming(30000, 30000)
                                                               << QStringLiteral("слишком велико");
        QTest::newRow("jpeg claiming 30000 x 30000") << hostile::jpeg_claiming(30000, 30000)
                                                     << QStringLiteral("слишком велико");
        // A null reason is contained in any message, so for this row and the two after it the test
        // asks only that the file is named, not why it was refused.
        QTest::newRow("zero bytes") << QByteArray() << QString();
        QTest::newRow("text named .jpg") << hostile::text_file() << QString();
        QTest::newRow("jpeg cut short") << hostile::truncated_jpeg(640, 480) << QString();
    }

    // An imported file is read header first: a refused one is named in the
    // message and the study, with the pictures before it, is not filed.
    void a_hostile_imported_file_leaves_no_study()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const int contents_before = count(QStringLiteral("SELECT count(*) FROM act_contents"));
        const int pictures_before = count(QStringLiteral("SELECT count(*) FROM pictures"));
        QTemporaryDir dir;
        QImage snap(16, 16, QImage::Format_RGB32);
        snap.fill(Qt::darkCyan);
        QVERIFY(snap.save(dir.filePath(QStringLiteral("good.png"))));
        const QString hostile_file = dir.filePath(QStringLiteral("imported.jpg"));
        QVERIFY(hostile::write(hostile_file, bytes));
        QStandardItemModel media;
        // The order matters: the good picture comes first, so the save has already dealt with it
        // when it reaches the refused one. The unchanged picture count at the end shows that it
        // was not left behind.
        for (const QString &name : {QStringLiteral("good.png"), QStringLiteral("imported.jpg")}) {
            auto *fresh = new DataPreviewItem(name, QDateTime(), media_picture, true);
            fresh->file_path = dir.filePath(name);
            media.appendRow(fresh);
        }
        run(*w, [&media](database *db) { db->add_act(new_act(), new_contents(), &media); });
        QCOMPARE(w->names(), (QStringList{"started", "failed", "finished"}));
        const QString message = w->of(QStringLiteral("failed")).first().at(1).toString();
        // The message shows the path with the platform's own separators, so the expected path is
        // converted in the same way before the search.
        QVERIFY2(message.contains(QDir::toNativeSeparators(hostile_file)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM act_contents")), contents_before);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 1")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures")), pictures_before);
    }

    void deleting_a_study_takes_its_rows_along()
    {
        QTemporaryDir dir;
        QImage snap(32, 32, QImage::Format_RGB32);
        snap.fill(Qt::red);
        QVERIFY(snap.save(dir.filePath(QStringLiteral("a.png"))));
        QStandardItemModel media;
        for (int i = 0; i < 2; ++i) {
            auto *fresh = new DataPreviewItem(QStringLiteral("p"), QDateTime(), media_picture, true);
            fresh->file_path = dir.filePath(QStringLiteral("a.png"));
            media.appendRow(fresh);
        }
        // The study to delete is added first and the other afterwards. As add() returns the newest
        // key, each call gives the key of its own study.
        const QPair<int, int> doomed = add(&media);
        const QPair<int, int> kept = add();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE id_act = %1 AND src_act = 1").arg(doomed.first)), 2);
        // Looked up before the deletion, because delete_act needs the contents key and the row
        // that holds it is about to disappear.
        const int contents_id = scalar(main_db, QStringLiteral("SELECT id_contents FROM acts WHERE id = %1 AND src = 1").arg(doomed.first)).toInt();
        w->events.clear();
        run(*w, [doomed, contents_id](database *db) { db->delete_act(doomed.first, doomed.second, contents_id, 1); });
        // Here the answer follows "finished", whereas adding and editing report their success
        // before it.
        QCOMPARE(w->names(), (QStringList{"started", "finished", "deleted"}));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE id = %1 AND src = 1").arg(doomed.first)), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM act_contents WHERE id = %1 AND src = 1").arg(contents_id)), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM pictures WHERE id_act = %1 AND src_act = 1").arg(doomed.first)), 0);
        // The remaining checks guard against deleting too much: the second study and the built-in
        // one with src 0 must both still be there.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE id = %1 AND src = 1").arg(kept.first)), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM acts WHERE src = 0")), 1);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it. Without
// that include the meta-object code required by Q_OBJECT would be missing and the program would
// not link.
QTEST_MAIN(TestDatabaseStudies)
#include "test_database_studies.moc"
