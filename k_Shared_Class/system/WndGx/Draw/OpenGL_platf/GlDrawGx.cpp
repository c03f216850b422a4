/*
 * Queues meshes in a render list and draws them with four GLSL programs built in the constructor.
 * AddToList copies the world matrix, the top clip box and the depth flag into an entry.
 * DrawToScreen later walks the list: with a camera in a lit triangle pass, an edge pass or both,
 * without one in a single pass mixing 2D triangles and edges. PrepareDraw selects the program and
 * its uniforms; DrawMeshes applies each entry's state. The scissor and depth members mirror
 * OpenGL's state to skip repeated settings, so code changing that state directly must update them
 * too.
 */
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlDrawGx.h"

#include <climits>
#include <cmath>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/system/WndGx/Draw/CameraGx.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlMeshGx.h"
#include "k_Shared_Class/system/WndGx/Draw/ViewportGx.h"

namespace {

// 2D stage of both 2D programs: window pixels to clip space through transform_2d.
const char* const k2DVertex = R"(#version 330 core
layout(location = 0) in vec3 in_pos;
layout(location = 2) in vec4 in_color;
layout(location = 3) in vec2 in_uv;
uniform vec4 transform_2d;
out vec4 v_color;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_pos.xy * transform_2d.xy + transform_2d.zw, in_pos.z, 1.0);
  v_color = in_color;
  v_uv = in_uv;
}
)";

// The world matrix stands nearest the position and so applies first; view_proj then takes the
// result to clip space.
const char* const k3DVertex = R"(#version 330 core
layout(location = 0) in vec3 in_pos;
layout(location = 2) in vec4 in_color;
uniform mat4 world;
uniform mat4 view_proj;
out vec4 v_color;
void main() {
  gl_Position = view_proj * world * vec4(in_pos, 1.0);
  v_color = in_color;
}
)";

// Ambient light plus one white directional light.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec3 in_norm;
layout(location = 2) in vec4 in_color;
uniform mat4 world;
uniform mat4 view_proj;
uniform vec3 ambient_color;
uniform vec3 directional_light_vec;
out vec4 v_color;
void main() {
  gl_Position = view_proj * world * vec4(in_pos, 1.0);
  float l = clamp(dot(normalize((world * vec4(in_norm, 0.0)).xyz), directional_light_vec), 0.0, 1.0);
  v_color = vec4(in_color.rgb * (ambient_color + l * vec3(1.0)), in_color.a);
}
)";

// Shared by the lit, 3D and 2D coloured programs.
const char* const kColourFragment = R"(#version 330 core
in vec4 v_color;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = v_color;
}
)";

// The product lets one program serve images and flat colours: a white vertex colour leaves the
// texel unchanged, and a white texel leaves the vertex colour.
const char* const kTextureFragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D tex0_sam;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = texture(tex0_sam, v_uv) * v_color;
}
)";

// (1, 2, 3) normalised.
const float kLight[3] = {0.26726124f, 0.5345225f, 0.8017837f};

// A float truncated to an int, held within the int range (NaN gives 0).
int TruncToInt(float f) {
  // NaN is the one value that differs from itself, and converting it to int would be undefined.
  if (!(f == f)) return 0;
  // 2147483520 is the largest float below 2^31. INT_MAX itself has no exact float, so the limit is
  // tested here, before a cast that would overflow.
  if (f >= 2147483520.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(f);
}

}  // namespace

