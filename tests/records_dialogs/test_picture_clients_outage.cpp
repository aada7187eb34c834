// Every window that asks the data layer for a stored picture, wired to the
// worker as the main window wires it, through a server outage on a cluster
// of the test's own: a picture asked for while the server is away is
// answered as a failure, and once the server is back the next choice shows
// its picture. A request left without an answer would park every later one
// behind it until the program restarts.

#include "../data_pictures/media_test_support.h"
#include "missing_tool.h"
#include "own_pg_cluster.h"

#include "add_act.h"
#include "add_atlas_record.h"
#include "add_description.h"
#include "data_preview_item.h"
#include "filter_photo.h"
#include "picture_requests.h"
#include "preview.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace media_test;

namespace {

// The index ties everything together: init() stores picture n in colour n and expected() looks it
// up again. The colours must differ, since one pixel is all that tells the pictures apart.
const QList<QColor> colours{Qt::magenta, Qt::cyan, Qt::yellow};

QColor middle(const QImage &shown)
{
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// Gives a null image unless the scene holds exactly one item and that item is a pixmap, so an
// empty scene counts as showing nothing. The view must already have a scene.
QImage scene_picture(QGraphicsView *view)
{
    const QList<QGraphicsItem *> items = view->scene()->items();
    auto *pixmap = items.size() == 1 ? dynamic_cast<QGraphicsPixmapItem *>(items.first()) : nullptr;
    return pixmap ? pixmap->pixmap().toImage() : QImage();
}

// One client of the data layer: it asks for the picture of a gallery item
// and tells what it shows (the colour in the middle of the picture, or the
// description's text for the description dialog).
struct client
{
    // Keeps the window, or the photo page's connection, alive. The two functions below hold plain
    // pointers into the window, so they must not be called after the owner is gone.
    std::shared_ptr<QObject> owner;
    // Only starts the request and returns; the answer comes later through the event loop, so shown
    // has to be polled.
    std::function<void(DataPreviewItem *)> ask;
    std::function<QString()> shown;
};

// An invalid QColor would be named "#000000", the same as black. The empty string keeps "no
// picture" distinct from a black one.
QString colour_name(const QColor &colour)
{
    return colour.isValid() ? colour.name() : QString();
}

} // namespace

class TestPictureClientsOutage : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnPgCluster> cluster;
    // Declared after the cluster, so that even without cleanupTestCase() the worker is destroyed
    // first.
    std::unique_ptr<worker_harness::Worker> w;
    // Owns the items appended to it; the list of pointers below only refers to them and is stale
    // once the model is cleared.
    QStandardItemModel gallery;
    QStandardItemModel patient;
    QList<DataPreviewItem *> items;

    // What the client shows for the item when the picture reached it.
    QString expected(const QString &kind, int n) const
    {
        // For n = 1 this is "снимок 1" in the description dialog and "#00ffff" elsewhere. The text
        // has to stay the same as the one init() stores.
        return kind == QLatin1String("description dialog") ? QStringLiteral("снимок %1").arg(n)
                                                            : colour_name(colours.at(n));
    }

    // Chooses the item in a list that shows the gallery through a proxy.
    static void choose(QTreeView *list, DataPreviewItem *item)
    {
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(list->model());
        QVERIFY(proxy);
        // The item's index belongs to the gallery model, while the view accepts only indexes of
        // its proxy. The request hangs on a change of the current row, so choosing the row that is
        // already current asks for nothing.
        list->setCurrentIndex(proxy->mapFromSource(item->index()));
    }

