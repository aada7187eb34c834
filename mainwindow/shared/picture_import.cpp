/*
 * Reads a chosen picture and, when it is refused, shows the reason in a warning.
 */
#include "picture_import.h"

#include "message_presenter.h"
#include "picture_integrity.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

bool read_picture_for_import(QWidget *parent, const QString &path, QImage *picture)
{
    QString fault;
    if (picture_integrity::read_whole_file(path, picture, &fault))
        return true;
    // Path and reason go in through one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    show_warning(parent, QCoreApplication::translate("MainWindow", "Снимок не добавлен"),
                 QCoreApplication::translate("MainWindow", "Файл %1 не добавлен в базу данных: %2.")
                     .arg(QDir::toNativeSeparators(path), fault));
    return false;
}
