/*
 * Factories that give the registry new, empty text cells.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"

Cell* StringCell::Create() { return new StringCell(); }
Cell* PathCell::Create() { return new PathCell(); }
