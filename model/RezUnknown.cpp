/*
 * Reads an element's base data, then leaves the object invalid regardless.
 */
#include "model/RezUnknown.h"

REZ_CLASS_IMPL(TGUnknown, TRezObj)
REZ_REGISTER_CLASS(TGUnknown)

void TGUnknown::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  SetValid(false);
}
