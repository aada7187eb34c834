// The window's picture requests: what the worker gets is the request's own
// (a copy of the item, a buffer of its own), a newer wish makes the answer
// in flight stale, and answers nobody waits for change nothing. A worker in
// a thread of its own answers overlapping requests while the items on
// screen are deleted (run under AddressSanitizer).

#include "picture_requests.h"

#include "data_preview_item.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// One call of the send function, as the worker would get it. The record frees nothing. The tests
// touch its item and buffer only until they answer that request, and then leave the pointers
// alone.
struct Sent
{
    PictureRequests::Kind kind;
    DataPreviewItem *item;
    QImage *buffer;
    database::TargetName target;
};

// The caller takes over the bare pointer: the tests append it to a model or a parent item, or wrap
// it in a unique_ptr.
DataPreviewItem *picture_item(const QString &name, int id)
{
    auto *item = new DataPreviewItem(name, QDateTime::currentDateTime(), media_picture, false);
    item->id = id;
    item->src = 0;
    item->stored_in_db = true;
    return item;
}

// One solid colour, so reading the single pixel at (0, 0) is enough to tell which request filled
// the picture.
QImage filled(QColor colour)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Answers like the database worker, in its own thread: reads the request's
// item, writes the request's buffer, then answers.
class SlowWorker : public QObject
{
    Q_OBJECT

public slots:
    // Queued into the worker's thread by the last test. It works on bare pointers, so the
    // request's item and buffer have to live until the answer is taken, whatever happens to the
    // item on screen.
    void get(DataPreviewItem *item, QImage *buffer, database::TargetName target)
    {
        // Holds the request open long enough for the test thread to clear the model and ask again
        // meanwhile.
        QThread::msleep(2);
        *buffer = filled(QColor::fromHsv((item->id * 37) % 360, 255, 255));
        // Derived from the id, as the colour is, so the end of the test can work out both values
        // from the item it expects: id 395 gives hue 395 * 37 % 360 = 215 and size 3950.
        item->stored_size = item->id * 10;
        if (item->rowCount() > 0)
            item->child(0)->text(); // a collage reads its pictures
        // Emitted in the worker's thread while the receiver lives in the test's thread, so the
        // answer arrives there as a queued event.
        emit got(true, target);
    }

signals:
    void got(bool result, database::TargetName target);
};

} // namespace

// In all tests but the last the send function only records the request. The test then plays the
// worker by hand: it writes the buffer and calls answer() or deliver() when it chooses, so the
// order of events is fixed. The last test uses a real thread.
class TestPictureRequests : public QObject
{
    Q_OBJECT

private slots:
    void request_carries_its_own_copy_and_buffer()
    {
        QList<Sent> sent;
        PictureRequests requests([&sent](PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer,
                                         database::TargetName target) { sent.append({kind, item, buffer, target}); });
        QStandardItemModel model;
        DataPreviewItem *item = picture_item(QStringLiteral("a"), 4);
        model.appendRow(item);
        requests.ask(database::gallery_view, item);
        QCOMPARE(sent.size(), 1);
        // Another object with the same id and text, so it is a copy and not the item on screen.
        QVERIFY(sent.first().item != item);
        QCOMPARE(sent.first().item->id, 4);
        QCOMPARE(sent.first().item->text(), QStringLiteral("a"));
        // The worker writes here while the window may be painting the shown picture, so the two
        // must not be the same image.
        QVERIFY(sent.first().buffer != requests.picture(database::gallery_view));
        QVERIFY(requests.in_flight(database::gallery_view));

        // The item on screen goes; the request's copy is untouched.
        model.clear();
        *sent.first().buffer = filled(Qt::red);
        // Written on the copy when there is no item left on screen to receive it; answer() has to
        // cope with that.
        sent.first().item->stored_size = 3670016;
        QVERIFY(requests.answer(database::gallery_view, true));
        QCOMPARE(requests.picture(database::gallery_view)->pixelColor(0, 0), QColor(Qt::red));
        // The deleted item reads as null instead of a dangling pointer, though its picture was
        // still taken.
        QCOMPARE(requests.item(database::gallery_view), nullptr);
        QVERIFY(!requests.in_flight(database::gallery_view));
    }

