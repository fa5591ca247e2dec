// The executer's second half: what a command does once its inputs are complete, the
// mapping, polygon, intersection and task-check steps, the animation chain and the mouse
// with no command (hover, pick, drag, pan, text-box links, double click).
//
// Kinds that are not part of the model are made by class name through the registry and
// from their parents (TRezObj::InitWithParents); while a kind is not there its step makes
// nothing.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <system_error>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/SmallDialogs.h"
#include "model/KindInterfaces.h"
#include "model/ParentObj.h"
#include "model/RezBaseLines.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "objects/Angle.h"
#include "objects/RezText.h"

namespace {

bool IsPoint(const TRezObj* obj) { return obj && obj->InheritsFrom(TGPoint::StaticClass()); }
bool Is(const TRezObj* obj, std::string_view className) { return obj && obj->IsClass(className); }
bool Inherits(const TRezObj* obj, std::string_view className) {
  return obj && obj->ClassType().InheritsFrom(className);
}
bool IsAnimationCommand(int id) { return id == 214 || id == 215; }

// A number as the term parser reads it whatever the system's separator: "." and every
// digit needed to give the same value back.
std::string FileNumberText(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

// The kinds a segment, vector or ray maps to: the same kind between the images.
constexpr const char* kBoundedLineKinds[] = {"TGVector", "TGShortLine", "TGHalfLine"};

}  // namespace

// ---- Task result window ----

bool TExecuterDialogs::ShowTaskResult(bool success, bool offerLink) {
  const TValidationResultView view = ValidationResultView(success, offerLink);
  ShowMessage(success ? plat::MessageKind::Information : plat::MessageKind::Warning,
              view.Caption + "\r\n" + view.Message);
  return false;
}

// ---- Execution ----

void TCmdExecuter::ShowAddResult(int result) {
  switch (result) {
    case 0:
    case 1:
    case 5:
      return;
    case 2:
      ShowMessageBox(plat::MessageKind::Information, MsgText[16]);
      return;
    case 3:
      ShowMessageBox(plat::MessageKind::Error, MsgText[27]);
      return;
    case 4:
      ShowMessageBox(plat::MessageKind::Information, MsgText[47]);
      return;
    default:
      ShowMessageBox(plat::MessageKind::Error, MsgText[87]);
      return;
  }
}

void TCmdExecuter::ExecuteCommand(int x, int y) {
  const int id = Command;
  lastAddResult_ = 0;
  TRezObj* in0 = InputObject(0);
  TRezObj* in1 = InputObject(1);
  TRezObj* in2 = InputObject(2);
  TRezObj* current = CurrentObject;
  TRezObjListe* list = Construction.get();
  switch (id) {
    case 30:
      CheckConstruction();
      break;
    case 43:
      AddKind("TGHalfLine", {in0, in1}, nullptr);
      break;
    case 45:
      AddKind("TGVector", {in0, in1}, nullptr);
      break;
    case 47:
      MakeMappedObj(1, in0, ConnectOnReflectLine, in1, nullptr);
      break;
    case 49:
      MakeMappedObj(2, in0, ConnectOnReflectPoint, in1, nullptr);
      break;
    case 51:
      MakeMappedObj(3, in0, ConnectOnTranslate, in1, nullptr);
      break;
    case 53:
      MakeMappedObj(4, in0, ConnectOnRotate, in1, in2);
      break;
    case 55:
      MakeMappedObj(7, in0, ConnectOnStretch, in1, in2);
      break;
    case 56:
      MakeMappedObj(20, in0, false, in1, nullptr);
      break;
    case 58:
      MakeMappedObj(0, in0, ConnectImages, nullptr, nullptr);
      break;
    case 61:
      if (current) current->SetColor(static_cast<plat::Color>(AttributeValue));
      InvalidatePaintBox();
      break;
    case 62:
      if (current) current->ApplyStyle(0, AttributeValue, current->Color, current->BrushStyle);
      InvalidatePaintBox();
      break;
    case 63:
      if (current) current->ApplyStyle(AttributeValue, current->Shape, current->Color, current->BrushStyle);
      InvalidatePaintBox();
      break;
    case 64:
      if (current) current->ApplyStyle(0, current->Shape, current->Color, AttributeValue);
      InvalidatePaintBox();
      break;
    case 65:
    case 66:
    case 76:
      if (!CurrentObject && EditedObject) EditedObject->SetScreenPos({x, y});
      EditObjectValues();
      break;
    case 67:
      EditObjectValues();
      break;
    case 69:
      if (current) current->LineWidth = current->LineWidth < 2 ? 3 : 1;
      InvalidatePaintBox();
      break;
    case 73:
      EditNumberRange();
      break;
    case 74:
      if (CurrentObject) EditTermObject();
      break;
    case 78:
      if (list) AddNew(TGNumberObj::Create(list, true, -3, 1, 5, 250));
      break;
    case 79:
      NewTermObject();
      break;
    case 89:
    case 156:
      AddKind("TGDistLine", {in0, in1}, nullptr);
      break;
    case 90:
      NewTextBox();
      break;
    case 97:
      if (list && in0) {
        TRezObj* p = AddNew(TGXPoint::Create(list, FileNumberText(in0->GetValue(1)), FileNumberText(in0->GetValue(2)), true));
        if (p) p->ApplyStyle(0, p->Shape, static_cast<plat::Color>(0x0000FF), 1);
      }
      break;
    case 109:
      if (list && in0) {
        double wx = 0, wy = 0;
        list->ScreenToWorld(x, y, wx, wy);
        TRezObj* p = AddNew(TGPoint::CreateAtWorld(list, wx, wy, true));
        BindPointToLine(p, in0);
      }
      break;
    case 112:
      if (in0) ToggleVisibility(in0);
      InvalidatePaintBox();
      break;
    case 113:
      if (in0 && in0->AcceptsInput(88))
        EditComment(in0);
      else if (in0)
        RenameObject(in0);
      break;
    case 114:
      DeleteWithConfirm(in0);
      break;
    case 121:
      if (list) {
        double wx = 0, wy = 0;
        list->ScreenToWorld(x, y, wx, wy);
        AddNew(TGPoint::CreateAtWorld(list, wx, wy, true));
      }
      break;
    case 122:
      AddKind("TGShortLine", {in0, in1}, nullptr);
      break;
    case 123:
      if (list && in0 && in1) AddNew(TGLongLine::Create(list, in0, in1, true));
      break;
    case 124:
      AddKind("TGCircle", {in0, in1}, nullptr);
      break;
    case 129:
      MakeRadiusCircle();
      break;
    case 131:
      AddPolygonVertex();
      break;
    case 132:
      MakeIntersection(in0, in1);
      break;
    case 133:
      AddKind("TGMiddlePt", {in0, in1}, nullptr);
      break;
    case 135:
      AddKind("TGMSenkr", {in0, in1}, nullptr);
      break;
    case 136:
      AddKind("TGWHalb", {in0, in1, in2}, nullptr);
      break;
    case 137:
      AddKind("TGParall", {in0, in1}, nullptr);
      break;
    case 138:
      AddKind("TGSenkr", {in0, in1}, nullptr);
      break;
    case 139:
      MakeAngleLine();
      break;
    case 145:
      // The step's input: the clicked object, or the point the click made on an empty
      // place (which is not the current object).
      if (TRezObj* target = in0 ? in0 : current; target && MacroIndex >= 0) {
        macros_->BindTarget(*target, MacroStep);
        BuildInputs(145);
      }
      break;
    case 152:
      BindPointToLine(in0, in1);
      break;
    case 153:
      UnbindPoint(in0);
      break;
    case 155:
      if (list && in0 && in1 && in2)
        if (TRezObj* angle = AddNew(TGAngle::Create(list, true, in0, in1, in2)))
          AddKind("TGAngleWidth", {angle}, nullptr);
      break;
    case 158:
      if (list && list->TraceRecordState == 1 && in0) {
        if (TRezObj* locus = AddKind("TGLocLine", {in0}, nullptr)) {
          NoteRecordedLocus(locus);
          list->TraceRecordState = 3;
        }
      }
      break;
    case 159:
      AddKind("TGAreaSize", {in0}, nullptr);
      break;
    case 222:
      AddKind("TGEllipseF", {in0, in1, in2}, nullptr);
      break;
    case 225:
      AddKind("TGParabelF", {in0, in1}, nullptr);
      break;
    case 228:
      AddKind("TGHyperbelF", {in0, in1, in2}, nullptr);
      break;
    case 230:
      MakeFunctionGraph();
      break;
    default:
      // The locus display switches (70, 72) and the fitted curves (75) need the locus
      // kind; every other id has nothing to do.
      break;
  }
  ShowAddResult(lastAddResult_);
  // By the command the step left: a closed polygon (256) ends, a step that reset itself
  // is not reset again.
  if (!StaysAfterExecution(Command)) ResetCommand();
}

// ---- Mapping ----

TRezObj* TCmdExecuter::FindTransformation(int mapType, const std::vector<TRezObj*>& defining) const {
  if (!Construction) return nullptr;
  const TRezObjListe& list = *Construction;
  for (int i = 0; i <= list.LastActive && i < list.Count(); ++i) {
    auto* map = dynamic_cast<TGTransformation*>(list.Get(i));
    if (!map || map->MapType != mapType || map->Parents.Count() != static_cast<int>(defining.size())) continue;
    bool same = true;
    for (int k = 0; k < map->Parents.Count() && same; ++k) same = map->Parents[k] == defining[k];
    if (same) return map;
  }
  return nullptr;
}

TRezObj* TCmdExecuter::MapPointImage(TRezObj* point, bool visible) {
  if (!Construction || !CurrentTransformation || !point) return nullptr;
  return AddNew(TGMappedPoint::Create(Construction.get(), point, CurrentTransformation, visible));
}

void TCmdExecuter::MakeMapConnector(TRezObj* source, TRezObj* image) {
  auto* map = dynamic_cast<TGTransformation*>(CurrentTransformation);
  if (!map || !source || !image || source == image) return;
  const char* kind = nullptr;
  switch (map->MapType) {
    case 1:
    case 2:
    case 7:
    case 20:
      kind = "TGShortLine";
      break;
    case 3:
      kind = "TGVector";
      break;
    default:
      // Rotations join source and image by an arc about the centre: the arc kind is not
      // part of the viewer yet.
      return;
  }
  const int kept = lastAddResult_;
  int result = 0;
  TRezObj* connector = nullptr;
  {
    const TRezClass* cls = FindRezClass(kind);
    if (!cls || !cls->IsConcrete() || !Construction) return;
    TRezObjPtr obj = cls->NewBlank(Construction.get());
    if (!obj) return;
    obj->InitCreate(Construction.get(), false);
    obj->InitWithParents({source, image});
    connector = Construction->AddObject(std::move(obj), result);
  }
  // Connections are dotted and shown once they are new; the image's result is the one
  // the step reports.
  if (connector && result == 0) {
    connector->PenStyle = 2;
    connector->SetVisible(true);
  }
  lastAddResult_ = kept;
}

void TCmdExecuter::MakeMappedObj(int mapType, TRezObj* obj, bool connect, TRezObj* second, TRezObj* third) {
  if (!Construction || !obj) return;
  TRezObjListe& list = *Construction;
  if (mapType != 0) {
    std::vector<TRezObj*> defining;
    if (second) defining.push_back(second);
    if (third) defining.push_back(third);
    if (TRezObj* found = FindTransformation(mapType, defining)) {
      CurrentTransformation = found;
    } else {
      const char* kind = mapType == 20 ? "TGInversion" : (mapType >= 1 && mapType <= 8 ? "TGSimiliarity" : nullptr);
      TRezObj* made = nullptr;
      if (kind) {
        // The transformation's own add result is not the step's.
        const int kept = lastAddResult_;
        made = AddKindPrepared(kind, defining, [mapType](TRezObj& o) {
          if (auto* m = dynamic_cast<TGTransformation*>(&o)) m->MapType = mapType;
        });
        lastAddResult_ = kept;
      }
      if (made) {
        CurrentTransformation = made;
        ConnectImages = connect;
      } else {
        CurrentTransformation = nullptr;
      }
    }
  } else if (CurrentTransformation && !list.IsActive(CurrentTransformation)) {
    CurrentTransformation = nullptr;
  }
  auto* map = dynamic_cast<TGTransformation*>(CurrentTransformation);
  if (!map) {
    ShowMessageBox(plat::MessageKind::Error, MsgText[86]);
    return;
  }
  const int type = map->MapType;
  const bool visible = obj->IsShown();
  auto notApplicable = [this] { ShowMessageBox(plat::MessageKind::Error, MsgText[70]); };

  if (IsPoint(obj)) {
    TRezObj* image = MapPointImage(obj, visible);
    if (connect) MakeMapConnector(obj, image);
    return;
  }
  if (obj->InheritsFrom(TGStraightLine::StaticClass())) {
    if (type == 20) {
      if (!obj->IsClass(TGLongLine::StaticClass())) return notApplicable();
      AddKind("TGMappedCircle", {obj, map}, nullptr);
      return;
    }
    const char* sameKind = nullptr;
    for (const char* k : kBoundedLineKinds)
      if (Is(obj, k)) sameKind = k;
    if (Is(obj, "TGMSenkr") || sameKind) {
      // The line is made again from the images of its two defining points.
      TRezObj* a = obj->Parents.Count() > 0 ? obj->Parents[0] : nullptr;
      TRezObj* b = obj->Parents.Count() > 1 ? obj->Parents[1] : nullptr;
      if (!IsPoint(a) || !IsPoint(b)) return notApplicable();
      TRezObj* ia = MapPointImage(a, a->IsShown());
      TRezObj* ib = MapPointImage(b, b->IsShown());
      if (connect) {
        MakeMapConnector(a, ia);
        MakeMapConnector(b, ib);
      }
      if (ia && ib) AddKind(sameKind ? sameKind : "TGMSenkr", {ia, ib}, nullptr);
      return;
    }
    AddNew(TGMappedLine::Create(&list, obj, map, visible));
    return;
  }
  if (Inherits(obj, "TGCircle")) {
    if (type > 5 && type <= 19) {
      AddKind("TGMappedConic", {obj, map}, nullptr);
      return;
    }
    if (type == 20) {
      if (Inherits(obj, "TGArc")) return notApplicable();
      AddKind("TGMappedCircle", {obj, map}, nullptr);
      return;
    }
    if (Is(obj, "TGCircle") && obj->Parents.Count() >= 2 && IsPoint(obj->Parents[0]) && IsPoint(obj->Parents[1])) {
      TRezObj* c = obj->Parents[0];
      TRezObj* p = obj->Parents[1];
      TRezObj* ic = MapPointImage(c, c->IsShown());
      TRezObj* ip = MapPointImage(p, p->IsShown());
      if (ic && ip) AddKind("TGCircle", {ic, ip}, nullptr);
      return;
    }
    // Arcs (their kind is not part of the viewer yet) and other circles.
    if (Inherits(obj, "TGArc")) return notApplicable();
    AddKind("TGMappedCircle", {obj, map}, nullptr);
    return;
  }
  // Polygons, conics, loci and pictures are not part of the viewer yet.
  notApplicable();
}

// ---- Polygons and intersections ----

void TCmdExecuter::AddPolygonVertex() {
  const int n = static_cast<int>(Inputs.size());
  TRezObj* last = n > 0 ? Inputs[n - 1].Object : nullptr;
  if (n > 3 && last && last == Inputs[0].Object) {
    AddKind("TGShortLine", {Inputs[n - 2].Object, last}, nullptr);
    std::vector<TRezObj*> vertices;
    for (const TInpObj& in : Inputs) vertices.push_back(in.Object);
    if (TRezObj* polygon = AddKind("TGPolygon", vertices, nullptr); polygon && MapDefiningPoints)
      AddKind("TGArea", {polygon}, nullptr);
    ClearInputs();
    Command = 256;
    return;
  }
  if (n > 1) {
    bool repeated = false;
    for (int i = 0; i < n - 1; ++i) repeated = repeated || Inputs[i].Object == last;
    if (repeated) {
      Inputs.pop_back();
      ShowMessageBox(plat::MessageKind::Error, MsgText[15]);
    } else {
      AddKind("TGShortLine", {Inputs[n - 2].Object, last}, nullptr);
    }
  }
  Inputs.push_back({29, nullptr});
  InputIndex = static_cast<int>(Inputs.size()) - 1;
}

void TCmdExecuter::MakeIntersection(TRezObj* a, TRezObj* b) {
  if (!a || !b) return;
  // Two straight lines meet in one point of the line-line kind. Circles and conics meet
  // in the numbered points of an intersection helper: those kinds are not part of the
  // viewer yet, and nothing is made for them.
  if (a->InheritsFrom(TGStraightLine::StaticClass()) && b->InheritsFrom(TGStraightLine::StaticClass()))
    AddKind("TGLxLPt", {a, b}, nullptr);
}

// ---- Task check ----

void TCmdExecuter::CheckConstruction() {
  if (!Construction) return;
  TRezObjListe& list = *Construction;
  std::vector<TRezObj*> chosen;
  for (const TInpObj& in : Inputs) chosen.push_back(in.Object);
  const int result = list.RunValidation(chosen);
  paintBox_->SetCursor(kCursorDefault);
  switch (result) {
    case 0: {
      const bool offer = !list.LinkForward.empty();
      DialogOpen = true;
      const bool ticked = dialogs_->ShowTaskResult(true, offer);
      DialogOpen = false;
      if (offer && ticked) plat::PostMessage(window_, MSG_NAVIGATE, 1302);
      break;
    }
    case 1:
      list.ResetToStart();
      ShowMessageBox(plat::MessageKind::Error, MsgText[111]);
      break;
    case 2: {
      const bool offer = !list.LinkBack.empty();
      DialogOpen = true;
      const bool ticked = dialogs_->ShowTaskResult(false, offer);
      DialogOpen = false;
      if (offer && ticked) {
        list.ResetToStart();
        plat::PostMessage(window_, MSG_NAVIGATE, 1300);
      } else {
        list.MoveFreeObjects(true, 1);
        list.ResetToStart();
      }
      break;
    }
    default:
      // No task in this construction.
      break;
  }
}

// ---- Macros ----

void TCmdExecuter::StartMacro(int index) {
  MacroIndex = index;
  MacroStep = 0;
  SetCommand(145);
  if (Command == 145 && !Inputs.empty()) timer_->StartBlink();
}

void TCmdExecuter::FinishMacro() {
  InputIndex = -1;
  macros_->Finish();
  MacroIndex = -1;
  MacroStep = -1;
  ResetCommand();
}

// ---- Animation ----

void TCmdExecuter::StartAnimation() {
  if (!Construction || !Construction->AniSource) return;
  TRezObjListe& list = *Construction;
  TGParentObj* source = list.AniSource;
  list.SetBuffered(true);
  list.StartDrag(source);
  list.Animating = 1;
  try {
    const double min = source->GetAniMin(), max = source->GetAniMax(), value = source->GetAniValue();
    if (Command == 215 && max - value < source->AniStep) source->SetAniValue(min);
    if (Command == 214 && value - min < source->AniStep) source->SetAniValue(max);
  } catch (const std::exception&) {
    EndAnimation();
    return;
  }
  AnimationStep();
}

void TCmdExecuter::EndAnimation() {
  if (Construction) {
    Construction->Animating = 0;
    Construction->EndDrag(true);
  }
  ResetCommand();
}

void TCmdExecuter::AnimationStep() {
  if (Destroying()) return;
  // A click or a reset ended the animation while this step waited.
  if (!Construction || !IsAnimationCommand(Command) || !Construction->Animating) return;
  int next = 0;
  try {
    next = Construction->AniStep(Command);
  } catch (const std::exception&) {
    // A step that fails ends the animation as a bound does: a control left marked as
    // animating would take no next step.
    next = 0;
  }
  if (!IsAnimationCommand(next)) {
    EndAnimation();
    return;
  }
  plat::PostMessage(window_, MSG_ANIM_STEP, Command);
}

bool TCmdExecuter::AnimationKey(char key, TShiftState) {
  if (!IsAnimationCommand(Command)) return false;
  TGParentObj* source = Construction ? Construction->AniSource : nullptr;
  switch (key) {
    case '*':
      Command = Command == 214 ? 215 : 214;
      return true;
    case '+':
      if (source) source->ScaleAniStep(1.5);
      return true;
    case '-':
      if (source) source->ScaleAniStep(0.666);
      return true;
    default:
      return false;
  }
}

// ---- Mouse ----

void TCmdExecuter::MouseDown(int x, int y, TShiftState shift) {
  if (!Construction || DialogOpen) return;
  TRezObjListe& list = *Construction;
  switch (Command) {
    case 0:
      PickObject(x, y);
      if (TRezObj* obj = CurrentObject) {
        list.TrackMouse({x, y});
        list.StartDrag(obj);
        if (auto* box = dynamic_cast<TGComment*>(obj)) {
          const int link = box->LinkAt({x, y});
          if (link <= 0)
            box->StartTextDrag(x, y);
          else if (link == TGComment::kNextPageLink)
            box->NextPage();
          else if (link == TGComment::kFirstPageLink)
            box->FirstPage();
          // Other links are followed on a double click.
          if (link > 0) list.RedrawAll();
        } else if (auto* text = dynamic_cast<TGTextObj*>(obj)) {
          text->StartTextDrag(x, y);
        } else if (obj->IsClass(TGNumberObj::StaticClass())) {
          timer_->StartAutoRepeat(*obj);
        }
        if (list.TraceRecordState == 3) list.TraceRecordState = 4;
      } else {
        paintBox_->SetCursor(shift.Shift ? kCursorHand : kCursorDefault);
      }
      break;
    case 10:
    case 147:
      ResetCommand();
      break;
    case 214:
    case 215:
      // A click ends the animation.
      EndAnimation();
      break;
    case 145:
      if (MacroIndex < 0) {
        ResetCommand();
        break;
      }
      CollectInput(x, y);
      if (InputsComplete()) ExecuteCommand(x, y);
      break;
    default:
      CollectInput(x, y);
      if (InputsComplete()) ExecuteCommand(x, y);
      break;
  }
  LastPoint = {x, y};
}

void TCmdExecuter::MouseMove(TShiftState shift, int x, int y) {
  if (!Construction || DialogOpen) return;
  TRezObjListe& list = *Construction;
  const int dx = x - LastPoint.x, dy = y - LastPoint.y;
  if (!shift.Left) {
    CurrentObject = FindObjectsAt(x, y, CurrentInputType());
    LastPoint = {x, y};
    UpdateCursor(shift.Shift);
  } else if (CurrentObject) {
    if (list.Count() > 0 && CurrentObject == list.Get(0)) {
      list.PanBy(dx, dy);
      list.RedrawAll();
    } else if (Command == 0) {
      list.DragTo(x, y, shift.Ctrl);
      // A buffered drag step draws the whole picture; unbuffered, it draws only what
      // moves, and the rest is drawn over again.
      if (!list.Buffered) list.Redraw(list.LastActive, false);
    }
  } else if (shift.Shift) {
    list.PanBy(dx, dy);
    paintBox_->SetCursor(kCursorHand);
    list.RedrawAll();
  }
  LastPoint = {x, y};
}

void TCmdExecuter::MouseUp(int, int, TShiftState) {
  if (!Construction || DialogOpen || Command != 0 || !CurrentObject) return;
  TRezObjListe& list = *Construction;
  timer_->Stop();
  if (auto* text = dynamic_cast<TGTextObj*>(CurrentObject)) text->EndTextDrag();
  if (list.TraceRecordState == 4 && list.LastActive >= 0 && list.LastActive < list.Count() &&
      list.Get(list.LastActive)->AsLocus()) {
    // The recording ends with the drag. (Its dynamic and display modes are the locus
    // kind's, which the viewer does not have yet.)
    InvalidatePaintBox();
    list.TraceRecordState = 0;
    recordedLocusId_ = 0;
  }
  list.EndDrag(true);
  list.RecomputeLoci();
  CurrentObject = nullptr;
}

void TCmdExecuter::DblClick() {
  if (!Construction || DialogOpen || Command != 0) return;
  // The release of the first click forgot the object: the one under the last point.
  if (!CurrentObject) CurrentObject = FindObjectsAt(LastPoint.x, LastPoint.y, CurrentInputType());
  if (!CurrentObject) return;
  TRezObj* obj = CurrentObject;
  if (obj->IsClass(TGTermObj::StaticClass())) {
    SetCommand(74);
  } else if (auto* box = dynamic_cast<TGComment*>(obj)) {
    const int link = box->LinkAt(LastPoint);
    if (link > 0 && link != TGComment::kNextPageLink && link != TGComment::kFirstPageLink) {
      // Posted: a host that destroys the control while it navigates finds no executer
      // step still running.
      plat::PostMessage(window_, MSG_NAVIGATE, link);
    } else if (link <= 0 && !box->HasContent()) {
      SetCommand(113);
      CurrentObject = obj;
      CollectInput(LastPoint.x, LastPoint.y);
    }
  } else {
    SetCommand(113);
    CurrentObject = obj;
    CollectInput(LastPoint.x, LastPoint.y);
  }
  CurrentObject = obj;
  ExecuteCommand(0, 0);
}
