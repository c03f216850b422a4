/*
 * Renders a 3D scene and text labels into an off-screen target as large as a UI box, then shows
 * that picture as a textured quad. Refresh prepares what depends on the box (quads, target size,
 * viewport, outline) and runs the refresh script; Draw renders into the target through the root's
 * second drawer and queues the quads on the first. Both rely on the target, which Draw leaves
 * alone until Refresh has initialised it. Pending edges are used up by one scene draw, while
 * labels stay until ResetLabels, so code that adds labels at each refresh has to reset them first.
 */
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiViewport.h"

#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/UiOptions.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"

namespace {

void EmptyScript(Cell& value) { static_cast<ScriptCell&>(value).items.Reset(); }

// Two counter-clockwise triangles over the rectangle, texture coordinates 0 to 1 across it.
void AddQuad(DynamicArray<s_GxVert_PosColUV>& out, float x0, float y0, float x1, float y1, u32 colour, int step) {
  // For (0, 0) to (10, 5) the triangles are (0,0) (10,0) (10,5) and (0,0) (10,5) (0,5). The
  // vertices are appended, so several quads can share one array.
  const s_GxVert_PosColUV v[6] = {
      {x0, y0, 0, colour, 0, 0}, {x1, y0, 0, colour, 1, 0}, {x1, y1, 0, colour, 1, 1},
      {x0, y0, 0, colour, 0, 0}, {x1, y1, 0, colour, 1, 1}, {x0, y1, 0, colour, 0, 1},
  };
  for (const s_GxVert_PosColUV& p : v) out.Add(p, step);
}

}  // namespace

const s_TagDecl UiViewport::kTags[] = {
    DeclareTag<ScriptCell>(L"RefreshMesh_Script", &EmptyScript),
};

Cell* UiViewport::Create() { return new UiViewport(); }

UiViewport::UiViewport() {
  // The base constructor makes only the box's own tags, because a virtual call there does not
  // reach this class. This call adds the script tag; UiBox::AllocTags returns early the second
  // time.
  AllocTags();
  backMesh.Reset(MeshGx::MakeNew());
  imageMesh.Reset(MeshGx::MakeNew());
  imageMaterial.Reset(MaterialGx::MakeNew());
  borderMesh.Reset(MeshGx::MakeNew());
  labelTextMesh.Reset(MeshGx::MakeNew());
  labelBackMesh.Reset(MeshGx::MakeNew());
  edgeMesh.Reset(MeshGx::MakeNew());
  viewport.Reset(ViewportGx::MakeNew());
  camera.Reset(CameraGx::MakeNew());
  target.Reset(RenderTargetGx::MakeNew());
  sceneMesh.Reset(MeshGx::MakeNew());
  camera->SetOrthoLookAt(Vec3<float>(1, 1, 0.5f), Vec3<float>(0, 0, 0), Vec3<float>(0, 1, 0), 0.1f, 50.0f, 1.0f,
                         1.0f);
}

UiViewport::~UiViewport() { ResetLabels(); }

void UiViewport::AllocTags() {
  UiBox::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void UiViewport::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  UiBox::DefaultTags();
}

void UiViewport::AddLabel(double x, double y, const wchar_t* text) {
  labels.Add(s_TextData(), 1);
  // Taken after Add, since growing the array may move its entries.
  s_TextData& l = labels.data[labels.count - 1];
  // The entry came in bit for bit from an empty record; its string gets a buffer of its own.
  l.text.SetString(text ? text : L"");
  l.x = x;
  l.y = y;
}

void UiViewport::ResetLabels() {
  // The strings are destroyed by hand, so nothing may read the entries between this loop and
  // ReAlloc(0).
  for (s_TextData& l : labels) l.text.~DynamicString<wchar_t>();
  labels.ReAlloc(0);
}

void UiViewport::Refresh() {
  if (!dirty) return;
  UiRoot* r = RootDefer();
  if (r) {
    const FltBox2& b = Box();
    const UiOptions& o = *ui_options.ObjDefer();
    DynamicArray<s_GxVert_PosColUV> quad;
    AddQuad(quad, b.minX, b.minY, b.maxX, b.maxY, o.editBack, 6);
    backMesh->SetTriangles(quad.data, quad.count);
    backMesh->material = r->whiteMaterial.object;
    // AddQuad appends, so the background's vertices must go before the picture's quad is built.
    quad.ReAlloc(0);
    AddQuad(quad, b.minX, b.minY, b.maxX, b.maxY, 0xFFFFFFFF, 6);
    imageMesh->SetTriangles(quad.data, quad.count);

    // Fractions are cut off: a width of 200.7 gives a 200 pixel target stretched over the whole
    // quad, and 0.9 gives 0, which leaves the target as it was.
    const int w = static_cast<int>(b.maxX - b.minX);
    const int h = static_cast<int>(b.maxY - b.minY);
    // A target needs at least one pixel each way.
    if (w >= 1 && h >= 1) {
      if (target->IsInitialized()) {
        target->Resize(w, h);
      } else if (target->Init(w, h, true)) {
        imageMaterial->texture = target->GetTextureM();
        imageMesh->material = imageMaterial.object;
      }
    }
    viewport->x0 = 0;
    viewport->y0 = 0;
    viewport->x1 = w;
    viewport->y1 = h;
  }

  // Runs after the target and viewport have their new size, and also when there is no root.
  // `product` holds the result until the links have processed it.
  Tag* scriptTag = TagP(kTagRefreshMeshScript);
  if (scriptTag->HasLinks()) {
    SMaster<Cell> product = RefreshMeshScript().ExeSM();
    if (product.Get()) scriptTag->synapser->ProcessAction(*product.Get());
  }

  if (r) {
    if (outline) {
      const FltBox2& b = Box();
      FltBox2 inner = b;
      inner.minX += 1;
      inner.minY += 1;
      inner.maxX -= 1;
      inner.maxY -= 1;
      DynamicArray<s_GxVert_PosCol> edges;
      AddRectToVertices(edges, inner, 0xFFFFFFFF, 8);
      borderMesh->SetEdges(edges.data, edges.count);
      borderMesh->material = r->whiteMaterial.object;
    } else {
      borderMesh->ResetEdges();
    }
  }
  // Comes last because the steps above belong to the same dirty pass, and the box refresh does
  // nothing once the cell is clean.
  UiBox::Refresh();
}

