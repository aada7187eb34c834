// The toast: a short result for the user, which every page may ask for.

#include "mainwindow.h"

#include "globals.h"
#include "pop_up_widget.h"

void MainWindow::toast(const QString &text)
{
    if (!popup_widget)
        return;
    if (closing) {
        // Nothing opens while the window goes; what matters is kept for the next start.
        qInfo("%s", qUtf8Printable(text));
        return;
    }
    popup_widget->setPopupText(text);
    popup_widget->show();
}
