#pragma once
// Small routines on Windows-1252 strings shared by the whole system: number texts,
// replacing, XML escaping, markup clean-ups, names, paths and URLs, and the helper that
// adds an item to a context menu. Positions that are results are 1-based.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/PopupMenu.h"

// ---- Numbers --------------------------------------------------------------------------

// The system's decimal separator for displayed numbers, a process setting. It starts as
// the separator of the user's LC_NUMERIC locale ("." when none is set); tests change it.
// File reading and writing leave it alone: a construction keeps "." for its own numbers
// while its file is read or written (TRezObjListe::DecimalSeparator).
char DisplayDecimalSeparator();
void SetDisplayDecimalSeparator(char separator);
// Reads the separator from the environment's LC_NUMERIC locale again.
void InitDisplayDecimalSeparator();

// A number in fixed-point form with `decimals` decimals, rounded at 15 significant digits.
// forceDecimal: file form, always "." and at least one decimal ("3.0", "2.50").
// Otherwise display form: trailing zeros and a trailing separator are cut ("2.5", "3"),
// with `separator` (the system's display separator when not given). Magnitudes of 1e15
// and more are written in exponent form.
std::string FloatToStrDot(double value, int decimals, bool forceDecimal);
std::string FloatToStrDot(double value, int decimals, bool forceDecimal, char separator);

// ---- Replacing --------------------------------------------------------------------------

// Shows an error box with the text through the message box handler of platform/Dialogs.h
// (the container's or the control's boxes; without a handler, the standard error stream).
void ShowErrorBox(const std::string& text);

// Replaces every occurrence of `search` (letters a-z compared without regard to case) by
// `replacement`, searching again from the start after each replacement. With an extra
// text, it is inserted before the first ")" at or after each replaced place. When the
// replacement or the extra text contains the search text, nothing is replaced and an
// error box explains why (the loop would never end); the result is false then.
bool ReplaceAllText(std::string_view search, std::string_view replacement, std::string& text,
                    std::string_view extra = {});

// Replaces the placeholders "@1".."@9" of the lines "name=value" by their values, in one
// pass: a value that contains a placeholder is not replaced again.
std::string FillPlaceholders(std::string_view text, const std::vector<std::string>& lines);

// Deletes every occurrence of each of the characters from the text.
void DeleteChars(std::string_view chars, std::string& text);

// ---- XML and markup ----------------------------------------------------------------------

// "&", ">", "<", "'" and the double quote become entities; XmlUnescape decodes the five
// entities (names in any case) in one left-to-right pass, so the two are inverse.
std::string XmlEscape(std::string_view text);
std::string XmlUnescape(std::string_view text);
// "]]>" <-> "]]&gt;", so that a text can stand in a CDATA section.
std::string EscapeCDataEnd(std::string_view text);
std::string UnescapeCDataEnd(std::string_view text);

// A multi-line text as one attribute value (line breaks become "; ") and back.
std::string LinesToSingleLine(std::string_view text);
std::string SingleLineToLines(std::string_view text);

// Removes tag pairs with nothing between them ("<b></b>"), nested ones too.
std::string RemoveEmptyTagPairs(std::string_view text);
// Makes "<sup>"/"</sup>" and "<sub>"/"</sub>" alternate (lower-case tags only).
std::string MergeScriptTags(std::string_view text);
// Removes every tag.
std::string StripTags(std::string_view text);
// One line of plain words from a line of markup ("<br>" and line breaks become blanks).
std::string MarkupToPlainLine(std::string_view text);
// The first visible character (code 33 and up) outside a tag from `start` (1-based) on;
// 0 when there is none.
int FirstVisibleCharPos(std::string_view text, int start);
// Pages of a text box, separated by "<hr>"; normalises the text so that every page ends
// with "<hr>". 0 means the text is not paged.
int CountTextPages(std::string& text);

// ---- Names, paths, files -----------------------------------------------------------------

// Every double quote becomes two apostrophes, then every character outside the name
// character set becomes "_".
std::string MakeValidName(std::string_view text);

// The text up to and including the last "/", ":" or "\" (empty when none), and the rest.
std::string ExtractDirPart(std::string_view path);
std::string ExtractFilePart(std::string_view path);
// A link target relative to a base folder or URL ("../" and "./" resolved against the
// base). Absolute "http:", "https:" and "file:" targets are used as they stand; other
// schemes are not recognised, so a file cannot make the viewer follow a script URL.
std::string JoinUrlPath(std::string_view base, std::string_view relative);

// The per-user application-data folder, without a trailing separator.
std::string GetAppDataFolder();
// Whether the current user may write the file (or create it, when it does not exist).
bool IsFileWritable(const std::string& path);

// ---- Menus ------------------------------------------------------------------------------

// Appends an item to the menu; the click handler is bound to the caller's object.
TMenuItem& AddPopupItem(TPopupMenu& menu, std::string caption, int tag, bool checked,
                        std::function<void(const TMenuItem&)> onClick);
// The same with the object's own ContextMenuClick as the handler.
template <class Obj>
TMenuItem& AddPopupItem(TPopupMenu& menu, std::string caption, int tag, bool checked, Obj* obj) {
  return AddPopupItem(menu, std::move(caption), tag, checked,
                      [obj](const TMenuItem& item) { obj->ContextMenuClick(item); });
}
