#pragma once
// The base of every object of a construction: identity, appearance, state bits, group
// mask, parent and child links, world and screen position, and the virtual operations
// through which the construction, the view, dragging, the file readers and writers and
// the command executer treat all kinds alike.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/DragStep.h"
#include "model/DrawContext.h"
#include "model/ObjPtrList.h"
#include "base/PopupMenu.h"
#include "model/CommandCodes.h"
#include "model/RezClass.h"
#include "model/RezObjStore.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/XmlDom.h"

namespace plat {
class ByteReader;
class Canvas;
class ComponentReader;
}
class TFormatEdit;
class TRezObjListe;
class TMakro;
class TLocus;
class TTaskCheck;
class TFunctionGraph;

// State bits of TRezObj::Flags (the older file formats store these values).
enum : std::int32_t {
  gfDirty = 0x1,
  gfReversed = 0x2,
  gfHasLabel = 0x4,
  gfMarked = 0x10,
  gfSelected = 0x20,
  gfBlinking = 0x40,
  gfTextDrag = 0x80,
  gfGhost = 0x100,
  gfVisible = 0x200,
  gfPermanentBlink = 0x400,
  gfDeriveParam = 0x800,
  gfInWindow = 0x1000,
  gfValid = 0x2000,
};
constexpr std::int32_t kNewObjectFlags = 0x3200;        // valid, in window, visible
constexpr std::int32_t kNewHiddenObjectFlags = 0x3000;  // valid, in window

// Pick ranks of the classes (ClassPickOrder), lowest first.
int ClassPickOrder(const TRezClass& cls);

class TRezObj {
 public:
  // A blank object of `owner` (no id, no name): the start of every reading constructor
  // and of Create. Kinds construct blank objects the same way.
  explicit TRezObj(TRezObjListe* owner);
  virtual ~TRezObj();
  TRezObj(const TRezObj&) = delete;
  TRezObj& operator=(const TRezObj&) = delete;

  static const TRezClass& StaticClass();
  virtual const TRezClass& ClassType() const { return StaticClass(); }
  bool IsClass(const TRezClass& cls) const { return &ClassType() == &cls; }
  bool IsClass(std::string_view className) const { return className == ClassType().NameView(); }
  bool InheritsFrom(const TRezClass& cls) const { return ClassType().InheritsFrom(cls); }
  bool InheritsFrom(std::string_view className) const { return ClassType().InheritsFrom(className); }
  const char* ClassName() const { return ClassType().Name(); }

  // ---- Fields, in declaration order ----
  std::int32_t Id = 0;
  std::int32_t Flags = 0;
  std::int32_t Groups = 0;
  plat::Color Color = 0;
  std::string Name;
  std::uint8_t PenStyle = 0;
  std::uint8_t BrushStyle = 1;
  std::int32_t LineWidth = 1;
  std::int32_t Shape = 1;
  bool AddData2Name = false;

 private:
  friend class TRezObjListe;
  // The construction's marks of the walks under way on this object (deleting, freeing):
  // a cycle of links read from a damaged file must not make them run forever. The byte
  // fills padding, so the object grows by nothing.
  std::uint8_t walkMarks_ = 0;
  // The index at which the construction last saw this object in its list: its IndexOf
  // tries it before its table (the entry there proves it).
  mutable std::int32_t listIndexHint_ = -1;
  // The store the object's memory came from (its size there), or null for the heap.
  template <class Cls>
  friend TRezObjPtr MakeStoredRezObj(TRezObjListe* owner);
  friend void FreeRezObj(TRezObj* obj);
  std::uint32_t storeSize_ = 0;
  TRezObjStore* store_ = nullptr;

 public:
  TDataStack StateStack;
  TRezObjListe* Owner = nullptr;
  TObjPtrList Parents{false};
  TObjPtrList Children{false};
  std::int32_t ScreenX = 0;
  std::int32_t ScreenY = 0;
  double X = 0;
  double Y = 0;
  double LastDistance = 0;

  // ---- Creation (second step of the constructors) ----

