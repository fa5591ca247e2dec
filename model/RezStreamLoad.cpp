// The construction's constructors for the stream files before the XML format: the component
// stream of the versions 2.0 to 2.6 and the 16-bit stream of the versions before 2.0, the
// resolution of the ids they store, and the conversion of their pixel coordinates.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "model/ParentObj.h"
#include "model/RezCoord.h"
#include "model/RezGroup.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "platform/ComponentReader.h"

namespace {

// The classes of the 16-bit stream by their type codes 153 to 188; empty: no class (169).
constexpr int kFirstTypeCode = 153;
constexpr std::array<std::string_view, 36> kTypeCodeClasses = {
    "TGPoint",      "TGMiddlePt",  "TGMirrorPt",   "TGDoublePt",   "TGSecondPt",  "TGLxLPt",
    "TGShortLine",  "TGLongLine",  "TGMSenkr",     "TGLot",        "TGParall",    "TGBaseLine",
    "TGCircle",     "TGBaseCircle", "TGAngle",     "TGWHalb",      "",            "TGLocLine",
    "TGName",       "TGName",      "TGName",       "TGName",       "TGName",      "TGName",
    "TGFixCircle",  "TGFixLine",   "TGDirLine",    "TGDistLine",   "TGAngleWidth", "TGOrigin",
    "TGAxis",       "TGaugePoint", "TGCoordPt",    "TGXCircle",    "TGXLine",     "TGComment",
};

// The smallest number of bytes one object of the 16-bit stream takes (its common fields):
// a count that needs more than the stream holds cannot be right.
constexpr std::size_t kMinBinaryObjectBytes = 2 + 24 + 8 + 8;

const TRezClass& ClassOfTypeCode(int code, int position) {
  const int row = code - kFirstTypeCode;
  const TRezClass* cls = nullptr;
  if (row >= 0 && row < static_cast<int>(kTypeCodeClasses.size()) && !kTypeCodeClasses[row].empty())
    cls = FindRezClass(kTypeCodeClasses[static_cast<std::size_t>(row)]);
  if (!cls || !cls->IsConcrete())
    throw EStreamError("Unbekannter Objekttyp! \r\n" + std::to_string(position) + ". Objekt hat Id " +
                       std::to_string(code));
  return *cls;
}

bool IsFloatValue(plat::ValueType t) {
  return t == plat::ValueType::Extended || t == plat::ValueType::Single || t == plat::ValueType::Currency ||
         t == plat::ValueType::Date;
}

bool IsStringValue(plat::ValueType t) {
  return t == plat::ValueType::String || t == plat::ValueType::LString || t == plat::ValueType::WString ||
         t == plat::ValueType::Utf8String;
}

}  // namespace

std::unique_ptr<TRezObjListe> TRezObjListe::NewLegacyList(TRezObjListe& templ) {
  const TRezView& from = templ.view_;
  auto list = std::make_unique<TRezObjListe>(templ.Window, from.ScreenRect(), from.ScreenCanvas());
  list->view_.ViewScaleX = from.ViewScaleX;
  list->view_.ViewScaleY = from.ViewScaleY;
  if (templ.GroupList) list->GroupList->ConfigureLike(*templ.GroupList);
  list->SetLoading(true);
  return list;
}

void TRezObjListe::UseZoomScales() {
  if (view_.ViewScaleX > 0 && view_.ViewScaleY > 0)
    view_.SetScalesAndOrigin(view_.ViewScaleX, -view_.ViewScaleY, view_.OriginPixel());
}

void TRezObjListe::FinishLegacyRead() {
  SetOutputMode(1);
  KeepSolutionOrder = DefaultKeepSolutionOrder;
  Modified = false;
}

