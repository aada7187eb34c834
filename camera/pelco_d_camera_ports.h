#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// Fills the head's port list in the settings menu. Filling an empty combo
// box would select its first entry, and the list's currentTextChanged opens
// the head there; the first system port may well be the light controller's,
// so nothing is selected while filling. Only the port the user chose last
// (last_used) is selected again, and only when the system still reports it,
// so the head reopens where it was after a restart and stays closed when no
// port was ever chosen.
void fill_pelco_port_list(QComboBox *box, const QStringList &ports, const QString &last_used);
