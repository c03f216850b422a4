// InstallBatchGen: the host-discovery thread.
//
// Main empties the batch list (which owns its batches) and fills it again: the LightWave
// batches in the order found, then the Cinema 4D batches, then the presets batch. The list
// belongs to the owner; only the worker touches it while `running` is set, and the owner
// reads it once `running` has dropped (acquire). Setting `stop` ends the search before the
// next bundle or preference folder. Destruction stops and joins a worker still running.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"
#include "k_Shared_Class/system/Thread/BThread.h"
#include "Utility/Installer/Batches/InstallBatch.h"

class InstallBatchGen : public BThread {
public:
  Container<InstallBatch>& batches;

  explicit InstallBatchGen(Container<InstallBatch>& batches);
  ~InstallBatchGen() override;

  // Rebuilds the batch list; returns 0.
  int Main() override;
};
