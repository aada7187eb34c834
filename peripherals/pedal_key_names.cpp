/*
 * Maps key names to the foot switch's one-byte codes and back. Both directions scan one list from
 * the front and take the first match, so where a name or a code occurs more than once, the order
 * of the entries decides the answer. The list is built on first use and then shared by both
 * lookups.
 */
#include "pedal_key_names.h"

namespace {

// Pads to two hexadecimal digits, so code 3 becomes "<03>".
QString hex_name(int code) { return QStringLiteral("<%1>").arg(code, 2, 16, QLatin1Char('0')); }

// Append order is part of the behaviour: moving a line can change which of several names or codes
// a lookup returns.
QList<QPair<QString, uchar>> build_table()
{
    QList<QPair<QString, uchar>> t;
    const auto add = [&t](const QString &name, int code) { t.append({name, uchar(code)}); };
    // Consecutive codes from `first` for the names given.
    const auto run = [&add](int first, const QStringList &names) {
        // The counter advances per name: the digits run starting at 0x1E gives "1" 0x1E and "0",
        // the tenth, 0x27. A name left out of a list would shift all those after it.
        for (const QString &name : names)
            add(name, first++);
    };
    const auto hex_run = [&add](int first, int last) {
        for (int code = first; code <= last; ++code)
            add(hex_name(code), code);
    };
    hex_run(0x00, 0x03);
    for (char c = 'a'; c <= 'z'; ++c)
        add(QString(QLatin1Char(c)), 0x04 + (c - 'a'));
    run(0x1E, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"});
    add("enter", 0x28);
    // A second name for 0x28: both names find the code, but the code is reported as "enter"
    // because that entry comes first.
    add("Return", 0x28);
    add("esc", 0x29);
    add("Escape", 0x29);
    add("backspace", 0x2A);
    add("tab", 0x2B);
    add(" ", 0x2C);
    add("space", 0x2C);
    // The backslash stands for both 0x31 and 0x32; looking up the name gives 0x31.
    run(0x2D, {"-", "=", "[", "]", "\\", "\\", ";", "'", "`", ",", ".", "/", "capslock"});
    for (int i = 1; i <= 12; ++i)
        add(QStringLiteral("f%1").arg(i), 0x3A + i - 1);
    // These codes, 0x68 to 0x73, are named again in the run from 0x66. Coming first, "f13" is the
    // name returned for 0x68, not "XF86Tools".
    for (int i = 13; i <= 24; ++i)
        add(QStringLiteral("f%1").arg(i), 0x68 + i - 13);
    run(0x46, {"printscreen", "scrollock", "pause", "insert", "home", "pageup"});
    add("Prior", 0x4B);
    add("delete", 0x4C);
    add("end", 0x4D);
    add("pagedown", 0x4E);
    add("Next", 0x4E);
    add("right", 0x4F);
    add("down", 0x51);
    add("left", 0x50);
    add("up", 0x52);
    add("numlock", 0x53);
    run(0x54, {"KP_Divide", "KP_Multiply", "KP_Subtract", "KP_Add", "KP_Enter", "KP_End", "KP_Down", "KP_Next",
               "KP_Left", "KP_Begin", "KP_Right", "KP_Home", "KP_Up", "KP_Prior", "KP_Insert", "KP_Delete"});
    add("less", 0x64);
    add("Multi_key", 0x65);
    add("compose", 0x65);
    run(0x66, {"XF86PowerOff", "KP_Equal", "XF86Tools", "XF86Launch5", "XF86MenuKB", "XF86Launch7",
               "XF86Launch8", "XF86Launch9", "<6e>", "<6f>", "XF86TouchpadToggle", "XF86TouchpadToggle",
               "XF86TouchpadOff", "<73>", "SunOpen", "Help", "SunProps", "SunFront", "Cancel", "Redo", "Undo",
               "XF86Cut", "XF86Copy", "XF86Paste", "Find", "XF86AudioMute", "XF86AudioRaiseVolume",
               "XF86AudioLowerVolume", "<82>", "<83>"});
    // The name lookup ignores case, so "A" already matches "a" and gives 0x04. These entries
    // matter in the other direction, where 0x84 gives "A".
    for (char c = 'A'; c <= 'Z'; ++c)
        add(QString(QLatin1Char(c)), 0x84 + (c - 'A'));
    run(0x9E, {"!", "@", "#", "$", "%", "^", "&", "*", "(", ")"});
    hex_run(0xA8, 0xAC);
    run(0xAD, {"_", "+", "{", "}", "|", "|", ":", "\"", "~", "<", ">", "?"});
    hex_run(0xB9, 0xDF);
    run(0xE0, {"Control_L", "Shift_L", "Alt_L", "Super_L", "Control_R", "Shift_R", "Meta_R", "Super_R"});
    run(0xE8, {"XF86AudioPause", "XF86Eject", "XF86AudioPrev", "XF86AudioNext", "XF86Eject",
               "XF86AudioRaiseVolume", "XF86AudioLowerVolume", "XF86AudioMute", "XF86WWW", "XF86Back",
               "XF86Forward", "Cancel", "Find", "XF86ScrollUp", "XF86ScrollDown", "<f7>", "XF86Sleep",
               "XF86ScreenSaver", "XF86Reload", "XF86Calculator", "<fc>", "<fd>", "<fe>", "<ff>"});
    return t;
}

} // namespace

const QList<QPair<QString, uchar>> &pedal_key_names()
{
    // Built once; the returned reference stays valid until the program ends.
    static const QList<QPair<QString, uchar>> table = build_table();
    return table;
}

bool pedal_key_code(const QString &name, uchar *code)
{
    for (const auto &entry : pedal_key_names()) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            *code = entry.second;
            return true;
        }
    }
    // On failure *code is left as the caller set it.
    return false;
}

QString pedal_key_name(uchar code)
{
    const auto &table = pedal_key_names();
    // Starting at 1 skips the entry for code 0, which no later entry repeats, so code 0 gives an
    // empty string.
    for (int i = 1; i < table.size(); ++i) {
        if (table.at(i).second == code)
            return table.at(i).first;
    }
    return QString();
}
