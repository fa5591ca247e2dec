#pragma once
// The construction: the ordered, owning list of all objects of one drawing (its document:
// objects, ids, names, file-level settings), with its concerns as members of their own,
// each a class in its own files: the index tables of the list (TObjPlaceTable,
// TObjIdTable, TObjNameTable), the undo range (TUndoRange), the view (TRezView), the drag
// (TRezDrag), the animation (TRezAnimation) and the task check's snapshot (TTaskSnapshot).
// The operations on the construction that the rest of the system names stay here and
// delegate to the concern that holds the state.
//
// Indexes 0..4 hold the coordinate system; user objects start at 5. Objects
// 0..LastActive() are active; the objects behind it form the undo range (most recent
// deletion first).
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/Animation.h"
#include "model/DrawContext.h"
#include "model/RezMakro.h"
#include "model/ObjPtrList.h"
#include "model/ObjTables.h"
#include "model/RezClass.h"
#include "model/RezDrag.h"
#include "model/RezView.h"
#include "model/TaskSnapshot.h"
#include "model/UndoRange.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/Messages.h"

class TRezObj;
class TRezObjStore;
class TGParentObj;
class TRezGroupList;
namespace plat {
class ByteReader;
class ComponentReader;
class XmlDocument;
class XmlNode;
}

// The control's value-table settings, kept in the "windowdata" section.
struct TValTabData {
  bool Visible = false;
  std::string XMin, XMax, DX, Marked;
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The largest id a construction takes from a file: half the range of ids, so that the
// objects made after loading can never run the counter past the end of it.
constexpr std::int32_t kMaxObjectId = INT32_MAX / 2;

// AddObject results.
enum : int {
  kAddNew = 0,           // the object was added
  kAddTwinKept = 2,      // an equal object exists and stays as it is
  kAddTwinShown = 4,     // an equal hidden object was made visible
  kAddTwinRestored = 5,  // an equal object came back from the undo range
};

class TRezObjListe {
 public:
  // An empty construction for a window, drawing area and screen canvas (the canvas
  // may be null: nothing is drawn then).
  TRezObjListe(plat::WindowHandle window, plat::Rect screenRect, plat::Canvas* canvas);
  ~TRezObjListe();
  TRezObjListe(const TRezObjListe&) = delete;
  TRezObjListe& operator=(const TRezObjListe&) = delete;

  // ---- Files ----
  // A construction built from a parsed document's root element. `templ` is the
  // construction shown so far: window, drawing area, scale and screen canvas come from it
  // (it loses the canvas). A missing "created", "log_window" or "scr_window", a malformed
  // number or an impossible view raise EConvertError; unreadable object elements become
  // placeholders. The result is in loading mode until UpdateAfterLoad. With
  // `releaseObjects`, each object element is removed from the document once it is read,
  // so that the document's memory goes while the construction's grows (the file reader,
  // whose document serves nothing else, reads so).
  static std::unique_ptr<TRezObjListe> CreateFromDocument(const plat::XmlNode& root,
                                                          TValTabData* valueTable,
                                                          TRezObjListe& templ,
                                                          bool releaseObjects = false);
  void ReadHeader(const plat::XmlNode& header);
  void ReadWindowData(const plat::XmlNode& windowData, TValTabData* valueTable);
  void ReadObjList(const plat::XmlNode& objList, bool releaseObjects = false);
  plat::XmlNode WriteHeader(plat::XmlDocument& document);
  plat::XmlNode WriteWindowData(plat::XmlDocument& document, const TValTabData* valueTable);
  plat::XmlNode WriteObjList(plat::XmlDocument& document);
  // The after-load pass: fix-ups, end of loading mode, first recomputation, removal of
  // failing objects with a warning that gives the counts.
  void UpdateAfterLoad(bool fromXml);
  // The objects of legacy table rows read by the last ReadObjList, for their conversion.
  std::vector<TRezObj*> LegacyObjects;