    // Builds the window for one kind, connects its request and answer signals to the worker, and
    // wraps it as a client. A kind that matches none of the names tested ends up as the atlas
    // editor, which is how "atlas editor" itself is reached.
    client make_client(const QString &kind)
    {
        database *worker = w->db;
        if (kind == QLatin1String("photo page")) {
            auto shown = std::make_shared<QImage>();
            auto requests = std::make_shared<PictureRequests>(
                [worker](PictureRequests::Kind, DataPreviewItem *item, QImage *picture, database::TargetName target) {
                    // Runs get_img() in the worker's thread. Only the pointers are copied into the
                    // call, so the item and the picture buffer must last until the answer.
                    QMetaObject::invokeMethod(worker, [worker, item, picture, target] {
                        worker->get_img(item, picture, target);
                    });
                });
            // Serves only as the connection's context: it brings the answer into the test's
            // thread, and its destruction ends the connection.
            auto owner = std::make_shared<QObject>();
            check_connected(connect(worker, &database::img_got, owner.get(),
                                    [requests, shown](bool result, database::TargetName target) {
                                        // answer() has to come first, as it decides whether this
                                        // result is to be shown. When it says no, the earlier
                                        // image stays; after a failed first request that is still
                                        // the null image.
                                        if (requests->answer(target, result))
                                            *shown = *requests->picture(target);
                                    }),
                            Q_FUNC_INFO);
            return {owner, [requests](DataPreviewItem *item) { requests->ask(database::gallery_view, item); },
                    [shown] { return colour_name(middle(*shown)); }};
        }
        // Both dialogs name their view "graphicsView", so they differ only in their signals and in
        // the call that opens an item.
        if (kind == QLatin1String("preview") || kind == QLatin1String("picture editor")) {
            const bool preview = kind == QLatin1String("preview");
            std::shared_ptr<QDialog> dialog;
            std::function<void(DataPreviewItem *)> ask;
            if (preview) {
                auto *p = new Preview;
                check_connected(connect(p, &Preview::getting_img, worker, &database::get_img) &&
                                    connect(worker, &database::img_got, p, &Preview::on_get_img_res),
                                Q_FUNC_INFO);
                ask = [p](DataPreviewItem *item) { p->show_Image(item); };
                dialog.reset(p);
            } else {
                auto *f = new filter_photo;
                check_connected(connect(f, &filter_photo::getting_img, worker, &database::get_img) &&
                                    connect(worker, &database::img_got, f, &filter_photo::on_get_img_res),
                                Q_FUNC_INFO);
                ask = [f](DataPreviewItem *item) { f->open_item(item); };
                dialog.reset(f);
            }
            auto *view = dialog->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
            return {dialog, ask, [view] { return colour_name(middle(scene_picture(view))); }};
        }
        // The one client that fetches no picture: it asks for the description and is judged by its
        // text.
        if (kind == QLatin1String("description dialog")) {
            auto dialog = std::make_shared<add_description>();
            add_description *d = dialog.get();
            check_connected(connect(d, &add_description::getting_imgs_description, worker,
                                    &database::get_imgs_description) &&
                                connect(worker, &database::imgs_description_got, d,
                                        &add_description::on_imgs_description_got),
                            Q_FUNC_INFO);
            auto *text = d->findChild<QTextEdit *>(QStringLiteral("editDescriptionNote"));
            return {dialog, [d](DataPreviewItem *item) { d->show_description(item); },
                    [text] { return text->toPlainText(); }};
        }
        if (kind == QLatin1String("study window")) {
            auto window = std::make_shared<add_act>();
            add_act *a = window.get();
            check_connected(connect(a, &add_act::getting_img, worker, &database::get_img) &&
                                connect(worker, &database::img_got, a, &add_act::on_get_img_res) &&
                                connect(a, &add_act::getting_description_img, worker, &database::get_imgs_description) &&
                                connect(worker, &database::imgs_description_got, a, &add_act::on_get_description_image),
                            Q_FUNC_INFO);
            // The source must be set before the first choice, because choose() maps the item
            // through the proxy to a row of the gallery.
            a->set_recent_media_source(&gallery);
            auto *list = a->findChild<QTreeView *>(QStringLiteral("treeGalleryMedia"));
            auto *label = a->findChild<QLabel *>(QStringLiteral("labelActImage"));
            return {window, [list](DataPreviewItem *item) { choose(list, item); },
                    [label] { return colour_name(middle(label->pixmap(Qt::ReturnByValue).toImage())); }};
        }
        // The atlas record editor, its picture taken from the gallery.
        auto editor = std::make_shared<add_atlas_record>();
        add_atlas_record *e = editor.get();
        check_connected(connect(e, &add_atlas_record::getting_img, worker, &database::get_img) &&
                            connect(worker, &database::img_got, e, &add_atlas_record::on_get_img_res),
                        Q_FUNC_INFO);
        e->set_recent_media_source(&gallery);
        e->set_patient_media_source(&patient);
        e->prepare_add_form(false);
        e->show();
        // Opens the gallery list, after which the editor requests a picture by itself. The test
        // waits for that one before it stops the server.
        e->on_action_addImageFromGallery_triggered();
        auto *list = e->findChild<QTreeView *>(QStringLiteral("treeGalleryMedia"));
        auto *view = e->findChild<QGraphicsView *>(QStringLiteral("viewImage"));
        return {editor, [list](DataPreviewItem *item) { choose(list, item); },
                [view] { return colour_name(middle(scene_picture(view).convertToFormat(QImage::Format_RGB32))); }};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        // The cluster must be running before the worker starts, since the worker is expected to be
        // connected right away.
        cluster = std::make_unique<OwnPgCluster>();
        if (!cluster->running())
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no PostgreSQL server binaries for a cluster of the test's own"));
        w = start_worker();
        QVERIFY(w->db->is_connected());
        current_image_format = 1; // PNG: the picture comes back as stored
        // Only the requests themselves reconnect here.
        w->in_worker([this] { w->db->set_reconnect_delays(600000, 600000); });
    }

