/*
 * Gathers the cell classes of one or more libraries and enters them into the cell registry.
 * Listing functions such as AddCellsClasses fill a temporary CellClassList with names, keys,
 * factories and base-key functions. Register then sorts the entries by name and passes them to
 * Cell::RegisterClass, so the order of the lines in a listing function has no effect on the
 * registry. Stored data refers to a class by its key, which is why a few entries pair a key with
 * another class's factory.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"

#include <algorithm>
#include <cstring>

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
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/VirtualGate.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/TagPathCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Debug.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumCells.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"
#include "k_Shared_Class/_KTL_/EnumFlag/FlagsCell.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdCell.h"
#include "k_Shared_Class/_KTL_/StdTmpl/StdHCell.h"

// The assertion ties the key to the spelling of the name, so renaming only one of the two trips
// it. The name is kept as a pointer and not copied, so it must outlive the list, as a string
// literal does.
void CellClassList::Add(const char* name, u64 key, Cell* (*create)(), u64 (*baseShortKeyStat)()) {
  VORNA_ASSERT(CellClassKey(name) == key);
  entries.push_back(Entry{name, key, create, baseShortKeyStat});
}

bool CellClassList::Register() const {
  // Sorting pointers leaves `entries` as it was, so this method can be const. The pointers stay
  // valid because nothing is added to the vector while they are in use.
  std::vector<const Entry*> ordered;
  ordered.reserve(entries.size());
  for (const Entry& e : entries) ordered.push_back(&e);
  std::sort(ordered.begin(), ordered.end(),
            [](const Entry* a, const Entry* b) { return std::strcmp(a->name, b->name) < 0; });
  bool answer = true;
  // The loop goes on after a false answer, so later classes are still entered.
  for (const Entry* e : ordered) answer = Cell::RegisterClass(e->key, e->create, e->baseShortKeyStat);
  return answer;
}

// Every adder fills the same list before Register runs once. One list per library would sort each
// library only within itself, and the overall order would then follow the order of the adders.
bool RegisterCellClasses(std::initializer_list<CellClassAdder> adders) {
  CellClassList list;
  for (CellClassAdder add : adders) add(list);
  return list.Register();
}

namespace {
// Pick classes have no code of their own: stored data naming them loads as plain HCells.
constexpr u64 kHPickKey = CellClassKey("HPick");
// No C++ class declares these keys, so they are computed from the names. The same spelling must be
// used in the matching Add call below.
constexpr u64 kChainHPickKey = CellClassKey("ChainHPick");
constexpr u64 kPosHPickKey = CellClassKey("PosHPick");

// Add wants the base key as a function. Together these two give the chain ChainHPick or PosHPick,
// then HPick, then HCell.
u64 HPickBase() { return HCell::kShortKey; }
u64 PickBase() { return kHPickKey; }
}  // namespace

// Register compares names byte by byte, so capitals come before small letters: BTag precedes
// BoolCell because T (84) is below o (111), and the ec_ names follow all the others. A new class
// can therefore be added on any line, but its string must match the name its kShortKey was made
// from.
void AddCellsClasses(CellClassList& list) {
  list.Add<AngleCell>("AngleCell");
  list.Add<BTag>("BTag");
  list.Add<BoolCell>("BoolCell");
  list.Add<CSysDCell>("CSysDCell");
  list.Add<Cell>("Cell");
  // Sorted by name, this entry reaches the registry before HPick, its base.
  list.Add("ChainHPick", kChainHPickKey, &HCell::Create, &PickBase);
  list.Add<ContCell>("ContCell");
  list.Add<ContVec2DCell>("ContVec2DCell");
  list.Add<ContVec2FCell>("ContVec2FCell");
  list.Add<ContVec3DCell>("ContVec3DCell");
  list.Add<ContVec4DCell>("ContVec4DCell");
  list.Add<DADCell>("DADCell");
  list.Add<DAV3DCell>("DAV3DCell");
  list.Add<DblBox>("DblBox");
  list.Add<DblBox2>("DblBox2");
  list.Add<DblCell>("DblCell");
  list.Add<DblParamCell>("DblParamCell");
  list.Add<DistCell>("DistCell");
  list.Add<EnumICell>("EnumICell");
  list.Add<ExTag>("ExTag");
  list.Add<FlagsCell>("FlagsCell");
  list.Add<FloatCell>("FloatCell");
  list.Add<FltBox>("FltBox");
  list.Add<FltBox2>("FltBox2");
  list.Add<FltParamCell>("FltParamCell");
  list.Add<GCell>("GCell");
  list.Add<GateKey>("GateKey");
  list.Add<HCell>("HCell");
  list.Add<HCell_AddChild_Act>("HCell_AddChild_Act");
  list.Add<HCell_Replace_Act>("HCell_Replace_Act");
  // HCell's factory serves this key, so the object made is whatever HCell::Create returns, while
  // the registered base key is HCell's.
  list.Add("HPick", kHPickKey, &HCell::Create, &HPickBase);
  list.Add<IdxCell>("IdxCell");
  list.Add<IntBox>("IntBox");
  list.Add<IntBox2>("IntBox2");
  list.Add<IntCell>("IntCell");
  list.Add<IntParamCell>("IntParamCell");
  // The key and base key are LegacyTag's but the factory is Tag's, so data stored under the
  // LegacyTag key is made by Tag::Create.
  list.Add("LegacyTag", LegacyTag::kShortKey, &Tag::Create, &LegacyTag::BaseShortKeyStat);
  list.Add<PathCell>("PathCell");
  list.Add<PolysCell>("PolysCell");
  list.Add("PosHPick", kPosHPickKey, &HCell::Create, &PickBase);
  list.Add<RayDCell>("RayDCell");
  list.Add<ScriptCell>("ScriptCell");
  list.Add<StdCell>("StdCell");
  list.Add<StdHCell>("StdHCell");
  list.Add<StringCell>("StringCell");
  list.Add<StringCellContCell>("StringCellContCell");
  list.Add<StringContCell>("StringContCell");
  list.Add<Tag>("Tag");
  list.Add<TagPathCell>("TagPathCell");
  list.Add<U64Cell>("U64Cell");
  list.Add<UVMapsCell>("UVMapsCell");
  list.Add<UnitsData>("UnitsData");
  list.Add<Vec2DCell>("Vec2DCell");
  list.Add<Vec2FCell>("Vec2FCell");
  list.Add<Vec2ICell>("Vec2ICell");
  list.Add<Vec3DCell>("Vec3DCell");
  list.Add<Vec3DIoCell>("Vec3DIoCell");
  list.Add<Vec4DCell>("Vec4DCell");
  list.Add<VirtualGate>("VirtualGate");
  list.Add<VirtualGate_Get_GateMode_Msg>("VirtualGate_Get_GateMode_Msg");
  list.Add<ec_2D3D>("ec_2D3D");
  list.Add<ec_Cage9>("ec_Cage9");
  list.Add<ec_Corn4>("ec_Corn4");
  list.Add<ec_DUC>("ec_DUC");
  list.Add<ec_DistUnits>("ec_DistUnits");
  list.Add<ec_Edg4>("ec_Edg4");
  list.Add<ec_HV>("ec_HV");
  list.Add<ec_LRC>("ec_LRC");
  list.Add<ec_LayHV>("ec_LayHV");
  list.Add<ec_ScaleType>("ec_ScaleType");
  list.Add<ec_SegFull>("ec_SegFull");
  list.Add<ec_SingleAll>("ec_SingleAll");
  list.Add<ec_UVStretchMode>("ec_UVStretchMode");
}
