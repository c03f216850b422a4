/*
 * Gives Clone and CreateFromKey their way to make an index cell.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"

Cell* IdxCell::Create() { return new IdxCell(); }
