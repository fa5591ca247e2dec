#include "control/LegacyFileIO.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/DebugLog.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "control/FileIO.h"
#include "model/ClassTagTable.h"
#include "model/RezCoord.h"
#include "model/RezNumbers.h"
#include "model/terms/TBaum.h"
#include "numerics/MathLib.h"
#include "objects/AngleLines.h"
#include "objects/DerivedLines.h"
#include "objects/RezArea.h"
#include "objects/RezCircle.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"
#include "objects/RezLocus.h"
#include "objects/RezPolygon.h"
#include "objects/RezTransf.h"
#include "platform/ComponentReader.h"
#include "platform/Dialogs.h"

namespace {

constexpr TFileVersion kOldestVersion{0, 9};
constexpr TFileVersion kLastStreamVersion{2, 6};
constexpr TFileVersion kComponentStream{2, 0};

// The tags of the 16-bit stream's lists.
constexpr std::int16_t kPenListTag = 147, kBrushListTag = 148, kObjectsTag = 149;
constexpr std::int16_t kPenTag = 150, kBrushTag = 151;

// The unit texts of files that store none.
const char* const kLegacyLengthUnit = " cm ";
const char* const kLegacyAreaUnit = " cm\xB2 ";
const char* const kLegacyAngleUnit = " \xB0 ";

bool Before(const TFileVersion& v, int major, int minor) { return v < TFileVersion{major, minor}; }

// A pen or brush list of the 16-bit stream, read and dropped: Int16 count, two Int16 not
// used, then count records of a tag and `recordBytes` bytes.
void SkipStyleList(plat::ByteReader& stream, std::int16_t recordTag, std::size_t recordBytes, const char* message) {
  const std::int16_t count = ReadInt16(stream);
  ReadInt16(stream);
  ReadInt16(stream);
  if (count < 0 || static_cast<std::size_t>(count) * (2 + recordBytes) > stream.Remaining())
    throw EStreamError(message);
  for (int i = 0; i < count; ++i) {
    if (ReadInt16(stream) != recordTag) throw EStreamError(message);
    stream.Skip(recordBytes);
  }
}

// A term of an older file that is valid becomes a shown term display at the end of the list.
void AddLegacyTerm(TRezObjListe& list, std::unique_ptr<TTBaum> term, const std::string& comment) {
  if (!term || !term->IsValid()) return;
  TOwned<TGTermObj> display = TGTermObj::Create(&list, true, true, comment, "");
  display->Term = std::move(term);
  display->Term->ObjList = &list;
  list.Append(std::move(display));
}

void SetLegacyUnits(TRezObjListe& list) {
  list.LengthUnit = kLegacyLengthUnit;
  list.AreaUnit = kLegacyAreaUnit;
  list.AngleUnit = kLegacyAngleUnit;
}

// ---- Fix-ups --------------------------------------------------------------------------------

// Versions up to 1.2: a second solution whose double point knows a common point of its
// curves is that common point.
void ReplaceSecondsByCommonPoints(TRezObjListe& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (list[i]->IsClass(TGDoublePt::StaticClass())) static_cast<TGDoublePt*>(list[i])->FindCommonPoint();
  for (int i = list.Count() - 1; i >= 0; --i) {
    TRezObj* second = list[i];
    if (!second || !second->IsClass(TGSecondPt::StaticClass())) continue;
    TRezObj* doublePt = second->Parents.Get(0);
    if (!doublePt || doublePt->Parents.Count() < 3) continue;
    TRezObj* common = doublePt->Parents.Get(2);
    if (!common || common == second) continue;
    // Nothing is drawn while a file is read: the label is hidden by its flag.
    if (TRezObj* label = second->GetNameLabel()) label->Flags &= ~gfVisible;
    std::vector<TRezObj*> children;
    for (const auto& e : second->Children)
      if (e.Obj) children.push_back(e.Obj);
    for (TRezObj* child : children) {
      child->RemoveParent(second);
      // A child that the common point depends on cannot take it as parent.
      if (!child->IsClass(TGPoint::StaticClass()) && !child->IsAncestorOf(common) && child != common) {
        child->AddParent(common);
        child->LinkEndPoints();
      }
    }
    list.FreeObject(second);
    list.UpdateDependents(common);
    i = std::min(i, list.Count());
  }
}

// Version 1.3: a distance or angle node of a term that names only its measurement object
// gets the numbers of the points measured: for a distance the object's first two parents,
// for an angle width the three parents of the object's first parent (the angle).
void CompleteSingleObjectNodes(TRezObjListe& list, TKnoten* root) {
  std::vector<TKnoten*> pending{root};
  while (!pending.empty()) {
    TKnoten* n = pending.back();
    pending.pop_back();
    if (!n) continue;
    pending.push_back(n->Left.get());
    pending.push_back(n->Right.get());
    if (n->Op != opDist && n->Op != opAngle) continue;
    TKnoten* a = n->Right.get();
    TKnoten* b = a ? a->Right.get() : nullptr;
    if (!b || b->GetObjectNumbers() != std::array<std::int32_t, 4>{}) continue;
    const TRezObj* named = list.FindById(a->GetObjectNumber(0));
    const TRezObj* measured = n->Op == opDist ? named : named ? named->Parents.Get(0) : nullptr;
    if (!measured) continue;
    std::array<std::int32_t, 4> numbers{};
    const int count = n->Op == opDist ? 2 : 3;
    for (int i = 0; i < count; ++i)
      if (const TRezObj* p = measured->Parents.Get(i)) numbers[static_cast<std::size_t>(i)] = p->Id;
    b->SetObjectNumbers(numbers);
  }
}

void CompleteSingleObjectTerms(TRezObjListe& list) {
  for (int i = 0; i < list.Count(); ++i) {
    TRezObj* o = list[i];
    TTBaum* term = nullptr;
    if (o->InheritsFrom(TGXCircle::StaticClass())) term = static_cast<TGXCircle*>(o)->RadiusTerm.get();
    if (o->InheritsFrom(TGXLine::StaticClass())) term = static_cast<TGXLine*>(o)->AngleTerm.get();
    if (term) CompleteSingleObjectNodes(list, term->Root.get());
  }
}

// A: files before 2.0, after the objects (the stream stands behind them).
void FixupA(TRezObjListe& list, plat::ByteReader& stream, const TFileVersion& version) {
  if (!Before(version, 1, 3)) {
    if (Before(version, 1, 4)) CompleteSingleObjectTerms(list);
    // From 1.4 on the scale at saving follows; it is not used.
    if (!Before(version, 1, 4)) stream.ReadDouble();
  } else {
    ReplaceSecondsByCommonPoints(list);
    // The stored origin pixel: the origin's, whose position holds it when its pixel is
    // not set; without an origin the view's.
    plat::Point origin = list.View().OriginPixel();
    if (list.Count() > 0 && list[0]->IsClass(TGOrigin::StaticClass())) {
      const TRezObj* o = list[0];
      origin = o->ScreenX != 0 || o->ScreenY != 0 ? plat::Point{o->ScreenX, o->ScreenY}
                                                  : plat::Point{RoundClamped(o->X), RoundClamped(o->Y)};
    }
    list.CreateCoordSystem(origin.x, origin.y, true, 0, list.View().ScreenRect());
  }
  list.CompleteLegacyObjects();
  list.BackColor = plat::kWhite;
}

// B: files before 2.5: parents first, world coordinates, an area for every filled polygon,
// no duplicate loci.
void FixupB(TRezObjListe& list) {
  list.SortParentsFirst();
  list.ConvertLegacyDrawing();
  for (int i = list.Count() - 1; i >= 0; --i) {
    TRezObj* polygon = list[i];
    if (!polygon->InheritsFrom(TGPolygon::StaticClass()) || polygon->Shape <= 0) continue;
    TOwned<TGArea> area = TGArea::Create(&list, polygon, polygon->IsShown(), false);
    area->Shape = polygon->Shape;
    area->BrushStyle = polygon->BrushStyle;
    area->Color = polygon->Color;
    list.InsertAt(i + 1, std::move(area));
  }
  list.RemoveDuplicateLoci();
}

// C: files before 2.0, the tail: up to two terms, then the fixed unit texts.
void FixupC(TRezObjListe& list, plat::ByteReader& stream) {
  for (int k = 0; k < 2 && !stream.AtEnd(); ++k) AddLegacyTerm(list, TTBaum::CreateFromStream(&list, stream), "");
  SetLegacyUnits(list);
}

// D: files 2.0 to 2.6, the tail: each item only while data remains.
void FixupD(TRezObjListe& list, plat::ComponentReader& reader, const TFileVersion& version) {
  SetLegacyUnits(list);
  list.KeepSolutionOrder = DefaultKeepSolutionOrder;
  if (Before(version, 2, 4))
    for (int k = 0; k < 2 && !reader.AtEnd(); ++k) {
      const std::string comment = reader.ReadString();
      AddLegacyTerm(list, TTBaum::CreateFromReader(&list, reader), comment);
    }
  if (!reader.AtEnd()) list.LengthUnit = reader.ReadString();
  if (!reader.AtEnd()) list.AngleUnit = reader.ReadString();
  if (!reader.AtEnd()) list.KeepSolutionOrder = reader.ReadInteger();
  if (!reader.AtEnd()) list.Commands = reader.ReadString();
  for (int i = 0; i < list.Count(); ++i)
    if (auto* number = dynamic_cast<TGNumber*>(list[i])) number->SyncWorldPos();
}

// The intersection point that replaces an old double or second point.
TOwned<TGIntersectPt> ReplacementPoint(TRezObjListe& list, TGDoubleIntersection* helper, int index, TGPoint& old) {
  TOwned<TGIntersectPt> p = TGIntersectPt::Create(&list, helper, index, false);
  p->AdoptChildren(old);
  p->TakeOverFrom(old);
  return p;
}

// E step 2: a double point (with its second point) becomes an intersection helper with
// intersection points for the solutions 0 and 1.
void ConvertDoublePoint(TRezObjListe& list, TGDoublePt* point) {
  if (point->Children.IsEmpty() && !point->IsShown()) {
    list.FreeObject(point);
    list.PurgeDeleted();
    return;
  }
  TGSecondPt* second = nullptr;
  for (const auto& e : point->Children)
    if (e.Obj && e.Obj->IsClass(TGSecondPt::StaticClass()) && list.IsActive(e.Obj)) {
      second = static_cast<TGSecondPt*>(e.Obj);
      break;
    }
  TOwned<TGDoubleIntersection> helper =
      TGDoubleIntersection::Create(&list, point->Parents.Get(0), point->Parents.Get(1), false);
  // Without a second point the second solution is not known.
  helper->PresetPoints(point->IsValid(), second && second->IsValid(), {point->X, point->Y},
                       second ? TFloatPoint{second->X, second->Y} : TFloatPoint{});
  TOwned<TGIntersectPt> second1;
  if (second) {
    second->RemoveParent(point);
    second1 = ReplacementPoint(list, helper.get(), 1, *second);
  }
  TOwned<TGIntersectPt> first = ReplacementPoint(list, helper.get(), 0, *point);
  // The helper takes the old point's place, the first solution follows it, the second
  // takes the place of the old second point; then the old points go.
  const int at = list.IndexOf(point);
  list.InsertAt(at, std::move(helper));
  list.InsertAt(at + 1, std::move(first));
  if (second) {
    list.InsertAt(list.IndexOf(second), std::move(second1));
    list.FreeObject(second);
  }
  list.FreeObject(point);
  list.IdsChanged();
}

// A second point whose two-solution point is not there (a damaged file) has no solution to
// take, and no saved file holds a second point: it becomes a free point where it stood, so
// that what depends on it stays and is saved with it.
void FreeOrphanedSecondPoint(TRezObjListe& list, TGSecondPt& second) {
  TOwned<TGPoint> p = NewRezObj<TGPoint>(&list, false);
  p->InitPoint(0, 0, false);
  p->Id = second.Id;
  p->Name = second.Name;
  p->X = second.X;
  p->Y = second.Y;
  p->Color = second.Color;
  p->PenStyle = second.PenStyle;
  p->BrushStyle = second.BrushStyle;
  p->LineWidth = second.LineWidth;
  p->Flags = (p->Flags & ~gfVisible) | (second.Flags & gfVisible);
  p->AdoptChildren(second);
  list.InsertAt(list.IndexOf(&second), std::move(p));
  list.FreeObject(&second);
  list.IdsChanged();
}

// E: every version, also after a failed read.
void FixupE(TRezObjListe& list) {
  // 1. The older perpendicular becomes the perpendicular.
  for (int i = 0; i < list.Count(); ++i) {
    TRezObj* o = list[i];
    if (!o->IsClass(TGLot::StaticClass())) continue;
    auto* lot = static_cast<TGLot*>(o);
    TOwned<TGSenkr> line = TGSenkr::CreateFromLot(*lot);
    line->Id = lot->Id;
    line->Name = lot->Name;
    list.InsertAt(i, std::move(line));
    list.FreeObject(lot);
    list.IdsChanged();
    list.NamesEdited();
  }
  TObjPtrList all(false);
  for (int i = 0; i < list.Count(); ++i) all.AddObj(list[i]);
  list.RecomputeLongLines(all);
  // 2. Points with two solutions.
  for (int i = 0; i <= list.LastActive() && i < list.Count(); ++i) {
    TRezObj* o = list[i];
    if (!o->IsClass(TGDoublePt::StaticClass())) continue;
    const int before = list.Count();
    ConvertDoublePoint(list, static_cast<TGDoublePt*>(o));
    if (list.Count() < before) i = std::max(-1, i - 1);
  }
  for (int i = 0; i <= list.LastActive() && i < list.Count(); ++i)
    if (list[i]->IsClass(TGSecondPt::StaticClass())) FreeOrphanedSecondPoint(list, *static_cast<TGSecondPt*>(list[i]));
  // 3. Loci and points bound to carriers.
  for (int i = 0; i < list.Count(); ++i) {
    TRezObj* o = list[i];
    if (o->IsClass(TGLocLine::StaticClass()))
      static_cast<TGLocLine*>(o)->BuildLocusChain();
    else if (o->IsClass(TGPoint::StaticClass()) && !o->Parents.IsEmpty())
      static_cast<TGPoint*>(o)->SetParamFromPosition(true);
  }
  // 4. Intersection helpers and their common points.
  for (int i = 0; i < list.Count(); ++i)
    if (list[i]->InheritsFrom(TGDoubleIntersection::StaticClass()))
      static_cast<TGDoubleIntersection*>(list[i])->FindCommonPoint(false);
  // 5. The older mapped kinds.
  std::vector<TRezObj*> mapped;
  for (int i = 5; i < list.Count(); ++i)
    if (IsLegacyMappedClass(list[i]->ClassType().NameView())) mapped.push_back(list[i]);
  if (!mapped.empty()) ConvertLegacyMappedObjects(list, mapped);
  // 6.
  list.SortParentsFirst();
}

// The copyright of a 2.x file: the stored code combined with the program's mask; below 1
// there is none, nor with a stored code of 0, which has no text.
void SetLegacyCopyright(TRezObjListe& list, std::int32_t storedCode, const std::string& text) {
  const std::int32_t code = storedCode ^ CopyrightCodeMask;
  if (storedCode == 0 || code < 1) {
    list.SignCode = 0;
    list.Copyright.clear();
    return;
  }
  list.SignCode = code;
  list.Copyright = SplitTextLines(text);
}

void ShowStreamError(const std::exception& e) {
  plat::ShowMessageBox(plat::MessageKind::Error, std::string("Mysteri\xF6ser Datei-Fehler:\r") + e.what());
}

// The construction read takes the place of the one shown so far, with its output.
void Replace(std::unique_ptr<TRezObjListe>& construction, std::unique_ptr<TRezObjListe> fresh) {
  fresh->View().TakeOutputFrom(construction->View());
  construction = std::move(fresh);
}

// Files before 2.0, behind the header.
int ReadOldest(plat::ByteReader& stream, std::unique_ptr<TRezObjListe>& construction, const TFileVersion& version) {
  std::int16_t tag = ReadInt16(stream);
  if (tag == kPenListTag) {
    SkipStyleList(stream, kPenTag, 10, "Stift-Daten erwartet!");
    tag = ReadInt16(stream);
  }
  if (tag == kBrushListTag) {
    SkipStyleList(stream, kBrushTag, 8, "Pinsel-Daten erwartet!");
    tag = ReadInt16(stream);
  }
  if (tag != kObjectsTag) return kLoadFailed;
  try {
    bool linksSound = true;
    std::unique_ptr<TRezObjListe> fresh = TRezObjListe::CreateFromBinary(stream, *construction, &linksSound);
    fresh->BackColor = construction->BackColor;
    FixupA(*fresh, stream, version);
    FixupB(*fresh);
    FixupC(*fresh, stream);
    // Links that named nothing were dropped while the ids were resolved: repaired too.
    const bool referencesSound = fresh->CheckReferences();
    const int result = referencesSound && linksSound ? kLoadOk : kLoadRepaired;
    Replace(construction, std::move(fresh));
    return result;
  } catch (const std::exception& e) {
    // The message of the object reader goes to the log; the result says that it failed.
    DebugLog("Datei nicht lesbar: %s", e.what());
    return kLoadFailed;
  }
}

// Files 2.0 to 2.6, behind the header. `result` is what the read gave up to a failure.
void ReadComponentFile(plat::ByteReader& stream, std::unique_ptr<TRezObjListe>& construction,
                       const TFileVersion& version, int& result) {
  plat::ComponentReader reader(stream);
  const std::int32_t storedCode = reader.ReadInteger();
  const std::string copyright = storedCode != 0 ? reader.ReadString() : std::string();
  std::unique_ptr<TRezObjListe> fresh = TRezObjListe::CreateFromReader(reader, *construction);
  SetLegacyCopyright(*fresh, storedCode, copyright);
  const double scale = reader.ReadFloat();
  if (std::fabs(scale) > 1e-12) {
    const double factor = std::round(fresh->View().ViewScaleX / scale * 1000) / 1000;
    if (std::isfinite(factor) && factor > 0) LegacyCoordFactor = factor;
  }
  FixupD(*fresh, reader, version);
  if (Before(version, 2, 5)) FixupB(*fresh);
  if (fresh->Count() > 0 && fresh->Get(0)->IsClass(TGOrigin::StaticClass()))
    static_cast<TGOrigin*>(fresh->Get(0))->ConvertLegacyBackground();
  Replace(construction, std::move(fresh));
  result = kLoadOk;
}

}  // namespace

