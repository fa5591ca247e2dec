#pragma once
// The lines at an angle to a reference line: through the vertex V (parent 2), turned
// counter-clockwise from the direction V->A (A is parent 1) by a fixed angle (TGDirLine,
// older files) or by the value of a term in degrees (TGXLine).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/KindInterfaces.h"
#include "model/RezLine.h"

class TTBaum;

class TGDirLine : public TGLongLine {
  REZ_CLASS(TGDirLine)
 public:
  explicit TGDirLine(TRezObjListe* owner) : TGLongLine(owner) {}

  double Angle = 0;  // radians

  static TOwned<TGDirLine> Create(TRezObjListe* owner, TRezObj* a, TRezObj* v, double angle, bool draw);

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  TRezObj* PointOnByConstruction(int i) const override { return i == 1 ? Parents.Get(1) : nullptr; }
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  // The text is an angle in radians.
  bool MatchesDefinition(std::string_view text) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void ConvertLegacyCoords() override;
  void PushState() override;
  void PopState() override;

 protected:
  // The positions from A, V and Angle; false (not valid) when A or V is missing.
  void PlaceAtAngle();
};

class TGXLine : public TGDirLine, public TTermDefined {
  REZ_CLASS(TGXLine)
 public:
  explicit TGXLine(TRezObjListe* owner);
  ~TGXLine() override;

  std::unique_ptr<TTBaum> AngleTerm;  // degree mode

  // The line through v at the angle term `text` (degrees) to the direction v->a; the
  // objects the term names become parents after a and v.
  static TOwned<TGXLine> Create(TRezObjListe* owner, TRezObj* a, TRezObj* v, std::string_view text, bool draw);

  // The display text of the angle term.
  std::string TermText() const;
  // A new angle term: the objects of the old one stop being parents, those of the new one
  // become parents; then recomputed and drawn.
  void SetDefinitionText(std::string_view text);

  // Made by a command: A and V are the first two parents, the term the angle.
  void InitWithTerm(const std::vector<TRezObj*>& parents, std::string_view term) override;
  std::string DefinitionTerm() const override { return TermText(); }
  void ReplaceDefinitionTerm(std::string_view term) override { SetDefinitionText(term); }

  bool IsSameAs(const TRezObj& other) const override;
  // The text is a term: the same tree as the own one.
  bool MatchesDefinition(std::string_view text) const override;
  void Recompute() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  // The angle term from the prototype's stored text, its references bound by the macro.
  void InitFromPrototype(const TRezObj& prototype, TMakro& macro) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  plat::XmlNode WriteMacroXml(plat::XmlDocument& document) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void CompleteLegacyLoad() override;
  void NamesChanged() override;
  void BuildContextMenu(TPopupMenu& menu) override;

 private:
  // Parses `text` as the angle term and links its objects as parents after A and V.
  void TakeTerm(std::string_view text);
};
