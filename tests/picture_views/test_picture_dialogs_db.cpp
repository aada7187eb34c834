// The photo preview and the picture editor wired to the database worker in
// its own thread, as the main window wires them, against the cluster: the
// gallery may drop the picture a dialog is fetching (the picture is deleted,
// the list reloaded) while the worker still has the request.

#include "../data_pictures/media_test_support.h"

#include "add_description.h"
#include "data_preview_item.h"
#include "elided_label.h"
#include "filter_photo.h"
#include "hostile_pictures.h"
#include "preview.h"
#include "recording_presenter.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace media_test;

namespace {

// A dialog of either kind, wired to the worker as the main window wires it.
struct wired_dialog
{
    std::unique_ptr<QDialog> dialog;
    std::function<void(DataPreviewItem *)> open;

    QImage shown() const
    {
        const QList<QGraphicsItem *> items =
            dialog->findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->scene()->items();
        auto *pixmap = items.size() == 1 ? dynamic_cast<QGraphicsPixmapItem *>(items.first()) : nullptr;
        return pixmap ? pixmap->pixmap().toImage() : QImage();
    }
    QString caption() const { return dialog->findChild<ElidedLabel *>(QStringLiteral("labelImageName"))->text(); }
};

template <typename Dialog> wired_dialog wire(Dialog *dialog, database *worker, std::function<void(DataPreviewItem *)> open)
{
    wired_dialog d{std::unique_ptr<QDialog>(dialog), std::move(open)};
    bool ok = bool(QObject::connect(dialog, &Dialog::getting_img, worker, &database::get_img));
    ok &= bool(QObject::connect(worker, &database::img_got, dialog, &Dialog::on_get_img_res));
    check_connected(ok, Q_FUNC_INFO);
    return d;
}

wired_dialog make_dialog(const QString &kind, database *worker)
{
    if (kind == QLatin1String("preview")) {
        auto *preview = new Preview;
        return wire(preview, worker, [preview](DataPreviewItem *item) { preview->show_Image(item); });
    }
    auto *editor = new filter_photo;
    return wire(editor, worker, [editor](DataPreviewItem *item) { editor->open_item(item); });
}

} // namespace

