/*
 * Keeps the process-wide state in one settings object and gives each setting a short reference
 * name, so writes through either reach the same storage. Message tables are filled from string
 * resources, with placeholders replaced from the settings; the texts are copies, so home page
 * settings have to be in place before filling. Small constant tables answer questions about
 * characters, colours, command tags and object kinds. The last part reads a version record out of
 * a module file and looks up the control's registered path. Resetting the settings also undoes the
 * coordinate limits and the module path, so their initialisers have to run again afterwards.
 */
#include "base/GlobVars.h"

#include <algorithm>
#include <cstring>

#include "base/Declar.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Text1252.h"

TGlobalSettings GlobalSettings;

// Assigns over the existing object instead of replacing it, so the references below stay bound.
// The message tables are not refilled here.
void ResetGlobalSettings() {
  static const TGlobalSettings defaults;
  GlobalSettings = defaults;
}

// A new setting needs its field, an extern line in the header and a binding here. The types must
// match exactly, because a non-const reference does not bind to a converted value.
std::string& CurrentFileVersion = GlobalSettings.CurrentFileVersion;
std::string& LoadedFileVersion = GlobalSettings.LoadedFileVersion;
std::uint8_t& XmlOutputMode = GlobalSettings.XmlOutputMode;
std::int32_t& CopyrightCodeMask = GlobalSettings.CopyrightCodeMask;
double& PixelsPerCmX = GlobalSettings.PixelsPerCmX;
double& PixelsPerCmY = GlobalSettings.PixelsPerCmY;
double& DefaultViewScaleX = GlobalSettings.DefaultViewScaleX;
double& DefaultViewScaleY = GlobalSettings.DefaultViewScaleY;
double& LegacyCoordFactor = GlobalSettings.LegacyCoordFactor;
std::int32_t& CoordLimit = GlobalSettings.CoordLimit;
std::int32_t& RadiusLimit = GlobalSettings.RadiusLimit;
std::int16_t& HandCursor = GlobalSettings.HandCursor;
std::int16_t& DragCursor = GlobalSettings.DragCursor;
std::int32_t& HitTolerance = GlobalSettings.HitTolerance;
std::int32_t& PointRadius = GlobalSettings.PointRadius;
plat::Font& DefaultTextFont = GlobalSettings.DefaultTextFont;
std::int32_t& DefaultTraceRecordState = GlobalSettings.DefaultTraceRecordState;
bool& LabelsInObjectColor = GlobalSettings.LabelsInObjectColor;
bool& DefaultSignedAngles = GlobalSettings.DefaultSignedAngles;
bool& DefaultSignedAreas = GlobalSettings.DefaultSignedAreas;
bool& RightAngleDot = GlobalSettings.RightAngleDot;
bool& FillAngleSectors = GlobalSettings.FillAngleSectors;
std::int32_t& DefaultKeepSolutionOrder = GlobalSettings.DefaultKeepSolutionOrder;
std::string& DefaultLengthUnit = GlobalSettings.DefaultLengthUnit;
std::string& DefaultAngleUnit = GlobalSettings.DefaultAngleUnit;
std::string& DefaultAreaUnit = GlobalSettings.DefaultAreaUnit;
double& AngleTolerance = GlobalSettings.AngleTolerance;
double& RezEpsilon = GlobalSettings.RezEpsilon;
std::int32_t& DefaultAngleDecimals = GlobalSettings.DefaultAngleDecimals;
std::int32_t& DefaultLengthDecimals = GlobalSettings.DefaultLengthDecimals;
std::int32_t& DefaultAreaDecimals = GlobalSettings.DefaultAreaDecimals;
std::int32_t& DefaultTermDigits = GlobalSettings.DefaultTermDigits;
std::int32_t& LineEquationForm = GlobalSettings.LineEquationForm;
double& MinParamStep = GlobalSettings.MinParamStep;
double& DefaultAniStep = GlobalSettings.DefaultAniStep;
double& DefaultNumberQuant = GlobalSettings.DefaultNumberQuant;
double& CurveTurnTolerance = GlobalSettings.CurveTurnTolerance;
double& LocusJumpFactor = GlobalSettings.LocusJumpFactor;
std::int32_t& CheckVariationCount = GlobalSettings.CheckVariationCount;
std::int32_t& MoveAnimationSteps = GlobalSettings.MoveAnimationSteps;
bool& AnimateCheckMoves = GlobalSettings.AnimateCheckMoves;
double& DefaultAngleRadius = GlobalSettings.DefaultAngleRadius;
plat::Point& NameBoxSize = GlobalSettings.NameBoxSize;
bool& ManualDashLines = GlobalSettings.ManualDashLines;
bool& ManualDashCurves = GlobalSettings.ManualDashCurves;
bool& UseBackBuffer = GlobalSettings.UseBackBuffer;
bool& PrintHatchBrushes = GlobalSettings.PrintHatchBrushes;
bool& PrintPatternBitmaps = GlobalSettings.PrintPatternBitmaps;
bool& FrameMeasureTexts = GlobalSettings.FrameMeasureTexts;
bool& MapDefiningPoints = GlobalSettings.MapDefiningPoints;
std::int32_t& PolyFillMode = GlobalSettings.PolyFillMode;
std::int32_t& FreePointShape = GlobalSettings.FreePointShape;
std::int32_t& FixedPointShape = GlobalSettings.FixedPointShape;
std::int32_t& DependentPointShape = GlobalSettings.DependentPointShape;
std::int32_t& DefaultLineStyle = GlobalSettings.DefaultLineStyle;
std::int32_t& DefaultLocLineStyle = GlobalSettings.DefaultLocLineStyle;
bool& DefaultLocLineFlag = GlobalSettings.DefaultLocLineFlag;
bool& DefaultLocLineHighFlag = GlobalSettings.DefaultLocLineHighFlag;
double& TraceMinSpacing = GlobalSettings.TraceMinSpacing;
double& LineFitThreshold = GlobalSettings.LineFitThreshold;
double& CircleFitThreshold = GlobalSettings.CircleFitThreshold;
bool& ConnectOnReflectLine = GlobalSettings.ConnectOnReflectLine;
bool& ConnectOnReflectPoint = GlobalSettings.ConnectOnReflectPoint;
bool& ConnectOnTranslate = GlobalSettings.ConnectOnTranslate;
bool& ConnectOnRotate = GlobalSettings.ConnectOnRotate;
bool& ConnectOnStretch = GlobalSettings.ConnectOnStretch;
bool& ShowCurveNodes = GlobalSettings.ShowCurveNodes;
std::string& ControlModulePath = GlobalSettings.ControlModulePath;

