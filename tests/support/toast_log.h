#pragma once

#include "globals.h"
#include "pop_up_widget.h"

#include <QSignalSpy>
#include <QStringList>

// Every text the toast is given from the log's making on. On a busy machine
// a later toast (a camera notice, the atlas's news) can replace the one a
// test waits for before the test looks at the toast: a test that checks
// what the user was told reads this log instead of the toast's text.
class ToastLog
{
public:
    explicit ToastLog(PopUpWidget *toast = popup_widget) : told_(toast, &PopUpWidget::text_set) {}

    QStringList texts() const
    {
        QStringList texts;
        for (const QList<QVariant> &toast : told_)
            texts << toast.first().toString();
        return texts;
    }

    // How often exactly this text was told.
    int count(const QString &text) const { return int(texts().count(text)); }

    // How often a text beginning so was told.
    int count_starting_with(const QString &start) const
    {
        int found = 0;
        for (const QString &text : texts())
            found += text.startsWith(start) ? 1 : 0;
        return found;
    }

    // How often a text holding this part was told.
    int count_containing(const QString &part) const { return int(texts().filter(part).size()); }

    // For a failure's message.
    QString joined() const { return texts().join(QStringLiteral(" | ")); }

private:
    QSignalSpy told_;
};
