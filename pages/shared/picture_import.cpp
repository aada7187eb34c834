#include "picture_import.h"

#include "message_presenter.h"
#include "ordered_worker.h"
#include "picture_integrity.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace {

struct imported_picture
{
    QImage picture;
    QString fault;
};

} // namespace

void import_picture_file(QObject *receiver, QWidget *parent, const QString &path,
                         std::function<void(QImage picture)> take)
{
    // One worker per file: imports are rare and each is over with its
    // answer. It is the receiver's child, so a page deleted meanwhile waits
    // for the read and then drops the answer.
    auto *worker = new OrderedWorker(QStringLiteral("picture import"), receiver);
    worker->run(
        receiver,
        [path] {
            imported_picture read;
            picture_integrity::read_whole_file(path, &read.picture, &read.fault);
            return read;
        },
        [parent = QPointer<QWidget>(parent), path, take = std::move(take), worker](imported_picture read) {
            worker->deleteLater();
            if (read.picture.isNull()) {
                show_warning(parent, QCoreApplication::translate("MainWindow", "Снимок не добавлен"),
                             QCoreApplication::translate("MainWindow", "Файл %1 не добавлен в базу данных: %2.")
                                 .arg(QDir::toNativeSeparators(path), read.fault));
                return;
            }
            take(std::move(read.picture));
        });
}
