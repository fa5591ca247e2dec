/*
 * Turns chosen commands and clicks into objects of the construction, and loads, fits and frees
 * that construction. SetCommand finds the command's table row and BuildInputs lays out its empty
 * inputs; CollectInput then fills them one by one through FillInput, and InputsComplete tells when
 * the command can run. ResetCommand brings the executer back to having no command. Inputs,
 * Candidates, CurrentObject and the similar fields are bare pointers into objects that
 * Construction owns, so a freed object must be followed by DropGoneReferences, and a replaced or
 * freed construction must be preceded by ForgetObjects.
 */
#include "control/CmdExecuter.h"

#include <algorithm>
#include <cmath>

#include "base/Declar.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/FileIO.h"
#include "model/KindInterfaces.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"

// The position decides the cursor number: entry i is installed as cursor i + 1, so "ZANGE" at
// index 4 becomes kCursorPliers, 5. A new order here needs the same order in the enum.
const std::array<const char*, 5> kCursorResourceNames = {"HAND", "HILFEPFEIL", "KREUZ", "KREUZKREIS", "ZANGE"};

namespace {

// Null counts as no point; the kinds derived from TGPoint count as points too.
bool IsPoint(const TRezObj* obj) { return obj && obj->InheritsFrom(TGPoint::StaticClass()); }

// An empty place makes a new free point for these inputs.
bool EmptyPlaceMakesPoint(TInputType code) {
  using enum TInputType;
  // PointOrSegment, PointOrVector and PointOrAngle get a point on an empty place, never the
  // segment, vector or angle.
  return code == Point || code == PointOrSegment || code == PointOrVector || code == PointOrAngle;
}

}  // namespace

// A null collaborator is replaced by the executer's own default member, so the four pointers are
// never null and are used without a check. The defaults are declared after the pointers, hence not
// yet built here: only their addresses may be taken in this list.
TCmdExecuter::TCmdExecuter(plat::WindowHandle controlWindow, TExecuterToolBar* toolBar, TExecuterPaintBox* paintBox,
                           TExecuterDialogs* dialogs, TExecuterMacros* macros)
    : window_(std::move(controlWindow)),
      toolBar_(toolBar ? toolBar : &defaultToolBar_),
      paintBox_(paintBox ? paintBox : &defaultPaintBox_),
      dialogs_(dialogs ? dialogs : &defaultDialogs_),
      macros_(macros ? macros : &defaultMacros_) {
  // The loop goes on after a failure, so the remaining cursors are still installed and one box
  // names the last that failed.
  const char* failed = nullptr;
  for (int i = 0; i < static_cast<int>(kCursorResourceNames.size()); ++i)
    if (!paintBox_->InstallCursor(i + 1, kCursorResourceNames[i])) failed = kCursorResourceNames[i];
  if (failed) ShowMessageBox(plat::MessageKind::Error, FormatMsg(StartMsgText[18], {failed}));
  // The timer asks for the construction through a hook instead of keeping a pointer, because
  // LoadDrawing and FreeDrawing replace or free it while the timer lives on.
  TRezTimerHooks hooks;
  hooks.CurrentConstruction = [this] { return Construction.get(); };
  hooks.BlinkStep = [](TRezObjListe& list) { list.BlinkStep(); };
  hooks.StopBlinking = [](TRezObjListe& list) { list.StopBlinking(); };
  hooks.RepeatSliderButton = [](TRezObj& slider) {
    auto* s = dynamic_cast<TGNumberObj*>(&slider);
    return s && s->RepeatSliderButton();
  };
  timer_ = std::make_unique<TRezTimer>(window_, std::move(hooks));
  // 17 ms allow about 59 steps a second. A tick alone moves nothing: AnimationFrame posts a step
  // only after RunAnimationStep has marked one as due.
  frameTimer_.SetInterval(kAnimationFrameMs);
  frameTimer_.SetOnTick([this] { AnimationFrame(); });
}

