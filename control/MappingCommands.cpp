// Commands that map objects: with the transformation chosen in the control's submenu,
// and by a reflection, translation, rotation, dilation or inversion, which they find
// among the construction's transformations or make.
#include <algorithm>
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezLine.h"
#include "model/RezBaseLines.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "objects/DerivedLines.h"
#include "objects/RezArc.h"
#include "objects/RezArea.h"
#include "objects/RezCircle.h"
#include "objects/RezImage.h"
#include "objects/RezLocus.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezMappedConic.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"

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
                                   &TGCircle::StaticClass,      &TGPolygon::StaticClass,     &TGMappedRegPoly::StaticClass,
                                   &TGMappedConic::StaticClass, &TGArc::StaticClass,        &TGMappedImage::StaticClass,
                                   &TGMappedLocLine::StaticClass};

// The map type of each mapping command and whether its images get connections.
template <int MapType>
void MapBy(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  bool connect = false;
  switch (MapType) {
    case 1: connect = ConnectOnReflectLine; break;
    case 2: connect = ConnectOnReflectPoint; break;
    case 3: connect = ConnectOnTranslate; break;
    case 4: connect = ConnectOnRotate; break;
    case 7: connect = ConnectOnStretch; break;
    default: break;
  }
  ex.MakeMappedObj(MapType, ex.InputObject(0), connect, ex.InputObject(1), MapType == 4 || MapType == 7 ? ex.InputObject(2) : nullptr);
}

constexpr TKindOf kSimilarityImages[] = {&TGSimiliarity::StaticClass, &TGMappedPoint::StaticClass,
                                         &TGMappedLine::StaticClass,  &TGMSenkr::StaticClass,
                                         &TGVector::StaticClass,      &TGShortLine::StaticClass,
                                         &TGHalfLine::StaticClass,    &TGCircle::StaticClass,
                                         &TGMappedCircle::StaticClass, &TGMappedConic::StaticClass,
                                         &TGArc::StaticClass,          &TGArea::StaticClass,
                                         &TGMappedImage::StaticClass,  &TGMappedLocLine::StaticClass};
constexpr TKindOf kDilationImages[] = {&TGSimiliarity::StaticClass, &TGMappedPoint::StaticClass,
                                       &TGMappedLine::StaticClass,  &TGMSenkr::StaticClass,
                                       &TGVector::StaticClass,      &TGShortLine::StaticClass,
                                       &TGHalfLine::StaticClass,    &TGMappedConic::StaticClass,
                                       &TGMappedImage::StaticClass, &TGMappedLocLine::StaticClass};
constexpr TKindOf kInversionImages[] = {&TGInversion::StaticClass, &TGMappedPoint::StaticClass,
                                        &TGMappedCircle::StaticClass};

constexpr TCommandRow kMappingRows[] = {
    {.Id = TCommandId::ReflectInLine, .Inputs = {Mappable, StraightLine}, .Run = MapBy<1>, .Makes = kSimilarityImages},
    {.Id = TCommandId::ReflectInPoint, .Inputs = {Mappable, Point}, .Run = MapBy<2>, .Makes = kSimilarityImages},
    {.Id = TCommandId::Translate, .Inputs = {Mappable, Vector}, .Run = MapBy<3>, .Makes = kSimilarityImages},
    {.Id = TCommandId::Rotate, .Inputs = {Mappable, Point, AngleSize}, .Run = MapBy<4>, .Makes = kSimilarityImages},
    {.Id = TCommandId::Dilate, .Inputs = {Mappable, Point, Number}, .Run = MapBy<7>, .Makes = kDilationImages},
    {.Id = TCommandId::InvertInCircle, .Inputs = {Mappable, Circle}, .Run = MapBy<20>, .Makes = kInversionImages},
    {.Id = TCommandId::MapWithChosenTransformation,
     .Inputs = {Mappable},
     .Run = MapWithChosenTransformation,
     .Makes = kImageKinds},
};

}  // namespace

REGISTER_COMMAND_ROWS(kMappingRows)

TRezObj* TCmdExecuter::FindTransformation(int mapType, const std::vector<TRezObj*>& defining) const {
  if (!Construction || defining.empty()) return nullptr;
  return ::FindTransformation(*Construction, mapType, defining[0], defining.size() > 1 ? defining[1] : nullptr);
}

TRezObj* TCmdExecuter::MapPointImage(TRezObj* point, bool visible) {
  if (!Construction || !CurrentTransformation || !point) return nullptr;
  return AddNew(TGMappedPoint::Create(Construction.get(), point, CurrentTransformation, visible));
}

