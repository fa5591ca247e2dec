// Commands that map objects: with the transformation chosen in the control's submenu,
// and by a reflection, translation, rotation, dilation or inversion. The transformation
// kinds are not part of this version, so the commands that make one answer so; mapping
// with a transformation a construction holds works.
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezLine.h"
#include "model/RezBaseLines.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "objects/DerivedLines.h"
#include "objects/RezCircle.h"
#include "objects/RezSegments.h"

namespace {

using enum TInputType;

bool IsPoint(const TRezObj* obj) { return obj && obj->InheritsFrom(TGPoint::StaticClass()); }

// The kinds a segment, vector or ray maps to: the same kind between the images.
constexpr TKindOf kBoundedLineKinds[] = {&TGVector::StaticClass, &TGShortLine::StaticClass, &TGHalfLine::StaticClass};

void MapWithChosenTransformation(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  ex.MakeMappedObj(0, ex.InputObject(0), ex.ConnectImages, nullptr, nullptr);
}

constexpr TKindOf kImageKinds[] = {&TGMappedPoint::StaticClass, &TGMappedLine::StaticClass,  &TGMSenkr::StaticClass,
                                   &TGVector::StaticClass,      &TGShortLine::StaticClass,   &TGHalfLine::StaticClass,
                                   &TGCircle::StaticClass};

constexpr TCommandRow kMappingRows[] = {
    {.Id = TCommandId::ReflectInLine, .Inputs = {Mappable, StraightLine}, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::ReflectInPoint, .Inputs = {Mappable, Point}, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::Translate, .Inputs = {Mappable, Vector}, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::Rotate, .Inputs = {Mappable, Point, AngleSize}, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::Dilate, .Inputs = {Mappable, Point, Number}, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::InvertInCircle, .Inputs = {Mappable, Circle}, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::MapWithChosenTransformation,
     .Inputs = {Mappable},
     .Run = MapWithChosenTransformation,
     .Makes = kImageKinds},
};

}  // namespace

REGISTER_COMMAND_ROWS(kMappingRows)

TRezObj* TCmdExecuter::FindTransformation(int mapType, const std::vector<TRezObj*>& defining) const {
  if (!Construction) return nullptr;
  const TRezObjListe& list = *Construction;
  for (int i = 0; i <= list.LastActive() && i < list.Count(); ++i) {
    auto* map = dynamic_cast<TGTransformation*>(list.Get(i));
    if (!map || map->MapType != mapType || map->Parents.Count() != static_cast<int>(defining.size())) continue;
    bool same = true;
    for (int k = 0; k < map->Parents.Count() && same; ++k) same = map->Parents[k] == defining[k];
    if (same) return map;
  }
  return nullptr;
}

TRezObj* TCmdExecuter::MapPointImage(TRezObj* point, bool visible) {
  if (!Construction || !CurrentTransformation || !point) return nullptr;
  return AddNew(TGMappedPoint::Create(Construction.get(), point, CurrentTransformation, visible));
}

void TCmdExecuter::MakeMapConnector(TRezObj* source, TRezObj* image) {
  auto* map = dynamic_cast<TGTransformation*>(CurrentTransformation);
  if (!map || !source || !image || source == image || !Construction) return;
  const TRezClass* kind = nullptr;
  switch (map->MapType) {
    case 1:
    case 2:
    case 7:
    case 20:
      kind = &TGShortLine::StaticClass();
      break;
    case 3:
      kind = &TGVector::StaticClass();
      break;
    default:
      // Rotations join source and image by an arc about the centre: the arc kind is not
      // part of this version.
      return;
  }
  TRezObjPtr obj = kind->NewBlank(Construction.get());
  if (!obj) return;
  obj->InitCreate(Construction.get(), false);
  obj->InitWithParents({source, image});
  int result = 0;
  TRezObj* connector = Construction->AddObject(std::move(obj), result);
  // Connections are dotted and shown once they are new; the image's result is the one
  // the step reports.
  if (connector && result == 0) {
    connector->PenStyle = 2;
    connector->SetVisible(true);
  }
}

void TCmdExecuter::MakeMappedObj(int mapType, TRezObj* obj, bool connect, TRezObj* second, TRezObj* third) {
  if (!Construction || !obj) return;
  TRezObjListe& list = *Construction;
  if (mapType != 0) {
    // A transformation of the map type with these defining objects that the construction
    // holds; making a new one comes with the transformation kinds.
    std::vector<TRezObj*> defining;
    if (second) defining.push_back(second);
    if (third) defining.push_back(third);
    CurrentTransformation = FindTransformation(mapType, defining);
  } else if (CurrentTransformation && !list.IsActive(CurrentTransformation)) {
    CurrentTransformation = nullptr;
  }
  auto* map = dynamic_cast<TGTransformation*>(CurrentTransformation);
  if (!map) {
    ShowMessageBox(plat::MessageKind::Error, MsgText[86]);
    return;
  }
  const int type = map->MapType;
  const bool visible = obj->IsShown();
  auto notApplicable = [this] { ShowMessageBox(plat::MessageKind::Error, MsgText[70]); };

  if (IsPoint(obj)) {
    TRezObj* image = MapPointImage(obj, visible);
    if (connect) MakeMapConnector(obj, image);
    return;
  }
  if (obj->InheritsFrom(TGStraightLine::StaticClass())) {
    if (type == 20) {
      if (!obj->IsClass(TGLongLine::StaticClass())) return notApplicable();
      // A line through two points inverts to a mapped circle, whose kind is not part of
      // this version.
      return AnswerNotInThisVersion();
    }
    const TRezClass* sameKind = nullptr;
    for (TKindOf kind : kBoundedLineKinds)
      if (obj->IsClass(kind())) sameKind = &kind();
    const bool bisector = obj->IsClass(TGMSenkr::StaticClass());
    if (bisector || sameKind) {
      // The line is made again from the images of its two defining points.
      TRezObj* a = obj->Parents.Count() > 0 ? obj->Parents[0] : nullptr;
      TRezObj* b = obj->Parents.Count() > 1 ? obj->Parents[1] : nullptr;
      if (!IsPoint(a) || !IsPoint(b)) return notApplicable();
      TRezObj* ia = MapPointImage(a, a->IsShown());
      TRezObj* ib = MapPointImage(b, b->IsShown());
      if (connect) {
        MakeMapConnector(a, ia);
        MakeMapConnector(b, ib);
      }
      if (ia && ib) MakeObject(sameKind ? *sameKind : TGMSenkr::StaticClass(), {ia, ib});
      return;
    }
    AddNew(TGMappedLine::Create(&list, obj, map, visible));
    return;
  }
  if (obj->InheritsFrom(TGCircle::StaticClass())) {
    // Dilations and affine maps make mapped conics, inversions mapped circles: their kinds
    // are not part of this version.
    if ((type > 5 && type <= 19) || type == 20) return AnswerNotInThisVersion();
    if (obj->IsClass(TGCircle::StaticClass()) && obj->Parents.Count() >= 2 && IsPoint(obj->Parents[0]) &&
        IsPoint(obj->Parents[1])) {
      // A circle about a point through a point: the circle through the images.
      TRezObj* c = obj->Parents[0];
      TRezObj* p = obj->Parents[1];
      TRezObj* ic = MapPointImage(c, c->IsShown());
      TRezObj* ip = MapPointImage(p, p->IsShown());
      if (ic && ip) MakeObject(TGCircle::StaticClass(), {ic, ip});
      return;
    }
    // Other circles become mapped circles.
    return AnswerNotInThisVersion();
  }
  // Polygons, conics, loci and pictures are not mapped in this version.
  notApplicable();
}
