/*
 * Places straight lines that leave a vertex at a given turn from the direction to another point.
 * PlaceAtAngle does the geometry for both classes from parent 0, parent 1 and Angle, in radians.
 * TGDirLine holds a fixed angle, while TGXLine evaluates its term in degrees on each Recompute and
 * converts the result before it calls PlaceAtAngle. The objects a term names are parents too, so
 * the point and the vertex must be added first to stay at places 0 and 1.
 */
#include "objects/AngleLines.h"

#include <cmath>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "base/Utility.h"
#include "model/RezMakro.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "model/terms/TBaum.h"
#include "numerics/MathLib.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGDirLine, TGLongLine)
REZ_REGISTER_CLASS(TGDirLine)
REZ_CLASS_IMPL(TGXLine, TGDirLine)
REZ_REGISTER_CLASS(TGXLine)

namespace {

bool IsValidPoint(const TRezObj* o) { return o && o->InheritsFrom(TGPoint::StaticClass()) && o->IsValid(); }

constexpr std::uint8_t kDegrees = 0;

}  // namespace

// ---- TGDirLine ------------------------------------------------------------------------------------

TOwned<TGDirLine> TGDirLine::Create(TRezObjListe* owner, TRezObj* a, TRezObj* v, double angle, bool draw) {
  TOwned<TGDirLine> line = NewStraightLine<TGDirLine>(owner, a, v, false);
  line->Angle = angle;
  if (draw) line->Flags |= gfVisible;
  line->Recompute();
  line->DrawInOwner();
  return line;
}

void TGDirLine::InitWithParents(const std::vector<TRezObj*>& parents) {
  InitStraight(nullptr, nullptr, false);
  for (TRezObj* p : parents) AddParent(p);
  UpdateAllParentsFree();
  Recompute();
}

void TGDirLine::PlaceAtAngle() {
  SetValid(false);
  const TRezObj* a = Parents.Get(0);
  const TRezObj* v = Parents.Get(1);
  if (!IsValidPoint(a) || !IsValidPoint(v)) return;
  const double alpha = DirectionAngle(a->X - v->X, a->Y - v->Y) + Angle;
  X1 = v->X;
  Y1 = v->Y;
  // The 100 units only fix the direction; PointAtParam divides by the length again. With the
  // vertex at (0, 0), the point at (1, 0) and Angle pi/2, the second point is (0, 100).
  X2 = v->X + 100 * std::cos(alpha);
  Y2 = v->Y + 100 * std::sin(alpha);
  SetValid(RebuildEquation());
  UpdateScreen();
}

void TGDirLine::Recompute() { PlaceAtAngle(); }

bool TGDirLine::MatchesDefinition(std::string_view text) const {
  try {
    // The text is a number in radians, as IsSameAs passes it, whereas WriteXml writes degrees.
    return std::fabs(objxml::ToNumber(text) - Angle) < AngleTolerance;
  } catch (const EConvertError&) {
    return false;
  }
}

bool TGDirLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && IsClass(StaticClass()) &&
         other.Parents.Get(0) == Parents.Get(0) && other.Parents.Get(1) == Parents.Get(1) &&
         MatchesDefinition(objxml::NumberText(static_cast<const TGDirLine&>(other).Angle));
}

bool TGDirLine::PointAtParam(double t, double& x, double& y) const {
  const double n = std::hypot(X2 - X1, Y2 - Y1);
  // The negated comparison rejects a NaN length as well. Below it, t counts world units from the
  // vertex: from (0, 0) towards (0, 100), t = 5 gives (0, 5).
  if ((Owner && Owner->IsLoading()) || !IsValid() || !(n > RezEpsilon) || !std::isfinite(t)) return false;
  x = X1 + t * (X2 - X1) / n;
  y = Y1 + t * (Y2 - Y1) / n;
  return true;
}

bool TGDirLine::ParamAtPoint(double x, double y, double& t) const {
  const double n = std::hypot(X2 - X1, Y2 - Y1);
  if (!IsValid() || !(n > RezEpsilon)) return false;
  const double dx = (X2 - X1) / n, dy = (Y2 - Y1) / n;
  // Dividing by the larger component, at least about 0.707 in a unit direction, avoids a division
  // near zero. For direction (0.6, 0.8) from the origin, (3, 4) gives 4 / 0.8 = 5. A point off the
  // line is not projected at right angles.
  t = std::fabs(dx) > std::fabs(dy) ? (x - X1) / dx : (y - Y1) / dy;
  return true;
}

