#pragma once
// Texts on the drawing: the common text object, which lays its markup out, renders it once
// into a bitmap in its colour and draws that bitmap through two masks; the name label of
// another object, which follows that object; and the text box with pages and links.
//
// A text read from a file is laid out and rendered when it is first drawn or asked about
// (its size, a hit test, a link, its layout size), not while the file is read, so that a
// file of many texts loads in time and memory in proportion to it. Every answer is the
// one the text laid out at once would give.
#include <cstdint>
#include <memory>
#include <string>

#include "base/FormatEdit.h"
#include "base/FormatText.h"
#include "model/RezObj.h"
#include "platform/Bitmap.h"

class TGTextObj : public TRezObj {
  REZ_CLASS(TGTextObj)
 public:
  explicit TGTextObj(TRezObjListe* owner) : TRezObj(owner) {}
  ~TGTextObj() override;

  std::unique_ptr<TFormatText> FormattedText;
  std::string Text;
  // The size in which the text is laid out (the width is the wrapping width); 0 or less in
  // both: sized to the text.
  std::int32_t LayoutWidth = 0, LayoutHeight = 0;
  // The mouse's offset from the box's top left while the box is dragged.
  std::int32_t GrabX = 0, GrabY = 0;
  // Offsets from the parent, as the parent interprets them.
  double OffsetX = 0, OffsetY = 0;
  plat::Bitmap Rendered, OrImage, AndMask;
  plat::Rect BoxRect;

  virtual bool IsTextDragging() const { return (Flags & gfTextDrag) != 0; }
  virtual bool SetTextDragging(bool b);
  virtual void SetText(const std::string& markup);
  virtual void RenderText();
  virtual void TrackTextDrag(plat::Point mouse);
  virtual void StartTextDrag(int x, int y);
  virtual void EndTextDrag();
  // Takes the text and its formats from an editor, laid out in the box as it stands now;
  // rendered and placed again, and the construction is modified.
  virtual void ApplyEdit(TFormatEdit& editor);

  const std::string& GetText() const { return Text; }
  // What loading left to do, done now: the layout (FormattedText and the layout size), and
  // with the second the rendering too. Code that reads those fields or Rendered directly
  // calls one first.
  void EnsureLaidOut();
  void EnsureRendered();
  bool BuildTextMasks();
  void ClearRendering();
  plat::Rect GetBoxRect() const;

  void SetColor(plat::Color color) override;
  void SetVisible(bool b) override;
  void SetMarked(bool b) override;
  void SetScreenPos(plat::Point pixel) override;
  void UpdateScreen() override;
  void PlaceAttached(TRezObj&) override {}
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CollectDependents(TObjPtrList& list) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  // The text part of the older streams: position, box size, a font (read and not used),
  // the text in RTF, and the optional rendering and offsets (in pixels).
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  bool AcceptsInput(TInputType code) const override {
    return code == TInputType::Draggable || TRezObj::AcceptsInput(code);
  }
  double DistanceTo(double x, double y) override;
  int GetCursor(plat::Point pixel) const override;
  bool GetAttachOffsets(double& dx, double& dy) const override {
    dx = OffsetX;
    dy = OffsetY;
    return true;
  }
  void SetAttachOffsets(double dx, double dy) override {
    OffsetX = dx;
    OffsetY = dy;
  }
  bool GetScreenBox(plat::Rect& box) const override;

 protected:
  // The one parent of an attached text, null for a free one.
  TRezObj* Parent() const { return Parents.Get(0); }
  // Recolours the whole rendering in one colour (the glyph edges are lost until the
  // next rendering).
  void RecolorFlat(plat::Color c);
  // Combines the masks into the canvas at the pixel.
  void DrawMasks(plat::Canvas& canvas, plat::Point at);
  // The markup loaded into FormattedText (created on the construction's canvas when
  // missing).
  void LoadFormatted(const std::string& markup);
  // The markup the text shows: a text box shows its current page.
  virtual std::string ShownMarkup() const { return Text; }
  // Steps 1 to 4 of rendering: the shown markup loaded and laid out in the layout size
  // (a text box adds its page mark first).
  virtual void LayOutText();
  // Steps 2 to 4 on the loaded text: clean-up, layout size, bounds.
  void LayOutLoaded();
  // Steps 5 to 8: drawing into the bitmap, trimming, tinting, masks.
  void PaintRendering();
  // Reads markup into FormattedText; the faults of a text are shown once, however often
  // it is read again (rendering pages, drawing a label with its object's value).
  void ReadMarkup(const std::string& markup);
  // After loading: the faults of the shown markup are shown now, as its reading would.
  void ReportMarkupFaults();
  // Loading leaves the layout and the rendering to the first time they are needed.
  void DeferRendering() { pending_ = TPending::Layout; }
  bool RenderingDeferred() const { return pending_ != TPending::None; }
  // Recolours flat now, or once the deferred rendering is made.
  void RecolorFlatWhenRendered(plat::Color c);
  // BoxRect at the pixel, the size of Rendered times the output scale, and the in-window
  // bit. Before a deferred rendering the box is the largest the rendering can give.
  void PlaceBox(plat::Point pixel);
  // Whether the screen pixel lies in the box (the text rendered first when it may).
  bool BoxContains(plat::Point pixel) const;
  // The parent has just stored the text's offsets from the position read: its first
  // placement keeps that position where it differs from it only by rounding, so that
  // saving and loading again leave the text where it is.
  void KeepReadPlace();
  // The parent places the text (see KeepReadPlace).
  void PlaceByParent(TRezObj& parent);
  void ForgetReadPlace() { keepReadPlace_ = false; }

