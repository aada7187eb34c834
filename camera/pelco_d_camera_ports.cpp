/*
 * Refills the box with its signals blocked, then selects the last used port with them unblocked,
 * so listeners hear that one change only.
 */
#include "pelco_d_camera_ports.h"

#include <QComboBox>
#include <QSignalBlocker>

void fill_pelco_port_list(QComboBox *box, const QStringList &ports, const QString &last_used)
{
    {
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(ports);
        box->setCurrentIndex(-1);
    }
    const int stored = last_used.isEmpty() ? -1 : ports.indexOf(last_used);
    if (stored >= 0)
        box->setCurrentIndex(stored);
}
