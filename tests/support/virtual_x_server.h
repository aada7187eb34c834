#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

// An Xvfb of the test's own on a display number it picks itself, with one X
// screen per size given. Ends with the object.
class VirtualXServer
{
public:
    VirtualXServer() = default;
    ~VirtualXServer() { stop(); }
    VirtualXServer(const VirtualXServer &) = delete;
    VirtualXServer &operator=(const VirtualXServer &) = delete;

    // False, with the reason in failure(), when Xvfb is missing or did not
    // come up.
    bool start(const QList<QSize> &screens);
    void stop();

    // ":N" once started.
    QString display() const { return display_name; }
    QString failure() const { return failure_reason; }

private:
    QProcess server;
    QString display_name;
    QString failure_reason;
};
