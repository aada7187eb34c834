// What the library pages share: the toast for short results. The pages
// themselves live in mainwindow_patients.cpp, atlas_page/,
// comparison_page/ and mainwindow_usb.cpp; the gallery in
// mainwindow_gallery.cpp and mainwindow_photo_page.cpp.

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
