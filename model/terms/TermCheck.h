#pragma once
// A check of one term text, for tests and fuzz targets: the text is parsed; the term is
// evaluated, simplified and evaluated again; its display and stored texts are read back
// and compared with it, and so are those of the simplified term and of the derivative
// (trees that no parse made, compared up to the brackets their texts add). Values are
// compared at finite points only (evaluation at a non-finite x is defined, but no form
// keeps it).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TRezObjListe;

struct TTermCheckOptions {
  std::uint8_t angleMode = 1;
  std::span<const double> xs;   // finite points of evaluation; empty: a built-in set
  double relTolerance = 1e-9;   // how far a simplified value may lie from the term's
};

// Whether two outcomes of an evaluation agree: both failed, or both gave values that
// differ by at most relTolerance times the larger magnitude.
bool SameTermOutcome(bool okA, double a, bool okB, double b, double relTolerance);

// Empty when every part agrees, and for a text that is no term when its parse ended in a
// defined error; otherwise what disagreed, in words. Terms that draw random numbers are
// compared by their trees only. Measurements the term names are added to the list, as
// any parse adds them.
std::string CheckTermText(TRezObjListe* list, std::string_view text, const TTermCheckOptions& options = {});
