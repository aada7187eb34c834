// Names the views cut short (gallery tiles, the drive and camera lists, the
// users table) are shown whole as the entry's tooltip, asked as the view
// asks it: a tooltip event over the entry.

#include "data_preview_item.h"
#include "doctor_sql_table_model.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "non_hierarchical_proxy_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Two copies filed in one study differ only at the end of their names.
const QString long_name = QStringLiteral("2026-12-17 04-16-07_actID-1:23");
const QString long_video = QStringLiteral("video_17_12_2026_04_16_07.mp4");
const QString long_serie = QStringLiteral("serie_2026-12-17 04-16-07");

// The caller gets an item without an owner; appending it to a model hands it over. The tooltip
// role is set just when there is a text for it, so the other entries carry no tooltip of their
// own.
DataPreviewItem *media_item(const QString &name, int type, const QString &own_tooltip)
{
    auto *item = new DataPreviewItem(name, QDateTime(QDate(2026, 12, 17), QTime(4, 16, 7)), type, false);
    QPixmap pixmap(150, 150);
    pixmap.fill(Qt::darkGreen);
    item->setData(QIcon(pixmap), Qt::DecorationRole);
    if (!own_tooltip.isEmpty())
        item->setToolTip(own_tooltip);
    return item;
}

// One view of the station as its form and page set it up, showing one entry.
struct shown_view
{
    QStandardItemModel media;
    NonHierarchicalProxyModel flat{nullptr};
    HierarchicalListSortFilterProxyModel proxy;
    HierarchicalListItemDelegate tiles{nullptr};
    DoctorSqlTableModel users;
    // Declared last so that it is destroyed first, while the models and the delegate it points to
    // still exist.
    std::unique_ptr<QAbstractItemView> view;

    // The users table is asked at column 3, the surname, which is where make_view() puts the
    // tested name; the other views have their entry in column 0.
    QModelIndex entry() const { return view->model()->index(0, view->model() == &users ? 3 : 0); }
};

// The tile delegate as the station's views size it for their icon size.
void size_tiles(HierarchicalListItemDelegate &tiles, int icon, bool check_boxes)
{
    tiles.show_check_boxes = check_boxes;
    // An icon size of 150 gives 143 for a top item (142.5 rounded) and 114 for a child.
    tiles.top_item_size = QSize(qRound(icon * 0.95), qRound(icon * 0.95));
    tiles.child_item_size = QSize(qRound(icon * 0.95 * 0.8), qRound(icon * 0.95 * 0.8));
    tiles.top_margins = QSize(12, 12);
    tiles.child_margins = QSize(12, 12);
}

// Builds the view that `kind` names and shows it with one entry. The users table has its own model
// and ignores `own_tooltip`. The patients strip is a list and the remaining kinds are trees, all
// fed from `media` through the sorting proxy. The gallery, the study window and the strip get the
// tile delegate; the camera and drive lists keep the view's default one, so both ways of drawing
// an entry are covered.
std::unique_ptr<shown_view> make_view(const QString &kind, const QString &name, const QString &own_tooltip)
{
    auto shown = std::make_unique<shown_view>();
    if (kind == QLatin1String("users table")) {
        DoctorSqlTableModel::Row row{7, 1, QStringLiteral("Мария"), name, QStringLiteral("Петровна"),
                                     QStringLiteral("Гинеколог"), QStringLiteral("Городская больница"),
                                     QString(), QString(), QStringLiteral("ivanova"), QStringLiteral("doctor"), 1, 1};
        shown->users.set_rows({row});
        auto *table = new QTableView;
        table->setModel(&shown->users);
        // 80 pixels are too few for the long surname, so the cell has to cut it.
        table->horizontalHeader()->resizeSection(3, 80);
        shown->view.reset(table);
    } else {
        const int type = kind.contains(QLatin1String("camera")) ? media_video : media_picture;
        shown->media.appendRow(media_item(name, type, own_tooltip));
        shown->proxy.show_videos = true;
        const bool strip = kind == QLatin1String("patients strip");
        if (strip) {
            // The strip puts a second proxy in between, media to flat to proxy. Both the sorting
            // proxy here and the delegate below are told that the source is flat, and the two
            // flags must agree.
            shown->flat.setSourceModel(&shown->media);
            shown->proxy.source_is_flat = true;
            shown->proxy.setSourceModel(&shown->flat);
        } else {
            shown->proxy.setSourceModel(&shown->media);
        }
        QAbstractItemView *view = nullptr;
        if (strip) {
            auto *list = new QListView;
            list->setFlow(QListView::LeftToRight);
            list->setIconSize(QSize(150, 150));
            view = list;
        } else {
            auto *tree = new QTreeView;
            tree->setHeaderHidden(true);
            tree->setIconSize(QSize(150, 150));
            view = tree;
        }
        view->setModel(&shown->proxy);
        if (kind == QLatin1String("photo gallery") || kind == QLatin1String("study window") || strip) {
            size_tiles(shown->tiles, 150, kind == QLatin1String("photo gallery"));
            shown->tiles.source_is_flat = strip;
            // A view does not take ownership of its delegate, so this one stays a member of
            // `shown`.
            view->setItemDelegate(&shown->tiles);
        }
        shown->view.reset(view);
    }
    // As narrow as the pages leave them on a small window.
    shown->view->resize(kind == QLatin1String("users table") ? 400 : 240, 400);
    shown->view->show();
    return shown;
}

} // namespace

