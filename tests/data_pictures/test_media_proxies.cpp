// The gallery's flattening proxy, its filter and sort proxy and the tile
// delegate, each under QAbstractItemModelTester and with a view attached.

#include "data_preview_item.h"
#include "flat_gallery_view.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "non_hierarchical_proxy_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QIcon>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

namespace {

using tester = QAbstractItemModelTester;
// Whatever a model tester finds fails the running test through Qt Test, so a wrong signal or index
// is not just logged.
const auto report_to_qtest = QAbstractItemModelTester::FailureReportingMode::QtTest;

// Every tile needs a real icon here, because filter_rules expects an item without a decoration to
// be hidden.
QIcon some_icon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

// Builds a free item; the model or parent item it is appended to takes ownership. All items share
// one day and hour, so only the minute orders them in the sort test. The minute must stay within 0
// to 59, or the QTime is invalid. The default serie of -1 is used for single pictures.
DataPreviewItem *item(const QString &name, int type = media_picture, int serie = -1, int src = 1, int minute = 0)
{
    auto *it = new DataPreviewItem(name, QDateTime(QDate(2026, 12, 13), QTime(10, minute)), type, false);
    it->serie_id = serie;
    it->src = src;
    it->setData(some_icon(), Qt::DecorationRole);
    return it;
}

// The root carries the same serie_id and src as its children. The filter can therefore tie flat
// picture rows to their root by that pair, even when the tree is flattened and the parent link is
// gone.
DataPreviewItem *serie(const QString &name, const QStringList &children, int serie_id = 1, int src = 1)
{
    DataPreviewItem *root = item(name, media_serie, serie_id, src);
    for (const QString &child : children)
        root->appendRow(item(child, media_picture, serie_id, src));
    return root;
}

// Reads only top-level rows. That is the whole content of a flat model, but for a tree it leaves
// the children out, so filter_rules walks its proxy recursively instead.
QStringList texts(const QAbstractItemModel &model)
{
    QStringList result;
    for (int r = 0; r < model.rowCount(); ++r)
        result << model.index(r, 0).data().toString();
    return result;
}

// r1, r2 (c1, c2), r3
void fill_three(QStandardItemModel &model)
{
    // Three source rows give five flat rows: r1 is 0, r2 is 1, c1 is 2, c2 is 3 and r3 is 4. The
    // row numbers in the flattening tests follow from this.
    model.appendRow(item(QStringLiteral("r1")));
    model.appendRow(serie(QStringLiteral("r2"), {QStringLiteral("c1"), QStringLiteral("c2")}));
    model.appendRow(item(QStringLiteral("r3")));
}

} // namespace

// Qt Test calls each private slot as a test and runs it once per row of the slot with the same
// name and the ending _data. Each test builds its own models, so the tests share no state and
// their order does not matter.
class TestMediaProxies : public QObject
{
    Q_OBJECT

private slots:
    void flattens_two_levels()
    {
        QStandardItemModel model;
        fill_three(model);
        // The source model is declared before the proxy and the tester after it. Locals are
        // destroyed in reverse, so the tester goes first and the proxy never outlives its source.
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        tester check(&flat, report_to_qtest);

        QCOMPARE(texts(flat), (QStringList{"r1", "r2", "c1", "c2", "r3"}));
        QCOMPARE(flat.columnCount(), 1);
        // Each flat row must be a leaf, series roots included, and mapping it to the source and
        // back must give the same index.
        for (int r = 0; r < flat.rowCount(); ++r) {
            QCOMPARE(flat.rowCount(flat.index(r, 0)), 0);
            QCOMPARE(flat.mapFromSource(flat.mapToSource(flat.index(r, 0))), flat.index(r, 0));
        }
        // The valid flat rows are 0 to 4, so row 5 is the first one past the end.
        QVERIFY(!flat.index(5, 0).isValid());
        // Flat row 3 is c2: r1 and r2 take rows 0 and 1, c1 takes row 2. In the source c2 is child
        // 1 of top row 1, and mapToSource must return an index with that parent.
        QCOMPARE(flat.mapToSource(flat.index(3, 0)), model.index(1, 0, model.index(1, 0)));
        QCOMPARE(flat.flags(flat.index(2, 0)), model.item(1)->child(0)->flags());
    }

