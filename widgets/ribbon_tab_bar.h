#pragma once

#include <QPixmap>
#include <QTabBar>
#include <QVector>

// A row of large tabs, each an icon above a caption. The current tab has a
// dark-blue underline, its selected icon and dark-blue text; the others a
// grey icon and grey text. Every tab is as wide as the widest caption seen.
class RibbonTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit RibbonTabBar(QWidget *parent = nullptr);

    // Icons are resource or file paths; an empty path means no icon.
    int addRibbonTab(const QString &text, const QString &selectedIcon, const QString &icon);
    void setRibbonTab(int index, const QString &text, const QString &selectedIcon, const QString &icon);

    QString caption(int index) const;
    int widestCaption() const { return widest_caption; }
    int tallestCaption() const { return tallest_caption; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int widest_caption = 0;
    int tallest_caption = 0;
    QVector<QString> captions;
    QVector<QPixmap> selected_icons;
    QVector<QPixmap> icons;
};