void TCmdExecuter::MakeMapConnector(TRezObj* source, TRezObj* image) {
  auto* map = dynamic_cast<TGTransformation*>(CurrentTransformation);
  if (!map || !source || !image || source == image || !Construction) return;
  const TRezClass* kind = nullptr;
  TRezObjPtr obj;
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
    case 4: {
      // The arc about the rotation's centre from the point to its image, the way the
      // rotation turns: clockwise (the inverted arc) for a negative angle. The centre
      // itself does not move and gets none.
      if (source == map->Parents.Get(0)) return;
      const auto* rotation = dynamic_cast<const TGSimiliarity*>(map);
      const bool clockwise = rotation && rotation->IsNegativeRotation();
      obj = TGArc::Create(Construction.get(), false, clockwise, image, map->Parents.Get(0), source);
      break;
    }
    default:
      return;
  }
  if (!obj) {
    obj = kind->NewBlank(Construction.get());
    if (!obj) return;
    obj->InitCreate(Construction.get(), false);
    obj->InitWithParents({source, image});
  }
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
    // holds, or a new one; a translation is found by the vector its vector stands for.
    if (mapType == 3) second = VectorChainRoot(second);
    std::vector<TRezObj*> defining;
    if (second) defining.push_back(second);
    if (third) defining.push_back(third);
    CurrentTransformation = FindTransformation(mapType, defining);
    if (!CurrentTransformation && second) {
      TRezObjPtr made = mapType == 20 ? TRezObjPtr(TGInversion::Create(&list, second).release())
                                      : TRezObjPtr(TGSimiliarity::Create(&list, mapType, second, third).release());
      CurrentTransformation = list.AddObject(std::move(made));
    }
    ConnectImages = connect;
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
      // A line through two points inverts to a circle through the centre (or itself).
      if (!obj->IsClass(TGLongLine::StaticClass())) return notApplicable();
      AddNew(TGMappedCircle::Create(&list, visible, map, obj));
      return;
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
  if (obj->InheritsFrom(TGArc::StaticClass()) && (type == 20 || (type >= 1 && type <= 4))) {
    // The inversion would bend an arc's chord: it does not apply. The other maps make the
    // arc again through the images of its centre, start and end point; a reflection in a
    // line turns its orientation over.
    if (type == 20) return notApplicable();
    TRezObj* points[3];
    TRezObj* images[3];
    for (int i = 0; i < 3; ++i) {
      points[i] = obj->Parents.Get(i);
      if (!IsPoint(points[i])) return notApplicable();
    }
    for (int i = 0; i < 3; ++i) {
      images[i] = MapPointImage(points[i], points[i]->IsShown());
      if (connect) MakeMapConnector(points[i], images[i]);
    }
    if (images[0] && images[1] && images[2])
      AddNew(TGArc::Create(&list, visible, obj->IsReversed() != (type == 1), images[2], images[0], images[1]));
    return;
  }
  if (obj->InheritsFrom(TGCircle::StaticClass())) {
    // Dilations and affine maps make mapped conics, always shown.
    if (type > 5 && type <= 19) {
      AddNew(TGMappedConic::Create(&list, obj, map, true));
      return;
    }
    // The inversion of a full circle: a circle, or a line when it passes the centre.
    if (type == 20) {
      AddNew(TGMappedCircle::Create(&list, visible, map, obj));
      return;
    }
    if (obj->IsClass(TGCircle::StaticClass()) && obj->Parents.Count() >= 2 && IsPoint(obj->Parents[0]) &&
        IsPoint(obj->Parents[1])) {
      // A circle about a point through a point: the circle through the images.
      TRezObj* c = obj->Parents[0];
      TRezObj* p = obj->Parents[1];
      TRezObj* ic = MapPointImage(c, c->IsShown());
      TRezObj* ip = MapPointImage(p, p->IsShown());
      if (ic && ip) AddAreaOverImage(obj, MakeObject(TGCircle::StaticClass(), {ic, ip}), {0});
      return;
    }
    // Other circles become mapped circles.
    AddAreaOverImage(obj, AddNew(TGMappedCircle::Create(&list, visible, map, obj)), {0});
    return;
  }
  if (obj->InheritsFrom(TGPolygon::StaticClass())) {
    if (type == 20) return notApplicable();
    return MapPolygon(obj, connect);
  }
  if (obj->InheritsFrom(TGConic::StaticClass())) {
    // Matrix maps carry conics to conics; an inversion does not.
    if (type < 1 || type > 19) return notApplicable();
    AddNew(TGMappedConic::Create(&list, obj, map, visible));
    return;
  }
  if (obj->InheritsFrom(TGLocLine::StaticClass())) {
    // A locus maps sample by sample; an inversion does not apply.
    if (type < 1 || type > 19) return notApplicable();
    if (TRezObj* image = AddNew(TGMappedLocLine::Create(&list, map, obj)); image && !visible) image->SetVisible(false);
    return;
  }
  if (obj->InheritsFrom(TGImage::StaticClass())) {
    if (type < 1 || type > 19) return notApplicable();
    AddNew(TGMappedImage::Create(&list, visible, map, obj));
    return;
  }
  notApplicable();
}

void TCmdExecuter::AddAreaOverImage(const TRezObj* source, TRezObj* image, std::initializer_list<int> results) {
  if (!Construction || !image || !MapDefiningPoints) return;
  if (std::find(results.begin(), results.end(), lastAddResult_) == results.end()) return;
  const auto* line = dynamic_cast<const TGLine*>(source);
  TRezObj* own = nullptr;
  if (!line || source->InheritsFrom(TGArc::StaticClass()) || !line->FindOwnArea(own)) return;
  const int result = lastAddResult_;
  AddNew(TGArea::Create(Construction.get(), image, true, true));
  lastAddResult_ = result;
}
