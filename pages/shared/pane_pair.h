#pragma once

#include "image_viewer_pane.h"

class KeyDispatch;

// The key actions of one picture pane, by the names the key table gives them.
struct PaneKeyNames
{
    const char *zoom_in;
    const char *zoom_out;
    const char *move_up;
    const char *move_down;
    const char *move_left;
    const char *move_right;
    const char *green_filter;
};

// Two picture panes side by side, as the atlas and comparison pages show
// them: each pane's key actions, the fitting of both, and the repeat of a
// held button, which steps the side whose button is held.
class PanePair
{
public:
    PanePair(ImageViewerPane *left, const PaneHoldState &left_hold, ImageViewerPane *right,
             const PaneHoldState &right_hold);

    // Registers each pane's actions under its names, and fitting both
    // pictures under `fit_both_name`.
    void register_key_actions(KeyDispatch &keys, const PaneKeyNames &left_names, const PaneKeyNames &right_names,
                              const char *fit_both_name) const;
    // One repeat of the held pane button.
    void step_held(int action, int step) const;
    void fit_both() const;

private:
    ImageViewerPane *left;
    ImageViewerPane *right;
    PaneHoldState left_hold;
    PaneHoldState right_hold;
};
