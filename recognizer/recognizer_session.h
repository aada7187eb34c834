#pragma once

#include "command_grammar.h"
#include "line_splitter.h"

#include <QLocalSocket>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QSocketNotifier;

struct recognizer_options
{
    int device = 0;
    QString model_folder;
    QString grammar_path;
    // The whole phrases, in the grammar file's list form; without it each
    // word of the grammar file counts as a phrase.
    QString phrases_path;
    // The inherited descriptor of the link to the voice server; -1: none.
    int link_fd = -1;
    QString pipe_path;
    QString language = QStringLiteral("ru");
    // Decode this recording instead of the microphone (tests, demos).
    QString wave_path;
};

// One run of the recogniser: sends each recognised text in one piece to the
// voice server over the link the workstation handed it. Texts come from the
// speech decoder, which hears only whole command phrases (anything else it
// takes for filler words, which are not sent), and from lines written to the
// named pipe.
class RecognizerSession : public QObject
{
    Q_OBJECT

public:
    explicit RecognizerSession(recognizer_options options, QObject *parent = nullptr);
    ~RecognizerSession() override;

    // False when there is no link, or nothing to hear.
    bool start();
    void stop();

    // The text as the voice server expects it; empty when that would be
    // longer than the server takes.
    static QByteArray message(const QString &text);

signals:
    // The voice server let the link go, or its workstation ended: no one
    // is left to hear.
    void link_lost();

private:
    static QByteArray bounded_message(const QString &key, const QString &value);
    void send(const QString &text);
    bool open_pipe();
    void read_pipe();
    bool start_decoder();
    void read_decoder();

    recognizer_options options;
    QLocalSocket server;
    int pipe_fd = -1;
    QSocketNotifier *pipe_notifier = nullptr;
    LineSplitter pipe_lines;
    QProcess decoder;
    QByteArray decoder_buffer;
    command_vocabulary vocabulary;
    QString work_folder;
};