// The timer's hooks reach into Construction, so it is stopped while the members still exist.
TCmdExecuter::~TCmdExecuter() {
  ClearInputs();
  Candidates.clear();
  timer_->Stop();
}

// ---- Commands and inputs ----

void TCmdExecuter::SetCommand(TCommandId id) {
  // Choosing the current command again keeps the inputs filled so far. It also means that
  // SetCommand(None) does nothing when no command is current, which is why ResetCommand clears the
  // inputs itself.
  if (id == command_) return;
  const TCommandRow* row = FindCommandRow(id);
  // Any other command ends a running animation, whatever chose it, and the Animation
  // button stands up again.
  if (IsAnimating() && !(row && row->Animates)) {
    // This runs while command_ still names the animation. Changing between backwards and forwards
    // skips the branch, since both rows have Animates set; StartAnimation then simply starts again
    // in the other direction.
    LeaveAnimation();
    if (!Destroying()) plat::SendMessage(window_, MSG_ANIM_BUTTON, 0);
  }
  // StartAnimation reads the direction from command_, and both its steps and its early reset test
  // the Animating mode, so command and mode must be set before it is called.
  command_ = id;
  if (row && row->Animates) {
    mode_ = TExecuterMode::Animating;
    plat::SendMessage(window_, MSG_ANIM_BUTTON, static_cast<std::intptr_t>(id));
    StartAnimation();
    return;
  }
  mode_ = id == TCommandId::None ? TExecuterMode::Idle : TExecuterMode::Constructing;
  PendingChoice = nullptr;
  if (Construction) Construction->SetBuffered(UseBackBuffer);
  BuildInputs(id);
  // The inputs may have ended the command already (a macro with nothing to ask).
  if (row && row->WhenChosen && command_ == id) row->WhenChosen(*this);
}

// LeaveAnimation comes first so that the mode is no longer Animating when SetCommand runs;
// otherwise SetCommand would end the animation a second time.
void TCmdExecuter::ResetCommand() {
  if (IsAnimating()) LeaveAnimation();
  toolBar_->AllButtonsUp();
  timer_->Stop();
  EditedObject = nullptr;
  // While the control is being destroyed only the plain fields are reset: no redraw, no cursor and
  // no message to the window.
  if (paintBox_->Tag() < 0) {
    command_ = TCommandId::None;
    if (mode_ != TExecuterMode::Dragging) mode_ = TExecuterMode::Idle;
    return;
  }
  if (Construction) Construction->ClearGhosts();
  SetCommand(TCommandId::None);
  ClearInputs();
  paintBox_->SetCursor(kCursorDefault);
  plat::SendMessage(window_, MSG_ANIM_BUTTON, 0);
  if (Construction) Construction->Redraw(Construction->LastActive(), true);
}

// With a recording under way, frees the locus it made before the normal reset. The locus is looked
// up by id, so one that has already gone gives null and is skipped.
void TCmdExecuter::CancelCommand() {
  if (Construction && Construction->TraceRecordState > 0) {
    // Only the locus this recording made goes; an armed recording has made none, and the
    // last object of the list may be a locus of an earlier recording.
    if (recordedLocusId_ != 0) {
      TRezObj* locus = Construction->FindById(recordedLocusId_);
      if (locus && Construction->IsActive(locus) && locus->AsLocus()) {
        // The references go before the object does, so that nothing points to the locus while it
        // is being freed.
        ClearInputs();
        Candidates.clear();
        if (CurrentObject == locus) CurrentObject = nullptr;
        if (PendingChoice == locus) PendingChoice = nullptr;
        Construction->FreeObject(locus);
        DropGoneReferences();
      }
    }
    Construction->TraceRecordState = 0;
  }
  recordedLocusId_ = 0;
  ResetCommand();
}

