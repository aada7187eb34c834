#pragma once

#include <QObject>

// The state of a frameless window: normal, maximised or full screen. The
// platform's own window states are never used; this record decides.
class WindowStates : public QObject
{
    Q_OBJECT

public:
    explicit WindowStates(QObject *parent = nullptr);

    bool isMaximized() const { return maximized_flag; }
    bool isFullScreen() const { return full_screen_flag; }
    bool isNormal() const { return !maximized_flag && !full_screen_flag; }

    void setMaximized();
    void setFullScreen();
    void setNormal();

signals:
    void windowStateChanged();
    void maximized();

private:
    bool maximized_flag = false;
    bool full_screen_flag = false;
};
