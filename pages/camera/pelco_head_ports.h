#pragma once

#include "pelco_d_camera.h"

#include <QObject>
#include <QStringList>

class ActionComboBoxWidget;

// The SG camera's zoom and focus head (Pelco-D) and its port list in the
// settings menu: the ports found are listed and kept in the menu's settings
// file, the last one used is chosen again, and a port chosen opens the head
// there while the list shows whether it answers.
class PelcoHeadPorts : public QObject
{
    Q_OBJECT

public:
    explicit PelcoHeadPorts(QObject *parent = nullptr);

    PelcoDCamera &head() { return pelco_camera; }
    // The settings menu's port entry.
    void attach_port_list(ActionComboBoxWidget *port_entry);
    // Follows the ports the system offers, starting with a scan now.
    void start();

private:
    void on_available_ports_changed(const QStringList &ports);

    PelcoDCamera pelco_camera;
    ActionComboBoxWidget *port_list = nullptr;
};
