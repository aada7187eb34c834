// The small image dialogs as the main window wires them: each acts only on
// the data layer's answers to its own requests, hands its picture buffer
// over untouched until the answer, and reads its settings.

#include "add_description.h"
#include "data_preview_item.h"
#include "database.h"
#include "elided_label.h"
#include "filter_photo.h"
#include "globals.h"
#include "ini_file.h"
#include "preview.h"
#include "slider_images.h"
#include "thumbnails.h"
#include "up_sliding_button.h"

#include <QAction>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Holds the arguments of one getting_img signal. Nothing here is owned: the checks read item and
// write through buffer after the signal has returned, so the sender has to keep both alive until
// the answer.
struct picture_request
{
    DataPreviewItem *item;
    QImage *buffer;
    database::TargetName target;
};

// Preview and filter_photo behind one face: how to open an item, where the
// picture and its name show, and the requests the dialog sent. The answers
// come from a data-layer object, connected as the main window connects them.
struct picture_dialog
{
    // Declared before dialog, so it is destroyed after it and the sender of img_got outlives the
    // connected receiver.
    database data_layer;
    std::unique_ptr<QDialog> dialog;
    // Captures the dialog's raw pointer under its real type, so it may be called just as long as
    // dialog holds that object.
    std::function<void(DataPreviewItem *)> open;
    // A starting value that neither kind of dialog uses; make_picture_dialog replaces it in both
    // of its branches.
    database::TargetName own_target = database::internal;
    QList<picture_request> requests;

    // Both lookups go by object name, so the view and the caption must carry the same names in the
    // two dialogs.
    QGraphicsScene *scene() const { return dialog->findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->scene(); }
    QString caption() const { return dialog->findChild<ElidedLabel *>(QStringLiteral("labelImageName"))->text(); }
};

// A template because the two dialogs share signal and slot names while connect needs the concrete
// class to take their addresses. It returns void because a failing QVERIFY leaves by a plain
// return.
template <typename Dialog> void wire(picture_dialog &d, Dialog *dialog)
{
    // Ownership passes first, so the dialog is freed even when a connection below fails and the
    // function returns early.
    d.dialog.reset(dialog);
    QVERIFY(QObject::connect(&d.data_layer, &database::img_got, dialog, &Dialog::on_get_img_res));
    // The dialog is also the context object, so the connection ends with it. The lambda keeps a
    // reference to d, which therefore must not move or be copied elsewhere once wired.
    QVERIFY(QObject::connect(dialog, &Dialog::getting_img, dialog,
                             [&d](DataPreviewItem *item, QImage *buffer, database::TargetName target) {
                                 d.requests.append({item, buffer, target});
                             }));
}

// Builds and wires one dialog. The struct lives on the heap because wire stores its address in a
// connection: returning the unique_ptr moves the pointer, not the struct. A kind other than
// "preview" gives the editor; the tables pass "filter".
std::unique_ptr<picture_dialog> make_picture_dialog(const QString &kind)
{
    auto d = std::make_unique<picture_dialog>();
    if (kind == QLatin1String("preview")) {
        auto *preview = new Preview;
        wire(*d, preview);
        // The two dialogs name their opening method differently; this lambda and the one in the
        // other branch hide that from the checks.
        d->open = [preview](DataPreviewItem *item) { preview->show_Image(item); };
        d->own_target = database::preview_view;
    } else {
        auto *editor = new filter_photo;
        wire(*d, editor);
        d->open = [editor](DataPreviewItem *item) { editor->open_item(item); };
        d->own_target = database::filter_photo_view;
    }
    return d;
}

// One solid colour in RGB32, so a single pixel tells which picture is on screen. The small default
// size suits checks that look at colour alone.
QImage filled(const QColor &colour, const QSize &size = QSize(8, 6))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The one picture a scene shows; a null image when it shows none or several.
QImage shown_picture(QGraphicsScene *scene)
{
    const QList<QGraphicsItem *> items = scene->items();
    if (items.size() != 1)
        return QImage();
    // An item of another kind casts to null and counts as no picture, the same as an empty scene.
    auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(items.first());
    return pixmap ? pixmap->pixmap().toImage() : QImage();
}

