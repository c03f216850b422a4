#include "k_Shared_Class/system/WndGx/Ui/Controls/UiPanel.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

Cell* UiPanel::Create() { return new UiPanel(); }

UiPanel::UiPanel() { Alloc(); }

UiPanel::UiPanel(ec_LayHV layout, e_UiBoxSize size) : UiBox(layout, size) { Alloc(); }

UiPanel::~UiPanel() = default;

void UiPanel::Alloc() { backMesh.Reset(MeshGx::MakeNew()); }

void UiPanel::Refresh() {
  if (!dirty) return;
  UiRoot* r = RootDefer();
  if (BoxTag()->IsDirty() && r && backMesh) {
    const FltBox2& b = Box();
    const u32 c = ui_options.ObjDefer()->panelColour;
    const s_GxVert_PosCol v[6] = {
        {b.minX, b.minY, 0, c}, {b.maxX, b.minY, 0, c}, {b.maxX, b.maxY, 0, c},
        {b.minX, b.minY, 0, c}, {b.maxX, b.maxY, 0, c}, {b.minX, b.maxY, 0, c},
    };
    backMesh->SetTriangles(v, 6);
    backMesh->material = r->whiteMaterial.object;
  }
  UiBox::Refresh();
}

void UiPanel::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer && backMesh) r->drawer->AddToList(backMesh.object, 1);
  UiBox::Draw();
}
