#pragma once

#include <QStringList>

// Ordinary words the decoder may hear instead of a command: speech that is
// none of the phrases finds a closer match among them than among the
// commands, and so triggers nothing. Russian ones are spelled by the
// pronunciation rules, English ones come from the model's dictionary.
namespace filler_words {

QStringList russian();
QStringList english();

} // namespace filler_words
