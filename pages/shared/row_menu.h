#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QAbstractItemView;
class QObject;
class QPoint;

// A context menu of a view's rows, opened only over a row; each entry runs
// its action while `context` lives. The menu belongs to the view's window.
void popup_row_menu(QObject *context, QAbstractItemView *view, const QPoint &position,
                    const QList<QPair<QString, std::function<void()>>> &entries);