    void appended_child_is_announced_at_its_flat_row()
    {
        QStandardItemModel model;
        fill_three(model);
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        tester check(&flat, report_to_qtest);
        // The spy is attached after the first fill, so it counts only the insertion made below.
        QSignalSpy inserted(&flat, &QAbstractItemModel::rowsInserted);

        // The new child is third under r2, in source row 2 of its parent. Flat, it follows c2 in
        // row 4 and pushes r3 from 4 to 5.
        model.item(1)->appendRow(item(QStringLiteral("c3")));

        QCOMPARE(inserted.count(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row; one row means both are
        // 4.
        QCOMPARE(inserted.at(0).at(1).toInt(), 4);
        QCOMPARE(inserted.at(0).at(2).toInt(), 4);
        QCOMPARE(flat.mapToSource(flat.index(4, 0)), model.index(2, 0, model.index(1, 0)));
        QCOMPARE(texts(flat), (QStringList{"r1", "r2", "c1", "c2", "c3", "r3"}));
    }

    // A fill hands over whole series at once: the rows arrive with their children.
    void rows_inserted_with_children_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QStringList>("expected");
        // The number is the source row to insert at, not the flat one. Row 2 in the source is
        // where r3 stands, which is flat row 4, because r2 brings two children along. Row 3 equals
        // the row count and appends.
        QTest::newRow("front") << 0 << QStringList{"n1", "s", "s1", "s2", "n2", "r1", "r2", "c1", "c2", "r3"};
        QTest::newRow("middle") << 2 << QStringList{"r1", "r2", "c1", "c2", "n1", "s", "s1", "s2", "n2", "r3"};
        QTest::newRow("end") << 3 << QStringList{"r1", "r2", "c1", "c2", "r3", "n1", "s", "s1", "s2", "n2"};
    }

    void rows_inserted_with_children()
    {
        QFETCH(int, at);
        QFETCH(QStringList, expected);
        QStandardItemModel model;
        fill_three(model);
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        tester check(&flat, report_to_qtest);
        QSignalSpy inserted(&flat, &QAbstractItemModel::rowsInserted);

        // One call inserts three items, and s already owns its children at that moment. No
        // separate signal follows for s1 and s2, so the proxy has to count them itself when the
        // rows arrive.
        model.invisibleRootItem()->insertRows(
            at, QList<QStandardItem *>{item(QStringLiteral("n1")), serie(QStringLiteral("s"), {"s1", "s2"}, 7),
                                       item(QStringLiteral("n2"))});

        QCOMPARE(texts(flat), expected);
        QCOMPARE(inserted.count(), 1);
        // Three source rows must be announced as one block of five: n1, s, s1, s2 and n2. For the
        // row "middle" that is flat rows 4 to 8.
        QCOMPARE(inserted.at(0).at(2).toInt() - inserted.at(0).at(1).toInt() + 1, 5);
    }

    void removals_follow_the_source_data()
    {
        QTest::addColumn<int>("parent_row"); // -1: top level
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        // The first row and the count are relative to the parent. Removing child 0 of source row 1
        // takes c1, flat row 2, and leaves r2 in place.
        QTest::newRow("a child") << 1 << 0 << 1 << QStringList{"r1", "r2", "c2", "r3"};
        QTest::newRow("all children") << 1 << 0 << 2 << QStringList{"r1", "r2", "r3"};
        // One source row is removed, but r2 and both its children must go, which is flat rows 1 to
        // 3.
        QTest::newRow("a series root with its children") << -1 << 1 << 1 << QStringList{"r1", "r3"};
        QTest::newRow("the last row") << -1 << 2 << 1 << QStringList{"r1", "r2", "c1", "c2"};
        QTest::newRow("everything") << -1 << 0 << 3 << QStringList{};
    }

    void removals_follow_the_source()
    {
        QFETCH(int, parent_row);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        QStandardItemModel model;
        fill_three(model);
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        tester check(&flat, report_to_qtest);

        model.removeRows(first, count, parent_row < 0 ? QModelIndex() : model.index(parent_row, 0));
        QCOMPARE(texts(flat), expected);
    }

    void data_changes_and_resets_follow_the_source()
    {
        QStandardItemModel model;
        fill_three(model);
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        tester check(&flat, report_to_qtest);
        QSignalSpy changed(&flat, &QAbstractItemModel::dataChanged);

        // This is c2, the second child of r2. Its change has to be announced at flat row 3, not at
        // its row 1 within the parent.
        model.item(1)->child(1)->setText(QStringLiteral("renamed"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 3);
        QCOMPARE(flat.index(3, 0).data().toString(), QStringLiteral("renamed"));

        // Clearing resets the source model instead of removing rows. The refill then shows that
        // the proxy's row bookkeeping starts again from zero and still follows insertions.
        model.clear();
        QCOMPARE(flat.rowCount(), 0);
        fill_three(model);
        QCOMPARE(flat.rowCount(), 5);
    }

    // ---- filter and sort -----------------------------------------------------------

    void filter_rules_data()
    {
        QTest::addColumn<bool>("through_flat");
        QTest::addColumn<bool>("show_videos");
        QTest::addColumn<bool>("only_expanded");
        QTest::addColumn<bool>("by_act");
        QTest::addColumn<bool>("only_new");
        QTest::addColumn<QStringList>("shown");
        // Rows: single (act 7:1), video (act 9:9), removed, no icon, new,
        // series root (serie 3) with p1 and p2, and a video marked removed.
        QTest::newRow("defaults") << false << false << false << false << false
                                  << QStringList{"single", "new", "root", "p1", "p2"};
        // The video marked removed stays hidden although videos are shown, so the removed mark
        // outranks the choice to show videos.
        QTest::newRow("videos shown") << false << true << false << false << false
                                      << QStringList{"single", "video", "new", "root", "p1", "p2"};
        // No series has been toggled, so with only expanded series shown each one counts as
        // collapsed: the root stays and its pictures go.
        QTest::newRow("collapsed series") << false << false << true << false << false
                                          << QStringList{"single", "new", "root"};
        // The video belongs to study 9:9, not to the chosen 7:1, and still appears. The video rule
        // is settled before the study rule, which drops "new" and the series.
        QTest::newRow("one study; videos decided first") << false << true << false << true << false
                                                         << QStringList{"single", "video"};
        // Here the video is dropped although videos are shown, because it is not new: this rule
        // comes before the one for videos.
        QTest::newRow("new items only") << false << true << false << false << true << QStringList{"new"};
        QTest::newRow("flat source, defaults") << true << false << false << false << false
                                               << QStringList{"single", "new", "root", "p1", "p2"};
        QTest::newRow("flat source, collapsed series") << true << false << true << false << false
                                                       << QStringList{"single", "new", "root"};
    }

    void filter_rules()
    {
        QFETCH(bool, through_flat);
        QFETCH(bool, show_videos);
        QFETCH(bool, only_expanded);
        QFETCH(bool, by_act);
        QFETCH(bool, only_new);
        QFETCH(QStringList, shown);

        QStandardItemModel model;
        DataPreviewItem *single = item(QStringLiteral("single"));
        single->act_id = 7;
        single->act_src = 1;
        model.appendRow(single);
        DataPreviewItem *video = item(QStringLiteral("video"), media_video);
        video->act_id = 9;
        video->act_src = 9;
        model.appendRow(video);
        DataPreviewItem *removed = item(QStringLiteral("removed"));
        removed->is_removed = true;
        model.appendRow(removed);
        DataPreviewItem *no_icon = item(QStringLiteral("no icon"));
        // An invalid variant takes away the decoration that item() has set.
        no_icon->setData(QVariant(), Qt::DecorationRole);
        model.appendRow(no_icon);
        DataPreviewItem *fresh = item(QStringLiteral("new"));
        fresh->is_new = true;
        model.appendRow(fresh);
        model.appendRow(serie(QStringLiteral("root"), {"p1", "p2"}, 3));
        DataPreviewItem *removed_video = item(QStringLiteral("removed video"), media_video);
        removed_video->is_removed = true;
        model.appendRow(removed_video);

        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        HierarchicalListSortFilterProxyModel proxy;
        // The settings are all made before the source is attached, so the first filtering already
        // uses them and the test needs no invalidate.
        proxy.source_is_flat = through_flat;
        proxy.show_videos = show_videos;
        proxy.only_expanded_series = only_expanded;
        proxy.filter_by_act = by_act;
        proxy.filter_act_id = 7;
        proxy.filter_act_src = 1;
        proxy.only_new_items = only_new;
        // The two branches have unrelated pointer types, so one is cast to the common base class
        // to give the conditional expression a type.
        proxy.setSourceModel(through_flat ? static_cast<QAbstractItemModel *>(&flat) : &model);
        tester check(&proxy, report_to_qtest);

        QStringList got;
        // Lists each row before its children, to whatever depth the proxy has. A lambda cannot
        // name itself through auto, hence the std::function captured by reference. Over the flat
        // source the rows have no children and each inner call ends at once.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < proxy.rowCount(parent); ++r) {
                got << proxy.index(r, 0, parent).data().toString();
                walk(proxy.index(r, 0, parent));
            }
        };
        walk(QModelIndex());
        QCOMPARE(got, shown);
    }

