/*
 * Checks a list item that is both a QObject and a QStandardItem and holds its picture through a
 * raw pointer. The tests build items alone or inside a QStandardItemModel, copy them, replace
 * their pictures and remove them through the model, then look at which fields, parents and
 * pictures remain. The main subject is ownership: an item and its copy must have separate
 * pictures, so that one can be destroyed while the other is still in use. One helper makes the
 * pictures in a single colour, which lets one pixel stand for the contents.
 */
#include "data_preview_item.h"

#include <QStandardItemModel>
#include <QtTest>

#include <memory>

class TestDataPreviewItem : public QObject
{
    Q_OBJECT

private slots:
    void fresh_item_data();
    void fresh_item();
    void copy_without_picture();
    void copy_owns_its_picture();
    void set_image_twice_keeps_the_second();
    void set_image_from_own_picture();
    void removal_through_model_frees_item_and_picture();
    void pointer_is_a_meta_type();
};

// RGB32 stores 8 bits per channel and no transparency, so pixelColor() returns the filled colour
// exactly and QCOMPARE can be used on it.
static QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// QtTest finds this by the _data suffix and runs fresh_item() once per row. The column names must
// equal the names given to QFETCH there.
void TestDataPreviewItem::fresh_item_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("isNew");
    // The casts to int are needed because the column is declared as int and QtTest checks the type
    // of a streamed value at run time.
    QTest::newRow("picture") << int(media_picture) << true;
    QTest::newRow("serie") << int(media_serie) << false;
    QTest::newRow("video") << int(media_video) << true;
}

void TestDataPreviewItem::fresh_item()
{
    QFETCH(int, type);
    QFETCH(bool, isNew);
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 20, 30));
    DataPreviewItem item(QStringLiteral("serie_05.03.2024"), when, type, isNew);

    // type() is the virtual function that item views and models see, item_type is the item's own
    // field; both must tell the same value.
    QCOMPARE(item.type(), type);
    QCOMPARE(item.item_type, type);
    QCOMPARE(item.date_time, when);
    QCOMPARE(item.is_new, isNew);
    QCOMPARE(item.text(), QStringLiteral("serie_05.03.2024"));
    QVERIFY(item.isCheckable());
    QCOMPARE(item.checkState(), Qt::Unchecked);
    QVERIFY(item.flags() & Qt::ItemIsEnabled);
    QVERIFY(item.flags() & Qt::ItemIsSelectable);
    QVERIFY(!item.image);
    for (int key : {item.id, item.src, item.act_id, item.act_src, item.serie_id, item.stored_size})
        QCOMPARE(key, -1);
    QVERIFY(!item.stored_in_db);
    QVERIFY(!item.is_removed);
    QVERIFY(item.file_path.isEmpty());
    // Both base classes have a parent(), so the call names the base. The two parents are
    // independent and both must start empty.
    QVERIFY(!item.QObject::parent());
    QVERIFY(!item.QStandardItem::parent());
}

void TestDataPreviewItem::copy_without_picture()
{
    DataPreviewItem source("a", QDateTime::currentDateTime(), media_video, false);
    source.file_path = "/videos/a.mp4";
    source.id = 7;
    source.setCheckState(Qt::Checked);

    // Copying has to cope with a null picture: the copy gets null too, and the remaining fields
    // and the check state still come across.
    DataPreviewItem copy(source);
    QVERIFY(!copy.image);
    QCOMPARE(copy.file_path, QStringLiteral("/videos/a.mp4"));
    QCOMPARE(copy.checkState(), Qt::Checked);
    QCOMPARE(copy.type(), int(media_video));
    QCOMPARE(copy.id, 7);
}

