/*
 * Turns an enum value into a row of push buttons and passes each press back to the enum cell. A
 * refresh with a new box builds one button per label and gives it three scripts linked to this
 * control. A press arrives at Processing as an IdxCell and ends as a write into the cell behind
 * the "ExEnum" tag. For its look, a button's state or visibility act is processed against the
 * control, asks it about one index and keeps the answer as its own bool value. The button position
 * is the enum value, so label order matters.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiEnum.h"

#include <cstdarg>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/IdxCell.h"
#include "k_Shared_Class/system/WndGx/Draw/TextAlign.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"

namespace {

// Index as int32, then the value as one byte.
bool ExportAct(const Index& index, u8 value, MemBlockWriter& writer) {
  // Written raw, so the index has the byte order of the machine.
  const s32 i = index.value;
  const u8 v = value != 0 ? 1 : 0;
  return writer.AddRaw(&i, sizeof(i)) && writer.AddRaw(&v, 1);
}

// Both fields change only when all five bytes are there.
bool ImportAct(Index& index, u8& value, MemBlockReader& reader) {
  if (reader.RemainingBytes() < 5) return false;
  // Both reads go into locals first, so a failed second read leaves the caller's index untouched
  // too.
  s32 i = 0;
  u8 v = 0;
  if (!reader.ReadNextRaw(&i, sizeof(i)) || !reader.ReadNextRaw(&v, 1)) return false;
  index.value = i;
  value = v != 0 ? 1 : 0;
  return true;
}

const UiEnum* AsEnumControl(const Cell& c) {
  return CellCast<UiEnum>(c);
}

}  // namespace

const s_TagDecl UiEnum::kTags[] = {
    DeclareTag<ScriptCell>(L"ItemIsVisible_Script"),
    DeclareExTag(L"ExEnum"),
};

Cell* UiEnum::Create() { return new UiEnum(); }

UiEnum::UiEnum() : UiBox(ec_LayHV(0), e_UiBoxSize(e_UiBoxSize::Flexible)) { AllocTags(); }

UiEnum::UiEnum(e_UiBoxSize size, Tag& enumTag, int unused, ...) : UiBox(ec_LayHV(0), size) {
  AllocTags();
  // Needs the tags made by AllocTags: without the "ExEnum" slot SetExEnum returns without linking
  // anything.
  SetExEnum(enumTag);
  va_list args;
  // The list must end with a null wide-string pointer, as nothing else stops the loop.
  va_start(args, unused);
  while (const wchar_t* label = va_arg(args, const wchar_t*)) labels.Move(new DynamicString<wchar_t>(label), 16);
  va_end(args);
}

UiEnum::~UiEnum() {
  if (ExTag* ex = ExEnum()) ex->ReleaseTag();
}

void UiEnum::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiEnum::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

ExTag* UiEnum::ExEnum() const {
  if (kTagExEnum >= tags.count) return nullptr;
  BTag* t = tags.items[kTagExEnum];
  return t && t->IsExTag() ? static_cast<ExTag*>(t) : nullptr;
}

// Walks from "ExEnum" to the tag it stands for and on to that tag's value, afresh on each call, so
// no pointer to the enum cell is kept beyond its life.
EnumICell* UiEnum::TargetEnum() const {
  ExTag* ex = ExEnum();
  Tag* target = ex ? ex->target.Get() : nullptr;
  Cell* v = target ? target->value.object : nullptr;
  return CellCast<EnumICell>(v);
}

void UiEnum::SetExEnum(Tag& tag) {
  ExTag* ex = ExEnum();
  if (!ex) return;
  if (ex->target.Get()) ex->ReleaseTag();
  ex->SetTag(tag);
}

void UiEnum::ProcessUiButtonSetBool(int index) {
  EnumICell* e = TargetEnum();
  if (!e) return;  // no target, or a value that is not an enum cell
  // A non-null TargetEnum() proves that ExEnum() and its target exist, so neither is tested again.
  ExEnum()->target.Get()->Dirty();
  *e->IntM() = index;
}

bool UiEnum::UiButtonGetState(int index) const {
  const EnumICell* e = TargetEnum();
  return e && e->Int() == index;
}

bool UiEnum::UiButtonGetVisibility(int index) const {
  // The script yields an answer cell, which then takes the index and after it the one cell linked
  // to the script tag. It must be a BoolCell for its value to count; with no link, or with two,
  // the button stays visible.
  SMaster<Cell> answer = ItemIsVisibleScript().ExeSM();
  Cell* a = answer.Get();
  const Tag* scriptTag = TagP(kTagItemIsVisible);
  if (!a || !scriptTag->synapser || scriptTag->synapser->links.count != 1) return true;
  const SSlave<Cell>* link = scriptTag->synapser->links.items[0];
  Cell* linked = link ? link->Get() : nullptr;
  if (!linked) return true;
  IntCell i;
  i.value = index;
  a->Processing(i);
  a->Processing(*linked);
  if (const BoolCell* b = CellCast<BoolCell>(a)) return b->value != 0;
  return true;
}

SSlave<Cell> UiEnum::Processing(const Cell& action) {
  if (const IdxCell* pick = CellCast<IdxCell>(action)) {
    ProcessUiButtonSetBool(pick->value.value);
    return SSlave<Cell>();
  }
  return UiBox::Processing(action);
}

// Counted from the labels, so the size is right before any button exists: four labels ask for 4 x
// Unit() by Unit().
void UiEnum::RefreshMinSize() { minSize = Vec2<float>(static_cast<float>(labels.count) * Unit(), Unit()); }

void UiEnum::Refresh() {
  // A dirty "Box" may hold the same rectangle as before; the buttons are then kept instead of
  // being replaced.
  if (dirty && BoxTag()->IsDirty() && !IsBuiltFor(Box())) {
    builtBox = Box();
    RebuildButtons();
  }
  UiBox::Refresh();
}

bool UiEnum::IsBuiltFor(const FltBox2& b) const {
  return children.count == labels.count && builtBox.valid == b.valid && builtBox.minX == b.minX &&
         builtBox.minY == b.minY && builtBox.maxX == b.maxX && builtBox.maxY == b.maxY;
}

void UiEnum::RebuildButtons() {
  // The buttons' own size limits and hover changes ask the boxes above for a new layout,
  // which hands this box the same rectangle again: that does not rebuild them.
  while (children.count > 0) DisconnectChild(children.items[children.count - 1]);
  for (s32 i = 0; i < labels.count; ++i) {
    const DynamicString<wchar_t>* label = labels.items[i];
    const wchar_t* title = label ? label->TextOrEmpty() : L"";
    UiButton* b = Adopt(new UiButton(title, e_UiBoxSize(e_UiBoxSize::Flexible), fc_UiButtMode(0), ec_LRC(LRC_Centre),
                                     ec_DUC(DUC_Centre)));
    // A missing button leaves fewer children than labels, so IsBuiltFor fails and the next refresh
    // with a dirty "Box" tries again.
    if (!b) continue;
    IdxCell pick;
    pick.value.value = i;
    const UiEnum_Button_State_Act state(i, false);
    const UiEnum_Button_Visibility_Act visibility(i, false);
    const struct {
      s32 tag;
      const Cell* item;
    } scripts[] = {
        {UiButton::kTagButtonDown, &pick},
        {UiButton::kTagIsDown, &state},
        {UiButton::kTagIsVisible, &visibility},
    };
    // The item says what to do and the link says to whom, so both go on the same tag. For i = 2
    // the press script holds IdxCell 2, which ends in ProcessUiButtonSetBool(2).
    for (const auto& s : scripts) {
      Tag* tag = b->TagP(s.tag);
      tag->Dirty();
      b->Script(s.tag).AddItem(*s.item);
      Synapser& links = tag->SynapserM();
      links.DropDeadLinks();
      links.Link(*this);
    }
  }
}

// ---- question acts ----

Cell* UiEnum_Button_State_Act::Create() { return new UiEnum_Button_State_Act(); }

// The answer stays in this act's value and the returned slave is empty. With index 2 and an enum
// value of 2, value becomes 1.
SSlave<Cell> UiEnum_Button_State_Act::Processing(const Cell& c) {
  if (const UiEnum* control = AsEnumControl(c)) {
    value = control->UiButtonGetState(index.value) ? 1 : 0;
    return SSlave<Cell>();
  }
  return BoolCell::Processing(c);
}

// BoolCell's own import is not called, so the five bytes are the whole payload.
bool UiEnum_Button_State_Act::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  return ImportAct(index, value, reader);
}

bool UiEnum_Button_State_Act::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  return ExportAct(index, value, writer);
}

Cell* UiEnum_Button_Visibility_Act::Create() { return new UiEnum_Button_Visibility_Act(); }

SSlave<Cell> UiEnum_Button_Visibility_Act::Processing(const Cell& c) {
  if (const UiEnum* control = AsEnumControl(c)) {
    value = control->UiButtonGetVisibility(index.value) ? 1 : 0;
    return SSlave<Cell>();
  }
  return BoolCell::Processing(c);
}

bool UiEnum_Button_Visibility_Act::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  return ImportAct(index, value, reader);
}

bool UiEnum_Button_Visibility_Act::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  return ExportAct(index, value, writer);
}
