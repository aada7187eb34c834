// What the library pages share: the toast for short results and the rows'
// context menus. The pages themselves live in patients_page/,
// mainwindow_atlas.cpp, mainwindow_compare.cpp and mainwindow_usb.cpp; the
// gallery in mainwindow_gallery.cpp and mainwindow_photo_page.cpp.
// themselves live in mainwindow_patients.cpp, atlas_page/,
// comparison_page/ and mainwindow_usb.cpp; the gallery in
// shared/media_gallery.cpp and photo_page/.

#include "mainwindow.h"

#include "globals.h"
#include "pop_up_widget.h"
#include "row_menu.h"

void MainWindow::toast(const QString &text)
{
    if (!popup_widget)
        return;
    popup_widget->setPopupText(text);
    popup_widget->show();
}

void MainWindow::popup_menu(QAbstractItemView *view, const QPoint &position,
                            const QList<QPair<QString, void (MainWindow::*)()>> &entries)
{
    QList<QPair<QString, std::function<void()>>> actions;
    for (const auto &entry : entries) {
        const auto handler = entry.second;
        actions.append({entry.first, [this, handler] { (this->*handler)(); }});
    }
    popup_row_menu(this, view, position, actions);
}
