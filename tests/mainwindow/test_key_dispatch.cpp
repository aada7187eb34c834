// What each page-independent key runs on each page.
#include "key_dispatch.h"

#include <QtTest>

// Lets the enum travel in a QVariant, which QTest needs for the "key" column and for QFETCH.
Q_DECLARE_METATYPE(KeyDispatch::Key)

class TestKeyDispatch : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs this slot with keys_by_page() by the _data suffix and runs that one once for
    // each row added here.
    void keys_by_page_data();
    void keys_by_page();
    void unregistered_actions_are_skipped();
};

void TestKeyDispatch::keys_by_page_data()
{
    QTest::addColumn<KeyDispatch::Key>("key");
    QTest::addColumn<QStringList>("pages"); // pages 0 to 4, "a|b" for a then b
    using K = KeyDispatch;
    const auto row = [](const char *name, K::Key key, QStringList pages) { QTest::newRow(name) << key << pages; };
    row("zoom in left", K::zoom_in_left, {"", "", "", "zoom_in_atlas_diagnosis_image", "zoom_in_cmpImage1"});
    row("zoom out left", K::zoom_out_left, {"", "", "", "zoom_out_atlas_diagnosis_image", "zoom_out_cmpImage1"});
    row("zoom in right", K::zoom_in_right, {"", "", "", "zoom_in_atlas_cmp_image", "zoom_in_cmpImage2"});
    row("zoom out right", K::zoom_out_right, {"", "", "", "zoom_out_atlas_cmp_image", "zoom_out_cmpImage2"});
    // Pages 3 and 4 show two pictures, so the undivided key runs both sides, left before right.
    // The order inside the string counts, as the names that ran are compared as a list.
    row("zoom in", K::zoom_in,
        {"zoom_in_camera_image", "", "zoom_in_gallery_image", "zoom_in_atlas_diagnosis_image|zoom_in_atlas_cmp_image",
         "zoom_in_cmpImage1|zoom_in_cmpImage2"});
    row("zoom out", K::zoom_out,
        {"zoom_out_camera_image", "", "zoom_out_gallery_image",
         "zoom_out_atlas_diagnosis_image|zoom_out_atlas_cmp_image", "zoom_out_cmpImage1|zoom_out_cmpImage2"});
    row("green filter left", K::green_filter_left,
        {"", "", "", "green_filter_on_atlasDiagnosisImage", "green_filter_on_cmpImage1"});
    row("green filter right", K::green_filter_right,
        {"", "", "", "green_filter_on_atlasCmpImage", "green_filter_on_cmpImage2"});
    row("green filter", K::green_filter,
        {"green_filter_on_camera_image", "", "green_filter_on_gallery_image",
         "green_filter_on_atlasDiagnosisImage|green_filter_on_atlasCmpImage",
         "green_filter_on_cmpImage1|green_filter_on_cmpImage2"});
    row("add", K::add, {"", "add_act_or_patient", "add_image_to_gallery", "add_diagnosis_to_atlas", ""});
    row("delete", K::remove, {"", "delete_act_or_patient", "delete_from_gallery", "delete_diagnosis", ""});
    row("update", K::update, {"", "update_act_or_patient", "update_media_gallery", "update_diagnosis_atlas", ""});
    row("search", K::search, {"", "search_patient", "", "search_diagnosis", ""});
    row("inbounds", K::inbounds,
        {"camera_image_inbounds", "", "gallery_image_inbounds", "diagnosis_cmp_images_inbounds",
         "cmpImage1_cmpImage2_inbounds"});
    row("move up", K::move_up,
        {"move_up_camera_image", "", "move_up_gallery_image", "move_up_diagnosis_image|move_up_atlas_cmp_image",
         "move_up_cmpImage1|move_up_cmpImage2"});
    row("move down", K::move_down,
        {"move_down_camera_image", "", "move_down_gallery_image",
         "move_down_diagnosis_image|move_down_atlas_cmp_image", "move_down_cmpImage1|move_down_cmpImage2"});
    row("move left", K::move_left,
        {"move_left_camera_image", "", "move_left_gallery_image",
         "move_left_diagnosis_image|move_left_atlas_cmp_image", "move_left_cmpImage1|move_left_cmpImage2"});
    row("move right", K::move_right,
        {"move_right_camera_image", "", "move_right_gallery_image",
         "move_right_diagnosis_image|move_right_atlas_cmp_image", "move_right_cmpImage1|move_right_cmpImage2"});
}

void TestKeyDispatch::keys_by_page()
{
    QFETCH(KeyDispatch::Key, key);
    QFETCH(QStringList, pages);
    // Every action of every row registered, each recording its name.
    KeyDispatch dispatch;
    QStringList ran;
    // Walks the enum by number, so the bounds have to enclose the keys of the table. A key outside
    // them could find its actions unregistered, and dispatch() would then count fewer than the row
    // expects.
    for (int k = KeyDispatch::zoom_in_left; k <= KeyDispatch::move_right; ++k) {
        for (int page = 0; page < KeyDispatch::page_count; ++page) {
            for (const KeyDispatch::Action action : KeyDispatch::targets(KeyDispatch::Key(k), page)) {
                // Several keys reach the same action, for example zoom_in_left and zoom_in on page
                // 3, so it is set more than once. Setting has to replace the earlier function, or
                // one press would record the name twice.
                const QString name = QString::fromLatin1(KeyDispatch::name(action));
                dispatch.set_action(action, [&ran, name] { ran << name; });
            }
        }
    }
    for (int page = 0; page < KeyDispatch::page_count; ++page) {
        ran.clear();
        // An empty cell is handled apart because splitting an empty string gives a list of one
        // empty string, not an empty list. A page beyond the row's list is likewise expected to
        // run nothing.
        const QStringList expected =
            page < pages.size() && !pages.at(page).isEmpty() ? pages.at(page).split(QLatin1Char('|')) : QStringList();
        // The return value is the number of actions run, so it has to agree with the names
        // recorded.
        QCOMPARE(dispatch.dispatch(key, page), expected.size());
        QCOMPARE(ran, expected);
    }
}

void TestKeyDispatch::unregistered_actions_are_skipped()
{
    KeyDispatch dispatch;
    QStringList ran;
    dispatch.set_action(KeyDispatch::Action::zoom_in_atlas_cmp_image, [&ran] { ran << "right"; });
    // On page 3 this key has two targets and just the right one is registered: the missing left
    // one neither counts nor stops the other.
    QCOMPARE(dispatch.dispatch(KeyDispatch::zoom_in, 3), 1);
    QCOMPARE(ran, QStringList{"right"});
    QVERIFY(!dispatch.run(KeyDispatch::Action::zoom_in_atlas_diagnosis_image));
    // A page number outside the table runs nothing instead of indexing with it.
    QCOMPARE(dispatch.dispatch(KeyDispatch::zoom_in, -1), 0);
}

// KeyDispatch is tested without widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestKeyDispatch)
#include "test_key_dispatch.moc"