// ---- Message tables -----------------------------------------------------------------

TMsgTable<150> MsgText;
TMsgTable<36> FileMsgText;
TMsgTable<49> MakroMsgText;
TMsgTable<110> ObjDescrText;
TMsgTable<33> StartMsgText;

namespace {

// The ids cannot be computed from the rows by one offset: rows 1 to 10 lie 65059 below their ids,
// but row 15 has id 65042, an offset of 65027. Each pair therefore has to be listed.
const std::vector<TMsgRow> kMsgRows = {
    {1, 65060},   {7, 65066},   {8, 65067},   {10, 65069},  {15, 65042},  {16, 65043},
    {25, 65052},  {26, 65053},  {27, 65054},  {28, 65055},  {34, 65029},  {35, 65030},
    {36, 65031},  {41, 65036},  {43, 65038},  {47, 65010},  {53, 65016},  {54, 65017},
    {60, 65023},  {61, 64992},  {62, 64993},  {63, 64994},  {66, 64997},  {67, 64998},
    {70, 65001},  {71, 65002},  {85, 64984},  {86, 64985},  {87, 64986},  {88, 64987},
    {89, 64988},  {90, 64989},  {95, 64962},  {111, 64946}, {112, 64947}, {113, 64948},
    {114, 64949}, {115, 64950}};
const std::vector<TMsgRow> kFileRows = {{6, 64848},  {14, 64856}, {15, 64857}, {16, 64858},
                                        {17, 64859}, {21, 64863}, {22, 64832}, {23, 64833},
                                        {24, 64834}, {25, 64835}, {28, 64838}, {29, 64839}};
const std::vector<TMsgRow> kMakroRows = {{18, 64907}, {26, 64883}, {27, 64884},
                                         {28, 64885}, {36, 64893}, {37, 64894},
                                         {39, 64864}, {40, 64865}, {42, 64867}};
const std::vector<TMsgRow> kObjDescrRows = {
    {16, 64781}, {48, 64749}, {49, 64750}, {50, 64751}, {51, 64720},
    {52, 64721}, {56, 64725}, {76, 64713}, {78, 64715}, {83, 64688},
    {84, 64689}, {86, 64691}, {87, 64692}, {89, 64694}, {90, 64695}};
const std::vector<TMsgRow> kStartRows = {{18, 64814}, {30, 64794}};

// Searching resumes behind the inserted text, so a replacement that itself contains the pattern is
// not expanded again. The pattern must not be empty, since an empty one matches at every position
// and the loop would not end.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Resource texts name the home page through placeholders, so the address stays a setting.
std::string LoadTableText(int id) {
  std::string text = LoadResString(id);
  ReplaceAll(text, "{home-host}", GlobalSettings.HomePageHost);
  ReplaceAll(text, "{home-url}", GlobalSettings.HomePageUrl);
  return text;
}

// Rows index the table without a range check, so each row number must be below N; for example, the
// highest message row is 115 in a table of 150.
template <std::size_t N>
void Fill(TMsgTable<N>& table, const std::vector<TMsgRow>& rows) {
  // Clearing first keeps rows without an id empty on a repeated fill as well.
  for (auto& row : table) row.clear();
  for (const TMsgRow& r : rows) table[static_cast<std::size_t>(r.Row)] = LoadTableText(r.ResId);
}

}  // namespace