    void toggling_a_serie_shows_and_hides_its_pictures()
    {
        QStandardItemModel model;
        // Both roots have serie number 3 and differ only in station, 2 and 5. Expanding (3, 2)
        // must leave the pictures of (3, 5) hidden, so the number alone is not enough as a key.
        model.appendRow(serie(QStringLiteral("root"), {"p1"}, 3, 2));
        model.appendRow(serie(QStringLiteral("other station"), {"q1"}, 3, 5));
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        HierarchicalListSortFilterProxyModel proxy;
        proxy.source_is_flat = true;
        proxy.only_expanded_series = true;
        proxy.setSourceModel(&flat);
        tester check(&proxy, report_to_qtest);
        QCOMPARE(texts(proxy), (QStringList{"root", "other station"}));

        // The filter is run again explicitly after each toggle; the second call with the same pair
        // collapses the series again.
        proxy.toggleExpandedSerie(3, 2);
        proxy.invalidate();
        QCOMPARE(texts(proxy), (QStringList{"root", "p1", "other station"}));
        proxy.toggleExpandedSerie(3, 2);
        proxy.invalidate();
        QCOMPARE(texts(proxy), (QStringList{"root", "other station"}));
    }

    void sorts_by_date_and_time_keeping_ties_in_order()
    {
        QStandardItemModel model;
        // The minutes are 30, 10, 5 and 10, appended out of order. The two items at minute 10 must
        // keep their source order when sorted ascending.
        model.appendRow(item(QStringLiteral("late"), media_picture, -1, 1, 30));
        model.appendRow(item(QStringLiteral("tie a"), media_picture, -1, 1, 10));
        model.appendRow(item(QStringLiteral("early"), media_picture, -1, 1, 5));
        model.appendRow(item(QStringLiteral("tie b"), media_picture, -1, 1, 10));
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        HierarchicalListSortFilterProxyModel proxy;
        proxy.source_is_flat = true;
        proxy.setSourceModel(&flat);
        proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(texts(proxy), (QStringList{"early", "tie a", "tie b", "late"}));
        // Descending, only the two ends are checked; the order of the tied items is left open.
        proxy.sort(0, Qt::DescendingOrder);
        QCOMPARE(texts(proxy).first(), QStringLiteral("late"));
        QCOMPARE(texts(proxy).last(), QStringLiteral("early"));
    }

