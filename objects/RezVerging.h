#pragma once
// The verging line: the straight line through a pole P on which two straight lines g1 and
// g2 cut off a segment of a given length (a term). Of the up to four solutions the one
// nearest to the previous cut points is taken, so the line moves continuously while the
// construction is dragged. Parents: P, g1, g2, then the objects of the length term.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/RezLine.h"
#include "platform/Geometry.h"

class TTBaum;

class TGVergingLine : public TGLongLine {
  REZ_CLASS(TGVergingLine)
 public:
  explicit TGVergingLine(TRezObjListe* owner);
  ~TGVergingLine() override;

  // The line through `pole` cutting a segment of length `lengthText` between g1 and g2.
  // Files make verging lines; this serves programs that build a construction.
  static TOwned<TGVergingLine> Create(TRezObjListe* owner, TRezObj* pole, TRezObj* g1, TRezObj* g2,
                                      std::string_view lengthText, bool draw);

  // One solution: S and T on the two lines, collinear with the pole.
  struct TCut {
    TFloatPoint S, T;
  };
  // All solutions for pole p, lines a1b1 and a2b2 and the length d (its absolute value
  // counts), in their order; none for a degenerate line or a non-finite input.
  static std::vector<TCut> Solutions(TFloatPoint p, TFloatPoint a1, TFloatPoint b1, TFloatPoint a2, TFloatPoint b2,
                                     double d);

  std::unique_ptr<TTBaum> LengthTerm;
  plat::Point CutPixel1, CutPixel2;
  std::string LengthText;

  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override;
  void NamesChanged() override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }

 private:
  void DrawCut(const TDrawContext& dc, bool drawing);
  std::string TermText() const;
};
