// Test support for the drawing layer.
//
//   GlTest       fixture: a hidden GLFW window with an OpenGL 3.2 core context, current and
//                with GLEW loaded, and the log in a temporary file
//   OffscreenScene  a render target with a drawer and a viewport to draw small scenes into
//                and read back
//   AddQuad      two counter-clockwise triangles of a rectangle
//
// Drawing resources made in a test must be destroyed before TearDown destroys the context.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"
#include "k_Shared_Class/system/WndGx/Draw/DrawGx.h"
#include "k_Shared_Class/system/WndGx/Draw/GxVertex.h"
#include "k_Shared_Class/system/WndGx/Draw/RenderTargetGx.h"
#include "k_Shared_Class/system/WndGx/Draw/ViewportGx.h"

class GlTest : public ::testing::Test {
protected:
  GLFWwindow* window = nullptr;
  std::string folder;  // temporary folder of the test, removed afterwards

  void SetUp() override;
  void TearDown() override;

  // The log written so far.
  std::string ReadLog() const;
  // A path in the test's folder.
  std::string File(const char* name) const { return folder + "/" + name; }
};

// w x h pixels drawn off screen: a render target with a depth buffer, its viewport and a
// drawer that targets it.
struct OffscreenScene {
  int w, h;
  SObject<RenderTargetGx> target;
  SObject<ViewportGx> viewport;
  SObject<DrawGx> drawer;

  OffscreenScene(int width, int height);
  // Clears the target and draws the drawer's list (2D without a camera), then empties it.
  void Draw(const class CameraGx* camera = nullptr);
  // The target's pixels as words 0xAARRGGBB, row 0 at the bottom.
  std::vector<unsigned> Read();
  // One pixel of the target, y from the bottom.
  unsigned Pixel(int x, int y);
};

// Appends the two counter-clockwise triangles of the rectangle (x0, y0)-(x1, y1), with
// texture coordinates 0 to 1 across it.
void AddQuad(std::vector<s_GxVert_PosColUV>& out, float x0, float y0, float x1, float y1, unsigned colour,
             float z = 0);
void AddQuad(std::vector<s_GxVert_PosCol>& out, float x0, float y0, float x1, float y1, unsigned colour,
             float z = 0);

// Channels of a word 0xAARRGGBB.
inline int ChannelA(unsigned c) { return static_cast<int>(c >> 24); }
inline int ChannelR(unsigned c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int ChannelG(unsigned c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int ChannelB(unsigned c) { return static_cast<int>(c & 0xFF); }

// Whether every channel of a and b differs by at most `step`.
bool ColoursNear(unsigned a, unsigned b, int step);
