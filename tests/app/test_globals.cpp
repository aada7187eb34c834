/*
 * Checks the start values of the program's global variables, the pictures named in the menu style
 * sheet and by the "no image" path, and the shared current user while two threads use it. QtTest
 * runs the slots in the order they are declared, and the start values must come first, because the
 * threaded test writes current_user. That last test sets the user back to nobody when it is done.
 */
#include "globals.h"

#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <atomic>

class TestGlobals : public QObject
{
    Q_OBJECT

private slots:
    void start_values();
    void menu_style_images_are_resources();
    void no_image_picture_is_a_resource();
    void current_user_is_read_whole_while_written();
};

void TestGlobals::start_values()
{
    // What a capture would use before the interface settings are loaded.
    QCOMPARE(save_to_disk_enabled, false);
    QCOMPARE(embed_date_time_enabled, false);
    QCOMPARE(current_image_format.load(), 0);
    QCOMPARE(current_compression_level.load(), 0);
    QCOMPARE(current_act_type, 0);
    QCOMPARE(measure_draw_settings.line_thickness, 2);
    QCOMPARE(measure_draw_settings.length_coefficient, 1.0);
    QCOMPARE(measure_draw_settings.line_color, cv::Scalar(0, 0, 0, 0));
    QVERIFY(!popup_widget);
    const doctor_info user = current_user.get();
    QVERIFY(user.is_nobody());
    QCOMPARE(user.id, -1);
    QCOMPARE(user.src, -1);
}

void TestGlobals::menu_style_images_are_resources()
{
    // The group captures what stands between the parentheses: "image: url(:/a.png)" gives
    // ":/a.png".
    const QRegularExpression url(QStringLiteral("image: url\\(([^)]+)\\)"));
    QStringList images;
    for (auto match = url.globalMatch(menu_style_sheet); match.hasNext();)
        images << match.next().captured(1);
    // The count is checked before the loop, which would otherwise pass without testing anything if
    // the expression matched nothing.
    QCOMPARE(images.size(), 4);
    for (const QString &path : images) {
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(12, 12));
        QVERIFY(image.hasAlphaChannel());
    }
}

void TestGlobals::no_image_picture_is_a_resource()
{
    const QImage image(QStringLiteral(":/icons/icons/no_image.jpeg"));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100);
}

void TestGlobals::current_user_is_read_whole_while_written()
{
    // The two users differ in each field the reader compares, so a mixture matches neither: id 1
    // with src 20 counts as torn.
    doctor_info alice;
    alice.name = QStringLiteral("Алиса");
    alice.surname = QStringLiteral("Петрова");
    alice.role = 0;
    alice.id = 1;
    alice.src = 10;
    doctor_info bob;
    bob.name = QStringLiteral("Борис");
    bob.surname = QStringLiteral("Иванов");
    bob.role = 2;
    bob.id = 2;
    bob.src = 20;

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    QThread *writer = QThread::create([&] {
        for (int i = 0; i < 20000; ++i) {
            current_user.set(i % 2 ? alice : bob);
            // Called between the whole writes so that changing the registered mark also competes
            // with get().
            current_user.set_registered(i % 3 == 0);
        }
        stop = true;
    });
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const doctor_info seen = current_user.get();
            const bool isAlice = seen.id == 1 && seen.src == 10 && seen.name == alice.name && seen.role == 0;
            const bool isBob = seen.id == 2 && seen.src == 20 && seen.name == bob.name && seen.role == 2;
            // The reader starts first and may see the user as it was before the first write, so
            // nobody is a valid answer too.
            const bool isNobody = seen.is_nobody();
            if (!isAlice && !isBob && !isNobody)
                ++torn;
        }
    });
    reader->start();
    writer->start();
    QVERIFY(writer->wait(60000));
    // The reader leaves its loop once the writer has set stop, hence the writer is waited for
    // first.
    QVERIFY(reader->wait(60000));
    delete writer;
    delete reader;
    QCOMPARE(torn.load(), 0);

    current_user.reset_to_nobody();
    QVERIFY(current_user.get().is_nobody());
}

QTEST_GUILESS_MAIN(TestGlobals)
#include "test_globals.moc"
