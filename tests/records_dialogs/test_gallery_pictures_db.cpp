// The study window and the atlas record editor show a gallery picture stored
// in the database, wired to the worker in its own thread as the main window
// wires them, against the cluster: the gallery may drop the picture (it is
// deleted, the list reloaded) while the worker still has the request.

#include "../data_pictures/media_test_support.h"

#include "add_act.h"
#include "add_atlas_record.h"
#include "data_preview_item.h"
#include "hostile_pictures.h"
#include "recording_presenter.h"
#include "thumbnails.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

using namespace media_test;

namespace {

template <typename T> T *child(QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

// The colour in the middle of what a view or label shows.
QColor middle(const QImage &shown)
{
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

} // namespace

class TestGalleryPicturesDb : public QObject
{
    Q_OBJECT

    std::unique_ptr<worker_harness::Worker> w;
    QStandardItemModel gallery;

    // A picture stored with its description as the camera page stores it,
    // and the gallery's item for it.
    DataPreviewItem *add_gallery_picture()
    {
        DataPreviewItem *item = store_gallery_picture(*w, Qt::magenta, QStringLiteral("Зона трансформации"));
        if (item)
            gallery.appendRow(item);
        return item;
    }

    // Holds the worker busy while `ask` makes the dialog ask (the request
    // shows in `asked`); the gallery then drops its item, or keeps it; then
    // the worker goes on.
    void ask_while_busy(QSignalSpy &asked, std::function<void()> ask, bool removed)
    {
        QSemaphore busy;
        w->request([&busy](database *) { busy.acquire(); });
        ask();
        QTRY_VERIFY_WITH_TIMEOUT(asked.count() >= 1, 10000);
        if (removed)
            gallery.removeRow(0);
        busy.release();
        QVERIFY(w->settle());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        REQUIRE_TEST_PG();
        w = start_worker();
        QVERIFY(w->db->is_connected());
        current_image_format = 1; // PNG: the picture comes back as stored
    }

    void cleanupTestCase() { w.reset(); }

    void init()
    {
        QVERIFY(clean_tables(false));
        gallery.clear();
    }

    void gallery_picture_dropped_or_kept_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("picture removed meanwhile") << true;
        QTest::newRow("picture kept") << false;
    }

    void study_window_shows_a_gallery_picture_data() { gallery_picture_dropped_or_kept_data(); }

    void study_window_shows_a_gallery_picture()
    {
        QFETCH(bool, removed);
        DataPreviewItem *item = add_gallery_picture();
        QVERIFY(item);
        add_act window;
        bool ok = bool(connect(&window, &add_act::getting_img, w->db, &database::get_img));
        ok &= bool(connect(w->db, &database::img_got, &window, &add_act::on_get_img_res));
        ok &= bool(connect(&window, &add_act::getting_description_img, w->db, &database::get_imgs_description));
        ok &= bool(connect(w->db, &database::imgs_description_got, &window, &add_act::on_get_description_image));
        QVERIFY(ok);
        window.set_recent_media_source(&gallery);
        QSignalSpy asked(&window, &add_act::getting_img);
        auto *list = child<QTreeView>(window, "treeGalleryMedia");
        ask_while_busy(asked, [list] { list->setCurrentIndex(list->model()->index(0, 0)); }, removed);

        // The picture asked for is shown with its name and description.
        auto *label = child<QLabel>(window, "labelActImage");
        QTRY_COMPARE(middle(label->pixmap(Qt::ReturnByValue).toImage()), QColor(Qt::magenta));
        QCOMPARE(child<QTextEdit>(window, "editDescriptionActImage")->toPlainText(), QStringLiteral("Зона трансформации"));
        if (removed)
            return;
        QCOMPARE(child<QLabel>(window, "labelActImageName")->text(), QStringLiteral("кольпоскопия"));
        // What the worker learnt of the picture reaches the gallery's item.
        QVERIFY(item->stored_size > 0);
    }

    void atlas_editor_shows_a_gallery_picture_data() { gallery_picture_dropped_or_kept_data(); }

    void atlas_editor_shows_a_gallery_picture()
    {
        QFETCH(bool, removed);
        DataPreviewItem *item = add_gallery_picture();
        QVERIFY(item);
        QStandardItemModel patient;
        add_atlas_record editor;
        bool ok = bool(connect(&editor, &add_atlas_record::getting_img, w->db, &database::get_img));
        ok &= bool(connect(w->db, &database::img_got, &editor, &add_atlas_record::on_get_img_res));
        QVERIFY(ok);
        editor.set_recent_media_source(&gallery);
        editor.set_patient_media_source(&patient);
        editor.prepare_add_form(false);
        editor.show();
        QSignalSpy asked(&editor, &add_atlas_record::getting_img);
        ask_while_busy(asked, [&editor] { editor.on_action_addImageFromGallery_triggered(); }, removed);

        auto *view = child<QGraphicsView>(editor, "viewImage");
        const auto shown = [view] {
            const QList<QGraphicsItem *> items = view->scene()->items();
            auto *pixmap = items.size() == 1 ? dynamic_cast<QGraphicsPixmapItem *>(items.first()) : nullptr;
            return pixmap ? pixmap->pixmap().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), filled(Qt::magenta), 10000);
        if (!removed)
            QVERIFY(item->stored_size > 0);
    }

