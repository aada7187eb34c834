#pragma once

#include <QPointer>
#include <QWidget>

namespace Ui {
class slider_images;
}
class QListView;
class QPropertyAnimation;
class UpSlidingButton;

// A strip of picture thumbnails under a handle at the bottom of a page:
// open, the list shows; closed, only the handle does. Its owner fills the
// list and remembers the open state between runs.
class slider_images : public QWidget
{
    Q_OBJECT

public:
    explicit slider_images(QWidget *parent = nullptr);
    ~slider_images() override;

    // Opens or closes the panel at once, without a slide and without a signal.
    void setShown(bool shown);
    bool isShown() const { return shown; }
    // The list, through which the owner sets model, delegate and menus.
    QListView *list_view() const;
    UpSlidingButton *handle() const { return sliding_button; }
    int open_height() const { return full_height; }
    int closed_height() const { return button_height; }
    static constexpr int slide_duration_ms = 300;

signals:
    // After every click on the handle, with the new open state.
    void stateChanged(bool isShown);

public:
    // The handle's drag and release, reached through functor connects:
    // plain members, so the form's by-name wiring does not look for them.
    void on_upSlidingButton_move(QPoint oldPos, QPoint newPos);
    void on_upSlidingButton_release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::slider_images *ui;
    UpSlidingButton *sliding_button;
    QPointer<QPropertyAnimation> slide_animation;
    bool shown = false;
    int full_height = 0;   // open: the list and the handle
    int button_height = 0; // closed: the handle alone
    int panel_height = 0;  // the list's frame
};
