// The real message boxes: the texts given to the buttons of one box, its
// answer by the button clicked, and no texts left over for the next box.

#include "message_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Runs `look` on the next modal box other than `besides` once it is open
// (it is then answered by what look clicks).
void when_box_opens(const std::function<void(QMessageBox *)> &look, QMessageBox *besides = nullptr)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look, besides] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box != besides) {
            poll->stop();
            poll->deleteLater();
            look(box);
        }
    });
    poll->start();
}

} // namespace

class TestMessagePresenter : public QObject
{
    Q_OBJECT

private slots:
    void labelled_buttons_answer_by_their_role()
    {
        QString yes_text;
        QString no_text;
        when_box_opens([&](QMessageBox *box) {
            yes_text = box->button(QMessageBox::Ok)->text();
            no_text = box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        const auto answer = MessagePresenter::instance().show_labelled(
            nullptr, QMessageBox::Warning, QStringLiteral("Внимание"), QStringLiteral("Удалить?"),
            QMessageBox::Ok | QMessageBox::No, {{QMessageBox::Ok, QStringLiteral("Да")}, {QMessageBox::No, QStringLiteral("Нет")}});
        QCOMPARE(answer, QMessageBox::No);
        QCOMPARE(yes_text, QStringLiteral("Да"));
        QCOMPARE(no_text, QStringLiteral("Нет"));
        QVERIFY(MessagePresenter::instance().button_labels().isEmpty());

        // The next box without texts keeps the toolkit's own.
        QString ok_text;
        when_box_opens([&](QMessageBox *box) {
            ok_text = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(show_warning(nullptr, QStringLiteral("Внимание"), QStringLiteral("Готово")), QMessageBox::Ok);
        QVERIFY(ok_text != QStringLiteral("Да"));
        QVERIFY(!ok_text.isEmpty());
    }

    void box_opened_from_a_labelled_box_has_its_own_texts()
    {
        QString inner_ok;
        when_box_opens([&](QMessageBox *outer) {
            // While the outer box waits, another part of the program shows a
            // plain box (a late worker failure, say).
            when_box_opens(
                [&inner_ok, outer](QMessageBox *inner) {
                    inner_ok = inner->button(QMessageBox::Ok)->text();
                    inner->button(QMessageBox::Ok)->click();
                    outer->button(QMessageBox::Ok)->click();
                },
                outer);
            show_critical(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Сбой"));
        });
        MessagePresenter::instance().show_labelled(nullptr, QMessageBox::Warning, QStringLiteral("Внимание"),
                                                   QStringLiteral("Продолжить?"), QMessageBox::Ok | QMessageBox::No,
                                                   {{QMessageBox::Ok, QStringLiteral("Да")}});
        QVERIFY(!inner_ok.isEmpty());
        QVERIFY(inner_ok != QStringLiteral("Да"));
    }
};

QTEST_MAIN(TestMessagePresenter)
#include "test_message_presenter.moc"
