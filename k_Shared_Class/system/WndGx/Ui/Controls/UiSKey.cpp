/*
 * Shows and sets a key held by other cells, with the script as translator in both directions.
 * Refresh asks CurrentKey for the key, has KeyText turn it into text and rebuilds the two meshes
 * that Draw queues. A drop runs the other way: the dropped cell's key passes through the script's
 * result into the linked cells, and the dirtied script tag makes the next Refresh read it back.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiSKey.h"

#include <memory>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScalarCells.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Synapser.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Tag.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxInput.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

namespace {

// A linked tag stands for its value; other cells for themselves.
Cell& Target(Cell& linked) {
  if (Tag* tag = CellCast<Tag>(linked))
    if (tag->value) return *tag->value;
  return linked;
}

}  // namespace

const s_TagDecl UiSKey::kTags[] = {
    DeclareTag<ScriptCell>(L"SKey_Script"),
};

Cell* UiSKey::Create() { return new UiSKey(); }

UiSKey::UiSKey() : UiBox(ec_LayHV(-1), e_UiBoxSize(e_UiBoxSize::Flexible)) { Alloc(); }

UiSKey::~UiSKey() = default;

void UiSKey::Alloc() {
  AllocTags();
  backMesh.Reset(MeshGx::MakeNew());
  textMesh.Reset(MeshGx::MakeNew());
}

void UiSKey::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiSKey::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiSKey::RefreshMinSize() { minSize = Vec2<float>(Unit(), Unit()); }

u64 UiSKey::CurrentKey() const {
  const Tag* tag = TagP(kTagScript);
  // With no link or with several there is no single key to show, so the result is 0, which KeyText
  // writes as "no cell".
  if (!tag || !tag->synapser || tag->synapser->links.count != 1) return 0;
  const SSlave<Cell>* link = tag->synapser->links.items[0];
  Cell* linked = link ? link->Get() : nullptr;
  if (!linked) return 0;
  SMaster<Cell> result = Script().ExeSM();
  Cell* r = result.Get();
  if (!r) return 0;
  // The answer is read from the script's result cell itself after it has processed the target, not
  // from what Processing returns.
  r->Processing(Target(*linked));
  const U64Cell* key = CellCast<U64Cell>(r);
  return key ? key->value : 0;
}

void UiSKey::KeyText(u64 key, DynamicString<wchar_t>& out) {
  if (key == 0) {
    out.SetString(L"no cell");
  } else {
    // The instance exists only to give its class name and is deleted at the end of this block.
    std::unique_ptr<Cell> instance(Cell::CreateFromKey(key));
    out.SetString(instance ? instance->FullKey() : L"invalid key");
  }
  out.AddString(L" (");
  out.PrintfAdd(32, L"0x%016llx", static_cast<unsigned long long>(key));
  out.AddString(L")");
}

void UiSKey::Refresh() {
  if (!dirty) return;
  // Tested before UiBox::Refresh, while the two tags still show what changed.
  if (BoxTag()->IsDirty() || TagP(kTagScript)->IsDirty()) {
    DynamicString<wchar_t> text;
    KeyText(CurrentKey(), text);
    UiRoot* r = RootDefer();
    const FltBox2& b = Box();
    const UiOptions& o = *ui_options.ObjDefer();
    if (r && backMesh) {
      const u32 c = o.faceBack;
      UiUtils::SetFlatRect(*backMesh, b, c, r->whiteMaterial.object);
    }
    FontGx* font = r ? r->textFont.object : nullptr;
    if (font && textMesh) {
      // The vertex buffer belongs to the root's font, not to this control; it is emptied so that
      // only the glyphs of this text are copied into the mesh.
      font->vertices.ReAlloc(0);
      font->Draw(static_cast<int>(b.minX), static_cast<int>(b.maxY), static_cast<int>(b.maxX),
                 static_cast<int>(b.minY), o.faceText, text.data, LRC_Centre, DUC_Centre, 0.5f);
      if (font->vertices.count > 0) {
        textMesh->SetTriangles(font->vertices.data, font->vertices.count);
        textMesh->material = font->material.object;
      }
    }
  }
  UiBox::Refresh();
}

void UiSKey::Draw() {
  UiRoot* r = RootDefer();
  if (!r || !r->drawer) return;
  if (backMesh) r->drawer->AddToList(backMesh.object, 1);
  if (textMesh) r->drawer->AddToList(textMesh.object, 1);
}

bool UiSKey::IsDropPossible(const WndEvent& e) const {
  const FltBox2& b = Box();
  return b.valid && b.minX <= e.x && e.x <= b.maxX && b.minY <= e.y && e.y <= b.maxY;
}

bool UiSKey::ProcessWndEvent(const WndEvent& e) {
  if (e.type != e_WndEventType::LeftDrop) return UiBox::ProcessWndEvent(e);
  if (!IsDropPossible(e)) return true;
  DragDropGate* gate = UiBoxInput::FindDragDropGate();
  SMaster<Cell> dropped;
  if (!gate || !gate->ReadCell(dropped, Cell::kShortKey) || !dropped.Get()) return true;
  Tag* tag = TagP(kTagScript);
  SMaster<Cell> result = Script().ExeSM();
  if (result.Get() && tag->HasLinks()) {
    U64Cell key;
    // The result cell takes in the key first, because that same cell is then the action every
    // linked cell processes.
    key.value = dropped.Get()->ShortKey();
    result.Get()->Processing(key);
    Cell& action = *result.Get();
    // Taken before the walk, since a linked cell may delete this control while processing; neither
    // the tag nor a member may be touched afterwards unless this reference still holds.
    SSlave<Cell> self(static_cast<Cell*>(this));
    const bool kept = tag->synapser->Walk([&](Cell& linked) {
      Cell& target = Target(linked);
      target.Processing(action);
      // When the link is a tag, its value did the processing, so the tag has to be marked as
      // changed separately.
      if (&target != &linked) linked.Dirty();
    });
    if (!kept || !self.Get()) return true;  // a linked cell deleted this control
  }
  tag->Dirty();
  Dirty();
  return true;
}