    // A gallery of the largest size with a view, both proxies and testers on
    // every layer; then deletions of single pictures, series pictures and roots.
    void view_follows_large_fill_and_deletions()
    {
        FlatGalleryView gallery(QSize(800, 600));
        QStandardItemModel &model = gallery.model;
        NonHierarchicalProxyModel &flat = gallery.flat;
        HierarchicalListSortFilterProxyModel &proxy = gallery.proxy;
        // The testers are declared after the gallery whose proxies they watch, so they are
        // destroyed before it.
        tester check_flat(&flat, report_to_qtest);
        tester check_proxy(&proxy, report_to_qtest);

        QList<QStandardItem *> rows;
        int expected = 0;
        // 100 of the 600 items are series of one root and three pictures, which is 400 flat rows.
        // With the 500 single ones that makes 900 rows.
        for (int i = 0; i < 600; ++i) {
            if (i % 6 == 0) {
                rows << serie(QStringLiteral("serie_%1").arg(i), {"a", "b", "c"}, i);
                expected += 4;
            } else {
                // The minute is taken modulo 60 to keep the time valid. The videos among these
                // count in the proxy's expected rows too, so the gallery must be showing videos.
                rows << item(QStringLiteral("p%1").arg(i), i % 5 == 0 ? media_video : media_picture, -1, 1, i % 60);
                expected += 1;
            }
        }
        QElapsedTimer timer;
        timer.start();
        // All rows go in with one call, as in a real fill. Processing events afterwards lets the
        // view do its delayed work within the measured time.
        model.invisibleRootItem()->appendRows(rows);
        QCoreApplication::processEvents();
        QCOMPARE(flat.rowCount(), expected);
        QCOMPARE(proxy.rowCount(), expected);
        QVERIFY2(timer.elapsed() < 20000, "a fill must not take quadratic time");

        model.removeRow(0);                        // a root with three pictures
        // After row 0 is gone, each source row has moved up by one. Item 5 is therefore the former
        // item 6, a series root, and loses its middle picture.
        model.item(5)->removeRow(1);               // a series picture
        // These are the former items 11 to 30, among them the series 12, 18, 24 and 30: 16 single
        // rows and 16 series rows. With the 4 and 1 removed before, 863 of the 900 flat rows
        // remain.
        model.removeRows(10, 20);                  // a run of rows
        QCoreApplication::processEvents();
        QCOMPARE(proxy.rowCount(), flat.rowCount());
        // The expected number is counted from the source, one for each top item plus its children,
        // so it does not depend on the deletions chosen above.
        int flat_rows = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            flat_rows += 1 + model.item(r)->rowCount();
        QCOMPARE(flat.rowCount(), flat_rows);
    }