// Reads the top left pixel alone, which is enough for pictures made by filled(). With no picture
// the colour is invalid and equals none of the expected colours, so a comparison fails instead of
// crashing.
QColor shown_colour(QGraphicsScene *scene)
{
    const QImage picture = shown_picture(scene);
    return picture.isNull() ? QColor() : QColor(picture.pixel(0, 0));
}

// An item the dialogs must ask the data layer for. The static counter gives a fresh id on each
// call, so comparing ids tells two items of one check apart; src is the same for all of them.
std::unique_ptr<DataPreviewItem> stored_item(const QString &name)
{
    static int next_id = 1;
    auto item = std::make_unique<DataPreviewItem>(name, QDateTime::currentDateTime(), media_picture, false);
    item->stored_in_db = true;
    item->id = next_id++;
    item->src = 3;
    return item;
}

// An item with a path and no database marks. The checks expect the dialogs to load it themselves,
// without sending a request.
std::unique_ptr<DataPreviewItem> file_item(const QString &name, const QString &path)
{
    auto item = std::make_unique<DataPreviewItem>(name, QDateTime::currentDateTime(), media_picture, false);
    item->file_path = path;
    return item;
}

} // namespace

class TestImageDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir files;

    // The result of remove is ignored on purpose of use: a file that does not exist is the state
    // wanted here.
    void remove_menu_settings() { QFile::remove(menu_settings_file_path()); }