  // A new object in a construction: id from the owner, default name, element name,
  // start flags and default appearance. It is neither added nor computed.
  void InitCreate(TRezObjListe* owner, bool visible);
  // The common part of an object element: "id", "name", "appearance", "parents". A
  // malformed number raises EConvertError. Kinds read their own content after calling it.
  virtual void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element);
  virtual void CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) {
    CreateFromXml(owner, element);
  }
  // The object of a step of a macro replay (macro.Target is the owner): the prototype's
  // class data, a new id and default name, hidden unless the step is a target, and the
  // objects bound to the prototype's parent ids as parents; then InitFromPrototype and
  // Recompute. Raises EMacroStep when a parent id is bound to nothing.
  virtual void CreateFromMacro(TMakro& macro, int step);
  // Kind data of a macro prototype that its macro element does not carry as it is (terms
  // whose "%" references name the macro's steps); base: nothing.
  virtual void InitFromPrototype(const TRezObj& prototype, TMakro& macro) {}
  // What a kind adds once its replayed object stands in the construction (the sides of a
  // polygon, the coupled end points of a fixed segment); base: nothing.
  virtual void AfterMacroReplay(TMakro& macro, int step) {}
  // Binds this picked object to a start step of the macro, and the fixed steps among the
  // prototype's parents to this object's defining objects.
  virtual void BindMacroTarget(TMakro& macro, int step);
  // From the component stream of files 2.0 to 2.6.
  virtual void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner);
  // The parent ids of the common part that CreateFromReader read from `start` on, as the
  // stream holds them (repeats included); the reader's place stays where it is.
  static std::vector<std::int32_t> StreamParentIds(plat::ComponentReader& reader, std::size_t start);
  // From the 16-bit object stream of files before 2.0 (the common fields).
  virtual void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner);

  // Teardown before the object is freed (called by DestroyRezObj): hides a shown object
  // and unlinks it from the parents that are still in the owner's list.
  virtual void BeforeDestroy();
  // Frees the lists without unlinking (macro prototypes, whose parents are ids).
  void DestroyUnlinked();

  // ---- Virtual operations ----
  virtual void SetColor(plat::Color color);
  virtual void GetName(std::string& text) const { text = Name; }
  virtual void GetDisplayName(std::string& text) const { GetName(text); }
  std::string GetName() const {
    std::string t;
    GetName(t);
    return t;
  }
  virtual bool IsShown() const;
  virtual bool IsValid() const { return (Flags & gfValid) != 0; }
  virtual void SetValid(bool b);
  virtual bool IsVisible() const { return (Flags & gfVisible) != 0; }
  virtual void SetVisible(bool b);
  virtual bool IsGhostShown() const { return (Flags & gfGhost) != 0; }
  virtual void SetGhostShown(bool b);
  virtual bool IsDirty() const { return (Flags & gfDirty) != 0; }
  virtual void SetDirty(bool b);
  virtual bool IsPermanentBlink() const { return (Flags & gfPermanentBlink) != 0; }
  virtual void SetPermanentBlink(bool b);
  virtual bool IsMarked() const { return (Flags & gfMarked) != 0; }
  virtual void SetMarked(bool b);
  virtual bool IsSelected() const { return (Flags & gfSelected) != 0; }
  virtual void SetSelected(bool b);
  virtual bool IsBlinking() const { return (Flags & (gfBlinking | gfPermanentBlink)) != 0; }
  virtual void SetBlinking(bool b);
  virtual plat::Point GetScreenPos() const { return {ScreenX, ScreenY}; }
  virtual void SetScreenPos(plat::Point pixel);
  virtual void SetShape(std::int32_t n) { Shape = n; }
  virtual void ContextMenuClick(const TMenuItem& item);
  virtual void GetDefaultName(std::string& text) const;
  virtual bool AllParentsClean() const;
  virtual bool IsSameAs(const TRezObj& other) const;
  virtual bool MatchesDefinition(std::string_view text) const { return false; }
  virtual TRezObj* GetDefiningObject(int i);
  virtual void AfterZoom() { Recompute(); }
  virtual void UpdateScreen() = 0;
  virtual void ConvertLegacyCoords();
  virtual void PlaceAttached(TRezObj& text);
  virtual void StoreAttachedOffset(TRezObj& text);
  // Prepares the pen (and for erasing the brush) of the context's canvas.
  virtual void SetupPenBrush(const TDrawContext& dc, bool drawing);
  // Draws the object, when it is shown, on the canvas of the context it is handed, in the
  // look of SetupPenBrush(true); Erase draws the same figure in the background colour.
  virtual void Draw(const TDrawContext& dc) = 0;
  virtual void Erase(const TDrawContext& dc) = 0;
  virtual void CollectDependents(TObjPtrList& list);
  virtual void Refresh();
  virtual void SoftDelete();
  virtual void Undelete();
  virtual plat::XmlNode WriteXml(plat::XmlDocument& document);
  virtual plat::XmlNode WriteMacroXml(plat::XmlDocument& document) { return WriteXml(document); }
  virtual void ResolveParents();
  virtual void CopyAppearance(const TRezObj& other);
  virtual void AfterLoad(bool fromXml) {}
  // After the first recomputation of every object of a file in an older format, in list
  // order (kinds that restore what such files stored once their parents are computed).
  virtual void AfterLegacyRecompute() {}
  virtual void Recompute() = 0;
  // The recomputation in one step of a drag, which hands over the mouse move: the dragged
  // object (step.Dragged) follows the mouse; every other kind recomputes as always, the
  // base's answer.
  virtual void RecomputeInDrag(const TDragStep& step) { Recompute(); }
  virtual void CompleteLegacyLoad();
  virtual bool AcceptsInput(TInputType code) const {
    return code == TInputType::AnyButAreaOrPicture || code == TInputType::Any;
  }
  virtual void AddParent(TRezObj* obj);
  virtual void RemoveParent(TRezObj* obj);
  virtual void PushState();
  virtual void PopState();
  virtual void ApplyStyle(int kind, int shape, plat::Color color, int brush);
  virtual void BuildContextMenu(TPopupMenu& menu) = 0;
  virtual double DistanceTo(double x, double y) = 0;
  virtual double GetValue(int kind) const;
  // The field that GetValue(kind) returns as it stands, so that a reader may read it
  // without the call while the object lives; null: GetValue computes it (base: always).
  // A kind gives one only while IsValid() is its gfValid flag; a kind below one that gives
  // fields and overrides GetValue or IsValid overrides this as well.
  virtual const double* ValueField(int kind) const { return nullptr; }
  virtual int GetCursor(plat::Point pixel) const { return 0; }
  virtual bool IsAncestorOf(const TRezObj* obj) const;
  // Sets gfMarked on obj and its ancestors, stopping at objects already marked.
  static void MarkAncestors(TRezObj* obj);
  virtual void SetName(const std::string& text);
  virtual void NamesChanged() {}
  virtual void GetValueText(std::string& text) const { text.clear(); }
  // Inserts at the caret of a term editor what a term writes for the object: its name;
  // kinds that terms read by a function of their own insert that call.
  virtual void InsertNameInto(TFormatEdit& editor) const;
  // Only transformations describe themselves; other kinds are never asked.
  virtual void GetDescription(std::string& text) const { text.clear(); }

  // ---- Non-virtual operations ----
  bool IsReversed() const { return (Flags & gfReversed) != 0; }
  bool SetReversed(bool b);
  bool IsInWindow() const { return (Flags & gfInWindow) != 0; }
  bool SetInWindow(bool b);
  bool IsActiveVisible() const;
  bool GetNameLabel(TRezObj*& label) const;
  TRezObj* GetNameLabel() const {
    TRezObj* l = nullptr;
    return GetNameLabel(l) ? l : nullptr;
  }
  // Moves every child of `other` to this object. Every child must list `other` among
  // its parents; this is checked before anything moves, so a broken relation raises
  // ERelationError and leaves both objects as they were.
  void TakeOverChildren(TRezObj& other);
  void FillNamePlaceholder(const TRezObj& obj, std::string& text) const;
  std::string MakeUniqueName(std::string_view prefix) const;
  void DrawImmediately();
  void DrawWithPen(bool drawing);
  // Draw and Erase on the owner's current canvas, when there is one to draw on now.
  void DrawInOwner();
  void EraseInOwner();
  void BlinkDraw(const TDrawContext& dc);
  void StartBlinking(bool b);
  void RemoveGroups(std::int32_t mask) { Groups &= ~mask; }
  int PickOrder() const { return ClassPickOrder(ClassType()); }
  // Whether objects of this kind come before those of class `other` among the objects under
  // the mouse; a kind may make exceptions to the order of the ranks.
  virtual bool PicksBefore(const TRezClass& other) const { return PickOrder() < ClassPickOrder(other); }
  // The object's index in its owner's list, -1 when it is not there.
  int IndexInOwner() const;

  // The default-name prefix of the kind ("go" for the base).
  virtual std::string_view NamePrefix() const { return "go"; }

  // Attached texts (labels, measurements, bound text boxes) keep their place relative to
  // the object they belong to as two offsets; other kinds have none.
  virtual bool GetAttachOffsets(double& dx, double& dy) const { return false; }
  virtual void SetAttachOffsets(double dx, double dy) {}
  // The pixel box of objects that occupy a box on screen (number displays).
  virtual bool GetScreenBox(plat::Rect& box) const { return false; }

  // ---- What the construction asks of a kind ----
  // Deleting the object frees it instead of keeping it in the undo range.
  virtual bool FreedOnDelete() const { return false; }
  // The object keeps its pixel when the view is panned (number displays, free text boxes).
  virtual bool KeepsPixelOnPan() const { return false; }
  // A segment of fixed length between two points: its two ends and its length.
  virtual bool GetFixedLength(const TRezObj*& a, const TRezObj*& b, double& length) const { return false; }
  // Such a segment couples its two ends again (after one of them was replaced).
  virtual void LinkEndPoints() {}
  // The name label of another object.
  virtual bool IsNameLabel() const { return false; }
  // The set square: picked first, drawn last, moved first in a drag.
  virtual bool IsSetsquare() const { return false; }
  // A filled area: dragged by its free vertices, the only child of a curve it fills.
  virtual bool FillsArea() const { return false; }
  // The object's colour and hatch count as taken when a new area picks its style.
  virtual bool HasAreaStyle() const { return FillsArea(); }
  // Kinds that play a role the model cannot name by class: null for other kinds.
  virtual TLocus* AsLocus() { return nullptr; }
  virtual TTaskCheck* AsTaskCheck() { return nullptr; }
  virtual const TFunctionGraph* AsFunctionGraph() const { return nullptr; }
  // A new object made from its parents (the measurements that a term reads): the
  // parents are linked and the object computed. Kinds with more set-up override it.
  virtual void InitWithParents(const std::vector<TRezObj*>& parents);
  // Makes this object the name label of `obj`, at the given offsets (world units); false
  // for kinds that are no name labels.
  virtual bool AttachAsNameLabel(TRezObj& obj, double dx, double dy) { return false; }

 protected:
  // The owner's current canvas, null when there is none to draw on.
  plat::Canvas* OwnerCanvas() const;
  // Adds the object to each resolved parent's children (no duplicates).
  void LinkToParents();
  // Whether drawing can happen now: an owner with a canvas that is not being freed.
  bool CanPaint() const;

 private:
  void ReadAppearance(const plat::XmlNode& appearance);
  void WriteAppearance(plat::XmlDocument& document, plat::XmlNode& element) const;
};

