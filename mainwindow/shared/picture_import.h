#pragma once

class QImage;
class QString;
class QWidget;

// Reads a picture file the user chose to add to the database. A cut-off
// file (it decodes with a grey lower part) and one whose header claims more
// pixels than the bound are refused, never stored: the user is told why
// and false comes back.
bool read_picture_for_import(QWidget *parent, const QString &path, QImage *picture);
