/*
 * Joins a vector value to the tags and children of a hierarchical cell. Each operation handles the
 * vector here and leaves the rest to HCell.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/Vec3DIoCell.h"

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"

Cell* Vec3DIoCell::Create() { return new Vec3DIoCell(); }

void Vec3DIoCell::Copy(const Cell& other) {
  const Vec3DIoCell* o = CellCast<Vec3DIoCell>(other);
  if (o == this || !o) return;
  HCell::Copy(other);
  value = o->value;
}

SSlave<Cell> Vec3DIoCell::Processing(const Cell& c) {
  const Vec3DIoCell* o = CellCast<Vec3DIoCell>(c);
  if (!o) return HCell::Processing(c);
  // A family message changes the vector alone; its tags are not taken over.
  value = o->value;
  return SSlave<Cell>();
}

bool Vec3DIoCell::IsProcess(u64 key) const { return IsInherited(key, kShortKey); }

bool Vec3DIoCell::operator==(const Cell& other) const {
  // HCell's comparison runs first, so the cast is reached only with equal class keys.
  return HCell::operator==(other) && value == static_cast<const Vec3DIoCell&>(other).value;
}

bool Vec3DIoCell::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  Vec3<double> read;
  if (!read.Import(reader)) return false;
  if (!HCell::Import(reader, 0.0, nullptr)) return false;
  // Assigned last, so a failed HCell import leaves the old vector.
  value = read;
  return true;
}

bool Vec3DIoCell::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  return value.Export(writer) && HCell::Export(writer, false);
}
