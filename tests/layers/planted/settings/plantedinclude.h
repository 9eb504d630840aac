// Read by test_layers_check_sees_folder_order as if it stood in src/settings/:
// the settings reach up into a shared widget and into the main window's form,
// against the folder order, and the check has to name both.
#pragma once

#include "widgets/balloonboard.h"

#include "ui_wdgveloraphone.h"
