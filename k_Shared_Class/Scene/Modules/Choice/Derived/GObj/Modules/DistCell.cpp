/*
 * Converts a distance between metres, used by callers and in storage, and the platform unit held
 * in `value`; Import and Export must stay inverses, or a saved distance would change with each
 * round trip.
 */
#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/DistCell.h"

#include "k_Shared_Class/Scene/Modules/Choice/Derived/GObj/Modules/Units.h"

Cell* DistCell::Create() { return new DistCell(); }

void DistCell::Ini(double metres) {
  Units::MetersToPlatf(metres);
  value = metres;
}

bool DistCell::Import(MemBlockReader& reader, double version, CellLinkList* links) {
  if (!DblCell::Import(reader, version, links)) return false;
  Units::MetersToPlatf(value);
  return true;
}

bool DistCell::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  // The conversion works in place, so it gets a copy and the cell keeps its platform value.
  double metres = value;
  Units::PlatfToMeters(metres);
  return writer.AddRaw(&metres, sizeof(metres));
}
