// InstallPanel3_Fix: the configuration-fix panel, shown when the check before an installation
// returned fix codes. With a code fix_Impossible the user is sent "Back" to a new search;
// otherwise the installer has started LightWave Modeler and the user closes it and presses
// "Continue", which runs the check again. The panel holds a copy of the codes (values).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/DynamicArray.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Panels/InstallPanel.h"

class InstallPanel3_Fix : public InstallPanel {
  CELL_CLASS_KEYS(InstallPanel3_Fix, InstallPanel)

public:
  DynamicArray<e_InstallBatchFix> fixes;  // the non-zero codes of the check, copied

  explicit InstallPanel3_Fix(const DynamicArray<e_InstallBatchFix>& codes) : fixes(codes) {}
  ~InstallPanel3_Fix() override = default;

  // Builds the controls when the trigger is dirty, then the ordinary refresh.
  void Refresh() override;

  // Whether a code is fix_Impossible.
  bool IsImpossible() const;
};
