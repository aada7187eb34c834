// The SG camera's zoom and focus head: its port list in the settings menu.

#include "camera_page.h"

#include "action_combo_box_widget.h"
#include "connection_check.h"
#include "globals.h"
#include "pelco_d_camera_ports.h"
#include "settings_menu.h"

#include <QComboBox>
#include <QSettings>

void CameraPage::connect_pelco_ports()
{
    check_connected(bool(connect(&pelco_camera, &PelcoDCamera::availablePortsChanged, this,
                                 &CameraPage::onAvailablePortsChanged)),
                    Q_FUNC_INFO);
    pelco_camera.refresh_ports();
}

void CameraPage::onAvailablePortsChanged(QStringList ports)
{
    QString last_used;
    {
        QSettings file(menu_settings_file_path(), QSettings::IniFormat);
        file.setIniCodec("UTF-8");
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
    if (settings_menu_)
        fill_pelco_port_list(settings_menu_->port_entry()->comboBox(), ports, last_used);
}
