/*
 * Turns pointer events into script runs and a small state number, and turns that state into meshes
 * the root's drawer can queue. ProcessWndEvent picks the next state by mode and calls PressButton
 * or StartDragButton on the way; Refresh rebuilds the meshes whose tags are dirty, in the colours
 * of the state, and Draw only queues them. What counts as down is not stored here but asked of a
 * linked cell through IsDown, so the state is just what was last shown. Scripts can delete the
 * button, which is why code after a press checks that it still lives.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxInput.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

Cell* fc_UiButtMode::Create() { return new fc_UiButtMode(); }

Cell* ec_UiSymbol::Create() { return new ec_UiSymbol(); }

// The position in this table is the tag index less kTagsBegin: "Title" is kTagTitle (5) and
// "IsVisible_Script" kTagIsVisible (14). The accessors cast a tag's value by index without
// checking its type, so the order, the kTag constants and kTagCount must change together.
const s_TagDecl UiButton::kTags[] = {
    DeclareTag<StringCell>(L"Title"),
    DeclareTag<ec_LRC>(L"TitleAlignX"),
    DeclareTag<ec_DUC>(L"TitleAlignY"),
    DeclareTag<ec_UiSymbol>(L"Symbol"),
    DeclareTag<fc_UiButtMode>(L"Flags"),
    DeclareTag<ScriptCell>(L"ButtonDown_Script"),
    DeclareTag<ScriptCell>(L"ButtonUp_Script"),
    DeclareTag<ScriptCell>(L"StartDrag_Script"),
    DeclareTag<ScriptCell>(L"IsDown_Script"),
    DeclareTag<ScriptCell>(L"IsVisible_Script"),
};

Cell* UiButton::Create() { return new UiButton(); }

UiButton::UiButton() {
  // Must come before Alloc, which writes through accessors that dereference the tags' values.
  AllocTags();
  Alloc(L"", fc_UiButtMode(0), ec_LRC(LRC_Centre), ec_DUC(DUC_Centre));
}

UiButton::UiButton(const wchar_t* title, e_UiBoxSize size, fc_UiButtMode mode, ec_LRC alignX, ec_DUC alignY)
    : UiBox(ec_LayHV(0), size) {
  AllocTags();
  Alloc(title, mode, alignX, alignY);
}

UiButton::~UiButton() = default;

void UiButton::Alloc(const wchar_t* title, fc_UiButtMode mode, ec_LRC alignX, ec_DUC alignY) {
  Title().SetString(title ? title : L"");
  TitleAlignX() = alignX.value;
  TitleAlignY() = alignY.value;
  Symbol() = ec_UiSymbol::kNone;
  Flags() = mode.value;
  backMesh.Reset(MeshGx::MakeNew());
  textMesh.Reset(MeshGx::MakeNew());
  symbolMesh.Reset(MeshGx::MakeNew());
  state = kIdle;
}

void UiButton::AllocTags() {
  // The box's tags go first, because this level begins at the index where they end.
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiButton::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

bool UiButton::IsProcess(u64 /*key*/) const { return false; }

void UiButton::RefreshMinSize() { minSize = Vec2<float>(Unit(), Unit()); }

// ---- scripts ----

Cell* UiButton::SoleLink(s32 tagIndex) const {
  const Tag* tag = TagP(tagIndex);
  if (!tag || !tag->synapser || tag->synapser->links.count != 1) return nullptr;
  const SSlave<Cell>* link = tag->synapser->links.items[0];
  return link ? link->Get() : nullptr;
}

// The question cell is both the query and the reply: processing it against the target leaves the
// answer in its own value, and the SMaster keeps it alive until that is read. The return value
// tells "no" from "not asked", which Refresh needs to leave the state alone when there is nobody
// to ask.
bool UiButton::Ask(s32 tagIndex, bool& answer) const {
  answer = false;
  Cell* target = SoleLink(tagIndex);
  if (!target) return false;
  SMaster<Cell> question = Script(tagIndex).ExeSM();
  Cell* q = question.Get();
  if (!q) return false;
  q->Processing(*target);
  if (const BoolCell* b = CellCast<BoolCell>(q)) answer = b->value != 0;
  return true;
}

bool UiButton::IsDown() const {
  bool answer = false;
  Ask(kTagIsDown, answer);
  return answer;
}

ec_UiBoxVisibility UiButton::CalculateVisibility() const {
  // Without a sole live link the "Visible" tag decides alone. With one, a script that yields
  // nothing counts as false and collapses the button, while true still gives only what "Visible"
  // holds.
  if (!SoleLink(kTagIsVisible)) return ec_UiBoxVisibility(Visible());
  bool answer = false;
  Ask(kTagIsVisible, answer);
  return ec_UiBoxVisibility(answer ? Visible() : ec_UiBoxVisibility::kCollapsed);
}

