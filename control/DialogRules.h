#pragma once
// The checks and rules of the term, value, range and name dialogs, without their widgets:
// whether a term may be used, whether a name may be given, how the bounds of a slider's
// range follow one another, and which keys a number field takes.
#include <string>
#include <string_view>

#include "base/FormatText.h"

class TFormatEdit;
class TRezObj;
class TRezObjListe;

// ---- Terms ----

struct TTermCheck {
  enum Result { Valid, Empty, SyntaxError, Circular };
  Result result = Valid;
  std::string message;  // the error box's text (Windows-1252)
  // Where the caret goes in the line as typed (blanks included); -1: the line is selected.
  int caretIndex = -1;
  bool Ok() const { return result == Valid; }
};

// The first line of a term field, as typed. Blanks are removed before parsing (degree
// mode); an object being edited must not be reached by its own term, directly or through
// an object that depends on it.
TTermCheck CheckTerm(std::string_view line, TRezObjListe* list, const TRezObj* edited);
// The line parses to a number or a negated number.
bool IsConstantTerm(std::string_view line, TRezObjListe* list);
// The line parses to a number and holds neither "+" nor "-".
bool IsUnsignedNumber(std::string_view line, TRezObjListe* list);
// A term text as markup for a term field.
std::string TermToMarkup(std::string_view term);

// ---- Names ----

struct TNameCheck {
  bool ok = true;
  int msgRow = 0;     // the row of MsgText
  int badIndex = -1;  // the character to select; -1: the whole line
};

// A new name for obj: not empty, not starting with "_", every character a name character,
// and not the name of another object of its construction that an angle shares its names
// with (angles with angles, all other objects with non-angles). Objects in the undo range
// carry a "_" before their names, so they never clash.
TNameCheck CheckObjectName(std::string_view name, const TRezObjListe* list, const TRezObj& obj);
// A label's markup as the name field takes it: blanks outside tags removed, empty tag
// pairs dropped.
std::string NameFieldMarkup(std::string_view labelMarkup);
// The name wrapped in the markup font tag ("face" and "size" attributes) and the tags of
// the style bits of the format.
std::string WrapNameInFormat(std::string_view name, const TFormatFont& format);
// The text a term field gets when an object is named in it.
std::string TermNameOf(const TRezObj& obj);
// Inserts that text at the caret of the term field's editor: numbers between blanks,
// every other object as it inserts itself (InsertNameInto).
void InsertTermName(TFormatEdit& editor, const TRezObj& obj);

// ---- The range of a slider ----

struct TSliderRange {
  double Lower = 0, Value = 0, Upper = 1;
  double Step = 0;  // 0: no rounding
  bool StepOn = false;
};

// The rules run when a field is left (or the box clicked); each keeps the bounds in order.
void LeaveLower(TSliderRange& r);
void LeaveValue(TSliderRange& r);
void LeaveUpper(TSliderRange& r);
void LeaveStep(TSliderRange& r);
// The box: on takes the slider's step, or the default step where that is smaller.
void SetStepOn(TSliderRange& r, bool on, double sliderQuant);

// ---- Number fields ----

enum class TFloatKey { Refuse, Accept, ReplaceSign };
// Whether a typed character is taken by a number field with the text, the caret and the
// selection (the selected part is replaced by the key). ReplaceSign: the sign right of the
// caret is replaced by the one typed.
TFloatKey FloatFieldKey(std::string_view text, int caret, int selStart, int selLength, char key);
// The number of a field's text ("," read as "."); false when it is none.
bool ParseFloatText(std::string_view text, double& value);
