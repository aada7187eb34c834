#pragma once

// Forms may refer to the scene under either name.
#include "clicked_graphics_scene.h"

using ClickableGraphicsScene = clickedGraphicsScene;
