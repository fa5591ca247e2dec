#pragma once
// The point of a construction and the base of every point kind: free, bound to a carrier
// (a line-like parent, always parent 0), coupled to other points by segments of fixed
// length (its friends), or both. Also the point with coordinate terms (TGXPoint), the
// fixed-coordinate point of older files (TGCoordPt) and the image of a point under a
// transformation (TGMappedPoint).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/ParentObj.h"
#include "numerics/MathLib.h"

class TGLine;
class TTBaum;
namespace plat {
class Canvas;
}

class TGPoint : public TGParentObj {
  REZ_CLASS(TGPoint)
 public:
  explicit TGPoint(TRezObjListe* owner) : TGParentObj(owner) {}

  double Quant = 0;                // grid step of a dragged free point; 0 = none
  double LastDX = 0, LastDY = 0;   // displacement of the last recomputation
  TObjPtrList Friends{false};      // points coupled by segments of fixed length

  // A new point: hidden while it is set up; with an empty construction (x, y) is a world
  // position, otherwise a pixel. Plain points get the free-point look and are drawn.
  static TOwned<TGPoint> Create(TRezObjListe* owner, double x, double y, bool visible);
  // A new free point at a world position, whatever the construction holds.
  static TOwned<TGPoint> CreateAtWorld(TRezObjListe* owner, double x, double y, bool visible);
  // A free point that takes `obj`'s place: its id, name, label state, position, colour and
  // children. `obj` keeps no id and is hidden; the caller puts the point into the list.
  static TOwned<TGPoint> CreateFreeFrom(TRezObj& obj);
  // The second step of Create for the point kinds (they place and show themselves).
  void InitPoint(double x, double y, bool visible);

  // Exactly this class (not a point kind).
  bool IsPlain() const { return IsClass(StaticClass()); }
  // Whether the next recomputation takes the carrier parameter from the position.
  bool GetParamFromPosition() const { return (Flags & gfDeriveParam) != 0; }
  void SetParamFromPosition(bool b) { Flags = b ? (Flags | gfDeriveParam) : (Flags & ~gfDeriveParam); }

  // ---- Overrides ----
  void SetDirty(bool b) override;
  std::string_view NamePrefix() const override { return "P"; }
  // The coordinates GetValue(1) and GetValue(2) return.
  const double* ValueField(int kind) const override { return kind == 1 ? &X : kind == 2 ? &Y : nullptr; }
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void ConvertLegacyCoords() override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CollectDependents(TObjPtrList& list) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void ResolveParents() override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  // Dragged, a plain point follows the mouse (on its carrier when it is bound).
  void RecomputeInDrag(const TDragStep& step) override;
  void CompleteLegacyLoad() override;
  bool AcceptsInput(TInputType code) const override;
  void AddParent(TRezObj* obj) override;
  void PushState() override;
  void PopState() override;
  void ApplyStyle(int kind, int shape, plat::Color color, int brush) override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double DistanceTo(double x, double y) override;
  int GetCursor(plat::Point pixel) const override;
  void GetValueText(std::string& text) const override;
  void BeforeDestroy() override;

  double GetAniMin() const override { return 0; }
  double GetAniMax() const override;
  double GetAniValue() const override { return Param; }
  void SetAniValue(double value) override;
  void SetAniParams(double min, double value, double max, double step) override;
  // A plain point's first line-like parent. Every carrier rule of points uses this one.
  bool GetCarrier(TGParentObj*& carrier) const override;
  bool SetParam(double t) override;

  // ---- Point interface ----
  // Whether the point lies on `line` by the way the line is constructed (no numeric test).
  virtual bool LiesOnByConstruction(const TRezObj* line) const;
  // A point on a function graph takes its x from a term; other points ignore it.
  virtual void SetDefinitionText(std::string_view text) {}

  // ---- Friends (points coupled by segments of fixed length; always mutual) ----
  void AddFriend(TGPoint* p);
  // Ends the friendship on both sides, with any parent link between the two.
  void RemoveFriend(TGPoint* p);
  bool IsFriendOf(const TGPoint* p) const { return p && Friends.Contains(p); }
  bool HasFriendAsParent() const;
  // Removes every friend from the parents, last to first.
  void DropFriendParents();
  // Friendship is no parent or child link: both sides of such links go, and the
  // friendship is made mutual (files may hold one-sided lists).
  void UnlinkFriends();

