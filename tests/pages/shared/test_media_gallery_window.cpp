// The gallery's window of entries on its own, without a worker: filing a
// stored picture or video past the window lets the oldest stored ones go, as
// a refill would bring only the newest, while what is not stored yet and
// what a view shows stay, and a series whose last picture goes takes its
// root along. A refill the server was away for is asked again when it is
// back.

#include "media_gallery.h"

#include "data_preview_item.h"
#include "database.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

DataPreviewItem *stored_picture(int id, int serie_id = -1)
{
    auto *item = new DataPreviewItem(QStringLiteral("picture-%1").arg(id), QDateTime::currentDateTime(),
                                     media_picture, false);
    item->id = id;
    item->src = 0;
    item->serie_id = serie_id;
    item->stored_in_db = true;
    item->setImage(QImage(8, 8, QImage::Format_RGB32));
    return item;
}

DataPreviewItem *backup_picture(const QString &name)
{
    auto *item = new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true);
    item->stored_in_db = false;
    item->capture_id = QStringLiteral("00000000-0000-0000-0000-%1").arg(qHash(name), 12, 16, QLatin1Char('0'));
    item->file_path = QStringLiteral("/nowhere/%1.jpg").arg(name);
    item->setImage(QImage(8, 8, QImage::Format_RGB32));
    return item;
}

DataPreviewItem *stored_video(int id)
{
    auto *item = new DataPreviewItem(QStringLiteral("video-%1").arg(id), QDateTime::currentDateTime(), media_video,
                                     false);
    item->id = id;
    item->file_path = QStringLiteral("/nowhere/video-%1.mp4").arg(id);
    return item;
}

// Every picture of the model (series opened), by kind.
struct counted
{
    QList<int> stored_ids;
    QStringList unstored;
    int videos = 0;
    int roots = 0;
};

counted count(QStandardItemModel *model)
{
    counted c;
    const auto take = [&c](const DataPreviewItem *item) {
        if (item->item_type == media_video)
            ++c.videos;
        else if (item->stored_in_db)
            c.stored_ids << item->id;
        else
            c.unstored << item->text();
    };
    for (int row = 0; row < model->rowCount(); ++row) {
        auto *top = dynamic_cast<DataPreviewItem *>(model->item(row));
        if (top->item_type != media_serie) {
            take(top);
            continue;
        }
        ++c.roots;
        for (int k = 0; k < top->rowCount(); ++k)
            take(dynamic_cast<DataPreviewItem *>(top->child(k)));
    }
    std::sort(c.stored_ids.begin(), c.stored_ids.end());
    return c;
}

} // namespace

class TestMediaGalleryWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        gallery = std::make_unique<MediaGallery>();
        gallery->create_models();
        gallery->set_window(3, 2);
    }
    void cleanup() { gallery.reset(); }

    void the_refill_asks_for_the_window()
    {
        QSignalSpy asked(gallery.get(), &MediaGallery::filling_recent_media_data);
        gallery->update_media_data();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(1).toInt(), 3);
        QCOMPARE(asked.at(0).at(2).toInt(), 2);
    }

    // Single pictures and series mixed; backups filed between them.
    void stored_pictures_never_exceed_the_window()
    {
        QStandardItemModel *model = gallery->recent_media_model();
        gallery->add_item_to_media_model(backup_picture(QStringLiteral("early")));
        QPointer<DataPreviewItem> oldest = stored_picture(1, 7);
        gallery->add_item_to_media_model(oldest);
        gallery->add_item_to_media_model(stored_picture(2, 7));
        for (int id = 3; id <= 12; ++id) {
            gallery->add_item_to_media_model(id == 6 ? backup_picture(QStringLiteral("late")) : stored_picture(id));
            QVERIFY2(count(model).stored_ids.size() <= 3, qPrintable(QString::number(id)));
        }
        const counted c = count(model);
        QCOMPARE(c.stored_ids, (QList<int>{10, 11, 12}));
        QCOMPARE(c.unstored, (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
        // The series left whole: its root went with its last picture, and a
        // new picture of that series files under a new root.
        QVERIFY(!oldest);
        QCOMPARE(c.roots, 0);
        QVERIFY(!gallery->series_roots().contains(7));
        gallery->add_item_to_media_model(stored_picture(13, 7));
        QCOMPARE(count(model).roots, 1);
        QCOMPARE(count(model).stored_ids, (QList<int>{11, 12, 13}));
    }

    // What the photo page or a comparison list shows stays, whether a
    // picture or a series; the next oldest leaves in its place.
    void the_shown_entry_stays_data()
    {
        QTest::addColumn<bool>("series");
        QTest::newRow("picture") << false;
        QTest::newRow("series") << true;
    }
    void the_shown_entry_stays()
    {
        QFETCH(bool, series);
        QStandardItemModel *model = gallery->recent_media_model();
        gallery->add_item_to_media_model(stored_picture(1, series ? 4 : -1));
        gallery->add_item_to_media_model(stored_picture(2, series ? 4 : -1));
        gallery->current_item = series ? gallery->series_roots().value(4).data()
                                       : dynamic_cast<DataPreviewItem *>(model->item(0));
        for (int id = 3; id <= 10; ++id)
            gallery->add_item_to_media_model(stored_picture(id));
        QVERIFY(gallery->current_item);
        QCOMPARE(count(model).stored_ids, series ? (QList<int>{1, 2, 10}) : (QList<int>{1, 9, 10}));
        // Once the doctor moves on it leaves with the next filing.
        gallery->current_item = nullptr;
        gallery->add_item_to_media_model(stored_picture(11));
        QCOMPARE(count(model).stored_ids, series ? (QList<int>{2, 10, 11}) : (QList<int>{9, 10, 11}));
    }

    void videos_keep_their_own_window()
    {
        QStandardItemModel *model = gallery->recent_media_model();
        gallery->add_item_to_media_model(stored_picture(1));
        for (int id = 1; id <= 6; ++id)
            gallery->add_item_to_media_model(stored_video(id));
        QCOMPARE(count(model).videos, 2);
        QCOMPARE(count(model).stored_ids, QList<int>{1});
        QCOMPARE(dynamic_cast<DataPreviewItem *>(model->item(1))->id, 5);
        QCOMPARE(dynamic_cast<DataPreviewItem *>(model->item(2))->id, 6);
    }

    // A refill while the server is away brings no rows: the gallery shows
    // only what the database does not hold until it is refilled. It is asked
    // again once the worker is connected again, and only then.
    void a_failed_refill_is_asked_again_when_the_server_is_back()
    {
        // A worker that is never started: only its news of the connection
        // and its answers, given by the test, reach the gallery.
        database worker;
        gallery->connect_database(&worker);
        QObject::disconnect(gallery.get(), &MediaGallery::filling_recent_media_data, &worker, nullptr);
        QObject answers;
        QVERIFY(connect(gallery.get(), &MediaGallery::filling_recent_media_data, &answers, [] {}));
        QSignalSpy asked(gallery.get(), &MediaGallery::filling_recent_media_data);
        QStandardItemModel *model = gallery->recent_media_model();
        gallery->add_item_to_media_model(stored_picture(1));
        gallery->add_item_to_media_model(backup_picture(QStringLiteral("kept")));

        // The fill fails: the worker sends no rows and no answer.
        gallery->update_media_data();
        QCOMPARE(asked.size(), 1);
        QTRY_VERIFY(!gallery->is_refilling());
        QCOMPARE(count(model).stored_ids, QList<int>{});
        QCOMPARE(count(model).unstored, QStringList{QStringLiteral("kept")});

        // Back: the gallery is refilled, and this time the worker answers.
        emit worker.connection_restored();
        QCOMPARE(asked.size(), 2);
        model->appendRow(stored_picture(1));
        emit worker.recent_media_data_filled();
        QTRY_VERIFY(!gallery->is_refilling());
        QCOMPARE(count(model).stored_ids, QList<int>{1});
        QCOMPARE(count(model).unstored, QStringList{QStringLiteral("kept")});

        // A later return finds the gallery whole: nothing is asked.
        emit worker.connection_restored();
        QCOMPARE(asked.size(), 2);
    }

private:
    std::unique_ptr<MediaGallery> gallery;
};

QTEST_MAIN(TestMediaGalleryWindow)
#include "test_media_gallery_window.moc"
