#include "application_start.h"
#include "mainwindow.h"
#include "single_instance_guard.h"
#include "termination_signal.h"

#include <QApplication>
#include <QScreen>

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

    // SIGTERM (a logout, a shutdown) is a close like any other: during the
    // login it ends the login, afterwards it closes the window as the doctor
    // would, so what is recorded is filed or kept on disk first. Kept until
    // the window's teardown is over.
    TerminationSignal termination;
    MainWindow *built = nullptr;
    QObject::connect(&termination, &TerminationSignal::received, &app, [&built] {
        if (built)
            built->close();
        else
            QCoreApplication::quit();
    });

    // Builds the whole program and runs the login; without a verified user it
    // ends here, its worker threads already stopped by the window's teardown.
    MainWindow window;
    if (!window.is_logged_in())
        return 1;
    built = &window;
    // Also sized to the screen, for displays without a window manager that
    // would honour the full-screen state.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->geometry());
    window.setWindowState(Qt::WindowFullScreen | Qt::WindowActive);
    window.show();
    return app.exec();
}
