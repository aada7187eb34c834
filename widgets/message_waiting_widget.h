#pragma once

#include <QWidget>

class QLabel;

// The modal "please wait" panel shown while the database worker runs a long
// query. show() and close() may be called any number of times in any order.
// The object itself is never shown; it owns the panel window.
class MessageWaitingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MessageWaitingWidget(QWidget *parent = nullptr);
    ~MessageWaitingWidget() override;

    bool isShown() const { return shown; }
    QWidget *panelWidget() const { return panel; }
    QString text() const;

public slots:
    void show();
    void show(const QString &text);
    void close();

private:
    bool shown = false;
    QWidget *panel = nullptr;
    QLabel *label = nullptr;
};
