// AddServicesClasses: the cell classes of the system services: the command-line arguments and the gates.
#pragma once

class CellClassList;

// Adds the library's cell classes to `list` (see RegisterCellClasses).
void AddServicesClasses(CellClassList& list);
