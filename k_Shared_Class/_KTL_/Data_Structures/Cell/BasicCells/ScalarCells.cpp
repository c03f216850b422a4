/*
 * Factories behind CreateFromKey and Clone for scalar cells. AngleCell has its own because
 * DblCell's would yield a cell with DblCell's key.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"

Cell* BoolCell::Create() { return new BoolCell(); }
Cell* IntCell::Create() { return new IntCell(); }
Cell* U64Cell::Create() { return new U64Cell(); }
Cell* FloatCell::Create() { return new FloatCell(); }
Cell* DblCell::Create() { return new DblCell(); }
Cell* AngleCell::Create() { return new AngleCell(); }
