#pragma once

#include "lifeline.h"
#include "voice_link.h"
#include "voice_message_reader.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLocalSocket;
class QTcpServer;
class QTimer;

// The voice-command server of the voice thread. The speech recogniser, which
// this server starts, sends the text it recognised over a link the server
// hands it at its start (one end of a socket pair); every registered action
// whose phrase is that text is signalled to the GUI thread. The recogniser's
// grammar is written from the registered phrases. Each message is one JSON
// object; its whole text, not a part of it, must be a phrase: a command said
// within other words is no command. The voice port is held on the loopback
// address, but nothing is heard there: a connection to it is closed at
// once, so no other program can speak for the recogniser, nor keep it out.
class SpeechServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 default_port = 10001;
    static constexpr int history_interval_ms = 999;
    static constexpr int listing_timeout_ms = 10000;
    static constexpr int history_limit = 6;
    // How often the server looks whether its recogniser still runs.
    static constexpr int recognizer_watch_ms = 1000;
    // A recogniser that ends within this time of its start, this many times
    // in a row, is given up: voice control cannot work.
    static constexpr int quick_end_ms = 10000;
    static constexpr int quick_ends_to_give_up = 3;

    // port 0 picks a free port (tests).
    SpeechServer(bool english, QObject *parent = nullptr, quint16 port = default_port);
    ~SpeechServer() override;

    bool isEnglish() const { return english; }
    quint16 listeningPort() const { return port_; }

    // In the server's thread (they wait for an old recogniser to end, up
    // to two seconds): the GUI thread queues them.
    bool startRecognizer(int device);
    bool stopRecognizer();
    // Runs the recogniser's device listing into audioDevicesFile() and waits
    // for it (up to 10 s): call it in the voice thread, never the GUI thread.
    bool listAudioDevices();

    // The recogniser program beside the executable and the arguments it is
    // started with for a microphone (its link is named at the start).
    QString recognizerProgram() const;
    QStringList recognizerArguments(int device) const;
    qint64 recognizerPid() const { return recognizer_pid; }
    // A new link for the recogniser about to start, in place of the one
    // before: the descriptor of the recogniser's end, close-on-exec, for the
    // start to hand over and then close; -1 when no link can be made. In the
    // server's thread.
    int openRecognizerLink();
    // The grammar in the data folder: model/words.txt, or modeleng/wordseng.txt.
    QString grammarPath() const;
    // The whole phrases beside it (phrases.txt), in the same list form: the
    // recogniser listens for whole phrases, which the word list cannot give.
    QString phrasesPath() const;
    // Why the recogniser could recognise nothing with this microphone (no
    // decoder, no model, no microphone, no phrase it can spell), in words
    // for the user; empty when it can. Takes the voice port first when it
    // could not be had before, but a port another program holds is no
    // reason; asks the recogniser, up to 10 s.
    QString recognitionProblem(int device);
    // The device list the recogniser writes: ad.txt in the data folder.
    static QString audioDevicesFile();
    // Phrases written here reach the recogniser as if spoken. The
    // recogniser makes it; it goes when the recogniser is ended, and one
    // left by a killed run goes at the start.
    static QString phrasePipePath();
    // Names the descriptor the recogniser watches to end with its starter.
    static constexpr const char *lifeline_variable = "ORVANTA_RECOGNIZER_LIFELINE_FD";
    // Tests and demonstrations: a recording the recogniser hears in place of
    // the microphone.
    static constexpr const char *recording_variable = "ORVANTA_RECOGNIZER_WAV";
    // Another port in place of 10001, for a second station on one machine;
    // 0 takes any free port (tests that run side by side).
    static constexpr const char *port_variable = "ORVANTA_VOICE_PORT";

    void setHistoryInterval(int ms);
    int historyInterval() const;
    void setRecognizerWatchInterval(int ms);
    int recognizerWatchInterval() const;

signals:
    void stopSignal();
    void comandSignal(QMap<int, int>);
    void sayCommSignal(QAction *action);
    // The recogniser kept ending right after its start and is not started
    // again; the reason in words for the user.
    void recognizerFailed(const QString &reason);

public slots:
    bool setAction(QString com, QAction *act);
    // Closes the listening socket and the connections in the voice thread
    // before it ends.
    void shutdown();

private slots:
    bool killRecognizning();
    void newConnection();
    void serverRead();
    void watchRecognizer();
    void clientDisconnected();

private:
    // In the server's thread: listens when it does not yet; says once in
    // the log why it cannot.
    void holdPort();
    // holdPort() in the server's thread, from any thread.
    void holdPortFromAnyThread();
    // Starts the recogniser for recognizer_device and watches it.
    bool launchRecognizer();
    // Lets the recogniser's link go; the history goes with it.
    void closeLink();

    bool english = false;
    QString exeName;
    QString modelFolder;
    // The port asked for, and the one listened on (0 while none): written
    // in the server's thread while the caller of holdPortFromAnyThread() waits.
    quint16 wanted_port = 0;
    quint16 port_ = 0;
    bool port_problem_told = false;
    QTcpServer *tcpServer = nullptr;
    // The server's end of the link to the recogniser it started last.
    QPointer<QLocalSocket> socket;
    QString receivedText;
    VoiceMessageReader reader;
    QStringList history;
    QTimer *historyTimer = nullptr;
    QMap<QString, QAction *> commandActions;
    QMutex tableMutex;
    qint64 recognizer_pid = 0;
    int recognizer_device = 0;
    QElapsedTimer recognizer_started;
    int quick_ends = 0;
    QTimer *watchTimer = nullptr;
    // The recogniser ends with this program, however it ends.
    Lifeline recognizer_lifeline;
};
