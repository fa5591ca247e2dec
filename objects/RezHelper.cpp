#include "objects/RezHelper.h"

REZ_CLASS_IMPL(TGUnknown, TRezObj)

void TGUnknown::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  SetValid(false);
}
