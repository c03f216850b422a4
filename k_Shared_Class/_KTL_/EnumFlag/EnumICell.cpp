#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"

// Abstract: stored data cannot make one.
Cell* EnumICell::Create() { return nullptr; }