void UiButton::PressButton(bool down) {
  Tag* tag = TagP(down ? kTagButtonDown : kTagButtonUp);
  // Tested before the script is evaluated, so a script on an unlinked tag never runs.
  if (!tag || !tag->HasLinks()) return;
  SMaster<Cell> product = Script(down ? kTagButtonDown : kTagButtonUp).ExeSM();
  // The last step on purpose: the linked cells may delete this button, so no member may be used
  // after it.
  if (product.Get()) tag->synapser->ProcessAction(*product.Get());
}

void UiButton::StartDragButton() {
  SMaster<Cell> carried = Script(kTagStartDrag).ExeSM();
  Cell* c = carried.Get();
  if (!c) return;
  // A linked cell is optional here; when there is one, the carried cell is processed against it
  // before it goes into the gate.
  if (Cell* target = SoleLink(kTagStartDrag)) c->Processing(*target);
  if (UiRoot* r = RootDefer()) r->SetCursorText(Title());
  if (DragDropGate* gate = UiBoxInput::FindDragDropGate()) gate->WriteCell(*c);
}

void UiButton::ProcessTime(float /*frameTime*/) {
  if (!IsShown()) {
    LinkTimer(false);
    return;
  }
  if (HasFlag(fc_UiButtMode::kHoverRepeat) && (state == kShownDown || state == kHeld)) PressButton(true);
}

SSlave<Cell> UiButton::Processing(const Cell& action) {
  if (const UiBox_Process_TimeDelta_Act* tick = CellCast<UiBox_Process_TimeDelta_Act>(action)) {
    ProcessTime(tick->value);
    return SSlave<Cell>();
  }
  return UiBox::Processing(action);
}

// ---- input ----

bool UiButton::IsInside(const WndEvent& e) const {
  const FltBox2& b = Box();
  // Both ends are inclusive: a box from 10 to 30 takes x from 10 to 29, so a neighbour that starts
  // at 30 does not share a pixel with it.
  return b.minX <= e.x && e.x <= b.maxX - 1 && b.minY <= e.y && e.y <= b.maxY - 1;
}

bool UiButton::ProcessWndEvent(const WndEvent& e) {
  // Every event reaches every control: a button that has seen no LeftDown was made after the
  // first press of a double click (by a panel switch), so the second press and its release
  // belong to the control it replaced.
  if (e.type == e_WndEventType::LeftDown) sawLeftDown = true;
  if (e.type == e_WndEventType::DoubleClick && !sawLeftDown) return true;
  if (!Box().valid || CalculateVisibility().value != ec_UiBoxVisibility::kVisible) {
    // Hidden: as if the pointer had left; it no longer repeats.
    LinkTimer(false);
    const bool hoverRepeat = HasFlag(fc_UiButtMode::kHoverRepeat);
    // Only a state with the pointer bit, or a busy hover-repeat button, has something to drop. A
    // held toggle (3) goes to 2 if IsDown answers true and to 0 if not.
    if ((state & 1) != 0 || (hoverRepeat && state != kIdle)) {
      const s32 rest = hoverRepeat ? kIdle : 2 * (IsDown() ? 1 : 0);
      if (rest != state) {
        state = rest;
        DirtyBox();
      }
    }
    return false;
  }
  const bool isDown = IsDown();
  const bool inside = IsInside(e);
  // Packs the two bits of the state: down with the pointer inside is 2 + 1 = 3 (kHeld), up with
  // the pointer inside is 1 (kHover).
  const s32 hovered = 2 * (isDown ? 1 : 0) + (inside ? 1 : 0);
  s32 next = state;
  // A script may delete the button (a panel switch); nothing touches it afterwards.
  SSlave<Cell> self(static_cast<Cell*>(this));
  // Gives false when the script destroyed this button; the caller must then return at once, before
  // the write to state at the end.
  auto press = [&](bool down) {
    PressButton(down);
    return self.Get() != nullptr;
  };
  if (HasFlag(fc_UiButtMode::kHoverRepeat)) {
    bool handled = true, pressed = false;
    if (e.type == e_WndEventType::Move && !inside) {
      LinkTimer(false);
      next = kIdle;
    } else if (e.type == e_WndEventType::Move) {
      LinkTimer(true);
      next = kHeld;
      pressed = true;
    } else if (e.type == e_WndEventType::Leave) {
      LinkTimer(false);
      next = kIdle;
    } else {
      handled = false;
    }
    // Runs a script only when the wanted state differs from the answer of IsDown. Without an
    // IsDown link that answer is false, so each Move inside presses again, and leaving runs no
    // "ButtonUp_Script".
    if (handled && pressed != isDown && !press(pressed)) return true;
  } else if (HasFlag(fc_UiButtMode::kToggle)) {
    switch (e.type) {
      case e_WndEventType::LeftDown:
      case e_WndEventType::DoubleClick:
        if (!inside) break;
        next = kHeld;
        // The script is chosen at the press, and the release runs none: a button that is down gets
        // "ButtonUp_Script" here, shows kHeld meanwhile, and falls to kHover at LeftUp if IsDown
        // then answers false.
        if (!press(!isDown)) return true;
        break;
      case e_WndEventType::LeftUp:
      case e_WndEventType::Move: next = hovered; break;
      case e_WndEventType::Leave: next = 2 * (isDown ? 1 : 0); break;
      default: break;
    }
  } else {
    switch (e.type) {
      case e_WndEventType::LeftDown:
      case e_WndEventType::DoubleClick:
        if (!inside) break;
        next = kHeld;
        if (!press(true)) return true;
        break;
      case e_WndEventType::LeftUp:
      case e_WndEventType::LeftDrop:
        // The pointer's position is not tested: a press that is still held is released even when
        // the pointer has moved off the button.
        if (state == kHeld && !press(false)) return true;
        next = hovered;
        break;
      case e_WndEventType::Move: next = hovered; break;
      case e_WndEventType::LeftDragStart:
        if (state == kHeld) StartDragButton();
        break;
      case e_WndEventType::Leave: next = 2 * (isDown ? 1 : 0); break;
      default: break;
    }
  }
  // The box is dirtied only on a real change, so moves within the button cause no rebuild.
  if (next != state) {
    state = next;
    DirtyBox();
  }
  return true;
}