// Null stores 0, which stands for no recorded locus.
void TCmdExecuter::NoteRecordedLocus(TRezObj* locus) { recordedLocusId_ = locus ? locus->Id : 0; }

// An empty list with index -1 counts as complete for InputsComplete, so a command without inputs
// can run at once.
void TCmdExecuter::ClearInputs() {
  Inputs.clear();
  InputIndex = -1;
}

void TCmdExecuter::PrepareInputs() {
  timer_->Stop();
  CurrentObject = nullptr;
}

// A row with its own BuildInputs function fills the list itself, and its false answer leaves the
// index and the blinking as that function left them. Otherwise the types are copied from the row:
// Circle, with {Point, Point}, gives two empty entries and InputIndex 0. An id without a row ends
// with no inputs and index -1.
void TCmdExecuter::BuildInputs(TCommandId id) {
  ClearInputs();
  madeByClicks_.clear();
  const TCommandRow* row = FindCommandRow(id);
  if (row && row->BuildInputs) {
    if (!row->BuildInputs(*this, *row)) return;
  } else {
    PrepareInputs();
    if (!row) return;
    for (int i = 0; i < row->InputCount(); ++i) Inputs.push_back({row->Inputs[static_cast<std::size_t>(i)], nullptr});
  }
  if (!Inputs.empty()) {
    InputIndex = 0;
    timer_->StartBlink();
  }
}

// With two inputs, index 0 and 1 give the types of those inputs and index 2 gives Complete.
// Without a command, or with one that has no inputs, the answer is Draggable.
TInputType TCmdExecuter::CurrentInputType() const {
  if (!HasCommand() || Inputs.empty()) return TInputType::Draggable;
  if (InputIndex < 0 || InputIndex >= static_cast<int>(Inputs.size())) return TInputType::Complete;
  return Inputs[InputIndex].InputType;
}

// Null stands both for an index out of range and for an input not yet filled; callers must test
// for it or pass it to MakeObject, which refuses null parents.
TRezObj* TCmdExecuter::InputObject(int index) const {
  if (index < 0 || index >= static_cast<int>(Inputs.size())) return nullptr;
  return Inputs[index].Object;
}

TRezObj* TCmdExecuter::FindObjectsAt(int x, int y, TInputType code) {
  if (!Construction || DialogOpen()) return nullptr;
  Candidates.clear();
  TRezObjListe& list = *Construction;
  // The scale is a divisor below: zero would make the tolerance infinite and every object a hit.
  if (!(std::isfinite(list.View().ScaleX()) && list.View().ScaleX() != 0)) return nullptr;
  double wx = 0, wy = 0;
  list.ScreenToWorld(x, y, wx, wy);
  // The tolerance is in pixels and the distances are in world units. With a tolerance of 8 pixels
  // and a scale of 40 pixels per unit, an object must be nearer than 0.2 units.
  const double tolerance = HitTolerance / std::fabs(list.View().ScaleX());
  // Objects behind LastActive cannot be picked; the second bound keeps the index inside the list.
  const int last = std::min(list.LastActive(), list.Count() - 1);
  for (int i = 0; i <= last; ++i) {
    TRezObj* obj = list.Get(i);
    if (!obj || !obj->IsShown()) continue;
    // A distance that is not a number says nothing about nearness: no hit (an object
    // whose position went undefined would otherwise be picked everywhere).
    const double d = obj->DistanceTo(wx, wy);
    if (!(d < tolerance)) continue;
    if (!obj->AcceptsInput(code)) continue;
    // Before the first candidate that does not pick before it: within one rank the
    // later object comes first.
    auto at = std::find_if(Candidates.begin(), Candidates.end(),
                           [obj](const TRezObj* c) { return !c->PicksBefore(obj->ClassType()); });
    // Take points P1 and P2 of one rank, then a line L that points pick before. P2 goes in front
    // of P1 and L behind both, giving P2, P1, L.
    Candidates.insert(at, obj);
  }
  return Candidates.empty() ? nullptr : Candidates.front();
}

