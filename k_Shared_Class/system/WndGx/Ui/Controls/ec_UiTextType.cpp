/*
 * Supplies the factory that makes a default-constructed ec_UiTextType cell.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/ec_UiTextType.h"

Cell* ec_UiTextType::Create() { return new ec_UiTextType(); }