std::unique_ptr<TRezObjListe> TRezObjListe::CreateFromReader(plat::ComponentReader& reader, TRezObjListe& templ) {
  std::unique_ptr<TRezObjListe> list = NewLegacyList(templ);
  TRezView& view = list->view_;
  const TFileNumberScope fileNumbers(*list);
  list->IdCounter = reader.ReadInteger();
  std::int32_t aniSourceId = 0;
  if (IsStringValue(reader.NextValue())) {
    reader.ReadString();  // the name of the value, not compared
    aniSourceId = reader.ReadInteger();
  }
  if (IsFloatValue(reader.NextValue())) {
    const double scaleX = reader.ReadFloat();
    reader.ReadFloat();  // the skew terms are always 0 here
    reader.ReadFloat();
    const double scaleY = reader.ReadFloat();
    reader.ReadFloat();  // the pixel size follows from the scales
    const std::int32_t ox = reader.ReadInteger(), oy = reader.ReadInteger();
    // Screen y runs downwards: a y scale that is not negative (or an x scale that is not
    // positive) turns the window over, which no saved file could hold.
    if (!(scaleX > 0) || !(scaleY < 0) || !IsUsableView(scaleX, scaleY, ox, oy, view.ScreenRect()))
      throw EStreamError("Ung\xFCltiges Zeichenfenster");
    view.SetScalesAndOrigin(scaleX, scaleY, {ox, oy});
  } else {
    list->UseZoomScales();
  }
  list->UpdateWindow();
  list->BackColor = static_cast<plat::Color>(reader.ReadInteger()) & 0xFFFFFF;
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const std::string className = reader.ReadString();
    const TRezClass* cls = FindRezClass(className);
    if (!cls || !cls->IsConcrete()) throw EStreamError("Unbekannter Objekttyp! \r\n" + className);
    TRezObjPtr obj = cls->NewBlank(list.get());
    obj->CreateFromReader(reader, list.get());
    list->Append(std::move(obj));
  }
  reader.ReadListEnd();
  list->FinishLegacyRead();
  list->ResolveIds(aniSourceId);
  return list;
}

std::unique_ptr<TRezObjListe> TRezObjListe::CreateFromBinary(plat::ByteReader& stream, TRezObjListe& templ,
                                                             bool* linksSound) {
  std::unique_ptr<TRezObjListe> list = NewLegacyList(templ);
  const TFileNumberScope fileNumbers(*list);
  list->UseZoomScales();
  list->IdCounter = ReadInt16(stream);
  std::int16_t count = 0;
  for (int i = 0; i < 6; ++i) count = ReadInt16(stream);
  ReadInt16(stream);
  ReadInt16(stream);
  if (count < 0 || static_cast<std::size_t>(count) * kMinBinaryObjectBytes > stream.Remaining())
    throw EStreamError("Ung\xFCltige Objektanzahl");
  list->Reserve(count);
  for (int i = 0; i < count; ++i) {
    const std::int16_t code = ReadInt16(stream);
    TRezObjPtr obj = ClassOfTypeCode(code, i + 1).NewBlank(list.get());
    obj->CreateFromBinary(stream, list.get());
    list->Append(std::move(obj));
  }
  list->FinishLegacyRead();
  list->SetDefLocLineStatus(-1);
  list->UpdateWindow();
  const bool sound = list->ResolveIds(0);
  if (linksSound) *linksSound = sound;
  return list;
}

