#pragma once
// TGAngle: the angle mark of three points with the vertex second. A filled sector at the
// vertex, or a square (a quarter sector with a dot when the setting asks for it) when the
// angle is right. Its value in radians is what terms and measurements read; dragging the
// mark changes its radius.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/RezObj.h"

class TGAngle : public TRezObj {
  REZ_CLASS(TGAngle)
 public:
  explicit TGAngle(TRezObjListe* owner) : TRezObj(owner) {}

  // The angle from the first point about the vertex to the second point, as the angle
  // commands make it (inputs in click order): linked, computed and drawn.
  static TOwned<TGAngle> Create(TRezObjListe* owner, bool visible, TRezObj* first, TRezObj* vertex,
                                TRezObj* second);

  // World positions in drawing order: first leg point, vertex, second leg point (parents
  // 0, 1, 2, or 2, 1, 0 when Reversed), and their pixels.
  std::array<double, 3> PX{}, PY{};
  std::array<std::int32_t, 3> SX{}, SY{};
  // Direction angles of the two legs; EndAngle >= StartAngle. The angle runs
  // counter-clockwise (in world coordinates) from StartAngle to EndAngle.
  double StartAngle = 0;
  double EndAngle = 0;
  double MarkRadius = 0;  // world units
  bool Reversed = false;

  // Within AngleTolerance of a right angle.
  bool IsRight() const;
  // EndAngle - StartAngle, plus 2 pi when negative.
  double AngleValue() const;

  // Made from its three points as Create makes it (the terms that read an angle width).
  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  void GetDisplayName(std::string& text) const override;
  void SetVisible(bool b) override;
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void PlaceAttached(TRezObj& text) override;
  void StoreAttachedOffset(TRezObj& text) override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void ConvertLegacyCoords() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  // Older files: the three positions, the two leg angles, the mark's radius and the
  // reversed state (doubles and a byte, or floats and a boolean).
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  bool AcceptsInput(TInputType code) const override;
  void PushState() override;
  void PopState() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;
  int GetCursor(plat::Point pixel) const override;
  std::string_view NamePrefix() const override { return "a"; }

 private:
  // The leg angles from the positions: a difference below AngleTolerance / 100 the wrong
  // way round is a zero angle, not a full turn.
  void ComputeAngles();
  // Both legs at least RezEpsilon long (|dx| + |dy|).
  bool LegsLongEnough() const;
  // The pie or the right-angle mark with the current pen and brush.
  void Paint(const TDrawContext& dc, bool drawing);
};
