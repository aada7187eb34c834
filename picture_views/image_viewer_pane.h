#pragma once

#include "hold_repeat.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QGraphicsScene;
class QGraphicsView;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class ZoomedGraphicsView;

// ImageViewerPane: one picture pane of the library pages (the photo page's
// picture, the atlas diagnosis and comparison pictures, the two comparison
// pictures). The main form lays out the widgets of every pane; this object
// gives them their common behaviour:
//   - zoom in/out and move up/down/left/right, one 100 % step per click and a
//     press-and-hold repeat driven by the window's shared hold timer;
//   - exclusive red/green/blue colour filters, the red one with a red-level
//     slider that opens to 85 px while it is on;
//   - a scale menu with "Масштаб 100%" and the checkable "По размеру окна";
//   - the hot-key entries (zoom keys gated by the item view that feeds the
//     pane, the other keys by the button's enabled state).
// The pane keeps the unfiltered picture; every rendering starts from it, so
// no filter ever changes it.

// The widgets of one pane, as the main form names them.
struct ImageViewerPaneWidgets
{
    QGraphicsView *view = nullptr;
    QAbstractButton *zoom_in = nullptr;
    QAbstractButton *zoom_out = nullptr;
    QAbstractButton *move_up = nullptr;
    QAbstractButton *move_down = nullptr;
    QAbstractButton *move_left = nullptr;
    QAbstractButton *move_right = nullptr;
    // The filters and the red level are left out (all null) where the page
    // keeps filters of its own.
    QAbstractButton *filter_red = nullptr;
    QAbstractButton *filter_green = nullptr;
    QAbstractButton *filter_blue = nullptr;
    QSlider *red_level = nullptr;
    QToolButton *scale = nullptr;
    QWidget *toolbar = nullptr;
    // The list whose current entry the pane shows; the zoom keys act only
    // while it has one.
    QAbstractItemView *gate = nullptr;
};


struct ImageViewerPaneOptions
{
    // A scene of the caller's own kind (the photo page's reports clicks);
    // null gives a plain one. The pane's parent owns it either way.
    QGraphicsScene *scene = nullptr;
    // The scale menu's texts go through the translation.
    bool translated_menu = false;
    // The move-right button re-enables move-left around its click instead of
    // on its press (the photo page's button).
    bool move_right_enables_on_click = false;
};

class ImageViewerPane : public QObject
{
    Q_OBJECT

public:
    // The held action codes the hold timer repeats.
    enum HoldAction { hold_none = 0, hold_zoom_in = 1, hold_zoom_out, hold_move_up, hold_move_down, hold_move_left,
                      hold_move_right };

    static constexpr int red_level_open_height = 85;

    ImageViewerPane(const ImageViewerPaneWidgets &widgets, const PaneHoldState &hold,
                    const ImageViewerPaneOptions &options, QObject *parent);

    QGraphicsScene *scene() const { return m_scene; }
    QGraphicsView *view() const { return w.view; }
    ZoomedGraphicsView *zoom_controller() const { return m_zoom; }
    QMenu *scale_menu() const { return m_menu; }
    QAction *scale100_action() const { return m_scale100; }
    QAction *fit_action() const { return m_fit; }
    const ImageViewerPaneWidgets &widgets() const { return w; }

    // The unfiltered picture of the pane.
    QImage &picture() { return m_picture; }
    // A new picture: shown unfiltered, then with the chosen filter, fitted.
    void show_picture(const QImage &picture);
    // Empties the scene (the picture is kept).
    void clear();

    // Adds an entry to the scale menu just before "По размеру окна".
    void insert_scale_action(QAction *action);

    // Rendering: with the filter that is on (nothing when none is on),
    // unfiltered, or filtered with the given wavelength.
    void render_filters();
    bool has_filters() const;
    void render_original();
    void render_filtered(int wavelength);

    // The scale menu's entries.
    void scale_100();
    void fit_window();

    // One zoom or move step of the given size (100 = one click).
    void step(int action, int percent);

    // Hot-key entries: an animated 100 ms click of the pane's button.
    void key_zoom_in();
    void key_zoom_out();
    void key_move_up();
    void key_move_down();
    void key_move_left();
    void key_move_right();
    void key_green_filter();

signals:
    // After every zoom or move step handed to the zoom controller.
    void stepped(int action, int percent);

protected:
    // While "По размеру окна" is on, the view refits whenever it is shown or
    // resized: a picture given to a hidden pane was fitted into no size.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_scale_menu(const ImageViewerPaneOptions &options);
    void connect_buttons(const ImageViewerPaneOptions &options);
    void connect_limits();
    void press(int action, QAbstractButton *opposite);
    void release();
    void on_red_clicked();
    void on_single_filter_clicked(QAbstractButton *clicked, int wavelength);
    void collapse_red_level();
    void refit();
    static void animate_click(QAbstractButton *button);

    ImageViewerPaneWidgets w;
    PaneHoldState m_hold;
    QGraphicsScene *m_scene = nullptr;
    ZoomedGraphicsView *m_zoom = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_scale100 = nullptr;
    QAction *m_fit = nullptr;
    QPointer<QWidget> m_viewport;
    QImage m_picture;
};