    // The worker writes the size only on its copy. The item on screen changes when answer()
    // carries the value over, which works here because the item still exists and is still the one
    // wanted.
    void size_learnt_reaches_the_item_on_screen()
    {
        QList<Sent> sent;
        PictureRequests requests([&sent](PictureRequests::Kind k, DataPreviewItem *i, QImage *b,
                                         database::TargetName t) { sent.append({k, i, b, t}); });
        std::unique_ptr<DataPreviewItem> item(picture_item(QStringLiteral("a"), 1));
        requests.ask(database::save_to_disk, item.get());
        sent.first().item->stored_size = 3670016;
        QVERIFY(requests.answer(database::save_to_disk, true));
        QCOMPARE(item->stored_size, 3670016);
        QCOMPARE(requests.item(database::save_to_disk), item.get());
    }

    // Whether an answer is stale must not depend on whether the read succeeded, so both outcomes
    // go through the same steps.
    void newer_wish_makes_the_answer_stale_data()
    {
        QTest::addColumn<bool>("result");
        QTest::newRow("read") << true;
        QTest::newRow("failed read") << false;
    }

    // Three wishes for one target while the first request is out: the second is replaced by the
    // third before it is ever sent, so only "first" and "third" reach the worker.
    void newer_wish_makes_the_answer_stale()
    {
        QFETCH(bool, result);
        QList<Sent> sent;
        PictureRequests requests([&sent](PictureRequests::Kind k, DataPreviewItem *i, QImage *b,
                                         database::TargetName t) { sent.append({k, i, b, t}); });
        std::unique_ptr<DataPreviewItem> first(picture_item(QStringLiteral("first"), 1));
        std::unique_ptr<DataPreviewItem> second(picture_item(QStringLiteral("second"), 2));
        std::unique_ptr<DataPreviewItem> third(picture_item(QStringLiteral("third"), 3));
        requests.ask(database::gallery_view, first.get());
        requests.ask(database::gallery_view, second.get());
        requests.ask(database::gallery_view, third.get());
        QCOMPARE(sent.size(), 1); // one request out per target
        *sent.at(0).buffer = filled(Qt::red);
        // Returns false because the answer belongs to "first". The same call sends the waiting
        // wish, which is why a second request has appeared right after it.
        QVERIFY(!requests.answer(database::gallery_view, result));
        // Only the latest wish follows.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).item->text(), QStringLiteral("third"));
        *sent.at(1).buffer = filled(Qt::blue);
        QCOMPARE(requests.answer(database::gallery_view, result), true);
        const QImage no_image(QStringLiteral(":/icons/icons/no_image.jpeg"));
        if (result)
            QCOMPARE(requests.picture(database::gallery_view)->pixelColor(0, 0), QColor(Qt::blue));
        else
            QCOMPARE(requests.picture(database::gallery_view)->size(), no_image.size());
        QCOMPARE(requests.item(database::gallery_view), third.get());
    }

    void answers_nobody_asked_for_change_nothing()
    {
        QList<Sent> sent;
        PictureRequests requests([&sent](PictureRequests::Kind k, DataPreviewItem *i, QImage *b,
                                         database::TargetName t) { sent.append({k, i, b, t}); });
        *requests.picture(database::compare_first) = filled(Qt::green);
        // Nothing was asked for this target, so the answer is refused and the green put straight
        // into the shown picture stays.
        QVERIFY(!requests.answer(database::compare_first, true));
        QVERIFY(!requests.answer(database::preview_view, true));
        QCOMPARE(requests.picture(database::compare_first)->pixelColor(0, 0), QColor(Qt::green));

        // Dropped: the request out is answered, then forgotten.
        std::unique_ptr<DataPreviewItem> item(picture_item(QStringLiteral("a"), 1));
        requests.ask(database::compare_first, item.get());
        requests.drop_all();
        // The answer to a dropped request is refused like a stale one, but no further request
        // follows it, and the target is free again.
        QVERIFY(!requests.answer(database::compare_first, true));
        QCOMPARE(sent.size(), 1);
        QVERIFY(!requests.in_flight(database::compare_first));
    }

