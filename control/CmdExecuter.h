#pragma once
// The command executer: turns clicks into construction steps. A command gets a list of
// inputs from its row of the command table (control/CommandTable.h), each with an input
// type code that says which objects may fill it; clicks fill the inputs in order (making
// free points on empty places where the code allows it), and when the last one is filled
// the row's function runs. Without a command the mouse picks and drags objects; an
// animation and the executer's modal windows are modes of their own.
// The executer owns the construction and the timer; it reaches the paint box, the tool
// bar, the cursors and its modal windows only through the small interfaces below, so
// that it needs no widget and two executers in one process share nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "control/CommandTable.h"
#include "control/RezTimer.h"
#include "model/CommandCodes.h"
#include "model/RezObjListe.h"
#include "platform/Dialogs.h"
#include "platform/Geometry.h"
#include "platform/Messages.h"
#include "platform/Timer.h"

class TRezObj;
class TGNumberObj;
class TGTermObj;
namespace plat {
class XmlDocument;
}

// Sent to the control window when the animation buttons change (0: none pressed).
inline constexpr unsigned MSG_ANIM_BUTTON = 0x84BF;
// Posted to the control window between two animation steps (214 backwards, 215
// forwards): its handler runs AnimationStep once the messages before it have run. The
// executer posts it at the next frame of the animation's pace, not at once.
inline constexpr unsigned MSG_ANIM_STEP = 0x84C0;
// Posted to the control window to follow a link: 1302 the next task, 1300 the one
// before, or a text-box link id with the text box's object id as lParam (the mouse may
// have left the box by the time the message runs). Posted, never sent: a host that
// destroys the control while navigating cannot pull the executer away under a running step.
inline constexpr unsigned MSG_NAVIGATE = 0x84C2;
// wParam of MSG_NAVIGATE for the construction's back and forward links.
inline constexpr int kNavigateBack = 1300;
inline constexpr int kNavigateForward = 1302;

// The resource id of the answer to the Animation button in a drawing without an object
// to animate.
inline constexpr int kNoAnimationSourceTextId = 63201;

// The screen cursors the executer names (0 is the system's default arrow).
enum : int {
  kCursorDefault = 0,
  kCursorHand = 1,       // "HAND"
  kCursorHelpArrow = 2,  // "HILFEPFEIL"
  kCursorCross = 3,      // "KREUZ"
  kCursorCrossCircle = 4,  // "KREUZKREIS"
  kCursorPliers = 5,     // "ZANGE"
};
// The resource names of the cursors 1 to 5, in cursor order.
extern const std::array<const char*, 5> kCursorResourceNames;

// The keys and buttons held with a mouse or key event.
struct TShiftState {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
  bool Left = false;    // the left button is down
  bool Right = false;
  bool Middle = false;
};

// One input of the current command: its type code and the object that fills it.
struct TInpObj {
  TInputType InputType = TInputType::None;
  TRezObj* Object = nullptr;
};

// What the mouse and the keys do now.
enum class TExecuterMode : std::uint8_t {
  Idle,          // no command: hover, pick, context menu
  Dragging,      // no command; the object the press picked follows the mouse
  Constructing,  // a command is current: clicks fill its inputs, then it runs
  Animating,     // the animation source steps (AnimateBackward, AnimateForward)
  Dialog,        // one of the executer's modal windows is open: the mouse is not handled
};

// The paint box the executer draws into and sets the cursor of.
class TExecuterPaintBox {
 public:
  virtual ~TExecuterPaintBox() = default;
  virtual void Invalidate() {}
  virtual void SetCursor(int cursor) {}
  // Puts the picture of a resource up as screen cursor `number`; false when it cannot
  // be loaded.
  virtual bool InstallCursor(int number, const std::string& resourceName) { return true; }
  // Negative while the control is being destroyed.
  virtual int Tag() const { return 0; }
  // A paint-box pixel in screen coordinates.
  virtual plat::Point ClientToScreen(plat::Point pixel) const { return pixel; }
  // The paint box's size in pixels (for dialogs centred on it).
  virtual plat::Point ClientSize() const { return {0, 0}; }
  virtual plat::Canvas* Canvas() { return nullptr; }
};

class TExecuterToolBar {
 public:
  virtual ~TExecuterToolBar() = default;
  virtual void AllButtonsUp() {}
};

