#include "Utility/Installer/Batches/InstallBatchGen.h"

#include "Utility/Installer/Batches/Linux_platf/HostFinders.h"

InstallBatchGen::InstallBatchGen(Container<InstallBatch>& batches) : batches(batches) {}

InstallBatchGen::~InstallBatchGen() {
  // The list must not be written by a worker that outlives its generator.
  stop.store(true);
  WaitForEnd();
}

int InstallBatchGen::Main() {
  batches.Reset();
  MakeLwInstallBatch(batches, stop);
  MakeC4dInstallBatch(batches, stop);
  MakePresetsInstallBatch(batches, stop);
  return 0;
}