bool TRezObjListe::ResolveIds(std::int32_t aniSourceId) {
  bool sound = true;
  // One id on two objects: the last keeps it, as when an XML file is read.
  std::int32_t largest = GiveFreshIdsToEarlierTwins(0, {});
  for (int i = 0; i < Count(); ++i) {
    TRezObj* o = Get(i);
    o->Owner = this;
    const int stored = o->Children.Count();
    o->Children.ReplaceIdsByObjects(*this);
    sound = sound && o->Children.Count() == stored;
  }
  // Each kind resolves its parents (and a point its friends) and links itself to them.
  for (int i = 0; i < Count(); ++i) {
    TRezObj* o = Get(i);
    const int stored = o->Parents.Count();
    o->ResolveParents();
    sound = sound && o->Parents.Count() == stored;
  }
  // A child entry of an object that does not name the object as its parent would outlive
  // the child when it is freed: only the mutual links stay. Only entries that name nothing
  // count as broken: an older locus keeps no parents, while its traced point still lists it.
  for (int i = 0; i < Count(); ++i) {
    TRezObj* o = Get(i);
    for (int k = o->Children.Count() - 1; k >= 0; --k) {
      TRezObj* child = o->Children.Get(k);
      if (!child || child == o || !child->Parents.Contains(o)) {
        o->Children.Delete(k);
        sound = sound && child;
      }
    }
  }
  if (Count() > 2 && Get(0)->IsClass(TGOrigin::StaticClass()))
    for (int i = 1; i <= 2; ++i)
      if (Get(i)->Parents.IsEmpty()) Get(i)->AddParent(Get(0));
  if (aniSourceId != 0)
    if (auto* source = dynamic_cast<TGParentObj*>(FindActiveById(aniSourceId))) {
      animation_.source_ = source;
      if (source->AniStep < 1e-12)
        source->SetAniParams(source->GetAniMin(), source->GetAniValue(), source->GetAniMax(), DefaultAniStep);
    }
  // Ids below 1 name no object (the task check's variables take them), so no link of the
  // file reaches an object stored with one. It takes a fresh id once the links are made (a
  // link naming an id no object had stays broken), so that what is linked to it later (an
  // axis to its origin) is saved by an id that reads back.
  bool renumbered = false;
  for (int i = 0; i < Count(); ++i)
    if (TRezObj* o = Get(i); o->Id < 1) {
      o->Id = largest = IdAfter(largest);
      renumbered = true;
    }
  if (renumbered) InvalidateIndex();
  // The stored counter must lie behind every id in use (an id too large refuses the file).
  IdCounter = std::max(IdCounter, NextFreeId());
  return sound;
}

void TRezObjListe::CompleteLegacyObjects() {
  // An unnamed object takes its default name through SetName, and each rename tells every
  // active object that names changed: many unnamed objects would cost the square of their
  // number. An object makes its texts anew from the objects and names as they stand when
  // told, so a later notice makes over what an earlier one made: up to the last unnamed
  // object the names only go into the indexes of names as they are given, and that
  // object's rename tells every object, as it always did. When it is named otherwise on
  // the way, the notice waiting is given at the end.
  TRezObj* lastUnnamed = nullptr;
  for (const auto& o : objects_)
    if (o->Name.empty()) lastUnnamed = o.get();
  const auto release = [this] {
    holdNameNotices_ = false;
    if (nameNoticeWaits_) NotifyNamesChanged();
  };
  holdNameNotices_ = lastUnnamed != nullptr;
  try {
    for (int i = 0; i < Count(); ++i) {
      TRezObj* o = Get(i);
      if (o == lastUnnamed) holdNameNotices_ = false;
      o->CompleteLegacyLoad();
    }
  } catch (...) {
    release();
    throw;
  }
  release();
}

void TRezObjListe::ConvertLegacyDrawing() {
  KeepSolutionOrder = DefaultKeepSolutionOrder;
  if (Count() == 0) return;
  if (Get(0)->IsClass(TGOrigin::StaticClass())) {
    TRezObj* origin = Get(0);
    plat::Point pixel{RoundClamped(origin->ScreenX * LegacyCoordFactor),
                      RoundClamped(origin->ScreenY * LegacyCoordFactor)};
    if (origin->ScreenX == 0 && origin->ScreenY == 0) pixel = {RoundClamped(origin->X), RoundClamped(origin->Y)};
    view_.SetOrigin(pixel);
    UpdateWindow();
    origin->ScreenX = pixel.x;
    origin->ScreenY = pixel.y;
    origin->X = origin->Y = 0;
    for (int i = 1; i <= 4 && i < Count(); ++i) Get(i)->ConvertLegacyCoords();
  } else {
    const plat::Rect& area = view_.ScreenRect();
    CreateCoordSystem(area.Width() / 2, area.Height() / 2, true, 0, area);
  }
  for (int i = 5; i < Count(); ++i) Get(i)->ConvertLegacyCoords();
}
