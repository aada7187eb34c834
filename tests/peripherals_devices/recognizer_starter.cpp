// Stands in for a workstation in the recogniser tests: starts the recogniser
// as the voice server does, prints its process id and waits until it is
// killed, as a workstation may be.

#include "speech_server.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SpeechServer server(false, nullptr, 0);
    if (!server.startRecognizer(0))
        return 1;
    std::printf("%lld\n", static_cast<long long>(server.recognizerPid()));
    std::fflush(stdout);
    return app.exec();
}