// Frees an object after its teardown; the deleter of TRezObjPtr.
void DestroyRezObj(TRezObj* obj);
// Frees an object whose teardown ran: destroyed, and its memory given back to where it
// came from.
void FreeRezObj(TRezObj* obj);

// The store of the construction's objects, made when first asked for.
TRezObjStore& ObjectStoreOf(TRezObjListe& owner);

// A blank object of a kind (constructible as `Cls(owner)`) in the memory of its
// construction's store; without an owner, or too large for the store, on the heap.
template <class Cls>
TRezObjPtr MakeStoredRezObj(TRezObjListe* owner) {
  static_assert(alignof(Cls) <= TRezObjStore::kGrain);
  if (!owner || sizeof(Cls) > TRezObjStore::kLargest) return TRezObjPtr(new Cls(owner));
  TRezObjStore& store = ObjectStoreOf(*owner);
  void* block = store.Allocate(sizeof(Cls));
  Cls* obj = nullptr;
  try {
    obj = ::new (block) Cls(owner);
  } catch (...) {
    store.Release(block, sizeof(Cls));
    throw;
  }
  obj->storeSize_ = static_cast<std::uint32_t>(sizeof(Cls));
  obj->store_ = &store;
  return TRezObjPtr(obj);
}

// The window message by which an object's context-menu item reaches the control.
constexpr unsigned MSG_OBJ_COMMAND = 0x84BB;

// Creation of a new object of kind T with Create semantics (two steps, so the kind's
// virtual operations take part).
template <class T, class... Args>
TOwned<T> NewRezObj(TRezObjListe* owner, bool visible, Args&&... args) {
  TOwned<T> obj(new T(owner, std::forward<Args>(args)...));
  obj->InitCreate(owner, visible);
  return obj;
}
