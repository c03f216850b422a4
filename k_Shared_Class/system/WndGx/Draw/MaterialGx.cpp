/*
 * Makes materials on the heap; the caller receives the raw pointer.
 */
#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"

MaterialGx* MaterialGx::MakeNew() { return new MaterialGx(); }
