// Saves a picture of each page of the main window's form, for a look by eye:
//   form_screenshots [folder]   (default /tmp/mwform-shots)
// Run it on a real display server (for example Xvfb).

#include "form_host.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QApplication::font().family(), 10));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/mwform-shots");
    if (!QDir().mkpath(folder))
        return 1;

    FormHost window;
    window.resize(1600, 900);
    // The full-screen host stays hidden until a page asks for it.
    window.ui.widgetFullscreen->hide();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    const QStringList names = {"0-camera", "1-patients", "2-photo", "3-atlas", "4-compare", "5-negatoscope", "6-usb"};
    for (int i = 0; i < names.size(); ++i) {
        window.ui.widgetPages->setCurrentIndex(i);
        QTest::qWait(200);
        const QString file = folder + QLatin1Char('/') + names[i] + QStringLiteral(".png");
        if (!window.grab().save(file))
            return 1;
    }
    return 0;
}
