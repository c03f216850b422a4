// The bare window that the installer's start-up is measured against: GLFW opens an 800 x 600
// OpenGL 3.2 core window with the installer's context hints, clears it and swaps once. With
// VORNA_FRAME_PROBE naming a file it reads the frame back and records it as the installer's
// window does (FrameProbe), so both pay the same for being observed; then it waits to be
// ended. Run by bench/startup_compare.cpp.
#include <GLFW/glfw3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "k_Shared_Class/system/WndGx/FrameRecord.h"

int main() {
  if (glfwInit() != GLFW_TRUE) return 1;
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 32);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  GLFWwindow* window = glfwCreateWindow(800, 600, "bare window", nullptr, nullptr);
  if (!window) return 1;
  glfwSetWindowPos(window, 100, 100);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const char* probe = std::getenv("VORNA_FRAME_PROBE");
  std::FILE* out = probe && probe[0] ? std::fopen(probe, "a") : nullptr;
  int w = 0, h = 0;
  glfwGetFramebufferSize(window, &w, &h);
  std::vector<u32> pixels(static_cast<size_t>(w > 0 ? w : 1) * static_cast<size_t>(h > 0 ? h : 1));
  frame_record::Frame frame;
  if (out) {
    const long long begin = frame_record::MonotonicNs();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    frame = frame_record::Summarise(pixels, begin);
  }
  glfwSwapBuffers(window);
  if (out) {
    frame_record::Write(out, frame);
    std::fclose(out);
  }
  while (!glfwWindowShouldClose(window)) glfwWaitEvents();
  glfwTerminate();
  return 0;
}
