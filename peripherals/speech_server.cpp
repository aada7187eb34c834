#include "speech_server.h"

SpeechServer::SpeechServer(bool english, QObject *parent)
    : QObject(parent), english(english), exeName(english ? QStringLiteral("asreng.exe") : QStringLiteral("ghost.exe")),
      modelFolder(english ? QStringLiteral("modeleng") : QStringLiteral("model"))
{
}

SpeechServer::~SpeechServer() = default;
