#include "filler_words.h"

namespace filler_words {

QStringList russian()
{
    // Everyday words of many shapes, short and long, that other speech is
    // taken for. More of them catch more stray speech; those that sound
    // nearly like a command are left out by the grammar (they would swallow
    // it).
    return QStringLiteral("да тут два сто мой год нога муж война люди помощь идти писать найти белый короткий "
                          "вниз всегда поле погода сосед чай лестница здравствуйте больно бланк мыло магазин "
                          "мост март кот нос рот сон суп шум мир бок час день ночь сад путь гость план парк торт "
                          "шкаф ключ нож вопрос ответ письмо лицо плечо голова ребёнок девочка праздник подарок "
                          "зима весна лето осень квартира комната кухня музыка история память привет отлично "
                          "конечно сейчас потом тоже очень много мало здесь туда можно нельзя новый старый "
                          "большой маленький красный синий зелёный первый второй третий пять шесть семь восемь "
                          "девять десять")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList english()
{
    return QStringLiteral("yes no the and what this there one two good now hello please okay thanks")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace filler_words