// The executer's modal windows. Every answer that is not given means "cancelled".
class TExecuterDialogs {
 public:
  virtual ~TExecuterDialogs() = default;
  virtual void ShowMessage(plat::MessageKind kind, const std::string& text) { plat::ShowMessageBox(kind, text); }
  virtual bool AskYesNo(const std::string& question) { return false; }
  // The selection window at a screen point, the first line selected: the confirmed
  // line, -1 when cancelled.
  virtual int ChooseFromList(plat::Point screen, const std::vector<std::string>& lines) { return -1; }
  // The value dialog of a command (`kind`: CircleWithRadius, LineAtAngle, EditRadiusTerm,
  // EditAngleTerm, NewTermObject, FunctionGraph, EditFunctionTerm) at a screen point;
  // `term` holds the initial text and receives the first line of the term. True when it
  // was confirmed with a valid term.
  virtual bool AskTerm(TCommandId kind, plat::Point screen, TRezObj* edited, std::string& term) { return false; }
  // The coordinate dialog ("Koordinaten eingeben :") with both term texts.
  virtual bool AskCoordinates(plat::Point screen, TRezObj& obj, std::string& xTerm, std::string& yTerm) {
    return false;
  }
  // The term edit dialog ("Term editieren"); it sets the object's term and options itself.
  virtual bool EditTermObject(TGTermObj& obj, plat::Point screen) { return false; }
  // The slider range window with its caption; it sets the slider's range itself.
  virtual bool EditSliderRange(TGNumberObj& slider, const std::string& caption) { return false; }
  // The name dialog ("Objektnamen ändern"); it renames the object itself.
  virtual bool AskName(TRezObj& obj, plat::Point screen, const std::string& caption) { return false; }
  // The text window for a text box (null: a new one); true when it reports a text.
  virtual bool EditText(TRezObj* textBox, plat::Point screen, const std::string& caption) { return false; }
  // The task check's result window in its success or failure form; `offerLink`: the box
  // that moves on to the linked task is offered. True when that box was ticked. The
  // default shows the verdict in a message box and offers nothing.
  virtual bool ShowTaskResult(bool success, bool offerLink);
};

// The running macro's next start object, the binding of the picked objects and the
// replay at the end. The base answers that no macro runs; the executer's own answers
// for the macros of its construction (TConstructionMacros).
class TExecuterMacros {
 public:
  virtual ~TExecuterMacros() = default;
  // The input type of the running macro's next input and its step index; false when no
  // macro runs or it needs no more inputs.
  virtual bool NextInput(TInputType& inputType, int& step) { return false; }
  // The object chosen for the running macro's start step.
  virtual void BindTarget(TRezObj& obj, int step) {}
  // The start objects are all chosen (or the macro stopped): the replay, and the message
  // of a failure.
  virtual void Finish() {}
};

class TCmdExecuter;

// The macros of the executer's construction, the one MacroIndex names.
class TConstructionMacros : public TExecuterMacros {
 public:
  explicit TConstructionMacros(TCmdExecuter& ex) : ex_(ex) {}
  // Prepares the macro for the construction; false when there is no such macro.
  bool Start(int index);
  bool NextInput(TInputType& inputType, int& step) override;
  void BindTarget(TRezObj& obj, int step) override;
  void Finish() override;

 private:
  TMakro* Running() const;
  TCmdExecuter& ex_;
};

class TCmdExecuter {
 public:
  // Installs the cursors through the paint box (an error box names the last one that
  // could not be loaded), creates the timer; no construction, no command.
  TCmdExecuter(plat::WindowHandle controlWindow, TExecuterToolBar* toolBar, TExecuterPaintBox* paintBox,
               TExecuterDialogs* dialogs, TExecuterMacros* macros = nullptr);
  virtual ~TCmdExecuter();
  TCmdExecuter(const TCmdExecuter&) = delete;
  TCmdExecuter& operator=(const TCmdExecuter&) = delete;

  // ---- Fields ----
  std::string TermText;
  std::unique_ptr<TRezObjListe> Construction;
  plat::Point LastPoint;
  TRezObj* PendingChoice = nullptr;
  TRezObj* CurrentObject = nullptr;
  bool AskOrientation = false;
  bool ConnectImages = false;
  std::vector<TInpObj> Inputs;
  std::vector<TRezObj*> Candidates;
  int InputIndex = -1;
  TRezObj* EditedObject = nullptr;
  int AttributeValue = 0;
  int MacroIndex = -1;
  int MacroStep = -1;
  std::string FileName;
  // After a load that the reader refused for a cause of its own, the text naming it.
  std::string LoadCauseText;
  TRezTimer& Timer() { return *timer_; }
  TRezObj* CurrentTransformation = nullptr;

