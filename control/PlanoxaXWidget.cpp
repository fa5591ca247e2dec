#include "control/PlanoxaXWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QColorDialog>
#include <QFileDialog>
#include <QCursor>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "base/Declar.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/ControlMenus.h"
#include "control/ControlMenusWidget.h"
#include "control/FileIO.h"
#include "control/Links.h"
#include "control/PlanoxaX.h"
#include "control/PlanoxaXModule.h"
#include "control/Startup.h"
#include "control/ToolBarWidget.h"
#include "control/dialogs/AboutBox.h"
#include "control/dialogs/Pictures.h"
#include "control/dialogs/PropPage.h"
#include "control/dialogs/SelectWin.h"
#include "control/dialogs/ValidateResultWin.h"
#include "model/RezTransformation.h"
#include "objects/RezText.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/FontMap.h"
#include "platform/QtBridge.h"
#include "platform/Registry.h"
#include "platform/Text1252.h"
#include "platform/UrlDownload.h"

namespace {

constexpr int kToolBarWidth = 50;
constexpr int kLogoWidth = 50, kLogoHeight = 64;

// The direction a posted animation message names: one of the two animation commands.
bool IsAnimationDirection(std::intptr_t direction) {
  return direction == static_cast<std::intptr_t>(TCommandId::AnimateBackward) ||
         direction == static_cast<std::intptr_t>(TCommandId::AnimateForward);
}

int& LiveObjects() {
  static int count = 0;
  return count;
}

// The controls alive now, newest last (the model's message boxes go over the newest).
std::vector<TPlanoxaX*>& LiveControls() {
  static std::vector<TPlanoxaX*> controls;
  return controls;
}

// The control whose file is being read: the reader's message boxes are its own.
TPlanoxaX*& LoadingControl() {
  static TPlanoxaX* loading = nullptr;
  return loading;
}

// The messages break lines with "\r\n" (and a lone "\r"): all as "\n".
std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') out += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
  }
  return out;
}

bool Headless() {
  const QString platform = QGuiApplication::platformName();
  return platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal");
}

// A message box over `owner`; on the standard error stream as "Title: text" when nobody
// could close a box.
void ShowBox(QWidget* owner, bool userPresent, plat::MessageKind kind, const std::string& text1252) {
  const std::string text = WithLineFeeds(text1252);
  const char* title = plat::MessageKindTitle(kind);
  if (!userPresent || Headless()) {
    std::fprintf(stderr, "%s: %s\n", plat::Cp1252ToUtf8(title).c_str(), plat::Cp1252ToUtf8(text).c_str());
    std::fflush(stderr);
    return;
  }
  const QMessageBox::Icon icon = kind == plat::MessageKind::Error     ? QMessageBox::Critical
                                 : kind == plat::MessageKind::Warning ? QMessageBox::Warning
                                                                      : QMessageBox::Information;
  QMessageBox box(icon, plat::ToQString(title), plat::ToQString(text), QMessageBox::Ok, owner);
  box.exec();
}

// A question with Qt's buttons "Ja" and "Nein" (in the dialogs' language).
std::unique_ptr<QMessageBox> QuestionBox(QWidget* owner, const std::string& question1252) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, plat::ToQString("Frage"),
                                           plat::ToQString(WithLineFeeds(question1252)),
                                           QMessageBox::Yes | QMessageBox::No, owner);
  box->setObjectName(QStringLiteral("Question"));
  return box;
}

// Where the save dialog starts when no name was chosen yet: the construction's own file,
// in its folder; a construction from the web keeps its name and starts in the home folder.
QString SaveDialogStart(const std::string& dataFile) {
  if (dataFile.empty()) return {};
  if (IsRemoteDataFile(dataFile)) {
    const QString name = QUrl(QString::fromStdString(dataFile)).fileName();
    return name.isEmpty() ? QString() : QDir::home().filePath(name);
  }
  if (IsUrlDataFile(dataFile)) {
    const std::optional<std::string> path = plat::FileUrlPath(dataFile);
    return path ? QFileInfo(QString::fromStdString(*path)).absoluteFilePath() : QString();
  }
  return QFileInfo(QString::fromStdString(dataFile)).absoluteFilePath();
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s;
  s.Shift = mods & Qt::ShiftModifier;
  s.Ctrl = mods & Qt::ControlModifier;
  s.Alt = mods & Qt::AltModifier;
  s.Left = buttons & Qt::LeftButton;
  s.Right = buttons & Qt::RightButton;
  s.Middle = buttons & Qt::MiddleButton;
  return s;
}

}  // namespace

// The paint box: shows the control's screen picture and passes its mouse on.
class TPlanoxaXPaintBox : public QWidget {
 public:
  enum { kDown = 0, kMove = 1, kUp = 2, kDouble = 3 };
  explicit TPlanoxaXPaintBox(TPlanoxaX* control) : QWidget(control), control_(control) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent* e) override { control_->PaintBoxPaint(this, e->rect()); }
  void resizeEvent(QResizeEvent*) override { control_->PaintBoxResized(); }
  void mousePressEvent(QMouseEvent* e) override { Pass(kDown, e, e->buttons() | e->button()); }
  void mouseMoveEvent(QMouseEvent* e) override { Pass(kMove, e, e->buttons()); }
  void mouseReleaseEvent(QMouseEvent* e) override { Pass(kUp, e, e->button()); }
  // Only the left button double-clicks; the second press of another button is a press.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    Pass(e->button() == Qt::LeftButton ? kDouble : kDown, e, e->buttons() | e->button());
  }

 private:
  void Pass(int kind, QMouseEvent* e, Qt::MouseButtons buttons) {
    const QPoint p = e->position().toPoint();
    control_->PaintBoxMouse(kind, p.x(), p.y(), ShiftOf(e->modifiers(), buttons));
  }
  TPlanoxaX* control_;
};

// The control window that messages are addressed to; it outlives no control.
class TPlanoxaX::TWindowProc : public plat::MessageTarget {
 public:
  explicit TWindowProc(TPlanoxaX* control) : control_(control) {}
  std::intptr_t HandleMessage(const plat::WindowMessage& message) override {
    return control_ ? control_->HandleMessage(message) : 0;
  }
  TPlanoxaX* control_;
};

// ---- Creation and destruction ----

plat::WindowHandle TPlanoxaX::ControlWindow() const {
  return windowProc_ ? plat::WindowHandle(std::weak_ptr<plat::MessageTarget>(windowProc_)) : plat::WindowHandle();
}

TPlanoxaX::TPlanoxaX(ExecuterFactory makeExecuter)
    : QWidget(nullptr), windowProc_(std::make_shared<TWindowProc>(this)), screen_(1, 1), screenCanvas_(screen_) {
  ++LiveObjects();
  LiveControls().push_back(this);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  QFont formFont(QStringLiteral("Arial"));
  formFont.setPixelSize(13);
  setFont(formFont);

  // Version and title: the version this module was built as, the one saved files name.
  versionText_ = std::string(ControlFileVersion);
  titleText_ = TitleOfVersion(versionText_);

  // The form: paint box and logo; the tool bar and the logo's picture are made when the
  // form is first laid out (they take the most time of the form, and the load timer runs
  // by then).
  paintBox_ = new TPlanoxaXPaintBox(this);
  logo_ = new QLabel(this);
  logo_->setFixedSize(kLogoWidth, kLogoHeight);
  logo_->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
  logo_->hide();
  logo_->installEventFilter(this);

  // First paint pending; the screen's resolution and the start font.
  const QScreen* screen = paintBox_->screen() ? paintBox_->screen() : QGuiApplication::primaryScreen();
  const double ppi = screen ? screen->logicalDotsPerInchX() : 96.0;
  PixelsPerCmX = PixelsPerCmY = DefaultViewScaleX = DefaultViewScaleY = ppi / 2.54;
  DefaultTextFont = plat::Font{};
  DefaultTextFont.size = 10;
  // Drawing goes through the back buffer.
  UseBackBuffer = true;

  // Drawing that happens outside a paint (blinking, the banner, auto-repeat) reaches the
  // screen at the next tick of this timer.
  presentTimer_ = new QTimer(this);
  presentTimer_->setInterval(40);
  QObject::connect(presentTimer_, &QTimer::timeout, this, [this] {
    if (executer_ && executer_->Timer().Mode() != TRezTimer::kIdle && executer_->Timer().Mode() != TRezTimer::kModeLoad)
      paintBox_->update();
  });
  presentTimer_->start();
  retryTimer_.SetOnTick([this] {
    retryTimer_.SetEnabled(false);
    if (executer_) executer_->Timer().StartLoad();
  });

  // The executer with the control window, the tool bar and the paint box.
  if (makeExecuter) executer_ = makeExecuter(ControlWindow(), this, this, this);
  else executer_ = std::make_unique<TCmdExecuter>(ControlWindow(), this, this, this);
  resize(400, 300);
  // The container connects its sink right after making the control: the create event
  // reaches it from the event loop.
  QTimer::singleShot(0, this, [this] { FireCreate(); });
}

