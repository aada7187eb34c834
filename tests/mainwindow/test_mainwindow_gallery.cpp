// The gallery of the signed-in main window against the real worker on the
// suite's cluster: series filing and check marks, the five picture panes
// and their hold repeat, the photo page's slide show, stepping, full
// screen, measurement and menus, and the file operations (adding, saving
// into a folder, deleting). A second worker object, never started, stands
// in where a test needs an answer the real one would not give.

#include "add_description.h"
#include "database_worker_harness.h"
#include "admin_window_fixture.h"
#include "atlas_page.h"
#include "comparison_page.h"
#include "pg_window_setup.h"
#include "stored_capture.h"
#include "test_users.h"
#include "ordered_worker.h"

#include "elided_label.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "page_manager.h"
#include "photo_page.h"
#include "pop_up_widget.h"
#include "toast_log.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Makes a gallery entry on the heap. The filing helpers of stored_capture.h copy what they need
// and delete it, while appendRow() hands it to its parent. A serie_id of -1 is used below for a
// picture that belongs to no series.
DataPreviewItem *picture_item(const QString &name, int serie_id, int src = 0)
{
    auto *item = new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, true);
    item->serie_id = serie_id;
    item->src = src;
    item->setImage(QImage(4, 4, QImage::Format_RGB32));
    // The worker gives every stored entry its icon; the lists show no entry
    // without one.
    QPixmap icon(8, 8);
    icon.fill(Qt::gray);
    item->setData(QIcon(icon), Qt::DecorationRole);
    return item;
}

// On the heap because file_stored_capture() and file_waiting_capture() delete the picture they are
// given. A test that passes it elsewhere holds it in a unique_ptr.
QImage *grey_picture()
{
    auto *picture = new QImage(16, 12, QImage::Format_RGB32);
    picture->fill(Qt::gray);
    return picture;
}

// Two icons share a cache key only when they share contents, so a changed key shows that the icon
// was replaced, without comparing pixels.
qint64 icon_key(QStandardItem *item)
{
    return qvariant_cast<QIcon>(item->data(Qt::DecorationRole)).cacheKey();
}

} // namespace

// The slots share one window and run in the order of their declaration, and later ones build on
// what earlier ones leave. The series "serie_first" filed by series_pictures_share_one_root()
// serves the check mark, stepping and key tests, and the file added by
// adding_a_file_stores_it_under_the_time() is the one that the deletion test removes.
class TestMainWindowGallery : public QObject, private AdminWindowFixture
{
    Q_OBJECT

    HierarchicalListSortFilterProxyModel *proxy() const { return w->photo_page()->gallery_filter(); }
    QTreeView *tree() const { return ui()->treeGalleryMultimedia; }

    // Waits until the three kinds of picture request have been answered and then until no gallery
    // refill is running, so that a late answer does not change the current entry or the rows in
    // the middle of a check. On a timeout the macro records the failure but returns from this
    // helper only; the calling test goes on.
    void wait_idle()
    {
        for (database::TargetName t : {database::gallery_view, database::save_to_disk, database::save_selected_to_folder})
            QTRY_VERIFY_WITH_TIMEOUT(!w->is_fetching(t), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->media_gallery().is_refilling(), 30000);
    }

    // The one shortcut of the window on these keys.
    QShortcut *shortcut_on(const QKeySequence &keys) const
    {
        // The result is also null when no shortcut has the keys, so a caller checks it before
        // emitting activated().
        QShortcut *found = nullptr;
        for (QShortcut *shortcut : w->findChildren<QShortcut *>()) {
            if (shortcut->key() == keys) {
                if (found)
                    return nullptr; // two on one key: neither would fire
                found = shortcut;
            }
        }
        return found;
    }

    // Counts top-level rows only; a picture inside a series is a child of its root and is not seen
    // here.
    int rows_named(const QString &text) const
    {
        int found = 0;
        for (int row = 0; row < w->media_gallery().recent_media_model()->rowCount(); ++row)
            found += w->media_gallery().recent_media_model()->item(row)->text() == text ? 1 : 0;
        return found;
    }

