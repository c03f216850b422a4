/*
 * Shows the face of a combo box as two meshes, a flat rectangle and a title, both coloured by the
 * state tag. Alloc fills the tags and creates the meshes, Refresh rebuilds the meshes whose
 * watched tags are dirty, and Draw hands both to the root's drawer. The material and the font come
 * from the root, so without one the meshes keep their content and nothing is listed for drawing.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiCombo.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Draw/TextAlign.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

Cell* ec_UiComboState::Create() { return new ec_UiComboState(); }

// The order of the entries fixes the tag indices counted from kTagsBegin: "Title" is 5 and "State"
// is 8. The accessors cast by those indices, so a moved entry would be read as the wrong cell
// class.
const s_TagDecl UiCombo::kTags[] = {
    DeclareTag<StringCell>(L"Title"),
    DeclareTag<ec_LRC>(L"TitleAlignX"),
    DeclareTag<ec_DUC>(L"TitleAlignY"),
    DeclareTag<ec_UiComboState>(L"State"),
};

Cell* UiCombo::Create() { return new UiCombo(); }

UiCombo::UiCombo() {
  AllocTags();
  Alloc(L"", ec_LRC(LRC_Centre), ec_DUC(DUC_Centre));
}

UiCombo::UiCombo(const wchar_t* title, e_UiBoxSize size, ec_LRC alignX, ec_DUC alignY) : UiBox(ec_LayHV(1), size) {
  AllocTags();
  Alloc(title, alignX, alignY);
}

UiCombo::~UiCombo() = default;

void UiCombo::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiCombo::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiCombo::Alloc(const wchar_t* title, ec_LRC alignX, ec_DUC alignY) {
  Title().SetString(title ? title : L"");
  TitleAlignX() = alignX.value;
  TitleAlignY() = alignY.value;
  State() = 0;
  backMesh.Reset(MeshGx::MakeNew());
  textMesh.Reset(MeshGx::MakeNew());
}

void UiCombo::RefreshMinSize() { minSize = Vec2<float>(Unit(), Unit()); }

bool UiCombo::ProcessWndEvent(const WndEvent& /*e*/) { return false; }

Vec2<u32> UiCombo::Colours() const {
  const UiOptions& o = *ui_options.ObjDefer();
  // A value outside 1 to 3, such as 7 or -1, ends in the default branch and looks like state 0.
  switch (State()) {
    case 1: return Vec2<u32>(o.face1Back, o.face1Text);
    case 2: return Vec2<u32>(o.downBack, o.downText);
    case 3: return Vec2<u32>(o.face3Back, o.face3Text);
    default: return Vec2<u32>(o.faceBack, o.faceText);
  }
}

void UiCombo::Refresh() {
  if (!dirty) return;
  const Vec2<u32> colours = Colours();
  const bool boxDirty = BoxTag()->IsDirty();
  const bool stateDirty = TagP(kTagState)->IsDirty();
  UiRoot* r = RootDefer();
  const FltBox2& b = Box();
  if ((boxDirty || stateDirty) && r && backMesh) {
    const u32 c = colours.x;
    UiUtils::SetFlatRect(*backMesh, b, c, r->whiteMaterial.object);
  }
  if ((boxDirty || stateDirty || TagP(kTagTitle)->IsDirty()) && r && textMesh) {
    FontGx* font = r->textFont.object;
    const DynamicString<wchar_t>& title = Title();
    const bool hasTitle = title.count > 0 && title.data && title.data[0] != 0;
    if (font && hasTitle) {
      // The vertex buffer belongs to the root's font, not to this control. Emptying it first keeps
      // glyphs drawn earlier out of this title.
      font->vertices.ReAlloc(0);
      font->Draw(static_cast<int>(b.minX), static_cast<int>(b.maxY), static_cast<int>(b.maxX),
                 static_cast<int>(b.minY), colours.y, title.data, static_cast<e_LRC>(TitleAlignX()),
                 static_cast<e_DUC>(TitleAlignY()), 0.5f);
    }
    // An empty title, or one that yields no vertices, must clear the mesh, or the previous title
    // would stay visible.
    if (font && hasTitle && font->vertices.count > 0) {
      textMesh->SetTriangles(font->vertices.data, font->vertices.count);
      textMesh->material = font->material.object;
    } else {
      textMesh->ResetTriangles();
    }
  }
  UiBox::Refresh();
}

void UiCombo::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer) {
    r->drawer->AddToList(backMesh.object, 1);
    r->drawer->AddToList(textMesh.object, 1);
  }
  UiBox::Draw();
}
