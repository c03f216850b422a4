// BFile: a text-file wrapper over an open stream that stores lengths in metres. Reads convert
// to the platform's unit and writes convert back, through the global system-services object.
// The stream is not owned.
#pragma once

#include <cstdio>

#include "k_Shared_Class/_KTL_/Geometry/Vec3.h"

class BFile {
public:
  FILE* file = nullptr;

  BFile() = default;
  explicit BFile(FILE* f) : file(f) {}

  // One value as "%lf\n"; false without a stream or at the end.
  bool ReadDBLuni(double& v);
  // Three values as "%lf %lf %lf\n".
  bool ReadVEC3Duni(Vec3<double>& v);
  bool WriteDBLuni(double v);
  bool WriteVEC3Duni(const Vec3<double>& v);
};
