#pragma once
// Inert placeholders for object elements that could not be read.
#include "model/RezObj.h"

// Stands for an unreadable object element, so that ids stay where they are while parents
// are resolved; always invalid, never drawn, picked or written.
class TGUnknown : public TRezObj {
  REZ_CLASS(TGUnknown)
 public:
  explicit TGUnknown(TRezObjListe* owner) : TRezObj(owner) {}

  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument&) override { return {}; }
  void UpdateScreen() override {}
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  void Recompute() override {}
  void BuildContextMenu(TPopupMenu&) override {}
  double DistanceTo(double, double) override { return LastDistance = 1e300; }
};
