/*
 * Adds the two installation choice cell classes to a list, each under its name as text.
 */
#include "Utility/Installer/Batches/EngineClasses.h"

#include "Utility/Installer/Batches/InstallChoiceCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"

void AddEngineClasses(CellClassList& list) {
  list.Add<ec_FilesInstall>("ec_FilesInstall");
  list.Add<ec_MenuInstall>("ec_MenuInstall");
}