  // The stream files before the XML format. `templ` is the construction shown so far: the
  // window, drawing area, screen canvas and zoom scales come from it (it keeps its output
  // until the new one takes its place). Malformed data raise EStreamError (an unknown
  // class or type code among them) or EConvertError; the result is in loading mode.
  // From the component stream of the files 2.0 to 2.6: id counter, animation source, view,
  // background colour and the objects by class name.
  static std::unique_ptr<TRezObjListe> CreateFromReader(plat::ComponentReader& reader, TRezObjListe& templ);
  // From the 16-bit object stream of the files before 2.0: id counter, object count and
  // the objects by their type codes. `linksSound` (may be null) tells whether every stored
  // link was found (see ResolveIds).
  static std::unique_ptr<TRezObjListe> CreateFromBinary(plat::ByteReader& stream, TRezObjListe& templ,
                                                        bool* linksSound = nullptr);
  // The ids the stream constructors read become objects: owners, parents, children (only
  // the links that both ends hold stay), friends of points; axes without parents hang on
  // the origin; the animation source of `aniSourceId` (0: none). False when links were
  // dropped: ids that name no object, a child that does not name its parent.
  bool ResolveIds(std::int32_t aniSourceId);
  // The pixel coordinates of a drawing before the XML format become world coordinates;
  // without an origin the coordinate system is made.
  void ConvertLegacyDrawing();
  // Every object of a file before 2.0 completes its reading (CompleteLegacyLoad), in list
  // order, objects added on the way included: an unnamed one takes its default name.
  void CompleteLegacyObjects();

  // ---- The list ----
  int Count() const { return static_cast<int>(objects_.size()); }
  TRezObj* Get(int i) const {
    return i >= 0 && i < Count() ? objects_[static_cast<std::size_t>(i)].get() : nullptr;
  }
  TRezObj* operator[](int i) const { return Get(i); }
  // A pass over the objects of a large construction waits on memory for each one: they do
  // not fit the caches, and the processor cannot tell where the next lies. Such a pass
  // asks here for the memory of the object some places ahead of i (behind it for a step
  // of -1) while it works on the object at i. A smaller construction stays in the caches,
  // where asking only costs: a pass asks only where WorthFetchingAhead said so before it.
  bool WorthFetchingAhead() const { return Count() >= kFetchFrom; }
  void FetchAhead(int i, int step = 1) const {
    const int at = i + step * kFetchDistance;
    if (at < 0 || at >= Count()) return;
    const char* bytes = reinterpret_cast<const char*>(objects_[static_cast<std::size_t>(at)].get());
    for (int offset = 0; offset < kFetchBytes; offset += kCacheLine) __builtin_prefetch(bytes + offset);
  }
  // The object's index, -1 for any pointer of no object in the list (null, an object of
  // another list, one freed long ago).
  int IndexOf(const TRezObj* obj) const;
  // Whether the object belongs to this construction (constant time).
  bool Contains(const TRezObj* obj) const {
    if (!obj) return false;
    if (placesBehind_ != 0) TakePlaces();
    return places_.Contains(obj);
  }
  bool IsActive(const TRezObj* obj) const;  // in the list and at most LastActive
  // The same for an object that is known to be alive (an object asking about itself):
  // the index it keeps answers without the table when it is right.
  bool IsActiveLive(const TRezObj* obj) const;
  // Moves the object at `from` to `to` (list indexes); LastActive is not changed.
  void MoveObject(int from, int to);
  // Appends without twin test or drawing (readers; tests); the object becomes active
  // when `active` is set and the undo range is empty.
  TRezObj* Append(TRezObjPtr obj);
  // Takes an object out of the list without freeing it (readers replacing objects).
  TRezObjPtr Extract(TRezObj* obj);
  // Puts an object at an index (readers, conversions), LastActive grows when
  // `index` <= LastActive + 1.
  TRezObj* InsertAt(int index, TRezObjPtr obj);
  // Puts the list in a new order in one pass, its indexes made anew once (conversions
  // that insert, move and replace many objects at a time). `order` names every object
  // that stays, objects of the list and the new ones owned by `added`, each once; the
  // objects of the list that it leaves out are taken out and handed back unfreed.
  // Objects 0..`lastActive` of the new order are active.
  std::vector<TRezObjPtr> Rearrange(const std::vector<TRezObj*>& order, std::vector<TRezObjPtr> added,
                                    int lastActive);
  // Room for `count` objects in the list and its indexes (readers that know the count).
  void Reserve(int count);

  // ---- The undo range ----
  // The index of the last active object (-1 in an empty construction); the objects behind
  // it form the undo range.
  std::int32_t LastActive() const { return undo_.LastActive(); }
  const TUndoRange& UndoRange() const { return undo_; }

