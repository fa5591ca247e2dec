#pragma once
// A construction with its coordinate system (400 x 300 pixels) for the tests of the
// object kinds, with the small steps they all take.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Geometry.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

class KindTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  }
  TGPoint* Free(double x, double y) {
    return static_cast<TGPoint*>(list.AddObject(TGPoint::CreateAtWorld(&list, x, y, true)));
  }
  template <class T>
  T* Add(TOwned<T> obj) {
    return static_cast<T*>(list.AddObject(std::move(obj)));
  }
  // A free point moved by the program: its dependents follow.
  void MoveTo(TGPoint* p, double x, double y) {
    p->X = x;
    p->Y = y;
    list.UpdateDependents(p);
  }
  // The mouse of a running drag at world (x, y).
  void MouseTo(double x, double y) {
    const plat::Point p = list.WorldToScreen(x, y);
    list.DragTo(p.x, p.y, false);
  }

  // The construction written as a file and read back, each edit applied to the text
  // first; `written` keeps the text that was read.
  std::unique_ptr<TRezObjListe> Reread(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    plat::XmlDocument out;
    plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
    root.AppendChild(list.WriteHeader(out));
    root.AppendChild(list.WriteWindowData(out, nullptr));
    root.AppendChild(list.WriteObjList(out));
    std::string text = out.WriteUtf8();
    for (const auto& [edit, by] : edits) {
      const std::size_t at = text.find(edit);
      EXPECT_NE(at, std::string::npos) << edit;
      if (at != std::string::npos) text.replace(at, edit.size(), by);
    }
    written = text;
    plat::XmlDocument in;
    if (!in.Parse(text).ok) return nullptr;
    auto file = TRezObjListe::CreateFromDocument(in.DocumentElement(), nullptr, list);
    if (file) file->UpdateAfterLoad(true);
    return file;
  }
  std::unique_ptr<TRezObjListe> Reread(const std::string& edit, const std::string& by) { return Reread({{edit, by}}); }
  // The objects of a construction as a file writes them (without the header, whose
  // times change from one save to the next).
  static std::string ObjectsText(TRezObjListe& of) {
    plat::XmlDocument out;
    out.CreateDocumentElement("pq:drawing").AppendChild(of.WriteObjList(out));
    return out.WriteUtf8();
  }

  TestConstruction c;  // 400 x 300 pixels, 40 pixels per unit, origin at (200, 150)
  TRezObjListe& list = c.list;
  std::string written;
};
