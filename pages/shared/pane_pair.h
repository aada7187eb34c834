#pragma once

#include "image_viewer_pane.h"
#include "key_dispatch.h"

// The key actions of one picture pane, as the key table names them.
struct PaneKeyActions
{
    KeyDispatch::Action zoom_in;
    KeyDispatch::Action zoom_out;
    KeyDispatch::Action move_up;
    KeyDispatch::Action move_down;
    KeyDispatch::Action move_left;
    KeyDispatch::Action move_right;
    KeyDispatch::Action green_filter;
};

// Two picture panes side by side, as the atlas and comparison pages show
// them: each pane's key actions, the fitting of both, and the repeat of a
// held button, which steps the side whose button is held.
class PanePair
{
public:
    PanePair(ImageViewerPane *left, const PaneHoldState &left_hold, ImageViewerPane *right,
             const PaneHoldState &right_hold);

    // Registers each pane's actions, and fitting both pictures as
    // `fit_both_action`.
    void register_key_actions(KeyDispatch &keys, const PaneKeyActions &left_actions,
                              const PaneKeyActions &right_actions, KeyDispatch::Action fit_both_action) const;
    // One repeat of the held pane button.
    void step_held(int action, int step) const;
    void fit_both() const;

private:
    ImageViewerPane *left;
    ImageViewerPane *right;
    PaneHoldState left_hold;
    PaneHoldState right_hold;
};