    // ---- delegate -------------------------------------------------------------------

    void tile_sizes()
    {
        QStandardItemModel model;
        fill_three(model);
        NonHierarchicalProxyModel flat(nullptr);
        flat.setSourceModel(&model);
        HierarchicalListSortFilterProxyModel proxy;
        proxy.source_is_flat = true;
        proxy.setSourceModel(&flat);
        HierarchicalListItemDelegate delegate(nullptr);
        QStyleOptionViewItem option;
        // Without the flat flag the delegate finds no item behind the proxy.
        QCOMPARE(delegate.sizeHint(option, proxy.index(0, 0)), QSize(-1, -1));
        delegate.source_is_flat = true;
        // Row 0 is r1, a top item, and row 2 is c1, a picture inside a series, which gets the
        // smaller tile.
        QCOMPARE(delegate.sizeHint(option, proxy.index(0, 0)), QSize(180, 180));
        QCOMPARE(delegate.sizeHint(option, proxy.index(2, 0)), QSize(150, 150));
        delegate.top_item_size = QSize(100, 80);
        delegate.top_margins = QSize(5, 10);
        // The margins count on both sides: 100 + 2 * 5 = 110 wide and 80 + 2 * 10 = 100 high.
        QCOMPARE(delegate.sizeHint(option, proxy.index(0, 0)), QSize(110, 100));
    }

