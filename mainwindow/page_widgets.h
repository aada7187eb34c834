#pragma once

#include "atlas_page.h"
#include "camera_page.h"
#include "comparison_page.h"
#include "drive_page.h"
#include "negatoscope_page.h"
#include "patients_page.h"
#include "photo_page.h"

namespace Ui {
class MainWindow;
}

// Each page's own widgets, taken from the one form of the window; the
// window and the tests that build a page on a bare form fill them alike.
namespace page_widgets {

CameraPage::Widgets camera(const Ui::MainWindow &form);
PhotoPage::Widgets photo(const Ui::MainWindow &form);
PatientsPage::Widgets patients(const Ui::MainWindow &form);
AtlasPage::Widgets atlas(const Ui::MainWindow &form);
ComparisonPage::Widgets comparison(const Ui::MainWindow &form);
DrivePage::Widgets drive(const Ui::MainWindow &form);
NegatoscopePage::Widgets negatoscope(const Ui::MainWindow &form);

} // namespace page_widgets
