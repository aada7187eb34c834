// The camera toolbar's shadow is off while the side panel lies over the
// toolbar, so the toolbar cannot paint through the panel's controls, and on
// again once the panel is closed.

#include "effect_overlap_guard.h"

#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QtTest>

class test_effect_overlap_guard : public QObject
{
    Q_OBJECT

private slots:
    void shadow_is_off_while_the_panel_covers_the_toolbar()
    {
        QWidget page;
        page.resize(600, 400);
        auto *toolbar = new QWidget(&page);
        toolbar->setGeometry(40, 10, 34, 380);
        auto *button = new QPushButton(toolbar);
        button->setGeometry(2, 2, 30, 30);
        auto *shadow = new QGraphicsDropShadowEffect(toolbar);
        toolbar->setGraphicsEffect(shadow);
        auto *panel = new QWidget(&page);
        panel->setGeometry(0, 0, 36, 400); // closed: only its tab shows
        panel->raise();
        effect_overlap_guard guard(toolbar, panel);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!guard.overlapping());
        QVERIFY(shadow->isEnabled());

        // Sliding open, part of the way and then fully, as the user drags it.
        for (int width : {60, 280}) {
            panel->resize(width, 400);
            QVERIFY(guard.overlapping());
            QVERIFY(!shadow->isEnabled());
        }
        button->setEnabled(false); // a toolbar repaint while covered
        QVERIFY(!shadow->isEnabled());

        panel->resize(36, 400);
        QVERIFY(shadow->isEnabled());
        panel->resize(280, 400);
        panel->hide();
        QVERIFY(shadow->isEnabled());
    }
};

QTEST_MAIN(test_effect_overlap_guard)
#include "test_effect_overlap_guard.moc"
