#pragma once

#include <QMetaObject>
#include <QVector>
#include <functional>

// One table of connections between the camera page and its worker, which
// the page makes and undoes as a whole (a switch of the panel's camera list
// wires the tables again). The rows are made by a function given once, so
// that undoing takes exactly what was made.
class CameraWireTable
{
public:
    using Rows = QVector<QMetaObject::Connection>;

    // Rows to another worker: those in place are undone first.
    void set_rows(std::function<Rows()> make)
    {
        disconnect();
        make_rows = std::move(make);
    }
    // Makes the rows unless they are in place; each failed row is reported.
    void connect();
    void disconnect();
    bool is_connected() const { return !live.isEmpty(); }

private:
    std::function<Rows()> make_rows;
    Rows live;
};
