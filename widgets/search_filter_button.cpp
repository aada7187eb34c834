/*
 * Makes independent checkable menu actions behave as an exclusive choice, with an action's
 * position in the menu as its filter index. A user's choice and a call from code both end in
 * setCurrentFilter, so both emit filterChanged.
 */
#include "search_filter_button.h"

#include "globals.h"

#include <QMenu>

SearchFilterButton::SearchFilterButton(QWidget *parent)
    : QToolButton(parent)
    , filter_menu(new QMenu())
{
    setPopupMode(QToolButton::InstantPopup);
    filter_menu->setStyleSheet(menu_style_sheet);
    setMenu(filter_menu);
    connect(filter_menu, &QMenu::triggered, this, &SearchFilterButton::on_filter_triggered);
}

SearchFilterButton::~SearchFilterButton()
{
    // The menu is a window of its own, not a child of the button.
    delete filter_menu;
}

void SearchFilterButton::addFilter(const QString &text)
{
    QAction *action = filter_menu->addAction(text);
    action->setCheckable(true);
}

int SearchFilterButton::currentFilter() const
{
    return current_filter;
}

void SearchFilterButton::setCurrentFilter(int index)
{
    const QList<QAction *> filters = filter_menu->actions();
    if (index < 0 || index >= filters.size() || index == current_filter)
        return;
    // Stored before the signal goes out, so a receiver that calls currentFilter gets the new
    // index.
    current_filter = index;
    for (QAction *action : filters)
        action->setChecked(false);
    // setChecked does not emit triggered, so changing the marks here does not call
    // on_filter_triggered again.
    filters.at(index)->setChecked(true);
    emit filterChanged(index);
}

void SearchFilterButton::on_filter_triggered(QAction *action)
{
    // The action was already toggled by Qt when this runs.
    const int index = filter_menu->actions().indexOf(action);
    if (index < 0)
        return;
    if (index == current_filter) {
        // Choosing the current filter again toggled its mark off; it stays chosen.
        action->setChecked(true);
        return;
    }
    setCurrentFilter(index);
}
