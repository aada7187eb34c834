#pragma once

#include <QAction>
#include <QMap>
#include <QObject>
#include <QString>

// The voice-command server of the voice thread. It will listen for the text
// of the speech recogniser and signal the registered action whose phrase was
// spoken; so far it only knows its language.
class SpeechServer : public QObject
{
    Q_OBJECT

public:
    SpeechServer(bool english, QObject *parent = nullptr);
    ~SpeechServer() override;

    bool isEnglish() const { return english; }

signals:
    void stopSignal();
    void comandSignal(QMap<int, int>);
    void sayCommSignal(QAction *action);

private:
    bool english = false;
    QString exeName;
    QString modelFolder;
};
