#pragma once

#include "image_viewer_pane.h"

// The widgets of one picture pane, by the form's names: the view, the
// buttons' common prefix, the red-level slider, the scale button, the
// toolbar and the item view that feeds the pane. Needs `ui` in scope.
#define PANE_WIDGETS(View, Buttons, Slider, Scale, Toolbar, Gate)                                                   \
    ImageViewerPaneWidgets                                                                                         \
    {                                                                                                              \
        ui->View, ui->Buttons##ZoomIn, ui->Buttons##ZoomOut, ui->Buttons##MoveUp, ui->Buttons##MoveDown,         \
            ui->Buttons##MoveLeft, ui->Buttons##MoveRight, ui->Buttons##Filter_R, ui->Buttons##Filter_G,          \
            ui->Buttons##Filter_B, ui->Slider, ui->Scale, ui->Toolbar, ui->Gate                                   \
    }