    // Visits the top level only. That clears the series too, because unchecking a root passes the
    // state on to its pictures, as series_check_marks_stay_consistent() verifies.
    void uncheck_all()
    {
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row)->setCheckState(Qt::Unchecked);
    }

    // The texts of the pictures the window asks the worker for, in order.
    QStringList *record_requests()
    {
        // The caller owns the list, while the lambda keeps a bare pointer to it. So getting_img
        // has to be disconnected from this object before the list is destroyed, or the next
        // request would write into freed memory.
        auto *asked = new QStringList;
        connect(w.get(), &MainWindow::getting_img, this,
                [asked](DataPreviewItem *item, QImage *, database::TargetName) { *asked << item->text(); });
        return asked;
    }

    // The context menu the tree opens on the entry; null when none opens.
    QMenu *open_menu_at(const QModelIndex &index)
    {
        // The handler is given a point, not an index, so the entry must be scrolled into view for
        // the centre of its rectangle to hit it.
        tree()->scrollTo(index);
        // The window holds other menus as well, such as those of the scale buttons. The one that
        // was not there before the call and is visible after it is the context menu. The handler
        // has to return with the menu still open, or nothing would be found.
        const QList<QMenu *> before = w->findChildren<QMenu *>();
        QMetaObject::invokeMethod(w->photo_page(), "custom_menu_treeGalleryMultimedia",
                                  Q_ARG(QPoint, tree()->visualRect(index).center()));
        for (QMenu *menu : w->findChildren<QMenu *>()) {
            if (!before.contains(menu) && menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    // Reads the texts and closes the menu again, so that calls can follow one another. An empty
    // list means that no menu opened.
    QStringList menu_texts_at(const QModelIndex &index)
    {
        QStringList texts;
        if (QMenu *menu = open_menu_at(index)) {
            for (QAction *action : menu->actions())
                texts << action->text();
            menu->close();
        }
        return texts;
    }

    // Opens the entry's context menu and runs its entry of that text.
    bool trigger_entry(const QModelIndex &index, const QString &text)
    {
        // Held by a QPointer because running the entry may delete the menu; the pointer is then
        // null and close() is skipped.
        QPointer<QMenu> menu = open_menu_at(index);
        QAction *entry = nullptr;
        // Without a menu the loop runs over an empty list and the entry stays null. With two
        // entries of the same text the last one would be taken.
        for (QAction *action : menu ? menu->actions() : QList<QAction *>())
            entry = action->text() == text ? action : entry;
        if (entry)
            entry->trigger();
        if (menu)
            menu->close();
        // Tells whether the entry existed, not whether its action succeeded.
        return entry != nullptr;
    }

    // Searches the proxy, so the index can be given to the tree directly and its row() is the row
    // as displayed. Children of a series are not searched; without a match the index is invalid.
    QModelIndex find_top(const QString &text) const
    {
        for (int row = 0; row < proxy()->rowCount(); ++row) {
            if (proxy()->index(row, 0).data().toString() == text)
                return proxy()->index(row, 0);
        }
        return QModelIndex();
    }

private slots:
    // A skip or a failure in here keeps QTest from running the test slots, so they can rely on the
    // window being there and signed in.
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        open_admin_window();
        QVERIFY(w->is_logged_in());
        // A new database brings seven built-in sample pictures. Waiting for them here gives the
        // tests a known start, and seven is also the count that later refills are expected to
        // return to.
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), 7, 30000);
        w->resize(1600, 1000);
        w->show();
        // Page 2 is the photo page. Entering it reads the gallery again, so the test functions
        // start only after that refill is over.
        w->page_manager()->setCurrentPage(2);
        wait_idle();
    }

    void cleanupTestCase() { close_admin_window(); }

    void one_component_serves_the_five_panes()
    {
        // Pairs each pane with the view of the form it has to drive, so that two exchanged panes
        // would be noticed.
        const QList<QPair<ImageViewerPane *, QGraphicsView *>> panes = {
            {w->photo_page()->gallery_image_pane(), ui()->viewGalleryImage},
            {w->atlas_page()->diagnosis_image_pane(), ui()->viewDiagnosisImage},
            {w->atlas_page()->atlas_cmp_image_pane(), ui()->viewAtlasCmpImage},
            {w->comparison_page()->cmp_image1_pane(), ui()->viewCmpImage1},
            {w->comparison_page()->cmp_image2_pane(), ui()->viewCmpImage2}};
        for (const auto &pane : panes) {
            QVERIFY(pane.first);
            QCOMPARE(pane.first->view(), pane.second);
            QCOMPARE(pane.second->scene(), pane.first->scene());
        }
        // The photo page's menu has its full-screen entry; only the right
        // comparison pane's texts are translated (same words here).
        QCOMPARE(w->photo_page()->gallery_image_pane()->scale_menu()->actions().size(), 3);
        QCOMPARE(w->comparison_page()->cmp_image1_pane()->scale_menu()->actions().size(), 2);
    }

    void held_button_repeats_on_its_side_only()
    {
        w->page_manager()->setCurrentPage(4);
        QSignalSpy left(w->comparison_page()->cmp_image1_pane(), &ImageViewerPane::stepped);
        QSignalSpy right(w->comparison_page()->cmp_image2_pane(), &ImageViewerPane::stepped);
        // A disabled button ignores the mouse, and this test loads no picture into the pane that
        // could enable it.
        ui()->buttonCmpImage1ZoomIn->setEnabled(true);
        QTest::mousePress(ui()->buttonCmpImage1ZoomIn, Qt::LeftButton);
        // The button is kept down until three steps have come, which takes the repeat and not just
        // the first press.
        QTRY_COMPARE_WITH_TIMEOUT(left.size(), 3, 3000);
        QTest::mouseRelease(ui()->buttonCmpImage1ZoomIn, Qt::LeftButton);
        QList<int> percents;
        for (const QList<QVariant> &step : left)
            percents << step.at(1).toInt();
        // The second argument of stepped() is the scale in percent. Holding adds 25 each time, so
        // 100 becomes 125, 150 and 175. The release emits once more with 100, which is why four
        // values are expected after waiting for three.
        QCOMPARE(percents, (QList<int>{125, 150, 175, 100}));
        QCOMPARE(right.size(), 0);
        w->page_manager()->setCurrentPage(2);
        wait_idle(); // the photo page reads the gallery anew
    }

    void series_pictures_share_one_root()
    {
        // Takes the window's write requests for the length of this slot without ever running on a
        // worker thread. Its destructor ends the connections, so the next test starts without it.
        database fake;
        w->connect_db_write_slots(&fake);
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        // New top-level entries are appended, so the old row count is also the index of the series
        // root that the first picture creates.
        const int rows = model->rowCount();
        file_stored_capture(*w, picture_item(QStringLiteral("first"), 501), grey_picture());
        QCOMPARE(model->rowCount(), rows + 1);
        QStandardItem *root = model->item(rows);
        QCOMPARE(root->type(), int(media_serie));
        // The root takes its name from the first picture filed into the series, with "serie_" in
        // front; the later pictures do not rename it.
        QCOMPARE(root->text(), QStringLiteral("serie_first"));
        QCOMPARE(root->rowCount(), 1);
        // Remembered so that each further picture can be shown to redraw the root's icon. It is
        // updated within the loop, since the third collage has to differ from the second and not
        // merely from the first.
        qint64 icon = icon_key(root);
        for (const QString &name : {QStringLiteral("second"), QStringLiteral("third")}) {
            file_stored_capture(*w, picture_item(name, 501), grey_picture());
            QCOMPARE(model->rowCount(), rows + 1);
            QVERIFY(icon_key(root) != icon); // 2-, then 3-picture collage
            icon = icon_key(root);
        }
        QCOMPARE(root->rowCount(), 3);
        // The new picture is shown as the newest entry once its stored look
        // is made (off the GUI thread); of pictures stored in a row, the newest.
        QTRY_COMPARE(ui()->labelGalleryImageName->text(), QStringLiteral("third"));

        // A series whose root came with a refill takes its next picture too.
        auto *refilled = new DataPreviewItem(QStringLiteral("serie_old"), QDateTime::currentDateTime(), media_serie, false);
        // The root is made by hand with the pair of series 502 and station 3. The helper sets the
        // gallery's station to the item's src for the time of filing, so "later" arrives with the
        // same pair and must join this root instead of opening another one.
        refilled->serie_id = 502;
        refilled->src = 3;
        refilled->appendRow(picture_item(QStringLiteral("old"), 502, 3));
        model->appendRow(refilled);
        file_stored_capture(*w, picture_item(QStringLiteral("later"), 502, 3), grey_picture());
        // One row for series 501 and one for this root; a third would mean that "later" had opened
        // a root of its own.
        QCOMPARE(model->rowCount(), rows + 2);
        QCOMPARE(refilled->rowCount(), 2);
        // Takes out the made-up series, which removes both its pictures as well. The row after the
        // first series has to be free again for the stepping test.
        model->removeRows(rows + 1, 1);
    }

    void series_check_marks_stay_consistent()
    {
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        QStandardItem *root = nullptr;
        // Stops at the first match, because the condition also ends the loop once root is set.
        for (int row = 0; row < model->rowCount() && !root; ++row)
            root = model->item(row)->text() == QLatin1String("serie_first") ? model->item(row) : nullptr;
        QVERIFY(root);
        // Writes the states of the pictures as digits of Qt::CheckState: 0 is unchecked, 1
        // partially checked and 2 checked. So "200" means that only the first of three is checked.
        const auto children = [root] {
            QString states;
            for (int k = 0; k < root->rowCount(); ++k)
                states += QString::number(root->child(k)->checkState());
            return states;
        };
        root->setCheckState(Qt::Checked);
        QCOMPARE(children(), QStringLiteral("222"));
        // From here the state goes upwards: one of three unchecked leaves the root partially
        // checked, and checking it again completes the root without a click on it. A root that
        // passed its own new state back down would spoil the other two pictures.
        root->child(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(root->checkState(), Qt::PartiallyChecked);
        root->child(1)->setCheckState(Qt::Checked);
        QCOMPARE(root->checkState(), Qt::Checked);
        root->setCheckState(Qt::Unchecked);
        QCOMPARE(children(), QStringLiteral("000"));
        root->child(0)->setCheckState(Qt::Checked);
        QCOMPARE(root->checkState(), Qt::PartiallyChecked);
        // Partially checked by hand changes no picture.
        root->setCheckState(Qt::PartiallyChecked);
        QCOMPARE(children(), QStringLiteral("200"));
        root->setCheckState(Qt::Unchecked);
    }

    void slide_show_plays_checked_pictures_oldest_first()
    {
        wait_idle();
        uncheck_all();
        // Nothing checked: nothing starts.
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonStartSlideshow_clicked");
        QVERIFY(!w->photo_page()->is_slideshow_running());
        QVERIFY(ui()->buttonStartSlideshow->isEnabled());

        QStringList expected;
        // Every second row is checked, so the show has to pass over unchecked pictures in between.
        // The rows are those of the proxy, that is the order on screen, and each is mapped back
        // because the check mark lives in the source model.
        for (int row : {0, 2, 4, 6}) {
            const QModelIndex index = proxy()->index(row, 0);
            w->media_gallery().recent_media_model()->itemFromIndex(proxy()->mapToSource(index))->setCheckState(Qt::Checked);
            expected << index.data().toString();
        }
        // The box holds seconds and the timer milliseconds: 1.5 becomes the 1500 checked below.
        ui()->spinBoxSlideshowInterval->setValue(1.5);
        std::unique_ptr<QStringList> asked(record_requests());
        QList<int> progress;
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonStartSlideshow_clicked");
        QVERIFY(w->photo_page()->is_slideshow_running());
        QCOMPARE(w->photo_page()->slideshow_step_timer()->interval(), 1500);
        QVERIFY(w->photo_page()->slideshow_step_timer()->isActive());
        QVERIFY(!ui()->buttonStartSlideshow->isEnabled());
        // Starting already shows the first picture, so the bar stands at 1 of 4, or 25, before any
        // step.
        progress << ui()->progressBarSlideshow->value();
        // The other three steps are called directly instead of waiting for the timer. The wait
        // before each lets the previous picture arrive first, as a step taken during a fetch would
        // not test the normal course.
        for (int step = 1; step < 4; ++step) {
            wait_idle();
            QMetaObject::invokeMethod(w->photo_page(), "show_slideshowGalleryImage");
            progress << ui()->progressBarSlideshow->value();
        }
        wait_idle();
        // Step k of 4 gives k * 100 / 4, so the fourth picture fills the bar.
        QCOMPARE(progress, (QList<int>{25, 50, 75, 100}));
        QCOMPARE(*asked, expected);
        // Nobody stopped the show: it ends by itself after the last checked picture, stops its
        // timer and enables the start button again.
        QVERIFY(!w->photo_page()->is_slideshow_running());
        QVERIFY(!w->photo_page()->slideshow_step_timer()->isActive());
        QVERIFY(ui()->buttonStartSlideshow->isEnabled());
        disconnect(w.get(), &MainWindow::getting_img, this, nullptr);
        uncheck_all();
    }

    void stepping_in_series_and_full_screen()
    {
        database fake;
        w->connect_db_write_slots(&fake);
        // A single picture after the series, so the series is not last.
        file_stored_capture(*w, picture_item(QStringLiteral("after"), -1), grey_picture());
        wait_idle();
        const QModelIndex root = find_top(QStringLiteral("serie_first"));
        QVERIFY(root.isValid());
        const int root_row = root.row();
        // The steps out of the series below count on this neighbour, so its place is checked
        // before anything moves.
        QCOMPARE(find_top(QStringLiteral("after")).row(), root_row + 1);
        const QModelIndex first = proxy()->index(0, 0, root);
        // The series holds three pictures, so row 2 is its last.
        const QModelIndex last = proxy()->index(2, 0, root);

        tree()->setCurrentIndex(root);
        // On the root itself no picture of the series is current yet, so "next" means the first
        // one.
        QMetaObject::invokeMethod(w->photo_page(), "move_to_next_serie_img");
        QCOMPARE(tree()->currentIndex(), first);
        tree()->setCurrentIndex(last);
        QMetaObject::invokeMethod(w->photo_page(), "move_to_next_serie_img");
        QCOMPARE(tree()->currentIndex(), first); // wraps
        QMetaObject::invokeMethod(w->photo_page(), "move_to_prev_serie_img");
        QCOMPARE(tree()->currentIndex(), last);

        // Stepping by the arrows works only in full screen.
        QMetaObject::invokeMethod(w->photo_page(), "fullscreen_galleryImage_next");
        QCOMPARE(tree()->currentIndex(), last);
        // Entry 1 of the scale menu is the one that switches to full screen, as the next check
        // shows. A changed order of that menu would break this line and the same one in the key
        // test.
        ui()->buttonGalleryImageScale->menu()->actions().at(1)->trigger();
        QVERIFY(w->is_gallery_fullscreen());
        QVERIFY(ui()->widgetPages->isHidden());
        // The view itself moves to another parent for full screen, it is not copied. Leaving full
        // screen therefore has to put it back, which is checked at the end of this test.
        QCOMPARE(ui()->viewGalleryImage->parentWidget(), ui()->widgetFullscreen);
        QMetaObject::invokeMethod(w->photo_page(), "fullscreen_galleryImage_next");
        // Unlike the series keys, the arrows do not wrap: from the last picture of the series they
        // go on to the top-level row after its root.
        QCOMPARE(tree()->currentIndex(), proxy()->index(root_row + 1, 0));
        tree()->setCurrentIndex(first);
        QMetaObject::invokeMethod(w->photo_page(), "fullscreen_galleryImage_previous");
        // Backwards from the first picture they land on the row before the root, not on the root
        // itself.
        QCOMPARE(tree()->currentIndex(), proxy()->index(root_row - 1, 0));

        w->exit_fullscreen();
        QVERIFY(!w->is_gallery_fullscreen());
        QVERIFY(!ui()->widgetPages->isHidden());
        QCOMPARE(ui()->viewGalleryImage->parentWidget(), ui()->widgetGalleryImage);
        wait_idle();
    }

    void photo_keys_step_series_play_and_describe()
    {
        wait_idle();
        // The series left by the earlier tests is still there, since no refill has run since it
        // was filed; one would drop it, as it is not in the database.
        const QModelIndex root = find_top(QStringLiteral("serie_first"));
        QVERIFY(root.isValid());
        const QModelIndex first = proxy()->index(0, 0, root);
        const QModelIndex last = proxy()->index(2, 0, root);

        // Shift+arrows step through the series, wrapping, on the photo page only.
        QShortcut *next = shortcut_on(QKeySequence(Qt::SHIFT + Qt::Key_Right));
        QShortcut *previous = shortcut_on(QKeySequence(Qt::SHIFT + Qt::Key_Left));
        QVERIFY(next && previous);
        tree()->setCurrentIndex(last);
        // The signal is emitted directly, so the test needs neither key events nor keyboard focus.
        // What remains to be checked is what the connected code does with it, including its own
        // look at the current page.
        emit next->activated();
        QCOMPARE(tree()->currentIndex(), first);
        emit previous->activated();
        QCOMPARE(tree()->currentIndex(), last);
        tree()->setCurrentIndex(root);
        // From the root, backwards means the last picture, just as forwards means the first.
        emit previous->activated();
        QCOMPARE(tree()->currentIndex(), last);
        wait_idle();

        // Escape leaves full screen.
        QShortcut *escape = shortcut_on(QKeySequence(Qt::Key_Escape));
        QVERIFY(escape);
        ui()->buttonGalleryImageScale->menu()->actions().at(1)->trigger();
        QVERIFY(w->is_gallery_fullscreen());
        emit escape->activated();
        QVERIFY(!w->is_gallery_fullscreen());
        QCOMPARE(ui()->viewGalleryImage->parentWidget(), ui()->widgetGalleryImage);

        // The photo group's keys as the shortcut table published them:
        // Ctrl+N plays the checked pictures, Ctrl+C describes the current one.
        QShortcut *slideshow = shortcut_on(QKeySequence(Qt::CTRL + Qt::Key_N));
        QShortcut *describe = shortcut_on(QKeySequence(Qt::CTRL + Qt::Key_C));
        QVERIFY(slideshow && describe);
        uncheck_all();
        w->media_gallery().recent_media_model()->itemFromIndex(proxy()->mapToSource(first))->setCheckState(Qt::Checked);
        std::unique_ptr<QStringList> asked(record_requests());
        emit slideshow->activated();
        // The first picture is requested during the call itself, so no waiting is needed here. It
        // is also the only one checked, so the bar goes straight to 1 of 1, or 100.
        QCOMPARE(*asked, QStringList{first.data().toString()});
        QCOMPARE(ui()->progressBarSlideshow->value(), 100);
        disconnect(w.get(), &MainWindow::getting_img, this, nullptr);
        uncheck_all();
        wait_idle();

        tree()->setCurrentIndex(first);
        wait_idle();
        QSignalSpy described(w.get(), &MainWindow::show_description_form);
        bool opened = false;
        // The description dialog is modal, so emitting activated() does not return until it is
        // closed. The timer has to be armed before that: it fires inside the dialog's own event
        // loop, notes that the dialog is visible and rejects it. Without it the test would hang.
        QTimer::singleShot(0, this, [this, &opened] {
            opened = w->description_dialog()->isVisible();
            w->description_dialog()->reject();
        });
        emit describe->activated();
        QVERIFY(opened);
        QCOMPARE(described.size(), 1);
        // The form is asked for with the entry itself, so the text shows that it was the current
        // picture and not, say, its root.
        QCOMPARE(described.first().first().value<DataPreviewItem *>()->text(), first.data().toString());
        // A series root has no description: the key does nothing there.
        tree()->setCurrentIndex(root);
        wait_idle();
        emit describe->activated();
        QCOMPARE(described.size(), 1);

        // Off the photo page the series keys do nothing. Back on it, the
        // gallery is read anew (without this test's made-up series).
        tree()->setCurrentIndex(last);
        w->page_manager()->setCurrentPage(3);
        // The shortcut still reaches its code on page 3, so an unchanged current entry shows that
        // the code looks at the page before it steps.
        emit next->activated();
        QCOMPARE(tree()->currentIndex(), last);
        w->page_manager()->setCurrentPage(2);
        wait_idle();
    }

    void context_menus_of_stored_waiting_and_series_entries()
    {
        presenter->messages.clear();
        DataPreviewItem *backup =
            file_waiting_capture(*w, picture_item(QStringLiteral("waiting"), -1), grey_picture(), images_path);
        QVERIFY(backup);
        // The helper saved the picture as a PNG in images_path. It is removed at once so that no
        // file stays behind in the data folder; the entry itself remains in the gallery.
        QFile::remove(backup->file_path);
        const QStringList stored = menu_texts_at(proxy()->index(0, 0));
        QCOMPARE(stored, (QStringList{QStringLiteral("Сохранить на диск"), QStringLiteral("Сохранить выделенные на диск"),
                                      QStringLiteral("Добавить описание")}));
        const QModelIndex backup_index = proxy()->mapFromSource(backup->index());
        // An entry still waiting to be stored offers two actions instead of the three of a stored
        // picture.
        QCOMPARE(menu_texts_at(backup_index).size(), 2);
        // The previous test ended with a refill, which drops a series that was never in the
        // database. It is filed again if it is missing, so this test does not depend on that.
        if (!find_top(QStringLiteral("serie_first")).isValid())
            file_stored_capture(*w, picture_item(QStringLiteral("first"), 501), grey_picture());
        QCOMPARE(menu_texts_at(find_top(QStringLiteral("serie_first"))).size(), 2);
        // The row is asked for only now, as part of the removal, and not remembered from before.
        // Removing it also deletes the entry, so backup must not be used after this line.
        w->media_gallery().recent_media_model()->removeRow(backup->row());
        // The newest pictures are shown once their look is made.
        QTRY_COMPARE(w->picture_worker()->pending(), 0);
        wait_idle();
    }

    void measurement_shows_an_area_from_three_points()
    {
        tree()->setCurrentIndex(proxy()->index(0, 0));
        wait_idle();
        const QString name = proxy()->index(0, 0).data().toString();
        QGraphicsView *view = ui()->viewGalleryImage;
        // The presses go to the main window and not to the view, so a point given in the view's
        // coordinates is mapped to those of the window first.
        const auto press = [this, view](Qt::MouseButton button, QPoint at) {
            QTest::mousePress(w.get(), button, {}, view->mapTo(w.get(), at));
        };
        // Checking has no effect on a button that is not checkable, so this has to come first.
        ui()->buttonImageMeasure->setCheckable(true);
        ui()->buttonImageMeasure->setChecked(true);
        QVERIFY(w->photo_page()->get_image_measure_state());
        QCOMPARE(w->photo_page()->measure_step_timer()->interval(), 100);
        press(Qt::LeftButton, QPoint(20, 20));
        QVERIFY(w->photo_page()->measured_points().isEmpty()); // never the left button
        // One corner and the cursor: no area yet.
        press(Qt::RightButton, QPoint(20, 20));
        // Long enough for two ticks of the 100 ms timer. If a tick stored the cursor as a corner,
        // the count below would be above 1.
        QTest::qWait(250);
        QCOMPARE(w->photo_page()->measured_points().size(), 1); // the cursor is no corner
        QCOMPARE(ui()->labelGalleryImageName->text(), name);
        // Two corners and off: no area.
        ui()->buttonImageMeasure->setChecked(false);
        QCOMPARE(ui()->labelGalleryImageName->text(), name);

        ui()->buttonImageMeasure->setChecked(true);
        // Switching on starts a new measurement, so the corner of the previous one must be gone.
        QVERIFY(w->photo_page()->measured_points().isEmpty());
        for (QPoint at : {QPoint(20, 20), QPoint(200, 30), QPoint(120, 150)})
            press(Qt::RightButton, at);
        // The middle button takes the last two back and adds its own.
        press(Qt::MiddleButton, QPoint(120, 150));
        // Three corners less the two taken back, plus the one of the middle button itself, makes
        // two.
        QCOMPARE(w->photo_page()->measured_points().size(), 2);
        press(Qt::RightButton, QPoint(200, 30));
        ui()->buttonImageMeasure->setChecked(false);
        // The right button brought the count to three, and switching off closes the outline by
        // repeating the first corner at the end, which makes four. Only a closed outline has an
        // area to show.
        QCOMPARE(w->photo_page()->measured_points().size(), 4);
        QCOMPARE(w->photo_page()->measured_points().last(), w->photo_page()->measured_points().first());
        // The area is appended to the picture's name, so the line still begins with the name.
        QVERIFY(ui()->labelGalleryImageName->text().startsWith(name + QStringLiteral(", площадь ")));
    }

    void adding_a_file_stores_it_under_the_time()
    {
        QTemporaryDir folder;
        // A name with a space and Cyrillic letters, to show that such a path can be read and that
        // nothing of it ends up in the entry's name.
        const QString file = folder.filePath(QStringLiteral("любое имя.png"));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(file));
        // Replaces the file dialog, which would otherwise wait for a user. The path is captured by
        // value because the function stays set in the window after this slot has ended.
        w->choose_open_file = [file](const QString &, const QString &, const QString &) { return file; };
        // Set up before the click, so that the signal cannot be missed however soon the picture is
        // read.
        QSignalSpy kept(&w->outbox(), &Outbox::kept);
        const int rows = w->media_gallery().recent_media_model()->rowCount();
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonAddNewGalleryImage_clicked");
        QTRY_COMPARE_WITH_TIMEOUT(kept.size(), 1, 20000); // read on a worker, kept in the outbox
        QTRY_COMPARE_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount(), rows + 1, 30000);
        auto *item = static_cast<DataPreviewItem *>(w->media_gallery().recent_media_model()->item(rows));
        // The name is made from the date and time with dashes in place of colons, and "_ext" marks
        // a picture that came from a file. The deletion test finds the entry by that ending.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d_ext$")).match(item->text()).hasMatch());
        // The entry is in the gallery before the database has it. stored_in_db turns true with the
        // worker's answer, and only then is there an id to check.
        QTRY_VERIFY_WITH_TIMEOUT(item->stored_in_db, 30000);
        QVERIFY(item->id > 0);
        // The row comes first; the name line follows once the picture worker
        // has made the picture shown for it.
        QTRY_COMPARE_WITH_TIMEOUT(ui()->labelGalleryImageName->text(), item->text(), 30000);
        wait_idle();
    }

    void folder_save_writes_checked_pictures_last_first()
    {
        uncheck_all();
        // Nothing checked: one warning with its "Ок".
        presenter->messages.clear();
        // The menu is opened on one entry, but this action works on the checked ones, so with none
        // checked the entry under the cursor is not saved either.
        QVERIFY(trigger_entry(proxy()->index(0, 0), QStringLiteral("Сохранить выделенные на диск")));
        QCOMPARE(presenter->messages.size(), 1);
        QCOMPARE(presenter->messages.first().text, QStringLiteral("Не выбрано ни одного изображения!"));
        QCOMPARE(presenter->messages.first().labels, (MessageButtonLabels{{QMessageBox::Ok, QStringLiteral("Ок")}}));
        // After the warning nothing may be left in the queue, or it would be written by the next
        // save.
        QCOMPARE(w->photo_page()->pending_folder_saves(), 0);

        QStandardItemModel *model = w->media_gallery().recent_media_model();
        QStringList checked;
        for (int row : {1, 2, 3}) {
            model->item(row)->setCheckState(Qt::Checked);
            checked << model->item(row)->text();
        }
        QTemporaryDir folder;
        // Takes the place of the folder dialog and returns a temporary folder, which is removed
        // together with its files at the end of the slot.
        w->choose_folder = [&folder](const QString &, const QString &) { return folder.path(); };
        std::unique_ptr<QStringList> asked(record_requests());
        const ToastLog toasts;
        QVERIFY(trigger_entry(proxy()->index(0, 0), QStringLiteral("Сохранить выделенные на диск")));
        QTRY_COMPARE_WITH_TIMEOUT(QDir(folder.path()).entryList(QDir::Files).size(), 3, 30000);
        wait_idle();
        // The queue is worked off from its end: with rows 1, 2 and 3 checked the worker is asked
        // for 3, then 2, then 1.
        QCOMPARE(*asked, (QStringList{checked.at(2), checked.at(1), checked.at(0)}));
        // One message for the whole batch, not one for each of the three files.
        QTRY_COMPARE(toasts.count(QStringLiteral("Выбранные изображения успешно сохранены")), 1);

        // "Прервать": the picture on its way is not written, nor the rest.
        QTemporaryDir second;
        w->choose_folder = [&second](const QString &, const QString &) { return second.path(); };
        QVERIFY(trigger_entry(proxy()->index(0, 0), QStringLiteral("Сохранить выделенные на диск")));
        // The check marks are still set, so a second save has begun. The button is looked for
        // right after the trigger, without a wait, so that saving is still under way when it is
        // pressed. It is searched among all widgets by its text, and the visibility test leaves
        // out buttons that are not on show.
        QPushButton *abort = nullptr;
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *button = qobject_cast<QPushButton *>(widget);
            if (button && button->text() == QStringLiteral("Прервать") && button->isVisible())
                abort = button;
        }
        QVERIFY(abort);
        abort->click();
        wait_idle();
        // No file at all, although one picture had already been requested: an answer that comes
        // after the abort has to be dropped.
        QCOMPARE(QDir(second.path()).entryList(QDir::Files).size(), 0);
        QCOMPARE(w->photo_page()->pending_folder_saves(), 0);
        disconnect(w.get(), &MainWindow::getting_img, this, nullptr);
        uncheck_all();
    }

    void deleting_asks_first_and_takes_rows_on_the_answer()
    {
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        // The picture added from a file above is the last stored row.
        DataPreviewItem *added = nullptr;
        for (int row = 0; row < model->rowCount(); ++row) {
            auto *item = static_cast<DataPreviewItem *>(model->item(row));
            if (item->text().endsWith(QLatin1String("_ext")))
                added = item;
        }
        QVERIFY(added);
        added->setCheckState(Qt::Checked);
        QSignalSpy asked(w->photo_page(), &PhotoPage::deleting_selected_media_data);
        presenter->messages.clear();
        presenter->answer = QMessageBox::No;
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked");
        QCOMPARE(presenter->messages.size(), 1);
        // The button that agrees is QMessageBox::Ok with the label "Да", so further down the
        // presenter answers Ok, not Yes.
        const MessageButtonLabels yes_no{{QMessageBox::Ok, QStringLiteral("Да")}, {QMessageBox::No, QStringLiteral("Нет")}};
        QCOMPARE(presenter->messages.first().labels, yes_no);
        // After a "no" the request does not even leave the page, so the worker has nothing to
        // delete.
        QCOMPARE(asked.size(), 0);
        const int rows = model->rowCount();
        // "Нет" to deleting everything keeps everything.
        QSignalSpy asked_all(w->photo_page(), &PhotoPage::deleting_media_data);
        presenter->messages.clear();
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteAllGalleryImages_clicked");
        QCOMPARE(presenter->messages.size(), 1);
        QCOMPARE(presenter->messages.first().labels, yes_no);
        QCOMPARE(asked_all.size(), 0);
        QCOMPARE(model->rowCount(), rows);
        presenter->answer = QMessageBox::Ok;
        const ToastLog toasts;
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked");
        QCOMPARE(asked.size(), 1);
        // The signal carries the keys in groups. One checked picture outside a series makes one
        // group with one key, whose id has to be that of the added entry.
        const auto keys = asked.first().first().value<media_key_groups>();
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.first().first().id, added->id);
        // The row stays until the worker has answered.
        QCOMPARE(model->rowCount(), rows);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), rows - 1, 30000);
        QTRY_COMPARE(toasts.count(QStringLiteral("Изображения и данные о видеофайлах были удалены")), 1);
        wait_idle();

        // Nothing checked: says so instead of asking, and does nothing.
        uncheck_all();
        presenter->messages.clear();
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteCheckedGalleryImages_clicked");
        QCOMPARE(presenter->messages.size(), 1);
        QCOMPARE(presenter->messages.first().text, QStringLiteral("Не выбрано ни одного изображения!"));
        // Still the one request from before: the warning has not led to a second.
        QCOMPARE(asked.size(), 1);

        // An empty gallery asks nothing at all.
        QSignalSpy all(w->photo_page(), &PhotoPage::deleting_media_data);
        // Empties the model only, the database keeps its rows. That is why the refill below can
        // bring the gallery back.
        model->removeRows(0, model->rowCount());
        presenter->messages.clear();
        QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteAllGalleryImages_clicked");
        QCOMPARE(presenter->messages.size(), 0);
        QCOMPARE(all.size(), 0);
        w->media_gallery().update_media_data();
        // Seven again: the added picture was deleted from the database, and the entries the other
        // tests filed by hand had never been in it.
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 7, 30000);
        wait_idle();
    }

    // Signed in as a doctor, "Удалить все изображения" takes the doctor's
    // own pictures only: the built-in sample pictures every doctor sees
    // stay, in the database and in the gallery. The question and the toast
    // are those of any deletion.
    void doctor_deleting_all_keeps_the_built_in_samples()
    {
        wait_idle();
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        const QString main_db = QStringLiteral("Corvessa Orvanta");
        // The built-in pictures are the rows with src 0. They are counted before and after the
        // deletion, directly in the database and not through the window.
        const QString samples_sql = QStringLiteral("SELECT count(*) FROM pictures WHERE src = 0");
        const QString samples = worker_harness::scalar(main_db, samples_sql);
        QCOMPARE(samples, QStringLiteral("7"));
        const doctor_info admin = current_user.get();
        // The seeded doctor, whom the administrator made.
        current_user.set(test_users::user(1, 0, 2));
        // Restores the administrator on each way out, including the early return of a failed
        // check. Otherwise the tests that follow would run as the doctor and see another gallery.
        const auto back = qScopeGuard([this, admin] {
            current_user.set(admin);
            w->media_gallery().update_media_data();
        });
        const QString name = QStringLiteral("the doctor's own");
        std::unique_ptr<QImage> picture(grey_picture());
        // new_row() gives the capture the capture_id by which its row is found in the database
        // below, independent of its name.
        const capture_row row = Outbox::new_row(name, QDateTime::currentDateTime(), media_picture);
        w->outbox().keep_picture(row, *picture);
        w->outbox().flush();
        // Waits for the row in the database itself and for the doctor's id on it. Refilling the
        // gallery earlier could miss the picture, and one filed under another doctor would not
        // test the deletion.
        QTRY_VERIFY_WITH_TIMEOUT(worker_harness::scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures WHERE "
                                                                                "capture_id = '%1' AND id_doctor = 1")
                                                                     .arg(row.capture_id)) == QStringLiteral("1"),
                                 30000);
        w->media_gallery().update_media_data();
        wait_idle();
        // The seven samples and the doctor's own picture.
        QCOMPARE(model->rowCount(), 8);

        const ToastLog toasts;
        presenter->messages.clear();
        presenter->answer = QMessageBox::Ok;
        // invokeMethod() returns false when there is no slot of this name, so a renamed slot fails
        // here and not in the checks after it.
        QVERIFY(QMetaObject::invokeMethod(w->photo_page(), "on_buttonDeleteAllGalleryImages_clicked"));
        QCOMPARE(presenter->messages.size(), 1);
        QCOMPARE(presenter->messages.first().text,
                 QStringLiteral("Будут удалены все снимки и данные о видеозаписях из базы данных\nХотите продолжить?"));
        QTRY_COMPARE(toasts.count(QStringLiteral("Изображения и данные о видеофайлах были удалены")), 1);
        // Just the one row has gone; emptying the whole model would have given 0 until the next
        // refill.
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(rows_named(name), 0);
        QCOMPARE(worker_harness::scalar(main_db, samples_sql), samples);
        QTRY_COMPARE_WITH_TIMEOUT(
            worker_harness::scalar(main_db, QStringLiteral("SELECT count(*) FROM pictures WHERE capture_id = '%1'")
                                                .arg(row.capture_id)),
            QStringLiteral("0"), 30000);
        // Still there after a refill.
        w->media_gallery().update_media_data();
        wait_idle();
        QCOMPARE(model->rowCount(), 7);
    }

    // Not a check: with ORVANTA_GALLERY_SHOTS naming a folder, saves a picture
    // of the photo page with a series open, a filter on and a measured area,
    // for a look by eye (run on a real display server such as Xvfb).
    void photo_page_picture_for_a_look()
    {
        const QString folder = qEnvironmentVariable("ORVANTA_GALLERY_SHOTS");
        if (folder.isEmpty())
            QSKIP("ORVANTA_GALLERY_SHOTS not set");
        QVERIFY(QDir().mkpath(folder));
        wait_idle();
        database fake;
        w->connect_db_write_slots(&fake);
        int shade = 0;
        for (const char *name : {"серия 1", "серия 2", "серия 3"}) {
            // The three pictures share series 777, so they come under one root, named after the
            // first of them.
            auto *item = picture_item(QString::fromUtf8(name), 777);
            QImage picture(640, 480, QImage::Format_RGB32);
            QPainter painter(&picture);
            // The shade goes 0, 30, 60, so the green part is 120, 150, 180 and the ellipse narrows
            // from 180 to 120: the pictures can be told apart by eye.
            painter.fillRect(picture.rect(), QColor(190, 120 + shade, 110));
            painter.setBrush(QColor(230, 200, 190));
            painter.drawEllipse(QPoint(320, 240), 180 - shade, 140);
            painter.end();
            shade += 30;
            // Kept in memory (not in the database): the entry shows its own copy.
            item->setImage(picture);
            item->setData(QIcon(QPixmap::fromImage(picture.scaled(150, 150, Qt::KeepAspectRatio))), Qt::DecorationRole);
            // The helper deletes the picture it is given, and this one is on the stack, so it gets
            // a copy on the heap.
            file_stored_capture(*w, item, new QImage(picture));
        }
        const QModelIndex root = find_top(QStringLiteral("serie_серия 1"));
        QVERIFY(root.isValid());
        tree()->expand(root);
        tree()->scrollTo(proxy()->index(2, 0, root));
        tree()->setCurrentIndex(proxy()->index(1, 0, root));
        wait_idle();
        // Clicks only when the filter is off, as a click on an active one would switch it off. The
        // click at the end of the slot leaves it off again.
        if (!ui()->buttonPhotoFilter_G->isChecked())
            ui()->buttonPhotoFilter_G->click();
        QTest::qWait(300);
        QVERIFY(w->grab().save(folder + QStringLiteral("/photo-page-filter.png")));
        QGraphicsView *view = ui()->viewGalleryImage;
        ui()->buttonImageMeasure->setCheckable(true);
        ui()->buttonImageMeasure->setChecked(true);
        const QPoint centre = view->viewport()->rect().center();
        // Three corners around the centre of the view, the fewest that enclose an area.
        for (QPoint at : {centre + QPoint(-150, -100), centre + QPoint(150, -80), centre + QPoint(60, 120)})
            QTest::mousePress(w.get(), Qt::RightButton, {}, view->viewport()->mapTo(w.get(), at));
        ui()->buttonImageMeasure->setChecked(false);
        QVERIFY(ui()->labelGalleryImageName->text().contains(QStringLiteral("площадь")));
        QTest::qWait(300);
        QVERIFY(w->grab().save(folder + QStringLiteral("/photo-page-measured.png")));
        ui()->buttonPhotoFilter_G->click();
    }

    void overlapping_refills_show_each_entry_once()
    {
        wait_idle();
        QStandardItemModel *model = w->media_gallery().recent_media_model();
        const int rows = model->rowCount();
        // Counts the requests that actually go out to fill the gallery, not the calls of
        // update_media_data().
        QSignalSpy asked(&w->media_gallery(), &MediaGallery::filling_recent_media_data);
        // A picture goes to the worker, then the gallery is refilled three
        // times over (a page change, the refresh key...) before it answers.
        const QString name = QStringLiteral("stored during the refill");
        std::unique_ptr<QImage> picture(grey_picture());
        w->outbox().keep_picture(Outbox::new_row(name, QDateTime::currentDateTime(), media_picture), *picture);
        w->outbox().flush();
        for (int k = 0; k < 3; ++k)
            w->media_gallery().update_media_data();
        QVERIFY(w->media_gallery().is_refilling());
        // The first call sent its request; the other two found it still running and were only
        // noted.
        QCOMPARE(asked.size(), 1);
        wait_idle();
        // One more refill once the first was over, not three; the stored
        // picture arrived meanwhile and comes once, with the rows.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(model->rowCount(), rows + 1);
        // The picture could come in two ways, by the answer to its storing and by the rows of the
        // refill, and must not be listed by both.
        QCOMPARE(rows_named(name), 1);
        QCOMPARE(proxy()->rowCount(), rows + 1);
        // The newest entry ends up as the current one, although the refills rebuilt the rows in
        // the meantime.
        QCOMPARE(tree()->currentIndex().data().toString(), name);
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestMainWindowGallery)
#include "test_mainwindow_gallery.moc"
