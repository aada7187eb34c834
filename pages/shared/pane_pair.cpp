#include "pane_pair.h"

#include "key_dispatch.h"

namespace {

void register_pane_keys(KeyDispatch &keys, ImageViewerPane *pane, const PaneKeyNames &names)
{
    using Action = void (ImageViewerPane::*)();
    const QList<QPair<const char *, Action>> actions = {
        {names.zoom_in, &ImageViewerPane::key_zoom_in},
        {names.zoom_out, &ImageViewerPane::key_zoom_out},
        {names.move_up, &ImageViewerPane::key_move_up},
        {names.move_down, &ImageViewerPane::key_move_down},
        {names.move_left, &ImageViewerPane::key_move_left},
        {names.move_right, &ImageViewerPane::key_move_right},
        {names.green_filter, &ImageViewerPane::key_green_filter},
    };
    for (const auto &action : actions) {
        const Action run = action.second;
        keys.set_action(QString::fromLatin1(action.first), [pane, run] { (pane->*run)(); });
    }
}

bool held(const PaneHoldState &hold)
{
    return hold.held && *hold.held;
}

} // namespace

PanePair::PanePair(ImageViewerPane *left, const PaneHoldState &left_hold, ImageViewerPane *right,
                   const PaneHoldState &right_hold)
    : left(left), right(right), left_hold(left_hold), right_hold(right_hold)
{
}

void PanePair::register_key_actions(KeyDispatch &keys, const PaneKeyNames &left_names,
                                    const PaneKeyNames &right_names, const char *fit_both_name) const
{
    register_pane_keys(keys, left, left_names);
    register_pane_keys(keys, right, right_names);
    keys.set_action(QString::fromLatin1(fit_both_name), [this] { fit_both(); });
}

void PanePair::step_held(int action, int step) const
{
    if (held(left_hold))
        left->step(action, step);
    if (held(right_hold))
        right->step(action, step);
}

void PanePair::fit_both() const
{
    left->fit_window();
    right->fit_window();
}
