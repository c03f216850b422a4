// The wizard's banner picture: arbitrary bytes as "InstallerData/vorna_banner.png" in the
// program's scratch folder, read by the texture reader that the wizard's image uses, on the
// OpenGL 3.2 context of a hidden window (so it needs a display: .ci/run gives it a private
// Xvfb). A picture that reads has the size its header gives, within the reader's limit; a
// failed read keeps the picture read before it.
// fuzz-libs: window
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <lodepng.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlTextureGx.h"
#include "k_Shared_Class/system/WndGx/Draw/TextureGx.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

TextureGx* g_texture = nullptr;
std::string g_file;
Path<wchar_t> g_wide;

void Setup() {
  const std::string folder = FuzzScratch() + "/InstallerData";
  std::filesystem::create_directories(folder);
  g_file = folder + "/vorna_banner.png";
  g_wide = fuzz_scratch::Wide(g_file);
  Check(glfwInit() == GLFW_TRUE);  // no display: run through tests/window/run_with_display.sh
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(16, 16, "vorna banner fuzz", nullptr, nullptr);
  Check(window != nullptr);
  glfwMakeContextCurrent(window);
  glewExperimental = GL_TRUE;
  Check(glewInit() == GLEW_OK);
  while (glGetError() != GL_NO_ERROR) {
  }
  g_texture = TextureGx::MakeNew();
  const unsigned pixel = 0xFF102030u;
  Check(g_texture->Create32bitARGB(1, 1, &pixel));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_texture) Setup();
  FILE* f = std::fopen(g_file.c_str(), "wb");
  Check(f != nullptr && (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fclose(f) == 0);

  const int w = g_texture->Width(), h = g_texture->Height();
  unsigned headerW = 0, headerH = 0;
  LodePNGState state;
  lodepng_state_init(&state);
  const bool header = lodepng_inspect(&headerW, &headerH, &state, data, size) == 0;
  lodepng_state_cleanup(&state);
  if (g_texture->CreateFromFile(g_wide.data)) {
    Check(header && g_texture->Width() == static_cast<int>(headerW) && g_texture->Height() == static_cast<int>(headerH));
    Check(headerW > 0 && headerH > 0 && headerW <= GlTextureGx::kMaxFileSide && headerH <= GlTextureGx::kMaxFileSide);
  } else {
    Check(g_texture->Width() == w && g_texture->Height() == h);
  }
  return 0;
}
