// What the doctor reads when the station's disk does not keep captures: the
// Russian reason, never the English words of SQLite, the system or the
// server after it; the log keeps those.

#include "capture_row.h"
#include "data_preview_item.h"
#include "media_gallery.h"
#include "outbox.h"
#include "outbox_gallery.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The gallery's words over an outbox that is never opened: what it says is
// heard as the doctor would.
struct told_words
{
    Outbox outbox;
    MediaGallery gallery;
    OutboxGallery words{outbox, gallery};
    QSignalSpy notices{&words, &OutboxGallery::notice};
    QSignalSpy warnings{&words, &OutboxGallery::warning};
};

} // namespace

class TestOutboxWords : public QObject
{
    Q_OBJECT

private slots:
    void disk_faults_are_told_in_russian_data();
    void disk_faults_are_told_in_russian();
    void capture_perhaps_stored_is_not_told_lost_data();
    void capture_perhaps_stored_is_not_told_lost();
};

void TestOutboxWords::disk_faults_are_told_in_russian_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("logged_only");
    QTest::newRow("journal not opened")
        << QStringLiteral("журнал снимков не открывается: unable to open database file Error opening database")
        << QStringLiteral("(журнал снимков не открывается)") << QStringLiteral("unable to open database file");
    // Qt's own part of the library's words comes translated.
    QTest::newRow("journal not opened, Qt's words translated")
        << QStringLiteral("журнал снимков не открывается: unable to open database file Ошибка открытия базы данных")
        << QStringLiteral("(журнал снимков не открывается)") << QStringLiteral("unable to open database file");
    QTest::newRow("server's words after its reason")
        << QStringLiteral("на диске нет места; сервер базы данных: Не удалось добавить новое изображение: ERROR:  "
                          "canceling statement due to statement timeout")
        << QStringLiteral("(на диске нет места; сервер базы данных: Не удалось добавить новое изображение)")
        << QStringLiteral("canceling statement");
    QTest::newRow("file not written") << QStringLiteral("файл не удалось записать: Read-only file system")
                                      << QStringLiteral("(файл не удалось записать)")
                                      << QStringLiteral("Read-only file system");
    QTest::newRow("journal and server")
        << QStringLiteral("журнал снимков не читается: disk I/O error; сервер базы данных не ответил за 5 с")
        << QStringLiteral("(журнал снимков не читается; сервер базы данных не ответил за 5 с)")
        << QStringLiteral("disk I/O error");
    // Russian all through: nothing to leave out.
    QTest::newRow("no room") << QStringLiteral("журнал снимков: на диске нет места")
                             << QStringLiteral("(журнал снимков: на диске нет места)") << QString();
    QTest::newRow("folder named") << QStringLiteral("папка снимков недоступна: /home/врач/снимки")
                                  << QStringLiteral("(папка снимков недоступна: /home/врач/снимки)") << QString();
}

void TestOutboxWords::disk_faults_are_told_in_russian()
{
    QFETCH(QString, fault);
    QFETCH(QString, told);
    QFETCH(QString, logged_only);

    told_words heard;

    // The notice that captures go straight to the database.
    if (!logged_only.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged_only)));
    emit heard.outbox.disk_not_keeping(fault);
    QCOMPARE(heard.notices.count(), 1);
    QString text = heard.notices.takeFirst().at(0).toString();
    QVERIFY2(text.startsWith(QStringLiteral("Диск станции не принимает снимки ") + told), qPrintable(text));

    // A picture neither the disk nor the database kept.
    capture_row picture = Outbox::new_row(QStringLiteral("Снимок 1"), QDateTime::currentDateTime(), media_picture);
    if (!logged_only.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged_only)));
    emit heard.outbox.not_kept(picture, fault);
    QCOMPARE(heard.notices.count(), 1);
    text = heard.notices.takeFirst().at(0).toString();
    QVERIFY2(text.contains(QStringLiteral("на диск станции ") + told), qPrintable(text));

    // A video: a box, with the same reason.
    capture_row video = Outbox::new_row(QStringLiteral("Видео 1"), QDateTime::currentDateTime(), media_video);
    if (!logged_only.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged_only)));
    emit heard.outbox.not_kept(video, fault);
    QCOMPARE(heard.warnings.count(), 1);
    text = heard.warnings.takeFirst().at(1).toString();
    QVERIFY2(text.contains(QStringLiteral("не приняли ") + told), qPrintable(text));
}

// A store the close left after its commit had gone may be in the database:
// the doctor is told to look for it, not that it is lost (nor to free the
// disk and take it again, as for one that is surely lost).
void TestOutboxWords::capture_perhaps_stored_is_not_told_lost_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("perhaps_stored");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("not_said");
    QTest::newRow("picture lost") << int(media_picture) << false << QStringLiteral("Снимок 1 не сохранён:")
                                  << QStringLiteral("возможно");
    QTest::newRow("picture perhaps stored")
        << int(media_picture) << true << QStringLiteral("Снимок 1, возможно, не сохранён:")
        << QStringLiteral("Освободите место");
    QTest::newRow("video lost") << int(media_video) << false
                                << QStringLiteral("Видео 1 не добавлено в список записей: ни диск станции, ни база")
                                << QStringLiteral("возможно");
    QTest::newRow("video perhaps stored")
        << int(media_video) << true << QStringLiteral("Видео 1, возможно, не добавлено в список записей")
        << QStringLiteral("ни база данных");
}

void TestOutboxWords::capture_perhaps_stored_is_not_told_lost()
{
    QFETCH(int, kind);
    QFETCH(bool, perhaps_stored);
    QFETCH(QString, said);
    QFETCH(QString, not_said);

    told_words heard;
    const QString name = kind == media_video ? QStringLiteral("Видео 1") : QStringLiteral("Снимок 1");
    const capture_row row = Outbox::new_row(name, QDateTime::currentDateTime(), kind);
    emit heard.outbox.not_kept(row, QStringLiteral("на диске нет места; база данных не ответила до закрытия программы"),
                         perhaps_stored);
    QCOMPARE(heard.notices.count() + heard.warnings.count(), 1);
    const QString text = heard.notices.isEmpty() ? heard.warnings.first().at(1).toString() : heard.notices.first().at(0).toString();
    QVERIFY2(text.contains(said), qPrintable(text));
    QVERIFY2(!text.contains(not_said), qPrintable(text));
    if (!heard.warnings.isEmpty())
        QCOMPARE(heard.warnings.first().at(0).toString().contains(QStringLiteral("возможно")), perhaps_stored);
}

QTEST_MAIN(TestOutboxWords)
#include "test_outbox_words.moc"
