// AddEngineClasses: the cell classes of the installation engine: the installation choices.
#pragma once

class CellClassList;

// Adds the library's cell classes to `list` (see RegisterCellClasses).
void AddEngineClasses(CellClassList& list);
