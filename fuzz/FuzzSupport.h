#pragma once
// Shared pieces of the fuzz targets: the model's start-up with silent message boxes, the
// failure of a semantic check (an abort, so that libFuzzer keeps the input), and a small
// construction whose objects the terms and conditions can name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "model/RezObjListe.h"
#include "model/terms/TBaum.h"

namespace fuzz {

// The start-up steps the model needs (message tables, term messages, coordinate limits),
// the display settings the viewer starts with, and a message box handler that shows
// nothing: the model's messages are expected answers to bad input, not findings.
void StartModel();

// Prints what did not hold, with the two texts that differ (escaped), and aborts.
[[noreturn]] void Fail(const char* what, std::string_view first = {}, std::string_view second = {});

// A text with control and non-ASCII bytes written as \xNN, for the failure report.
std::string Escaped(std::string_view text);

// The construction the term and condition targets parse against: the coordinate system,
// free points A, B, Q, a point C bound to the line g = AB, a base line h, a point P with
// coordinate terms, a slider a and a term object T1. Built again when a parse added objects.
TRezObjListe& NamedObjects();

// Whether a term tree (with the trees of its conditions and comparisons) draws random
// numbers: two evaluations of it may then differ.
bool UsesRandom(const TKnoten* root);

// The names of the construction's objects for "%id" references of stored texts.
TMacroBinding BindingOf(const TRezObjListe& list);

// The text without its blanks.
std::string WithoutBlanks(std::string_view text);

// Whether two saved texts differ only in numbers a few units in their last place apart.
// A view on a drawing area of another size than the file's can have a scale that no
// window of its size gives exactly: the window written then reads back a unit in the last
// place off, and what is placed by pixels moves by as much, once. `units` is how many
// units in the last place a number may move.
bool OnlyLastDigitsDiffer(std::string_view a, std::string_view b, std::uint64_t units = 4);

// Blanks the time of the save in a saved text, so that two saves compare.
void BlankEditTime(std::string& text);

// The same value within a relative tolerance; NaN matches NaN, an infinity the same one.
bool SameValue(double a, double b);

}  // namespace fuzz
