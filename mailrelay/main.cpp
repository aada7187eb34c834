/*
 * Starts the relay: settings come from the environment, the starter's lifeline is attached, the
 * server begins listening, and the event loop takes over. Warnings and a missing token are printed
 * but do not stop the start, while a server that cannot start ends the program before the loop.
 */
#include "console.h"
#include "relay_server.h"
#include "relay_settings.h"
#include "starter_watch.h"

#include <QCoreApplication>

// The mail relay: no command line, no settings file. It listens until it is
// killed or, when its starter handed it a lifeline, until the starter ends.
int main(int argc, char* argv[])
{
    // The application object comes first so that it outlives the watcher and the server, which are
    // destroyed in reverse order.
    QCoreApplication app(argc, argv);

    QStringList warnings;
    const RelaySettings settings = RelaySettings::from_environment(&warnings);
    for (const QString& w : warnings)
        console::print_line(w);
    if (settings.token.isEmpty())
        console::print_line(QStringLiteral("SENDRIK_TOKEN не задан: все заказы будут отклонены"));

    const char *lifeline_variable = "SENDRIK_LIFELINE_FD";
    StarterWatch starter(StarterWatch::descriptor_from_environment(lifeline_variable));
    // An unset variable is a normal start and stays silent; only a value that gave no watched
    // descriptor is reported.
    if (!starter.watching() && !qEnvironmentVariableIsEmpty(lifeline_variable))
        console::print_line(QStringLiteral("SENDRIK_LIFELINE_FD не подходит: ретранслятор работает, пока его не завершат"));
    QObject::connect(&starter, &StarterWatch::starter_gone, &app, [] {
        console::print_line(QStringLiteral("sendrik: запустившая программа завершилась, ретранслятор останавливается"));
        QCoreApplication::quit();
    });

    RelayServer server(settings);
    QString error;
    if (!server.start(&error)) {
        console::print_line(QStringLiteral("Server failed to start - %1").arg(error));
        return 0;
    }
    console::print_line(QStringLiteral("sendrik: приём заказов на 127.0.0.1:%1").arg(server.serverPort()));
    return app.exec();
}
