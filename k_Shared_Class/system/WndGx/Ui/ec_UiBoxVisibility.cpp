/*
 * Makes the visibility cell, which starts as -1, not set.
 */
#include "k_Shared_Class/system/WndGx/Ui/ec_UiBoxVisibility.h"

Cell* ec_UiBoxVisibility::Create() { return new ec_UiBoxVisibility(); }