    // The worker goes before the cluster, so its connection is closed while the server still runs.
    // After a skipped start both pointers are null and reset() does nothing.
    void cleanupTestCase()
    {
        gallery.clear();
        w.reset();
        cluster.reset();
    }

    // Runs before each kind and needs the server, so a test that stops it must start it again
    // before it ends.
    void init()
    {
        gallery.clear();
        items.clear();
        QVERIFY(clean_tables(true));
        for (int n = 0; n < colours.size(); ++n) {
            DataPreviewItem *item = store_gallery_picture(*w, colours.at(n), QStringLiteral("снимок %1").arg(n));
            QVERIFY(item);
            gallery.appendRow(item);
            items << item;
        }
    }

    void next_choice_after_an_outage_shows_its_picture_data()
    {
        QTest::addColumn<QString>("kind");
        // The row names double as the values make_client() and expected() compare with, so a
        // renamed row must be renamed there too.
        for (const char *kind :
             {"photo page", "preview", "picture editor", "description dialog", "study window", "atlas editor"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void next_choice_after_an_outage_shows_its_picture()
    {
        QFETCH(QString, kind);
        client c = make_client(kind);
        // The atlas editor shows the gallery's last picture by itself.
        if (kind == QLatin1String("atlas editor"))
            QTRY_COMPARE_WITH_TIMEOUT(c.shown(), expected(kind, 2), 20000);

        QVERIFY(cluster->stop());
        c.ask(items.at(0));
        // Waits until the worker has dealt with the request, so that the check below sees the
        // outcome and not a request still under way.
        QVERIFY(w->settle());
        // The server is away: the first picture is not shown.
        QVERIFY(c.shown() != expected(kind, 0));

        QVERIFY(cluster->start());
        // A different item is needed: its row is a real change of choice, and its colour cannot be
        // mistaken for a late answer to the first request.
        c.ask(items.at(1));
        QTRY_COMPARE_WITH_TIMEOUT(c.shown(), expected(kind, 1), 30000);
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPictureClientsOutage)
#include "test_picture_clients_outage.moc"
