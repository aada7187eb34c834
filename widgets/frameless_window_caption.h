#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class ElidedLabel;
class QMenu;
class QScreen;
class QToolButton;
class QWidget;
class WindowStates;

// Builds the caption bar of a frameless window inside a widget of its form:
// the title, which moves the window when dragged, and up to four buttons.
// It also applies every state change to the window's geometry.
class FramelessWindowCaption : public QObject
{
    Q_OBJECT

public:
    enum Button { CloseButton = 1, MaximizeButton = 2, MinimizeButton = 4, MenuButton = 8 };

    FramelessWindowCaption(QWidget *window, WindowStates *states, QObject *parent = nullptr);

    // Ignored when already done or without a widget.
    void setCaptionWidget(QWidget *caption, int buttons);
    bool isSetUp() const { return set_up_done; }
    // Ignored without a menu button or when a menu is already attached.
    void setCaptionMenu(QMenu *menu);
    // Ignored until the caption is set up.
    void setWindowTitle(const QString &title);

    ElidedLabel *title() const { return title_label; }
    QWidget *captionWidget() const { return caption_widget; }
    QToolButton *menuButton() const { return menu_button; }
    QToolButton *minimizeButton() const { return minimize_button; }
    QToolButton *maximizeButton() const { return maximize_button; }
    QToolButton *closeButton() const { return close_button; }
    QMenu *menu() const { return caption_menu; }
    QRect normalGeometry() const { return normal_geometry; }
    // The geometry a restore returns to: the window's present one.
    void storeNormalGeometry();
    int normalScreenIndex() const { return normal_screen_index; }
    int captionHeight() const { return caption_height; }
    bool draggedToTop() const { return dragged_to_top; }

    // Position of the window's screen in the application's screen list: 0
    // before the window has a native window, -1 when not in the list.
    int screenIndex() const;

    // The style sheet of a caption button showing the named icon.
    static QString buttonStyle(const QString &icon, bool menuIndicator = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *addButton(const QString &icon, int minWidth, int minHeight);
    void onWindowStateChanged();
    void toggleMaximized();
    QScreen *currentScreen() const;
    QScreen *screenAt(int index) const;
    void titlePressed(const QPoint &pos);
    void titleMoved(const QPoint &pos, const QPoint &globalPos);
    void titleReleased();
    void titleDoubleClicked();

    bool set_up_done = false;
    QWidget *window;
    QWidget *caption_widget = nullptr;
    WindowStates *states;
    ElidedLabel *title_label = nullptr;
    QMenu *caption_menu = nullptr;
    QToolButton *minimize_button = nullptr;
    QToolButton *maximize_button = nullptr;
    QToolButton *close_button = nullptr;
    QToolButton *menu_button = nullptr;
    QRect normal_geometry;
    int normal_screen_index = 0;
    QPoint press_pos;
    bool dragged_to_top = false;
    int caption_height = 0;
    QString menu_style;
    QString minimize_style;
    QString maximize_style;
    QString restore_style;
    QString close_style;
};