private slots:
    // A failure here makes QtTest skip the test functions, so none of them runs without the data
    // folders or the temporary folder.
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        QVERIFY(files.isValid());
        // Settings left by an earlier run would otherwise reach the first dialogs built, before
        // cleanup has run once.
        remove_menu_settings();
    }

    // QtTest calls this after each data row as well as after each function, so a wave length
    // stored by one row cannot reach the next.
    void cleanup() { remove_menu_settings(); }

    // Pairs each dialog with its own target and three foreign ones. The targets travel as int and
    // are cast back at the emit, so the enum needs no metatype for the table.
    void picture_answers_reach_only_their_requester_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("acts");
        QTest::newRow("preview: its own") << "preview" << int(database::preview_view) << true;
        QTest::newRow("preview: gallery") << "preview" << int(database::gallery_view) << false;
        QTest::newRow("preview: image editor") << "preview" << int(database::filter_photo_view) << false;
        QTest::newRow("preview: study description") << "preview" << int(database::act_image_description) << false;
        QTest::newRow("editor: its own") << "filter" << int(database::filter_photo_view) << true;
        QTest::newRow("editor: gallery") << "filter" << int(database::gallery_view) << false;
        QTest::newRow("editor: preview") << "filter" << int(database::preview_view) << false;
        QTest::newRow("editor: study description") << "filter" << int(database::act_image_description) << false;
    }

    // Sends one answer with the row's target to a dialog that waits for its own. A foreign answer
    // must change nothing, and it must not use up the request either: the right answer afterwards
    // still shows the picture.
    void picture_answers_reach_only_their_requester()
    {
        QFETCH(QString, kind);
        QFETCH(int, target);
        QFETCH(bool, acts);
        auto d = make_picture_dialog(kind);
        const auto item = stored_item(QStringLiteral("снимок 1"));

        d->open(item.get());
        QCOMPARE(d->requests.size(), 1);
        // The struct is copied but its pointers are the dialog's, so the write through buffer
        // below lands in the dialog's own picture.
        const picture_request request = d->requests.first();
        // The worker reads a copy of its own, never the gallery's item.
        QVERIFY(request.item != item.get());
        QCOMPARE(request.item->text(), item->text());
        QCOMPARE(request.item->id, item->id);
        QCOMPARE(request.item->src, item->src);
        QCOMPARE(request.target, d->own_target);
        QVERIFY(request.buffer);
        // Opening alone puts nothing on screen; the scene fills once the answer comes.
        QVERIFY(d->scene()->items().isEmpty());

        *request.buffer = filled(Qt::red); // what the worker writes
        // Sender and receiver share a thread, so the slot runs inside this emit and the checks
        // below need no waiting.
        emit d->data_layer.img_got(true, database::TargetName(target));
        if (acts) {
            QCOMPARE(shown_colour(d->scene()), QColor(Qt::red));
            QCOMPARE(d->caption(), item->text());
            return;
        }
        QVERIFY(d->scene()->items().isEmpty());
        QVERIFY(d->caption().isEmpty());
        // Another requester's answer leaves this request waiting for its own.
        emit d->data_layer.img_got(true, d->own_target);
        // The red picture written before the foreign answer is still in the buffer, so that answer
        // neither cleared it nor ended the wait.
        QCOMPARE(shown_colour(d->scene()), QColor(Qt::red));
        // Still one request: the foreign answer did not cause a second fetch.
        QCOMPARE(d->requests.size(), 1);
    }

    // The later choice comes in both kinds because they end differently after the answer: a file
    // is loaded at once, while a stored picture needs a second request.
    void picture_opened_during_a_fetch_waits_for_the_answer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("later_stored");
        QTest::newRow("preview, later file") << "preview" << false;
        QTest::newRow("preview, later stored") << "preview" << true;
        QTest::newRow("editor, later file") << "filter" << false;
        QTest::newRow("editor, later stored") << "filter" << true;
    }

    // Opens a second picture while the first is being fetched. The dialog has to remember the
    // choice and leave the shared buffer alone until the first answer, then turn to the later
    // picture without showing the earlier one.
    void picture_opened_during_a_fetch_waits_for_the_answer()
    {
        QFETCH(QString, kind);
        QFETCH(bool, later_stored);
        auto d = make_picture_dialog(kind);
        const QString blue_file = files.filePath(QStringLiteral("blue.png"));
        // A real file, since the dialog itself reads this picture from disk.
        QVERIFY(filled(Qt::blue).save(blue_file));
        const auto first = stored_item(QStringLiteral("первый"));
        const auto later = later_stored ? stored_item(QStringLiteral("второй"))
                                        : file_item(QStringLiteral("с диска"), blue_file);

        d->open(first.get());
        QCOMPARE(d->requests.size(), 1);
        QImage *buffer = d->requests.first().buffer;
        // Differs from the blue file in colour and in size (5x3 against 8x6), so a load into the
        // buffer during the fetch would show up in the comparison below.
        const QImage being_written = filled(Qt::green, QSize(5, 3));
        *buffer = being_written;

        // While the worker owns the buffer nothing reads, loads or re-requests it.
        d->open(later.get());
        QCOMPARE(d->requests.size(), 1);
        QCOMPARE(*buffer, being_written);
        QVERIFY(d->scene()->items().isEmpty());

        // Answers the first request. This is the moment when the buffer is free again and the
        // waiting choice may be handled.
        emit d->data_layer.img_got(true, d->own_target);
        if (!later_stored) {
            // The latest choice is shown; the earlier picture is dropped.
            QCOMPARE(shown_colour(d->scene()), QColor(Qt::blue));
            QCOMPARE(d->caption(), later->text());
            QCOMPARE(d->requests.size(), 1);
            return;
        }
        // For a stored picture the first answer leads straight to a second request, made for a
        // copy of the later item.
        QCOMPARE(d->requests.size(), 2);
        QVERIFY(d->requests.at(1).item != later.get());
        QCOMPARE(d->requests.at(1).item->text(), later->text());
        QCOMPARE(d->requests.at(1).item->id, later->id);
        // The same buffer serves both fetches, which is why the second request has to wait for the
        // first answer.
        QCOMPARE(d->requests.at(1).buffer, buffer);
        QCOMPARE(d->requests.at(1).target, d->own_target);
        // The green picture of the first fetch is not shown in between.
        QVERIFY(d->scene()->items().isEmpty());
        *buffer = filled(Qt::yellow);
        emit d->data_layer.img_got(true, d->own_target);
        QCOMPARE(shown_colour(d->scene()), QColor(Qt::yellow));
        QCOMPARE(d->caption(), later->text());
    }

    // Either the item being fetched or the one chosen during the fetch goes away; the two cases
    // end with different pictures on screen.
    void items_dropped_by_the_gallery_during_a_fetch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("drop_the_waiting_one");
        QTest::newRow("preview, the fetched item") << "preview" << false;
        QTest::newRow("preview, the item waiting") << "preview" << true;
        QTest::newRow("editor, the fetched item") << "filter" << false;
        QTest::newRow("editor, the item waiting") << "filter" << true;
    }

    // Deletes the gallery's items between request and answer. The dialog may then rely on its own
    // copy alone, and has to notice that a waiting item is gone instead of following a dangling
    // pointer.
    void items_dropped_by_the_gallery_during_a_fetch()
    {
        QFETCH(QString, kind);
        QFETCH(bool, drop_the_waiting_one);
        auto d = make_picture_dialog(kind);
        auto fetched = stored_item(QStringLiteral("первый"));
        auto waiting = stored_item(QStringLiteral("второй"));
        d->open(fetched.get());
        if (drop_the_waiting_one)
            d->open(waiting.get());
        // The gallery reloads: its items are deleted while the worker reads.
        fetched.reset();
        // Both items go in both rows. Where the second was not opened, its deletion has no bearing
        // on the dialog.
        waiting.reset();
        *d->requests.first().buffer = filled(Qt::red);
        emit d->data_layer.img_got(true, d->own_target);
        // A dropped choice is not fetched; what was fetched shows under its name.
        QCOMPARE(d->requests.size(), 1);
        if (drop_the_waiting_one) {
            // The fetched picture was no longer wanted and the wanted one is gone, so the
            // placeholder stands without a caption. Size is compared because the trip through a
            // pixmap may change the pixel format.
            QCOMPARE(shown_picture(d->scene()).size(), QImage(QString::fromLatin1(no_image_resource)).size());
            QVERIFY(d->caption().isEmpty());
            return;
        }
        QCOMPARE(shown_colour(d->scene()), QColor(Qt::red));
        // The item is already deleted, so this name can come just from what the dialog kept for
        // itself.
        QCOMPARE(d->caption(), QStringLiteral("первый"));
    }

    // Two kinds by three faults give six rows. newRow keeps its own copy of the name, so the
    // temporary string behind qPrintable may go.
    void missing_picture_shows_no_image_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        for (const QString &kind : {QStringLiteral("preview"), QStringLiteral("filter")}) {
            for (const QString &fault : {QStringLiteral("failed read"), QStringLiteral("empty answer"),
                                        QStringLiteral("unreadable file")})
                QTest::newRow(qPrintable(kind + QStringLiteral(", ") + fault)) << kind << fault;
        }
    }

    // Three ways to end up without a picture: an answer that reports failure, a good answer with
    // the buffer left unwritten, and a file that does not exist, where no answer is sent.
    void missing_picture_shows_no_image()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        auto d = make_picture_dialog(kind);
        const auto item = fault == QLatin1String("unreadable file")
                              ? file_item(QStringLiteral("пропавший"), files.filePath(QStringLiteral("missing.png")))
                              : stored_item(QStringLiteral("пропавший"));
        d->open(item.get());
        if (fault == QLatin1String("failed read")) {
            *d->requests.first().buffer = filled(Qt::red);
            // The buffer holds a valid red picture, yet a failed result must win over it.
            emit d->data_layer.img_got(false, d->own_target);
        } else if (fault == QLatin1String("empty answer")) {
            emit d->data_layer.img_got(true, d->own_target);
        }
        const QImage no_image(QString::fromLatin1(no_image_resource));
        // Guards the next comparison: a null placeholder has size 0x0, as does the null image
        // shown_picture returns for an empty scene, and the two would match.
        QVERIFY(!no_image.isNull());
        QCOMPARE(shown_picture(d->scene()).size(), no_image.size());
        // The name stays although the picture is missing, unlike the case of a deleted choice,
        // where the caption is empty.
        QCOMPARE(d->caption(), item->text());
    }

    // The value is held between 590 and 760: 900 gives 760 and 100 gives 590. As 590 is also the
    // default, the row with text holds both for a fallback to the default and for a failed
    // conversion to 0 that is then clamped.
    void red_wave_length_setting_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no such key
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << QVariant() << 590;
        QTest::newRow("stored") << QVariant(700) << 700;
        QTest::newRow("above the range") << QVariant(900) << 760;
        QTest::newRow("below the range") << QVariant(100) << 590;
        QTest::newRow("not a number") << QVariant(QStringLiteral("красный")) << 590;
    }

    // The setting has to be in the file before the dialog is built, because the slider is read
    // straight after construction, with no show or open in between.
    void red_wave_length_setting()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        if (stored.isValid())
            QVERIFY(orvanta::write_ini_value(menu_settings_file_path(), QStringLiteral("cameraSettings_menu"),
                                             QStringLiteral("red_wave_length_filter"), stored));
        filter_photo editor;
        const auto *slider = editor.findChild<QSlider *>(QStringLiteral("sliderRedWaveLength"));
        QVERIFY(slider);
        QCOMPARE(slider->value(), expected);
        // The tooltip must follow the loaded value too, not just later moves of the slider: 700
        // reads "700 нм".
        QCOMPARE(slider->toolTip(), QString::number(expected) + QStringLiteral(" нм"));
    }

    // Sizes are divided by 1048576 and shown with two decimals: 3670016 is exactly 3.5, and
    // 1234567 gives 1.177, shown as 1.18. A size of -1 must read as zero, not as a negative
    // number.
    void description_and_stored_size_data()
    {
        QTest::addColumn<int>("stored_size");
        QTest::addColumn<QString>("size_text");
        QTest::newRow("three and a half") << 3670016 << "3.50 MB";
        QTest::newRow("rounded") << 1234567 << "1.18 MB";
        QTest::newRow("empty") << 0 << "0.00 MB";
        QTest::newRow("never read") << -1 << "0.00 MB";
    }

    // Follows one description from request to answer. The text arrives with the answer, while the
    // size comes from the item, since the signal does not carry one.
    void description_and_stored_size()
    {
        QFETCH(int, stored_size);
        QFETCH(QString, size_text);
        database data_layer;
        add_description dialog;
        QVERIFY(connect(&data_layer, &database::imgs_description_got, &dialog, &add_description::on_imgs_description_got));
        QList<QPair<DataPreviewItem *, database::TargetName>> requests;
        QVERIFY(connect(&dialog, &add_description::getting_imgs_description, this,
                        [&requests](DataPreviewItem *item, database::TargetName target) { requests.append({item, target}); }));
        auto *edit = dialog.findChild<QTextEdit *>(QStringLiteral("editDescriptionNote"));
        auto *size = dialog.findChild<ElidedLabel *>(QStringLiteral("labelImageSize"));
        QVERIFY(edit && size);
        // Text left in the editor makes the clearing visible: with an empty editor the check after
        // show_description would prove nothing.
        edit->setPlainText(QStringLiteral("от прошлого снимка"));

        const auto item = stored_item(QStringLiteral("снимок"));
        // Set before the dialog is opened, because the dialog works on a copy taken from the item.
        item->stored_size = stored_size;
        dialog.show_description(item.get());
        QVERIFY(edit->toPlainText().isEmpty());
        QCOMPARE(requests.size(), 1);
        // The worker is handed a copy of the item, never the item itself.
        QVERIFY(requests.first().first != item.get());
        QCOMPARE(requests.first().first->id, item->id);
        QCOMPARE(requests.first().first->src, item->src);
        QCOMPARE(requests.first().second, database::description_dialog);

        emit data_layer.imgs_description_got(true, QStringLiteral("Зона трансформации"), database::description_dialog);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Зона трансформации"));
        QCOMPARE(size->text(), size_text);
    }

    // Each row breaks one condition of an acceptable answer: the right target, a successful read,
    // or a request that is still open.
    void description_answers_not_its_own_change_nothing_data()
    {
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("target");
        QTest::newRow("study window's answer") << true << true << int(database::act_image_description);
        QTest::newRow("failed read") << true << false << int(database::description_dialog);
        QTest::newRow("nothing asked") << false << true << int(database::description_dialog);
    }

    // First completes a full round, so the dialog has a text and a size to lose, then sends an
    // answer it must ignore.
    void description_answers_not_its_own_change_nothing()
    {
        QFETCH(bool, requested);
        QFETCH(bool, result);
        QFETCH(int, target);
        database data_layer;
        add_description dialog;
        QVERIFY(connect(&data_layer, &database::imgs_description_got, &dialog, &add_description::on_imgs_description_got));
        auto *edit = dialog.findChild<QTextEdit *>(QStringLiteral("editDescriptionNote"));
        auto *size = dialog.findChild<ElidedLabel *>(QStringLiteral("labelImageSize"));

        const auto earlier = stored_item(QStringLiteral("прежний"));
        earlier->stored_size = 3670016;
        dialog.show_description(earlier.get());
        emit data_layer.imgs_description_got(true, QStringLiteral("прежнее описание"), database::description_dialog);
        QCOMPARE(size->text(), QStringLiteral("3.50 MB"));

        const auto item = stored_item(QStringLiteral("новый"));
        // Would read "1.00 MB", so an answer taken by mistake shows up in the size label.
        item->stored_size = 1048576;
        if (requested)
            dialog.show_description(item.get());
        // Taken after show_description, which empties the editor. So it is empty in the two rows
        // that ask again, and the earlier description in the row that does not.
        const QString text_before = edit->toPlainText();
        emit data_layer.imgs_description_got(result, QStringLiteral("чужое описание"), database::TargetName(target));
        QCOMPARE(edit->toPlainText(), text_before);
        // The size of the earlier item stays even when a new one was requested: the label changes
        // with an accepted answer, not with the request.
        QCOMPARE(size->text(), QStringLiteral("3.50 MB"));
    }

    // Switches between the two scale modes and resizes the window in each, to see that a resize
    // touches the scale in fit mode alone.
    void preview_refits_on_resize_and_keeps_100_percent()
    {
        database data_layer;
        Preview preview;
        QVERIFY(connect(&data_layer, &database::img_got, &preview, &Preview::on_get_img_res));
        const QString path = files.filePath(QStringLiteral("large.png"));
        // Much larger than the window sizes used below, so fitting has to shrink it and a scale
        // under 1 proves that it happened.
        QVERIFY(filled(Qt::green, QSize(3000, 2000)).save(path));
        const auto item = file_item(QStringLiteral("большой"), path);
        preview.show_Image(item.get());
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *view = preview.findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
        QVERIFY(preview.fit_action()->isChecked());
        // Polled, since the fit may come after the window is exposed.
        QTRY_VERIFY(view->transform().m11() < 1.0);
        QCOMPARE(preview.findChild<ElidedLabel *>(QStringLiteral("labelImageName"))->text(), QStringLiteral("большой"));

        // 100 %: the scale survives a resize.
        preview.showNormal();
        // An explicit size gives the later resizes a known start.
        preview.resize(1200, 800);
        preview.scale100_action()->trigger();
        QVERIFY(!preview.fit_action()->isChecked());
        QCOMPARE(view->transform(), QTransform());
        preview.resize(1100, 700);
        // Gives the resize time to be delivered; without it, an unwanted refit could still come
        // after the check.
        QTest::qWait(20);
        QCOMPARE(view->transform(), QTransform());

        // Fit again: every resize refits.
        preview.fit_action()->trigger();
        QTRY_VERIFY(view->transform().m11() < 1.0);
        // Kept to compare with the scale after the next resize.
        const qreal fitted = view->transform().m11();
        preview.resize(1000, 600);
        QTRY_VERIFY(!qFuzzyCompare(view->transform().m11(), fitted));
        // Height limits this picture: were the view as large as the window, going from 700 to 600
        // would take the scale from 0.35 to 0.30. The line above waits for a change, this one
        // checks its direction.
        QVERIFY(view->transform().m11() < fitted);
    }

    // The save takes two steps: the click sends the text out, and the dialog stays open until the
    // data layer confirms, so a text whose saving is not yet confirmed remains on screen.
    void description_is_saved_and_the_dialog_closes_on_confirmation()
    {
        database data_layer;
        add_description dialog;
        QVERIFY(connect(&data_layer, &database::imgs_description_updated, &dialog,
                        &add_description::on_imgs_description_updated));
        QList<QPair<DataPreviewItem *, QString>> saved;
        QVERIFY(connect(&dialog, &add_description::updating_imgs_description, this,
                        [&saved](DataPreviewItem *item, QString text) { saved.append({item, text}); }));
        const auto item = stored_item(QStringLiteral("снимок"));
        dialog.show_description(item.get());
        // Shown explicitly so that the visibility checks below start from an open dialog.
        dialog.show();
        dialog.findChild<QTextEdit *>(QStringLiteral("editDescriptionNote"))->setPlainText(QStringLiteral("Эктопия"));
        dialog.findChild<QPushButton *>(QStringLiteral("buttonAddDescription"))->click();
        QCOMPARE(saved.size(), 1);
        // As with the reading requests, a copy goes out, so the gallery may drop its item while
        // the save runs.
        QVERIFY(saved.first().first != item.get());
        QCOMPARE(saved.first().first->id, item->id);
        QCOMPARE(saved.first().first->src, item->src);
        QCOMPARE(saved.first().second, QStringLiteral("Эктопия"));
        // Open until the data layer confirms.
        QVERIFY(dialog.isVisible());
        emit data_layer.imgs_description_updated();
        QVERIFY(!dialog.isVisible());
    }

    // Sets the strip open, closed and open again without sliding. Its minimum height is the handle
    // alone when closed, and 156 more when open.
    void image_panel_open_state()
    {
        slider_images panel;
        const auto *handle = panel.findChild<UpSlidingButton *>();
        QVERIFY(handle);
        QVERIFY(!panel.isShown());
        const int handle_height = handle->sizeHint().height();
        // A handle of height zero would make the closed panel vanish along with the means to open
        // it.
        QVERIFY(handle_height > 0);

        panel.setShown(true);
        QVERIFY(panel.isShown());
        QCOMPARE(panel.minimumHeight(), 156 + handle_height);
        panel.setShown(false);
        QVERIFY(!panel.isShown());
        QCOMPARE(panel.minimumHeight(), handle_height);
        panel.setShown(true);
        QVERIFY(panel.isShown());
        // The second opening gives the same height as the first, so the heights are set anew and
        // do not add up.
        QCOMPARE(panel.minimumHeight(), 156 + handle_height);
    }
};

// Creates the application object before the test object, as widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestImageDialogs)
#include "test_image_dialogs.moc"
