/*
 * Makes meshes, handing out the OpenGL class behind the general interface.
 */
#include "k_Shared_Class/system/WndGx/Draw/MeshGx.h"

#include "k_Shared_Class/system/WndGx/Draw/OpenGL_platf/GlMeshGx.h"

MeshGx* MeshGx::MakeNew() { return new GlMeshGx(); }