  // Every line-like child refreshes its all-parents-free cache.
  void UpdateChildLinesFree();
  void MoveBy(double dx, double dy);
  void RotateAbout(double cx, double cy, double angle);
  void RestoreParams(std::int32_t flags, double x, double y, double dx, double dy);

  // The point mark of the current shape about a pixel, with the canvas's pen and brush.
  void DrawShape(const TDrawContext& dc, int x, int y) const;

 protected:
  // The first line-like parent, whatever the point kind.
  TGLine* FirstLineParent() const;
  // The plain point's recomputation; `step` is the drag step it is part of, null outside a
  // drag step.
  void RecomputePoint(const TDragStep* step);

 private:
  // Whether to take the other of two solutions C and O (continuity with the last move,
  // which went in `direction` against the one before).
  bool SwitchSolution(TFloatPoint c, TFloatPoint o, TFloatPoint previous, const TRezObj* p1,
                      std::uint8_t direction) const;
  // The parent list before PushState dropped the friends from it, for PopState.
  struct SavedLinks {
    std::vector<TRezObj*> parents;
    std::vector<TRezObj*> dropped;
  };
  std::vector<SavedLinks> savedParents_;
};

// The saved state of a point (position, flags, last move), as loci keep it.
void SavePoint(TPointParams& params, const TGPoint& point);
void RestorePoint(const TPointParams& params, TGPoint& point);

// A point whose coordinates are two terms in degree mode; the y term may use the value
// of the x term as its variable. Parent 0 is the origin, the objects of the terms follow.
class TGXPoint : public TGPoint {
  REZ_CLASS(TGXPoint)
 public:
  explicit TGXPoint(TRezObjListe* owner);
  ~TGXPoint() override;

  std::unique_ptr<TTBaum> XTerm;
  std::unique_ptr<TTBaum> YTerm;

  static TOwned<TGXPoint> Create(TRezObjListe* owner, std::string_view xText, std::string_view yText,
                                 bool visible);

  // New terms from two texts: the objects of the old terms stop being parents, those of
  // the new ones become parents; then recomputed and drawn.
  void SetDefinitionText(std::string_view xText, std::string_view yText);
  using TGPoint::SetDefinitionText;

  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  // In a macro the terms keep their stored texts, which name other steps by "%" and id.
  void CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteMacroXml(plat::XmlDocument& document) override;
  void InitFromPrototype(const TRezObj& prototype, TMakro& macro) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  bool GetCarrier(TGParentObj*& carrier) const override;
  bool LiesOnByConstruction(const TRezObj* line) const override;
  // "x term|y term": both halves parse and equal the point's own terms as trees.
  bool MatchesDefinition(std::string_view text) const override;
  bool IsSameAs(const TRezObj& other) const override;
  bool AcceptsInput(TInputType code) const override;
  void NamesChanged() override;
  void BuildContextMenu(TPopupMenu& menu) override;

  // The texts of both terms, rebuilt from their trees.
  std::string XText() const;
  std::string YText() const;

 private:
  void LinkTermParents();
  // The texts read from a file, parsed once all objects exist.
  std::string pendingX_, pendingY_;
};

// A point with fixed coordinates, only read from older files.
class TGCoordPt : public TGPoint {
  REZ_CLASS(TGCoordPt)
 public:
  explicit TGCoordPt(TRezObjListe* owner) : TGPoint(owner) {}
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void Recompute() override { UpdateScreen(); }
  bool IsSameAs(const TRezObj&) const override { return false; }
  bool AcceptsInput(TInputType code) const override;
};

// The image of a point under a transformation: parents are the point, then the
// transformation.
class TGMappedPoint : public TGPoint {
  REZ_CLASS(TGMappedPoint)
 public:
  explicit TGMappedPoint(TRezObjListe* owner) : TGPoint(owner) {}
  static TOwned<TGMappedPoint> Create(TRezObjListe* owner, TRezObj* point, TRezObj* transformation,
                                      bool visible);
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  void CopyAppearance(const TRezObj& other) override;
};