// May be called again, for instance after the home page settings change. The row lists are vectors
// built during static initialisation, so calling this from another source file's static
// initialiser could find them not yet built.
void FillMessageTables() {
  Fill(MsgText, kMsgRows);
  Fill(FileMsgText, kFileRows);
  Fill(MakroMsgText, kMakroRows);
  Fill(ObjDescrText, kObjDescrRows);
  Fill(StartMsgText, kStartRows);
}

// The reference points to a list with static lifetime, so callers may keep it.
const std::vector<TMsgRow>& MessageTableRows(MsgTable table) {
  switch (table) {
    case MsgTable::Msg: return kMsgRows;
    case MsgTable::File: return kFileRows;
    case MsgTable::Makro: return kMakroRows;
    case MsgTable::ObjDescr: return kObjDescrRows;
    case MsgTable::Start: return kStartRows;
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return kMsgRows;
}

// ---- Colours, character sets, small tables ---------------------------------------------

const std::array<plat::Color, 9> ColorPalette = {
    0x000000, 0xC0C0C0, 0x0000FF, 0xFF0000, 0x00FFFF, 0xFF00FF, 0x003F7F, 0x00CC00, 0xFFFFFF};

// Negative indexes are turned away before the cast, which would make them huge. Index 2 gives
// 0x0000FF, which is red in this byte order; 8 gives white, while -1 and 9 give black.
plat::Color PaletteColor(int index) {
  if (index < 0 || index >= static_cast<int>(ColorPalette.size())) return plat::kBlack;
  return ColorPalette[static_cast<std::size_t>(index)];
}

// "#", "'", digits, capitals, "_", "`", small letters, the acute accent and the Latin-1
// letters with accents, umlauts and the sharp s (Windows-1252 codes).
const std::string_view NameCharSetText =
    "#'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_`abcdefghijklmnopqrstuvwxyz"
    "\xB4"
    "\xC0\xC1\xC2\xC4\xC7\xC8\xC9\xCA\xCC\xCD\xCE\xD2\xD3\xD4\xD6\xD9\xDA\xDB\xDC\xDF"
    "\xE0\xE1\xE2\xE4\xE7\xE8\xE9\xEA\xEC\xED\xEE\xF2\xF3\xF4\xF6\xF9\xFA\xFB\xFC";
// This set and the name characters do not overlap, but they do not cover all codes either: "*",
// "=" and "<" are in neither. Failing one test therefore does not imply passing the other.
const std::string_view NameDelimiters = " !\"()+,-./:;?[\\]{}";
const std::string_view DigitChars = "0123456789";
const std::string_view BracketPairs = "()[]{}";
// Windows-1252 has no less-or-equal sign, so the markup switches to the Symbol font, where code A3
// shows it and B3 shows greater-or-equal. Without the font tag the same codes would read as a
// pound sign and a superscript three.
const std::string_view SymbolLessEqual = "<font face=\"Symbol\"> \xA3 </font>";
const std::string_view SymbolGreaterEqual = "<font face=\"Symbol\"> \xB3 </font>";

namespace {
// A lookup table with one flag per character code. The casts to unsigned char matter where char is
// signed: code C4 would otherwise index at -60 instead of 196.
struct CharSet {
  std::array<bool, 256> in{};
  explicit CharSet(std::string_view chars) {
    for (char c : chars) in[static_cast<unsigned char>(c)] = true;
  }
  bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};
}  // namespace

// The set is built on the first call and kept, so later calls cost one array lookup.
bool IsNameChar(char c) {
  static const CharSet set(NameCharSetText);
  return set(c);
}
bool IsNameDelimiter(char c) {
  static const CharSet set(NameDelimiters);
  return set(c);
}
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// The search is linear, so the order is free. The size must match the list: with fewer entries
// than 19 the rest would be filled with 0, and tag 0 would count as a menu command.
const std::array<int, 19> ContextMenuCmds = {61, 62, 63, 64, 65, 66, 67, 69, 70, 72,
                                             73, 74, 76, 88, 97, 112, 113, 152, 153};

bool IsContextMenuCmd(int tag) {
  return std::find(ContextMenuCmds.begin(), ContextMenuCmds.end(), tag) != ContextMenuCmds.end();
}

const std::array<int, 1> SelectListCmds = {152};

const std::array<std::string_view, 5> ObjKindNames = {"Punkt", "Strecke", "Gerade", "Kreis",
                                                      "Kegelschnitt"};
// Parallel to the names above, so both arrays must keep the same order: "Kreis" at index 3 has
// code 49. No code may be 0, which stands for an unknown name.
const std::array<int, 5> ObjKindCodes = {29, 37, 39, 49, 57};

int KindNameToCode(std::string_view name) {
  for (std::size_t i = 0; i < ObjKindNames.size(); ++i)
    if (ObjKindNames[i] == name) return ObjKindCodes[i];
  return 0;
}

// ---- Version and path services ------------------------------------------------------------

const std::string_view ControlClassId = "{6A1F3C52-8B47-4E2D-9C15-3F7A2B9D0E81}";
const std::string_view ControlFileVersion = PLANOXA_VERSION;

namespace {
// The version record that a module file carries: this marker followed by the four
// numbers. It is kept in every binary built from this library.
[[gnu::used]] const char kVersionRecord[] = "PLANOXA-FILE-VERSION:" PLANOXA_VERSION;

// Reads four numbers separated by dots and ignores what follows the fourth. On failure the parts
// already read stay in the output, so it counts only when the result is true: "3.1" stores 3 and
// 1, then fails at the missing dot.
bool ParseVersion(std::string_view text, std::array<unsigned, 4>& out) {
  std::size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    std::size_t start = i;
    unsigned value = 0;
    // Stopping after five digits keeps the value at 99999 or less, so it cannot overflow before
    // the check against 65535.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 5)
      value = value * 10 + static_cast<unsigned>(text[i++] - '0');
    if (i == start || value > 0xFFFF) return false;
    out[static_cast<std::size_t>(part)] = value;
  }
  return true;
}
}  // namespace

