// The polygon command: each click adds a vertex and the side to it; the first vertex
// again closes the polygon, which is made over the chosen points. And the images of
// polygons under a transformation: a polygon over the images of its vertices, a regular
// polygon as the mapped regular polygon.
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "objects/RezArea.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"

namespace {

using enum TInputType;

void AddVertex(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.AddPolygonVertex(); }

constexpr TKindOf kSideAndPolygon[] = {&TGShortLine::StaticClass, &TGPolygon::StaticClass, &TGArea::StaticClass};

constexpr TCommandRow kPolygonRows[] = {
    {.Id = TCommandId::Polygon, .Inputs = {Point}, .Run = AddVertex, .Makes = kSideAndPolygon, .Stays = true},
};

}  // namespace

REGISTER_COMMAND_ROWS(kPolygonRows)

void TCmdExecuter::AddPolygonVertex() {
  const int n = static_cast<int>(Inputs.size());
  TRezObj* last = n > 0 ? Inputs[n - 1].Object : nullptr;
  if (n > 3 && last && last == Inputs[0].Object) {
    // The closing side, then the polygon over the chosen points; the command ends.
    MakeObject(TGShortLine::StaticClass(), {Inputs[n - 2].Object, last});
    std::vector<TRezObj*> vertices;
    for (const TInpObj& in : Inputs) vertices.push_back(in.Object);
    TRezObj* polygon = MakeObject(TGPolygon::StaticClass(), vertices);
    if (polygon && MapDefiningPoints) AddNew(TGArea::Create(Construction.get(), polygon, true, true));
    ClearInputs();
    command_ = TCommandId::PolygonClosed;
    return;
  }
  if (n > 1) {
    bool repeated = false;
    for (int i = 0; i < n - 1; ++i) repeated = repeated || Inputs[i].Object == last;
    if (repeated) {
      Inputs.pop_back();
      ShowMessageBox(plat::MessageKind::Error, MsgText[15]);
    } else {
      MakeObject(TGShortLine::StaticClass(), {Inputs[n - 2].Object, last});
    }
  }
  Inputs.push_back({Point, nullptr});
  InputIndex = static_cast<int>(Inputs.size()) - 1;
}

void TCmdExecuter::MapPolygon(TRezObj* polygon, bool connect) {
  auto* map = dynamic_cast<TGTransformation*>(CurrentTransformation);
  if (!Construction || !map || !polygon || !polygon->InheritsFrom(TGPolygon::StaticClass())) return;
  const bool visible = polygon->IsShown();
  if (auto* regular = dynamic_cast<TGRegPoly*>(polygon)) {
    // Its vertices beyond A and B are no points of their own: the image is computed from
    // the source's vertices.
    AddNew(TGMappedRegPoly::Create(Construction.get(), regular, map, visible));
    return;
  }
  std::vector<TRezObj*> images;
  for (const auto& e : polygon->Parents) {
    TRezObj* image = e.Obj && e.Obj->InheritsFrom(TGPoint::StaticClass()) ? MapPointImage(e.Obj, true) : nullptr;
    if (!image) {
      ShowMessageBox(plat::MessageKind::Error, MsgText[70]);
      return;
    }
    if (connect) MakeMapConnector(e.Obj, image);
    images.push_back(image);
  }
  const int n = static_cast<int>(images.size());
  for (int k = 0; k < n; ++k) MakeObject(TGShortLine::StaticClass(), {images[k], images[(k + 1) % n]});
  TRezObjPtr image = TGPolygon::Create(Construction.get(), visible, images);
  AddAreaOverImage(polygon, AddNew(std::move(image)), {0, 5});
}