// ---- refresh and drawing ----

Vec2<u32> UiButton::Colours() const {
  const UiOptions& o = *ui_options.ObjDefer();
  Vec2<u32> face(o.faceBack, o.faceText);
  // Clears the top byte and keeps the colour: 0xFF404040 becomes 0x00404040. The hover amounts are
  // then added to that.
  if (HasFlag(fc_UiButtMode::kFlat)) face.x &= 0x00FFFFFF;
  const Vec2<u32> down(o.downBack, o.downText);
  const Vec2<u32> hover(o.hoverBackAdd, o.hoverTextAdd);
  Vec2<u32> out = face;
  if (state == kHover)
    UiUtils::ClrAdd(out, face, hover);
  else if (state == kHeld)
    UiUtils::ClrAdd(out, down, hover);
  else if (state == kShownDown)
    out = down;
  return out;
}

void UiButton::Refresh() {
  if (!dirty) return;
  Tag* isDownTag = TagP(kTagIsDown);
  const bool isDownDirty = isDownTag->IsDirty();
  if (isDownDirty) {
    bool answer = false;
    if (Ask(kTagIsDown, answer)) {
      // Only the two states without the pointer bit follow the answer here; the others are left to
      // the next pointer event. This must precede Colours, which reads the state.
      if (answer && state == kIdle) state = kShownDown;
      if (!answer && state == kShownDown) state = kIdle;
    }
  }
  const Vec2<u32> colours = Colours();
  if (TagP(kTagFlags)->IsDirty() && HasFlag(fc_UiButtMode::kShowState)) {
    // Marked dirty before the title block below, so that the new text gets its glyphs in this same
    // refresh.
    TagP(kTagTitle)->Dirty();
    Title().SetString(state == kShownDown || state == kHeld ? L"TRUE" : L"FALSE");
  }
  UiRoot* r = RootDefer();
  const FltBox2& b = Box();
  if (BoxTag()->IsDirty() || isDownDirty) {
    if (r && backMesh) {
      UiUtils::SetFlatRect(*backMesh, b, colours.x, r->whiteMaterial.object);
    }
    // Title and symbol are placed by the box, and the title's colour follows the state, so both
    // are rebuilt with the background.
    TagP(kTagTitle)->Dirty();
    TagP(kTagSymbol)->Dirty();
  }
  if (TagP(kTagTitle)->IsDirty() && r && textMesh) {
    FontGx* font = r->textFont.object;
    if (font) {
      // The font belongs to the root and gathers glyphs in its own array; without emptying it,
      // earlier text would end up in this mesh.
      font->vertices.ReAlloc(0);
      const DynamicString<wchar_t>& title = Title();
      font->Draw(static_cast<int>(b.minX), static_cast<int>(b.maxY), static_cast<int>(b.maxX),
                 static_cast<int>(b.minY), colours.y, title.TextOrEmpty(),
                 static_cast<e_LRC>(TitleAlignX()), static_cast<e_DUC>(TitleAlignY()), 0.5f);
    }
    if (font && font->vertices.count > 0) {
      textMesh->SetTriangles(font->vertices.data, font->vertices.count);
      textMesh->material = font->material.object;
    } else {
      // An empty title or a missing font must clear the mesh, or the old glyphs would stay.
      textMesh->ResetTriangles();
    }
  }
  if (TagP(kTagSymbol)->IsDirty() && r && symbolMesh) {
    DynamicArray<s_GxVert_PosCol> triangles, edges;
    AddSymbol(triangles, edges, b, ec_UiSymbol(Symbol()), 8);
    if (triangles.count > 0)
      symbolMesh->SetTriangles(triangles.data, triangles.count);
    else
      symbolMesh->ResetTriangles();
    // A symbol fills one of the two lists at most, and the empty one is reset, so going from the
    // grip to a triangle leaves no lines behind.
    if (edges.count > 0)
      symbolMesh->SetEdges(edges.data, edges.count);
    else
      symbolMesh->ResetEdges();
    symbolMesh->material = r->whiteMaterial.object;
  }
  UiBox::Refresh();
}

