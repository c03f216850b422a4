/*
 * Keeps one flat background mesh in step with the box. Refresh fills it while the box tag is still
 * dirty, before the box's own refresh, and only below a root, whose material it needs; Draw queues
 * it ahead of the children.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiPanel.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/Ui/UiUtils.h"

Cell* UiPanel::Create() { return new UiPanel(); }

UiPanel::UiPanel() { Alloc(); }

UiPanel::UiPanel(ec_LayHV layout, e_UiBoxSize size) : UiBox(layout, size) { Alloc(); }

UiPanel::~UiPanel() = default;

void UiPanel::Alloc() { backMesh.Reset(MeshGx::MakeNew()); }

void UiPanel::Refresh() {
  if (!dirty) return;
  UiRoot* r = RootDefer();
  if (BoxTag()->IsDirty() && r && backMesh)
    UiUtils::SetFlatRect(*backMesh, Box(), ui_options.ObjDefer()->panelColour, r->whiteMaterial.object);
  UiBox::Refresh();
}

void UiPanel::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer && backMesh) r->drawer->AddToList(backMesh.object, 1);
  UiBox::Draw();
}