plat::XmlNode TGDirLine::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGLongLine::WriteXml(document);
  if (e) e.AppendElement("term").AppendText(objxml::NumberText(RadToDeg(Angle)));
  return e;
}

void TGDirLine::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGLongLine::CreateFromBinary(stream, owner);
  Angle = ReadFiniteDouble(stream);
}

void TGDirLine::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGLongLine::CreateFromReader(reader, owner);
  Angle = reader.ReadFloat();
}

void TGDirLine::ConvertLegacyCoords() {
  TGLongLine::ConvertLegacyCoords();
  // The older screen y axis pointed down: the turn changes its sense.
  Angle = -Angle;
}

void TGDirLine::PushState() {
  TGLongLine::PushState();
  StateStack.PushValue(Angle);
}

void TGDirLine::PopState() {
  StateStack.PopValue(Angle);
  TGLongLine::PopState();
}

// ---- TGXLine --------------------------------------------------------------------------------------

TGXLine::TGXLine(TRezObjListe* owner) : TGDirLine(owner), AngleTerm(std::make_unique<TTBaum>(owner, kDegrees)) {}

// Defaulted here, where TTBaum is a complete type, which unique_ptr needs to delete it.
TGXLine::~TGXLine() = default;

TOwned<TGXLine> TGXLine::Create(TRezObjListe* owner, TRezObj* a, TRezObj* v, std::string_view text, bool draw) {
  TOwned<TGXLine> line = NewRezObj<TGXLine>(owner, false);
  line->InitWithTerm({a, v}, text);
  if (draw) {
    line->Flags |= gfVisible;
    line->DrawInOwner();
  }
  return line;
}

void TGXLine::TakeTerm(std::string_view text) {
  AngleTerm = std::make_unique<TTBaum>(Owner, kDegrees);
  // The parse result is not looked at: if the term cannot be evaluated, Recompute leaves the line
  // invalid. AddParentsTo makes the line depend on the objects the term names, so the parents of a
  // former term have to be removed before this method runs.
  AngleTerm->ParseTerm(text);
  AngleTerm->UpdateText();
  AngleTerm->AddParentsTo(this);
}

void TGXLine::InitWithTerm(const std::vector<TRezObj*>& parents, std::string_view term) {
  InitStraight(nullptr, nullptr, false);
  Angle = 1.0;  // until the term gives the angle
  for (std::size_t i = 0; i < parents.size() && i < 2; ++i) AddParent(parents[i]);
  TakeTerm(term);
  UpdateAllParentsFree();
  Recompute();
}

std::string TGXLine::TermText() const {
  std::string text, error;
  if (AngleTerm->Root && AngleTerm->BuildDisplayText(text, error)) return text;
  return AngleTerm->Text;
}

void TGXLine::SetDefinitionText(std::string_view text) {
  EraseInOwner();
  TRezObj* a = Parents.Get(0);
  TRezObj* v = Parents.Get(1);
  // The parents have to go while the old tree still exists, since TakeTerm replaces it. The first
  // two were noted before, because this call can remove them too: with parent 0 gone, the vertex
  // would move to its place.
  AngleTerm->RemoveParentsFrom(this);
  if (Parents.Get(0) != a || Parents.Get(1) != v) {
    // The old term named A or V: the two come first again.
    while (!Parents.IsEmpty()) {
      // An empty entry has no object to remove and is deleted by index; otherwise the loop would
      // not end.
      if (TRezObj* p = Parents.Get(0))
        RemoveParent(p);
      else
        Parents.Delete(0);
    }
    AddParent(a);
    AddParent(v);
  }
  TakeTerm(text);
  UpdateAllParentsFree();
  Recompute();
  DrawInOwner();
  if (TRezObj* label = GetNameLabel()) PlaceAttached(*label);
}

