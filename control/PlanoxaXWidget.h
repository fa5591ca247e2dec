#pragma once
// The control: a form with the paint box of the drawing, the vertical tool bar, the logo
// and the status text; its automation face, events, property bag and site (control/
// PlanoxaXApi.h); the road from a DataFile to a drawing (timer, download, load); and the
// window messages the rest of the system sends to it. User input goes to the command
// executer, which the control owns.
#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/CmdExecuter.h"
#include "control/PlanoxaXApi.h"
#include "control/SmallDialogs.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Messages.h"
#include "platform/Timer.h"

class QLabel;
class QTimer;
class TToolBarWidget;
class TPlanoxaXPaintBox;

class TPlanoxaX : public QWidget,
                  public plx::IPlanoxaX,
                  public TExecuterPaintBox,
                  public TExecuterToolBar,
                  public TExecuterDialogs,
                  public IDataFileProperty {
 public:
  // Makes the executer of a new control (tests give one that records its calls).
  using ExecuterFactory = std::function<std::unique_ptr<TCmdExecuter>(
      plat::WindowHandle, TExecuterToolBar*, TExecuterPaintBox*, TExecuterDialogs*)>;

  // A control with one reference, held by the caller.
  explicit TPlanoxaX(ExecuterFactory makeExecuter = {});

  // ---- IUnknown ----
  plx::HResult QueryInterface(std::string_view iid, void** out) override;
  std::uint32_t AddRef() override;
  // The last reference runs the destroy handling and frees the control. Released inside
  // one of its own calls (a modal window of a step is open), the control leaves the page
  // at once and the destruction waits until the outermost call has returned.
  std::uint32_t Release() override;

  // ---- IPlanoxaX ----
  plx::HResult GetDataFile(std::string& value) override;
  plx::HResult PutDataFile(const std::string& value) override;
  plx::HResult AboutBox() override;
  plx::HResult GetIdOfName(const std::string& name, std::int32_t& dispId) override;
  plx::HResult GetProperty(std::int32_t dispId, plx::Variant& value) override;
  plx::HResult PutProperty(std::int32_t dispId, const plx::Variant& value) override;
  plx::HResult InvokeMethod(std::int32_t dispId) override;
  std::string LastErrorText() override { return lastError_; }
  plx::HResult Advise(plx::IPlanoxaXEvents* sink) override;
  plx::HResult Unadvise() override;
  plx::HResult GetClassID(std::string& clsid) override;
  plx::HResult InitNew() override { return plx::kOk; }
  plx::HResult Load(plx::IPropertyBag* bag) override;
  plx::HResult Save(plx::IPropertyBag*) override { return plx::kOk; }
  plx::HResult SetClientSite(plx::IControlSite* site) override;
  void* Window() override { return static_cast<QWidget*>(this); }
  plx::HResult GetLoadState(plx::LoadState& state) override;
  plx::HResult SaveCopy(const std::string& path, int mode) override;

  // ---- IDataFileProperty (the property page) ----
  std::string GetDataFile() const override;
  void SetDataFile(const std::string& dataFile1252) override;

  // ---- What tests and the widgets look at ----
  TCmdExecuter* Executer() const { return executer_.get(); }
  TRezObjListe* Construction() const { return executer_ ? executer_->Construction.get() : nullptr; }
  // The window the control's messages go to; an empty handle once it is destroyed.
  plat::WindowHandle ControlWindow() const;
  QWidget* PaintBox() const;
  TToolBarWidget* ToolBar1() { return &ToolBar(); }
  const std::string& StatusText() const { return statusText_; }  // Windows-1252
  const std::string& PageURL() const { return pageUrl_; }
  const std::string& VersionText() const { return versionText_; }
  const std::string& TitleText() const { return titleText_; }
  int LoadResult() const { return loadResult_; }
  bool BagLoaded() const { return bagLoaded_; }
  bool LaidOut() const { return laidOut_; }
  // The object whose context menu is open.
  TRezObj* MenuObject = nullptr;
  TShiftState ShiftState;
  const std::string& SaveFileName() const { return saveFileName_; }
  bool ToolBarOn() const { return toolBarOn_; }
  // Tool bar on (50 pixels wide, buttons from the construction's tool string, big logo)
  // or off.
  void EnableToolBar(bool on);
  // The big logo below the tool bar (on only with a construction).
  void ShowBigLogo(bool on);
  bool BigLogoShown() const { return toolBarOn_ && bigLogoOn_; }
  // The macros menu from the construction's macro names (one name: the macros button's hint).
  void FillMacrosMenu(const std::vector<std::string>& macroNames);
  // The picture of the paint box as the screen has it.
  const plat::Bitmap& ScreenBitmap() const { return screen_; }

  // ---- The window messages ----
  std::intptr_t HandleMessage(const plat::WindowMessage& message);

  // The paint box's events (its widget passes them on).
  // Paints the part `area` of the paint box.
  void PaintBoxPaint(QWidget* box, const QRect& area);
  void PaintBoxResized();
  void PaintBoxMouse(int kind, int x, int y, TShiftState shift);

 protected:
  ~TPlanoxaX() override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

  // ---- TExecuterPaintBox ----
  void Invalidate() override;
  void SetCursor(int cursor) override;
  bool InstallCursor(int number, const std::string& resourceName) override;
  int Tag() const override { return paintBoxTag_; }
  plat::Point ClientToScreen(plat::Point pixel) const override;
  plat::Point ClientSize() const override;
  plat::Canvas* Canvas() override { return &screenCanvas_; }
  // ---- TExecuterToolBar ----
  void AllButtonsUp() override;

 public:
  // ---- TExecuterDialogs ----
  void ShowMessage(plat::MessageKind kind, const std::string& text) override;
  bool AskYesNo(const std::string& question) override;
  int ChooseFromList(plat::Point screen, const std::vector<std::string>& lines) override;
  bool ShowTaskResult(bool success, bool offerLink) override;
  // The term, value, range, name and text dialogs (control/PlanoxaXDialogsWidget.cpp);
  // without a user to answer they are cancelled.
  bool AskTerm(TCommandId kind, plat::Point screen, TRezObj* edited, std::string& term) override;
  bool AskCoordinates(plat::Point screen, TRezObj& obj, std::string& xTerm, std::string& yTerm) override;
  bool EditTermObject(TGTermObj& obj, plat::Point screen) override;
  bool EditSliderRange(TGNumberObj& slider, const std::string& caption) override;
  bool AskName(TRezObj& obj, plat::Point screen, const std::string& caption) override;
  bool EditText(TRezObj* textBox, plat::Point screen, const std::string& caption) override;

 private:
  class TWindowProc;
  friend class TPlanoxaXPaintBox;
  // Counts the control's calls in progress (every way into the executer passes one): a
  // last release inside one is carried out when the outermost ends.
  struct TCallScope {
    explicit TCallScope(TPlanoxaX& c) : control(c) { ++control.callDepth_; }
    ~TCallScope() {
      if (--control.callDepth_ == 0 && control.releasePending_) control.FinishRelease();
    }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;
    TPlanoxaX& control;
  };
  // The destruction of a release that came inside a call; the widget goes from the event loop.
  void FinishRelease();
  // The control that a nested window gave back is gone, or released meanwhile: the step
  // that opened the window ends there.
  static bool Gone(const QPointer<TPlanoxaX>& control);

  void Fire(std::int32_t eventId, std::int16_t* key = nullptr);
  // The create event, once, when a sink is there to hear it.
  void FireCreate();
  void Layout();
  // Where Layout puts the paint box, with or without the tool bar beside it.
  QRect PaintBoxGeometry(bool withToolBar) const;
  // The tool bar, made on first use.
  TToolBarWidget& ToolBar();
  // Gives the big logo its picture, once: before it is first shown, or while the load
  // timer runs.
  void EnsureLogoPicture();
  static QColor ToolBarColour();
  // Arms the load timer, unless an http(s) DataFile waits for its next attempt.
  void StartLoadTimer();
  // After a failed http(s) attempt: the next one after a pause that grows with each failure.
  void ScheduleUrlRetry();
  void LoadDataFileMessage();
  int FetchDataFile();
  int LoadDataFile();
  void Navigate(std::intptr_t link, std::intptr_t textBoxId);
  void DestroyHandling();
  void DrawStatus(QWidget* box);
  // Where the picture of the paint box differs from the one painted last (empty: nowhere).
  QRect ChangedRect() const;
  void Present();
  // ---- Menus, keys and tool buttons ----
  // A right click without a command: the object's context menu or the main menu.
  void PopupMenuAt(int x, int y);
  void MainMenuChoice(int tag);
  // A context menu item's command on MenuObject.
  void ObjectCommand(int id);
  void SaveAs();
  void ResetDrawing();
  void ZoomBy(double factor);
  void ToolButtonClick(int index, std::int32_t tag);
  void ChooseMacro(int buttonIndex);
  // The mouse released over the logo or the tool bar's lowest part.
  void LogoMouseUp(int x, int y, Qt::KeyboardModifiers modifiers);
  void ToolBarMouseUp(int x, int y, Qt::KeyboardModifiers modifiers);
  bool eventFilter(QObject* watched, QEvent* event) override;
  plx::HResult Fail(plx::HResult code, const std::string& text);

  std::uint32_t refs_ = 1;
  int callDepth_ = 0;
  // Released while a call was in progress: the destruction waits for its end.
  bool releasePending_ = false;
  bool destroyed_ = false;
  bool createFired_ = false;
  std::shared_ptr<TWindowProc> windowProc_;
  plx::IControlSite* site_ = nullptr;
  plx::IPlanoxaXEvents* sink_ = nullptr;
  std::string lastError_;

  TPlanoxaXPaintBox* paintBox_ = nullptr;
  std::unique_ptr<TToolBarWidget> toolBar_;
  QLabel* logo_ = nullptr;
  // The small icon at the foot of the tool bar, shown while the big logo is not.
  QLabel* icon_ = nullptr;
  QTimer* presentTimer_ = nullptr;
  plat::Bitmap screen_;
  // The picture as the last paint of the construction took it (its pixels are shared
  // with the screen's picture until that changes).
  QImage shown_;
  // The part of the picture (with these pixels) that differed from shown_ when the last
  // drag step asked for its paint.
  QRect changed_;
  const uchar* changedBits_ = nullptr;
  plat::Canvas screenCanvas_;
  std::unique_ptr<TCmdExecuter> executer_;
  int paintBoxTag_ = 0;

  std::string dataFile_;  // UTF-8, as the container gave it
  std::string pageUrl_;
  std::string saveFileName_;
  std::string versionText_;
  std::string titleText_ = "PlanoxaX  2.6";
  std::string statusText_;  // Windows-1252
  std::string fetchText_;   // Windows-1252
  int loadResult_ = 0;
  // An http(s) DataFile that failed waits this long before it is asked for again (0: no
  // failure yet); the wait runs on retryTimer_, and the load timer takes over at its end.
  int retryPauseMs_ = 0;
  plat::Timer retryTimer_;
  int attempts_ = 0;
  int lastFetch_ = 0;
  bool bagLoaded_ = false;
  bool laidOut_ = false;
  bool firstPaintDone_ = false;
  bool logoPictureMade_ = false;
  bool toolBarOn_ = true;
  bool bigLogoOn_ = true;
  // The executer's screen cursors 1 to 5 as installed (none: a shape of the system).
  std::array<std::optional<QCursor>, 6> cursors_;
  bool loading_ = false;
  bool needsRedraw_ = true;
  bool painted_ = false;
  // The transformation submenu has been made (it stays once made).
  bool mapMenuMade_ = false;
  std::vector<std::string> macroNames_;

  // The stored form properties that have no effect.
  bool autoScroll_ = false, autoSize_ = false, keyPreview_ = false, scaled_ = false, dropTarget_ = false,
       doubleBuffered_ = false;
  std::int32_t borderStyle_ = 0, pixelsPerInch_ = 96, printScale_ = 1, cursor_ = 0;
  std::string helpFile_;
  std::int32_t color_ = 0x00FFFFFF;
};
