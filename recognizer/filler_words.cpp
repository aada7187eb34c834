#include "filler_words.h"

namespace filler_words {

QStringList russian()
{
    // A few everyday words of many shapes, short and long. More of them
    // would catch more stray speech but also more commands said unclearly:
    // with the English model about thirty keep a false command below one
    // in fifty words while most commands still get through.
    return QStringLiteral("да тут два сто мой год нога муж война люди помощь идти писать найти белый короткий "
                          "вниз всегда поле погода сосед чай лестница здравствуйте больно бланк мыло магазин "
                          "мост март")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList english()
{
    return QStringLiteral("yes no the and what this there one two good now hello please okay thanks")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace filler_words