  // ---- Ids ----
  // The next id to hand out. The counter stops at the largest id there is instead of
  // overflowing (a construction never holds that many objects).
  std::int32_t NewId() { return IdCounter < INT32_MAX ? IdCounter++ : IdCounter; }
  // To be called after the id of an object in the list was changed in place.
  void IdsChanged() {
    InvalidateIndex();
    ++structureVersion_;
  }
  // Counts every change of the list's objects, their order and links, and each IdsChanged:
  // what terms looked up stays where it was while it and LastActive stay the same.
  std::uint64_t StructureVersion() const { return structureVersion_; }
  // The id after the largest one in use (1 when none is). An id above kMaxObjectId (only
  // a file can bring one) raises EConvertError: the reader refuses such a file.
  std::int32_t NextFreeId() const;

  // ---- Lookups ----
  TRezObj* FindById(std::int32_t id) const;
  TRezObj* FindActiveById(std::int32_t id) const;
  TRezObj* FindByName(std::string_view text) const;
  // Of the active objects named exactly `name` (never an empty one) for which `fits`
  // holds, the last in the list, or with `first` the first; null when there is none.
  // Takes the time of the objects of that name, through an index of names that follows
  // the list and SetName (a name changed in place otherwise: see NamesEdited).
  TRezObj* FindNamed(std::string_view name, bool first, const std::function<bool(const TRezObj&)>& fits) const;
  bool IsNameTaken(std::string_view name, const TRezObj* obj) const;
  TRezObj* FindTwin(const TRezObj& obj) const;
  TRezObj* FindCheckControl() const;
  TRezObj* FindSetsquare() const;
  // The length of a segment of fixed length between the points p and q (either way
  // round), -1 without one; of several, the first in the list. Such a segment is a child
  // of both of its end points, so only the shorter list of their children is looked
  // through (for a point of another construction, the whole list).
  double FixLineLength(const TRezObj* p, const TRezObj* q) const;
  int CountHidden() const;
  int CountMarked() const;
  int ClearGhosts();
  plat::Point FindNumberPlace() const;

  // ---- Names ----
  std::string UniqueName(std::string_view prefix);
  void NotifyNamesChanged();
  // SetName's report that `obj` now bears another name than `before`: every active object
  // is told (NotifyNamesChanged); while the notices are held (CompleteLegacyObjects), the
  // indexes of names take the new name and the notice waits.
  void NameChanged(const TRezObj& obj, const std::string& before);
  bool HoldsNameNotices() const { return holdNameNotices_; }
  // To be called after the name of an object in the list was changed in place, other than
  // by SetName and before the list changed again (the index of names is made anew then).
  void NamesEdited() const { DropNameIndex(); }

  // ---- Adding, deleting, restoring, freeing ----
  // Returns the object that stands in the construction afterwards: `obj`, or its twin
  // (then `obj` is freed). index < 0 appends at the end of the active range.
  TRezObj* AddObject(TRezObjPtr obj, int& result, int index = -1);
  TRezObj* AddObject(TRezObjPtr obj) {
    int result = 0;
    return AddObject(std::move(obj), result, -1);
  }
  // The same with the twin looked for by the caller (null: it has none).
  TRezObj* AddObjectWithTwin(TRezObjPtr obj, TRezObj* twin, int& result, int index = -1);
  void DeleteObject(TRezObj* obj);
  void UndeleteObject(TRezObj* obj);
  void FreeObject(TRezObj* obj);
  void PurgeDeleted();
  void FreeAll();
  void RemoveDuplicateLoci();
  int RemoveUnknownObjects();
  void ReplaceInLoci(TRezObj* obj, TRezObj* point);
  // Reorders the whole list so that every object stands behind its parents. With a
  // cycle of parents no such order exists; the list then keeps every object whose
  // ancestors are free of cycles in order and puts the rest behind. Returns false then.
  bool SortParentsFirst();
  // Reorders the whole list in one pass so that every object stands behind its parents,
  // for the after-load pass: a parent that stands behind an object moves to just before
  // the first object that needs it, and a list in that order already stays as it is.
  // Objects on a cycle of parents keep an order among them that is not parents first.
  void OrderParentsFirst();
  // The objects that stand on a cycle of parents or depend on one; with `inOrder`, also
  // whether every object stands behind its parents already.
  std::vector<TRezObj*> FindParentCycles(bool* inOrder = nullptr) const;

