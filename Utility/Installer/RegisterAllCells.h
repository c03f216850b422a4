// Registration of every cell class in Cell::s_cell_table, once at start-up.
#pragma once

class CellClassList;

// The installer's own cells: the Installer, its actions and its panels.
void AddInstallerClasses(CellClassList& list);

// Enters every cell class of the system (the classes of every library) into the registry, in
// ASCII order of the class names, and returns the registry's answer for the last one.
bool RegisterAllCells();