    void atlas_editor_shows_the_newest_choice_data()
    {
        QTest::addColumn<bool>("file_entry_last");
        QTest::newRow("stored picture, then a file entry") << true;
        QTest::newRow("file entry, then a stored picture") << false;
    }

    // The list holds a stored picture and an imported file not yet stored;
    // the doctor picks one and then the other while the worker is still
    // busy with the stored picture's request. The fetch keeps its buffers
    // until its own answer, and the picture shown is the newest choice's.
    void atlas_editor_shows_the_newest_choice()
    {
        QFETCH(bool, file_entry_last);
        DataPreviewItem *stored = add_gallery_picture();
        QVERIFY(stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("imported.png"));
        QVERIFY(filled(Qt::cyan).save(path, "PNG"));
        auto *imported = new DataPreviewItem(QStringLiteral("из файла"), QDateTime::currentDateTime(), media_picture, true);
        imported->file_path = path;
        imported->setData(QIcon(QPixmap::fromImage(filled(Qt::cyan))), Qt::DecorationRole);
        gallery.appendRow(imported);

        QStandardItemModel patient;
        add_atlas_record editor;
        bool ok = bool(connect(&editor, &add_atlas_record::getting_img, w->db, &database::get_img));
        ok &= bool(connect(w->db, &database::img_got, &editor, &add_atlas_record::on_get_img_res));
        QVERIFY(ok);
        editor.set_recent_media_source(&gallery);
        editor.set_patient_media_source(&patient);
        editor.prepare_add_form(false);
        auto *list = child<QTreeView>(editor, "treeGalleryMedia");
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(list->model());
        QVERIFY(proxy);
        const auto choose = [list, proxy](DataPreviewItem *item) {
            const QModelIndex row = proxy->mapFromSource(item->index());
            QVERIFY(row.isValid());
            list->setCurrentIndex(row);
        };

        QSemaphore busy;
        w->request([&busy](database *) { busy.acquire(); });
        // Hidden, the editor picks the list's last row by itself at once.
        editor.on_action_addImageFromGallery_triggered();
        QTRY_VERIFY(list->currentIndex().isValid());
        if (file_entry_last) {
            choose(stored);
            choose(imported);
        } else {
            choose(imported);
            choose(stored);
        }
        busy.release();
        QVERIFY(w->settle());

        auto *view = child<QGraphicsView>(editor, "viewImage");
        const auto shown = [view] {
            const QList<QGraphicsItem *> items = view->scene()->items();
            auto *pixmap = items.size() == 1 ? dynamic_cast<QGraphicsPixmapItem *>(items.first()) : nullptr;
            return pixmap ? middle(pixmap->pixmap().toImage()) : QColor();
        };
        const QColor newest = file_entry_last ? QColor(Qt::cyan) : QColor(Qt::magenta);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), newest, 10000);
        // Every answer is in: nothing changes the picture any more.
        QTest::qWait(50);
        QCOMPARE(shown(), newest);
    }

    // An imported file in the list is read under the pixel bound: a header
    // claiming a huge picture is refused, not decoded.
    void atlas_editor_refuses_an_oversized_file_entry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(hostile::write(path, hostile::png_claiming(11000, 11000)));
        auto *imported = new DataPreviewItem(QStringLiteral("из файла"), QDateTime::currentDateTime(), media_picture, true);
        imported->file_path = path;
        imported->setData(QIcon(QPixmap::fromImage(filled(Qt::gray))), Qt::DecorationRole);
        gallery.appendRow(imported);

        QStandardItemModel patient;
        add_atlas_record editor;
        editor.set_recent_media_source(&gallery);
        editor.set_patient_media_source(&patient);
        editor.prepare_add_form(false);
        editor.on_action_addImageFromGallery_triggered();
        auto *view = child<QGraphicsView>(editor, "viewImage");
        const auto shown_size = [view] {
            const QList<QGraphicsItem *> items = view->scene()->items();
            auto *pixmap = items.size() == 1 ? dynamic_cast<QGraphicsPixmapItem *>(items.first()) : nullptr;
            return pixmap ? pixmap->pixmap().size() : QSize();
        };
        QTRY_VERIFY(shown_size().isValid());
        QCOMPARE(shown_size(), no_image_picture().size());
    }

    // A stored row that is no whole picture (a BMP holding 8 of its 256
    // rows) shows the "no image" picture; no atlas record is made of it.
    void atlas_editor_makes_no_record_of_an_unread_picture()
    {
        const QByteArray cut = hostile::bmp_claiming(256, 256, 8 * 256 * 3);
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, "
                                                       "icon) VALUES (5, 1, '2026-12-13 10:00', 'damaged', "
                                                       "decode('%1', 'hex'), 1, decode('%1', 'hex'))")
                                            .arg(QString::fromLatin1(cut.toHex()))}));
        auto *damaged = new DataPreviewItem(QStringLiteral("damaged"), QDateTime::currentDateTime(), media_picture, false);
        damaged->id = 5;
        damaged->src = 1;
        damaged->stored_in_db = true;
        damaged->setData(QIcon(QPixmap::fromImage(filled(Qt::gray))), Qt::DecorationRole);
        gallery.appendRow(damaged);

        RecordingPresenter presenter;
        QStandardItemModel patient;
        add_atlas_record editor;
        bool ok = bool(connect(&editor, &add_atlas_record::getting_img, w->db, &database::get_img));
        ok &= bool(connect(w->db, &database::img_got, &editor, &add_atlas_record::on_get_img_res));
        QVERIFY(ok);
        editor.set_recent_media_source(&gallery);
        editor.set_patient_media_source(&patient);
        editor.prepare_add_form(false);
        editor.show();
        QSignalSpy asked(&editor, &add_atlas_record::getting_img);
        editor.on_action_addImageFromGallery_triggered();
        QTRY_VERIFY_WITH_TIMEOUT(asked.count() >= 1, 10000);
        QVERIFY(w->settle());
        auto *view = child<QGraphicsView>(editor, "viewImage");
        const auto shown = [view] {
            const QList<QGraphicsItem *> items = view->scene()->items();
            auto *pixmap = items.size() == 1 ? dynamic_cast<QGraphicsPixmapItem *>(items.first()) : nullptr;
            return pixmap ? pixmap->pixmap().toImage() : QImage();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown().size(), no_image_picture().size(), 10000);

        child<QLineEdit>(editor, "editDiagnosis")->setText(QStringLiteral("Эрозия"));
        QSignalSpy adding(&editor, &add_atlas_record::adding_atlas_record);
        QTest::mouseClick(child<QPushButton>(editor, "buttonAddRecord"), Qt::LeftButton);
        QCOMPARE(adding.count(), 0);
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY2(presenter.messages.first().text.contains(QStringLiteral("не прочитано")),
                 qPrintable(presenter.messages.first().text));
    }
};

QTEST_MAIN(TestGalleryPicturesDb)
#include "test_gallery_pictures_db.moc"