void UiViewport::TargetAndClear(DrawGx& d) {
  d.SetTarget(SSlave<RenderTargetGx>(target.object));
  d.ClearTarget(true, true, false);
}

void UiViewport::DrawScene(DrawGx& d) {
  const bool edgesPending = pendingEdges.count > 0;
  if (edgesPending) edgeMesh->SetEdges(pendingEdges.data, pendingEdges.count);
  TargetAndClear(d);
  d.ResetList();
  d.renderMode = 2;
  d.EnableDepthTest(true);
  d.AddToList(sceneMesh.object, 1);
  d.EnableDepthTest(false);
  if (edgesPending) {
    d.AddToList(edgeMesh.object, 1);
    // The edges were handed to edgeMesh above; emptying the list here keeps the next draw from
    // showing them again.
    pendingEdges.ReAlloc(0);
  }
  d.DrawToScreen(*viewport, camera.object);
  d.ResetList();
}

void UiViewport::DrawLabels(DrawGx& d, FontGx& font, MaterialGx* white) {
  d.ResetList();
  d.EnableDepthTest(false);
  // The vertex buffer belongs to the font and is shared with other users such as box titles. It is
  // emptied once, then collects the glyphs of all labels for a single mesh.
  font.vertices.ReAlloc(0);
  DynamicArray<s_GxVert_PosColUV> backs;
  for (const s_TextData& l : labels) {
    const int x = static_cast<int>(l.x);
    const int y = static_cast<int>(l.y);
    const wchar_t* text = l.text.data ? l.text.data : L"";
    font.Draw(x, y, x + kLabelWidth, y + font.lineHeight, kLabelTextColour, text, LRC_Left, DUC_Bottom, kLabelZ);
    int tw = 0, th = 0;
    font.GetTextExtent(text, &tw, &th, -1);
    // The backing follows the measured text, not the wide layout rectangle: a label at (10.8,
    // 20.2) measuring 50 by 12 gets a backing from (10, 20) to (60, 32).
    AddQuad(backs, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + tw),
            static_cast<float>(y + th), kLabelBackColour, 6);
  }
  if (backs.count > 0) {
    labelBackMesh->SetTriangles(backs.data, backs.count);
    labelBackMesh->material = white;
  } else {
    labelBackMesh->ResetTriangles();
  }
  if (font.vertices.count > 0) {
    labelTextMesh->SetTriangles(font.vertices.data, font.vertices.count);
    labelTextMesh->material = font.material.object;
  } else {
    labelTextMesh->ResetTriangles();
  }
  // With the depth test off, order decides what is on top, so the backing goes in before the text.
  d.AddToList(labelBackMesh.object, 1);
  d.AddToList(labelTextMesh.object, 1);
  d.DrawToScreen(*viewport, nullptr);
  d.ResetList();
}

void UiViewport::Draw() {
  UiRoot* r = RootDefer();
  if (!r || !r->drawer) {
    UiBox::Draw();
    return;
  }
  DrawGx* d2 = r->drawer2.object;
  // Nothing is rendered before the target exists: its framebuffer would be the window's.
  if (d2 && target->IsInitialized()) {
    bool cleared = false;
    if (sceneMesh->HasTriangles() || sceneMesh->HasEdges() || pendingEdges.count > 0) {
      DrawScene(*d2);
      cleared = true;
    }
    if (labels.count > 0 && r->textFont) {
      // Clears only when no scene was drawn; a second clear would wipe the scene from under the
      // labels.
      if (!cleared) TargetAndClear(*d2);
      DrawLabels(*d2, *r->textFont, r->whiteMaterial.object);
      cleared = true;
    }
    // With nothing to render the target is still cleared, so the previous picture does not linger.
    if (!cleared) TargetAndClear(*d2);
  }
  r->drawer->SetTarget(SSlave<RenderTargetGx>());
  r->drawer->AddToList(backMesh.object, 3);
  r->drawer->AddToList(imageMesh.object, 3);
  r->drawer->AddToList(borderMesh.object, 3);
  UiBox::Draw();
}