class TestCutNames : public QObject
{
    Q_OBJECT

private slots:
    void whole_name_is_the_tooltip_data();
    void whole_name_is_the_tooltip();
    void tables_give_their_texts_whole_data();
    void tables_give_their_texts_whole();
    void name_that_fits_the_tile_is_not_cut();
};

void TestCutNames::whole_name_is_the_tooltip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("own_tooltip");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("photo gallery, study copy") << "photo gallery" << long_name << "" << long_name;
    QTest::newRow("photo gallery, series") << "photo gallery" << long_serie << "" << long_serie;
    QTest::newRow("patients strip") << "patients strip" << long_name << "" << long_name;
    QTest::newRow("study window") << "study window" << long_name << "" << long_name;
    QTest::newRow("camera recent media") << "camera recent media" << long_video << "" << long_video;
    QTest::newRow("drive list") << "drive list" << long_name + QStringLiteral(".jpg") << ""
                                << long_name + QStringLiteral(".jpg");
    // The reason a file cannot be read stays, under the name.
    QTest::newRow("drive list, refused file")
        << "drive list" << long_name + QStringLiteral(".bmp") << "Файл повреждён или не читается"
        << long_name + QStringLiteral(".bmp\nФайл повреждён или не читается");
    QTest::newRow("users table") << "users table" << QStringLiteral("Константинопольская-Задунайская") << ""
                                 << QStringLiteral("Константинопольская-Задунайская");
}

// Shows one view, sends a tooltip event to the middle of its entry and compares the text that
// appears. The event goes to the viewport because that is where an item view receives it and looks
// up the entry under the point.
void TestCutNames::whole_name_is_the_tooltip()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, own_tooltip);
    QFETCH(QString, tooltip);
    const std::unique_ptr<shown_view> shown = make_view(kind, name, own_tooltip);
    QVERIFY(QTest::qWaitForWindowExposed(shown->view.get()));
    const QModelIndex entry = shown->entry();
    QVERIFY(entry.isValid());
    // The model still gives the whole name; any cutting happens in the drawing.
    QCOMPARE(entry.data().toString(), name);
    const QRect area = shown->view->visualRect(entry);
    QVERIFY(!area.isEmpty());
    // A tooltip left from the previous row would satisfy the wait below. It disappears with a
    // delay, hence the wait until it is gone.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QPoint at = area.center();
    QHelpEvent help(QEvent::ToolTip, at, shown->view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(shown->view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tooltip);
    QToolTip::hideText();
}

