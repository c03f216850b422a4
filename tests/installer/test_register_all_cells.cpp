// RegisterAllCells: the registry's entries, factories and base keys.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Cell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "Utility/Installer/RegisterAllCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "tests/window/gl_test_context.h"

namespace {

// Checks the cell class registry against a hand-written table: after RegisterAllCells, each row's
// class is looked up by its hashed key, its factory is run and its base key is compared. KeyOf
// turns the table's null names into 0, the key the registry gives as the base of a class that has
// none. The registry is static state shared by the tests, so each test calls RegisterAllCells
// itself and can run alone or in any order. The two later tests follow the base keys from class to
// class, through IsInherited and by hand.
u64 KeyOf(const char* name) { return name ? CellClassKey(name) : 0; }

// Controls make their drawing resources when they are made, so the factories run with a
// current OpenGL context, as in the program.
class RegisterAllCellsTest : public GlTest {};

// Goes from the whole to the parts: the entry count, the order of the rows, then one lookup per
// row, and at the end a second registration. The rows hold names only; keys are computed from
// them, so a row stays readable when it fails.
TEST_F(RegisterAllCellsTest, EntersEveryClassWithItsFactoryAndBase) {
  // The size asked for is below the 143 classes expected, so registration also has to cope with
  // more entries than this number.
  Cell::s_cell_table.ResizeAndRehash(64);
  ASSERT_TRUE(RegisterAllCells());
  // Class, the class of the cell its factory makes (none for null), its base class.
  struct Case {
    const char* name;
    // Differs from name for HPick, ChainHPick and PosHPick, whose factories make a plain HCell.
    // Null means the factory exists but returns no cell, as for Arg.
    const char* made;
    // The direct base only, not the whole chain. Null in the row of Cell alone, the root.
    const char* base;
  } cases[] = {
      {"AdminServiceArg", nullptr, "Arg"},
      {"AngleCell", "AngleCell", "DblCell"},
      {"Arg", nullptr, "Cell"},
      {"BTag", nullptr, "Cell"},
      {"BoolCell", "BoolCell", "Cell"},
      {"CSysDCell", "CSysDCell", "Cell"},
      {"Cell", "Cell", nullptr},
      {"CellListArg", nullptr, "Arg"},
      {"ChainHPick", "HCell", "HPick"},
      {"ClipboardGate", "ClipboardGate", "VirtualGate"},
      {"ClipboardGateKey", "ClipboardGateKey", "GateKey"},
      {"ConfigPathArg", nullptr, "PathArg"},
      {"ContCell", nullptr, "Cell"},
      {"ContVec2DCell", "ContVec2DCell", "Cell"},
      {"ContVec2FCell", "ContVec2FCell", "Cell"},
      {"ContVec3DCell", "ContVec3DCell", "Cell"},
      {"ContVec4DCell", "ContVec4DCell", "Cell"},
      {"DADCell", "DADCell", "Cell"},
      {"DAV3DCell", "DAV3DCell", "Cell"},
      {"DblBox", "DblBox", "Cell"},
      {"DblBox2", "DblBox2", "Cell"},
      {"DblCell", "DblCell", "Cell"},
      {"DblParamCell", "DblParamCell", "DblCell"},
      {"DebugArg", nullptr, "Arg"},
      {"DistCell", "DistCell", "DblCell"},
      {"DragDropGate", "DragDropGate", "VirtualGate"},
      {"DragDropGateKey", "DragDropGateKey", "GateKey"},
      {"DropArg", nullptr, "Arg"},
      {"EnumICell", nullptr, "Cell"},
      {"ExTag", nullptr, "BTag"},
      {"FlagsCell", nullptr, "Cell"},
      {"FloatCell", "FloatCell", "Cell"},
      {"FltBox", "FltBox", "Cell"},
      {"FltBox2", "FltBox2", "Cell"},
      {"FltParamCell", "FltParamCell", "FloatCell"},
      {"GCell", "GCell", "HCell"},
      {"GateKey", nullptr, "Cell"},
      {"HCell", "HCell", "Cell"},
      {"HCell_AddChild_Act", "HCell_AddChild_Act", "HCell"},
      {"HCell_Replace_Act", "HCell_Replace_Act", "HCell"},
      {"HPick", "HCell", "HCell"},
      {"HddGate", "HddGate", "VirtualGate"},
      {"HddGateKey", "HddGateKey", "GateKey"},
      {"HyperlinkGateKey", "HyperlinkGateKey", "GateKey"},
      {"IdxCell", "IdxCell", "Cell"},
      {"InstallPanel", nullptr, "HCell"},
      {"InstallPanel0_Welcome", "InstallPanel0_Welcome", "InstallPanel"},
      {"InstallPanel1_SearchingPlatforms", "InstallPanel1_SearchingPlatforms", "InstallPanel"},
      {"InstallPanel2_QuickSettings", "InstallPanel2_QuickSettings", "InstallPanel"},
      {"InstallPanel3_Fix", nullptr, "InstallPanel"},
      {"InstallPanel4_Installation", "InstallPanel4_Installation", "InstallPanel"},
      {"InstallPanel5_InstallationComplete", nullptr, "InstallPanel"},
      {"InstallPanel5_InstallationComplete_SwitchReport", "InstallPanel5_InstallationComplete_SwitchReport", "Cell"},
      {"Installer", "Installer", "GCell"},
      {"Installer_Fnc", "Installer_Fnc", "IdxCell"},
      {"Installer_Param_Fnc", "Installer_Param_Fnc", "IdxCell"},
      {"IntBox", "IntBox", "Cell"},
      {"IntBox2", "IntBox2", "Cell"},
      {"IntCell", "IntCell", "Cell"},
      {"IntParamCell", "IntParamCell", "IntCell"},
      {"LegacyTag", nullptr, "Tag"},
      {"PathArg", nullptr, "Arg"},
      {"PathCell", "PathCell", "Cell"},
      {"PlatfArg", nullptr, "Arg"},
      {"PolysCell", "PolysCell", "Cell"},
      {"PosHPick", "HCell", "HPick"},
      {"RayDCell", "RayDCell", "Cell"},
      {"ScenePathArg", nullptr, "PathArg"},
      {"ScriptCell", "ScriptCell", "Cell"},
      {"StdCell", "StdCell", "Cell"},
      {"StdHCell", "StdHCell", "HCell"},
      {"StringCell", "StringCell", "Cell"},
      {"StringCellContCell", "StringCellContCell", "ContCell"},
      {"StringContCell", "StringContCell", "ContCell"},
      {"Tag", nullptr, "BTag"},
      {"TagPathCell", "TagPathCell", "Cell"},
      {"U64Cell", "U64Cell", "Cell"},
      {"UVMapsCell", "UVMapsCell", "Cell"},
      {"UiBox", "UiBox", "HCell"},
      {"UiBox_DeleteAllChildren_Msg", "UiBox_DeleteAllChildren_Msg", "Cell"},
      {"UiBox_Delete_Msg", "UiBox_Delete_Msg", "Cell"},
      {"UiBox_Generate_CellsList_Msg", "UiBox_Generate_CellsList_Msg", "Cell"},
      {"UiBox_Process_TimeDelta_Act", "UiBox_Process_TimeDelta_Act", "FloatCell"},
      {"UiBox_Set_ChildLayout_Horizontal_Msg", "UiBox_Set_ChildLayout_Horizontal_Msg", "Cell"},
      {"UiBox_Set_ChildLayout_Vertical_Msg", "UiBox_Set_ChildLayout_Vertical_Msg", "Cell"},
      {"UiBox_SplitTo2_Msg", "UiBox_SplitTo2_Msg", "Cell"},
      {"UiBox_SplitTo3_Msg", "UiBox_SplitTo3_Msg", "Cell"},
      {"UiBox_Title", "UiBox_Title", "StringCell"},
      {"UiBox_Visibility", "UiBox_Visibility", "Cell"},
      {"UiButton", "UiButton", "UiBox"},
      {"UiCombo", "UiCombo", "UiBox"},
      {"UiEdit", "UiEdit", "UiBox"},
      {"UiEnum", "UiEnum", "UiBox"},
      {"UiEnum_Button_State_Act", "UiEnum_Button_State_Act", "BoolCell"},
      {"UiEnum_Button_Visibility_Act", "UiEnum_Button_Visibility_Act", "BoolCell"},
      {"UiGrid", "UiGrid", "UiBox"},
      {"UiImage", "UiImage", "UiBox"},
      {"UiMasterCell", "UiMasterCell", "UiBox"},
      {"UiPanel", "UiPanel", "UiBox"},
      {"UiRoot", "UiRoot", "UiBox"},
      {"UiSKey", "UiSKey", "UiBox"},
      {"UiScroll", "UiScroll", "UiBox"},
      {"UiScrollView", "UiScrollView", "UiBox"},
      {"UiScrollView_Button_Vis_Act", "UiScrollView_Button_Vis_Act", "BoolCell"},
      {"UiScrollView_ScrollDown_Msg", "UiScrollView_ScrollDown_Msg", "Cell"},
      {"UiScrollView_ScrollUp_Msg", "UiScrollView_ScrollUp_Msg", "Cell"},
      {"UiSlaveCell", "UiSlaveCell", "UiBox"},
      {"UiSplitter", "UiSplitter", "UiBox"},
      {"UiText", "UiText", "UiBox"},
      {"UiViewport", "UiViewport", "UiBox"},
      {"UnitsData", "UnitsData", "HCell"},
      {"Vec2DCell", "Vec2DCell", "Cell"},
      {"Vec2FCell", "Vec2FCell", "Cell"},
      {"Vec2ICell", "Vec2ICell", "Cell"},
      {"Vec3DCell", "Vec3DCell", "Cell"},
      {"Vec3DIoCell", "Vec3DIoCell", "HCell"},
      {"Vec4DCell", "Vec4DCell", "Cell"},
      {"VirtualGate", nullptr, "HCell"},
      {"VirtualGate_Get_GateMode_Msg", "VirtualGate_Get_GateMode_Msg", "Cell"},
      {"WindowPosArg", nullptr, "Arg"},
      {"WndGx", "WndGx", "GCell"},
      {"WndGx_CreateNew_Msg", "WndGx_CreateNew_Msg", "Cell"},
      {"ec_2D3D", "ec_2D3D", "EnumICell"},
      {"ec_Cage9", "ec_Cage9", "Cell"},
      {"ec_Corn4", "ec_Corn4", "EnumICell"},
      {"ec_DUC", "ec_DUC", "EnumICell"},
      {"ec_DistUnits", "ec_DistUnits", "EnumICell"},
      {"ec_Edg4", "ec_Edg4", "EnumICell"},
      {"ec_FilesInstall", "ec_FilesInstall", "EnumICell"},
      {"ec_HV", "ec_HV", "EnumICell"},
      {"ec_LRC", "ec_LRC", "EnumICell"},
      {"ec_LayHV", "ec_LayHV", "Cell"},
      {"ec_MenuInstall", "ec_MenuInstall", "EnumICell"},
      {"ec_ScaleType", "ec_ScaleType", "EnumICell"},
      {"ec_SegFull", "ec_SegFull", "EnumICell"},
      {"ec_SingleAll", "ec_SingleAll", "EnumICell"},
      {"ec_UVStretchMode", "ec_UVStretchMode", "EnumICell"},
      {"ec_UiBoxVisibility", "ec_UiBoxVisibility", "Cell"},
      {"ec_UiComboState", "ec_UiComboState", "Cell"},
      {"ec_UiSymbol", "ec_UiSymbol", "Cell"},
      {"ec_UiTextType", "ec_UiTextType", "Cell"},
      {"fc_UiButtMode", "fc_UiButtMode", "FlagsCell"},
      {"fc_UiEditStyle", "fc_UiEditStyle", "FlagsCell"},
  };
  // Catches what the lookups below cannot: a class that is registered but has no row here. Two
  // names sharing one key would show up too, as fewer entries than rows.
  EXPECT_EQ(Cell::s_cell_table.entries, static_cast<s32>(std::size(cases)));
  // The literal guards against a class and its row disappearing together, which the comparison
  // above would accept. Adding a class means adding its row and raising this number.
  EXPECT_EQ(std::size(cases), 143u);  // every class of the system
  // Strictly ascending order also rules out duplicate rows. The order is strcmp's, by character
  // code, so capitals come before '_' and '_' before small letters: BTag precedes BoolCell, and
  // UiBox_DeleteAllChildren_Msg precedes UiBox_Delete_Msg.
  for (size_t i = 1; i < std::size(cases); ++i)
    EXPECT_LT(std::strcmp(cases[i - 1].name, cases[i].name), 0) << cases[i].name;  // the table's order
  for (const Case& c : cases) {
    const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(CellClassKey(c.name)));
    // ASSERT, because the next lines dereference the entry; a missing class therefore ends the
    // test and the rows after it are not checked.
    ASSERT_NE(entry, nullptr) << c.name;
    // Required of classes that make no cell as well: their factory must be callable and return
    // null, rather than be absent.
    ASSERT_NE(entry->second.Create, nullptr) << c.name;
    ASSERT_NE(entry->second.BaseShortKeyStat, nullptr) << c.name;
    // For Cell this expects 0; for DblParamCell it expects the key of DblCell, not that of Cell.
    EXPECT_EQ(entry->second.BaseShortKeyStat(), KeyOf(c.base)) << c.name;
    // The caller owns what a factory returns; each cell is deleted before the next row's factory
    // runs.
    std::unique_ptr<Cell> made(entry->second.Create());
    EXPECT_EQ(made != nullptr, c.made != nullptr) << c.name;
    if (made) {
      // Compared with the made column rather than the name, so the row of ChainHPick expects the
      // key of HCell.
      EXPECT_EQ(made->ShortKey(), KeyOf(c.made)) << c.name;
    }
  }
  // An unknown key must give null, otherwise the non-null checks above would prove nothing.
  EXPECT_EQ(Cell::s_cell_table.FindP(HashKeySimple(CellClassKey("NotAClass"))), nullptr);
  // Written-out keys, unlike the rows, where CellClassKey computes both the lookup and the
  // expected value. A change to that function would pass every row but fail here.
  const auto* floatCell = Cell::s_cell_table.FindP(HashKeySimple(0xE9C1212AD4C12E46ull));
  ASSERT_NE(floatCell, nullptr);
  EXPECT_EQ(floatCell->second.BaseShortKeyStat(), 0x002531B29CE02FC7ull);

