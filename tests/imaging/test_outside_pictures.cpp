// Pictures from outside the program are judged by their header before any
// decoding: a header that claims more than the pixel limit, an empty file,
// text under a picture's name and a JPEG cut short are refused or read
// within their claimed size, never decoded into gigabytes. Thumbnails of a
// folder are read off the caller's thread, once per file state.

#include "bounded_picture_reader.h"
#include "hostile_pictures.h"
#include "picture_integrity.h"
#include "thumbnail_loader.h"

#include <QImageReader>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>

class TestOutsidePictures : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        return hostile::write(path, bytes) ? path : QString();
    }

private slots:
    void hostile_files_are_refused_from_their_header_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("PNG claiming 30000x30000, named .jpg")
            << hostile::png_claiming(30000, 30000) << QStringLiteral("слишком велико: 30000 × 30000");
        QTest::newRow("JPEG claiming 30000x30000") << hostile::jpeg_claiming(30000, 30000)
                                                   << QStringLiteral("слишком велико: 30000 × 30000");
        QTest::newRow("one pixel over the limit") << hostile::png_claiming(10001, 10000)
                                                  << QStringLiteral("не больше 100 мегапикселей");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("пуст");
        QTest::newRow("text named .jpg") << hostile::text_file() << QStringLiteral("не является изображением");
    }

    void hostile_files_are_refused_from_their_header()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = file(QStringLiteral("hostile.jpg"), bytes);
        QVERIFY(!path.isEmpty());
        for (int way = 0; way < 3; ++way) {
            QString why;
            const QImage picture = way == 0   ? read_outside_picture(path, &why)
                                   : way == 1 ? read_outside_picture_fitted(path, QSize(150, 150), &why)
                                              : read_outside_picture_data(bytes, &why);
            QVERIFY(picture.isNull());
            QVERIFY2(why.contains(reason), qPrintable(why));
            if (way < 2)
                QVERIFY2(why.contains(QStringLiteral("hostile.jpg")), qPrintable(why));
        }
    }

    void a_whole_file_claiming_too_many_pixels_is_not_taken_in()
    {
        // Whole by its structure (it ends with IEND), refused by its header.
        QImage picture;
        QString fault;
        QVERIFY(!picture_integrity::decode_whole(hostile::png_claiming(30000, 30000), &picture, &fault));
        QVERIFY(picture.isNull());
        QVERIFY2(fault.contains(QStringLiteral("слишком велико: 30000 × 30000")), qPrintable(fault));
        QVERIFY(picture_integrity::decode_whole(hostile::jpeg_of(hostile::noise(40, 30)), &picture, &fault));
        QCOMPARE(picture.size(), QSize(40, 30));
    }

    void damaged_pictures_are_neither_shown_nor_thumbnailed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        for (const hostile::damaged_picture &picture : hostile::damaged_pictures())
            QTest::newRow(picture.label) << picture.name << picture.bytes << picture.reason;
    }

    void damaged_pictures_are_neither_shown_nor_thumbnailed()
    {
        // The reader the pages show and thumbnail pictures with refuses what
        // the import refuses, for the same reason.
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = file(name, bytes);
        QVERIFY(!path.isEmpty());
        for (int way = 0; way < 3; ++way) {
            QString why;
            const QImage picture = way == 0   ? read_outside_picture(path, &why)
                                   : way == 1 ? read_outside_picture_fitted(path, QSize(150, 150), &why)
                                              : read_outside_picture_data(bytes, &why);
            QVERIFY2(picture.isNull(), qPrintable(QStringLiteral("way %1").arg(way)));
            QVERIFY2(why.contains(reason), qPrintable(why));
        }
    }

    void only_regular_files_are_read()
    {
        QTemporaryDir drive;
        const QString zero = drive.filePath(QStringLiteral("zero.jpg"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        QString why;
        QVERIFY(read_outside_picture_fitted(zero, QSize(150, 150), &why).isNull());
        QVERIFY2(why.contains(QStringLiteral("zero.jpg")) && why.contains(QStringLiteral("не файл изображения")),
                 qPrintable(why));
        const QString fifo = drive.filePath(QStringLiteral("fifo.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(read_outside_picture(fifo, &why).isNull());
        QVERIFY2(why.contains(QStringLiteral("не файл изображения")), qPrintable(why));
    }

    void the_limit_itself_is_allowed()
    {
        // 10000 x 10000 is exactly 100 megapixels: judged by the header only.
        QByteArray bytes = hostile::png_claiming(10000, 10000);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        QString why;
        QVERIFY2(outside_picture_allowed(reader, QStringLiteral("limit.png"), &why), qPrintable(why));
        QCOMPARE(outside_picture_pixel_limit, 100LL * 1000 * 1000);
    }

    void a_picture_cut_short_is_refused_whole_or_fitted()
    {
        // Qt's decoder would hand out its missing half grey; the fitted read
        // decodes at a smaller size and must not take it in either.
        const QString path = file(QStringLiteral("cut.jpg"), hostile::truncated_jpeg(64, 48));
        QString why;
        QVERIFY(read_outside_picture(path, &why).isNull());
        QVERIFY2(why.contains(hostile::cut_reason()), qPrintable(why));
        QString fitted_why;
        QVERIFY(read_outside_picture_fitted(path, QSize(16, 16), &fitted_why).isNull());
        QCOMPARE(fitted_why, why);
    }

    void ordinary_photos_are_read_whole_or_fitted()
    {
        const QString path = file(QStringLiteral("photo.JPG"), hostile::jpeg_of(hostile::noise(400, 300)));
        QString why;
        QCOMPARE(read_outside_picture(path, &why).size(), QSize(400, 300));
        QVERIFY(why.isEmpty());
        QCOMPARE(read_outside_picture_fitted(path, QSize(150, 150)).size(), QSize(150, 112));
        QString missing;
        QVERIFY(read_outside_picture(folder.filePath(QStringLiteral("gone.jpg")), &missing).isNull());
        QVERIFY2(missing.contains(QStringLiteral("не найден")), qPrintable(missing));
    }

    // Rows stored top down are a valid BMP: read whole on every road, the
    // first stored row at the top; cut short, refused as any cut BMP.
    void top_down_bmps_are_read_the_right_way_up()
    {
        QImage painted(40, 30, QImage::Format_RGB32);
        painted.fill(Qt::blue);
        for (int x = 0; x < 40; ++x)
            painted.setPixel(x, 0, qRgb(255, 0, 0));
        painted.setPixel(39, 29, qRgb(0, 255, 0));
        const QByteArray whole = hostile::bmp_top_down_of(painted);
        const QString path = file(QStringLiteral("down.bmp"), whole);
        QVERIFY(!path.isEmpty());
        for (int way = 0; way < 5; ++way) {
            QString why;
            QImage picture;
            switch (way) {
            case 0: picture = read_outside_picture(path, &why); break;
            case 1: picture = read_outside_picture_data(whole, &why); break;
            case 2: picture = read_outside_picture_fitted(path, QSize(80, 80), &why); break;
            case 3: picture_integrity::decode_whole(whole, &picture, &why); break;
            default: picture_integrity::read_whole_file(path, &picture, &why); break;
            }
            QVERIFY2(!picture.isNull(), qPrintable(QStringLiteral("way %1: %2").arg(way).arg(why)));
            QCOMPARE(picture.size(), way == 2 ? QSize(80, 60) : QSize(40, 30));
            if (way != 2)
                QVERIFY(picture.convertToFormat(QImage::Format_RGB32) == painted);
            else
                QCOMPARE(QColor(picture.pixel(40, 0)), QColor(Qt::red));
        }

        const QByteArray cut = whole.left(whole.size() - 120);
        const QString cut_path = file(QStringLiteral("cut-down.bmp"), cut);
        for (int way = 0; way < 3; ++way) {
            QString why;
            const QImage picture = way == 0   ? read_outside_picture(cut_path, &why)
                                   : way == 1 ? read_outside_picture_data(cut, &why)
                                              : read_outside_picture_fitted(cut_path, QSize(80, 80), &why);
            QVERIFY(picture.isNull());
            QVERIFY2(why.contains(hostile::cut_reason()), qPrintable(why));
        }
    }

    void thumbnails_are_read_once_per_file_state()
    {
        QTemporaryDir drive;
        QVector<FileStamp> files;
        for (const QString &name : {"a.jpg", "b.jpg", "huge.jpg"}) {
            const QByteArray bytes = QString(name) == QLatin1String("huge.jpg")
                                         ? hostile::png_claiming(30000, 30000)
                                         : hostile::jpeg_of(hostile::noise(300, 200));
            QVERIFY(hostile::write(drive.filePath(name), bytes));
            files << FileStamp::of(drive.filePath(name));
        }
        ThumbnailLoader loader(QSize(150, 150));
        QSignalSpy ready(&loader, &ThumbnailLoader::thumbnail_ready);
        loader.load(files);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, 20000);
        QCOMPARE(loader.decoded_count(), 3);
        QImage thumbnail;
        QString reason;
        QVERIFY(loader.cached(files.at(0), &thumbnail, &reason));
        QCOMPARE(thumbnail.size(), QSize(150, 100));
        QVERIFY(loader.cached(files.at(2), &thumbnail, &reason));
        QVERIFY(thumbnail.isNull());
        QVERIFY2(reason.contains(QStringLiteral("слишком велико")), qPrintable(reason));

        // The same files again, as a relisting after a change elsewhere on
        // the drive does: nothing is decoded again.
        loader.load(files);
        QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 20000);
        QTest::qWait(50);
        QCOMPARE(loader.decoded_count(), 3);
        QCOMPARE(ready.count(), 3);

        // A file written anew is read again, and only it.
        QTest::qWait(20); // a new modification time even on coarse clocks
        QVERIFY(hostile::write(drive.filePath("b.jpg"), hostile::jpeg_of(hostile::noise(90, 30))));
        files[1] = FileStamp::of(drive.filePath("b.jpg"));
        QVERIFY(!loader.cached(files.at(1), nullptr));
        loader.load(files);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 4, 20000);
        QCOMPARE(ready.last().at(0).toString(), drive.filePath("b.jpg"));
        QCOMPARE(ready.last().at(1).value<QImage>().size(), QSize(150, 50));
        QCOMPARE(loader.decoded_count(), 4);
    }

    void the_thumbnail_cache_keeps_to_its_bound()
    {
        // A drive of thousands of pictures must not keep them all: the cache
        // holds what its bound allows, the rest is read again when asked.
        QTemporaryDir drive;
        QVector<FileStamp> files;
        for (int k = 0; k < 30; ++k) {
            const QString path = drive.filePath(QStringLiteral("p%1.jpg").arg(k));
            QVERIFY(hostile::write(path, hostile::jpeg_of(hostile::noise(300, 200))));
            files << FileStamp::of(path);
        }
        QCOMPARE(ThumbnailLoader::default_cache_bytes, 48LL * 1024 * 1024);
        ThumbnailLoader loader(QSize(150, 150));
        const qint64 one = QImage(150, 100, QImage::Format_RGB32).sizeInBytes();
        loader.set_cache_bytes(10 * one);
        QSignalSpy ready(&loader, &ThumbnailLoader::thumbnail_ready);
        loader.load(files);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 30, 30000);
        QVERIFY2(loader.cached_bytes() <= 10 * one, qPrintable(QString::number(loader.cached_bytes())));
        QVERIFY(loader.cached_bytes() > 0);
        // The latest are kept; the earliest went and are read again.
        QVERIFY(loader.cached(files.last(), nullptr));
        QVERIFY(!loader.cached(files.first(), nullptr));
        loader.load(files);
        QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 30000);
        QVERIFY(loader.decoded_count() > 30);
        // Forgotten whole, as when the drive is removed.
        loader.clear();
        QCOMPARE(loader.cached_bytes(), 0);
        QVERIFY(!loader.cached(files.last(), nullptr));
    }

    void thumbnails_are_not_read_on_the_callers_thread()
    {
        QTemporaryDir drive;
        QVERIFY(hostile::write(drive.filePath("a.jpg"), hostile::jpeg_of(hostile::noise(64, 64))));
        // A reader that stays in the file until the check lets it go: the
        // listing must not wait for it.
        QSemaphore release;
        std::atomic<QThread *> reading{nullptr};
        ThumbnailLoader loader(QSize(150, 150), nullptr,
                               [&release, &reading](const QString &path, const QSize &box, QString *reason) {
                                   reading = QThread::currentThread();
                                   release.acquire();
                                   return read_outside_picture_fitted(path, box, reason);
                               });
        QThread *answered = nullptr;
        connect(&loader, &ThumbnailLoader::thumbnail_ready, this, [&answered] { answered = QThread::currentThread(); });
        loader.load({FileStamp::of(drive.filePath("a.jpg"))});
        QTRY_VERIFY_WITH_TIMEOUT(reading.load() != nullptr, 20000);
        QVERIFY(reading.load() != QThread::currentThread());
        QVERIFY(!loader.idle());
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(answered != nullptr, 20000);
        QCOMPARE(answered, QThread::currentThread());
    }
};

QTEST_MAIN(TestOutsidePictures)
#include "test_outside_pictures.moc"