void TCmdExecuter::PickObject(int x, int y) {
  FindObjectsAt(x, y, CurrentInputType());
  if (Candidates.empty()) {
    CurrentObject = nullptr;
    return;
  }
  // Two points on one spot take two calls: the first asks which is meant and only stores the
  // answer in PendingChoice, the second makes it current and uses it up. Testing the first two
  // entries is enough to see whether points lead the list, as it is sorted best first.
  if (Candidates.size() >= 2 && IsPoint(Candidates[0]) && IsPoint(Candidates[1])) {
    if (!PendingChoice) {
      CurrentObject = nullptr;
      PendingChoice = ChooseFromList(x, y);
      return;
    }
    if (std::find(Candidates.begin(), Candidates.end(), PendingChoice) != Candidates.end()) {
      CurrentObject = PendingChoice;
      PendingChoice = nullptr;
      return;
    }
  }
  CurrentObject = Candidates.front();
}

TRezObj* TCmdExecuter::ChooseFromList(int x, int y) {
  if (Candidates.empty()) return nullptr;
  std::vector<std::string> lines;
  lines.reserve(Candidates.size());
  for (const TRezObj* c : Candidates) lines.push_back(c->GetName());
  // The answer is an index into the lines shown, so it is resolved in a copy that cannot change
  // while the window is open.
  const std::vector<TRezObj*> shown = Candidates;
  int chosen = -1;
  {
    const TDialogScope dialog(*this);
    chosen = dialogs_->ChooseFromList(ScreenPos({x, y}), lines);
  }
  if (chosen < 0 || chosen >= static_cast<int>(shown.size())) return nullptr;
  return shown[chosen];
}

// A null object leaves InputIndex where it is, so the same input is asked for again. The blinking
// shows the user what has been taken.
void TCmdExecuter::FillInput(TRezObj* obj) {
  if (!obj || InputIndex < 0 || InputIndex >= static_cast<int>(Inputs.size())) return;
  Inputs[InputIndex].Object = obj;
  obj->StartBlinking(true);
  ++InputIndex;
}

// Fills the current input, or several at once, from CurrentObject, or from a new point when
// nothing is under the cursor. An angle clicked at index 1 of three PointOrAngle inputs gives its
// first two points, and the loop stops at index 3 before the third.
void TCmdExecuter::CollectInput(int x, int y) {
  const int count = static_cast<int>(Inputs.size());
  if (InputIndex >= 0 && InputIndex < count && Construction) {
    const TInputType code = Inputs[InputIndex].InputType;
    TRezObj* obj = CurrentObject;
    if (obj) {
      // Besides points only segments answer PointOrSegment, and only angles PointOrAngle.
      if (code == TInputType::PointOrSegment && !IsPoint(obj)) {
        // A segment stands for its two end points.
        for (int i = 0; i < 2 && i < obj->Parents.Count() && InputIndex < count; ++i) FillInput(obj->Parents[i]);
      } else if (code == TInputType::PointOrAngle && !IsPoint(obj)) {
        // An angle stands for its three points.
        for (int i = 0; i < 3 && i < obj->Parents.Count() && InputIndex < count; ++i) FillInput(obj->Parents[i]);
      } else if (code == TInputType::Mappable) {
        // An area stands for its one boundary; with several it cannot be mapped.
        if (!obj->FillsArea())
          FillInput(obj);
        else if (obj->Parents.Count() == 1)
          FillInput(obj->Parents[0]);
      } else if (code == TInputType::PointOrSegment || code == TInputType::PointOrAngle) {
        FillInput(obj);
      } else {
        // A cancelled list, or no second candidate on the same spot, makes obj null; FillInput
        // ignores that and the input stays open.
        const TCommandRow* row = FindCommandRow(command_);
        const bool selectList = std::find(SelectListCmds.begin(), SelectListCmds.end(),
                                          static_cast<int>(command_)) != SelectListCmds.end();
        if (Candidates.size() > 1 && selectList) {
          obj = ChooseFromList(x, y);
        } else if (row && row->SecondInputTakesAnother && InputIndex == 1 && obj == Inputs[0].Object) {
          // The same spot again: the other object under the cursor.
          obj = Candidates.size() > 1 ? Candidates[1] : nullptr;
        }
        FillInput(obj);
      }
    } else if (EmptyPlaceMakesPoint(code)) {
      // Empty space: a new free point at the click.
      double wx = 0, wy = 0;
      Construction->ScreenToWorld(x, y, wx, wy);
      TRezObj* point = Construction->AddObject(TGPoint::CreateAtWorld(Construction.get(), wx, wy, true));
      if (point) {
        madeByClicks_.push_back(point);
        FillInput(point);
      }
    }
  }
  // Kept for clicks that filled nothing too: ApplyToObject and UpdateCursor work from the last
  // place.
  LastPoint = {x, y};
}

