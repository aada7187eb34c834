#pragma once

#include <functional>

class QImage;
class QObject;
class QString;
class QWidget;

// Reads a picture file the user chose to add to the database, on a thread
// of its own so the window answers meanwhile, and hands the picture to
// `take` on the window's thread. A file that is no regular file (a link to
// a device, a FIFO), a cut-off or otherwise damaged picture, a format the
// program does not take in and one whose header claims more pixels than
// the bound are refused, never stored: the user is told why (under
// `parent`) and `take` is not called. Nothing is called once `receiver`
// (the page that asked) is gone.
void import_picture_file(QObject *receiver, QWidget *parent, const QString &path,
                         std::function<void(QImage picture)> take);
