// The removable-drive page and the negatoscope made on a bare form, as the
// window makes them, without the window: what they do once deleted before
// the form, as the window deletes its pages before its widgets.
//
// The drive page's pictures come from outside: damaged ones are marked and
// refused, files that are no regular files are never listed, and the
// listing with its thumbnails goes when the drive does. The import every
// page files an outside picture through refuses the same pictures, off the
// window's thread.
#include "data_preview_item.h"
#include "drive_page.h"
#include "heap_in_use.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "hostile_pictures.h"
#include "negatoscope_page.h"
#include "picture_import.h"
#include "recording_presenter.h"
#include "thumbnail_loader.h"
#include "ui_mainwindow.h"

#include "page_widgets.h"

#include <QStandardItemModel>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A drive page on a bare form, as the window makes it, showing one volume.
struct drive_on_form
{
    QWidget host;
    Ui::MainWindow form;
    HoldRepeat hold;
    std::unique_ptr<DrivePage> page;
    QStringList roots;

    drive_on_form()
    {
        form.setupUi(&host);
        page = std::make_unique<DrivePage>(
            page_widgets::drive(form), DrivePage::Services{hold.handle(), nullptr, nullptr, &host});
        page->set_volume_lister([this] {
            QList<DrivePage::drive_volume> volumes;
            for (const QString &root : qAsConst(roots))
                volumes.append({root, 1LL << 30});
            return volumes;
        });
    }
    void plug(const QString &root)
    {
        roots = QStringList{root};
        page->updateUsbDrives();
    }
    void unplug()
    {
        roots.clear();
        page->updateUsbDrives();
    }
    QModelIndex row(const QString &name) const
    {
        for (int k = 0; page->usb_images_proxy() && k < page->usb_images_proxy()->rowCount(); ++k) {
            const QModelIndex index = page->usb_images_proxy()->index(k, 0);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    }
};

} // namespace

class TestDriveNegatoscopePages : public QObject
{
    Q_OBJECT

private slots:
    void deleted_pages_leave_the_form_alone();
    void close_button_stands_out_on_the_light_box();
    void damaged_drive_pictures_are_marked_and_refused_data();
    void damaged_drive_pictures_are_marked_and_refused();
    void only_regular_files_are_listed();
    void the_listing_goes_with_the_drive();
    void a_large_drive_is_listed_at_little_cost_per_file();
    void import_refuses_what_is_not_whole_data();
    void import_refuses_what_is_not_whole();
};

void TestDriveNegatoscopePages::damaged_drive_pictures_are_marked_and_refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    for (const hostile::damaged_picture &picture : hostile::damaged_pictures()) {
        // The page lists only the names a camera gives its pictures.
        QString name = picture.name;
        if (!name.endsWith(QStringLiteral(".bmp")))
            name = QFileInfo(name).completeBaseName() + QStringLiteral(".jpg");
        QTest::newRow(picture.label) << name << picture.bytes << picture.reason;
    }
}

void TestDriveNegatoscopePages::damaged_drive_pictures_are_marked_and_refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    RecordingPresenter presenter;
    QTemporaryDir volume;
    QVERIFY(hostile::write(volume.filePath(name), bytes));
    QVERIFY(hostile::write(volume.filePath(QStringLiteral("photo.jpg")), hostile::jpeg_of(hostile::noise(400, 300))));
    drive_on_form drive;
    drive.plug(volume.path());
    QTRY_VERIFY_WITH_TIMEOUT(drive.page->usb_thumbnail_loader()->idle(), 30000);
    // The thumbnail tells why, and is not the one of an unread file.
    QTRY_VERIFY_WITH_TIMEOUT(drive.row(name).data(Qt::ToolTipRole).toString().contains(reason), 30000);
    // A good file's tooltip is its name alone.
    QCOMPARE(drive.row(QStringLiteral("photo.jpg")).data(Qt::ToolTipRole).toString(), QStringLiteral("photo.jpg"));

    // Opened, it is refused with a message and the page shows the
    // refusal, not the picture's remains.
    drive.form.usbImageTree->setCurrentIndex(drive.row(QStringLiteral("photo.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(!drive.page->is_opening_usb_picture(), 30000);
    QCOMPARE(drive.page->usb_picture().size(), QSize(400, 300));
    const QImage whole_shown = drive.page->usb_picture();
    drive.form.usbImageTree->setCurrentIndex(drive.row(name));
    QTRY_VERIFY_WITH_TIMEOUT(!drive.page->is_opening_usb_picture(), 30000);
    QCOMPARE(presenter.messages.size(), 1);
    QVERIFY2(presenter.messages.first().text.contains(reason), qPrintable(presenter.messages.first().text));
    QVERIFY(drive.page->usb_picture().size() != QSize(400, 300));
    QVERIFY(!drive.page->usb_picture().isNull());
}

void TestDriveNegatoscopePages::only_regular_files_are_listed()
{
    // A link to /dev/zero and a FIFO under a picture's name: opening the
    // first would read without end, the second would wait for a writer.
    QTemporaryDir volume;
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), volume.filePath(QStringLiteral("zero.jpg"))));
    QCOMPARE(::mkfifo(QFile::encodeName(volume.filePath(QStringLiteral("fifo.jpg"))).constData(), 0600), 0);
    QVERIFY(hostile::write(volume.filePath(QStringLiteral("photo.jpg")), hostile::jpeg_of(hostile::noise(40, 30))));
    drive_on_form drive;
    drive.plug(volume.path());
    QCOMPARE(drive.page->usb_images()->rowCount(), 1);
    QVERIFY(drive.row(QStringLiteral("photo.jpg")).isValid());
    QTRY_VERIFY_WITH_TIMEOUT(drive.page->usb_thumbnail_loader()->idle(), 30000);
}

