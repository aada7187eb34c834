#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The modal panel shown while the gallery saves or deletes pictures: how many
// of how many are done, a bar and an abort button that the saving loop polls.
// The object itself is never shown; it owns the panel window.
class SaveDeleteProgressWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SaveDeleteProgressWidget(bool deleting, QWidget *parent = nullptr);
    ~SaveDeleteProgressWidget() override;

    QWidget *panelWidget() const { return panel; }
    QLabel *progressLabel() const { return label; }
    QProgressBar *progressBar() const { return progress_bar; }
    QPushButton *abortButton() const { return abort_button; }

public slots:
    void show();
    void close();
    bool getCancelState() const;
    void setProgressMaximum(int max);
    void setProgressValue(int i);
    int getProgressValue() const;

private:
    QWidget *panel = nullptr;
    QProgressBar *progress_bar = nullptr;
    QLabel *label = nullptr;
    QPushButton *abort_button = nullptr;
    bool cancel_state = false;
    bool deleting = false;
    int progress_value = 0;
};
