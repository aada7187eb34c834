/*
 * Sets the application-wide font and checks at start-up that the data folders exist. When they
 * can't be made, a critical message names the data folder and the caller gets false.
 */
#include "application_start.h"

#include "globals.h"
#include "message_presenter.h"

#include <QApplication>
#include <QDir>
#include <QFont>

void apply_application_font()
{
    QFont font;
    font.setFamily(font.defaultFamily());
    font.setPointSize(10);
    QApplication::setFont(font);
}

bool prepare_data_folders()
{
    if (ensure_data_folders())
        return true;
    show_critical(nullptr, QStringLiteral("Ошибка запуска"),
                  QStringLiteral("Не удалось создать папку данных программы:\n%1")
                      .arg(QDir::toNativeSeparators(data_folder_path)));
    return false;
}
