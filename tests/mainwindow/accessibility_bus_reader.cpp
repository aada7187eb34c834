/*
 * Reads the accessibility tree that this very process publishes over D-Bus and returns the
 * objects' names grouped by role. The calls build on each other: connect_to_bus() opens the
 * connection, find_own_application() uses it to find the root object, and names_by_role() walks
 * down from there. The first two return false and set last_error on failure, while the walk leaves
 * out what it cannot read. Requests that this process may have to answer itself go through call(),
 * which keeps events running during the wait.
 */
#include "accessibility_bus_reader.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>

namespace {

const QString accessible_interface = QStringLiteral("org.a11y.atspi.Accessible");
// Qt keeps the connection under this name, and the destructor needs the same name to release it.
const QString connection_name = QStringLiteral("orvanta-accessibility-reader");

} // namespace

// QDBusConnection has no default constructor, so bus holds a placeholder until connect_to_bus()
// assigns the real connection.
AccessibilityBusReader::AccessibilityBusReader() : bus(QString()) {}

AccessibilityBusReader::~AccessibilityBusReader()
{
    if (bus.isConnected())
        QDBusConnection::disconnectFromBus(connection_name);
}

bool AccessibilityBusReader::connect_to_bus()
{
    // The launcher on the session bus tells where the accessibility bus is.
    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // Blocking is fine here because another process answers.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        last_error = QStringLiteral("no accessibility bus: ") + answer.errorMessage();
        return false;
    }
    bus = QDBusConnection::connectToBus(answer.arguments().first().toString(), connection_name);
    if (!bus.isConnected()) {
        last_error = QStringLiteral("cannot connect to the accessibility bus: ") + bus.lastError().message();
        return false;
    }
    return true;
}

// Goes through the registry's children and asks the bus daemon which process owns each one's bus
// name. The one with our own process id becomes the root for the walk.
bool AccessibilityBusReader::find_own_application()
{
    const object_ref registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    const qint64 own_pid = QCoreApplication::applicationPid();
    for (const object_ref &candidate : children(registry)) {
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        const QDBusMessage answer = bus.call(QDBusMessage(ask) << candidate.service, QDBus::Block, 5000);
        if (!answer.arguments().isEmpty() && answer.arguments().first().toLongLong() == own_pid) {
            application = candidate;
            return true;
        }
    }
    last_error = QStringLiteral("this program is not among the registry's applications");
    return false;
}

// A multimap, since many objects share a role. The visit counter starts at zero for each run and
// is shared by the whole recursion.
QMultiMap<QString, QString> AccessibilityBusReader::names_by_role()
{
    QMultiMap<QString, QString> names;
    int visited = 0;
    walk(application, 0, &names, &visited);
    return names;
}

// Depth first, recording each object before its children. The root has depth 0, so depth 41 is cut
// off, as is the 5001st visit; the limits also end the walk if the tree loops back on itself.
void AccessibilityBusReader::walk(const object_ref &object, int depth, QMultiMap<QString, QString> *names, int *visited)
{
    // Generous bounds: the window has a few hundred objects.
    if (depth > 40 || ++*visited > 5000)
        return;
    const QDBusMessage role = call(
        QDBusMessage::createMethodCall(object.service, object.path, accessible_interface, QStringLiteral("GetRoleName")));
    // The name is a property, not a method, so the reply wraps it in a variant that has to be
    // unpacked below.
    const QDBusMessage get = QDBusMessage::createMethodCall(object.service, object.path,
                                                            QStringLiteral("org.freedesktop.DBus.Properties"),
                                                            QStringLiteral("Get"))
                             << accessible_interface << QStringLiteral("Name");
    const QDBusMessage name = call(get);
    if (!role.arguments().isEmpty() && !name.arguments().isEmpty())
        names->insert(role.arguments().first().toString(),
                      name.arguments().first().value<QDBusVariant>().variant().toString());
    for (const object_ref &child : children(object))
        walk(child, depth + 1, names, visited);
}

// An empty list means either no children or a failed call; callers cannot tell the two apart.
QList<AccessibilityBusReader::object_ref> AccessibilityBusReader::children(const object_ref &object)
{
    const QDBusMessage answer = call(
        QDBusMessage::createMethodCall(object.service, object.path, accessible_interface, QStringLiteral("GetChildren")));
    QList<object_ref> found;
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return found;
    // An array of (bus name, object path) pairs.
    const QDBusArgument list = answer.arguments().first().value<QDBusArgument>();
    // The reads must follow the wire layout exactly: array, structure, string, object path. The
    // path has its own D-Bus type, hence the QDBusObjectPath.
    list.beginArray();
    while (!list.atEnd()) {
        object_ref child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        found.append(child);
    }
    list.endArray();
    return found;
}

// A blocking call to our own process would stall the event loop that has to produce the answer.
// The local loop lets it run, and finished also fires on an error or after the 5 seconds, so the
// wait ends. Other events are handled meanwhile, so the tree can change between two calls.
QDBusMessage AccessibilityBusReader::call(const QDBusMessage &message)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, 5000));
    if (!watcher.isFinished()) {
        QEventLoop wait;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return watcher.reply();
}
