/*
 * Creates the six box cells; each factory returns a new default-constructed object of its own
 * class.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/BoxCells.h"

Cell* FltBox2::Create() { return new FltBox2(); }
Cell* IntBox2::Create() { return new IntBox2(); }
Cell* DblBox2::Create() { return new DblBox2(); }
Cell* FltBox::Create() { return new FltBox(); }
Cell* IntBox::Create() { return new IntBox(); }
Cell* DblBox::Create() { return new DblBox(); }
