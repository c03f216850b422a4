#include "Utility/Installer/RegisterAllCells.h"

#include "Utility/Installer/Batches/InstallChoiceCells.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/InstallPanel.h"
#include "Utility/Installer/Panels/InstallPanel0_Welcome.h"
#include "Utility/Installer/Panels/InstallPanel1_SearchingPlatforms.h"
#include "Utility/Installer/Panels/InstallPanel2_QuickSettings.h"
#include "Utility/Installer/Panels/InstallPanel3_Fix.h"
#include "Utility/Installer/Panels/InstallPanel5_InstallationComplete.h"
#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/DistCell.h"
#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/UnitsData.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/BoxCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ContainerCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ParamCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/Vec3DIoCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/VectorCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPathCell.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"
#include "k_Shared_Class/_KTL_/EnumFlag/FlagsCell.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdCell.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdHCell.h"
#include "k_Shared_Class/system/CmdLine/Arg.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/Gates/HyperlinkGateKey.h"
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

namespace {
// Pick classes have no code of their own: stored data naming them loads as plain HCells.
constexpr u64 kHPickKey = CellClassKey("HPick");
constexpr u64 kChainHPickKey = CellClassKey("ChainHPick");
constexpr u64 kPosHPickKey = CellClassKey("PosHPick");

u64 HPickBase() { return HCell::kShortKey; }
u64 PickBase() { return kHPickKey; }
}  // namespace

