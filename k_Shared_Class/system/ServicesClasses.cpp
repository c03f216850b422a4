/*
 * Registers the command-line argument classes, the file and drag-and-drop gates and the gate keys
 * with a class list, each under its name.
 */
#include "k_Shared_Class/system/ServicesClasses.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/system/CmdLine/Arg.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/Gates/HyperlinkGateKey.h"

// Each name is written by hand beside its type, so renaming a class means checking both, and a new
// class needs its own line here.
void AddServicesClasses(CellClassList& list) {
  list.Add<AdminServiceArg>("AdminServiceArg");
  list.Add<Arg>("Arg");
  list.Add<CellListArg>("CellListArg");
  list.Add<ConfigPathArg>("ConfigPathArg");
  list.Add<DebugArg>("DebugArg");
  list.Add<DragDropGate>("DragDropGate");
  list.Add<DragDropGateKey>("DragDropGateKey");
  list.Add<DropArg>("DropArg");
  list.Add<HddGate>("HddGate");
  list.Add<HddGateKey>("HddGateKey");
  list.Add<HyperlinkGateKey>("HyperlinkGateKey");
  list.Add<PathArg>("PathArg");
  list.Add<PlatfArg>("PlatfArg");
  list.Add<ScenePathArg>("ScenePathArg");
  list.Add<WindowPosArg>("WindowPosArg");
}