void TestDataPreviewItem::copy_owns_its_picture()
{
    // The model owns root, and root owns source, so neither is deleted by hand in this test.
    QStandardItemModel model;
    auto *root = new DataPreviewItem("serie_1", QDateTime::currentDateTime(), media_serie, false);
    model.appendRow(root);
    auto *source = new DataPreviewItem("pic", QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)), media_picture, false);
    root->appendRow(source);
    source->setImage(filled(8, 6, Qt::red));
    source->id = 11;
    source->src = 2;
    source->act_id = 5;
    source->act_src = 2;
    source->serie_id = 3;
    source->stored_size = 4096;
    source->stored_in_db = true;
    source->is_removed = true;
    source->file_path = "/x/pic.jpg";
    source->setData(QIcon(), Qt::DecorationRole);
    source->setData(QStringLiteral("note"), Qt::ToolTipRole);

    auto copy = std::make_unique<DataPreviewItem>(*source);
    QVERIFY(copy->image);
    // With a shared pointer both destructors would free the same picture.
    QVERIFY(copy->image != source->image);
    QVERIFY(!copy->model());
    QVERIFY(!copy->QObject::parent());
    QVERIFY(!copy->QStandardItem::parent());
    QCOMPARE(copy->data(Qt::ToolTipRole).toString(), QStringLiteral("note"));
    QCOMPARE(copy->id, 11);
    QCOMPARE(copy->src, 2);
    QCOMPARE(copy->act_id, 5);
    QCOMPARE(copy->act_src, 2);
    QCOMPARE(copy->serie_id, 3);
    QCOMPARE(copy->stored_size, 4096);
    QVERIFY(copy->stored_in_db);
    QVERIFY(copy->is_removed);
    QVERIFY(!copy->is_new);
    QCOMPARE(copy->date_time, source->date_time);

    // The source goes with its model; the copy's picture must stay whole.
    model.clear();
    // The pixel (7, 5) is the last one of an 8 by 6 picture. Had the copy kept the source's
    // pointer, this would read freed memory.
    QCOMPARE(copy->image->size(), QSize(8, 6));
    QCOMPARE(copy->image->pixelColor(7, 5), QColor(Qt::red));

    // A copy of a series root takes none of its children.
    auto *root2 = new DataPreviewItem("serie_2", QDateTime::currentDateTime(), media_serie, false);
    root2->appendRow(new DataPreviewItem("child", QDateTime::currentDateTime(), media_picture, false));
    DataPreviewItem rootCopy(*root2);
    QCOMPARE(rootCopy.rowCount(), 0);
    // This root was not put into a model, so the test deletes it; its child goes with it.
    delete root2;
}

void TestDataPreviewItem::set_image_twice_keeps_the_second()
{
    DataPreviewItem item("pic", QDateTime::currentDateTime(), media_picture, true);
    item.setImage(filled(4, 4, Qt::green));
    // Checked for null only. After the next setImage() the pointer is stale, and comparing
    // addresses would prove nothing, since the allocator may reuse the same one.
    const QImage *first = item.image;
    QVERIFY(first);
    item.setImage(filled(2, 3, Qt::blue));
    QVERIFY(item.image);
    QCOMPARE(item.image->size(), QSize(2, 3));
    QCOMPARE(item.image->pixelColor(0, 0), QColor(Qt::blue));
    // The first picture is freed (LeakSanitizer checks the rest).
}

void TestDataPreviewItem::set_image_from_own_picture()
{
    DataPreviewItem item("pic", QDateTime::currentDateTime(), media_picture, true);
    item.setImage(filled(5, 5, Qt::yellow));
    // The argument is the very picture being replaced, so its pixels must be taken over before the
    // old picture is freed.
    item.setImage(*item.image);
    QVERIFY(item.image);
    QCOMPARE(item.image->pixelColor(4, 4), QColor(Qt::yellow));
}

void TestDataPreviewItem::removal_through_model_frees_item_and_picture()
{
    QStandardItemModel model;
    // QPointer turns null when the QObject part is destroyed, which shows whether deletion through
    // the QStandardItem base reached the full destructor.
    QPointer<DataPreviewItem> watched;
    for (int i = 0; i < 3; ++i) {
        auto *item = new DataPreviewItem(QString::number(i), QDateTime::currentDateTime(), media_picture, false);
        item->setImage(filled(64, 64, Qt::gray));
        model.appendRow(item);
        if (i == 1)
            watched = item;
    }
    QVERIFY(watched);
    QVERIFY(model.removeRow(1));
    // The model deleted the item as a standard item; the object part went too.
    QVERIFY(watched.isNull());
    QCOMPARE(model.rowCount(), 2);
    // Rows held "0", "1", "2"; with row 1 gone, "2" has moved up to row 1.
    QCOMPARE(static_cast<DataPreviewItem *>(model.item(1))->text(), QStringLiteral("2"));
}

void TestDataPreviewItem::pointer_is_a_meta_type()
{
    const int id = qRegisterMetaType<DataPreviewItem *>("DataPreviewItem*");
    // Looking the type up by its name must give the id that registration returned.
    QCOMPARE(QMetaType::type("DataPreviewItem*"), id);
}

QTEST_MAIN(TestDataPreviewItem)
#include "test_data_preview_item.moc"
