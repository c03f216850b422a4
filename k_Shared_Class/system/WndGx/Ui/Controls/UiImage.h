// UiImage: one picture file stretched over its box (its proportions are not kept).
//
// Tag after the five of UiBox: 5 "ImagePath" (StringCell), the path the control was made
// with. The picture is read only by the path constructor; a path written later, or a control
// rebuilt from stored data, draws its mesh with an empty texture. The mesh is drawn whatever
// the visibility. Like every box it builds its mesh only below a root.
//
// OWNS its mesh, its texture and the material that draws the texture; they are released in
// the order material, texture, mesh, then the box.
#pragma once

#include "k_Shared_Class/system/WndGx/Draw/MaterialGx.h"
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class UiImage : public UiBox {
  CELL_CLASS_KEYS(UiImage, UiBox)

public:
  static constexpr s32 kTagImagePath = 5;

  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = UiBox::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  SObject<MeshGx> imageMesh;  // two textured triangles over the box
  SObject<TextureGx> texture;  // the picture
  SObject<MaterialGx> material;  // its texture is `texture`

  // Child layout 1, Flexible; no picture.
  UiImage();
  // A leaf of `size` showing the PNG file at `path` (an empty texture when it cannot be read).
  UiImage(const wchar_t* path, e_UiBoxSize size);
  ~UiImage() override;

  // A dirty "Box" rebuilds the mesh; then the box refresh.
  void Refresh() override;
  void AllocTags() override;
  void DefaultTags() override;
  // The mesh, even when collapsed; then the box.
  void Draw() override;

  // Tags, a new mesh, texture and material.
  void Alloc();

  DynamicString<wchar_t>& ImagePath() const { return static_cast<StringCell&>(*TagP(kTagImagePath)->value).value; }
};
