#include "k_Shared_Class/_KTL_/EnumFlag/FlagsCell.h"

// Abstract: stored data cannot make one.
Cell* FlagsCell::Create() { return nullptr; }
