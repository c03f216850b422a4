/*
 * Gathers the cell classes of the whole program for registration. Each library offers a function
 * that adds its classes to a CellClassList; this one supplies the installer's and hands all five
 * functions to RegisterCellClasses in one call.
 */
#include "Utility/Installer/RegisterAllCells.h"

#include "Utility/Installer/Batches/EngineClasses.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/InstallPanel.h"
#include "Utility/Installer/Panels/InstallPanel0_Welcome.h"
#include "Utility/Installer/Panels/InstallPanel1_SearchingPlatforms.h"
#include "Utility/Installer/Panels/InstallPanel2_QuickSettings.h"
#include "Utility/Installer/Panels/InstallPanel3_Fix.h"
#include "Utility/Installer/Panels/InstallPanel5_InstallationComplete.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/system/ServicesClasses.h"
#include "k_Shared_Class/system/WndGx/WindowClasses.h"

// Each entry pairs a type with its name as a string, and the compiler does not check that they
// match. A new panel or action class needs its own line here, and a renamed one needs both parts
// changed.
void AddInstallerClasses(CellClassList& list) {
  list.Add<InstallPanel>("InstallPanel");
  list.Add<InstallPanel0_Welcome>("InstallPanel0_Welcome");
  list.Add<InstallPanel1_SearchingPlatforms>("InstallPanel1_SearchingPlatforms");
  list.Add<InstallPanel2_QuickSettings>("InstallPanel2_QuickSettings");
  // Listed although its Create returns null, as does that of InstallPanel5_InstallationComplete.
  list.Add<InstallPanel3_Fix>("InstallPanel3_Fix");
  // Declared in the header of InstallPanel1_SearchingPlatforms, which is why it has no include of
  // its own.
  list.Add<InstallPanel4_Installation>("InstallPanel4_Installation");
  list.Add<InstallPanel5_InstallationComplete>("InstallPanel5_InstallationComplete");
  list.Add<InstallPanel5_InstallationComplete_SwitchReport>("InstallPanel5_InstallationComplete_SwitchReport");
  list.Add<Installer>("Installer");
  list.Add<Installer_Fnc>("Installer_Fnc");
  list.Add<Installer_Param_Fnc>("Installer_Param_Fnc");
}

bool RegisterAllCells() {
  return RegisterCellClasses({&AddCellsClasses, &AddServicesClasses, &AddEngineClasses, &AddWindowClasses,
                              &AddInstallerClasses});
}
