#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the input as Qt bytes, a Qt application
// for the parts that need one, and a scratch file for readers that take a
// path.
namespace fuzz_support {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// The byte bound a target gives a file reader whose own bound is megabytes:
// inputs that large are beyond the fuzzer's reach, and only a bound it can
// pass shows a wrong check of it. fuzz/run lets inputs grow past it, and the
// target's corpus holds a file the reader takes of exactly this size.
constexpr qint64 file_byte_bound = 4096;

// One application for the whole run; fonts, painting and image plugins need
// a GUI one, on the offscreen platform.
inline void start_application(bool gui)
{
    static int argc = 1;
    static char name[] = "orvanta-fuzz";
    static char *argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals go before static objects of ours
    // would, and an application ended after them crashes at exit.
    static QCoreApplication *application = nullptr;
    if (application)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own warnings for bad input would flood the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    if (gui) {
        application = new QGuiApplication(argc, argv);
        // fontconfig reads its configuration when the first font is asked
        // for and keeps it, unfreed, for the life of the process. It is read
        // here, out of the leak check's sight, so that no suppression has to
        // name the library: any other leak through it still shows.
        __lsan_disable();
        QFont().family();
        QGuiApplication::font().family();
        __lsan_enable();
    } else {
        application = new QCoreApplication(argc, argv);
    }
}

// The input written to a file that lives for the whole run. It is cut to
// the input's length after the write, not emptied before it: ext4 writes a
// file emptied and filled again out to the disk when it is closed, at every
// input.
inline QString as_file(const QByteArray &content)
{
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        abort();
    file.seek(0);
    file.write(content);
    file.flush();
    file.resize(content.size());
    return file.fileName();
}

} // namespace fuzz_support
