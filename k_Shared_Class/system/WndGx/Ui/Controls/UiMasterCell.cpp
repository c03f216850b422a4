/*
 * Builds a browsable list of the registered cell classes. GenerateCellList puts the general
 * buttons and a scrolled list into a box, has GenerateBundle add a bundle per class, sorts the
 * bundles by name and then links the expand and collapse buttons to their tag lists.
 * GenerateBundle creates a trial instance of the class, reads its name and tags, and builds drag
 * buttons and one row per tag from them. The master cell is the first child of each bundle and is
 * itself inert: it draws nothing, handles no events and asks for no minimum size.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiMasterCell.h"

#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/StringCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCellActions.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/_KTL_/EnumFlag/EnumICell.h"
#include "k_Shared_Class/system/WndGx/Draw/TextAlign.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEdit.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEnum.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSKey.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"

namespace {

constexpr u64 kDistCellKey = CellClassKey("DistCell");

UiButton* CentredButton(const wchar_t* title, s32 size) {
  return new UiButton(title, e_UiBoxSize(size), fc_UiButtMode(0), ec_LRC(LRC_Centre), ec_DUC(DUC_Centre));
}

UiText* LeftText(const wchar_t* text) {
  return new UiText(text, e_UiBoxSize(e_UiBoxSize::Flexible), ec_LRC(LRC_Left), ec_DUC(DUC_Centre), false);
}

// The editor control shown for a tag whose value has class `key` (0: no value of its own);
// null when the registry cannot make it.
UiBox* MakeEditor(u64 key) {
  u64 control = 0;
  switch (key) {
    case FloatCell::kShortKey:
    case DblCell::kShortKey:
    case kDistCellKey:
    case IntCell::kShortKey:
    case StringCell::kShortKey:
    case IdxCell::kShortKey: control = UiEdit::kShortKey; break;
    case BoolCell::kShortKey: control = UiButton::kShortKey; break;
    case U64Cell::kShortKey: control = UiSKey::kShortKey; break;
    default:
      // Enum classes have keys of their own, so they are recognised by their base class and not by
      // a case.
      if (key != 0 && Cell::IsInherited(key, EnumICell::kShortKey)) control = UiEnum::kShortKey;
      break;
  }
  // Also the result for a tag without a value, whose key is 0.
  if (control == 0) return LeftText(L"-undefined control-");
  Cell* made = Cell::CreateFromKey(control, UiBox::kShortKey);
  if (!made) return nullptr;
  // This cast is unchecked, so a control key added to the switch must name a class derived from
  // UiBox.
  UiBox* box = static_cast<UiBox*>(made);
  if (control == UiButton::kShortKey) static_cast<UiButton*>(box)->Flags() = fc_UiButtMode::kShowState | fc_UiButtMode::kToggle;
  return box;
}

// ASCII letters compared as small letters.
int CompareNoCase(const DynamicString<wchar_t>& a, const DynamicString<wchar_t>& b) {
  const wchar_t* p = a.TextOrEmpty();
  const wchar_t* q = b.TextOrEmpty();
  for (;; ++p, ++q) {
    wchar_t c = *p, d = *q;
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (d >= L'A' && d <= L'Z') d = static_cast<wchar_t>(d - L'A' + L'a');
    // The closing 0 is compared too, so "Cell" sorts before "CellList", and the loop cannot pass
    // the end of the shorter text.
    if (c != d) return c < d ? -1 : 1;
    if (c == 0) return 0;
  }
}

}  // namespace

Cell* UiMasterCell::Create() { return new UiMasterCell(); }

UiMasterCell::UiMasterCell() : UiBox(ec_LayHV(-1), e_UiBoxSize(e_UiBoxSize::Line)) {}

UiMasterCell::~UiMasterCell() = default;

void UiMasterCell::Refresh() {
  if (!dirty) return;
  // Cleared before the loops, so a mark set while tags or children refresh survives for the next
  // pass.
  dirty = false;
  for (s32 i = 0; i < tags.count; ++i)
    if (BTag* t = tags.items[i]) t->Refresh();
  for (s32 i = 0; i < children.count; ++i)
    if (HCell* c = children.items[i]) c->Refresh();
}

SSlave<Cell> UiMasterCell::Processing(const Cell& /*action*/) { return SSlave<Cell>(); }