  // ---- View (world <-> screen) ----
  // The view: map, window and output. Kinds read it through the draw context they are
  // handed, or here when they compute their pixels.
  const TRezView& View() const { return view_; }
  TRezView& View() { return view_; }
  static bool IsUsableView(double scaleX, double scaleY, double originX, double originY, plat::Rect area) {
    return TRezView::IsUsableView(scaleX, scaleY, originX, originY, area);
  }
  plat::Point WorldToScreen(double x, double y) const { return view_.WorldToScreen(x, y); }
  void WorldToScreenReal(double x, double y, double& px, double& py) const { view_.WorldToScreenReal(x, y, px, py); }
  void ScreenToWorld(int px, int py, double& x, double& y) const { view_.ScreenToWorld(px, py, x, y); }
  void ScreenToWorld(double px, double py, double& x, double& y) const { view_.ScreenToWorld(px, py, x, y); }
  bool IsInWorldWindow(double x, double y) const { return view_.IsInWorldWindow(x, y); }
  int ViewZone(double x, double y) const { return view_.ViewZone(x, y); }
  double FarDistance() const { return view_.FarDistance(); }
  void UpdateWindow();
  void SetViewport(plat::Point originPixel, plat::Rect rect, double scaleX, double scaleY);
  // Moves the world origin to a pixel; number displays and free text boxes keep their
  // pixels. Recomputes everything.
  void SetOrigin(plat::Point pixel);
  // Pans by a pixel offset (the coordinate system's origin counts as the dragged object).
  void PanBy(int dx, int dy);
  // A new drawing area (an empty one, all four values 0, is ignored).
  void SetScreenRect(plat::Rect rect);
  // Zooms about the area's centre; a factor that is not a positive finite number, or
  // that would give no usable scale, changes nothing.
  void Zoom(double factor);
  // Double buffering on or off; a buffer that cannot be had leaves drawing unbuffered.
  void SetBuffered(bool on);
  // 1 = screen (buffered when UseBackBuffer); other values are output devices.
  void SetOutputMode(std::uint8_t mode);
  // Records a mouse move of a drag: the pixel delta, its direction code and the same in
  // world units (see TRezDrag::Track).
  void TrackMouse(plat::Point pixel) { drag_.Track(pixel, view_); }
  // Recomputes every active object in list order.
  void RecomputeAll();
  // Loading mode: new objects are not drawn, and default names continue each prefix's
  // numbering (see UniqueName).
  void SetLoading(bool on);
  bool IsLoading() const { return loading_; }
  // The default status of new loci; a negative status takes the default built from the
  // process options.
  std::int32_t DefLocLineStatus() const { return defLocLineStatus_; }
  void SetDefLocLineStatus(std::int32_t status);

  // ---- Number format ----
  // The decimal separator of this construction's number texts: "." while it is read from
  // or written to a file, the system's separator otherwise. Another construction's file
  // work does not change it.
  char DecimalSeparator() const;
  // While one lives, the construction's number texts are in file form; scopes nest.
  class TFileNumberScope {
   public:
    explicit TFileNumberScope(TRezObjListe& list) : list_(list) { ++list_.fileNumberDepth_; }
    ~TFileNumberScope() { --list_.fileNumberDepth_; }
    TFileNumberScope(const TFileNumberScope&) = delete;
    TFileNumberScope& operator=(const TFileNumberScope&) = delete;

   private:
    TRezObjListe& list_;
  };

  // ---- Redraw ----
  void BuildDrawOrder(int n, std::vector<TRezObj*>& order);
  // Draws the objects 0..n in z-order (the copyright lines instead while they are shown),
  // then the logo; into the back buffer when there is one, which is then copied to the screen.
  void Redraw(int n, bool clear);
  void RedrawAll() { Redraw(LastActive(), true); }
  // A full redraw when the shown groups changed since the last one it made.
  void RedrawIfGroupsChanged();
  // Lines of text at (left, top) downwards, in the start font with a character height
  // of `size` pixels, black on white.
  void DrawTextLines(const std::vector<std::string>& lines, int size, int top, int left);
  // One tick of blinking: blinking objects are drawn or erased by the phase, which then
  // toggles.
  void BlinkStep();
  // Ends blinking: objects erased by the last tick are drawn again.
  void StopBlinking();
  // Draws the logo again after a partial redraw.
  void DrawLogo();
  // Copies the back buffer to the screen when drawing is buffered.
  void CopyBufferToScreen();
  // Whether drawing can happen now: a canvas, and the construction is not being freed.
  bool CanDraw() const { return view_.Canvas() != nullptr && !destroying_; }
  // What the objects draw with now: the current canvas and the view, with the background
  // colour. Only while CanDraw.
  TDrawContext DrawContext() const { return {*view_.Canvas(), view_, BackColor}; }
  // The redraws that marking asks for wait while held, for the outermost call: one
  // redraw of all active objects (without clearing) when the last hold is released.
  void HoldRedraws() { ++redrawHold_; }
  void ReleaseRedraws();
  bool RedrawsHeld() const { return redrawHold_ > 0; }
  bool IsDestroying() const { return destroying_; }
  // Whether every object of the construction is being freed at once (its teardown).
  bool FreesEverything() const { return freeingEverything_; }

