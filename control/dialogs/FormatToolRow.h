#pragma once
// The tool row above a formatted-text editor: the font list, the size field and the speed
// buttons for bold, italic, underline, superscript and subscript. It shows the editor's
// current format and applies what the user chooses to the editor's selection and typing.
#include <QWidget>

#include <string>
#include <vector>

#include "base/FormatText.h"

class QComboBox;
class QToolButton;
class TFormatEditWidget;

class TFormatToolRow : public QWidget {
 public:
  // `hints`: the controls get their tool tips.
  TFormatToolRow(TFormatEditWidget* editor, bool hints, QWidget* parent);

  QComboBox* FontList = nullptr;
  QComboBox* SizeField = nullptr;
  QToolButton* BoldButton = nullptr;
  QToolButton* ItalicButton = nullptr;
  QToolButton* UnderlineButton = nullptr;
  QToolButton* SuperButton = nullptr;
  QToolButton* SubButton = nullptr;

  // Shows a format: the font list on its face (no entry when it has none), the size and
  // the buttons; nothing of it goes back to the editor.
  void ShowFormat(const TFormatFont& format);
  // The five speed buttons are disabled and hidden.
  void HideStyleButtons();

  // The faces the font list offers: those the drawing maps to fonts of its own.
  static const std::vector<std::string>& Faces();

 private:
  void ChooseFace();
  void ChooseSize();

  TFormatEditWidget* editor_;
  bool updating_ = false;
};
