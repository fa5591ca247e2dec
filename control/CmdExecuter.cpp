#include "control/CmdExecuter.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/FileIO.h"
#include "model/KindInterfaces.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"

const std::array<const char*, 5> kCursorResourceNames = {"HAND", "HILFEPFEIL", "KREUZ", "KREUZKREIS", "ZANGE"};

const std::array<TCommandRow, 97> CommandTable = {{
    {112, {100, 0, 0}}, {113, {11, 0, 0}},    {114, {100, 0, 0}},   {119, {98, 0, 0}},    {121, {0, 0, 0}},
    {122, {29, 29, 0}}, {45, {29, 32, 0}},    {123, {29, 29, 0}},   {124, {29, 29, 0}},   {130, {29, 29, 29}},
    {37, {31, 29, 29}}, {126, {0, 0, 0}},     {127, {0, 0, 0}},     {128, {29, 29, 0}},   {68, {0, 0, 0}},
    {129, {29, 0, 0}},  {65, {0, 0, 0}},      {125, {31, 31, 29}},  {131, {29, 0, 0}},    {33, {29, 29, 0}},
    {230, {0, 0, 0}},   {221, {29, 0, 0}},    {222, {29, 29, 29}},  {223, {29, 29, 29}},  {224, {29, 29, 29}},
    {225, {29, 39, 0}}, {226, {29, 0, 0}},    {228, {29, 29, 29}},  {227, {39, 39, 29}},  {109, {48, 0, 0}},
    {158, {29, 0, 0}},  {132, {53, 53, 0}},   {133, {31, 29, 0}},   {47, {44, 39, 0}},    {49, {44, 29, 0}},
    {51, {44, 36, 0}},  {53, {44, 29, 85}},   {55, {44, 29, 89}},   {56, {44, 49, 0}},    {58, {44, 0, 0}},
    {59, {44, 0, 0}},   {57, {39, 0, 0}},     {96, {0, 0, 0}},      {43, {29, 29, 0}},    {135, {31, 29, 0}},
    {136, {59, 29, 29}}, {210, {59, 29, 29}}, {137, {29, 39, 0}},   {138, {29, 39, 0}},   {134, {29, 39, 0}},
    {139, {29, 29, 29}}, {36, {29, 29, 29}},  {231, {18, 0, 0}},    {232, {18, 0, 0}},    {34, {29, 56, 0}},
    {35, {39, 56, 0}},  {32, {34, 34, 0}},    {66, {0, 0, 0}},      {44, {29, 29, 29}},   {81, {90, 0, 0}},
    {82, {51, 0, 0}},   {141, {45, 0, 0}},    {145, {0, 0, 0}},     {152, {10, 48, 0}},   {153, {10, 0, 0}},
    {154, {29, 29, 29}}, {155, {59, 29, 29}}, {159, {91, 0, 0}},    {156, {47, 47, 0}},   {89, {31, 10, 0}},
    {157, {89, 0, 0}},  {78, {0, 0, 0}},      {79, {0, 0, 0}},      {74, {94, 0, 0}},     {76, {0, 0, 0}},
    {88, {88, 0, 0}},   {245, {88, 69, 0}},   {246, {88, 0, 0}},    {242, {10, 0, 0}},    {243, {16, 0, 0}},
    {244, {17, 0, 0}},  {42, {0, 0, 0}},      {67, {0, 0, 0}},      {280, {0, 0, 0}},     {237, {19, 0, 0}},
    {238, {29, 29, 0}}, {117, {0, 0, 0}},     {206, {91, 0, 0}},    {207, {90, 52, 29}},  {233, {95, 29, 29}},
    {234, {95, 29, 29}}, {77, {0, 0, 0}},     {97, {10, 0, 0}},     {41, {29, 39, 39}},   {94, {100, 0, 0}},
    {262, {0, 0, 0}},   {30, {29, 29, 29}},
}};

const TCommandRow* FindCommandRow(int id) {
  for (const TCommandRow& row : CommandTable)
    if (row.Id == id) return &row;
  return nullptr;
}

namespace {

// Angle terms are in degrees.
constexpr std::uint8_t kDegreeMode = 0;

// The size of the value dialog that new term objects and term edits centre.
constexpr int kTermDialogWidth = 516, kTermDialogHeight = 356;

bool IsPoint(const TRezObj* obj) { return obj && obj->InheritsFrom(TGPoint::StaticClass()); }

}  // namespace

