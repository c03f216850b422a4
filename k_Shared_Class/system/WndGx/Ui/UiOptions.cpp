/*
 * Defines the one theme table object, which holds no table at first.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"

SObject<UiOptions> ui_options;