  // Whether the group list shows objects of this group mask.
  bool ShowsGroups(std::int32_t mask) const;

  // ---- Dragging and recomputation ----
  // After `obj` was changed: recomputes each of its descendants once, parents first.
  void UpdateDependents(TRezObj* obj);
  // Recomputes the unbounded lines in `list`, marking those whose direction turned over.
  void RecomputeLongLines(const TObjPtrList& list);
  // Resamples every active dynamic locus (after a drag ends).
  void RecomputeLoci();
  // The drag: the dragged object, the drag list, the mouse, the drag layer.
  const TRezDrag& Drag() const { return drag_; }
  // The locus whose samples are being computed (its chain recomputes objects that other
  // loci depend on, which must not start computing then); null when none is.
  TRezObj* TracedObject() const { return drag_.traced_; }
  void SetTracedObject(TRezObj* obj) { drag_.traced_ = obj; }
  // A locus sets its driver along the carrier as if it were dragged, and sets the dragged
  // object back afterwards.
  void SetDraggedObject(TRezObj* obj) { drag_.dragged_ = obj; }
  // Prepares the drag list for dragging (or animating) `obj`: the object and all its
  // descendants, parents first. The list is made again only when the construction changes
  // while the drag goes on (objects added, deleted or moved in the list, links changed).
  void StartDrag(TRezObj* obj);
  // One mouse move of the drag to a pixel; `rotate` turns an area drag into a rotation.
  // The drag list is recomputed in order, each object handed the move (RecomputeInDrag):
  // the dragged object follows the mouse. Buffered, the objects that do not move are drawn
  // once into a layer by the first step; each step starts from that layer and draws the
  // rest of the z-order (what moves and what lies above it), which gives the picture of a
  // full redraw.
  void DragTo(int px, int py, bool rotate);
  // Recomputes the drag list behind its first entry (the source of an animation, which
  // has moved), in order.
  void RecomputeDragList();
  void EndDrag(bool clearDirty);
  // Makes the next drag step draw everything again: for changes that the construction
  // does not see (an object's colour or shape changed while a drag goes on). A change of
  // the view or of the construction, and any full redraw, does the same by itself.
  void DropDragLayer();
  // The layer the next drag step starts from, while there is one (tests, screenshots).
  const plat::Bitmap* DragLayer() const { return drag_.layerValid_ ? drag_.layer_.get() : nullptr; }
  // The animation: its source and whether one runs.
  const TRezAnimation& Animation() const { return animation_; }
  TRezAnimation& Animation() { return animation_; }
  void SetAniSource(TGParentObj* obj);
  // One animation step, 214 backwards or 215 forwards; the direction to go on with, or
  // 0 when the animation stopped at a bound.
  int AniStep(int direction);
  // The coordinate system for files that do not store it.
  void CreateCoordSystem(int originX, int originY, bool visible, int originType, plat::Rect rect);
  // A colour and hatch pattern no area or polygon uses yet.
  void PickAreaStyle(plat::Color& colour, int& brush);
  // After an older file was read: no object has a missing entry among its first three
  // parents or among its children (missing children entries are removed).
  bool CheckReferences();
  // Task check: the snapshot of the objects it moves.
  const TTaskSnapshot& Snapshot() const { return snapshot_; }
  // Task check: the start of the free points (their parameters when bound) and the number
  // objects.
  void SnapshotStart();
  // Mode 0 random targets, 1 back to the stored start, 2 from the stored start to where
  // the objects are; in MoveAnimationSteps steps when `animate`.
  void MoveFreeObjects(bool animate, int mode);
  // Back to the stored start; the snapshot is emptied. Without a snapshot that matches the
  // objects nothing moves.
  void ResetToStart();
  // The task check's test with the chosen objects: 0 passed, 1 not testable, 2 failed,
  // 3 no check object.
  int RunValidation(const std::vector<TRezObj*>& objects);
  // Replaces an object by a free point that takes its id, name and children, and starts
  // dragging it.
  TRezObj* MakeFreePoint(TRezObj* obj);
  // Every segment of fixed length with an end of the id `id` couples its ends again.
  void RelinkFixLines(std::int32_t id);