// The fallback also covers a file that cannot be read, so callers cannot tell that case from a
// real version 1.0.0.0.
std::string GetFileVersionText(const std::string& path) {
  const std::string fallback = "1.0.0.0";
  auto data = plat::ReadWholeFile(path);
  if (!data) return fallback;
  // The marker is put together here so that the only literal copy in a binary is the
  // record itself.
  const std::string marker = std::string("PLANOXA-FILE-") + "VERSION:";
  std::array<unsigned, 4> v{};
  bool found = false;
  // A marker without a valid version behind it is passed over and the search goes on one character
  // later. The first valid record ends the search, even when its major number is 0.
  for (std::size_t at = data->find(marker); at != std::string::npos && !found;
       at = data->find(marker, at + 1)) {
    std::string_view rest(*data);
    rest.remove_prefix(at + marker.size());
    // 24 characters are enough, as four numbers of five digits and three dots take 23. Near the
    // end of the data substr just returns fewer.
    found = ParseVersion(rest.substr(0, 24), v);
  }
  if (!found || v[0] == 0) return fallback;
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

// InprocServer32 below the class id is where COM keeps the path of an in-process server. The path
// is returned as registered, without checking that the file exists.
std::string GetRegisteredControlPath() {
  plat::Registry registry;
  std::string key = "CLSID\\" + std::string(ControlClassId) + "\\InprocServer32";
  return registry.ReadValue(key, "").value_or("");
}

void InitControlPath() { InitControlPath(plat::HostExecutablePath()); }

void InitControlPath(const std::string& hostExecutable) {
  // Cleared first, so each early exit leaves the path empty rather than holding an earlier result.
  ControlModulePath.clear();
  // Upper case makes the prefix test independent of case: a host file "iexplore.exe" becomes
  // "IEXPLORE.EXE" and matches.
  std::string name = plat::UpperCase1252(plat::FileNameOf(hostExecutable));
  if (name.rfind("IEXPLORE", 0) == 0) return;
  std::string path = GetRegisteredControlPath();
  // A registration whose file is gone leaves the path empty.
  if (!path.empty() && plat::FileExists(path)) ControlModulePath = path;
}

// Replaces the built-in limits of 32767 and 655, which ResetGlobalSettings brings back; call this
// after a reset.
void InitCoordLimits() {
  CoordLimit = 67108863;  // 2^26 - 1
  RadiusLimit = 13421;
}
