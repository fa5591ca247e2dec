#pragma once
// The table of the tool buttons the control knows, and the set-up of a tool bar from a
// construction's tool string. Plain logic over a small tool-bar interface; the widget
// behind it is ToolBarWidget (control/).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/CommandCodes.h"

// One tool-button row: picture, command (the button's tag), style and tool tip.
struct tTBDataLine {
  std::int32_t ImageIndex;
  TCommandId CommandId;
  std::uint8_t Style;     // tbsButton or tbsCheck
  const char* Hint;       // Windows-1252
};

inline constexpr std::uint8_t tbsButton = 0;  // a push button
inline constexpr std::uint8_t tbsCheck = 1;   // stays down until another command starts

// The command that starts and stops an animation, and its pictures.
inline constexpr TCommandId CmdAnimation = TCommandId::AnimateForward;
inline constexpr TCommandId CmdAnimationRunning = TCommandId::AnimationRunning;
inline constexpr std::int32_t ImgAnimation = 24;
inline constexpr std::int32_t ImgAnimationRunning = 25;
// Pictures of the button image list: one per table row and the running animation.
inline constexpr int ToolButtonImageCount = 41;

extern const std::array<tTBDataLine, 40> ToolButtonTable;

// The first row with that command, or none.
const tTBDataLine* FindToolButtonRow(TCommandId commandId);
// A code of a tool string (one or two hexadecimal digits, either case) as a number; none
// when it is not such a code.
std::optional<std::int32_t> ReadToolCode(std::string_view code);

// One button as the set-up changes it. A setter may throw std::exception when the button
// cannot take the value (the button is gone, the picture does not exist).
class IToolButton {
 public:
  virtual ~IToolButton() = default;
  virtual void SetImageIndex(std::int32_t index) = 0;
  virtual void SetTag(std::int32_t tag) = 0;
  virtual void SetStyle(std::uint8_t style) = 0;
  virtual void SetHint(const std::string& hint1252) = 0;
  virtual void SetVisible(bool visible) = 0;
  // A disabled button takes no clicks; its hint says why.
  virtual void SetEnabled(bool enabled) = 0;

  virtual std::int32_t ImageIndex() const = 0;
  virtual std::int32_t Tag() const = 0;
  virtual std::uint8_t Style() const = 0;
  virtual std::string Hint() const = 0;
  virtual bool Visible() const = 0;
  virtual bool Enabled() const = 0;
};

// A tool bar of a fixed number of buttons. It remembers its own Animation button, so that
// two controls in one process never change each other's tool bar.
class IToolBar {
 public:
  virtual ~IToolBar() = default;
  virtual int ButtonCount() const = 0;
  virtual IToolButton& Button(int index) = 0;

  // The button that carries the Animation command since the last set-up, or none. It is
  // not owned.
  IToolButton* AnimationButton() const { return animationButton_; }
  void SetAnimationButtonRef(IToolButton* button) { animationButton_ = button; }

 private:
  IToolButton* animationButton_ = nullptr;
};

// Shows the buttons the tool string names, in its order, one per known code; the others
// are hidden. A code that is unknown or not hexadecimal is skipped. A button whose
// command cannot act in this version (CommandCanAct) is shown disabled, and its hint
// says why below the command's own.
void SetupToolBar(IToolBar& toolBar, std::string_view toolString);
// The hint of a row's button: the row's own, and why the command cannot act when it
// cannot (Windows-1252).
std::string ToolButtonHint(const tTBDataLine& row);
// The macros button by the macros the drawing offers: without one it is disabled and its
// hint says so; with one its hint is that macro's name; with several the row's own.
void SetMacrosButton(IToolBar& toolBar, const std::vector<std::string>& macroNames);
// The resource id of the reason a macros button gives when there is no macro to run.
inline constexpr int kNoMacrosHintId = 63207;
// Gives the remembered Animation button the picture and the command; nothing without one.
// When the button cannot take them it is forgotten, silently.
void SetAnimationButton(IToolBar& toolBar, std::int32_t imageIndex, TCommandId commandId);