bool UiMasterCell::IsProcess(u64 /*key*/) const { return false; }

bool UiMasterCell::IsConnectable(u64 key) const { return Cell::IsInherited(key, HCell::kShortKey); }

void UiMasterCell::RefreshLayout() {}

void UiMasterCell::RefreshMinSize() {
  minSize = Vec2<float>(0, 0);
  FltParamCell& p = Layout();
  if (p.allowed.count > 0) p.allowed.data[0] = 0;
}

void UiMasterCell::Draw() {}

bool UiMasterCell::ProcessWndEvent(const WndEvent& /*e*/) { return false; }

bool UiMasterCell::IsDropPossible(const WndEvent& /*e*/) const { return false; }

SSlave<HCell> UiMasterCell::GenerateBundle(UiBox& parent, u64 key, e_UiBoxSize size) {
  if (Cell::IsInherited(key, GCell::kShortKey)) return SSlave<HCell>();
  // Lives only for this call and is never shown; it is there to be asked for the class name and
  // the tags.
  std::unique_ptr<Cell> instance(Cell::CreateFromKey(key));
  if (!instance) return SSlave<HCell>();
  const wchar_t* name = instance->FullKey();

  UiBox* bundle = parent.Adopt(new UiBox(ec_LayHV(1), size));
  if (!bundle) return SSlave<HCell>();
  // GenerateCellList sorts by this title and empties it afterwards.
  bundle->BoxTitle().SetString(name);
  // The order of children is fixed: master, header, then the tag list if there is one.
  // GenerateCellList finds the list as child 2.
  UiMasterCell* master = bundle->Adopt(new UiMasterCell());

  UiBox* header = bundle->Adopt(new UiBox(ec_LayHV(0), e_UiBoxSize(e_UiBoxSize::Line)));
  UiBox* nameBox = header->Adopt(new UiBox(ec_LayHV(0), e_UiBoxSize(e_UiBoxSize::Flexible)));
  nameBox->Adopt(LeftText(name));
  DynamicString<wchar_t> processTitle(L"Process ");
  processTitle.AddString(name);
  if (UiButton* process = header->Adopt(CentredButton(processTitle.data, e_UiBoxSize::Flexible))) {
    // A drag from this button carries the class key itself, while the next two carry an act and
    // are linked to the bundle it works with.
    U64Cell carried;
    carried.value = key;
    process->Script(UiButton::kTagStartDrag).AddItem(carried);
  }
  if (UiButton* replace = header->Adopt(CentredButton(L"Replace with bundle", e_UiBoxSize::Flexible))) {
    replace->Script(UiButton::kTagStartDrag).AddItem(HCell_Replace_Act::kShortKey);
    replace->TagP(UiButton::kTagStartDrag)->SynapserM().Link(*bundle);
  }
  if (UiButton* add = header->Adopt(CentredButton(L"Add bundle to children", e_UiBoxSize::Flexible))) {
    add->Script(UiButton::kTagStartDrag).AddItem(HCell_AddChild_Act::kShortKey);
    add->TagP(UiButton::kTagStartDrag)->SynapserM().Link(*bundle);
  }

  const HCell* h = HCell::AsHCell(instance.get());
  if (h && h->tags.count > 0) {
    // The tag list, directly or in a scroll view of twenty lines.
    UiBox* list = new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
    UiBox* shown = nullptr;
    // A short list goes straight into the bundle; from kScrolledTagCount tags on, it goes into a
    // scroll view of fixed height.
    if (h->tags.count < kScrolledTagCount) {
      shown = bundle->Adopt(list);
    } else {
      UiScrollView::CreateWithControls(e_UiBoxSize::Fixed(20 * (Unit() + GapSize())), bundle, list);
      // A parent is the sign that the scroll view was built and took the list over; without one
      // the list still belongs to this method.
      if (list->ParentHCell()) {
        // The scroll view, not the list inside it, so that the toggle is linked to the whole area.
        // The rows below still go into `list`.
        shown = UiBox::AsBox(bundle->children.items[bundle->children.count - 1]);
      } else {
        delete list;  // refused: still ours
        list = nullptr;
      }
    }
    if (shown) {
      UiButton* toggle = nameBox->Adopt(CentredButton(L"", e_UiBoxSize::Line));
      if (toggle) {
        toggle->Symbol() = ec_UiSymbol::kDownTriangle;
        toggle->TagP(UiButton::kTagButtonDown)->SynapserM().Link(*shown);
      }
      for (s32 i = 0; i < h->tags.count; ++i) {
        const BTag* t = h->tags.items[i];
        UiBox* row = list->Adopt(new UiBox(ec_LayHV(0), e_UiBoxSize(e_UiBoxSize::Line)));
        if (!row) continue;
        row->Adopt(LeftText(t ? t->NameC() : L""));
        const Tag* tag = h->TagP(i);
        // The editor is chosen by the class of the value alone; neither the value nor the tag is
        // passed on to it.
        const u64 valueKey = tag && tag->value ? tag->value->ShortKey() : 0;
        if (UiBox* editor = MakeEditor(valueKey)) row->Adopt(editor);
      }
    }
  }
  return master ? SSlave<HCell>(master) : SSlave<HCell>();
}

