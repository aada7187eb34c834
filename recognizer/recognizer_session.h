#pragma once

#include "command_grammar.h"
#include "line_splitter.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

class QSocketNotifier;

struct recognizer_options
{
    int device = 0;
    QString model_folder;
    QString grammar_path;
    // The whole phrases, in the grammar file's list form; without it each
    // word of the grammar file counts as a phrase.
    QString phrases_path;
    quint16 port = 10001;
    QString pipe_path;
    QString language = QStringLiteral("ru");
    // Decode this recording instead of the microphone (tests, demos).
    QString wave_path;
    // The secret the workstation gave, presented to its voice server.
    QByteArray token;
};

// One run of the recogniser: connects to the voice server on the loopback
// address (again and again while it is away) and sends each recognised
// text in one piece. Texts come from the speech decoder, which hears only
// whole command phrases (anything else it takes for filler words, which are
// not sent), and from lines written to the named pipe.
class RecognizerSession : public QObject
{
    Q_OBJECT

public:
    explicit RecognizerSession(recognizer_options options, QObject *parent = nullptr);
    ~RecognizerSession() override;

    bool start();
    void stop();

    // The text as the voice server expects it; empty when that would be
    // longer than the server takes.
    static QByteArray message(const QString &text);

private:
    static QByteArray bounded_message(const QString &key, const QString &value);
    void connect_to_server();
    void send(const QString &text);
    bool open_pipe();
    void read_pipe();
    bool start_decoder();
    void read_decoder();

    recognizer_options options;
    QTcpSocket server;
    QTimer reconnect_timer;
    QStringList pending;
    int pipe_fd = -1;
    QSocketNotifier *pipe_notifier = nullptr;
    LineSplitter pipe_lines;
    QProcess decoder;
    QByteArray decoder_buffer;
    command_vocabulary vocabulary;
    QString work_folder;
};
