// UiPanel: a box painted with the theme's panel colour under its children.
//
// Only the five box tags; layout, events and minimum size are the box's. Like every box it
// builds its background only below a root. OWNS its background mesh (and, as a box, its tags
// and children).
#pragma once

#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class UiPanel : public UiBox {
  CELL_CLASS_KEYS(UiPanel, UiBox)

public:
  SObject<MeshGx> backMesh;  // two triangles over the box in the panel colour

  // Child layout 1, Flexible.
  UiPanel();
  UiPanel(ec_LayHV layout, e_UiBoxSize size);
  ~UiPanel() override;

  // A dirty "Box" rebuilds the background; then the box refresh.
  void Refresh() override;
  // The background, then the box (children over it).
  void Draw() override;

  // A new background mesh in place of the old one.
  void Alloc();
};