void UiMasterCell::GenerateCellList(UiBox& box) {
  if (UiButton* window = box.Adopt(CentredButton(L"Drag to create new Window", e_UiBoxSize::Line)))
    window->Script(UiButton::kTagStartDrag).AddItem(WndGx_CreateNew_Msg::kShortKey);

  // Kept for the end of the method: the scripts are set now, but the tag lists to link do not
  // exist yet.
  UiButton* expand = nullptr;
  UiButton* collapse = nullptr;
  if (UiBox* row = box.Adopt(new UiBox(ec_LayHV(0), e_UiBoxSize(e_UiBoxSize::Line)))) {
    expand = row->Adopt(CentredButton(L"Expand all", e_UiBoxSize::Flexible));
    collapse = row->Adopt(CentredButton(L"Collapse all", e_UiBoxSize::Flexible));
    if (expand) expand->Script(UiButton::kTagButtonDown).AddItem(UiBox_Visibility(1));
    if (collapse) collapse->Script(UiButton::kTagButtonDown).AddItem(UiBox_Visibility(0));
  }

  UiBox* list = new UiBox(ec_LayHV(1), e_UiBoxSize(e_UiBoxSize::Flexible));
  UiScrollView::CreateWithControls(e_UiBoxSize::GreedyMin(3 * Unit()), &box, list);
  if (!list->ParentHCell()) {
    delete list;  // refused: still ours
    return;
  }

  const auto& table = Cell::s_cell_table.table;
  for (s32 i = 0; i < table.count; ++i)
    if (const auto* entry = table.items[i])
      GenerateBundle(*list, entry->first.value, e_UiBoxSize(e_UiBoxSize::Flexible));

  // Selection sort on the child array itself. Only pointers change places, so parents and
  // ownership stay as they are, and the casts hold because every child here is a bundle.
  HCell** items = list->children.items;
  const s32 n = list->children.count;
  for (s32 i = 0; i + 1 < n; ++i) {
    s32 best = i;
    for (s32 j = i + 1; j < n; ++j)
      if (CompareNoCase(static_cast<UiBox*>(items[j])->BoxTitle(), static_cast<UiBox*>(items[best])->BoxTitle()) < 0)
        best = j;
    if (best != i) {
      HCell* t = items[i];
      items[i] = items[best];
      items[best] = t;
    }
  }

  for (s32 i = 0; i < n; ++i) {
    UiBox* bundle = static_cast<UiBox*>(items[i]);
    // Three children mean that the class has a tag list, plain or scrolled; a class without tags
    // stops at two and has nothing to expand.
    if (bundle->children.count == 3) {
      HCell* tagList = bundle->children.items[2];
      if (expand) expand->TagP(UiButton::kTagButtonDown)->SynapserM().Link(*tagList);
      if (collapse) collapse->TagP(UiButton::kTagButtonDown)->SynapserM().Link(*tagList);
    }
    // The title has served as the sort key and is emptied only now that the order is settled.
    bundle->BoxTitle().SetString(L"");
  }
  // The swaps above told nobody about the new order, so the list has to ask for a layout itself.
  list->DirtyBox();
}