void TCmdExecuter::ApplyToObject(TRezObj* obj, int value) {
  // A menu command on no object does nothing.
  if (!obj || !Construction || !Construction->Contains(obj)) return;
  CurrentObject = obj;
  // With no candidates CollectInput opens no selection list, so the menu's object itself is used
  // and not another one under the old click.
  Candidates.clear();
  AttributeValue = value;
  CollectInput(LastPoint.x, LastPoint.y);
  if (InputsComplete()) ExecuteCommand(LastPoint.x, LastPoint.y);
}

void TCmdExecuter::ShowMessageBox(plat::MessageKind kind, const std::string& text) {
  // The scope makes Mode() answer Dialog while the box is open and restores the mode below it even
  // if the call throws.
  const TDialogScope dialog(*this);
  dialogs_->ShowMessage(kind, text);
}

void TCmdExecuter::UpdateCursor(bool shift) {
  if (HasCommand()) {
    if (command_ == TCommandId::AnimateForward) {
      paintBox_->SetCursor(kCursorDefault);
      return;
    }
    // The circle in the cross tells that a click here would take the object for the current input.
    const TInputType code = CurrentInputType();
    paintBox_->SetCursor(CurrentObject && CurrentObject->AcceptsInput(code) ? kCursorCrossCircle : kCursorCross);
    return;
  }
  if (CurrentObject)
    paintBox_->SetCursor(CurrentObject->GetCursor(LastPoint));
  else
    paintBox_->SetCursor(shift ? kCursorHand : kCursorDefault);
}

// None counts as staying: a command that has already reset itself needs no second reset. An id
// without a row does not stay.
bool TCmdExecuter::StaysAfterExecution(TCommandId id) {
  if (id == TCommandId::None) return true;
  const TCommandRow* row = FindCommandRow(id);
  return row && row->Stays;
}

// ---- Helpers ----

void TCmdExecuter::InvalidatePaintBox() { paintBox_->Invalidate(); }

plat::Point TCmdExecuter::ScreenPos(plat::Point pixel) const { return paintBox_->ClientToScreen(pixel); }

// A dialog of 300 by 200 in a paint box of 800 by 600 goes to (250, 200), then to screen
// coordinates.
plat::Point TCmdExecuter::CentredDialogPos(int width, int height) const {
  const plat::Point size = paintBox_->ClientSize();
  return ScreenPos({(size.x - width) / 2, (size.y - height) / 2});
}

plat::Point TCmdExecuter::ObjectScreenPos(const TRezObj* obj) const {
  const plat::Point p = ScreenPos(obj ? obj->GetScreenPos() : plat::Point{0, 0});
  return {p.x + 10, p.y + 10};
}

bool TCmdExecuter::IsCoordSystemObject(const TRezObj* obj) const {
  return obj && (obj->IsClass(TGOrigin::StaticClass()) || obj->IsClass(TGAxis::StaticClass()) ||
                 obj->IsClass(TGaugePoint::StaticClass()));
}

