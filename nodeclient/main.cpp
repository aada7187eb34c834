#include "client_config.h"
#include "client_log.h"
#include "client_settings.h"
#include "tcp_client.h"

#include <QCoreApplication>

// The installer runs this once per enrolment step with the request number as
// the only argument; it learns the outcome from settings.ini, so the exit
// code is always 0.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TcpClient *client = new TcpClient(ClientConfig::from_environment(), ClientSettings(), ClientLog(), &app);
    if (client->start(QCoreApplication::arguments()))
        QCoreApplication::exec();
    return 0;
}
