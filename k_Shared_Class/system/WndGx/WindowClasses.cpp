/*
 * Enters the window layer's cell classes in a class list, each under its own name as a string.
 * Code elsewhere in the layer makes or recognises cells by keys, and a key can be computed from
 * such a name, so a string here has to stay equal to the one used there. Renaming a class
 * therefore means changing its string and each place that spells the name out.
 */
#include "k_Shared_Class/system/WndGx/WindowClasses.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiCombo.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEdit.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEnum.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiGrid.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiImage.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiMasterCell.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiPanel.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSKey.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScroll.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSlaveCell.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSplitter.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiViewport.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/ec_UiTextType.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/ec_UiBoxVisibility.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

void AddWindowClasses(CellClassList& list) {
  // The entries stand in byte order of their names, capitals before small letters: UiSKey comes
  // before UiScroll, and the ec_ and fc_ names close the list. A new class is easiest to find
  // again when it keeps to this order.
  list.Add<ClipboardGate>("ClipboardGate");
  list.Add<ClipboardGateKey>("ClipboardGateKey");
  list.Add<UiBox>("UiBox");
  list.Add<UiBox_DeleteAllChildren_Msg>("UiBox_DeleteAllChildren_Msg");
  list.Add<UiBox_Delete_Msg>("UiBox_Delete_Msg");
  list.Add<UiBox_Generate_CellsList_Msg>("UiBox_Generate_CellsList_Msg");
  // SendFrameTime in WndGx.cpp makes this action from a key computed from the same name and casts
  // it to FloatCell. If that cast gives null, no frame time reaches the timer's links and
  // animations stand still.
  list.Add<UiBox_Process_TimeDelta_Act>("UiBox_Process_TimeDelta_Act");
  list.Add<UiBox_Set_ChildLayout_Horizontal_Msg>("UiBox_Set_ChildLayout_Horizontal_Msg");
  list.Add<UiBox_Set_ChildLayout_Vertical_Msg>("UiBox_Set_ChildLayout_Vertical_Msg");
  list.Add<UiBox_SplitTo2_Msg>("UiBox_SplitTo2_Msg");
  list.Add<UiBox_SplitTo3_Msg>("UiBox_SplitTo3_Msg");
  list.Add<UiBox_Title>("UiBox_Title");
  list.Add<UiBox_Visibility>("UiBox_Visibility");
  list.Add<UiButton>("UiButton");
  list.Add<UiCombo>("UiCombo");
  list.Add<UiEdit>("UiEdit");
  list.Add<UiEnum>("UiEnum");
  list.Add<UiEnum_Button_State_Act>("UiEnum_Button_State_Act");
  list.Add<UiEnum_Button_Visibility_Act>("UiEnum_Button_Visibility_Act");
  list.Add<UiGrid>("UiGrid");
  list.Add<UiImage>("UiImage");
  list.Add<UiMasterCell>("UiMasterCell");
  list.Add<UiPanel>("UiPanel");
  // The one class that WndGx accepts as its child; UiRootM compares the child's key with this
  // class's key.
  list.Add<UiRoot>("UiRoot");
  list.Add<UiSKey>("UiSKey");
  list.Add<UiScroll>("UiScroll");
  list.Add<UiScrollView>("UiScrollView");
  list.Add<UiScrollView_Button_Vis_Act>("UiScrollView_Button_Vis_Act");
  list.Add<UiScrollView_ScrollDown_Msg>("UiScrollView_ScrollDown_Msg");
  list.Add<UiScrollView_ScrollUp_Msg>("UiScrollView_ScrollUp_Msg");
  list.Add<UiSlaveCell>("UiSlaveCell");
  list.Add<UiSplitter>("UiSplitter");
  list.Add<UiText>("UiText");
  list.Add<UiViewport>("UiViewport");
  list.Add<WndGx>("WndGx");
  // Carried by a drag: after a drop outside the window, ProcessWndEvent asks the drag-and-drop
  // gate for a cell with this class's key and starts a new instance when it gets one.
  list.Add<WndGx_CreateNew_Msg>("WndGx_CreateNew_Msg");
  list.Add<ec_UiBoxVisibility>("ec_UiBoxVisibility");
  list.Add<ec_UiComboState>("ec_UiComboState");
  list.Add<ec_UiSymbol>("ec_UiSymbol");
  list.Add<ec_UiTextType>("ec_UiTextType");
  list.Add<fc_UiButtMode>("fc_UiButtMode");
  list.Add<fc_UiEditStyle>("fc_UiEditStyle");
}
