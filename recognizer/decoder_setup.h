#pragma once

#include "command_grammar.h"

#include <QString>
#include <QStringList>

struct recognizer_options;

// What the speech decoder needs for one run, or why it cannot run.
struct decoder_setup
{
    // Why nothing can be recognised, in words for the user; empty when the
    // decoder can run.
    QString problem;
    QString program;
    QStringList arguments;
    command_vocabulary vocabulary;
};

// Checks the decoder, its model, the input (microphone or recording) and
// the phrases. With a work folder it also writes the dictionary, the
// grammar (and the recording at the decoder's rate) there and gives the
// decoder's command line.
decoder_setup prepare_decoder(const recognizer_options &options, const QString &work_folder = QString());

// The phrases the recogniser is to listen for: the phrase list when there
// is one, else each word of the voice server's word list.
QStringList command_phrases(const recognizer_options &options);
