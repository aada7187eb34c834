#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMultiMap>
#include <QString>

// Reads what an assistive tool sees of this very program on the AT-SPI
// accessibility bus. Every call to the program itself is made
// asynchronously and waited for in a local event loop: the program answers
// from this thread, so a blocking call would wait for itself.
class AccessibilityBusReader
{
public:
    AccessibilityBusReader();
    ~AccessibilityBusReader();

    // Connects to the accessibility bus that the session bus names; the
    // reason of a failure in error().
    bool connect_to_bus();
    // Finds this process among the applications the registry lists.
    bool find_own_application();
    // Role name ("page tab", "push button", ...) to accessible name of
    // every object under the application, as far as a reader walks.
    QMultiMap<QString, QString> names_by_role();

    QString error() const { return last_error; }

private:
    struct object_ref
    {
        QString service;
        QString path;
    };
    QDBusMessage call(const QDBusMessage &message);
    QList<object_ref> children(const object_ref &object);
    void walk(const object_ref &object, int depth, QMultiMap<QString, QString> *names, int *visited);

    QDBusConnection bus;
    object_ref application;
    QString last_error;
};