bool RegisterAllCells() {
  Cell::RegisterClass<AdminServiceArg>();
  Cell::RegisterClass<AngleCell>();
  Cell::RegisterClass<Arg>();
  Cell::RegisterClass<BTag>();
  Cell::RegisterClass<BoolCell>();
  Cell::RegisterClass<CSysDCell>();
  Cell::RegisterClass<Cell>();
  Cell::RegisterClass<CellListArg>();
  Cell::RegisterClass(kChainHPickKey, &HCell::Create, &PickBase);
  Cell::RegisterClass<ClipboardGate>();
  Cell::RegisterClass<ClipboardGateKey>();
  Cell::RegisterClass<ConfigPathArg>();
  Cell::RegisterClass<ContCell>();
  Cell::RegisterClass<ContVec2DCell>();
  Cell::RegisterClass<ContVec2FCell>();
  Cell::RegisterClass<ContVec3DCell>();
  Cell::RegisterClass<ContVec4DCell>();
  Cell::RegisterClass<DADCell>();
  Cell::RegisterClass<DAV3DCell>();
  Cell::RegisterClass<DblBox>();
  Cell::RegisterClass<DblBox2>();
  Cell::RegisterClass<DblCell>();
  Cell::RegisterClass<DblParamCell>();
  Cell::RegisterClass<DebugArg>();
  Cell::RegisterClass<DistCell>();
  Cell::RegisterClass<DragDropGate>();
  Cell::RegisterClass<DragDropGateKey>();
  Cell::RegisterClass<DropArg>();
  Cell::RegisterClass<EnumICell>();
  Cell::RegisterClass<ExTag>();
  Cell::RegisterClass<FlagsCell>();
  Cell::RegisterClass<FloatCell>();
  Cell::RegisterClass<FltBox>();
  Cell::RegisterClass<FltBox2>();
  Cell::RegisterClass<FltParamCell>();
  Cell::RegisterClass<GCell>();
  Cell::RegisterClass<GateKey>();
  Cell::RegisterClass<HCell>();
  Cell::RegisterClass<HCell_AddChild_Act>();
  Cell::RegisterClass<HCell_Replace_Act>();
  Cell::RegisterClass(kHPickKey, &HCell::Create, &HPickBase);
  Cell::RegisterClass<HddGate>();
  Cell::RegisterClass<HddGateKey>();
  Cell::RegisterClass<HyperlinkGateKey>();
  Cell::RegisterClass<IdxCell>();
  Cell::RegisterClass<InstallPanel>();
  Cell::RegisterClass<InstallPanel0_Welcome>();
  Cell::RegisterClass<InstallPanel1_SearchingPlatforms>();
  Cell::RegisterClass<InstallPanel2_QuickSettings>();
  Cell::RegisterClass<InstallPanel3_Fix>();
  Cell::RegisterClass<InstallPanel4_Installation>();
  Cell::RegisterClass<InstallPanel5_InstallationComplete>();
  Cell::RegisterClass<InstallPanel5_InstallationComplete_SwitchReport>();
  Cell::RegisterClass<Installer>();
  Cell::RegisterClass<Installer_Fnc>();
  Cell::RegisterClass<Installer_Param_Fnc>();
  Cell::RegisterClass<IntBox>();
  Cell::RegisterClass<IntBox2>();
  Cell::RegisterClass<IntCell>();
  Cell::RegisterClass<IntParamCell>();
  Cell::RegisterClass(LegacyTag::kShortKey, &Tag::Create, &LegacyTag::BaseShortKeyStat);
  Cell::RegisterClass<PathArg>();
  Cell::RegisterClass<PathCell>();
  Cell::RegisterClass<PlatfArg>();
  Cell::RegisterClass<PolysCell>();
  Cell::RegisterClass(kPosHPickKey, &HCell::Create, &PickBase);
  Cell::RegisterClass<RayDCell>();
  Cell::RegisterClass<ScenePathArg>();
  Cell::RegisterClass<ScriptCell>();
  Cell::RegisterClass<StdCell>();
  Cell::RegisterClass<StdHCell>();
  Cell::RegisterClass<StringCell>();
  Cell::RegisterClass<StringCellContCell>();
  Cell::RegisterClass<StringContCell>();
  Cell::RegisterClass<Tag>();
  Cell::RegisterClass<TagPathCell>();
  Cell::RegisterClass<U64Cell>();
  Cell::RegisterClass<UVMapsCell>();
  Cell::RegisterClass<UiBox>();
  Cell::RegisterClass<UiBox_DeleteAllChildren_Msg>();
  Cell::RegisterClass<UiBox_Delete_Msg>();
  Cell::RegisterClass<UiBox_Generate_CellsList_Msg>();
  Cell::RegisterClass<UiBox_Process_TimeDelta_Act>();
  Cell::RegisterClass<UiBox_Set_ChildLayout_Horizontal_Msg>();
  Cell::RegisterClass<UiBox_Set_ChildLayout_Vertical_Msg>();
  Cell::RegisterClass<UiBox_SplitTo2_Msg>();
  Cell::RegisterClass<UiBox_SplitTo3_Msg>();
  Cell::RegisterClass<UiBox_Title>();
  Cell::RegisterClass<UiBox_Visibility>();
  Cell::RegisterClass<UiButton>();
  Cell::RegisterClass<UiCombo>();
  Cell::RegisterClass<UiEdit>();
  Cell::RegisterClass<UiEnum>();
  Cell::RegisterClass<UiEnum_Button_State_Act>();
  Cell::RegisterClass<UiEnum_Button_Visibility_Act>();
  Cell::RegisterClass<UiGrid>();
  Cell::RegisterClass<UiImage>();
  Cell::RegisterClass<UiMasterCell>();
  Cell::RegisterClass<UiPanel>();
  Cell::RegisterClass<UiRoot>();
  Cell::RegisterClass<UiSKey>();
  Cell::RegisterClass<UiScroll>();
  Cell::RegisterClass<UiScrollView>();
  Cell::RegisterClass<UiScrollView_Button_Vis_Act>();
  Cell::RegisterClass<UiScrollView_ScrollDown_Msg>();
  Cell::RegisterClass<UiScrollView_ScrollUp_Msg>();
  Cell::RegisterClass<UiSlaveCell>();
  Cell::RegisterClass<UiSplitter>();
  Cell::RegisterClass<UiText>();
  Cell::RegisterClass<UiViewport>();
  Cell::RegisterClass<UnitsData>();
  Cell::RegisterClass<Vec2DCell>();
  Cell::RegisterClass<Vec2FCell>();
  Cell::RegisterClass<Vec2ICell>();
  Cell::RegisterClass<Vec3DCell>();
  Cell::RegisterClass<Vec3DIoCell>();
  Cell::RegisterClass<Vec4DCell>();
  Cell::RegisterClass<VirtualGate>();
  Cell::RegisterClass<VirtualGate_Get_GateMode_Msg>();
  Cell::RegisterClass<WindowPosArg>();
  Cell::RegisterClass<WndGx>();
  Cell::RegisterClass<WndGx_CreateNew_Msg>();
  Cell::RegisterClass<ec_2D3D>();
  Cell::RegisterClass<ec_Cage9>();
  Cell::RegisterClass<ec_Corn4>();
  Cell::RegisterClass<ec_DUC>();
  Cell::RegisterClass<ec_DistUnits>();
  Cell::RegisterClass<ec_Edg4>();
  Cell::RegisterClass<ec_FilesInstall>();
  Cell::RegisterClass<ec_HV>();
  Cell::RegisterClass<ec_LRC>();
  Cell::RegisterClass<ec_LayHV>();
  Cell::RegisterClass<ec_MenuInstall>();
  Cell::RegisterClass<ec_ScaleType>();
  Cell::RegisterClass<ec_SegFull>();
  Cell::RegisterClass<ec_SingleAll>();
  Cell::RegisterClass<ec_UVStretchMode>();
  Cell::RegisterClass<ec_UiBoxVisibility>();
  Cell::RegisterClass<ec_UiComboState>();
  Cell::RegisterClass<ec_UiSymbol>();
  Cell::RegisterClass<ec_UiTextType>();
  Cell::RegisterClass<fc_UiButtMode>();
  return Cell::RegisterClass<fc_UiEditStyle>();
}
