// The photo page on its own, on a bare host of the main window's form, its
// picture requests going to a recorder instead of the worker: a picture
// whose fetch failed (the server away) is asked again when the doctor clicks
// it once more, and shown once the server answers. A video is handed to the
// desktop's opener, and the doctor is told when no program took it.
#include "page_widgets.h"
#include "photo_page.h"
#include "ui_mainwindow.h"

#include "data_preview_item.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "hold_repeat.h"
#include "image_viewer_pane.h"
#include "media_gallery.h"
#include "ordered_worker.h"
#include "picture_requests.h"
#include "picture_route.h"
#include "recording_presenter.h"
#include "save_delete_progress_widget.h"

#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUuid>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

DataPreviewItem *stored_picture(int id)
{
    auto *item = new DataPreviewItem(QStringLiteral("снимок %1").arg(id), QDateTime::currentDateTime(),
                                     media_picture, false);
    item->id = id;
    item->src = 0;
    item->stored_in_db = true;
    item->setImage(QImage(8, 8, QImage::Format_RGB32));
    // The worker gives every stored entry its icon; the list shows no entry
    // without one.
    QPixmap icon(8, 8);
    icon.fill(Qt::gray);
    item->setData(QIcon(icon), Qt::DecorationRole);
    return item;
}

// A capture the outbox holds, filed as the gallery files it: its picture
// a file of the outbox folder.
capture_row waiting_capture(MediaGallery &gallery, const QString &folder, const QString &name,
                            const QColor &colour = Qt::darkGreen, int serie = -1)
{
    capture_row row;
    row.capture_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.kind = media_picture;
    row.name = name;
    row.date_time = QDateTime::currentDateTime();
    row.serie_id = serie;
    row.file_path = QDir(folder).filePath(row.capture_id + QStringLiteral(".png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    if (!picture.save(row.file_path))
        return capture_row();
    gallery.file_capture(row, picture.scaled(16, 12));
    return row;
}

QColor middle(const QImage &picture)
{
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

} // namespace

class TestPhotoPage : public QObject
{
    Q_OBJECT

    // What the page asked of the worker: the item's copy and the buffer the
    // answer is read into.
    struct asked
    {
        DataPreviewItem *copy;
        QImage *buffer;
    };

    std::unique_ptr<QWidget> host;
    Ui::MainWindow form;
    std::unique_ptr<MediaGallery> gallery;
    std::unique_ptr<PictureRequests> requests;
    // As the window routes them: the station's disk, or the worker (here:
    // what the test answers).
    std::unique_ptr<OrderedWorker> disk_reader;
    std::unique_ptr<PictureRoute> route;
    HoldRepeat hold;
    PhotoPage *page = nullptr;
    QList<asked> asks;
    QList<asked> folder_asks;
    // Every target the page asked the worker for, in order.
    QList<database::TargetName> asked_targets;

    QTreeView *tree() const { return form.treeGalleryMultimedia; }

    void click_row(const QModelIndex &index)
    {
        tree()->scrollTo(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
    }

private slots:
    void init()
    {
        host = std::make_unique<QWidget>();
        form.setupUi(host.get());
        gallery = std::make_unique<MediaGallery>();
        gallery->create_models();
        asks.clear();
        folder_asks.clear();
        asked_targets.clear();
        disk_reader = std::make_unique<OrderedWorker>(QStringLiteral("pictures"));
        route = std::make_unique<PictureRoute>(
            *disk_reader, host.get(),
            [this](PictureRequests::Kind, DataPreviewItem *copy, QImage *buffer, database::TargetName target) {
                asked_targets << target;
                if (target == database::gallery_view)
                    asks.append({copy, buffer});
                if (target == database::save_selected_to_folder)
                    folder_asks.append({copy, buffer});
            },
            [this](database::TargetName target, bool result) { requests->deliver(target, result); });
        requests = std::make_unique<PictureRequests>(
            [this](PictureRequests::Kind kind, DataPreviewItem *copy, QImage *buffer, database::TargetName target) {
                route->send(kind, copy, buffer, target);
            });
        PhotoPage::Dialogs dialogs;
        dialogs.save_progress = new SaveDeleteProgressWidget(false, host.get());
        dialogs.delete_progress = new SaveDeleteProgressWidget(true, host.get());
        page = new PhotoPage(page_widgets::photo(form), *gallery, *requests, hold.handle(), dialogs, host.get());
        page->is_current_page = [] { return true; };
        page->is_gallery_fullscreen = [] { return false; };
        page->take_picture_answers();
        form.widgetPages->setCurrentWidget(form.pagePhoto);
        host->resize(1200, 800);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
        host.reset();
        requests.reset();
        route.reset();
        disk_reader.reset();
        gallery->delete_models();
        gallery.reset();
    }

    void picture_failed_while_away_is_asked_again_on_a_second_click()
    {
        auto *item = stored_picture(5);
        gallery->recent_media_model()->appendRow(item);
        const QModelIndex row = page->gallery_filter()->mapFromSource(item->index());
        QVERIFY(row.isValid());

        click_row(row);
        QCOMPARE(asks.size(), 1);
        QCOMPARE(asks.last().copy->id, 5);
        // The server is away: the read fails, the "no image" picture shows.
        requests->deliver(database::gallery_view, false);
        QCOMPARE(tree()->currentIndex(), row);

        // The doctor clicks the same picture again once the server is back.
        click_row(row);
        QCOMPARE(asks.size(), 2);
        QCOMPARE(asks.last().copy->id, 5);
        asks.last().buffer->operator=(QImage(32, 24, QImage::Format_RGB32));
        asks.last().buffer->fill(Qt::magenta);
        requests->deliver(database::gallery_view, true);
        QCOMPARE(middle(page->gallery_image_pane()->picture()), QColor(Qt::magenta));

        // Shown: a further click on it reads nothing again.
        click_row(row);
        QCOMPARE(asks.size(), 2);
    }

    void second_click_while_the_read_is_out_asks_nothing_more()
    {
        auto *item = stored_picture(6);
        gallery->recent_media_model()->appendRow(item);
        const QModelIndex row = page->gallery_filter()->mapFromSource(item->index());
        click_row(row);
        requests->deliver(database::gallery_view, false);
        click_row(row);
        QCOMPARE(asks.size(), 2);
        // Clicked again while that read is still out: one read at a time.
        click_row(row);
        QCOMPARE(asks.size(), 2);
        requests->deliver(database::gallery_view, false);
        // It failed once more: the next click asks again.
        click_row(row);
        QCOMPARE(asks.size(), 3);
    }

    // The doctor clicks a picture and switches the ruler on before the
    // picture has come (the smaller picture shown before stays meanwhile).
    // Whether or not she placed a corner on that one, once it is there the
    // ruler draws and measures on the picture that came: the running area
    // and outline while the corners are placed, and the final area.
    void ruler_measures_the_picture_that_came_after_it_was_switched_on_data()
    {
        QTest::addColumn<bool>("corner_before");
        QTest::newRow("corners only after it came") << false;
        QTest::newRow("a corner on the earlier picture") << true;
    }

    void ruler_measures_the_picture_that_came_after_it_was_switched_on()
    {
        QFETCH(bool, corner_before);
        page->take_measure_presses_of(host.get());
        auto *before = stored_picture(1);
        auto *item = stored_picture(2);
        gallery->recent_media_model()->appendRow(before);
        gallery->recent_media_model()->appendRow(item);
        click_row(page->gallery_filter()->mapFromSource(before->index()));
        asks.last().buffer->operator=(QImage(320, 240, QImage::Format_RGB32));
        asks.last().buffer->fill(Qt::darkGray);
        requests->deliver(database::gallery_view, true);

        click_row(page->gallery_filter()->mapFromSource(item->index()));
        QCOMPARE(asks.size(), 2);
        form.buttonImageMeasure->setChecked(true);
        QVERIFY(page->get_image_measure_state());

        // A corner at a fraction of the picture shown, placed where the view
        // shows that point.
        QGraphicsView *view = form.viewGalleryImage;
        QGraphicsScene *scene = page->gallery_image_pane()->scene();
        const auto press_at = [&](QPointF fraction, QSize picture) {
            const QPointF in_scene(picture.width() * fraction.x(), picture.height() * fraction.y());
            const QPoint in_host = view->viewport()->mapTo(host.get(), view->mapFromScene(in_scene));
            QTest::mouseMove(host.get(), in_host);
            QTest::mousePress(host.get(), Qt::RightButton, {}, in_host);
            QTest::mouseRelease(host.get(), Qt::RightButton, {}, in_host);
        };
        if (corner_before) {
            press_at({0.5, 0.5}, QSize(320, 240));
            QCOMPARE(page->measured_points().size(), 1);
            QTest::qWait(250); // the ruler draws from that corner to the cursor
        }

        QImage arrived(1600, 1200, QImage::Format_RGB32);
        arrived.fill(Qt::white);
        asks.last().buffer->operator=(arrived);
        requests->deliver(database::gallery_view, true);
        QCOMPARE(page->gallery_image_pane()->picture().size(), arrived.size());
        // It stays the picture shown, ruler on or not.
        QTest::qWait(350);
        QCOMPARE(scene->sceneRect().size(), QSizeF(arrived.size()));
        QVERIFY(page->measured_points().isEmpty());

        const QList<QPointF> corners{{0.2, 0.2}, {0.8, 0.25}, {0.5, 0.8}};
        for (QPointF corner : corners)
            press_at(corner, arrived.size());
        QCOMPARE(page->measured_points().size(), 3);

        // The triangle's area in the arrived picture's pixels; the cursor
        // rests on the last corner.
        const double expected = 0.5 * ((0.8 - 0.2) * (0.8 - 0.2) - (0.5 - 0.2) * (0.25 - 0.2)) * 1600 * 1200;
        const auto shown_area = [this]() {
            const QString text = form.labelGalleryImageName->text();
            const int at = text.indexOf(QStringLiteral(", площадь "));
            return at < 0 ? -1.0 : text.mid(at + 10).section(QLatin1Char(' '), 0, 0).toDouble();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(shown_area() - expected) < expected * 0.05,
                                  qPrintable(form.labelGalleryImageName->text()), 5000);
        // Drawn over the arrived picture while the corners are placed.
        QCOMPARE(scene->sceneRect().size(), QSizeF(arrived.size()));
        // One outline at a time, drawn in screen pixels over the picture
        // left as it came: traced into a small picture's own pixels at every
        // step it showed as stairs.
        // The outline is redrawn at the ruler's ticks: waited for, not
        // counted at one moment (a busy machine runs them late).
        QImage under;
        const auto outlines = [&] {
            int drawn = 0;
            for (QGraphicsItem *shown : scene->items()) {
                drawn += shown->data(0).toString() == QStringLiteral("measureOverlay");
                if (auto *pixmap = qgraphicsitem_cast<QGraphicsPixmapItem *>(shown))
                    under = pixmap->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
            }
            return drawn;
        };
        QTRY_COMPARE_WITH_TIMEOUT(outlines(), 1, 5000);
        QVERIFY(under == arrived);

        form.buttonImageMeasure->setChecked(false);
        QVERIFY2(qAbs(shown_area() - expected) < expected * 0.05, qPrintable(form.labelGalleryImageName->text()));
        QCOMPARE(page->measured_points().size(), 4);
    }

    // A stand-in xdg-open first on PATH notes what it was given and answers
    // as the real one does: 0 when a program took the file, 3 when it found
    // none ("no method available"), which it says only on the terminal.
    void video_the_desktop_cannot_play_is_named_to_the_doctor_data()
    {
        QTest::addColumn<int>("opener_exit");
        QTest::addColumn<bool>("told");
        QTest::newRow("a program plays it") << 0 << false;
        QTest::newRow("no program for it") << 3 << true;
        QTest::newRow("opener fails otherwise") << 4 << true;
    }

    void video_the_desktop_cannot_play_is_named_to_the_doctor()
    {
        QFETCH(int, opener_exit);
        QFETCH(bool, told);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString given = folder.filePath(QStringLiteral("given"));
        QFile opener(folder.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                         .arg(given)
                         .arg(opener_exit)
                         .toUtf8());
        opener.close();
        QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray path_before = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path_before);
        const auto restore_path = qScopeGuard([&] { qputenv("PATH", path_before); });

        const QString video_path = folder.filePath(QStringLiteral("16_12_2026_09_11_31.mp4"));
        QFile video(video_path);
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.write("not really a film");
        video.close();
        auto *item = new DataPreviewItem(QStringLiteral("16_12_2026_09_11_31"), QDateTime::currentDateTime(),
                                         media_video, false);
        item->file_path = video_path;
        gallery->recent_media_model()->appendRow(item);

        RecordingPresenter presenter;
        page->open_video_file(item);
        // The opener answers in its own time; the file it was given shows it
        // ran (the shell makes the file before it writes into it).
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(given).size() > 0, 10000);
        QFile handed(given);
        QVERIFY(handed.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(handed.readAll()), video_path);
        if (told) {
            QTRY_COMPARE_WITH_TIMEOUT(presenter.messages.size(), 1, 10000);
            QVERIFY(presenter.messages.first().text.contains(QStringLiteral("16_12_2026_09_11_31.mp4")));
            QCOMPARE(presenter.messages.first().icon, QMessageBox::Warning);
        } else {
            // Nothing to wait for: give a late warning its chance to come.
            QTest::qWait(500);
            QCOMPARE(presenter.messages.size(), 0);
        }
    }

    // The doctor deletes a capture still waiting in the outbox together with
    // a stored picture; before the outbox has the deletion on its disk the
    // uploader stores the capture, or a refill takes its entry away and
    // puts it back, or brings the row the uploader stored. Either way the
    // outbox is told once that it is deleted, at the confirmation, and its
    // entry stays in view, once, until the outbox notes the deletion
    // (before or after the worker's answer), then goes, and no refill
    // brings it back while its row may still be in the database. The
    // doctor hears "deleted" only then, and once that the deletion waits
    // for room on the disk.
    void deleted_waiting_capture_leaves_the_view_on_its_mark_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("mark_before_answer");
        for (const bool mark_first : {false, true}) {
            const char *order = mark_first ? ", marked before the answer" : ", marked after the answer";
            QTest::newRow(qPrintable(QStringLiteral("the uploader stores it") + order))
                << QStringLiteral("stored") << mark_first;
            QTest::newRow(qPrintable(QStringLiteral("a refill takes its entry") + order))
                << QStringLiteral("refill") << mark_first;
            QTest::newRow(qPrintable(QStringLiteral("stored, and a refill brings its row") + order))
                << QStringLiteral("stored and refill") << mark_first;
        }
    }

    void deleted_waiting_capture_leaves_the_view_on_its_mark()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, mark_before_answer);
        register_media_meta_types();
        QTemporaryDir outbox;
        QVERIFY(outbox.isValid());
        gallery->recent_media_model()->appendRow(stored_picture(5));
        const capture_row row = waiting_capture(*gallery, outbox.path(), QStringLiteral("waiting"));
        QVERIFY(!row.capture_id.isEmpty());
        QCOMPARE(gallery->entries_of_capture(row.capture_id).size(), 1);
        // The database as a refill reads it: the capture's row once the
        // uploader stored it, until the outbox deletes it.
        bool row_in_database = false;
        connect(gallery.get(), &MediaGallery::filling_recent_media_data, this,
                [&row_in_database, &row](QStandardItemModel *model, int, int) {
                    if (!row_in_database)
                        return;
                    DataPreviewItem *stored = stored_picture(9);
                    stored->src = 1;
                    stored->capture_id = row.capture_id;
                    model->appendRow(stored);
                });
        const auto refill = [this] {
            gallery->update_media_data();
            gallery->on_recent_media_data_filled();
        };
        QSignalSpy discards(page, &PhotoPage::discarding_capture);
        QSignalSpy asked(page, &PhotoPage::deleting_media_data);
        QSignalSpy notices(page, &PhotoPage::notice);
        const auto told = [&notices](const QString &part) {
            return int(std::count_if(notices.cbegin(), notices.cend(), [&part](const QList<QVariant> &notice) {
                return notice.value(0).toString().contains(part);
            }));
        };
        const QString deleted = QStringLiteral("были удалены");
        const QString waits = QStringLiteral("ждёт места на диске");
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::Ok;

        page->on_buttonDeleteAllGalleryImages_clicked();
        QCOMPARE(asked.size(), 1);
        const auto keys = asked.first().first().value<media_key_groups>();
        QCOMPARE(keys.size(), 2); // the stored picture's row; nothing stored for the capture
        QCOMPARE(discards.size(), 1);
        QCOMPARE(discards.first().value(0).toString(), row.capture_id);
        QCOMPARE(discards.first().value(1).toInt(), int(media_picture));
        QCOMPARE(gallery->entries_of_capture(row.capture_id).size(), 1);
        // A full disk: said once, however often the outbox says it.
        page->on_discard_delayed(row.capture_id, QStringLiteral("No space left on device"));
        page->on_discard_delayed(row.capture_id, QStringLiteral("No space left on device"));
        QCOMPARE(told(waits), 1);

        if (meanwhile.startsWith(QLatin1String("stored"))) {
            gallery->on_capture_stored(row, 9, 1);
            row_in_database = true;
        }
        if (meanwhile.endsWith(QLatin1String("refill")))
            refill();
        QCOMPARE(gallery->entries_of_capture(row.capture_id).size(), 1);
        if (mark_before_answer) {
            page->on_discard_noted(row.capture_id);
            QCOMPARE(gallery->entries_of_capture(row.capture_id).size(), 0);
            QCOMPARE(told(deleted), 0); // the stored picture's row is not deleted yet
            page->on_media_data_deleted(true, {});
        } else {
            page->on_media_data_deleted(true, {});
            // The worker's answer takes the stored picture, not the capture.
            QCOMPARE(gallery->entries_of_capture(row.capture_id).size(), 1);
            QCOMPARE(gallery->recent_media_model()->rowCount(), 1);
            QCOMPARE(told(deleted), 0);
            page->on_discard_noted(row.capture_id);
        }
        QCOMPARE(told(deleted), 1);
        QCOMPARE(gallery->entries_of_capture(row.capture_id).size(), 0);
        QCOMPARE(gallery->recent_media_model()->rowCount(), 0);
        // A refill before the outbox deleted its row brings nothing back.
        refill();
        QCOMPARE(gallery->entries_of_capture(row.capture_id).size(), 0);
        QCOMPARE(gallery->recent_media_model()->rowCount(), 0);
        QCOMPARE(discards.size(), 1);
        QCOMPARE(told(deleted), 1);
        QCOMPARE(told(waits), 1);
    }

    // A picture highlighted but not ticked: "Удалить выделенные
    // изображения" says nothing is ticked and asks nothing; nothing goes.
    void deleting_with_nothing_ticked_says_so_and_asks_nothing()
    {
        register_media_meta_types();
        auto *item = stored_picture(5);
        gallery->recent_media_model()->appendRow(item);
        click_row(page->gallery_filter()->mapFromSource(item->index()));
        QVERIFY(tree()->currentIndex().isValid());
        QSignalSpy asked(page, &PhotoPage::deleting_selected_media_data);
        QSignalSpy discards(page, &PhotoPage::discarding_capture);
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::Ok;

        page->on_buttonDeleteCheckedGalleryImages_clicked();
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.first().text, QStringLiteral("Не выбрано ни одного изображения!"));
        QCOMPARE(presenter.messages.first().icon, QMessageBox::Warning);
        QCOMPARE(asked.size(), 0);
        QCOMPARE(discards.size(), 0);
        QCOMPARE(gallery->recent_media_model()->rowCount(), 1);

        // Ticked, it is asked about and deleted as before.
        item->setCheckState(Qt::Checked);
        page->on_buttonDeleteCheckedGalleryImages_clicked();
        QCOMPARE(presenter.messages.size(), 2);
        QVERIFY(presenter.messages.last().text.contains(QStringLiteral("Хотите продолжить?")));
        QCOMPARE(asked.size(), 1);
    }

    // The worker answers which rows the user may not change: those entries
    // stay in view (a series keeps such a picture under its root), the
    // others go, and only the captures whose rows went are reported to the
    // outbox as deleted.
    void rows_the_user_may_not_change_stay_in_view()
    {
        register_media_meta_types();
        auto *own = stored_picture(6);
        own->src = 1;
        own->capture_id = QStringLiteral("c6");
        auto *others = stored_picture(5);
        others->capture_id = QStringLiteral("c5");
        gallery->recent_media_model()->appendRow(others);
        gallery->recent_media_model()->appendRow(own);
        for (int id : {7, 8}) {
            auto *picture = stored_picture(id);
            picture->serie_id = 3;
            gallery->add_item_to_media_model(picture);
        }
        QCOMPARE(gallery->recent_media_model()->rowCount(), 3);
        QSignalSpy discards(page, &PhotoPage::discarding_capture);
        QSignalSpy asked(page, &PhotoPage::deleting_media_data);
        RecordingPresenter presenter;
        presenter.answer = QMessageBox::Ok;

        page->on_buttonDeleteAllGalleryImages_clicked();
        QCOMPARE(asked.size(), 1);
        page->on_media_data_deleted(true, {media_key{5, 0, media_picture}, media_key{7, 0, media_picture}});

        QStringList left;
        for (int row = 0; row < gallery->recent_media_model()->rowCount(); ++row) {
            const QStandardItem *top = gallery->recent_media_model()->item(row);
            left << top->text();
            for (int k = 0; k < top->rowCount(); ++k)
                left << QStringLiteral("  ") + top->child(k)->text();
        }
        QCOMPARE(left, (QStringList{QStringLiteral("снимок 5"), QStringLiteral("serie_снимок 7"),
                                    QStringLiteral("  снимок 7")}));
        QCOMPARE(discards.size(), 1);
        QCOMPARE(discards.first().value(0).toString(), QStringLiteral("c6"));
    }

    // Ticked pictures saved into a folder, one of which the worker could not
    // read and one it answered with no picture: neither is written (no
    // "no image" file in their place), the rest are, and the doctor is told
    // which were not saved instead of a success.
    void pictures_that_could_not_be_read_are_named_not_written()
    {
        RecordingPresenter presenter;
        QTemporaryDir target;
        QVERIFY(target.isValid());
        for (int id : {11, 12, 13}) {
            auto *item = stored_picture(id);
            item->setCheckState(Qt::Checked);
            gallery->recent_media_model()->appendRow(item);
        }
        QList<QString> notices;
        connect(page, &PhotoPage::notice, this, [&notices](const QString &text) { notices << text; });
        page->choose_folder = [&target](const QString &, const QString &) { return target.path(); };
        page->on_action_saveSelectedGalleryImagesToDisk_triggered();

        // Asked one at a time, the last ticked first.
        const auto answer = [this](int id, bool result, const QImage &picture) {
            QCOMPARE(folder_asks.last().copy->id, id);
            *folder_asks.last().buffer = picture;
            requests->deliver(database::save_selected_to_folder, result);
        };
        QImage whole(40, 30, QImage::Format_RGB32);
        whole.fill(Qt::cyan);
        QCOMPARE(folder_asks.size(), 1);
        answer(13, true, whole);
        QTRY_COMPARE(folder_asks.size(), 2);
        answer(12, false, QImage());
        QTRY_COMPARE(folder_asks.size(), 3);
        answer(11, true, QImage());

        QTRY_COMPARE(presenter.messages.size(), 1);
        const QString told = presenter.messages.first().text;
        QVERIFY2(told.contains(QStringLiteral("снимок 12")) && told.contains(QStringLiteral("снимок 11")) &&
                     !told.contains(QStringLiteral("снимок 13")),
                 qPrintable(told));
        QCOMPARE(presenter.messages.first().icon, QMessageBox::Critical);
        QVERIFY(notices.isEmpty());
        const QStringList files = QDir(target.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().contains(QStringLiteral("снимок 13")), qPrintable(files.first()));
        QCOMPARE(middle(QImage(QDir(target.path()).filePath(files.first()))), QColor(Qt::cyan));
        QCOMPARE(page->pending_folder_saves(), 0);
    }

    // A capture waiting in the outbox is on the station's disk: saving it
    // to a chosen file or into a folder, showing its series and playing it
    // in the slide show ask the database worker nothing (which a hung server
    // may hold for a minute): the pictures' worker reads the files.
    void waiting_captures_are_saved_and_shown_without_the_worker()
    {
        QTemporaryDir outbox;
        QTemporaryDir target;
        QVERIFY(outbox.isValid() && target.isValid());
        const capture_row single = waiting_capture(*gallery, outbox.path(), QStringLiteral("один"), Qt::darkGreen);
        const capture_row first = waiting_capture(*gallery, outbox.path(), QStringLiteral("серия 1"), Qt::red, 4);
        const capture_row second = waiting_capture(*gallery, outbox.path(), QStringLiteral("серия 2"), Qt::blue, 4);
        for (const capture_row &row : {single, first, second})
            QVERIFY(!row.capture_id.isEmpty());
        QList<QString> notices;
        connect(page, &PhotoPage::notice, this, [&notices](const QString &text) { notices << text; });

        const QString chosen = target.filePath(QStringLiteral("copy.jpg"));
        page->choose_save_file = [chosen](const QString &, const QString &, const QString &) { return chosen; };
        page->save_img_to_disk_selected(gallery->entries_of_capture(single.capture_id).first());
        QTRY_COMPARE(notices, QList<QString>{QStringLiteral("Изображение успешно сохранено")});
        const QImage written(chosen);
        QCOMPARE(written.size(), QSize(64, 48));
        QVERIFY2(qAbs(written.pixelColor(32, 24).green() - 128) < 12, qPrintable(written.pixelColor(32, 24).name()));

        auto *root = dynamic_cast<DataPreviewItem *>(gallery->entries_of_capture(first.capture_id).first()->QStandardItem::parent());
        QVERIFY(root);
        page->save_img_to_disk_selected(root);
        QTRY_COMPARE(notices.size(), 2);
        QCOMPARE(QImage(chosen).size(), QSize(1920, 1080));

        // The ticked series into a folder.
        root->setCheckState(Qt::Checked);
        const QString folder = target.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        page->choose_folder = [folder](const QString &, const QString &) { return folder; };
        page->on_action_saveSelectedGalleryImagesToDisk_triggered();
        QTRY_COMPARE(notices.size(), 3);
        QCOMPARE(notices.last(), QStringLiteral("Выбранные изображения успешно сохранены"));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

        tree()->setCurrentIndex(page->gallery_filter()->mapFromSource(root->index()));
        QTRY_COMPARE(page->gallery_image_pane()->picture().size(), QSize(1920, 1080));

        // The slide show over the ticked series.
        page->set_slideshow_interval(0.1);
        page->on_buttonStartSlideshow_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_slideshow_running(), 10000);
        QTRY_COMPARE(middle(page->gallery_image_pane()->picture()), QColor(Qt::blue));
        QCOMPARE(page->gallery_image_pane()->picture().size(), QSize(64, 48));
        QCOMPARE(asked_targets, QList<database::TargetName>{});
    }
};

QTEST_MAIN(TestPhotoPage)
#include "test_photo_page.moc"
