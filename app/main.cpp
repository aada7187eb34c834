#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QWidget frame;
    frame.setWindowState(Qt::WindowFullScreen | Qt::WindowActive);
    frame.show();
    return app.exec();
}