class TestPictureDialogsDb : public QObject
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
        current_image_format = 1; // PNG: the picture comes back as stored
    }

    void cleanupTestCase() { w.reset(); }

    void picture_fetched_while_the_gallery_changes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("preview, picture removed meanwhile") << "preview" << true;
        QTest::newRow("picture editor, picture removed meanwhile") << "filter" << true;
        QTest::newRow("preview, picture kept") << "preview" << false;
        QTest::newRow("picture editor, picture kept") << "filter" << false;
    }

    void picture_fetched_while_the_gallery_changes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QVERIFY(clean_tables(false));
        // A picture stored as the camera page stores it; the gallery's item for it.
        DataPreviewItem *gallery_item = store_gallery_picture(*w, Qt::magenta, QString());
        QVERIFY(gallery_item);

        wired_dialog d = make_dialog(kind, w->db);
        // The worker is busy with an earlier request while the dialog asks.
        QSemaphore busy;
        w->request([&busy](database *) { busy.acquire(); });
        d.open(gallery_item);
        // The gallery reloads meanwhile: its item for the picture is gone.
        if (removed)
            delete gallery_item;
        busy.release();
        QVERIFY(w->settle());

        // The picture asked for is shown, under its name.
        QTRY_COMPARE(d.shown().convertToFormat(QImage::Format_RGB32), filled(Qt::magenta));
        QCOMPARE(d.caption(), QStringLiteral("кольпоскопия"));
        if (removed)
            return;
        // What the worker learnt of the picture reaches the gallery's item.
        QCOMPARE(QString::number(gallery_item->stored_size),
                 scalar(main_db, QStringLiteral("SELECT length(p_1) FROM pictures WHERE id = %1 AND src = %2")
                                     .arg(gallery_item->id)
                                     .arg(gallery_item->src)));
        delete gallery_item;
    }

    // A stored row that is no whole picture (a BMP holding 8 of its 256
    // rows): the editor shows the "no image" picture in its place, and its
    // "add" puts nothing made of it into the gallery, with a word.
    void editor_adds_nothing_made_of_an_unread_picture()
    {
        QVERIFY(clean_tables(false));
        const QByteArray cut = hostile::bmp_claiming(256, 256, 8 * 256 * 3);
        QVERIFY(test_pg::exec(main_db, {QStringLiteral("INSERT INTO pictures (id, src, date_time, name, p_1, parts_count, "
                                                       "icon) VALUES (5, 1, '2026-12-13 10:00', 'damaged', "
                                                       "decode('%1', 'hex'), 1, decode('%1', 'hex'))")
                                            .arg(QString::fromLatin1(cut.toHex()))}));
        RecordingPresenter presenter;
        wired_dialog d = make_dialog(QStringLiteral("filter"), w->db);
        auto *editor = static_cast<filter_photo *>(d.dialog.get());
        DataPreviewItem item(QStringLiteral("damaged"), QDateTime::currentDateTime(), media_picture, false);
        item.id = 5;
        item.src = 1;
        item.stored_in_db = true;
        d.open(&item);
        QVERIFY(w->settle());
        QTRY_COMPARE(d.shown(), QImage(QStringLiteral(":/icons/icons/no_image.jpeg")).convertToFormat(d.shown().format()));

        QSignalSpy added(editor, &filter_photo::send_img_to_add);
        auto *add = editor->findChild<QToolButton *>(QStringLiteral("buttonAddImageToGallery"));
        QVERIFY(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(added.count(), 0);
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY2(presenter.messages.first().text.contains(QStringLiteral("«damaged»")),
                 qPrintable(presenter.messages.first().text));
    }

    void description_read_or_saved_while_the_gallery_changes_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("removed");
        QTest::newRow("read, picture removed meanwhile") << false << true;
        QTest::newRow("save, picture removed meanwhile") << true << true;
        QTest::newRow("read, picture kept") << false << false;
        QTest::newRow("save, picture kept") << true << false;
    }

    void description_read_or_saved_while_the_gallery_changes()
    {
        QFETCH(bool, saving);
        QFETCH(bool, removed);
        QVERIFY(clean_tables(false));
        DataPreviewItem *gallery_item = store_gallery_picture(*w, Qt::magenta, QStringLiteral("Зона трансформации"));
        QVERIFY(gallery_item);
        const QString where = QStringLiteral("id = %1 AND src = %2").arg(gallery_item->id).arg(gallery_item->src);

        add_description dialog;
        bool ok = bool(connect(&dialog, &add_description::getting_imgs_description, w->db, &database::get_imgs_description));
        ok &= bool(connect(w->db, &database::imgs_description_got, &dialog, &add_description::on_imgs_description_got));
        ok &= bool(connect(&dialog, &add_description::updating_imgs_description, w->db, &database::update_imgs_description));
        ok &= bool(connect(w->db, &database::imgs_description_updated, &dialog, &add_description::on_imgs_description_updated));
        QVERIFY(ok);
        auto *edit = dialog.findChild<QTextEdit *>(QStringLiteral("editDescriptionNote"));
        if (saving) {
            dialog.show_description(gallery_item);
            QVERIFY(w->settle());
            QTRY_COMPARE(edit->toPlainText(), QStringLiteral("Зона трансформации"));
            dialog.show();
            edit->setPlainText(QStringLiteral("Эктопия"));
        }
        // The worker is busy with an earlier request while the dialog asks.
        QSemaphore busy;
        w->request([&busy](database *) { busy.acquire(); });
        if (saving)
            dialog.findChild<QPushButton *>(QStringLiteral("buttonAddDescription"))->click();
        else
            dialog.show_description(gallery_item);
        // The gallery reloads meanwhile: its item for the picture is gone.
        if (removed)
            delete gallery_item;
        busy.release();
        QVERIFY(w->settle());

        if (saving) {
            // Saved for the picture asked for, and the dialog closes.
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(scalar(main_db, QStringLiteral("SELECT description FROM pictures WHERE ") + where),
                     QStringLiteral("Эктопия"));
        } else {
            QTRY_COMPARE(edit->toPlainText(), QStringLiteral("Зона трансформации"));
        }
        if (!removed)
            delete gallery_item;
    }
};

QTEST_MAIN(TestPictureDialogsDb)
#include "test_picture_dialogs_db.moc"