    // deliver() hands an accepted answer to the function registered for its target. The takers
    // note what they were given, so a missing or misdirected call shows in the list.
    void answers_go_to_the_taker_of_their_target()
    {
        QList<Sent> sent;
        PictureRequests requests([&sent](PictureRequests::Kind k, DataPreviewItem *i, QImage *b,
                                         database::TargetName t) { sent.append({k, i, b, t}); });
        struct Taken
        {
            database::TargetName target;
            QString name;
            QColor colour;
        };
        QList<Taken> taken;
        // Builds one taker for each target. The target is captured by value because the parameter
        // is gone once the outer call returns, while the list is shared by reference.
        const auto taker = [&taken](database::TargetName target) {
            return [&taken, target](bool, const QImage &picture, DataPreviewItem *item) {
                // The item may be null, in which case an empty name is noted.
                taken.append({target, item ? item->text() : QString(), picture.pixelColor(0, 0)});
            };
        };
        requests.take_answers(database::compare_first, taker(database::compare_first));
        requests.take_answers(database::compare_second, taker(database::compare_second));
        std::unique_ptr<DataPreviewItem> first(picture_item(QStringLiteral("first"), 1));
        std::unique_ptr<DataPreviewItem> second(picture_item(QStringLiteral("second"), 2));
        std::unique_ptr<DataPreviewItem> third(picture_item(QStringLiteral("third"), 3));
        requests.ask(database::compare_first, first.get());
        requests.ask(database::compare_second, second.get());
        QCOMPARE(sent.size(), 2);
        *sent.at(0).buffer = filled(Qt::red);
        *sent.at(1).buffer = filled(Qt::blue);

        // Answered in the opposite order to the asking: the target decides who gets the picture,
        // not the order of the requests.
        requests.deliver(database::compare_second, true);
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken.at(0).target, database::compare_second);
        QCOMPARE(taken.at(0).name, QStringLiteral("second"));
        QCOMPARE(taken.at(0).colour, QColor(Qt::blue));

        // A newer wish: the stale answer reaches nobody, the latest does.
        requests.ask(database::compare_first, third.get());
        // The red answer for "first" is still out when "third" is asked for. Delivering it calls
        // no taker but sends the waiting wish, which becomes the third entry in the list.
        requests.deliver(database::compare_first, true);
        QCOMPARE(taken.size(), 1);
        QCOMPARE(sent.size(), 3);
        *sent.at(2).buffer = filled(Qt::green);
        requests.deliver(database::compare_first, true);
        QCOMPARE(taken.size(), 2);
        QCOMPARE(taken.at(1).target, database::compare_first);
        QCOMPARE(taken.at(1).name, QStringLiteral("third"));
        QCOMPARE(taken.at(1).colour, QColor(Qt::green));