  // A second call replaces every entry by an equal one.
  ASSERT_TRUE(RegisterAllCells());
  EXPECT_EQ(Cell::s_cell_table.entries, static_cast<s32>(std::size(cases)));
}

TEST(RegisterAllCells, PickClassesDeriveFromHCell) {
  RegisterAllCells();
  const u64 chain = CellClassKey("ChainHPick");
  // Two steps up: ChainHPick, HPick, HCell. The derived class is the first argument.
  EXPECT_TRUE(Cell::IsInherited(chain, HCell::kShortKey));
  EXPECT_TRUE(Cell::IsInherited(chain, CellClassKey("HPick")));
  // The same pair swapped: a base does not inherit from its derived class.
  EXPECT_FALSE(Cell::IsInherited(CellClassKey("HPick"), chain));
  // Three steps by the table above: LegacyTag, Tag, BTag, Cell.
  EXPECT_TRUE(Cell::IsInherited(LegacyTag::kShortKey, Cell::kShortKey));
  std::unique_ptr<Cell> made(Cell::CreateFromKey(chain));
  ASSERT_NE(made, nullptr);
  // The key asked for selects the factory, but the cell reports its own class, so a cell made from
  // a pick class cannot be told from any other HCell by its ShortKey.
  EXPECT_EQ(made->ShortKey(), HCell::kShortKey);
}

// Walks one chain by hand, using the base key of each entry as the next lookup key, without
// IsInherited.
TEST(RegisterAllCells, BaseChainsEndAtCell) {
  RegisterAllCells();
  // DblParamCell -> DblCell -> Cell -> 0.
  const char* chain[] = {"DblParamCell", "DblCell", "Cell"};
  u64 key = CellClassKey(chain[0]);
  // Bounded by the length of the chain, not by reaching 0, so a registry whose bases form a loop
  // cannot hang the test.
  for (size_t i = 0; i < std::size(chain); ++i) {
    ASSERT_EQ(key, CellClassKey(chain[i]));
    const auto* entry = Cell::s_cell_table.FindP(HashKeySimple(key));
    ASSERT_NE(entry, nullptr) << chain[i];
    // After the passes for DblParamCell and DblCell the key is that of Cell; the third pass leaves
    // 0, which is never looked up.
    key = entry->second.BaseShortKeyStat();
  }
  EXPECT_EQ(key, 0u);
}

}  // namespace