TCmdExecuter::TCmdExecuter(plat::WindowHandle controlWindow, TExecuterToolBar* toolBar, TExecuterPaintBox* paintBox,
                           TExecuterDialogs* dialogs, TExecuterMacros* macros)
    : window_(std::move(controlWindow)),
      toolBar_(toolBar ? toolBar : &defaultToolBar_),
      paintBox_(paintBox ? paintBox : &defaultPaintBox_),
      dialogs_(dialogs ? dialogs : &defaultDialogs_),
      macros_(macros ? macros : &defaultMacros_) {
  const char* failed = nullptr;
  for (int i = 0; i < static_cast<int>(kCursorResourceNames.size()); ++i)
    if (!paintBox_->InstallCursor(i + 1, kCursorResourceNames[i])) failed = kCursorResourceNames[i];
  if (failed) ShowMessageBox(plat::MessageKind::Error, FormatMsg(StartMsgText[18], {failed}));
  TRezTimerHooks hooks;
  hooks.CurrentConstruction = [this] { return Construction.get(); };
  hooks.BlinkStep = [](TRezObjListe& list) { list.BlinkStep(); };
  hooks.StopBlinking = [](TRezObjListe& list) { list.StopBlinking(); };
  hooks.RepeatSliderButton = [](TRezObj& slider) {
    auto* s = dynamic_cast<TGNumberObj*>(&slider);
    return s && s->RepeatSliderButton();
  };
  timer_ = std::make_unique<TRezTimer>(window_, std::move(hooks));
}

TCmdExecuter::~TCmdExecuter() {
  ClearInputs();
  Candidates.clear();
  timer_->Stop();
}

// ---- Commands and inputs ----

void TCmdExecuter::SetCommand(int id) {
  if (id == Command) return;
  Command = id;
  if (id == 214 || id == 215) {
    plat::SendMessage(window_, MSG_ANIM_BUTTON, id);
    StartAnimation();
    return;
  }
  PendingChoice = nullptr;
  if (Construction) Construction->SetBuffered(UseBackBuffer);
  BuildInputs(id);
  if (id == 158 && Construction && Construction->TraceRecordState == 0) {
    Construction->TraceRecordState = 1;
    recordedLocusId_ = 0;
  }
}

void TCmdExecuter::ResetCommand() {
  toolBar_->AllButtonsUp();
  timer_->Stop();
  EditedObject = nullptr;
  if (paintBox_->Tag() < 0) {
    Command = 0;
    return;
  }
  if (Construction) Construction->ClearGhosts();
  SetCommand(0);
  ClearInputs();
  paintBox_->SetCursor(kCursorDefault);
  plat::SendMessage(window_, MSG_ANIM_BUTTON, 0);
  if (Construction) Construction->Redraw(Construction->LastActive, true);
}