void UiButton::AddSymbol(DynamicArray<s_GxVert_PosCol>& triangles, DynamicArray<s_GxVert_PosCol>& edges,
                         const FltBox2& box, ec_UiSymbol symbol, int step) {
  const u32 c = ui_options.ObjDefer()->textColour0;
  const float x0 = box.minX, y0 = box.minY, x1 = box.maxX, y1 = box.maxY;
  const float w = x1 - x0, h = y1 - y0;
  // X and Y map fractions of the box to coordinates, with y growing upwards: in a box from 10 to
  // 30, X(0.25) is 15.
  auto X = [&](float t) { return x0 + w * t; };
  auto Y = [&](float t) { return y0 + h * t; };
  auto tri = [&](float ax, float ay, float bx, float by, float cx, float cy) {
    triangles.Add(s_GxVert_PosCol{ax, ay, 0, c}, step);
    triangles.Add(s_GxVert_PosCol{bx, by, 0, c}, step);
    triangles.Add(s_GxVert_PosCol{cx, cy, 0, c}, step);
  };
  auto line = [&](float ax, float ay, float bx, float by) {
    edges.Add(s_GxVert_PosCol{ax, ay, 0, c}, step);
    edges.Add(s_GxVert_PosCol{bx, by, 0, c}, step);
  };
  switch (symbol.value) {
    case ec_UiSymbol::kCorner: tri(X(0.148f), Y(0.148f), X(0.852f), Y(0.148f), X(0.852f), Y(0.852f)); break;
    case ec_UiSymbol::kRightTriangle: tri(X(0.25f), y1, X(0.25f), y0, X(0.75f), (y0 + y1) / 2); break;
    case ec_UiSymbol::kGrip:
      // The lines run along the longer side, one unit to either side of the middle; a square box
      // gets horizontal ones.
      if (w >= h) {
        const float m = (y0 + y1) / 2;
        line(x0, m - 1, x1, m - 1);
        line(x0, m + 1, x1, m + 1);
      } else {
        const float m = (x0 + x1) / 2;
        line(m - 1, y0, m - 1, y1);
        line(m + 1, y0, m + 1, y1);
      }
      break;
    case ec_UiSymbol::kDownTriangle: {
      // The margin comes from the width on all sides. For a box from 0 to 20 both ways, g is 4,
      // top 16, bottom 4 and t 13, giving (16, 13), (4, 13) and the tip (10, 4).
      const float g = 0.2f * w, top = y1 - g, bottom = y0 + g;
      const float t = top - 0.25f * (top - bottom);
      tri(x1 - g, t, x0 + g, t, (x0 + x1) / 2, bottom);
      break;
    }
    default: break;
  }
}

void UiButton::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer && CalculateVisibility().value == ec_UiBoxVisibility::kVisible) {
    // A flat idle button queues no background, but its title and symbol are still queued.
    if (!(HasFlag(fc_UiButtMode::kFlat) && state == kIdle)) r->drawer->AddToList(backMesh.object, 1);
    r->drawer->AddToList(textMesh.object, 1);
    r->drawer->AddToList(symbolMesh.object, 1);
  }
  UiBox::Draw();
}