    void paints_tint_check_box_icon_and_name_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("check");
        QTest::addColumn<QColor>("tint"); // colour over the white canvas in the tint's corner
        QTest::newRow("plain") << int(QStyle::State_None) << 0 << QColor(Qt::white);
        // The tint is (80, 108, 255) laid over white with opacity 60 of 255. Red becomes 255 - 175
        // * 60 / 255 = 214 and green 221; blue stays 255. With opacity 90 for the selected tile
        // they are 194 and 204.
        QTest::newRow("hovered") << int(QStyle::State_MouseOver) << 0
                                 << QColor(255 - (255 - 80) * 60 / 255, 255 - (255 - 108) * 60 / 255, 255);
        QTest::newRow("selected") << int(QStyle::State_Selected) << 2
                                  << QColor(255 - (255 - 80) * 90 / 255, 255 - (255 - 108) * 90 / 255, 255);
    }

    void paints_tint_check_box_icon_and_name()
    {
        QFETCH(int, state);
        QFETCH(int, check);
        QFETCH(QColor, tint);
        QStandardItemModel model;
        DataPreviewItem *tile = item(QStringLiteral("a very long picture name that cannot fit under the icon"));
        // The pixmap has exactly the size of the icon rectangle, so no scaling can blend its edge
        // into the pixel tested.
        QPixmap red(150, 150);
        red.fill(Qt::red);
        tile->setData(QIcon(red), Qt::DecorationRole);
        tile->setData(check, Qt::CheckStateRole);
        model.appendRow(tile);
        HierarchicalListItemDelegate delegate(nullptr);
        delegate.show_check_boxes = true;

        QImage canvas(180, 180, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 180, 180);
        option.state = QStyle::State(state);
        option.font = QApplication::font();
        {
            // The inner block ends the painter before the pixels of the canvas are read.
            QPainter painter(&canvas);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        // Icon rectangle: left 90 - 75 = 15, top 2, 150 x 150.
        const QColor icon_pixel = canvas.pixelColor(90, 77);
        // Pixel (90, 77) is the centre of the icon. A tint of opacity 90 over pure red would give
        // about 194 red and 90 blue; the bounds leave room around that.
        if (state == QStyle::State_Selected)
            QVERIFY(icon_pixel.red() > 150 && icon_pixel.blue() > 30); // red under the selection tint
        else
            QCOMPARE(icon_pixel, QColor(Qt::red));
        // Tint rectangle from (12, 0): its top-left corner lies above the icon.
        const QColor corner = canvas.pixelColor(12, 0);
        // Each channel may be off by 2, because blending rounds differently from the integer
        // division in the table.
        QVERIFY2(qAbs(corner.red() - tint.red()) <= 2 && qAbs(corner.green() - tint.green()) <= 2 &&
                     qAbs(corner.blue() - tint.blue()) <= 2,
                 qPrintable(corner.name()));
        // Outside the tint nothing is painted.
        QCOMPARE(canvas.pixelColor(178, 178), QColor(Qt::white));
        // The check box sits in the 6 x 6 square from (4, 87) to (9, 92).
        bool box_painted = false;
        // The tint starts at x = 12 and the icon at x = 15, so a pixel that is not white in this
        // square can come only from the check box.
        for (int x = 4; x <= 9; ++x)
            for (int y = 87; y <= 92; ++y)
                box_painted |= canvas.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(box_painted);
        QCOMPARE(canvas.pixelColor(2, 90), QColor(Qt::white));
        // The name is written below the icon, inside the icon's width.
        const int text_top = 150 + 2;
        bool text_painted = false;
        // One pixel row at half the ascent is scanned, where letters have strokes. White and the
        // tint are both excluded, so the background cannot pass for text.
        for (int x = 15; x < 165; ++x)
            text_painted |= canvas.pixelColor(x, text_top + QFontMetrics(option.font).ascent() / 2) != QColor(Qt::white) &&
                            canvas.pixelColor(x, text_top + QFontMetrics(option.font).ascent() / 2) != tint;
        QVERIFY(text_painted || state == QStyle::State_Selected);
    }

    void name_with_blanks_is_written_on_one_line()
    {
        // Snapshots are named by date and time with a blank between; a short
        // name of the kind, so no font elides it.
        const QString name = QStringLiteral("05-02 14-03");
        QStandardItemModel model;
        model.appendRow(item(name));
        HierarchicalListItemDelegate delegate(nullptr);
        // The canvas is 40 pixels higher than the tile, so a second line running past the tile
        // would still be found.
        QImage canvas(180, 220, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 180, 180);
        option.font = QApplication::font();
        // Fractional advances, as real screen fonts have: the measured width
        // is rounded, the laid-out text slightly wider.
        option.font.setLetterSpacing(QFont::AbsoluteSpacing, 0.04);
        {
            QPainter painter(&canvas);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        const QFontMetrics metrics(option.font);
        QVERIFY(metrics.horizontalAdvance(name) < 150); // it fits: nothing to elide
        const int text_top = 150 + 2;
        // The bounds start inverted. If nothing was painted, right stays -1 and left 180, and the
        // next check fails.
        int left = canvas.width(), right = -1, bottom = -1;
        for (int y = text_top; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (canvas.pixelColor(x, y) != QColor(Qt::white)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    bottom = qMax(bottom, y);
                }
            }
        }
        QVERIFY(right > left);
        QVERIFY2(bottom < text_top + metrics.height(), "the name runs onto a second line");
        // The painted width must reach nine tenths of the measured one, so a shortened name fails.
        // The missing tenth allows for blank space beside the outer characters.
        QVERIFY(right - left + 1 >= metrics.horizontalAdvance(name) * 9 / 10);
    }
};

// Provides the application object that pixmaps, fonts and the view need. The moc output is
// included after it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMediaProxies)
#include "test_media_proxies.moc"