void TestDriveNegatoscopePages::the_listing_goes_with_the_drive()
{
    QTemporaryDir volume;
    for (int k = 0; k < 40; ++k)
        QVERIFY(hostile::write(volume.filePath(QStringLiteral("p%1.jpg").arg(k)),
                               hostile::jpeg_of(hostile::noise(320, 240))));
    drive_on_form drive;
    drive.plug(volume.path());
    QTRY_VERIFY_WITH_TIMEOUT(drive.page->usb_thumbnail_loader()->idle(), 30000);
    QCOMPARE(drive.page->usb_images()->rowCount(), 40);
    QVERIFY(drive.page->usb_thumbnail_loader()->cached_bytes() > 0);
    drive.form.usbImageTree->setCurrentIndex(drive.row(QStringLiteral("p3.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(!drive.page->is_opening_usb_picture(), 30000);
    QVERIFY(!drive.page->usb_picture().isNull());

    // Removed: no rows, thumbnails or shown picture of it stay behind.
    const QPointer<QStandardItemModel> listing = drive.page->usb_images();
    drive.unplug();
    QVERIFY(listing.isNull());
    QVERIFY(!drive.page->usb_images());
    QCOMPARE(drive.page->usb_thumbnail_loader()->cached_bytes(), 0);
    QVERIFY(!drive.page->usb_thumbnail_loader()->cached(FileStamp::of(volume.filePath(QStringLiteral("p3.jpg"))),
                                                       nullptr));
    QVERIFY(drive.page->usb_picture().isNull());
    QVERIFY(!drive.page->current_item());
    // Plugged in again, it is listed afresh.
    drive.plug(volume.path());
    QCOMPARE(drive.page->usb_images()->rowCount(), 40);
}

void TestDriveNegatoscopePages::a_large_drive_is_listed_at_little_cost_per_file()
{
    // A camera card holds thousands of pictures, and the whole top folder is
    // listed at once on the window's thread, each row waiting for its
    // thumbnail. The waiting rows must not each hold a picture of their own
    // (2,000 of 150 x 150 pixels were 180 MB, made while the window stood
    // still). The heap is weighed before the page's thread comes back to its
    // events, so no thumbnail has replaced a waiting picture yet.
    QTemporaryDir warm_up;
    QVERIFY(hostile::write(warm_up.filePath(QStringLiteral("first.jpg")), hostile::text_file()));
    QTemporaryDir card;
    const int files = 400;
    for (int k = 0; k < files; ++k)
        QVERIFY(hostile::write(card.filePath(QStringLiteral("IMG_%1.jpg").arg(k, 4, 10, QLatin1Char('0'))),
                               hostile::text_file()));
    drive_on_form drive;
    // The first listing allocates what every listing keeps using.
    drive.plug(warm_up.path());
    drive.unplug();
    const qint64 before = heap_in_use();
    drive.plug(card.path());
    const qint64 per_file = (heap_in_use() - before) / files;
    QCOMPARE(drive.page->usb_images()->rowCount(), files);
    qInfo("VALUE drive_listing_heap_per_file %lld bytes", per_file);
    // A waiting picture of its own would be 88 KB a row.
    QVERIFY2(per_file < 16 * 1024, qPrintable(QString::number(per_file)));
}

void TestDriveNegatoscopePages::import_refuses_what_is_not_whole_data()
{
    hostile::add_refused_file_rows();
    QTest::newRow("whole") << "photo.jpg" << hostile::jpeg_of(hostile::noise(40, 30)) << QString();
}

void TestDriveNegatoscopePages::import_refuses_what_is_not_whole()
{
    // The one import the photo page's "add from file" and the drive page's
    // "Сохранить в БД" file a picture through.
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    RecordingPresenter presenter;
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QVERIFY(hostile::make_refused_file(path, name, bytes));
    QWidget window;
    QObject page;
    QList<QImage> taken;
    import_picture_file(&page, &window, path, [&taken](QImage picture) { taken << picture; });
    // Read on a worker: nothing is answered before the window's thread
    // comes back to its events.
    QVERIFY(taken.isEmpty() && presenter.messages.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!taken.isEmpty() || !presenter.messages.isEmpty(), 30000);
    if (reason.isEmpty()) {
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken.first().size(), QSize(40, 30));
        QVERIFY(presenter.messages.isEmpty());
        return;
    }
    QVERIFY(taken.isEmpty());
    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().title, QStringLiteral("Снимок не добавлен"));
    QVERIFY2(presenter.messages.first().text.contains(reason), qPrintable(presenter.messages.first().text));
}

void TestDriveNegatoscopePages::deleted_pages_leave_the_form_alone()
{
    QWidget host;
    Ui::MainWindow form;
    form.setupUi(&host);
    HoldRepeat hold;
    QList<int> brightness_sets;
    int restored_windows = 0;

    NegatoscopePage::Window window;
    window.host = &host;
    window.set_monitor_brightness = [&](int value) {
        brightness_sets << value;
        return 40;
    };
    window.show_full_screen = [] {};
    window.show_camera_page = [&] { form.widgetPages->setCurrentIndex(0); };
    window.restore_window = [&] { ++restored_windows; };
    window.show_alone = [&](QWidget *view) { form.widgetFullscreen->layout()->addWidget(view); };
    auto *negatoscope = new NegatoscopePage(page_widgets::negatoscope(form), window);
    // As the window tells the page when its page is shown.
    QObject::connect(form.widgetPages, &QStackedWidget::currentChanged, negatoscope, [&](int index) {
        negatoscope->set_page_shown(form.widgetPages->widget(index) == form.pageNegotoscope);
    });
    auto *drive = new DrivePage(page_widgets::drive(form), {hold.handle(), nullptr, nullptr, &host});
    QSignalSpy measured(drive, &DrivePage::measure_toggled);

    // Alive, each page answers its own widgets.
    form.widgetPages->setCurrentIndex(5);
    negatoscope->enter_negatoscope();
    QVERIFY(!negatoscope->negatoscope_close_button()->isHidden());
    QCOMPARE(form.viewNegatoscopeWhiteImage->parentWidget(), form.widgetFullscreen);
    form.buttonMeasureUsb->setChecked(true);
    QCOMPARE(measured.count(), 1);
    negatoscope->negatoscope_close_button()->click();
    QCOMPARE(form.widgetPages->currentIndex(), 0);
    QCOMPARE(form.viewNegatoscopeWhiteImage->parentWidget(), form.pageNegotoscope);
    QCOMPARE(brightness_sets, (QList<int>{100, 40}));
    QCOMPARE(restored_windows, 1);

    QPushButton *close = negatoscope->negatoscope_close_button();
    delete negatoscope;
    delete drive;
    // The close button is the window's child and outlives the page; nothing
    // of the deleted pages runs when their widgets change.
    form.widgetPages->setCurrentIndex(5);
    QVERIFY(close->isHidden());
    close->click();
    QCOMPARE(restored_windows, 1);
    form.buttonMeasureUsb->setChecked(false);
    form.buttonFilterGUsb->click();
    form.buttonFilterRUsb->click();
    emit form.sliderRedFilterUsb->sliderReleased();
    form.comboBoxUsbDrives->addItem(QStringLiteral("gone"), QDir::tempPath());
    QCOMPARE(brightness_sets, (QList<int>{100, 40}));
}

void TestDriveNegatoscopePages::close_button_stands_out_on_the_light_box()
{
    QWidget host;
    Ui::MainWindow form;
    form.setupUi(&host);
    NegatoscopePage::Window window;
    window.host = &host;
    NegatoscopePage negatoscope(page_widgets::negatoscope(form), window);
    QPushButton *close = negatoscope.negatoscope_close_button();
    QCOMPARE(close->objectName(), QStringLiteral("pushButton"));
    close->setGeometry(0, 0, 50, 50);

    // Drawn over the white of the light box, as the doctor sees it.
    QPixmap shown(close->size());
    shown.fill(Qt::white);
    close->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage picture = shown.toImage();
    const auto lightness = [&picture](int x, int y) { return picture.pixelColor(x, y).lightness(); };
    // A dark disc with the light cross at its middle.
    QVERIFY2(lightness(12, 25) < 160, qPrintable(QString::number(lightness(12, 25))));
    QVERIFY2(lightness(25, 25) > 200, qPrintable(QString::number(lightness(25, 25))));
}

QTEST_MAIN(TestDriveNegatoscopePages)
#include "test_drive_negatoscope_pages.moc"