// Leaves the command itself alone, so that LoadDrawing can ask for its inputs again in the new
// drawing.
void TCmdExecuter::ForgetObjects() {
  ClearInputs();
  Candidates.clear();
  madeByClicks_.clear();
  PendingChoice = nullptr;
  CurrentObject = nullptr;
  EditedObject = nullptr;
  CurrentTransformation = nullptr;
  recordedLocusId_ = 0;
  // A drag of the old construction ends with it.
  if (mode_ == TExecuterMode::Dragging) mode_ = TExecuterMode::Idle;
}

// An input whose object has gone keeps its place with a null object, so the other inputs do not
// shift; the candidate and click lists simply shrink. Without a construction everything counts as
// gone.
void TCmdExecuter::DropGoneReferences() {
  TRezObjListe* list = Construction.get();
  auto gone = [list](const TRezObj* obj) { return obj && (!list || !list->Contains(obj)); };
  for (TInpObj& in : Inputs)
    if (gone(in.Object)) in.Object = nullptr;
  std::erase_if(Candidates, gone);
  std::erase_if(madeByClicks_, gone);
  if (gone(PendingChoice)) PendingChoice = nullptr;
  if (gone(CurrentObject)) CurrentObject = nullptr;
  if (gone(EditedObject)) EditedObject = nullptr;
  if (gone(CurrentTransformation)) CurrentTransformation = nullptr;
}

void TCmdExecuter::FreeFromConstruction(TRezObj* obj) {
  if (!Construction || !obj) return;
  Construction->FreeObject(obj);
  DropGoneReferences();
}

// The new object is owned here until AddObject takes it over. Use the returned pointer, not the
// one built: an equal object already in the list may be returned in its place. The add result
// stays in lastAddResult_ for the message after the command.
TRezObj* TCmdExecuter::MakeObject(const TRezClass& kind, const std::vector<TRezObj*>& parents) {
  if (!Construction || !kind.IsConcrete()) return nullptr;
  // A step whose objects are not all there makes nothing.
  if (std::find(parents.begin(), parents.end(), nullptr) != parents.end()) return nullptr;
  TRezObjPtr obj = kind.NewBlank(Construction.get());
  if (!obj) return nullptr;
  obj->InitCreate(Construction.get(), true);
  obj->InitWithParents(parents);
  return Construction->AddObject(std::move(obj), lastAddResult_);
}

// Unlike MakeObject this does not check the parents for null; the caller must, as MakeRadiusCircle
// does with its centre.
TRezObj* TCmdExecuter::MakeObjectWithTerm(const TRezClass& kind, const std::vector<TRezObj*>& parents,
                                          const std::string& term) {
  if (!Construction || !kind.IsConcrete()) return nullptr;
  TRezObjPtr obj = kind.NewBlank(Construction.get());
  if (!obj) return nullptr;
  obj->InitCreate(Construction.get(), true);
  auto* defined = dynamic_cast<TTermDefined*>(obj.get());
  // A kind without a term is dropped here by its owning pointer, before anything reached the list.
  if (!defined) return nullptr;
  defined->InitWithTerm(parents, term);
  return Construction->AddObject(std::move(obj), lastAddResult_);
}

TRezObj* TCmdExecuter::AddNew(TRezObjPtr obj) {
  if (!Construction || !obj) return nullptr;
  return Construction->AddObject(std::move(obj), lastAddResult_);
}

void TCmdExecuter::AnswerNotInThisVersion() {
  ShowMessageBox(plat::MessageKind::Information, LoadResString(kNotInThisVersionTextId));
  CancelCommand();
}

