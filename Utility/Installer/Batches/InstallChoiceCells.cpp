/*
 * Each factory allocates a default-constructed cell and returns it as a pointer.
 */
#include "Utility/Installer/Batches/InstallChoiceCells.h"

Cell* ec_FilesInstall::Create() { return new ec_FilesInstall(); }
Cell* ec_MenuInstall::Create() { return new ec_MenuInstall(); }
