/*
 * Decides when two mappings of the plane count as the same one, and hands older mapped objects to
 * a converter installed at run time, so that this base needs no concrete kind.
 */
#include "model/RezTransformation.h"

#include "model/RezObjListe.h"

REZ_ABSTRACT_CLASS_IMPL(TGTransformation, TRezObj)

bool TGTransformation::SameParentsAs(const TGTransformation& other) const {
  if (other.Parents.Count() != Parents.Count()) return false;
  for (int i = 0; i < Parents.Count(); ++i)
    if (other.Parents.Get(i) != Parents.Get(i)) return false;
  return true;
}

bool TGTransformation::IsSameAs(const TRezObj& other) const {
  // An object is never the same as itself here; equal classes are what makes the cast below valid.
  if (&other == this || &other.ClassType() != &ClassType()) return false;
  const auto& map = static_cast<const TGTransformation&>(other);
  return map.MapType == MapType && SameParentsAs(map);
}

const TGTransformation* AsTransformation(const TRezObj* obj) {
  return obj && obj->InheritsFrom(TGTransformation::StaticClass()) ? static_cast<const TGTransformation*>(obj)
                                                                     : nullptr;
}

namespace {
TLegacyMappedConversion& LegacyMappedConversion() {
  // Made on the first call, so an installer that runs during static initialisation finds it ready.
  static TLegacyMappedConversion conversion = nullptr;
  return conversion;
}
}  // namespace

void SetLegacyMappedConversion(TLegacyMappedConversion conversion) { LegacyMappedConversion() = conversion; }

std::vector<TRezObj*> ConvertLegacyMapped(TRezObjListe& list, const std::vector<TRezObj*>& objects) {
  if (LegacyMappedConversion()) return LegacyMappedConversion()(list, objects);
  std::vector<TRezObj*> kept;
  for (TRezObj* obj : objects)
    if (list.Contains(obj)) kept.push_back(obj);
  return kept;
}