GlDrawGx::GlDrawGx() {
  // Captured before the first name is made, so that the destructor can tell whether the programs
  // belong to the current context.
  context.Capture();
  const GLuint vertex2D = CompileShader(k2DVertex, GL_VERTEX_SHADER);
  const GLuint vertex3D = CompileShader(k3DVertex, GL_VERTEX_SHADER);
  const GLuint vertexLit = CompileShader(kLitVertex, GL_VERTEX_SHADER);
  const GLuint colour = CompileShader(kColourFragment, GL_FRAGMENT_SHADER);
  const GLuint textured = CompileShader(kTextureFragment, GL_FRAGMENT_SHADER);

  // Each program only when both its stages compiled; the first link failure ends the
  // construction, after the stages are released.
  bool linked = true;
  // A stage that failed to compile is 0 and only skips the programs that use it. Their names stay
  // 0, which the draw code checks before drawing.
  if (vertexLit && colour) {
    litProgram = LinkProgram(vertexLit, colour);
    linked = litProgram != 0;
    if (linked) {
      litWorld = glGetUniformLocation(litProgram, "world");
      litViewProj = glGetUniformLocation(litProgram, "view_proj");
      litAmbient = glGetUniformLocation(litProgram, "ambient_color");
      litLight = glGetUniformLocation(litProgram, "directional_light_vec");
    }
  }
  if (linked && vertex3D && colour) {
    program3D = LinkProgram(vertex3D, colour);
    linked = program3D != 0;
    if (linked) {
      world3D = glGetUniformLocation(program3D, "world");
      viewProj3D = glGetUniformLocation(program3D, "view_proj");
    }
  }
  if (linked && vertex2D && textured) {
    texProgram = LinkProgram(vertex2D, textured);
    linked = texProgram != 0;
    if (linked) {
      texTransform = glGetUniformLocation(texProgram, "transform_2d");
      texSampler = glGetUniformLocation(texProgram, "tex0_sam");
    }
  }
  if (linked && vertex2D && colour) {
    colProgram = LinkProgram(vertex2D, colour);
    linked = colProgram != 0;
    if (linked) colTransform = glGetUniformLocation(colProgram, "transform_2d");
  }

  // The programs no longer need the stage objects: OpenGL keeps a deleted stage alive while it is
  // attached to a program, so releasing them here leaves the linked programs intact.
  const GLuint stages[5] = {vertex2D, vertex3D, vertexLit, colour, textured};
  for (GLuint s : stages)
    if (s) DeleteShader(s);
  if (!linked) return;

  glClearColor(0, 0.05f, 0.1f, 1);
  glClearDepth(1);
  // Front faces are counter-clockwise, OpenGL's default.
  glEnable(GL_CULL_FACE);
  // Culling applies to the 2D programs as well. Their pixel transform scales both axes by positive
  // factors and so keeps the winding, which means 2D triangles must also be counter-clockwise with
  // y pointing up.
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes filled triangles slightly away from the viewer, so that edges drawn at the same depth
  // afterwards pass the GL_LEQUAL test instead of flickering through the faces.
  glPolygonOffset(1, 1);
}

GlDrawGx::~GlDrawGx() {
  // In another context these numbers could name unrelated programs, so nothing is deleted then.
  if (!context.IsCurrent()) return;
  const GLuint programs[4] = {litProgram, program3D, texProgram, colProgram};
  for (GLuint p : programs)
    if (p) glDeleteProgram(p);
}

GLuint GlDrawGx::CompileShader(const char* source, unsigned stage) {
  const GLuint shader = glCreateShader(stage);
  if (!shader) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  // The log is cut to 4095 characters plus the terminator, which the zero fill also guarantees if
  // OpenGL writes nothing.
  char text[4096] = {};
  glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
  LogPrintf<true>(LogPath(), L"GlError, cannot compile shader: ");
  LogPrintf<true>(LogPath(), L"%s", text);
  glDeleteShader(shader);
  glClearColor(1, 0, 0, 0);
  return 0;
}

GLuint GlDrawGx::LinkProgram(unsigned vertex, unsigned fragment) {
  const GLuint program = glCreateProgram();
  if (!program) return 0;
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  char text[4096] = {};
  glGetProgramInfoLog(program, sizeof(text), nullptr, text);
  LogPrintf<true>(LogPath(), L"GlError, cannot link shader: ");
  LogPrintf<true>(LogPath(), L"%s", text);
  glDeleteProgram(program);
  return 0;
}

void GlDrawGx::DeleteShader(unsigned shader) { glDeleteShader(shader); }

void GlDrawGx::AddToList(MeshGx* mesh, int step) { AddEntry(mesh, nullptr, step); }

void GlDrawGx::AddToList(MeshGx* mesh, Mat4<float>& world, int step) { AddEntry(mesh, &world, step); }

void GlDrawGx::AddEntry(MeshGx* mesh, const Mat4<float>* world, int step) {
  // Tested when the mesh is added, so a mesh that is empty now stays out of the list even if it is
  // filled before the draw.
  if (!mesh || !(mesh->HasTriangles() || mesh->HasEdges())) return;
  s_RenderMesh* entry = new s_RenderMesh();
  // Only the pointer is stored: the mesh must stay alive until the list has been drawn for the
  // last time or reset.
  entry->mesh = mesh;
  if (world) entry->world = *world;
  entry->hasClip = clipStack.count > 0;
  // The box is copied, so popping the clip stack after adding does not change how this entry is
  // clipped.
  if (entry->hasClip) entry->clip = *clipStack[clipStack.count - 1];
  entry->depthTest = depthFlag;
  // The list takes over the entry; step is passed on as its growth step.
  renderList.Move(entry, step);
}

