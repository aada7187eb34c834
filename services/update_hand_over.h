#pragma once

#include <QObject>
#include <QString>

class QThread;

// Hands the downloaded setup program to the update script. The script's
// checks run first, off the GUI thread, while the program keeps working;
// only when they pass is the script started, to install once this process
// has ended. Either ready() or failed() follows start(), once.
class UpdateHandOver : public QObject
{
    Q_OBJECT

public:
    explicit UpdateHandOver(QObject *parent = nullptr);
    // Waits for a check still running.
    ~UpdateHandOver() override;

    void start();
    bool running() const { return checker != nullptr; }

signals:
    // The installer waits for this process to end: the program may close.
    void ready();
    // Nothing was started; the text says why, for the doctor.
    void failed(QString reason);

private:
    void on_checked(int code);

    QThread *checker = nullptr;
};
