/*
 * Gives a drawing test its own scratch folder, log and hidden window with a current OpenGL 3.2
 * core context, then takes the folder and window away again. An OffscreenScene ties a render
 * target, a viewport and a drawer together: Draw renders into the target, and Read or Pixel
 * fetches the result for comparison. SetUp has to come first, because the scene works in the
 * context it makes current.
 */
#include "tests/window/gl_test_context.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "k_Shared_Class/_KTL_/Data_Structures/Log.h"
#include "k_Shared_Class/system/WndGx/Draw/CameraGx.h"
#include "tests/support/scratch.h"

void GlTest::SetUp() {
  std::string tmpl = test_support::TempTemplate("vorna_draw_");
  // mkdtemp replaces the X's inside tmpl itself, so the folder's real name is known only after
  // this call.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
  folder = tmpl;
  const std::string log = File("vorna.log");
  g_log_path = Path<wchar_t>(std::wstring(log.begin(), log.end()).c_str());

  ASSERT_EQ(glfwInit(), GLFW_TRUE) << "no X display (run through run_with_display.sh)";  // once per program
  // Hints outlive a window while GLFW stays initialised, so those of an earlier test are cleared
  // first.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  window = glfwCreateWindow(64, 64, "vorna draw test", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  glfwMakeContextCurrent(window);
  glewExperimental = GL_TRUE;
  ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
  // Emptied here so that a later glGetError tells only of the test's own calls.
  while (glGetError() != GL_NO_ERROR) {
  }  // GLEW's probing of a core context may leave an error behind
}

void GlTest::TearDown() {
  // GoogleTest calls TearDown even when an assertion ended SetUp early, so there may be no window.
  if (window) glfwDestroyWindow(window);
  window = nullptr;
  // GLFW stays initialised until the program ends: terminating it unloads the Mesa driver,
  // whose own lasting allocations LeakSanitizer then reports against an unknown module.
  g_log_path = Path<wchar_t>();
  if (!folder.empty()) std::filesystem::remove_all(folder);
}

// A log that was never created reads as an empty string.
std::string GlTest::ReadLog() const {
  std::ifstream in(File("vorna.log"), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

OffscreenScene::OffscreenScene(int width, int height) : w(width), h(height) {
  target.Reset(RenderTargetGx::MakeNew());
  viewport.Reset(ViewportGx::MakeNew());
  drawer.Reset(DrawGx::MakeNew());
  // EXPECT, since ASSERT's return statement does not compile in a constructor.
  EXPECT_TRUE(target->Init(w, h, true));
  viewport->x0 = viewport->y0 = 0;
  viewport->x1 = w;
  viewport->y1 = h;
  drawer->SetDefaultTarget(SSlave<RenderTargetGx>(target.object));
}

void OffscreenScene::Draw(const CameraGx* camera) {
  drawer->SetTarget(SSlave<RenderTargetGx>());
  drawer->ClearTarget(true, true, false);
  drawer->DrawToScreen(*viewport, camera);
  drawer->ResetList();
}

std::vector<unsigned> OffscreenScene::Read() {
  std::vector<unsigned> pixels(static_cast<size_t>(w) * h);
  // Selects the scene's target again, in case another was bound since Draw.
  target->UseAsTarget();
  EXPECT_TRUE(drawer->ReadPixels(0, 0, w, h, pixels.data(), ColorChannels_BGRA));
  return pixels;
}

unsigned OffscreenScene::Pixel(int x, int y) {
  unsigned p = 0;
  target->UseAsTarget();
  EXPECT_TRUE(drawer->ReadPixels(x, y, 1, 1, &p, ColorChannels_BGRA));
  return p;
}

void AddQuad(std::vector<s_GxVert_PosColUV>& out, float x0, float y0, float x1, float y1, unsigned colour, float z) {
  // Two triangles sharing the diagonal from (x0, y0) to (x1, y1), both wound the same way.
  const s_GxVert_PosColUV q[6] = {
      {x0, y0, z, colour, 0, 0}, {x1, y0, z, colour, 1, 0}, {x1, y1, z, colour, 1, 1},
      {x0, y0, z, colour, 0, 0}, {x1, y1, z, colour, 1, 1}, {x0, y1, z, colour, 0, 1},
  };
  out.insert(out.end(), q, q + 6);
}

void AddQuad(std::vector<s_GxVert_PosCol>& out, float x0, float y0, float x1, float y1, unsigned colour, float z) {
  const s_GxVert_PosCol q[6] = {
      {x0, y0, z, colour}, {x1, y0, z, colour}, {x1, y1, z, colour},
      {x0, y0, z, colour}, {x1, y1, z, colour}, {x0, y1, z, colour},
  };
  out.insert(out.end(), q, q + 6);
}

// Compares the four bytes separately, each as a signed difference: 0x10203040 and 0x10203242
// differ by 2 in the two lowest, so they match with step 2 but not with step 1.
bool ColoursNear(unsigned a, unsigned b, int step) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > step || d < -step) return false;
  }
  return true;
}