bool TCmdExecuter::AskCommandTerm(TCommandId kind, std::string& term) {
  const plat::Point p = ScreenPos({150, 100});
  bool ok = false;
  {
    const TDialogScope dialog(*this);
    ok = dialogs_->AskTerm(kind, {p.x + 10, p.y + 10}, nullptr, term);
  }
  // "2*a\r\n+1" becomes "2*a"; a term without a line break is kept whole.
  if (ok) term = term.substr(0, term.find_first_of("\r\n"));
  return ok;
}

// ---- Dialog steps ----

void TCmdExecuter::EditObjectValues() {
  // The object under the cursor goes before the one remembered in EditedObject.
  TRezObj* obj = CurrentObject ? CurrentObject : EditedObject;
  if (obj && Construction && Construction->Contains(obj)) {
    // The dialog opens beside the point the value belongs to: the first parent for a radius, the
    // second for an angle. Without that parent it opens at the object itself.
    const TRezObj* placed = obj;
    if (command_ == TCommandId::EditRadiusTerm && obj->Parents.Count() > 0) placed = obj->Parents[0];
    if (command_ == TCommandId::EditAngleTerm && obj->Parents.Count() > 1) placed = obj->Parents[1];
    const plat::Point at = ObjectScreenPos(placed);
    {
      const TDialogScope dialog(*this);
      if (command_ == TCommandId::EditCoordinateTerms) {
        if (auto* point = dynamic_cast<TGXPoint*>(obj)) {
          std::string x = point->XText(), y = point->YText();
          if (dialogs_->AskCoordinates(at, *point, x, y)) point->SetDefinitionText(x, y);
        }
      } else if (auto* defined = dynamic_cast<TTermDefined*>(obj)) {
        // The radius, angle or function term of the kind whose menu has the command.
        std::string term = defined->DefinitionTerm();
        if (dialogs_->AskTerm(command_, at, obj, term))
          defined->ReplaceDefinitionTerm(term.substr(0, term.find_first_of("\r\n")));
      }
    }
    // Dependent objects must follow the new term. This also runs after a cancelled dialog, where
    // the terms are unchanged.
    Construction->RecomputeAll();
  }
  ResetCommand();
}

// ---- Drawing ----

int TCmdExecuter::LoadDrawing(plat::Rect screenRect) {
  // An animation of the old construction ends with it (the button stands up again).
  if (IsAnimating()) ResetCommand();
  // The old construction goes once the new one is read: nothing may point into it.
  ForgetObjects();
  // The first drawing needs an empty construction with its viewport and canvas before the reader
  // is called.
  if (!Construction)
    Construction = std::make_unique<TRezObjListe>(window_, screenRect, paintBox_->Canvas());
  TValTabData valueTable;
  const int result = LoadConstruction(FileName, Construction, &valueTable, &LoadCauseText);
  // Zero and negative results keep the construction; a positive one is a failure and leaves none,
  // so callers must expect Construction to be null afterwards.
  if (result <= 0) {
    if (Construction && Construction->SignCode != 0) timer_->StartBanner();
  } else {
    Construction.reset();
  }
  // A command under way asks for its inputs again, in the new drawing.
  if (mode_ == TExecuterMode::Constructing) BuildInputs(command_);
  return result;
}

void TCmdExecuter::FitDrawing(plat::Rect screenRect) {
  if (!Construction) return;
  TRezObjListe& list = *Construction;
  list.SetBuffered(UseBackBuffer);
  // Only the rectangle changes; origin and scale are passed back as they were, so the drawing
  // keeps its place and size.
  list.SetViewport(list.View().OriginPixel(), screenRect, list.View().ScaleX(), list.View().ScaleY());
  if (TRezObj* square = list.FindSetsquare()) FreeFromConstruction(square);
  list.RecomputeAll();
}

// The order matters: ending the animation still needs the construction to end its drag, and the
// timer and the references must let go before the objects are freed.
void TCmdExecuter::FreeDrawing() {
  if (IsAnimating()) ResetCommand();
  timer_->Stop();
  ForgetObjects();
  Construction.reset();
  FileName.clear();
}