  // ---- Fields ----
  // What the file format reads and writes and other code reads directly; no
  // invariant binds these (the concerns above keep the state that one binds).
  // The next id NewId hands out; readers set it past the ids of a file.
  std::int32_t IdCounter = 1;
  // 1: points with two solutions keep the one the mouse moves them along.
  std::int32_t KeepSolutionOrder = 0;
  // The visibility groups ("grouplist").
  std::unique_ptr<TRezGroupList> GroupList;
  // The macros of the "macrolist" section.
  TMakroList MacroList;
  // The background colour and the start font of texts ("windowdata").
  plat::Color BackColor = plat::kWhite;
  plat::Font StartFont;
  // The control window that receives the construction's messages.
  plat::WindowHandle Window;
  std::string LengthUnit, AreaUnit, AngleUnit;
  // The tool bar's commands.
  std::string Commands;
  // The header: sign code and copyright note, the program and date of the file.
  std::int32_t SignCode = 0;
  std::vector<std::string> Copyright;
  std::string ProgName, ProgVersion, Date;
  // Changed since loading or saving.
  bool Modified = false;
  // The task check's texts until its object is made, and its link targets.
  std::string Condition, VarTypes, Hint;
  std::string LinkForward, LinkBack;
  // Display settings of this construction; a new one starts from the process defaults,
  // and nothing here writes those back (the view keeps the zoom-following scales).
  std::int32_t LengthDecimals = 3, AngleDecimals = 0, AreaDecimals = 2;
  bool SignedAngles = true, SignedAreas = false;
  // Interactive locus recording while dragging (4: the carrier of the dragged point is
  // drawn on every move).
  std::int32_t TraceRecordState = 0;

