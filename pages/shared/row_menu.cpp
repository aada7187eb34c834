/*
 * Builds a menu from the caller's entries and shows it without waiting for a choice.
 */
#include "row_menu.h"

#include "connection_check.h"
#include "globals.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

void popup_row_menu(QObject *context, QAbstractItemView *view, const QPoint &position,
                    const QList<QPair<QString, std::function<void()>>> &entries)
{
    if (!view->indexAt(position).isValid())
        return;
    // A child of the view's window, whoever asks for it.
    auto *menu = new QMenu(view->window());
    // popup() returns at once, so the menu must outlive this call and delete itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    for (const auto &entry : entries)
        check_connected(QObject::connect(menu->addAction(entry.first), &QAction::triggered, context, entry.second),
                        Q_FUNC_INFO);
    // The position is in viewport coordinates, as indexAt() takes it.
    menu->popup(view->viewport()->mapToGlobal(position));
}
