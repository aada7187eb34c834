#pragma once

// Forms may promote their views under either name.
#include "clicked_graphics_view.h"

using ClickableGraphicsView = clickedGraphicsView;