bool TGXLine::MatchesDefinition(std::string_view text) const {
  // The whole text: a text cut short could parse into the own tree and make a false twin.
  TTBaum term(Owner, kDegrees);
  return term.ParseTerm(text) && AngleTerm->IsValid() && term.IsSameTerm(*AngleTerm);
}

bool TGXLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Get(0) == Parents.Get(0) &&
         other.Parents.Get(1) == Parents.Get(1) && MatchesDefinition(static_cast<const TGXLine&>(other).TermText());
}

void TGXLine::Recompute() {
  SetValid(false);
  if (!AngleTerm) return;
  double value = 0;
  // A failed or infinite value leaves the line invalid with its last Angle. Otherwise a value of
  // 90 becomes 1.5708.
  if (!AngleTerm->Evaluate(1, value) || !std::isfinite(value)) return;
  Angle = DegToRad(value);
  SetValid(true);
  PlaceAtAngle();
}

void TGXLine::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGDirLine::CreateFromXml(owner, element);
  AngleTerm = std::make_unique<TTBaum>(owner, kDegrees);
  std::string scratch;
  if (plat::XmlNode term = element.FirstChildElement("term")) AngleTerm->Text = std::string(term.TextContentView(scratch));
}

void TGXLine::CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGDirLine::CreateFromXml(owner, element);
  AngleTerm = std::make_unique<TTBaum>(owner, kDegrees);
  std::string scratch;
  if (plat::XmlNode term = element.FirstChildElement("term"))
    AngleTerm->StoredText = UnescapeCDataEnd(term.TextContentView(scratch));
}

void TGXLine::InitFromPrototype(const TRezObj& prototype, TMakro& macro) {
  if (!prototype.InheritsFrom(StaticClass())) return;
  AngleTerm = macro.ReplayTerm(*static_cast<const TGXLine&>(prototype).AngleTerm, *this);
}

plat::XmlNode TGXLine::WriteXml(plat::XmlDocument& document) {
  // Calls past TGDirLine, whose WriteXml would add a second term element with the plain number.
  plat::XmlNode e = TGLongLine::WriteXml(document);
  if (!e) return e;
  if (AngleTerm->Root) AngleTerm->UpdateText();
  e.AppendElement("term").AppendText(StripTags(AngleTerm->Text));
  return e;
}

plat::XmlNode TGXLine::WriteMacroXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGLongLine::WriteXml(document);
  if (!e) return e;
  const std::string text = AngleTerm->Root ? AngleTerm->GetStoredText() : AngleTerm->StoredText;
  // CDATA cannot contain its own end mark, so the text is escaped here and unescaped in
  // CreateFromMacroXml.
  e.AppendElement("term").AppendCData(EscapeCDataEnd(text));
  return e;
}

void TGXLine::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGDirLine::CreateFromBinary(stream, owner);
  // The term follows the base fields behind this marker; any other number ends the load with an
  // exception.
  if (stream.ReadInt16() != 140) throw EStreamError("TermObjekt erwartet!");
  AngleTerm = TTBaum::CreateFromStream(owner, stream);
  // An empty term takes the place of a null result, since WriteXml and NamesChanged use AngleTerm
  // without a null test.
  if (!AngleTerm) AngleTerm = std::make_unique<TTBaum>(owner, kDegrees);
}

void TGXLine::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGDirLine::CreateFromReader(reader, owner);
  AngleTerm = TTBaum::CreateFromReader(owner, reader);
  if (!AngleTerm) AngleTerm = std::make_unique<TTBaum>(owner, kDegrees);
}

void TGXLine::CompleteLegacyLoad() {
  TGDirLine::CompleteLegacyLoad();
  // The stream readers build the term but add no parents for it; this links the line to the
  // objects it names.
  AngleTerm->AddParentsTo(this);
}

void TGXLine::NamesChanged() {
  EraseInOwner();
  // A rename changes the term's text but not its value, so no Recompute follows.
  if (AngleTerm->Root) AngleTerm->UpdateText();
  DrawInOwner();
}

void TGXLine::BuildContextMenu(TPopupMenu& menu) {
  TGDirLine::BuildContextMenu(menu);
  menu.AddSeparator();
  AddPopupItem(menu, "Winkel...", 66, false, this);
}
