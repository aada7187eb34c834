#pragma once

// Every image tool in one include, for the pages and dialogs that use several.
#include "contrast_enhancement.h"
#include "jpeg_recompress.h"
#include "measurement.h"
#include "scene_display.h"
#include "serie_collage.h"
#include "thumbnails.h"
#include "wavelength_filter.h"
