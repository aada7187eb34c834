/*
 * Routes key actions and held-button repeats to two panes. The registered actions keep raw
 * pointers to the panes and, for fitting both, to the pair itself, so these must stay alive and in
 * place as long as the actions can run.
 */
#include "pane_pair.h"

namespace {

void register_pane_keys(KeyDispatch &keys, ImageViewerPane *pane, const PaneKeyActions &ids)
{
    using Action = void (ImageViewerPane::*)();
    const QList<QPair<KeyDispatch::Action, Action>> actions = {
        {ids.zoom_in, &ImageViewerPane::key_zoom_in},
        {ids.zoom_out, &ImageViewerPane::key_zoom_out},
        {ids.move_up, &ImageViewerPane::key_move_up},
        {ids.move_down, &ImageViewerPane::key_move_down},
        {ids.move_left, &ImageViewerPane::key_move_left},
        {ids.move_right, &ImageViewerPane::key_move_right},
        {ids.green_filter, &ImageViewerPane::key_green_filter},
    };
    for (const auto &action : actions) {
        // Copied into the lambda together with the pane pointer, because the table is gone by the
        // time a key is pressed.
        const Action run = action.second;
        keys.set_action(action.first, [pane, run] { (pane->*run)(); });
    }
}

// The flag is read through a pointer at each call, so the pair's copy of the state still follows
// the button; null counts as not held.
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

void PanePair::register_key_actions(KeyDispatch &keys, const PaneKeyActions &left_actions,
                                    const PaneKeyActions &right_actions, KeyDispatch::Action fit_both_action) const
{
    register_pane_keys(keys, left, left_actions);
    register_pane_keys(keys, right, right_actions);
    keys.set_action(fit_both_action, [this] { fit_both(); });
}

// The sides are tested separately: with both buttons held, both panes step.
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
