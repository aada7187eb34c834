#pragma once

// Steps of the workstation's start-up shared by its entry point and the
// programs that check it.

// The default font of every widget: the platform's default family at 10 pt.
// Needs the application object.
void apply_application_font();

// Creates the data folder and the images folder before anything is written;
// on failure tells the user (through the message presenter) and returns false.
bool prepare_data_folders();
