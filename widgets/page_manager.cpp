/*
 * Makes one ribbon tab per page and passes each tab change on to the stacked widget, then to its
 * own signal. setCurrentPage() moves only the tab bar; the page follows through the connection
 * made in the constructor.
 */
#include "page_manager.h"

#include "ribbon_tab_bar.h"

#include <QStackedWidget>

PageManager::PageManager(QWidget *tabBarHolder, QStackedWidget *pages_)
    : QObject(tabBarHolder)
{
    if (!tabBarHolder || !pages_)
        return;
    pages = pages_;
    tab_bar = new RibbonTabBar(tabBarHolder);
    for (int i = 0; i < pages->count(); ++i)
        tab_bar->addRibbonTab(QStringLiteral("   page%1   ").arg(i), QString(), QString());
    // Connected after the tabs are added, so index changes during the filling reach neither pages
    // nor listeners.
    connect(tab_bar, &QTabBar::currentChanged, this, [this](int index) {
        // Switched before the signal, so listeners find the new page already shown.
        pages->setCurrentIndex(index);
        emit currentChanged(index);
    });
}

void PageManager::setCurrentPage(int index)
{
    if (!tab_bar || index < 0 || index >= tab_bar->count())
        return;
    tab_bar->setCurrentIndex(index);
}

int PageManager::currentPage() const
{
    return tab_bar ? tab_bar->currentIndex() : -1;
}

int PageManager::pageTabWidth() const
{
    return tab_bar ? tab_bar->width() / 7 : 0;
}

void PageManager::setPageTab(int index, const QString &text, const QString &selectedIcon, const QString &icon)
{
    if (!tab_bar || index < 0 || index >= pages->count())
        return;
    tab_bar->setRibbonTab(index, text, selectedIcon, icon);
}
