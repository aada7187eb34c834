#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The foot switch's key names and codes, in lookup order (274 pairs).
const QList<QPair<QString, uchar>> &pedal_key_names();

// Code of a name, compared without regard to ASCII letter case; first match.
bool pedal_key_code(const QString &name, uchar *code);
// Name of a code, from the entries after the first; first match.
QString pedal_key_name(uchar code);