 private:
  enum class TPending : std::uint8_t { None, Layout, Paint };
  std::string faultsShownFor_;
  TPending pending_ = TPending::None;
  bool flatPending_ = false;
  plat::Color flatColor_ = 0;
  bool keepReadPlace_ = false;
  double readX_ = 0, readY_ = 0;
};

class TGName : public TGTextObj {
  REZ_CLASS(TGName)
 public:
  explicit TGName(TRezObjListe* owner) : TGTextObj(owner) {}
  // A new label of `obj` at the offsets (world units); the caller adds it to the
  // construction.
  static TOwned<TGName> Create(TRezObjListe* owner, double offsetX, double offsetY, TRezObj& obj);

  bool IsNameLabel() const override { return true; }
  bool AttachAsNameLabel(TRezObj& obj, double dx, double dy) override;
  std::string_view NamePrefix() const override { return "Name"; }
  bool IsShown() const override;
  void SetPermanentBlink(bool b) override;
  void ConvertLegacyCoords() override;
  void Draw(const TDrawContext& dc) override;
  void SoftDelete() override;
  void Undelete() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void ResolveParents() override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  void AddParent(TRezObj* obj) override;
  void BuildContextMenu(TPopupMenu& menu) override;
  void StartTextDrag(int x, int y) override;
  void BeforeDestroy() override;
};

class TGComment : public TGTextObj {
  REZ_CLASS(TGComment)
 public:
  explicit TGComment(TRezObjListe* owner) : TGTextObj(owner) {}
  // A new free text box at a pixel in a colour of the palette; the caller adds it to the
  // construction and gives it its text.
  static TOwned<TGComment> Create(TRezObjListe* owner, plat::Point pixel, int colorIndex);

  // The link marks of the page turner.
  static constexpr int kNextPageLink = 1000;
  static constexpr int kFirstPageLink = 1001;

  std::int32_t CurrentPage = 0;  // 1-based; 0 without pages
  std::int32_t PageCount = 0;

  int LinkAt(plat::Point pixel) const;
  std::string LinkTarget(int n) const;
  std::string ExtractPage(int n) const;
  void NextPage();
  void FirstPage();
  bool HasContent() const;
  void MoveToScreenPos(plat::Point pixel);

  std::string_view NamePrefix() const override { return "tb"; }
  bool IsSameAs(const TRezObj&) const override { return false; }
  bool KeepsPixelOnPan() const override { return Parents.IsEmpty(); }
  void AfterZoom() override;
  void ConvertLegacyCoords() override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  bool AcceptsInput(TInputType code) const override {
    return code == TInputType::TextBox || TGTextObj::AcceptsInput(code);
  }
  void AddParent(TRezObj* obj) override;
  void RemoveParent(TRezObj* obj) override;
  void BuildContextMenu(TPopupMenu& menu) override;
  int GetCursor(plat::Point pixel) const override;
  void SetText(const std::string& markup) override;
  void StartTextDrag(int x, int y) override;
  void EndTextDrag() override;
  // As for every text, but laid out in the size of the editor control.
  void ApplyEdit(TFormatEdit& editor) override;

 protected:
  std::string ShownMarkup() const override { return ExtractPage(CurrentPage); }
  // The current page laid out with its page mark.
  void LayOutText() override;
};

// "<font face=\"FACE\" size=\"SIZE\">TEXT</font>", empty for an empty text.
std::string WrapInFont(const std::string& text, const std::string& face, int size);
