/*
 * Creates the message cells on the heap with their default values, and copies, loads and stores
 * the value carried by UiBox_Visibility.
 */
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"

Cell* UiBox_SplitTo2_Msg::Create() { return new UiBox_SplitTo2_Msg(); }
Cell* UiBox_SplitTo3_Msg::Create() { return new UiBox_SplitTo3_Msg(); }
Cell* UiBox_Set_ChildLayout_Vertical_Msg::Create() { return new UiBox_Set_ChildLayout_Vertical_Msg(); }
Cell* UiBox_Set_ChildLayout_Horizontal_Msg::Create() { return new UiBox_Set_ChildLayout_Horizontal_Msg(); }
Cell* UiBox_DeleteAllChildren_Msg::Create() { return new UiBox_DeleteAllChildren_Msg(); }
Cell* UiBox_Delete_Msg::Create() { return new UiBox_Delete_Msg(); }
Cell* UiBox_Generate_CellsList_Msg::Create() { return new UiBox_Generate_CellsList_Msg(); }
Cell* UiBox_Title::Create() { return new UiBox_Title(); }
Cell* UiBox_Visibility::Create() { return new UiBox_Visibility(); }
Cell* UiBox_Process_TimeDelta_Act::Create() { return new UiBox_Process_TimeDelta_Act(); }

void UiBox_Visibility::Copy(const Cell& other) {
  // Only the number is taken over; the visibility cell itself stays in place.
  if (const UiBox_Visibility* o = CellCast<UiBox_Visibility>(other)) visibility.value = o->visibility.value;
}

// The format is that of the carried cell, so Import and Export must both keep delegating to it to
// stay matched.
bool UiBox_Visibility::Import(MemBlockReader& reader, double version, CellLinkList* links) {
  return visibility.Import(reader, version, links);
}

bool UiBox_Visibility::Export(MemBlockWriter& writer, bool withLinks) const {
  return visibility.Export(writer, withLinks);
}