        // A target nobody took, and answers nobody asked for, reach nobody.
        requests.ask(database::gallery_view, first.get());
        // The request is real, but no taker was registered for this target. The next two
        // deliveries have the opposite lack: one target was answered already, the other never
        // asked for.
        requests.deliver(database::gallery_view, true);
        requests.deliver(database::compare_second, true);
        requests.deliver(database::preview_view, true);
        QCOMPARE(taken.size(), 2);
    }

    // A collage needs the children too, so the copy has to include them, yet only the three that a
    // collage shows out of the five here.
    void serie_collage_copies_its_pictures()
    {
        QList<Sent> sent;
        PictureRequests requests([&sent](PictureRequests::Kind k, DataPreviewItem *i, QImage *b,
                                         database::TargetName t) { sent.append({k, i, b, t}); });
        QStandardItemModel model;
        auto *root = new DataPreviewItem(QStringLiteral("serie_a"), QDateTime::currentDateTime(), media_serie, false);
        for (int k = 0; k < 5; ++k)
            root->appendRow(picture_item(QStringLiteral("p%1").arg(k), k + 1));
        model.appendRow(root);
        requests.ask(database::gallery_view, root, PictureRequests::serie_collage);
        QCOMPARE(sent.first().kind, PictureRequests::serie_collage);
        DataPreviewItem *copy = sent.first().item;
        QCOMPARE(copy->rowCount(), 3);
        QVERIFY(copy->child(0) != root->child(0));
        QCOMPARE(copy->child(2)->text(), QStringLiteral("p2"));
        // Deletes the original children. Reading the copy's child afterwards proves that it shares
        // nothing with them.
        root->removeRows(0, root->rowCount());
        QCOMPARE(copy->child(0)->text(), QStringLiteral("p0"));
        QVERIFY(requests.answer(database::gallery_view, true));
    }

    // Each round deletes the items of the round before while a request for one of them may still
    // be with the worker. What counts is the end state: the last item asked for is shown with its
    // own colour and size.
    void overlapping_answers_for_one_target_in_a_worker_thread()
    {
        // Registered under the name the signal's signature uses, so that the queued got() can
        // carry it between threads.
        qRegisterMetaType<database::TargetName>("database::TargetName");
        QThread thread;
        SlowWorker worker;
        worker.moveToThread(&thread);
        thread.start();
        // A failed check returns from the test early. The guard still stops the thread first,
        // before the worker and the thread object declared above it are destroyed.
        const auto stop = qScopeGuard([&thread] {
            thread.quit();
            thread.wait();
        });
        QStandardItemModel model;
        PictureRequests requests([&worker](PictureRequests::Kind, DataPreviewItem *item, QImage *buffer,
                                           database::TargetName target) {
            // Queued, so the send function returns at once and the work runs in the worker's event
            // loop.
            QMetaObject::invokeMethod(&worker, [&worker, item, buffer, target] { worker.get(item, buffer, target); },
                                      Qt::QueuedConnection);
        });
        int shown = 0;
        // The model serves as context object: it lives in the test's thread, so the answer is
        // handled there and the requests object is used from one thread only.
        QObject::connect(&worker, &SlowWorker::got, &model, [&](bool result, database::TargetName target) {
            if (requests.answer(target, result))
                ++shown;
        });
        // Fast stepping over items that a refill keeps clearing.
        for (int round = 0; round < 40; ++round) {
            model.clear();
            for (int k = 0; k < 5; ++k)
                model.appendRow(picture_item(QStringLiteral("r%1-%2").arg(round).arg(k), round * 10 + k + 1));
            // Five wishes in a row without returning to the event loop: at most one goes out and
            // the last one waits, replacing those between.
            for (int k = 0; k < 5; ++k)
                requests.ask(database::gallery_view, static_cast<DataPreviewItem *>(model.item(k)));
            QCoreApplication::processEvents();
        }
        auto *latest = static_cast<DataPreviewItem *>(model.item(4));
        // Keeps the event loop running until the stale answer has come in, the waiting wish has
        // been sent and its answer taken.
        QTRY_VERIFY(!requests.in_flight(database::gallery_view));
        QCOMPARE(requests.item(database::gallery_view), latest);
        QCOMPARE(requests.picture(database::gallery_view)->pixel(0, 0),
                 QColor::fromHsv((latest->id * 37) % 360, 255, 255).rgb());
        QCOMPARE(latest->stored_size, latest->id * 10);
        // How many answers were accepted depends on timing; only the last one is certain.
        QVERIFY(shown >= 1);
    }
};

QTEST_MAIN(TestPictureRequests)
#include "test_picture_requests.moc"
