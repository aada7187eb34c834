// The toast: a short result for the user, which every page may ask for.

#include "mainwindow.h"

#include "globals.h"
#include "pop_up_widget.h"

void MainWindow::toast(const QString &text)
{
    if (!popup_widget)
        return;
    popup_widget->setPopupText(text);
    popup_widget->show();
}