void TestCutNames::tables_give_their_texts_whole_data()
{
    QTest::addColumn<int>("column");
    // A QVariant, so that an invalid one can stand for "no tooltip", which an empty string would
    // not express.
    QTest::addColumn<QVariant>("tooltip");
    QTest::newRow("name") << 2 << QVariant(QStringLiteral("Мария"));
    QTest::newRow("surname") << 3 << QVariant(QStringLiteral("Иванова-Задунайская"));
    QTest::newRow("second name") << 4 << QVariant(QStringLiteral("Петровна"));
    QTest::newRow("institution") << 6 << QVariant(QStringLiteral("Городская больница №1"));
    QTest::newRow("contacts") << 7 << QVariant(QStringLiteral("+7 900 000-00-00"));
    QTest::newRow("login") << 9 << QVariant(QStringLiteral("ivanova"));
    // The row tested does hold a value in this column, so the missing tooltip is not due to an
    // empty cell.
    QTest::newRow("password never") << 8 << QVariant();
    QTest::newRow("id needs none") << 0 << QVariant();
}

void TestCutNames::tables_give_their_texts_whole()
{
    QFETCH(int, column);
    QFETCH(QVariant, tooltip);
    DoctorSqlTableModel users;
    users.set_rows({{7, 1, QStringLiteral("Мария"), QStringLiteral("Иванова-Задунайская"), QStringLiteral("Петровна"),
                     QStringLiteral("doctor"), QStringLiteral("Городская больница №1"),
                     QStringLiteral("+7 900 000-00-00"), QStringLiteral("0123456789abcdef"), QStringLiteral("ivanova"),
                     QStringLiteral("doctor"), 1, 1}});
    QCOMPARE(users.index(0, column).data(Qt::ToolTipRole), tooltip);
    // The profession and the role as the table shows them, in words.
    for (const int shown : {int(DoctorSqlTableModel::profession_column), int(DoctorSqlTableModel::role_column)}) {
        const QVariant display = users.index(0, shown).data(Qt::DisplayRole);
        // Without this check two empty values would compare equal below and the test would prove
        // nothing.
        QVERIFY(!display.toString().isEmpty());
        QCOMPARE(users.index(0, shown).data(Qt::ToolTipRole), display);
    }
}

// Paints one tile into an image and measures the drawn text by its pixels, since the delegate's
// cutting leaves no trace in the model.
void TestCutNames::name_that_fits_the_tile_is_not_cut()
{
    // Wider than the icon, narrower than the tile: shown whole.
    QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    QString name = QStringLiteral("2026-12-17 04-16-07");
    // Adds digits until the name is wider than 160 pixels in the current font, which puts it past
    // the icon's 150. The first digit added is 9, as the name starts with 19 characters.
    while (metrics.horizontalAdvance(name) <= 160)
        name += QLatin1Char('0' + name.size() % 10);
    // The loop sets no upper bound, so a font too wide for the 180 pixel tile is caught here and
    // not mistaken for a cut name.
    QVERIFY(metrics.horizontalAdvance(name) < 176);
    HierarchicalListSortFilterProxyModel proxy;
    QStandardItemModel model;
    model.appendRow(media_item(name, media_picture, QString()));
    proxy.setSourceModel(&model);
    HierarchicalListItemDelegate tiles(nullptr);
    QImage canvas(180, 180, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 180, 180);
    option.font = font;
    {
        // The painter must be finished before the image is read, hence the block of its own.
        QPainter painter(&canvas);
        tiles.paint(&painter, option, proxy.index(0, 0));
    }
    // Starting values that cross: if no pixel is found, left stays 180 and right -1, and the check
    // after the loops fails.
    int left = canvas.width(), right = -1;
    // Starts below the icon's 150 rows and a gap of 2, so that the green icon is not measured as
    // text.
    for (int y = 150 + 2; y < 180; ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            // Any pixel that is not pure white counts, the pale edges of smoothed letters
            // included.
            if (canvas.pixelColor(x, y) != QColor(Qt::white)) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    QVERIFY(right > left);
    // The whole text's width (an elided one would end with the narrower
    // ellipsis inside the icon's 150 pixels).
    QVERIFY2(right - left + 1 > 150, qPrintable(QStringLiteral("%1 pixels").arg(right - left + 1)));
    QVERIFY(left >= 0 && right < 180);
}

QTEST_MAIN(TestCutNames)
#include "test_cut_names.moc"
