#pragma once

#include <QToolButton>

class QAction;
class QMenu;

// A tool button whose menu holds mutually exclusive search filters (which
// field a search text is matched against); reports the chosen one by index.
class SearchFilterButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SearchFilterButton(QWidget *parent = nullptr);
    ~SearchFilterButton() override;

    void addFilter(const QString &text);
    // -1 until a filter is chosen.
    int currentFilter() const;
    // Ignores an index outside the list and the current index.
    void setCurrentFilter(int index);

    QMenu *filterMenu() const { return filter_menu; }

signals:
    void filterChanged(int filterIndex);

private:
    void on_filter_triggered(QAction *action);

    QMenu *filter_menu = nullptr;
    int current_filter = -1;
};