  // ---- Mode and command ----
  TCommandId Command() const { return command_; }
  bool HasCommand() const { return command_ != TCommandId::None; }
  // Dialog while a modal window is open, whatever the mode below it.
  TExecuterMode Mode() const { return dialogDepth_ > 0 ? TExecuterMode::Dialog : mode_; }
  bool IsAnimating() const { return mode_ == TExecuterMode::Animating; }
  bool DialogOpen() const { return dialogDepth_ > 0; }
  // A modal window of the control opens over the executer, and closes again.
  void EnterDialog() { ++dialogDepth_; }
  void LeaveDialog() {
    if (dialogDepth_ > 0) --dialogDepth_;
  }
  // The executer's own modal windows: the dialog mode while the scope lives.
  class TDialogScope {
   public:
    explicit TDialogScope(TCmdExecuter& executer) : executer_(executer) { executer_.EnterDialog(); }
    ~TDialogScope() { executer_.LeaveDialog(); }
    TDialogScope(const TDialogScope&) = delete;
    TDialogScope& operator=(const TDialogScope&) = delete;

   private:
    TCmdExecuter& executer_;
  };

  // ---- Commands and inputs ----
  void SetCommand(TCommandId id);
  void ResetCommand();
  // Esc: an unfinished trace recording loses the locus it made; then reset.
  void CancelCommand();
  void BuildInputs(TCommandId id);
  void ClearInputs();
  // A command's inputs start: the timer stops and the current object is forgotten.
  void PrepareInputs();
  TInputType CurrentInputType() const;
  // The objects under a paint-box pixel that accept the code, best first; the first one.
  TRezObj* FindObjectsAt(int x, int y, TInputType code);
  // Mouse down without a command: chooses the current object among the candidates.
  void PickObject(int x, int y);
  TRezObj* ChooseFromList(int x, int y);
  void CollectInput(int x, int y);
  TRezObj* InputObject(int index) const;
  // Every input is filled (or the command has none): the command runs now.
  bool InputsComplete() const { return InputIndex < 0 ? Inputs.empty() : InputIndex >= static_cast<int>(Inputs.size()); }
  // A context or attribute menu's command on an object.
  void ApplyToObject(TRezObj* obj, int value);
  void ShowMessageBox(plat::MessageKind kind, const std::string& text);
  void UpdateCursor(bool shift);

  // Runs the current command's row at a paint-box pixel once its inputs are complete,
  // shows the result of the object it added (an equal object reused, shown or restored),
  // then resets unless the command left is one that stays or resets itself. A command
  // whose kinds are not part of this version is answered with a message.
  virtual void ExecuteCommand(int x, int y);
  // Commands that are not reset after they ran.
  static bool StaysAfterExecution(TCommandId id);
  // Starts the animation of the construction's animation source.
  virtual void StartAnimation();
  // The pace of an animation: one step per frame of this many milliseconds at most, about
  // the refresh rate of a screen, so that a step's size means the same on every machine.
  static constexpr int kAnimationFrameMs = 17;

  // ---- Mouse and animation, as the control's paint box reports them ----
  virtual void MouseDown(int x, int y, TShiftState shift);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(int x, int y, TShiftState shift);
  virtual void DblClick();
  // One step of a running animation, run by the control window's handler of the step
  // message; a message left over from an animation that has ended does nothing.
  virtual void AnimationStep();
  // Where a MSG_NAVIGATE leads: without a text box (id 0) the construction's back or
  // forward link, else the target of link `link` of the active text box with the id
  // `textBoxId`; empty when there is none.
  std::string NavigationTarget(std::intptr_t link, std::intptr_t textBoxId) const;
  // "*", "+" and "-" while an animation runs; false when the key was not for it.
  virtual bool AnimationKey(char key, TShiftState shift);

  // ---- Steps of the command rows ----
  // A new object of a kind from parents, added; the object that stands in the list, null
  // when a parent is missing or the kind cannot be made.
  TRezObj* MakeObject(const TRezClass& kind, const std::vector<TRezObj*>& parents);
  // The same for the kinds defined by a term beside their parents.
  TRezObj* MakeObjectWithTerm(const TRezClass& kind, const std::vector<TRezObj*>& parents, const std::string& term);
  // Adds a new object and keeps the result; the object that stands in the list.
  TRezObj* AddNew(TRezObjPtr obj);
  // The answer to a command (or a case of one) whose kinds are not part of this version:
  // the message, then the command is cancelled.
  void AnswerNotInThisVersion();
  void InvalidatePaintBox();

  // Maps an object with the transformation of a map type and defining objects (map
  // type 0: the current transformation).
  void MakeMappedObj(int mapType, TRezObj* obj, bool connect, TRezObj* second, TRezObj* third);
  void AddPolygonVertex();
  // The meets of two curves: an intersection helper with its intersection points, or the
  // meet of two straight lines.
  void MakeIntersection(TRezObj* a, TRezObj* b);
  // The image of a polygon or regular polygon under the current transformation.
  void MapPolygon(TRezObj* polygon, bool connect);
  void CheckConstruction();
  void StartMacro(int index);
  void FinishMacro();
  // The running macro's next start object becomes the input; false when the macro needs
  // none more (it has finished).
  bool AskMacroInput();
  // The chosen object becomes the target of the running macro's step, and the next
  // step's input is asked for.
  void BindMacroTarget();

