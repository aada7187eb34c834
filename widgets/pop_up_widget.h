#pragma once

#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

// The toast: white text in a dark rounded box that fades in at the
// bottom-right corner of the first screen, stays a while and fades out. A
// long text wraps at a third of the screen's width, so the whole box stays
// on the screen. It never takes the focus and stays above the other windows,
// the full-screen main window included, whatever the window manager does.
class PopUpWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double popupOpacity READ getPopupOpacity WRITE setPopupOpacity)

public:
    explicit PopUpWidget(QWidget *parent = nullptr);
    ~PopUpWidget() override;

    double getPopupOpacity() const;
    void setPopupOpacity(double opacity);

    // Timings in milliseconds; 150, 3000 and 1000 unless changed (tests).
    void setTimings(int fade_in_ms, int stay_ms, int fade_out_ms);
    int fadeInDuration() const { return fade_in_ms; }
    int stayDuration() const { return stay_ms; }
    int fadeOutDuration() const { return fade_out_ms; }
    bool isHideTimerActive() const { return hide_timer->isActive(); }
    int hideTimerInterval() const { return hide_timer->interval(); }
    const QPropertyAnimation *fadeAnimation() const { return &animation; }
    QString popupText() const { return label.text(); }

signals:
    // Each text as it is set, so whoever watches hears a toast that a later
    // one replaced before it was read.
    void text_set(const QString &text);

public slots:
    void setPopupText(const QString &text);
    void show();
    void show(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void hideAnimation();
    void hide();

private:
    void fade_in();
    void fit_text();
    static QRect available_area();
    int widest_text(const QRect &area) const;

    // The toast's distance from the screen's corner.
    static constexpr int corner_gap = 36;

    double popupOpacity = 0.0;
    QPropertyAnimation animation;
    QLabel label;
    QTimer *hide_timer = nullptr;
    int fade_in_ms = 150;
    int stay_ms = 3000;
    int fade_out_ms = 1000;
};
