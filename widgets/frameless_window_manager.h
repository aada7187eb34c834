#pragma once

#include <QObject>
#include <QString>

class FramelessWindowBorder;
class FramelessWindowCaption;
class QMenu;
class QWidget;
class WindowStates;

// Makes a top-level window frameless: its own caption bar, border, shadow,
// moving, resizing and the normal, maximised and full-screen states. The
// window creates it and forwards its calls; it lives as long as the window.
class FramelessWindowManager : public QObject
{
    Q_OBJECT

public:
    // With a null window nothing is created and every call is ignored.
    explicit FramelessWindowManager(QWidget *window);

    void setContentWidget(QWidget *content, bool resizable, bool shadow);
    // buttons: 8 menu, 4 minimise, 2 maximise/restore, 1 close
    void setCaptionWidget(QWidget *caption, int buttons);
    void setCaptionMenu(QMenu *menu);
    void setWindowTitle(const QString &title);

    bool isMaximized() const;
    bool isFullScreen() const;
    bool isNormal() const;
    void showMaximized();
    void showFullScreen();
    void showNormal();

    QWidget *window() const { return managed_window; }
    FramelessWindowBorder *border() const { return window_border; }
    FramelessWindowCaption *caption() const { return window_caption; }
    WindowStates *states() const { return window_states; }

signals:
    void windowMaximized();

private slots:
    void onMaximized();

private:
    void keep_normal_geometry();

    QWidget *managed_window = nullptr;
    FramelessWindowBorder *window_border = nullptr;
    FramelessWindowCaption *window_caption = nullptr;
    WindowStates *window_states = nullptr;
};
