/*
 * Ties the port list in the menu to the Pelco-D head and to the settings file. A scan's result is
 * written to the file and then put into the list, and a selection in the list opens the head and
 * stores the port's name. Call attach_port_list once and before start(): ports that arrive with no
 * list attached are only written to the file.
 */
#include "pelco_head_ports.h"

#include "action_combo_box_widget.h"
#include "connection_check.h"
#include "globals.h"
#include "ini_file.h"
#include "pelco_d_camera_ports.h"

#include <QComboBox>

PelcoHeadPorts::PelcoHeadPorts(QObject *parent) : QObject(parent) {}

void PelcoHeadPorts::attach_port_list(ActionComboBoxWidget *port_entry)
{
    port_list = port_entry;
    bool ok = true;
    // Choosing a port opens the head there; the head's state shows beside it.
    ok &= bool(connect(port_entry->comboBox(), &QComboBox::currentTextChanged, this, [this](const QString &name) {
        // A combo box that is cleared reports an empty text; without this return the stored port
        // would be overwritten with nothing.
        if (name.isEmpty())
            return;
        pelco_camera.open_port(name);
        orvanta::IniFile file(menu_settings_file_path());
        file.setValue(QStringLiteral("LastUsedPort"), name);
    }));
    ok &= bool(connect(&pelco_camera, &PelcoDCamera::connected, port_entry, &ActionComboBoxWidget::connected));
    ok &= bool(connect(&pelco_camera, &PelcoDCamera::disconnected, port_entry, &ActionComboBoxWidget::disconnected));
    check_connected(ok, Q_FUNC_INFO);
}

void PelcoHeadPorts::start()
{
    // Connected before the scan, so that a notice sent during refresh_ports() is not missed.
    check_connected(bool(connect(&pelco_camera, &PelcoDCamera::availablePortsChanged, this,
                                 &PelcoHeadPorts::on_available_ports_changed)),
                    Q_FUNC_INFO);
    pelco_camera.refresh_ports();
}

void PelcoHeadPorts::on_available_ports_changed(const QStringList &ports)
{
    QString last_used;
    {
        orvanta::IniFile file(menu_settings_file_path());
        // Read before the list is filled, because a selection there stores a new LastUsedPort.
        last_used = file.value(QStringLiteral("LastUsedPort")).toString();
        file.beginWriteArray(QStringLiteral("Ports"), ports.size());
        for (int i = 0; i < ports.size(); ++i) {
            file.setArrayIndex(i);
            file.setValue(QStringLiteral("PortName"), ports.at(i));
            file.setValue(QStringLiteral("LastUsedPort"), ports.at(i));
        }
        file.endArray();
    }
    // Selecting the stored port opens the head through the list's own
    // handler, which writes the same file: ours is written out first.
    if (port_list)
        fill_pelco_port_list(port_list->comboBox(), ports, last_used);
}
