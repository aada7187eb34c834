// What the library pages share: the toast for short results and the rows'
// context menus. The pages themselves live in their own folders.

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