std::optional<TFileVersion> ParseFileVersion(std::string_view header) {
  constexpr std::string_view prefix = "VESTRA ";
  if (header.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = header.substr(prefix.size());
  auto number = [&rest](int& out) {
    std::size_t n = 0;
    out = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') {
      if (out > 99999) return false;
      out = out * 10 + (rest[n] - '0');
      ++n;
    }
    rest.remove_prefix(n);
    return n > 0;
  };
  TFileVersion v;
  if (!number(v.Major) || rest.empty() || rest.front() != '.') return std::nullopt;
  rest.remove_prefix(1);
  if (!number(v.Minor) || !rest.empty()) return std::nullopt;
  return v;
}

bool IsKnownFileVersion(std::string_view header) {
  const std::optional<TFileVersion> v = ParseFileVersion(header);
  const std::optional<TFileVersion> current = ParseFileVersion(CurrentFileVersion);
  return v && current && *v >= kOldestVersion && *v <= *current;
}

bool IsStreamFileVersion(std::string_view header) {
  const std::optional<TFileVersion> v = ParseFileVersion(header);
  return v && *v <= kLastStreamVersion;
}

int ReadBinaryConstructionData(std::string_view data, std::unique_ptr<TRezObjListe>& construction) {
  LegacyCoordFactor = 1.0;
  if (!construction) construction = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{}, nullptr);
  int result = kLoadFailed;
  plat::ByteReader stream(data);
  try {
    const std::string header = ReadShortText(stream);
    if (IsKnownFileVersion(header) && IsStreamFileVersion(header)) {
      const TFileVersion version = *ParseFileVersion(header);
      LoadedFileVersion = header.substr(7);
      if (version < kComponentStream)
        result = ReadOldest(stream, construction, version);
      else
        ReadComponentFile(stream, construction, version, result);
    }
  } catch (const std::exception& e) {
    ShowStreamError(e);
  }
  try {
    FixupE(*construction);
  } catch (const std::exception& e) {
    DebugLog("Datei nicht lesbar: %s", e.what());
    result = kLoadFailed;
  }
  return result;
}

int ReadBinaryConstruction(const std::string& fileName, std::unique_ptr<TRezObjListe>& construction) {
  LegacyCoordFactor = 1.0;
  std::optional<std::string> data;
  if (const int refused = ReadConstructionBytes(fileName, data)) return refused;
  return ReadBinaryConstructionData(*data, construction);
}
