// AddWindowClasses: the cell classes of the window layer: the window, the clipboard gate, the boxes, the controls and their messages.
#pragma once

class CellClassList;

// Adds the library's cell classes to `list` (see RegisterCellClasses).
void AddWindowClasses(CellClassList& list);