void GlDrawGx::SetTarget(SSlave<RenderTargetGx> target) {
  // An empty target selects the default one, and if that is empty too, framebuffer 0 is bound,
  // which is the window itself.
  if (!target) target = defaultTarget;
  if (RenderTargetGx* t = target.Get()) {
    t->UseAsTarget();
    currentTarget = target;
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  currentTarget = SSlave<RenderTargetGx>();
}

void GlDrawGx::ClearTarget(bool colour, bool depth, bool stencil) {
  // glClear honours the scissor box, so a box left on would confine the clear to part of the
  // target.
  glDisable(GL_SCISSOR_TEST);
  scissorOn = false;
  if (RenderTargetGx* t = currentTarget.Get()) {
    t->Clear();
    return;
  }
  // The three flags take effect only on this path; a render target clears itself through its own
  // Clear.
  const GLbitfield mask = (colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0) |
                          (stencil ? GL_STENCIL_BUFFER_BIT : 0);
  glClearColor(0, 0, 0, 0);
  if (mask) glClear(mask);
}

void GlDrawGx::PrepareDraw(e_RenderPhase phase, const ViewportGx& viewport, const CameraGx* camera) {
  // Stays -1 for the 2D programs, which have no world matrix, so that DrawMeshes does not upload
  // one.
  worldLocation = -1;
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  // Ordinary alpha blending mixes with what is already there, so among overlapping 2D meshes the
  // list order decides which appears on top.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Pixels to clip space; an empty viewport draws nothing whatever the scale.
  const float w = viewport.Width() > 0 ? static_cast<float>(viewport.Width()) : 1.0f;
  const float h = viewport.Height() > 0 ? static_cast<float>(viewport.Height()) : 1.0f;
  switch (phase) {
    case RenderPhase_LitTriangles:
      programInUse = litProgram;
      glUseProgram(litProgram);
      worldLocation = litWorld;
      if (litProgram) {
        if (camera) glUniformMatrix4fv(litViewProj, 1, GL_FALSE, camera->viewProjMatrix.m);
        // Ambient light of 0.5 is added to the directional part, which runs from 0 to 1. A face
        // turned away from the light keeps half its colour, one with l = 0.25 gets 0.75 of it, and
        // from l = 0.5 the factor reaches 1 or more.
        glUniform3f(litAmbient, 0.5f, 0.5f, 0.5f);
        glUniform3f(litLight, kLight[0], kLight[1], kLight[2]);
      }
      break;
    case RenderPhase_Edges3D:
      programInUse = program3D;
      glUseProgram(program3D);
      worldLocation = world3D;
      if (program3D && camera) glUniformMatrix4fv(viewProj3D, 1, GL_FALSE, camera->viewProjMatrix.m);
      break;
    case RenderPhase_Triangles2D:
      programInUse = texProgram;
      glUseProgram(texProgram);
      if (texProgram) {
        // Scales pixels to the range -1 to 1 with y upward. In a viewport 800 wide, x = 0 gives
        // -1, x = 400 gives 400 * 2 / 800 - 1 = 0, and x = 800 gives 1.
        glUniform4f(texTransform, 2 / w, 2 / h, -1, -1);
        glUniform1i(texSampler, 0);
      }
      break;
    case RenderPhase_Edges2D:
      programInUse = colProgram;
      glUseProgram(colProgram);
      if (colProgram) glUniform4f(colTransform, 2 / w, 2 / h, -1, -1);
      break;
    case RenderPhase_Mixed2D:
      break;
  }
}

// The mixed 2D phase calls PrepareDraw itself; for the other phases the caller must have done so
// with the same phase, since the loop relies on programInUse and worldLocation. The list is left
// intact, so several passes can draw it.
void GlDrawGx::DrawMeshes(e_RenderPhase phase, const ViewportGx& viewport, const CameraGx* camera) {
  if (phase == RenderPhase_Mixed2D) {
    e_RenderPhase prepared = RenderPhase_Mixed2D;  // nothing prepared yet
    for (s_RenderMesh* entry : renderList) {
      if (!UpdateScissor(entry->hasClip, entry->clip)) continue;
      UpdateDepthTest(entry->depthTest);
      // The cast is unchecked and requires every mesh in the list to be a GlMeshGx.
      const GlMeshGx* mesh = static_cast<const GlMeshGx*>(entry->mesh);
      if (mesh->HasTriangles()) {
        // Prepares only when the kind changes: ten triangle-only meshes in a row cost one
        // preparation, while meshes with both triangles and edges switch twice each.
        if (prepared != RenderPhase_Triangles2D) PrepareDraw(prepared = RenderPhase_Triangles2D, viewport, camera);
        if (programInUse) mesh->DrawTriangles();
      }
      if (mesh->HasEdges()) {
        if (prepared != RenderPhase_Edges2D) PrepareDraw(prepared = RenderPhase_Edges2D, viewport, camera);
        if (programInUse) mesh->DrawEdges();
      }
    }
    return;
  }
  const bool triangles = phase == RenderPhase_LitTriangles || phase == RenderPhase_Triangles2D;
  for (s_RenderMesh* entry : renderList) {
    if (worldLocation != -1 && programInUse) glUniformMatrix4fv(worldLocation, 1, GL_FALSE, entry->world.m);
    if (!UpdateScissor(entry->hasClip, entry->clip)) continue;
    UpdateDepthTest(entry->depthTest);
    if (!programInUse) continue;  // a program that did not build shows nothing
    const GlMeshGx* mesh = static_cast<const GlMeshGx*>(entry->mesh);
    if (triangles)
      mesh->DrawTriangles();
    else
      mesh->DrawEdges();
  }
}

void GlDrawGx::SetScissorRect(const FltBox2& box) {
  // Position and size are truncated separately: a box from 10.6 to 20.4 starts at 10 and is
  // TruncToInt(9.8) = 9 wide, covering pixels 10 to 18. Callers filter out empty boxes, because
  // glScissor rejects a negative size.
  glScissor(TruncToInt(box.minX), TruncToInt(box.minY), TruncToInt(box.maxX - box.minX),
            TruncToInt(box.maxY - box.minY));
}

bool GlDrawGx::UpdateScissor(bool has, const FltBox2& box) {
  if (!has) {
    if (scissorOn) {
      glDisable(GL_SCISSOR_TEST);
      scissorOn = false;
    }
    return true;
  }
  // A box without width or height (or with a NaN side) hides what is clipped to it.
  const bool empty = !(box.maxX - box.minX > 0 && box.maxY - box.minY > 0);
  // Turning the test on sends the box without comparing, since scissorBox may date from an earlier
  // draw.
  if (!scissorOn) {
    scissorBox = box;
    glEnable(GL_SCISSOR_TEST);
    scissorOn = true;
    if (empty) return false;
    SetScissorRect(box);
    return true;
  }
  if (box.minX != scissorBox.minX || box.minY != scissorBox.minY || box.maxX != scissorBox.maxX ||
      box.maxY != scissorBox.maxY) {
    // An empty box is remembered without reaching OpenGL. The next box that has an area differs
    // from it and is therefore sent, so the old rectangle cannot be used by mistake.
    scissorBox = box;
    if (!empty) SetScissorRect(box);
  }
  return !empty;
}

void GlDrawGx::UpdateDepthTest(bool on) {
  if (on == depthTestOn) return;
  if (on)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  depthTestOn = on;
}

// A camera selects the 3D passes and a null camera the 2D one. With a camera, a renderMode other
// than 0, 1 or 2 draws nothing.
void GlDrawGx::DrawToScreen(const ViewportGx& viewport, const CameraGx* camera) {
  glDisable(GL_SCISSOR_TEST);
  scissorOn = false;
  glDisable(GL_STENCIL_TEST);
  viewport.Use();
  if (camera) {
    glEnable(GL_DEPTH_TEST);
    // Only the starting state: DrawMeshes switches the test to each entry's own flag.
    depthTestOn = true;
    glDepthMask(GL_TRUE);
    if (renderMode == 0 || renderMode == 2) {
      PrepareDraw(RenderPhase_LitTriangles, viewport, camera);
      DrawMeshes(RenderPhase_LitTriangles, viewport, camera);
    }
    // Mode 2 runs this after the triangles, whose polygon offset leaves the edges visible on top
    // of them.
    if (renderMode == 1 || renderMode == 2) {
      PrepareDraw(RenderPhase_Edges3D, viewport, camera);
      DrawMeshes(RenderPhase_Edges3D, viewport, camera);
    }
  } else {
    glDisable(GL_DEPTH_TEST);
    depthTestOn = false;
    DrawMeshes(RenderPhase_Mixed2D, viewport, camera);
  }
  glFlush();
  // Every clear and every draw begins by turning the scissor test off.
  glDisable(GL_SCISSOR_TEST);
  scissorOn = false;
}

bool GlDrawGx::ReadPixels(int x, int y, int w, int h, void* out, e_ColorChannelsOrder) {
  // The buffer must hold w * h * 4 bytes; rows arrive bottom first, as OpenGL counts them.
  if (!out || w < 0 || h < 0) return false;
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_PACK_LSB_FIRST, GL_TRUE);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  // Rows are packed without gaps. An alignment of 8, for example, would pad a row of 3 pixels from
  // 12 to 16 bytes and overrun a tightly sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLDrainErrors();  // earlier errors are not this read's
  glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
  return !GLDrainErrors();
}

DrawGx* DrawGx::MakeNew() { return new GlDrawGx(); }
