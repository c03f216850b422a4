// Registration of every cell class in Cell::s_cell_table, once at start-up.
#pragma once

// Enters every cell class of the system into the registry, in ASCII order of the class
// names, and returns the registry's answer for the last one.
bool RegisterAllCells();
