#pragma once

#include <QObject>

class QStackedWidget;
class QWidget;
class RibbonTabBar;

// Ties a ribbon tab bar to a stacked widget of pages: one tab per page, and
// the shown page always follows the current tab.
class PageManager : public QObject
{
    Q_OBJECT

public:
    // Owned by the tab bar holder. With either argument null the manager
    // does nothing.
    PageManager(QWidget *tabBarHolder, QStackedWidget *pages);

    void setCurrentPage(int index);
    int currentPage() const;
    // A seventh of the bar's width: the width of one of the main window's tabs.
    int pageTabWidth() const;
    void setPageTab(int index, const QString &text, const QString &selectedIcon, const QString &icon);

    RibbonTabBar *tabBar() const { return tab_bar; }

signals:
    void currentChanged(int currentPageId);

private:
    RibbonTabBar *tab_bar = nullptr;
    QStackedWidget *pages = nullptr;
};
