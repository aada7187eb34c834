// What the library pages share: the toast for short results. The pages
// themselves live in mainwindow_patients.cpp, mainwindow_atlas.cpp,
// mainwindow_compare.cpp and mainwindow_usb.cpp; the gallery in
// shared/media_gallery.cpp and photo_page/.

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
