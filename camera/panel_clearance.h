#pragma once

#include <QObject>
#include <QPointer>

class QLayout;
class QWidget;

// The camera side panel lies over the camera page and slides open over the
// live picture. While it is open the page's content layout keeps its left
// edge clear of the panel, so no part of the picture lies under it; closed,
// the layout's own margin holds (wide enough for the panel's tab).
class panel_clearance : public QObject
{
    Q_OBJECT

public:
    static constexpr int gap = 10;

    panel_clearance(QWidget *panel, QLayout *content, QObject *parent = nullptr);

    // The left margin the content has now.
    int left_margin() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update_margin();

    QPointer<QWidget> panel;
    QPointer<QLayout> content;
    int closed_margin = 0;
};
