#include "application_start.h"
#include "single_instance_guard.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    apply_application_font();

    // The instance lock lives in the data folder, so the folder comes first.
    if (!prepare_data_folders())
        return 1;
    SingleInstanceGuard guard;
    if (guard.claim() == SingleInstanceGuard::already_running)
        return SingleInstanceGuard::refuse_second_instance();

    // The main window takes this place once it exists.
    QWidget frame;
    // Also sized to the screen, for displays without a window manager that
    // would honour the full-screen state.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.setGeometry(screen->geometry());
    frame.setWindowState(Qt::WindowFullScreen | Qt::WindowActive);
    frame.show();
    return app.exec();
}
