/*
 * Runs the update script's checks on a worker thread; back on this object's thread, it either
 * starts the script with this process's id or emits the failure text.
 */
#include "update_hand_over.h"

#include "connection_check.h"
#include "update_program.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

UpdateHandOver::UpdateHandOver(QObject *parent) : QObject(parent) {}

UpdateHandOver::~UpdateHandOver()
{
    if (checker) {
        checker->wait();
        delete checker;
    }
}

void UpdateHandOver::start()
{
    if (checker)
        return;
    // Both lambdas share the number, so neither depends on the other's lifetime; the worker writes
    // it before finished() is delivered.
    auto code = std::make_shared<int>(-1);
    checker = QThread::create([code] { *code = update_program::check_update_script(); });
    check_connected(connect(checker, &QThread::finished, this,
                            [this, code] {
                                checker->deleteLater();
                                // Cleared before on_checked() emits, so a slot answering failed()
                                // may call start() again.
                                checker = nullptr;
                                on_checked(*code);
                            }),
                    Q_FUNC_INFO);
    checker->start();
}

void UpdateHandOver::on_checked(int code)
{
    if (code != 0) {
        emit failed(update_program::failure_text(code));
        return;
    }
    if (update_program::start_update_script(QCoreApplication::applicationPid()) == 0) {
        emit failed(update_program::failure_text(-1));
        return;
    }
    emit ready();
}