 private:
  TRezView view_;
  TRezDrag drag_;
  TUndoRange undo_;
  TRezAnimation animation_;
  TTaskSnapshot snapshot_;
  bool loading_ = false;
  // Per-prefix name numbers, present only while loading.
  std::unique_ptr<TNameNumList> nameCounters_;
  // Renames wait to be told while held; one waits.
  bool holdNameNotices_ = false;
  bool nameNoticeWaits_ = false;
  std::int32_t defLocLineStatus_ = 3;
  // A recomputation that lets no exception through: the object is then undefined.
  static void SafeRecompute(TRezObj* o);
  friend TRezObjStore& ObjectStoreOf(TRezObjListe& owner);
  // The memory of the objects its kinds make for it; made with the first.
  TRezObjStore* store_ = nullptr;
  // Gives the store up once the list holds no object: its memory goes back.
  void LetStoreGo();
  // The default locus status built from the process options.
  static std::int32_t OptionsLocLineStatus();
  int fileNumberDepth_ = 0;
  void FreeObjectImpl(TRezObj* obj, bool purgeReferences);
  // The start and the end shared by the stream constructors.
  static std::unique_ptr<TRezObjListe> NewLegacyList(TRezObjListe& templ);
  void UseZoomScales();
  void FinishLegacyRead();
  // After reading objects from index `first` on, whose ids the reader kept in list order
  // in `readIds` (so that the objects need not be looked at again): an id that an earlier
  // object holds goes to a fresh one, so that every id names one object. Returns the
  // largest id then in use (0 when none is).
  std::int32_t GiveFreshIdsToEarlierTwins(int first, const std::vector<std::int32_t>& readIds);
  // NextFreeId when the largest id in use is known.
  static std::int32_t IdAfter(std::int32_t largest);
  void InsertRaw(int index, TRezObjPtr obj);
  // How many placeholders (TGUnknown and kinds derived from it) and transformations the
  // list holds: counted as objects come and go, so that a list without one is not walked
  // to find none.
  int placeholders_ = 0;
  int transformations_ = 0;
  // Counts an object in (+1) or out (-1).
  void CountKind(const TRezObj& obj, int delta);
  // The kinds CountKind met last and what they are; the next place a new kind takes.
  struct TCountedKind {
    const TRezClass* cls = nullptr;
    bool placeholder = false, transformation = false;
  };
  std::array<TCountedKind, 4> countedKinds_{};
  std::size_t nextCountedKind_ = 0;
  TRezObjPtr RemoveRaw(int index);
  void InvalidateIndex() const { indexValid_ = false; }
  void EnsureIndex() const;
  // Counts every change of the list and of its objects' parent and child links (the
  // objects' link lists count it up themselves while they belong to the list).
  std::uint64_t structureVersion_ = 0;
  // The structure version at which the list was last found parents first (none: ~0).
  std::uint64_t orderedAtVersion_ = ~std::uint64_t{0};
  std::vector<TRezObjPtr> objects_;
  // How far ahead FetchAhead looks, how much of an object it asks for (the points and lines
  // of a file take about 380 bytes each), and from how many objects on (some 12 MB).
  static constexpr int kFetchDistance = 16;
  static constexpr int kFetchFrom = 1 << 15;
  static constexpr int kFetchBytes = 384;
  static constexpr int kCacheLine = 64;
  // The table of places holds exactly the objects of the list but for the last
  // placesBehind_ appended, which go in at the next question or change of
  // the list: a reader appends thousands at once, and the table then takes them in one
  // go instead of growing step by step. The list indexes are kept by the objects
  // themselves (TRezObj::listIndexHint_), right for all of them while indexValid_.
  mutable TObjPlaceTable places_;
  mutable std::size_t placesBehind_ = 0;
  // Puts the objects appended behind the table into it.
  void TakePlaces() const;
  // The list index of an object (-1 for a live object of no list or of another), for
  // passes that look up many: the objects' indexes are brought up to date first, and then
  // each object's own index answers.
  auto PlaceLookup() const {
    EnsureIndex();
    return [this](const TRezObj* o) { return o ? HintedIndex(o) : -1; };
  }
  // The object's last known index when the list still holds it there, else -1. The
  // object must be alive (the table alone can answer for any pointer).
  int HintedIndex(const TRezObj* obj) const;
  // Id -> highest list index with that id, kept with the objects' indexes.
  mutable TObjIdTable idPlaces_;
  mutable bool indexValid_ = true;

  // The indexes of names (see TObjNameIndex), each made by its first lookup: by Name for
  // the lookups by name, by the name shown for default names (a number is taken by any
  // object showing the prefix and it). Apart, so that a lookup of the one does not make
  // the other early.
  mutable TObjNameIndex names_{false};
  mutable TObjNameIndex shownNames_{true};
  void DropNameIndex() const;
  // The list's side of adding, taking out and renaming an object for the indexes of names.
  void NameIndexAdd(const TRezObj* obj) const;
  void NameIndexRemove(const TRezObj* obj) const;
  void NameIndexRename(const TRezObj* obj, const std::string& before) const;
  int redrawHold_ = 0;
  bool destroying_ = false;
  // Set while FreeEverything tears the objects down: their links need no undoing then.
  bool freeingEverything_ = false;
  void FreeEverything();

  void BuildDragList(TRezObj* obj);
  // The z-order of the last redraw, kept while the list's structure, its count and the
  // last index drawn stay the same; not used by a redraw inside a redraw.
  std::vector<TRezObj*> drawOrder_;
  std::uint64_t drawOrderVersion_ = 0;
  int drawOrderLast_ = -1, drawOrderCount_ = -1;
  bool drawingInOrder_ = false;
  TRezDrag::TLayerStamp CurrentDragLayerStamp() const;
  // The picture of one buffered drag step (from the layer when it still fits).
  void RedrawDragStep();
};

// The decimal separator of a construction's number texts; the system's without one.
char DecimalSeparatorOf(const TRezObjListe* list);
// A construction's options and zoom-following scale for an object that may belong to no
// construction (one made on its own, outside every list): without one, the process
// defaults that a new construction starts from.
bool SignedAnglesOf(const TRezObjListe* list);
bool SignedAreasOf(const TRezObjListe* list);
double ViewScaleXOf(const TRezObjListe* list);
