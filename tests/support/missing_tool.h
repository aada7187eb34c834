#pragma once

#include <QString>
#include <QtTest>

// For tests that need something the test command installs or builds (Xvfb,
// xrandr, the built workstation, the compiled translation, the atlas
// examples). Outside CI the test skips with its reason, so a developer
// without the tool still runs the rest. Under CI (CI=true, as CI sets it)
// the tool must be there, and its absence fails the test instead of hiding
// behind a skip.
namespace test_support {

inline bool running_under_ci()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1" || ci == "yes";
}

} // namespace test_support

#define SKIP_OR_FAIL_UNDER_CI(reason)                                                          \
    do {                                                                                       \
        const QString missing_tool_reason_ = (reason);                                        \
        if (test_support::running_under_ci())                                                 \
            QFAIL(qPrintable(QStringLiteral("under CI this must not be missing: ") +          \
                             missing_tool_reason_));                                          \
        QSKIP(qPrintable(missing_tool_reason_));                                              \
    } while (0)