QColor TPlanoxaX::ToolBarColour() { return QApplication::palette().color(QPalette::Button); }

void TPlanoxaX::EnsureLogoPicture() {
  if (logoPictureMade_) return;
  logoPictureMade_ = true;
  // The logo's yellow becomes the tool bar's colour and its white transparent; the picture
  // then fits the logo's frame below the tool bar.
  QImage image = dlg::LogoPicture().toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb barColour = ToolBarColour().rgb();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb px = image.pixel(x, y) & 0xFFFFFF;
      if (px == 0xFFFF00) image.setPixel(x, y, barColour);  // $00FFFF (BGR): yellow
      else if (px == 0xFFFFFF) image.setPixel(x, y, 0);
    }
  logo_->setPixmap(
      QPixmap::fromImage(image.scaled(kLogoWidth, kLogoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

TToolBarWidget& TPlanoxaX::ToolBar() {
  if (toolBar_) return *toolBar_;
  toolBar_ = std::make_unique<TToolBarWidget>(this, 12);
  QToolBar* bar = toolBar_->Bar();
  bar->setOrientation(Qt::Vertical);
  bar->hide();
  // Under the logo, as if made before it.
  bar->stackUnder(logo_);
  // The bar keeps the colour of buttons, not the form's white.
  QPalette barPalette = bar->palette();
  barPalette.setColor(QPalette::Window, ToolBarColour());
  bar->setPalette(barPalette);
  bar->setAutoFillBackground(true);
  // The small icon is the logo's emblem on the tool bar's own colour; clicks on it are
  // the tool bar's.
  QImage emblem = dlg::LogoPicture().toImage().convertToFormat(QImage::Format_ARGB32).copy(6, 9, 52, 52);
  for (int y = 0; y < emblem.height(); ++y)
    for (int x = 0; x < emblem.width(); ++x)
      if ((emblem.pixel(x, y) & 0xFFFFFF) == 0xF0F5FF) emblem.setPixel(x, y, 0);
  icon_ = new QLabel(bar);
  icon_->setObjectName(QStringLiteral("ImgIcon"));
  icon_->setPixmap(QPixmap::fromImage(emblem.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  icon_->setFixedSize(32, 32);
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon_->hide();
  bar->installEventFilter(this);
  toolBar_->OnButtonClick = [this](int index, std::int32_t tag) { ToolButtonClick(index, tag); };
  return *toolBar_;
}

TPlanoxaX::~TPlanoxaX() {
  DestroyHandling();
  --LiveObjects();
}

void TPlanoxaX::DestroyHandling() {
  if (destroyed_) return;
  destroyed_ = true;
  Fire(plx::EVENT_OnDestroy);
  std::erase(LiveControls(), this);
  if (LoadingControl() == this) LoadingControl() = nullptr;
  retryTimer_.SetEnabled(false);
  // The executer's reset only clears the command from here on.
  paintBoxTag_ = -1;
  if (executer_) {
    if (executer_->IsAnimating()) executer_->ResetCommand();
    executer_->Timer().Stop();
    MenuObject = nullptr;
    executer_->FreeDrawing();
    executer_.reset();
  }
  // Messages still posted to the control are dropped.
  windowProc_->control_ = nullptr;
  windowProc_.reset();
  if (presentTimer_) presentTimer_->stop();
  sink_ = nullptr;
  if (site_) {
    site_->Release();
    site_ = nullptr;
  }
}

plx::HResult TPlanoxaX::QueryInterface(std::string_view iid, void** out) {
  if (!out) return plx::kPointer;
  *out = nullptr;
  if (iid == plx::IID_IUnknown || iid == plx::IID_IPlanoxaX) {
    *out = static_cast<plx::IPlanoxaX*>(this);
    AddRef();
    return plx::kOk;
  }
  return plx::kNoInterface;
}

std::uint32_t TPlanoxaX::AddRef() { return ++refs_; }

std::uint32_t TPlanoxaX::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  if (callDepth_ > 0) {
    // A step has a window open: it goes on in its executer, and the control only leaves
    // the page until the outermost call has returned.
    releasePending_ = true;
    retryTimer_.SetEnabled(false);
    hide();
    setParent(nullptr);
    return 0;
  }
  DestroyHandling();
  hide();
  setParent(nullptr);
  delete this;
  return 0;
}

void TPlanoxaX::FinishRelease() {
  releasePending_ = false;
  DestroyHandling();
  // The widget goes from the event loop: the event that ended the call may still be on
  // its way out through one of the control's widgets.
  deleteLater();
}

bool TPlanoxaX::Gone(const QPointer<TPlanoxaX>& control) {
  return !control || !control->executer_ || control->releasePending_ || control->destroyed_;
}

void TPlanoxaX::Fire(std::int32_t eventId, std::int16_t* key) {
  if (!sink_ || ((destroyed_ || releasePending_) && eventId != plx::EVENT_OnDestroy)) return;
  plx::IPlanoxaXEvents* sink = sink_;
  sink->AddRef();
  sink->Invoke(eventId, key);
  sink->Release();
}

void TPlanoxaX::FireCreate() {
  if (createFired_ || !sink_) return;
  createFired_ = true;
  Fire(plx::EVENT_OnCreate);
}

plx::HResult TPlanoxaX::Fail(plx::HResult code, const std::string& text) {
  lastError_ = text;
  return code;
}

// ---- Automation face ----

plx::HResult TPlanoxaX::GetDataFile(std::string& value) {
  value = dataFile_;
  return plx::kOk;
}

plx::HResult TPlanoxaX::PutDataFile(const std::string& value) {
  if (value.size() > kMaxDataFileLength)
    return Fail(plx::kInvalidArg, plat::Cp1252ToUtf8(FormatMsg(LoadResString(kResDataFileTooLong),
                                                               {static_cast<unsigned long>(kMaxDataFileLength)})));
  if (value.find('\0') != std::string::npos)
    return Fail(plx::kInvalidArg, plat::Cp1252ToUtf8(LoadResString(kResDataFileNul)));
  if (value == dataFile_) return plx::kOk;
  dataFile_ = value;
  // A new file may be tried again, whatever the last one did, and at once.
  loadResult_ = 0;
  retryPauseMs_ = 0;
  retryTimer_.SetEnabled(false);
  if (executer_) StartLoadTimer();
  return plx::kOk;
}

std::string TPlanoxaX::GetDataFile() const { return plat::Utf8ToCp1252(dataFile_); }
void TPlanoxaX::SetDataFile(const std::string& dataFile1252) { PutDataFile(plat::Cp1252ToUtf8(dataFile1252)); }

plx::HResult TPlanoxaX::AboutBox() {
  const TCallScope scope(*this);
  const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
  ShowAbout(centre.x(), centre.y(), versionText_);
  return plx::kOk;
}

plx::HResult TPlanoxaX::GetIdOfName(const std::string& name, std::int32_t& dispId) {
  const TPlanoxaXMember* m = FindMember(name);
  if (!m) return Fail(plx::kUnknownName, "unknown member " + name);
  dispId = m->DispId;
  return plx::kOk;
}

plx::HResult TPlanoxaX::GetProperty(std::int32_t dispId, plx::Variant& value) {
  const TPlanoxaXMember* m = FindMember(dispId);
  if (!m || m->Kind == TMemberKind::Method) return Fail(plx::kMemberNotFound, "no property " + std::to_string(dispId));
  switch (dispId) {
    case plx::DISPID_Visible: value = isVisible(); break;
    case plx::DISPID_AutoScroll: value = autoScroll_; break;
    case plx::DISPID_AutoSize: value = autoSize_; break;
    case plx::DISPID_AxBorderStyle: value = borderStyle_; break;
    case plx::DISPID_KeyPreview: value = keyPreview_; break;
    case plx::DISPID_PixelsPerInch: value = pixelsPerInch_; break;
    case plx::DISPID_PrintScale: value = printScale_; break;
    case plx::DISPID_Scaled: value = scaled_; break;
    case plx::DISPID_Active: value = isActiveWindow(); break;
    case plx::DISPID_DropTarget: value = dropTarget_; break;
    case plx::DISPID_HelpFile: value = helpFile_; break;
    case plx::DISPID_DoubleBuffered: value = doubleBuffered_; break;
    case plx::DISPID_VisibleDockClientCount: value = std::int32_t{0}; break;
    case plx::DISPID_Cursor: value = cursor_; break;
    case plx::DISPID_DataFile: value = dataFile_; break;
    case plx::DISPID_Caption: value = windowTitle().toStdString(); break;
    case plx::DISPID_Color: value = color_; break;
    case plx::DISPID_Font: value = font().family().toStdString(); break;
    case plx::DISPID_Enabled: value = isEnabled(); break;
    default: return Fail(plx::kMemberNotFound, "no property " + std::to_string(dispId));
  }
  return plx::kOk;
}

plx::HResult TPlanoxaX::PutProperty(std::int32_t dispId, const plx::Variant& value) {
  const TCallScope scope(*this);
  const TPlanoxaXMember* m = FindMember(dispId);
  if (!m || m->Kind == TMemberKind::Method) return Fail(plx::kMemberNotFound, "no property " + std::to_string(dispId));
  if (m->ReadOnly) return Fail(plx::kReadOnly, std::string(m->Name) + " is read only");
  const bool* b = std::get_if<bool>(&value);
  const std::int32_t* n = std::get_if<std::int32_t>(&value);
  const std::string* s = std::get_if<std::string>(&value);
  if ((m->Kind == TMemberKind::Bool && !b) || (m->Kind == TMemberKind::Int && !n) ||
      (m->Kind == TMemberKind::Text && !s))
    return Fail(plx::kTypeMismatch, std::string(m->Name) + ": wrong type of value");
  if (n && (m->MinValue != 0 || m->MaxValue != 0) && (*n < m->MinValue || *n > m->MaxValue))
    return Fail(plx::kInvalidArg, std::string(m->Name) + ": value out of range");
  switch (dispId) {
    case plx::DISPID_Visible: setVisible(*b); break;
    case plx::DISPID_AutoScroll: autoScroll_ = *b; break;
    case plx::DISPID_AutoSize: autoSize_ = *b; break;
    case plx::DISPID_AxBorderStyle: borderStyle_ = *n; break;
    case plx::DISPID_KeyPreview: keyPreview_ = *b; break;
    case plx::DISPID_PixelsPerInch: pixelsPerInch_ = *n; break;
    case plx::DISPID_PrintScale: printScale_ = *n; break;
    case plx::DISPID_Scaled: scaled_ = *b; break;
    case plx::DISPID_DropTarget: dropTarget_ = *b; break;
    case plx::DISPID_HelpFile: helpFile_ = *s; break;
    case plx::DISPID_DoubleBuffered: doubleBuffered_ = *b; break;
    case plx::DISPID_Cursor:
      cursor_ = *n;
      SetCursor(*n);
      break;
    case plx::DISPID_DataFile: return PutDataFile(*s);
    case plx::DISPID_Caption: setWindowTitle(QString::fromStdString(*s)); break;
    case plx::DISPID_Color: {
      color_ = *n & 0x00FFFFFF;
      QPalette pal = palette();
      pal.setColor(QPalette::Window, QColor(color_ & 0xFF, (color_ >> 8) & 0xFF, (color_ >> 16) & 0xFF));
      setPalette(pal);
      break;
    }
    case plx::DISPID_Font: {
      QFont f = font();
      f.setFamily(QString::fromStdString(*s));
      setFont(f);
      break;
    }
    case plx::DISPID_Enabled: setEnabled(*b); break;
    default: return Fail(plx::kMemberNotFound, "no property " + std::to_string(dispId));
  }
  return plx::kOk;
}

plx::HResult TPlanoxaX::InvokeMethod(std::int32_t dispId) {
  if (dispId == plx::DISPID_AboutBox) return AboutBox();
  return Fail(plx::kMemberNotFound, "no method " + std::to_string(dispId));
}

plx::HResult TPlanoxaX::Advise(plx::IPlanoxaXEvents* sink) {
  if (!sink) return Fail(plx::kPointer, "no event sink");
  if (sink_) return Fail(plx::kFail, "an event sink is connected already");
  sink_ = sink;
  FireCreate();
  return plx::kOk;
}

plx::HResult TPlanoxaX::Unadvise() {
  sink_ = nullptr;
  return plx::kOk;
}

plx::HResult TPlanoxaX::GetClassID(std::string& clsid) {
  clsid = std::string(plx::CLSID_PlanoxaX);
  return plx::kOk;
}

plx::HResult TPlanoxaX::Load(plx::IPropertyBag* bag) {
  const TCallScope scope(*this);
  if (!bag) return Fail(plx::kPointer, "no property bag");
  std::string value;
  if (bag->Read("DataFile", value) != plx::kOk) {
    PutDataFile("");
    return plx::kOk;
  }
  bagLoaded_ = true;
  pageUrl_ = site_ ? site_->PageUrl() : std::string();
  // A value the property refuses is the bag's failure too.
  if (auto joined = BagDataFile(pageUrl_, value)) return PutDataFile(*joined);
  return plx::kOk;
}

plx::HResult TPlanoxaX::SetClientSite(plx::IControlSite* site) {
  if (site) site->AddRef();
  if (site_) site_->Release();
  site_ = site;
  QWidget* parent = site ? static_cast<QWidget*>(site->ParentWindow()) : nullptr;
  if (parent && parent != parentWidget()) {
    setParent(parent);
    move(0, 0);
    show();
  } else if (!site && parentWidget()) {
    // Taken off its page: the form leaves the container's window and stays hidden.
    hide();
    setParent(nullptr);
  }
  return plx::kOk;
}

plx::HResult TPlanoxaX::GetLoadState(plx::LoadState& state) {
  state.attempts = attempts_;
  state.fetchResult = lastFetch_;
  state.pending = executer_ && (executer_->Timer().Mode() == TRezTimer::kModeLoad || retryTimer_.Enabled());
  state.painted = painted_ && Construction();
  state.statusText = plat::Cp1252ToUtf8(statusText_);
  state.fetchText = plat::Cp1252ToUtf8(fetchText_);
  return plx::kOk;
}

plx::HResult TPlanoxaX::SaveCopy(const std::string& path, int mode) {
  const TCallScope scope(*this);
  if (!Construction()) return Fail(plx::kFalse, plat::Cp1252ToUtf8(LoadResString(kResNothingShown)));
  if (mode < 1 || mode > 3) return Fail(plx::kInvalidArg, "save mode 1, 2 or 3");
  const int saved = SaveConstruction(path, *Construction(), nullptr, static_cast<std::uint8_t>(mode));
  if (saved != kSaveOk)
    return Fail(plx::kFail, plat::Cp1252ToUtf8(WithLineFeeds(SaveResultText(saved, plat::Utf8ToCp1252(path)))));
  return plx::kOk;
}

// ---- The load road ----

void TPlanoxaX::StartLoadTimer() {
  if (!executer_ || retryTimer_.Enabled()) return;
  executer_->Timer().StartLoad();
}

void TPlanoxaX::ScheduleUrlRetry() {
  if (!executer_) return;
  retryPauseMs_ = NextUrlRetryPause(retryPauseMs_);
  // The pause replaces any request that came meanwhile; its last 250 ms are the load
  // timer's own delay.
  if (executer_->Timer().Mode() == TRezTimer::kModeLoad) executer_->Timer().Stop();
  const int wait = retryPauseMs_ - TRezTimer::kLoadDelay;
  if (wait <= 0) {
    executer_->Timer().StartLoad();
    return;
  }
  retryTimer_.SetInterval(wait);
  retryTimer_.SetEnabled(true);
}

void TPlanoxaX::LoadDataFileMessage() {
  // A load runs pending messages; a request arriving meanwhile is dropped (the load in
  // progress takes the DataFile of its start, and a changed one asks again at its end).
  if (loading_ || !executer_) return;
  if (dataFile_.empty()) return;
  const std::string requested = dataFile_;
  int result = kFetchNoFile;
  try {
    result = FetchDataFile();
  } catch (const std::exception&) {
    statusText_ = std::string(FileMsgText[21]);
    lastFetch_ = kFetchNotLoaded;
    paintBox_->update();
    return;
  }
  lastFetch_ = result;
  ++attempts_;
  if (!executer_ || releasePending_) return;
  if (result == kFetchShown) {
    retryPauseMs_ = 0;
    TRezObjListe* list = Construction();
    EnableToolBar(list && !list->Commands.empty());
    if (list) list->SetScreenRect({0, 0, paintBox_->width(), paintBox_->height()});
    statusText_.clear();
    needsRedraw_ = true;
  } else if (result == kFetchNoFile && IsRemoteDataFile(requested) && dataFile_ == requested) {
    // A server that fails is asked again after a growing pause; the text names the URL
    // and its cause and says so.
    statusText_ = fetchText_;
    ScheduleUrlRetry();
  } else if (result == kFetchNoFile) {
    // A missing local file is looked for every 250 ms: it may be about to be saved.
    statusText_ = std::string(FileMsgText[21]);
    StartLoadTimer();
  } else {
    // A cause the reader named itself (an id too large) stands as its box gave it.
    statusText_ = executer_->LoadCauseText.empty() ? LoadFailureStatusText(loadResult_, plat::Utf8ToCp1252(requested))
                                                   : executer_->LoadCauseText;
    if (loadResult_ == 0) loadResult_ = 8;
    paintBox_->repaint();
  }
  paintBox_->update();
  if (dataFile_ != requested && !loading_) StartLoadTimer();
}

int TPlanoxaX::FetchDataFile() {
  if (dataFile_.empty()) return kFetchNoFile;
  if (!IsUrlDataFile(dataFile_)) {
    executer_->FileName = dataFile_;
    return LoadDataFile();
  }
  const plat::UrlDownloadResult download = plat::DownloadUrl(dataFile_);
  if (!download.path) {
    fetchText_ = UrlFailureText(download, plat::Utf8ToCp1252(dataFile_));
    return kFetchNoFile;
  }
  int result = kFetchNoFile;
  if (plat::FileExists(*download.path)) {
    executer_->FileName = *download.path;
    // The messages of the load name the URL, not the file it was fetched into.
    const TShownFileName shown(*download.path, dataFile_);
    result = LoadDataFile();
  } else if (executer_) {
    executer_->FileName.clear();
  }
  // The cache copy of a remote file goes, loaded or not; a file: URL's file is the file itself.
  if (download.isRemote && IsRemoteDataFile(dataFile_)) std::remove(download.path->c_str());
  return result;
}

int TPlanoxaX::LoadDataFile() {
  if (!plat::FileExists(executer_->FileName)) {
    executer_->FileName.clear();
    fetchText_ = FormatMsg(FileMsgText[6], {plat::Utf8ToCp1252(dataFile_)});
    statusText_ = fetchText_;
    return kFetchNoFile;
  }
  fetchText_.clear();
  // Nothing may point into the construction that the load replaces.
  if (executer_->HasCommand()) executer_->ResetCommand();
  executer_->Timer().Stop();
  MenuObject = nullptr;

  loading_ = true;
  QPointer<TPlanoxaX> alive(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  paintBox_->hide();
  plat::ProcessPendingMessages();
  QCoreApplication::processEvents();
  if (Gone(alive)) {
    QApplication::restoreOverrideCursor();
    return kFetchNoFile;
  }
  TPlanoxaX* const outerLoad = LoadingControl();
  LoadingControl() = this;
  loadResult_ = executer_->LoadDrawing({0, 0, paintBox_->width(), paintBox_->height()});
  LoadingControl() = outerLoad;
  paintBox_->show();
  QApplication::restoreOverrideCursor();
  plat::ProcessPendingMessages();
  QCoreApplication::processEvents();
  loading_ = false;
  if (Gone(alive)) return kFetchNoFile;

  int result = kFetchNotLoaded;
  if (loadResult_ == 0 && Construction()) {
    statusText_.clear();
    // Fitted to the paint box as it is once the tool bar that the construction asks for
    // stands beside it: the objects are computed for that size only, and the back buffer
    // is made for it.
    const QRect box = PaintBoxGeometry(!Construction()->Commands.empty());
    executer_->FitDrawing({0, 0, box.width(), box.height()});
    Construction()->SetBuffered(true);
    FillMacrosMenu(Construction()->MacroList.Names());
    painted_ = false;
    needsRedraw_ = true;
    result = kFetchShown;
  } else if (loadResult_ == 0) {
    loadResult_ = kLoadFailed;
  }
  executer_->FileName.clear();
  paintBox_->update();
  return result;
}

void TPlanoxaX::EnableToolBar(bool on) {
  toolBarOn_ = on;
  bigLogoOn_ = on;
  if (on && Construction()) {
    SetupToolBar(ToolBar(), Construction()->Commands);
    SetMacrosButton(ToolBar(), macroNames_);
  }
  Layout();
}

void TPlanoxaX::ShowBigLogo(bool on) {
  bigLogoOn_ = on && Construction();
  Layout();
  Invalidate();
}

void TPlanoxaX::FillMacrosMenu(const std::vector<std::string>& macroNames) {
  macroNames_ = macroNames;
  SetMacrosButton(ToolBar(), macroNames_);
}

// ---- Painting and layout ----

QWidget* TPlanoxaX::PaintBox() const { return paintBox_; }

QRect TPlanoxaX::PaintBoxGeometry(bool withToolBar) const {
  const int barWidth = withToolBar ? kToolBarWidth : 0;
  return QRect(barWidth, 0, std::max(0, width() - barWidth), height());
}

void TPlanoxaX::Layout() {
  const int barWidth = toolBarOn_ && Construction() ? kToolBarWidth : 0;
  paintBox_->setGeometry(PaintBoxGeometry(barWidth > 0));
  if (barWidth == 0) {
    logo_->move(0, height());
    logo_->hide();
    if (toolBar_) toolBar_->Bar()->hide();
  } else {
    // The tool bar ends at the big logo's top, or takes the whole height without it.
    logo_->move(0, height() - kLogoHeight);
    if (bigLogoOn_) EnsureLogoPicture();
    logo_->setVisible(bigLogoOn_);
    QToolBar* bar = ToolBar().Bar();
    bar->setGeometry(0, 0, barWidth, bigLogoOn_ ? std::max(0, logo_->y()) : height());
    icon_->move(5, bar->height() - 34);
    icon_->setVisible(!bigLogoOn_);
    icon_->raise();
    bar->setVisible(Construction() != nullptr);
  }
  if (TRezObjListe* list = Construction()) list->SetScreenRect({0, 0, paintBox_->width(), paintBox_->height()});
}

void TPlanoxaX::resizeEvent(QResizeEvent*) {
  const TCallScope scope(*this);
  Layout();
  Fire(plx::EVENT_OnResize);
}

void TPlanoxaX::PaintBoxResized() {
  const int w = std::max(1, paintBox_->width()), h = std::max(1, paintBox_->height());
  if (screen_.Width() != w || screen_.Height() != h) {
    screen_.Resize(w, h);
    // The picture is new, though its pixels may lie where the old ones did.
    changedBits_ = nullptr;
  }
  if (TRezObjListe* list = Construction()) list->SetScreenRect({0, 0, paintBox_->width(), paintBox_->height()});
  needsRedraw_ = true;
}

void TPlanoxaX::PaintBoxPaint(QWidget* box, const QRect& area) {
  const TCallScope scope(*this);
  TRezObjListe* list = Construction();
  const bool shown = list && list->Count() > 0;
  if (!firstPaintDone_) {
    // The first paint lays the form out once; with no construction it asks for the file.
    firstPaintDone_ = true;
    Layout();
    laidOut_ = true;
    if (!shown && loadResult_ == 0) {
      StartLoadTimer();
      // While the load timer runs, do once what the first drawing of a construction would
      // otherwise do first: register the font files, make the tool bar and the logo's
      // picture (they stay hidden until a construction is shown), load the default text
      // font and have the window system read the wait cursor of the load, on a window
      // that is never shown.
      QTimer::singleShot(0, this, [this] {
        plat::LoadFontFiles();
        if (toolBarOn_) (void)ToolBar();
        EnsureLogoPicture();
        // Plain and bold, with the glyphs of numbers and short names, which most drawings
        // write first.
        plat::Bitmap probe(96, 24);
        plat::Canvas canvas(probe);
        canvas.font = DefaultTextFont;
        for (const unsigned style : {0u, unsigned{plat::kFontBold}}) {
          canvas.font.style = style;
          canvas.TextOut(0, 0, "0123456789-+.,:;()=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        }
        QWindow cursorProbe;
        cursorProbe.create();
        cursorProbe.setCursor(Qt::WaitCursor);
      });
    }
  } else if (!shown && !dataFile_.empty() && loadResult_ == 0) {
    StartLoadTimer();
  }
  if (shown) {
    QRect part = area;
    if (needsRedraw_) {
      needsRedraw_ = false;
      list->Redraw(list->LastActive(), true);
      // The whole picture is new: what this paint leaves out follows in the next.
      if (!part.contains(box->rect())) box->update();
    }
    const QImage& picture = plat::ImageOf(screen_);
    QPainter painter(box);
    painter.drawImage(part, picture, part);
    // The screen shows this picture everywhere when the paint covered the box, or every
    // place where it differs from the one shown before; else which picture the screen
    // shows outside the part is not known, and the next drag step paints the whole box.
    const bool known = part.contains(box->rect()) ||
                       (picture.constBits() == changedBits_ && part.contains(changed_));
    shown_ = known ? picture : QImage();
    changedBits_ = nullptr;
    painted_ = true;
  } else {
    shown_ = QImage();
    DrawStatus(box);
  }
  Fire(plx::EVENT_OnPaint);
}

void TPlanoxaX::DrawStatus(QWidget* box) {
  QPainter painter(box);
  painter.fillRect(box->rect(), palette().color(QPalette::Window));
  painter.setPen(Qt::black);
  if (!statusText_.empty()) {
    bigLogoOn_ = false;
    logo_->hide();
    painter.setFont(font());
    painter.drawText(QRect(10, 10, std::max(1, box->width() - 20), std::max(1, box->height() - 20)),
                     Qt::AlignLeft | Qt::AlignTop, plat::ToQString(WithLineFeeds(statusText_)));
    return;
  }
  if (bagLoaded_) return;
  // The look before any drawing is chosen.
  QFont f = font();
  f.setPointSize(18);
  painter.setFont(f);
  painter.drawText(10, 10 + QFontMetrics(f).ascent(), QString::fromStdString(titleText_));
  f.setPointSize(12);
  painter.setFont(f);
  const int ascent = QFontMetrics(f).ascent();
  if (dataFile_.empty()) {
    painter.drawText(10, 60 + ascent, plat::ToQString("(Noch keine Zeichnung gew\xE4hlt!)"));
  } else {
    painter.drawText(10, 60 + ascent, plat::ToQString("(wird zur Laufzeit eine Zeichnung aus der Datei"));
    painter.drawText(20, 85 + ascent, QString::fromStdString(dataFile_));
    painter.drawText(10, 110 + ascent, plat::ToQString(" laden.)"));
  }
}

void TPlanoxaX::Present() { paintBox_->update(); }

// ---- Input ----

void TPlanoxaX::PaintBoxMouse(int kind, int x, int y, TShiftState shift) {
  const TCallScope scope(*this);
  ShiftState = shift;
  if (!executer_) return;
  switch (kind) {
    case TPlanoxaXPaintBox::kDown:
      if (shift.Right && !shift.Left) {
        // The right button cancels a command, or opens a menu.
        if (executer_->HasCommand()) executer_->ResetCommand();
        else PopupMenuAt(x, y);
      } else if (shift.Left) {
        executer_->MouseDown(x, y, shift);
      }
      break;
    case TPlanoxaXPaintBox::kMove: executer_->MouseMove(shift, x, y); break;
    case TPlanoxaXPaintBox::kUp: executer_->MouseUp(x, y, shift); break;
    // The second press of a double click reaches the executer only as the double click.
    case TPlanoxaXPaintBox::kDouble: executer_->DblClick(); break;
    default: break;
  }
  if (!executer_) return;
  // A drag step is painted at once: waiting for Qt's next update round leaves the point
  // behind the mouse by several milliseconds. Only the pixels that changed go to the
  // screen: the window system then copies a few rows instead of the whole picture.
  if (kind == TPlanoxaXPaintBox::kMove && executer_->Mode() == TExecuterMode::Dragging) {
    if (needsRedraw_) paintBox_->repaint();
    else if (const QRect changed = ChangedRect(); !changed.isEmpty()) {
      changed_ = changed;
      changedBits_ = plat::ImageOf(screen_).constBits();
      paintBox_->repaint(changed);
      changedBits_ = nullptr;
    }
  } else {
    Present();
  }
}

QRect TPlanoxaX::ChangedRect() const {
  const QImage& now = plat::ImageOf(screen_);
  const QImage& before = shown_;
  if (before.size() != now.size() || before.format() != now.format()) return now.rect();
  // Pictures that share their pixels are the same.
  if (before.constBits() == now.constBits()) return {};
  const int w = now.width(), h = now.height();
  const auto row = [](const QImage& image, int y) { return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)); };
  const std::size_t rowBytes = static_cast<std::size_t>(w) * sizeof(std::uint32_t);
  int top = 0;
  while (top < h && std::memcmp(row(before, top), row(now, top), rowBytes) == 0) ++top;
  if (top == h) return {};
  int bottom = h - 1;
  while (bottom > top && std::memcmp(row(before, bottom), row(now, bottom), rowBytes) == 0) --bottom;
  // The columns: in each row that differs, the first and last differing pixel outside
  // the columns found so far, looked for a block of pixels at a time.
  constexpr int kBlock = 16;
  constexpr std::size_t kBlockBytes = kBlock * sizeof(std::uint32_t);
  int left = w, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint32_t* a = row(before, y);
    const std::uint32_t* b = row(now, y);
    if (left == 0 && right == w - 1) break;
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    int x = 0;
    while (x + kBlock <= left && std::memcmp(a + x, b + x, kBlockBytes) == 0) x += kBlock;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    int r = w;  // one past the last pixel looked at from the right
    while (r - kBlock > right && std::memcmp(a + r - kBlock, b + r - kBlock, kBlockBytes) == 0) r -= kBlock;
    --r;
    while (r > right && a[r] == b[r]) --r;
    right = std::max(right, r);
  }
  if (right < left) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TPlanoxaX::keyPressEvent(QKeyEvent* event) {
  const TCallScope scope(*this);
  ShiftState = ShiftOf(event->modifiers(), QGuiApplication::mouseButtons());
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  int key = 0;
  switch (event->key()) {
    case Qt::Key_Escape: key = 27; break;
    case Qt::Key_G: key = 'G'; break;
    case Qt::Key_K: key = 'K'; break;
    case Qt::Key_Asterisk: key = '*'; break;
    case Qt::Key_Plus: key = '+'; break;
    case Qt::Key_Minus: key = '-'; break;
    default: break;
  }
  // The character goes to the container first, which may replace it or take it away
  // (0): the key then does what the character left names.
  const QString text = event->text();
  if (!text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() < 0x7FFF) {
    const std::int16_t typed = static_cast<std::int16_t>(text[0].unicode());
    std::int16_t key16 = typed;
    Fire(plx::EVENT_OnKeyPress, &key16);
    if (key16 != typed) key = key16 >= 'a' && key16 <= 'z' ? key16 - 'a' + 'A' : key16;
  }
  if (executer_ && !releasePending_) {
    switch (KeyActionOf(key, keypad)) {
      case TKeyAction::Cancel:
        executer_->CancelCommand();
        Present();
        break;
      case TKeyAction::ZoomIn: ZoomBy(kZoomInFactor); break;
      case TKeyAction::ZoomOut: ZoomBy(kZoomOutFactor); break;
      case TKeyAction::AnimationStar: executer_->AnimationKey('*', ShiftState); break;
      case TKeyAction::AnimationPlus: executer_->AnimationKey('+', ShiftState); break;
      case TKeyAction::AnimationMinus: executer_->AnimationKey('-', ShiftState); break;
      case TKeyAction::None: break;
    }
    if (executer_) Present();
  }
  event->accept();
}

// ---- Menus ----

void TPlanoxaX::PopupMenuAt(int x, int y) {
  executer_->SetCommand(TCommandId::ObjectPick);
  MenuObject = executer_->FindObjectsAt(x, y, TInputType::Any);
  const QPoint screen = paintBox_->mapToGlobal(QPoint(x, y));
  QPointer<TPlanoxaX> alive(this);
  if (MenuObject) {
    TPopupMenu items;
    MenuObject->BuildContextMenu(items);
    FilterContextMenu(items);
    std::unique_ptr<QMenu> menu(MakeMenu(EntriesOf(items), this));
    menu->setObjectName(QStringLiteral("ContextMenu"));
    const int tag = RunMenu(*menu, screen);
    if (Gone(alive)) return;
    // The chosen item posts its command to the control window; no choice ends the pick.
    if (tag < 0 || !items.Click(tag)) executer_->ResetCommand();
    return;
  }
  TMainMenuState state = MainMenuStateOf(Construction(), BigLogoShown(), toolBarOn_);
  std::unique_ptr<QMenu> menu(MakeMenu(BuildMainMenu(state, mapMenuMade_), this));
  menu->setObjectName(QStringLiteral("MainMenu"));
  const int tag = RunMenu(*menu, screen);
  if (Gone(alive)) return;
  MainMenuChoice(tag);
}

void TPlanoxaX::MainMenuChoice(int tag) {
  TRezObjListe* list = Construction();
  if (tag >= kMapItemTagBase) {
    TRezObj* transformation = list ? list->Get(tag - kMapItemTagBase) : nullptr;
    if (list && dynamic_cast<TGTransformation*>(transformation) && list->IsActive(transformation)) {
      executer_->ResetCommand();
      executer_->CurrentTransformation = transformation;
      executer_->SetCommand(TCommandId::MapWithChosenTransformation);
    } else {
      executer_->ResetCommand();
    }
    return;
  }
  switch (tag) {
    case kMainReset: ResetDrawing(); break;
    case kMainSave: SaveAs(); break;
    case kMainDelete:
      executer_->ResetCommand();
      executer_->SetCommand(TCommandId::Delete);
      break;
    case kMainUndelete:
      executer_->ResetCommand();
      if (list && list->LastActive() + 1 < list->Count()) {
        list->UndeleteObject(list->Get(list->LastActive() + 1));
        Invalidate();
      }
      break;
    case kMainShowHidden:
      if (list)
        for (int i = 0; i <= list->LastActive() && i < list->Count(); ++i)
          if (TRezObj* obj = list->Get(i); obj && obj->IsValid()) obj->SetVisible(true);
      executer_->ResetCommand();
      Invalidate();
      break;
    case kMainZoomIn: ZoomBy(kZoomInFactor); break;
    case kMainZoomOut: ZoomBy(kZoomOutFactor); break;
    case kMainLogo:
      executer_->ResetCommand();
      ShowBigLogo(!bigLogoOn_);
      break;
    case kMainAbout:
      executer_->ResetCommand();
      AboutBox();
      break;
    default: executer_->ResetCommand(); break;
  }
}

void TPlanoxaX::ZoomBy(double factor) {
  executer_->ResetCommand();
  if (TRezObjListe* list = Construction()) {
    list->Zoom(factor);
    Invalidate();
  }
}

void TPlanoxaX::ResetDrawing() {
  // Only a command under way is cancelled; without one the file is read again.
  const bool constructing = executer_->HasCommand() && executer_->Command() != TCommandId::ObjectPick;
  executer_->CancelCommand();
  if (!constructing && !dataFile_.empty()) {
    // The file again, by the load road (which sets the tool bar by the new tool string).
    loadResult_ = 0;
    LoadDataFileMessage();
    if (!executer_) return;
    saveFileName_.clear();
  }
  Invalidate();
}

void TPlanoxaX::ObjectCommand(int id) {
  TRezObjListe* list = Construction();
  const TCommandId command = static_cast<TCommandId>(id);
  executer_->SetCommand(command);
  // The object of the menu may be gone (a reload in between): nothing to act on.
  if (!list || !MenuObject || !list->Contains(MenuObject)) {
    executer_->ResetCommand();
    return;
  }
  QPointer<TPlanoxaX> alive(this);
  if (command == TCommandId::ChangeColor) {
    const QColor initial = plat::ToQColor(MenuObject->Color);
    QColorDialog dialog(initial, this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    executer_->EnterDialog();
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    if (Gone(alive)) return;
    executer_->LeaveDialog();
    // A cancelled dialog leaves no command behind that the next click would carry out.
    if (!confirmed || !Construction() || !Construction()->Contains(MenuObject)) executer_->ResetCommand();
    else executer_->ApplyToObject(MenuObject, static_cast<int>(plat::FromQRgb(dialog.selectedColor().rgb())));
  } else if (!AttributeMenu(command).empty()) {
    std::unique_ptr<QMenu> menu(MakeAttributeMenu(command, this));
    menu->setObjectName(command == TCommandId::ChangePointShape  ? QStringLiteral("ShapeMenu")
                        : command == TCommandId::ChangeLineStyle ? QStringLiteral("LinesMenu")
                                                                 : QStringLiteral("PatternMenu"));
    const plat::Point p = ClientToScreen(executer_->LastPoint);
    const int index = RunMenu(*menu, QPoint(p.x, p.y));
    if (Gone(alive)) return;
    if (index < 0 || !Construction() || !Construction()->Contains(MenuObject)) executer_->ResetCommand();
    else executer_->ApplyToObject(MenuObject, index);
  } else if (AppliesDirectly(command)) {
    executer_->ApplyToObject(MenuObject, 0);
  } else {
    ShowMessage(plat::MessageKind::Error, MsgText[26]);
    if (!Gone(alive)) executer_->ResetCommand();
  }
  if (!Gone(alive)) Invalidate();
}

// ---- Saving ----

void TPlanoxaX::SaveAs() {
  QPointer<TPlanoxaX> alive(this);
  TRezObjListe* list = Construction();
  if (!list) {
    executer_->ResetCommand();
    return;
  }
  QFileDialog dialog(this, plat::ToQString("Zeichnung speichern unter..."));
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The question about replacing a file comes below, about the file that is written.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(plat::ToQString("Planoxa-Dateien (*.pnz)"));
  dialog.setDefaultSuffix(QStringLiteral("pnz"));
  dialog.setSizeGripEnabled(true);
  const QString start =
      saveFileName_.empty() ? SaveDialogStart(dataFile_) : QFileInfo(QString::fromStdString(saveFileName_)).absoluteFilePath();
  if (!start.isEmpty()) {
    dialog.setDirectory(QFileInfo(start).absolutePath());
    dialog.selectFile(QFileInfo(start).fileName());
  }
  executer_->EnterDialog();
  const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  if (Gone(alive)) return;
  executer_->LeaveDialog();
  if (confirmed) {
    const std::string target = SaveTargetName(dialog.selectedFiles().front().toStdString());
    bool write = true;
    if (plat::FileExists(target)) {
      const std::unique_ptr<QMessageBox> question = QuestionBox(this, OverwriteQuestion(plat::Utf8ToCp1252(target)));
      question->setObjectName(QStringLiteral("OverwriteQuestion"));
      question->setDefaultButton(QMessageBox::No);
      write = question->exec() == QMessageBox::Yes;
      if (Gone(alive)) return;
    }
    if (write && Construction()) {
      saveFileName_ = target;
      const int saved = SaveConstruction(target, *Construction(), nullptr, XmlOutputMode);
      const std::string text = SaveResultText(saved, plat::Utf8ToCp1252(target));
      if (!text.empty()) ShowMessage(plat::MessageKind::Error, text);
      if (Gone(alive)) return;
    }
  }
  executer_->ResetCommand();
}

// ---- Tool buttons and logo ----

void TPlanoxaX::ToolButtonClick(int index, std::int32_t tag) {
  const TCallScope scope(*this);
  if (!executer_) return;
  ShiftState = ShiftOf(QGuiApplication::keyboardModifiers(), QGuiApplication::mouseButtons());
  QPointer<TPlanoxaX> alive(this);
  const TCommandId chosen = static_cast<TCommandId>(tag);
  switch (chosen) {
    case TCommandId::SaveAs: SaveAs(); return;
    case TCommandId::CircleWithRadius:
    case TCommandId::LineAtAngle: {
      const bool confirmed =
          chosen == TCommandId::CircleWithRadius ? executer_->AskRadiusTerm() : executer_->AskAngleTerm();
      if (Gone(alive)) return;
      if (confirmed) executer_->SetCommand(chosen);
      else executer_->ResetCommand();
      break;
    }
    case TCommandId::MacroStep:
      if (macroNames_.empty()) executer_->ResetCommand();
      else if (macroNames_.size() == 1) executer_->StartMacro(0);
      else ChooseMacro(index);
      break;
    default: {
      const TCommandId command =
          chosen == TCommandId::MeasureDistance && ShiftState.Alt ? TCommandId::MeasureDistanceToPoint : chosen;
      executer_->SetCommand(command);
      // Commands that need no click run at once.
      if (const TCommandRow* row = FindCommandRow(command); row && row->RunsAtOnce) executer_->ExecuteCommand(0, 0);
      break;
    }
  }
  if (Gone(alive)) return;
  const TCommandId command = executer_->Command();
  if (executer_->HasCommand() && command != TCommandId::AnimateForward && command != TCommandId::AnimationRunning &&
      Construction())
    executer_->Timer().StartBlink();
  // A check button stays down while a command runs and stands up when it ended at once
  // (or when its second click only unticked it).
  if (!executer_->HasCommand()) ToolBar().AllUp();
  else if (QToolButton* button = ToolBar().ButtonWidget(index); button && button->isCheckable())
    button->setChecked(true);
  Present();
}

void TPlanoxaX::ChooseMacro(int buttonIndex) {
  executer_->SetCommand(TCommandId::MacrosMenu);
  QToolButton* button = ToolBar().ButtonWidget(buttonIndex);
  const QString hint = button ? button->toolTip() : QString();
  if (button) button->setToolTip(QString());
  std::unique_ptr<QMenu> menu(MakeMenu(MacrosMenu(macroNames_), this));
  menu->setObjectName(QStringLiteral("MakrosMenu"));
  QPoint at = paintBox_->mapToGlobal(QPoint(0, 0));
  if (button) at = QPoint(at.x() - button->width() / 2, button->mapToGlobal(QPoint(0, button->height() / 2)).y());
  QPointer<TPlanoxaX> alive(this);
  QPointer<QToolButton> guard(button);
  const int chosen = RunMenu(*menu, at);
  if (guard) guard->setToolTip(hint);
  if (Gone(alive)) return;
  if (chosen >= 0) executer_->StartMacro(chosen);
  else executer_->ResetCommand();
}

bool TPlanoxaX::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* e = static_cast<QMouseEvent*>(event);
    const QPoint p = e->position().toPoint();
    if (watched == logo_) LogoMouseUp(p.x(), p.y(), e->modifiers());
    else if (toolBar_ && watched == toolBar_->Bar()) ToolBarMouseUp(p.x(), p.y(), e->modifiers());
  }
  return QWidget::eventFilter(watched, event);
}

void TPlanoxaX::ToolBarMouseUp(int x, int y, Qt::KeyboardModifiers modifiers) {
  const TCallScope scope(*this);
  if (!executer_ || y < ToolBar().Bar()->height() - 34 || x < 6 || x > 36) return;
  if (executer_->HasCommand() || executer_->Timer().Mode() == TRezTimer::kModeBanner) return;
  if (modifiers & Qt::ControlModifier) ShowBigLogo(!bigLogoOn_);
  else AboutBox();
}

void TPlanoxaX::LogoMouseUp(int x, int y, Qt::KeyboardModifiers modifiers) {
  const TCallScope scope(*this);
  TRezObjListe* list = Construction();
  if (!executer_ || !list) return;
  const bool idle = !executer_->HasCommand() && executer_->Timer().Mode() != TRezTimer::kModeBanner;
  if (idle && x >= 10 && x <= 38 && y >= 8 && y <= 37) {
    if (modifiers & Qt::ControlModifier) ShowBigLogo(!bigLogoOn_);
    else AboutBox();
    return;
  }
  if (y < 44) return;
  if ((modifiers & Qt::ControlModifier) && list->SignCode > 0) executer_->Timer().StartBanner();
  if (modifiers & Qt::ShiftModifier) Invalidate();
  else {
    list->RedrawAll();
    Present();
  }
}

void TPlanoxaX::mousePressEvent(QMouseEvent* event) {
  Fire(plx::EVENT_OnClick);
  event->accept();
}

void TPlanoxaX::mouseDoubleClickEvent(QMouseEvent* event) {
  Fire(plx::EVENT_OnDblClick);
  event->accept();
}

void TPlanoxaX::focusInEvent(QFocusEvent*) { Fire(plx::EVENT_OnActivate); }
void TPlanoxaX::focusOutEvent(QFocusEvent*) { Fire(plx::EVENT_OnDeactivate); }
void TPlanoxaX::changeEvent(QEvent* event) { QWidget::changeEvent(event); }

// ---- Window messages ----

std::intptr_t TPlanoxaX::HandleMessage(const plat::WindowMessage& message) {
  // Messages after the last release are dropped, as after the destruction.
  if (destroyed_ || releasePending_ || !executer_) return 0;
  const TCallScope scope(*this);
  switch (message.Msg) {
    case MSG_LOAD_DATAFILE: LoadDataFileMessage(); break;
    case MSG_EXEC_AT:
      executer_->ExecuteCommand(static_cast<int>(message.WParam), static_cast<int>(message.LParam));
      Present();
      break;
    case MSG_ANIM_BUTTON:
      if (message.WParam == 0) SetAnimationButton(ToolBar(), ImgAnimation, CmdAnimation);
      else if (IsAnimationDirection(message.WParam))
        SetAnimationButton(ToolBar(), ImgAnimationRunning, CmdAnimationRunning);
      break;
    case MSG_ANIM_STEP: {
      // The step runs once what is pending (input and paint included) has run: the
      // animation never starves the mouse, and a click can end it.
      const std::intptr_t direction = message.WParam;
      QPointer<TPlanoxaX> self(this);
      QTimer::singleShot(0, this, [self, direction] {
        if (Gone(self)) return;
        const TCallScope scope(*self);
        if (IsAnimationDirection(direction)) self->executer_->AnimationStep();
        else self->executer_->ResetCommand();
        if (self->executer_) self->Present();
      });
      break;
    }
    case MSG_NAVIGATE: Navigate(message.WParam, message.LParam); break;
    case MSG_OBJ_COMMAND:
      ObjectCommand(static_cast<int>(message.WParam));
      if (executer_) Present();
      break;
    case MSG_DRAWING_NOTIFY:
    default: break;
  }
  return 0;
}

void TPlanoxaX::Navigate(std::intptr_t link, std::intptr_t textBoxId) {
  const std::string target = executer_->NavigationTarget(link, textBoxId);
  if (target.empty()) return;
  const std::string page = site_ ? site_->PageUrl() : std::string();
  const std::string url = page.empty() ? std::string() : NavigationUrl(page, plat::Cp1252ToUtf8(target));
  // A link that is not followed says why.
  if (const std::string why = LinkRefusalText(target, !page.empty(), url); !why.empty()) {
    executer_->ShowMessageBox(plat::MessageKind::Warning, why);
    return;
  }
  site_->Navigate(url);
}

// ---- The executer's faces ----

void TPlanoxaX::Invalidate() {
  needsRedraw_ = true;
  paintBox_->update();
}

void TPlanoxaX::SetCursor(int cursor) {
  if (cursor >= 1 && cursor < static_cast<int>(cursors_.size()) && cursors_[static_cast<std::size_t>(cursor)]) {
    paintBox_->setCursor(*cursors_[static_cast<std::size_t>(cursor)]);
    return;
  }
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursor) {
    case kCursorHand: shape = Qt::PointingHandCursor; break;
    case kCursorHelpArrow: shape = Qt::WhatsThisCursor; break;
    case kCursorCross:
    case kCursorCrossCircle: shape = Qt::CrossCursor; break;
    case kCursorPliers: shape = Qt::ClosedHandCursor; break;
    default: break;
  }
  paintBox_->setCursor(QCursor(shape));
}

bool TPlanoxaX::InstallCursor(int number, const std::string& resourceName) {
  if (number < 1 || number >= static_cast<int>(cursors_.size())) return false;
  cursors_[static_cast<std::size_t>(number)] = dlg::CursorPicture(resourceName);
  return cursors_[static_cast<std::size_t>(number)].has_value();
}

plat::Point TPlanoxaX::ClientToScreen(plat::Point pixel) const {
  const QPoint p = paintBox_->mapToGlobal(QPoint(pixel.x, pixel.y));
  return {p.x(), p.y()};
}

plat::Point TPlanoxaX::ClientSize() const { return {paintBox_->width(), paintBox_->height()}; }

void TPlanoxaX::AllButtonsUp() { ToolBar().AllUp(); }

void TPlanoxaX::ShowMessage(plat::MessageKind kind, const std::string& text) {
  const TCallScope scope(*this);
  ShowBox(this, !site_ || site_->UserPresent(), kind, text);
}

bool TPlanoxaX::AskYesNo(const std::string& question) {
  const TCallScope scope(*this);
  if ((site_ && !site_->UserPresent()) || Headless()) return false;
  return QuestionBox(this, question)->exec() == QMessageBox::Yes;
}

bool TPlanoxaX::ShowTaskResult(bool success, bool offerLink) {
  const TCallScope scope(*this);
  // Without a user to answer, the verdict goes where the messages go.
  if ((site_ && !site_->UserPresent()) || Headless()) return TExecuterDialogs::ShowTaskResult(success, offerLink);
  TValidationResultWin window(paintBox_, true, offerLink, success);
  window.exec();
  return window.CB_GoToNext->isChecked();
}

int TPlanoxaX::ChooseFromList(plat::Point screen, const std::vector<std::string>& lines) {
  const TCallScope scope(*this);
  return ::ChooseFromList(this, QPoint(screen.x, screen.y), lines);
}

// ---- The property page ----

namespace {

class TPropertyPageObject final : public plx::TSingleInterface<plx::IPropertyPage, plx::IID_IPropertyPage> {
 public:
  TPropertyPageObject() { ++LiveObjects(); }
  plx::HResult SetObject(plx::IPlanoxaX* control) override {
    if (control) control->AddRef();
    if (control_) control_->Release();
    control_ = control;
    if (page_) page_->SetControl(control_ ? &adapter_ : nullptr);
    return plx::kOk;
  }
  plx::HResult Activate(void* parentWindow) override {
    if (!page_) page_ = new TPLXPropPage1(static_cast<QWidget*>(parentWindow));
    page_->SetControl(control_ ? &adapter_ : nullptr);
    page_->UpdatePropertyPage();
    page_->show();
    return plx::kOk;
  }
  plx::HResult Deactivate() override {
    delete page_.data();
    return plx::kOk;
  }
  plx::HResult Refresh() override {
    if (page_) page_->UpdatePropertyPage();
    return plx::kOk;
  }
  plx::HResult Apply() override {
    if (!page_ || !control_) return plx::kFalse;
    page_->UpdateObject();
    return plx::kOk;
  }
  void* Window() override { return static_cast<QWidget*>(page_.data()); }

 private:
  ~TPropertyPageObject() override {
    delete page_.data();
    if (control_) control_->Release();
    --LiveObjects();
  }
  // The page reads and writes DataFile by name, as a design tool would.
  class TAdapter : public IDataFileProperty {
   public:
    explicit TAdapter(TPropertyPageObject& owner) : owner_(owner) {}
    std::string GetDataFile() const override {
      plx::Variant v;
      std::int32_t id = 0;
      if (!owner_.control_ || owner_.control_->GetIdOfName("DataFile", id) != plx::kOk ||
          owner_.control_->GetProperty(id, v) != plx::kOk || !std::holds_alternative<std::string>(v))
        return {};
      return plat::Utf8ToCp1252(std::get<std::string>(v));
    }
    void SetDataFile(const std::string& dataFile1252) override {
      std::int32_t id = 0;
      if (owner_.control_ && owner_.control_->GetIdOfName("DataFile", id) == plx::kOk)
        owner_.control_->PutProperty(id, plx::Variant(plat::Cp1252ToUtf8(dataFile1252)));
    }

   private:
    TPropertyPageObject& owner_;
  };
  plx::IPlanoxaX* control_ = nullptr;
  TAdapter adapter_{*this};
  QPointer<TPLXPropPage1> page_;
};

// The language of Qt's dialogs: that of the installed translation module, else German.
std::string DialogLanguage() {
  const std::shared_ptr<const TResourceModule> module = CurrentResourceModule();
  if (!module) return "de";
  const std::string name = plat::FileNameOf(module->Path);
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : plat::UpperCase1252(name.substr(dot));
  if (extension == ".ENG") return "en";
  if (extension == ".FRA") return "fr";
  if (extension == ".DAN") return "da";
  if (extension == ".SLV") return "sl";
  return "de";
}

// The host program's command line, for the start-up (debug switches).
std::vector<std::string> CommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return args;
}

}  // namespace

void PlanoxaXModuleStartup() {
  static bool started = false;
  if (started) return;
  started = true;
  if (!QCoreApplication::instance()) {
    // The host has no Qt application: the module makes one that lives as long as it does.
    static int argc = 1;
    static char name[] = "planoxax";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
  }
  static std::vector<std::string> args = CommandLine();
  static std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  PlanoxaStartup(static_cast<int>(args.size()), argv.data());
  // Posted messages run from the event loop, one batch per zero-delay timer, so that
  // input and paint get their turn between them.
  plat::SetMessageWaker([] { QTimer::singleShot(0, [] { plat::ProcessPendingMessages(); }); });
  // The model's message boxes go over the newest control.
  plat::SetMessageBoxHandler([](plat::MessageKind kind, const std::string& text) {
    TPlanoxaX* owner = LoadingControl() ? LoadingControl() : LiveControls().empty() ? nullptr : LiveControls().back();
    if (owner) owner->ShowMessage(kind, text);
    else ShowBox(nullptr, true, kind, text);
  });
  // Qt's own dialogs speak the language of our texts.
  plat::InstallDialogTranslations(DialogLanguage());
}

plx::IPlanoxaX* NewPlanoxaXControl() {
  PlanoxaXModuleStartup();
  return new TPlanoxaX();
}

plx::IPropertyPage* NewPlanoxaXPropertyPage() {
  PlanoxaXModuleStartup();
  return new TPropertyPageObject();
}

int PlanoxaXLiveObjects() { return LiveObjects(); }
