/*
 * Shows a picture as a textured rectangle: construction makes mesh, texture and material, a
 * refresh with a dirty "Box" fits the mesh to the box, and Draw queues it ahead of the box's own
 * drawing.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiImage.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

const s_TagDecl UiImage::kTags[] = {
    DeclareTag<StringCell>(L"ImagePath"),
};

Cell* UiImage::Create() { return new UiImage(); }

UiImage::UiImage() { Alloc(); }

UiImage::UiImage(const wchar_t* path, e_UiBoxSize size) : UiBox(ec_LayHV(-1), size) {
  // Must come first, since the next two lines use the tag and the texture it makes.
  Alloc();
  ImagePath().SetString(path ? path : L"");
  texture->CreateFromFile(path);
}

UiImage::~UiImage() = default;

void UiImage::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiImage::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiImage::Alloc() {
  AllocTags();
  imageMesh.Reset(MeshGx::MakeNew());
  texture.Reset(TextureGx::MakeNew());
  material.Reset(MaterialGx::MakeNew());
  material->texture = texture.object;
}

void UiImage::Refresh() {
  if (!dirty) return;
  if (BoxTag()->IsDirty() && imageMesh && RootDefer()) {
    const FltBox2& b = Box();
    const u32 white = 0xFFFFFFFF;
    // Two triangles sharing the diagonal from (minX, minY) to (maxX, maxY); texture coordinates
    // run from 0 to 1 along both axes, which stretches the picture.
    const s_GxVert_PosColUV v[6] = {
        {b.minX, b.minY, 0, white, 0, 0}, {b.maxX, b.minY, 0, white, 1, 0}, {b.maxX, b.maxY, 0, white, 1, 1},
        {b.minX, b.minY, 0, white, 0, 0}, {b.maxX, b.maxY, 0, white, 1, 1}, {b.minX, b.maxY, 0, white, 0, 1},
    };
    imageMesh->SetTriangles(v, 6);
    imageMesh->material = material.object;
  }
  UiBox::Refresh();
}

void UiImage::Draw() {
  UiRoot* r = RootDefer();
  if (r && r->drawer && imageMesh) r->drawer->AddToList(imageMesh.object, 1);
  UiBox::Draw();
}
