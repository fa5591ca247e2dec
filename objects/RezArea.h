#pragma once
// A filled area (TGArea): the interior of a circle, arc sector, polygon or closed conic, or
// the half plane of a straight line, combined with further such boundaries by
// intersection ("*"), union ("+") and difference ("-"). It is drawn below angles, texts
// and lines, picked only from inside, dragged as a whole when its boundaries hang on free
// points, and measures its area (GetValue kind 5).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/ParentObj.h"
#include "platform/Bitmap.h"
#include "platform/Region.h"

class TGLine;

class TGArea : public TGParentObj {
  REZ_CLASS(TGArea)
 public:
  explicit TGArea(TRezObjListe* owner);
  ~TGArea() override;

  // The largest BMP file a "brush_bmp" text may announce: an 8 x 8 pattern takes a few
  // hundred bytes, so a larger count is a damaged element.
  static constexpr std::size_t kMaxPatternBytes = 4096;

  // The filled pixels of the current view; null while the area is not valid.
  std::unique_ptr<plat::Region> Region;
  // One character per boundary after the first: "*" intersection, "+" union, "-" difference.
  std::string Operators;
  // The 8 x 8 brush of Shape 2.
  std::shared_ptr<plat::Bitmap> PatternBitmap;
  // The common grid step of the free points of all boundaries (0 without one).
  double GridStep = 0;
  // The side of the first boundary (its GetRegion argument); further boundaries take true.
  bool Orientation = true;

  // A new area over `boundary` (may be null): style not yet used by another area, the
  // boundary linked and the region built.
  static TOwned<TGArea> Create(TRezObjListe* owner, TRezObj* boundary, bool visible, bool orientation);
  // Adds a further boundary combined by `op` ('*', '+' or '-') and rebuilds the region.
  void AddBoundary(TRezObj* boundary, char op);

  // Every boundary hangs on free plain points only and they share one grid step (into
  // GridStep; 0 when no point was collected).
  virtual bool FindCommonGridStep();
  // A shown area replayed over a polygon shows the segments along the polygon's sides.
  void AfterMacroReplay(TMakro& macro, int step) override;

  // ---- Object base ----
  bool FillsArea() const override { return true; }
  std::string_view NamePrefix() const override { return "F_"; }
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void ResolveParents() override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override { UpdateScreen(); }
  void UpdateScreen() override;
  double GetValue(int kind) const override;
  double DistanceTo(double x, double y) override;
  bool AcceptsInput(TInputType code) const override;
  int GetCursor(plat::Point pixel) const override;
  bool IsSameAs(const TRezObj& other) const override;
  void BuildContextMenu(TPopupMenu& menu) override;
  // `brush` is the area's brush kind: 1 clear, 8 the pattern bitmap, any other the brush
  // style; the pen is always the clear one.
  void ApplyStyle(int kind, int shape, plat::Color color, int brush) override;
  void SetColor(plat::Color color) override;
  void SetDirty(bool b) override;
  void PushState() override;
  void PopState() override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override { Fill(dc, true); }
  void Erase(const TDrawContext& dc) override { Fill(dc, false); }
  void CollectDependents(TObjPtrList& list) override;
  void SoftDelete() override;
  void Undelete() override;

  // Gives the pattern's foreground dots the colour `color` (the first dot that differs
  // from `back` decides whether anything changes).
  void RecolorPattern(plat::Color color, plat::Color back);

 private:
  void Fill(const TDrawContext& dc, bool drawing);
  void Invalidate();
  // Boundary i as a line kind; null when it is missing or of another kind.
  TGLine* Boundary(int i) const;
  bool AllBoundariesFree() const;
  // A new random pattern of `color` dots (about one in six) on the background.
  void MakePattern(plat::Color color);
};