  // The trace recording of the current command made this locus: Esc frees it.
  void NoteRecordedLocus(TRezObj* locus);

  // ---- Dialog steps ----
  bool AskRadiusTerm();
  bool AskAngleTerm();
  void MakeRadiusCircle();
  void MakeAngleLine();
  void NewTermObject();
  // A new graph of the term the value dialog gives, shown when the term is valid.
  void MakeFunctionGraph();
  void EditTermObject();
  void EditNumberRange();
  void EditObjectValues();
  void RenameObject(TRezObj* obj);
  void EditComment(TRezObj* textBox);
  void NewTextBox();

  // ---- Object steps ----
  void ToggleVisibility(TRezObj* obj);
  void DeleteWithConfirm(TRezObj* obj);
  void BindPointToLine(TRezObj* point, TRezObj* line);
  void UnbindPoint(TRezObj* point);

  // ---- Drawing ----
  int LoadDrawing(plat::Rect screenRect);
  void FitDrawing(plat::Rect screenRect);
  void FreeDrawing();

 private:
  // Forgets every reference into the construction (before it is replaced or freed).
  void ForgetObjects();
  // Drops every reference to an object that is no longer in the construction (right
  // after something was freed, before anything new can take its memory).
  void DropGoneReferences();
  void FreeFromConstruction(TRezObj* obj);
  void FillInput(TRezObj* obj);
  // The screen position of an object plus (10, 10), where its dialog opens.
  plat::Point ObjectScreenPos(const TRezObj* obj) const;
  plat::Point ScreenPos(plat::Point pixel) const;
  plat::Point CentredDialogPos(int width, int height) const;
  bool IsCoordSystemObject(const TRezObj* obj) const;
  // A value dialog of a command at the paint-box point (150, 100) plus (10, 10); the first
  // line of the term when it was confirmed.
  bool AskCommandTerm(TCommandId kind, std::string& term);

  plat::WindowHandle window_;
  TExecuterToolBar* toolBar_;
  TExecuterPaintBox* paintBox_;
  TExecuterDialogs* dialogs_;
  TExecuterMacros* macros_;
  TExecuterPaintBox defaultPaintBox_;
  TExecuterToolBar defaultToolBar_;
  TExecuterDialogs defaultDialogs_;
  TConstructionMacros defaultMacros_{*this};
  std::unique_ptr<TRezTimer> timer_;
  TCommandId command_ = TCommandId::None;
  TExecuterMode mode_ = TExecuterMode::Idle;  // never Dialog: the open windows are counted
  int dialogDepth_ = 0;
  // The locus the current trace recording made (by id: the object may be gone).
  std::int32_t recordedLocusId_ = 0;
  // The points the clicks of the current command made on empty space.
  std::vector<TRezObj*> madeByClicks_;
  // The result of the last AddObject of a step.
  int lastAddResult_ = 0;

  // The add result of an execution, as a message.
  void ShowAddResult(int result);
  // Mapping helpers.
  // A filled area over `image` when the last step added it anew, the defining points are
  // mapped and `source` has an area of its own (`results` lists the add results that count
  // as added anew).
  void AddAreaOverImage(const TRezObj* source, TRezObj* image, std::initializer_list<int> results);
  TRezObj* FindTransformation(int mapType, const std::vector<TRezObj*>& defining) const;
  TRezObj* MapPointImage(TRezObj* point, bool visible);
  void MakeMapConnector(TRezObj* source, TRezObj* image);
  // The posted message target is gone or the control is being destroyed.
  bool Destroying() const { return paintBox_->Tag() < 0; }
  // Ends a running animation: the flag cleared and the command reset.
  void EndAnimation();
  // What every end of an animation undoes, whatever ends it (a bound, a click, a reset,
  // another command, a new drawing): the construction's animating flag and the drag of
  // the source, and the pace of the steps.
  void LeaveAnimation();
  // One step of the construction; the next waits for the animation's next frame.
  void RunAnimationStep();
  // A frame of the animation's pace: the step that is due is posted.
  void AnimationFrame();

  // The pace of the animation's steps, and its state: a step has run and the next is
  // due at the next frame; the message of a step has been posted and not yet handled.
  plat::Timer frameTimer_;
  bool stepDue_ = false;
  bool stepPosted_ = false;
};