void TCmdExecuter::CancelCommand() {
  if (Construction && Construction->TraceRecordState > 0) {
    // Only the locus this recording made goes; an armed recording has made none, and the
    // last object of the list may be a locus of an earlier recording.
    if (recordedLocusId_ != 0) {
      TRezObj* locus = Construction->FindById(recordedLocusId_);
      if (locus && Construction->IsActive(locus) && locus->AsLocus()) {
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

void TCmdExecuter::NoteRecordedLocus(TRezObj* locus) { recordedLocusId_ = locus ? locus->Id : 0; }

void TCmdExecuter::ClearInputs() {
  Inputs.clear();
  InputIndex = -1;
}

void TCmdExecuter::BuildInputs(int id) {
  ClearInputs();
  madeByClicks_.clear();
  if (id == 145) {
    int code = 0, step = -1;
    if (!macros_->NextInput(code, step)) {
      if (MacroIndex >= 0)
        FinishMacro();
      else
        macros_->Finish();
      return;
    }
    MacroStep = step;
    Inputs.push_back({code, nullptr});
  } else {
    timer_->Stop();
    CurrentObject = nullptr;
    const TCommandRow* row = FindCommandRow(id);
    if (!row) return;
    if (id == 30) {
      // One input per variable line of the task whose value is a kind name.
      TRezObj* check = Construction ? Construction->FindCheckControl() : nullptr;
      TTaskCheck* task = check ? check->AsTaskCheck() : nullptr;
      if (task)
        for (const std::string& line : task->VariableLines()) {
          const std::size_t eq = line.find('=');
          const int code = KindNameToCode(eq == std::string::npos ? std::string_view{} : std::string_view(line).substr(eq + 1));
          if (code > 0) Inputs.push_back({code, nullptr});
        }
    } else {
      for (std::size_t i = 0; i < row->Inputs.size(); ++i) {
        if (row->Inputs[i] < 1) break;
        if (id == 139 && i == 2 && !AskOrientation) break;
        Inputs.push_back({row->Inputs[i], nullptr});
      }
    }
  }
  if (!Inputs.empty()) {
    InputIndex = 0;
    timer_->StartBlink();
  }
}

int TCmdExecuter::CurrentInputType() const {
  if (Command == 0 || Inputs.empty()) return 1;
  if (InputIndex < 0 || InputIndex >= static_cast<int>(Inputs.size())) return -1;
  return Inputs[InputIndex].InputType;
}

TRezObj* TCmdExecuter::InputObject(int index) const {
  if (index < 0 || index >= static_cast<int>(Inputs.size())) return nullptr;
  return Inputs[index].Object;
}

TRezObj* TCmdExecuter::FindObjectsAt(int x, int y, int code) {
  if (!Construction || DialogOpen) return nullptr;
  Candidates.clear();
  TRezObjListe& list = *Construction;
  if (!(std::isfinite(list.ScaleX) && list.ScaleX != 0)) return nullptr;
  double wx = 0, wy = 0;
  list.ScreenToWorld(x, y, wx, wy);
  const double tolerance = HitTolerance / std::fabs(list.ScaleX);
  const int last = std::min(list.LastActive, list.Count() - 1);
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
  const std::vector<TRezObj*> shown = Candidates;
  DialogOpen = true;
  const int chosen = dialogs_->ChooseFromList(ScreenPos({x, y}), lines);
  DialogOpen = false;
  if (chosen < 0 || chosen >= static_cast<int>(shown.size())) return nullptr;
  return shown[chosen];
}

void TCmdExecuter::FillInput(TRezObj* obj) {
  if (!obj || InputIndex < 0 || InputIndex >= static_cast<int>(Inputs.size())) return;
  Inputs[InputIndex].Object = obj;
  obj->StartBlinking(true);
  ++InputIndex;
}

void TCmdExecuter::CollectInput(int x, int y) {
  const int count = static_cast<int>(Inputs.size());
  if (InputIndex >= 0 && InputIndex < count && Construction) {
    const int code = Inputs[InputIndex].InputType;
    TRezObj* obj = CurrentObject;
    if (obj) {
      // Besides points only segments answer 31, and only angles 59.
      if (code == 31 && !IsPoint(obj)) {
        // A segment stands for its two end points.
        for (int i = 0; i < 2 && i < obj->Parents.Count() && InputIndex < count; ++i) FillInput(obj->Parents[i]);
      } else if (code == 59 && !IsPoint(obj)) {
        // An angle stands for its three points.
        for (int i = 0; i < 3 && i < obj->Parents.Count() && InputIndex < count; ++i) FillInput(obj->Parents[i]);
      } else if (code == 44) {
        // An area stands for its one boundary; with several it cannot be mapped.
        if (!obj->FillsArea())
          FillInput(obj);
        else if (obj->Parents.Count() == 1)
          FillInput(obj->Parents[0]);
      } else if (code == 31 || code == 59) {
        FillInput(obj);
      } else {
        const bool selectList =
            std::find(SelectListCmds.begin(), SelectListCmds.end(), Command) != SelectListCmds.end();
        if (Candidates.size() > 1 && selectList) {
          obj = ChooseFromList(x, y);
        } else if (Command == 132 && InputIndex == 1 && obj == Inputs[0].Object) {
          // The same spot again: the other curve under the cursor.
          obj = Candidates.size() > 1 ? Candidates[1] : nullptr;
        }
        FillInput(obj);
      }
    } else if (code == 29 || code == 31 || code == 32 || code == 59) {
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
  LastPoint = {x, y};
}

void TCmdExecuter::ApplyToObject(TRezObj* obj, int value) {
  // A menu command on no object does nothing.
  if (!obj || !Construction || !Construction->Contains(obj)) return;
  CurrentObject = obj;
  Candidates.clear();
  AttributeValue = value;
  CollectInput(LastPoint.x, LastPoint.y);
  if (InputsComplete()) ExecuteCommand(LastPoint.x, LastPoint.y);
}

void TCmdExecuter::ShowMessageBox(plat::MessageKind kind, const std::string& text) {
  const bool was = DialogOpen;
  DialogOpen = true;
  dialogs_->ShowMessage(kind, text);
  DialogOpen = was;
}

void TCmdExecuter::UpdateCursor(bool shift) {
  if (Command != 0) {
    if (Command == 215) {
      paintBox_->SetCursor(kCursorDefault);
      return;
    }
    const int code = CurrentInputType();
    paintBox_->SetCursor(CurrentObject && CurrentObject->AcceptsInput(code) ? kCursorCrossCircle : kCursorCross);
    return;
  }
  if (CurrentObject)
    paintBox_->SetCursor(CurrentObject->GetCursor(LastPoint));
  else
    paintBox_->SetCursor(shift ? kCursorHand : kCursorDefault);
}

bool TCmdExecuter::StaysAfterExecution(int id) {
  static constexpr int kStay[] = {0, 65, 66, 67, 74, 79, 129, 131, 139, 145, 157, 230};
  return std::find(std::begin(kStay), std::end(kStay), id) != std::end(kStay);
}

// ---- Helpers ----

void TCmdExecuter::InvalidatePaintBox() { paintBox_->Invalidate(); }

plat::Point TCmdExecuter::ScreenPos(plat::Point pixel) const { return paintBox_->ClientToScreen(pixel); }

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

void TCmdExecuter::ForgetObjects() {
  ClearInputs();
  Candidates.clear();
  madeByClicks_.clear();
  PendingChoice = nullptr;
  CurrentObject = nullptr;
  EditedObject = nullptr;
  CurrentTransformation = nullptr;
  recordedLocusId_ = 0;
}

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

TRezObj* TCmdExecuter::AddKind(const char* className, const std::vector<TRezObj*>& parents, const std::string* term) {
  if (!term) return AddKindPrepared(className, parents, nullptr);
  if (!Construction) return nullptr;
  const TRezClass* cls = FindRezClass(className);
  if (!cls || !cls->IsConcrete()) return nullptr;
  TRezObjPtr obj = cls->NewBlank(Construction.get());
  if (!obj) return nullptr;
  obj->InitCreate(Construction.get(), true);
  auto* defined = dynamic_cast<TTermDefined*>(obj.get());
  if (!defined) return nullptr;
  defined->InitWithTerm(parents, *term);
  return Construction->AddObject(std::move(obj), lastAddResult_);
}

TRezObj* TCmdExecuter::AddKindPrepared(const char* className, const std::vector<TRezObj*>& parents,
                                       const std::function<void(TRezObj&)>& prepare) {
  if (!Construction) return nullptr;
  // A step whose objects are not all there makes nothing.
  if (std::find(parents.begin(), parents.end(), nullptr) != parents.end()) return nullptr;
  const TRezClass* cls = FindRezClass(className);
  if (!cls || !cls->IsConcrete()) return nullptr;
  TRezObjPtr obj = cls->NewBlank(Construction.get());
  if (!obj) return nullptr;
  obj->InitCreate(Construction.get(), true);
  if (prepare) prepare(*obj);
  obj->InitWithParents(parents);
  return Construction->AddObject(std::move(obj), lastAddResult_);
}

TRezObj* TCmdExecuter::AddNew(TRezObjPtr obj) {
  if (!Construction || !obj) return nullptr;
  return Construction->AddObject(std::move(obj), lastAddResult_);
}

// ---- Dialog steps ----

bool TCmdExecuter::AskRadiusTerm() {
  const plat::Point p = ScreenPos({150, 100});
  std::string term = "2";
  DialogOpen = true;
  const bool ok = dialogs_->AskTerm(129, {p.x + 10, p.y + 10}, nullptr, term);
  DialogOpen = false;
  if (!ok) return false;
  TermText = term.substr(0, term.find_first_of("\r\n"));
  return true;
}

bool TCmdExecuter::AskAngleTerm() {
  const plat::Point p = ScreenPos({150, 100});
  std::string term = "45";
  DialogOpen = true;
  const bool ok = dialogs_->AskTerm(139, {p.x + 10, p.y + 10}, nullptr, term);
  DialogOpen = false;
  if (!ok) return false;
  TermText = term.substr(0, term.find_first_of("\r\n"));
  // A plain number without sign leaves the side open: a third point fixes it.
  TTBaum tree(Construction.get(), kDegreeMode);
  AskOrientation = tree.ParseTerm(TermText) && tree.Root && tree.Root->Op == opNumber &&
                   TermText.find_first_of("+-") == std::string::npos;
  return true;
}

void TCmdExecuter::MakeRadiusCircle() {
  // Without the circle kind of term radius nothing is made.
  if (TRezObj* centre = InputObject(0)) AddKind("TGXCircle", {centre}, &TermText);
  ResetCommand();
}

void TCmdExecuter::MakeAngleLine() {
  TRezObj* first = InputObject(0);
  TRezObj* vertex = InputObject(1);
  TRezObj* third = InputObject(2);
  if (first && vertex && third) {
    TTBaum tree(Construction.get(), kDegreeMode);
    if (tree.ParseTerm(TermText)) {
      const double angle = tree.Evaluate(0);
      const double cross = (third->Y - vertex->Y) * (first->X - vertex->X) - (third->X - vertex->X) * (first->Y - vertex->Y);
      if (cross * angle < 0) {
        tree.Negate();
        tree.UpdateText();
        TermText = tree.Text;
      }
    }
    // The orientation point is auxiliary: one made by this command's click goes again.
    if (std::find(madeByClicks_.begin(), madeByClicks_.end(), third) != madeByClicks_.end()) {
      Inputs[2].Object = nullptr;
      third->SetVisible(false);
      FreeFromConstruction(third);
    }
  }
  // Without the line kind of term angle nothing is made.
  if (first && vertex) AddKind("TGXLine", {first, vertex}, &TermText);
  ResetCommand();
}

void TCmdExecuter::MakeFunctionGraph() {
  const plat::Point p = ScreenPos({150, 100});
  std::string term;
  DialogOpen = true;
  const bool ok = dialogs_->AskTerm(230, {p.x + 10, p.y + 10}, nullptr, term);
  DialogOpen = false;
  if (ok) {
    term = term.substr(0, term.find_first_of("\r\n"));
    // Without the function graph kind nothing is made.
    if (TRezObj* graph = AddKind("TGFunktion", {}, &term)) graph->SetVisible(graph->IsValid());
  }
  ResetCommand();
}

void TCmdExecuter::NewTermObject() {
  std::string term;
  DialogOpen = true;
  const bool ok = dialogs_->AskTerm(79, CentredDialogPos(kTermDialogWidth, kTermDialogHeight), nullptr, term);
  DialogOpen = false;
  if (ok && Construction) {
    term = term.substr(0, term.find_first_of("\r\n"));
    TTBaum tree(Construction.get(), kDegreeMode);
    const bool constant = tree.ParseTerm(term) && tree.IsConstant();
    Construction->AddObject(TGTermObj::Create(Construction.get(), true, !constant, "", term), lastAddResult_);
  }
  ResetCommand();
}

void TCmdExecuter::EditTermObject() {
  if (auto* term = dynamic_cast<TGTermObj*>(CurrentObject)) {
    DialogOpen = true;
    dialogs_->EditTermObject(*term, CentredDialogPos(kTermDialogWidth, kTermDialogHeight));
    DialogOpen = false;
  }
  ResetCommand();
}

void TCmdExecuter::EditNumberRange() {
  auto* slider = dynamic_cast<TGNumberObj*>(CurrentObject);
  if (!slider) return;
  DialogOpen = true;
  dialogs_->EditSliderRange(*slider, FormatMsg(MsgText[25], {slider->GetName()}));
  DialogOpen = false;
}

void TCmdExecuter::EditObjectValues() {
  TRezObj* obj = CurrentObject ? CurrentObject : EditedObject;
  if (obj && Construction && Construction->Contains(obj)) {
    const TRezObj* placed = obj;
    if (Command == 65 && obj->Parents.Count() > 0) placed = obj->Parents[0];
    if (Command == 66 && obj->Parents.Count() > 1) placed = obj->Parents[1];
    const plat::Point at = ObjectScreenPos(placed);
    DialogOpen = true;
    if (Command == 67) {
      if (auto* point = dynamic_cast<TGXPoint*>(obj)) {
        std::string x = point->XText(), y = point->YText();
        if (dialogs_->AskCoordinates(at, *point, x, y)) point->SetDefinitionText(x, y);
      }
    } else {
      // The radius, angle or function term of the kind whose menu has the command.
      if (auto* defined = dynamic_cast<TTermDefined*>(obj)) {
        std::string term = defined->DefinitionTerm();
        if (dialogs_->AskTerm(Command, at, obj, term))
          defined->ReplaceDefinitionTerm(term.substr(0, term.find_first_of("\r\n")));
      }
    }
    DialogOpen = false;
    Construction->RecomputeAll();
  }
  ResetCommand();
}

void TCmdExecuter::RenameObject(TRezObj* obj) {
  if (obj && (obj->IsNameLabel() || obj->FillsArea()) && obj->Parents.Count() > 0) obj = obj->Parents[0];
  // Text objects carry no name of their own.
  const bool text = obj && !obj->AcceptsInput(11);
  ResetCommand();
  if (!obj || text) return;
  DialogOpen = true;
  dialogs_->AskName(*obj, ScreenPos(LastPoint), "Objektnamen \xE4ndern");
  DialogOpen = false;
}

void TCmdExecuter::EditComment(TRezObj* textBox) {
  if (!textBox || !Construction) return;
  DialogOpen = true;
  const bool hasText = dialogs_->EditText(textBox, ScreenPos(textBox->GetScreenPos()), "Kommentartext editieren");
  DialogOpen = false;
  if (hasText) {
    textBox->SetVisible(true);
  } else {
    if (CurrentObject == textBox) CurrentObject = nullptr;
    FreeFromConstruction(textBox);
  }
  Construction->RedrawAll();
}

void TCmdExecuter::NewTextBox() {
  if (!Construction) return;
  // Without the text box kind nothing is made.
  const TRezClass* cls = FindRezClass("TGComment");
  if (!cls || !cls->IsConcrete()) return;
  TRezObjPtr box = cls->NewBlank(Construction.get());
  if (!box) return;
  box->InitCreate(Construction.get(), false);
  box->SetScreenPos(LastPoint);
  DialogOpen = true;
  const bool hasText = dialogs_->EditText(box.get(), ScreenPos(LastPoint), "Kommentartext editieren");
  DialogOpen = false;
  if (hasText) {
    TRezObj* added = Construction->AddObject(std::move(box), lastAddResult_);
    if (added) added->SetVisible(true);
  }
  Construction->RedrawAll();
}

// ---- Object steps ----

void TCmdExecuter::ToggleVisibility(TRezObj* obj) {
  if (!obj || !Construction) return;
  if (IsCoordSystemObject(obj)) {
    TRezObj* origin = nullptr;
    for (int i = 0; i < 5 && i < Construction->Count(); ++i)
      if (Construction->Get(i)->IsClass(TGOrigin::StaticClass())) origin = Construction->Get(i);
    if (origin) {
      const bool show = !origin->IsVisible();
      for (int i = 0; i < 5 && i < Construction->Count(); ++i) {
        TRezObj* o = Construction->Get(i);
        if (o->IsClass(TGOrigin::StaticClass()) || o->IsClass(TGAxis::StaticClass()))
          o->SetVisible(show);
        else if (o->IsClass(TGaugePoint::StaticClass()))
          o->SetVisible(false);
      }
    }
  } else {
    if (obj->IsVisible())
      if (TRezObj* label = obj->GetNameLabel()) label->SetVisible(false);
    obj->SetVisible(!obj->IsVisible());
    if (obj->IsNameLabel() && obj->IsVisible() && obj->Parents.Count() > 0) obj->Parents[0]->SetVisible(true);
  }
  InvalidatePaintBox();
}

void TCmdExecuter::DeleteWithConfirm(TRezObj* obj) {
  if (!obj || !Construction || !Construction->IsActive(obj)) return;
  TRezObjListe& list = *Construction;
  if (IsCoordSystemObject(obj)) {
    DialogOpen = true;
    const bool yes = dialogs_->AskYesNo(MsgText[41]);
    DialogOpen = false;
    if (yes) {
      for (int i = 0; i < 5 && i < list.Count(); ++i) {
        TRezObj* o = list.Get(i);
        if (o->IsClass(TGOrigin::StaticClass()) || o->IsClass(TGAxis::StaticClass())) o->SetVisible(false);
      }
      std::vector<TRezObj*> fixed;
      for (int i = 0; i <= list.LastActive && i < list.Count(); ++i)
        if (list.Get(i)->IsClass(TGCoordPt::StaticClass())) fixed.push_back(list.Get(i));
      for (TRezObj* p : fixed) list.MakeFreePoint(p);
      DropGoneReferences();
    }
  } else {
    obj->SetMarked(true);
    bool confirmed = true;
    if (list.CountMarked() >= 2) {
      DialogOpen = true;
      confirmed = dialogs_->AskYesNo(MsgText[1]);
      DialogOpen = false;
    }
    for (int i = 0; i < list.Count(); ++i)
      if (list.Get(i)->IsMarked()) list.Get(i)->SetMarked(false);
    if (confirmed) {
      // A line or circle fitted to a locus stands for the locus.
      if (obj->InheritsFrom(TGLine::StaticClass()) && obj->Parents.Count() > 0 && obj->Parents[0] &&
          obj->Parents[0]->AsLocus())
        obj = obj->Parents[0];
      CurrentObject = nullptr;
      TLocus* locus = obj->AsLocus();
      if (locus && locus->RecordsTrace())
        FreeFromConstruction(obj);
      else
        list.DeleteObject(obj);
    }
  }
  InvalidatePaintBox();
}

void TCmdExecuter::BindPointToLine(TRezObj* point, TRezObj* line) {
  auto* p = dynamic_cast<TGPoint*>(point);
  if (!p || !line || !Construction) return;
  p->SetDirty(true);
  if (line->IsDirty()) {
    // The line is made from the point.
    p->SetDirty(false);
    ShowMessageBox(plat::MessageKind::Error, MsgText[8]);
    return;
  }
  if (p->Parents.Count() > 0 && IsPoint(p->Parents[0]) && !p->Parents[0]->IsClass(TGPoint::StaticClass())) {
    ShowMessageBox(plat::MessageKind::Information, MsgText[43]);
    return;
  }
  UnbindPoint(p);
  p->AddParent(line);
  Construction->SortParentsFirst();
  Construction->StartDrag(p);
  Construction->DragTo(LastPoint.x, LastPoint.y, false);
  p->UpdateChildLinesFree();
  InvalidatePaintBox();
}

void TCmdExecuter::UnbindPoint(TRezObj* point) {
  if (!point || !Construction || !point->IsClass(TGPoint::StaticClass()) || point->Parents.Count() == 0) return;
  TRezObj* carrier = point->Parents[0];
  // Lines, circles, curves and polygons are all line-like.
  if (!carrier || !carrier->InheritsFrom(TGLine::StaticClass())) return;
  TRezObjListe& list = *Construction;
  for (int i = std::min(list.LastActive, list.Count() - 1); i >= 5; --i)
    if (TLocus* locus = list.Get(i)->AsLocus()) locus->ReleaseDriver(point);
  point->RemoveParent(carrier);
  static_cast<TGPoint*>(point)->UpdateChildLinesFree();
}

// ---- Drawing ----

int TCmdExecuter::LoadDrawing(plat::Rect screenRect) {
  // The old construction goes once the new one is read: nothing may point into it.
  ForgetObjects();
  if (!Construction)
    Construction = std::make_unique<TRezObjListe>(window_, screenRect, paintBox_->Canvas());
  TValTabData valueTable;
  const int result = LoadConstruction(FileName, Construction, &valueTable);
  if (result <= 0) {
    if (Construction && Construction->SignCode != 0) timer_->StartBanner();
  } else {
    Construction.reset();
  }
  // A command under way asks for its inputs again, in the new drawing.
  if (Command != 0 && Command != 214 && Command != 215) BuildInputs(Command);
  return result;
}

void TCmdExecuter::FitDrawing(plat::Rect screenRect) {
  if (!Construction) return;
  TRezObjListe& list = *Construction;
  list.SetBuffered(UseBackBuffer);
  list.SetViewport(list.OriginPixel, screenRect, list.ScaleX, list.ScaleY);
  if (TRezObj* square = list.FindSetsquare()) FreeFromConstruction(square);
  list.RecomputeAll();
}

void TCmdExecuter::FreeDrawing() {
  timer_->Stop();
  ForgetObjects();
  Construction.reset();
  FileName.clear();
}
