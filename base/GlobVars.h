#pragma once
// Process-wide settings with their built-in defaults, the numbered message tables, the
// colour palette, character sets and small lookup tables, and the version and path
// services. Every control instance in the process shares them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

// ---- Settings ---------------------------------------------------------------------

// A setting named Default... is what a new construction or a new object starts from; a
// construction keeps its own value from then on (its field of the same name without the
// prefix, or its view's), and nothing it does writes the default back.
struct TGlobalSettings {
  std::string CurrentFileVersion = "VESTRA 3.1";
  std::string LoadedFileVersion;
  std::uint8_t XmlOutputMode = 2;  // 1 compressed, 2 XML with line breaks, 3 with tabs
  // Mixed into the copyright code of the file header; reader and writer share it, so it
  // is part of the file format.
  std::int32_t CopyrightCodeMask = 0x2B5E7A1D;
  double PixelsPerCmX = 0;
  double PixelsPerCmY = 0;
  // The scale a new construction's view starts with (pixels per world unit); each
  // construction then keeps its own (TRezView::ViewScaleX).
  double DefaultViewScaleX = 0;
  double DefaultViewScaleY = 0;
  double LegacyCoordFactor = 1.0;
  std::int32_t CoordLimit = 32767;
  std::int32_t RadiusLimit = 655;
  std::int16_t HandCursor = 1;
  std::int16_t DragCursor = 5;
  std::int32_t HitTolerance = 5;
  std::int32_t PointRadius = 4;
  plat::Font DefaultTextFont;
  std::int32_t DefaultTraceRecordState = 0;
  bool LabelsInObjectColor = true;
  bool DefaultSignedAngles = true;
  bool DefaultSignedAreas = false;
  bool RightAngleDot = false;
  bool FillAngleSectors = true;
  std::int32_t DefaultKeepSolutionOrder = 0;
  std::string DefaultLengthUnit = " cm ";
  std::string DefaultAngleUnit = " \xB0 ";        // " ° "
  std::string DefaultAreaUnit = " cm\xB2 ";       // " cm² "
  double AngleTolerance = 3.14159265358979323846 / 360.0;
  double RezEpsilon = 1e-8;
  std::int32_t DefaultAngleDecimals = 0;
  std::int32_t DefaultLengthDecimals = 3;
  std::int32_t DefaultAreaDecimals = 2;
  std::int32_t DefaultTermDigits = 4;
  std::int32_t LineEquationForm = 0;
  double MinParamStep = 1e-6;
  double DefaultAniStep = 0.001;
  double DefaultNumberQuant = 0.001;
  double CurveTurnTolerance = 0.01;
  double LocusJumpFactor = 10000;
  std::int32_t CheckVariationCount = 10;
  std::int32_t MoveAnimationSteps = 40;
  bool AnimateCheckMoves = false;
  double DefaultAngleRadius = 0.8;
  plat::Point NameBoxSize{210, 70};
  bool ManualDashLines = false;
  bool ManualDashCurves = false;
  bool UseBackBuffer = true;
  bool PrintHatchBrushes = false;
  bool PrintPatternBitmaps = false;
  bool FrameMeasureTexts = false;
  bool MapDefiningPoints = true;
  std::int32_t PolyFillMode = 1;  // alternate
  std::int32_t FreePointShape = 1;
  std::int32_t FixedPointShape = 3;
  std::int32_t DependentPointShape = 0;
  std::int32_t DefaultLineStyle = 0;
  std::int32_t DefaultLocLineStyle = 1;
  bool DefaultLocLineFlag = true;
  bool DefaultLocLineHighFlag = false;
  double TraceMinSpacing = 5.0;
  double LineFitThreshold = 0.999;
  double CircleFitThreshold = 0.998;
  bool ConnectOnReflectLine = true;
  bool ConnectOnReflectPoint = true;
  bool ConnectOnTranslate = true;
  bool ConnectOnRotate = true;
  bool ConnectOnStretch = true;
  bool ShowCurveNodes = false;
  // The registered file path of the control; shown in the debug log header.
  std::string ControlModulePath;
  // The maker's home page, named in the update hints of the load messages and in the
  // namespace of written files.
  std::string HomePageHost = "www.planoxa.example";
  std::string HomePageUrl = "http://www.planoxa.example";
};

// The one settings instance; the names below refer to its fields.
extern TGlobalSettings GlobalSettings;
// Back to the built-in defaults (a new process's state).
void ResetGlobalSettings();

extern std::string& CurrentFileVersion;
extern std::string& LoadedFileVersion;
extern std::uint8_t& XmlOutputMode;
extern std::int32_t& CopyrightCodeMask;
extern double& PixelsPerCmX;
extern double& PixelsPerCmY;
extern double& DefaultViewScaleX;
extern double& DefaultViewScaleY;
extern double& LegacyCoordFactor;
extern std::int32_t& CoordLimit;
extern std::int32_t& RadiusLimit;
extern std::int16_t& HandCursor;
extern std::int16_t& DragCursor;
extern std::int32_t& HitTolerance;
extern std::int32_t& PointRadius;
extern plat::Font& DefaultTextFont;
extern std::int32_t& DefaultTraceRecordState;
extern bool& LabelsInObjectColor;
extern bool& DefaultSignedAngles;
extern bool& DefaultSignedAreas;
extern bool& RightAngleDot;
extern bool& FillAngleSectors;
extern std::int32_t& DefaultKeepSolutionOrder;
extern std::string& DefaultLengthUnit;
extern std::string& DefaultAngleUnit;
extern std::string& DefaultAreaUnit;
extern double& AngleTolerance;
extern double& RezEpsilon;
extern std::int32_t& DefaultAngleDecimals;
extern std::int32_t& DefaultLengthDecimals;
extern std::int32_t& DefaultAreaDecimals;
extern std::int32_t& DefaultTermDigits;
extern std::int32_t& LineEquationForm;
extern double& MinParamStep;
extern double& DefaultAniStep;
extern double& DefaultNumberQuant;
extern double& CurveTurnTolerance;
extern double& LocusJumpFactor;
extern std::int32_t& CheckVariationCount;
extern std::int32_t& MoveAnimationSteps;
extern bool& AnimateCheckMoves;
extern double& DefaultAngleRadius;
extern plat::Point& NameBoxSize;
extern bool& ManualDashLines;
extern bool& ManualDashCurves;
extern bool& UseBackBuffer;
extern bool& PrintHatchBrushes;
extern bool& PrintPatternBitmaps;
extern bool& FrameMeasureTexts;
extern bool& MapDefiningPoints;
extern std::int32_t& PolyFillMode;
extern std::int32_t& FreePointShape;
extern std::int32_t& FixedPointShape;
extern std::int32_t& DependentPointShape;
extern std::int32_t& DefaultLineStyle;
extern std::int32_t& DefaultLocLineStyle;
extern bool& DefaultLocLineFlag;
extern bool& DefaultLocLineHighFlag;
extern double& TraceMinSpacing;
extern double& LineFitThreshold;
extern double& CircleFitThreshold;
extern bool& ConnectOnReflectLine;
extern bool& ConnectOnReflectPoint;
extern bool& ConnectOnTranslate;
extern bool& ConnectOnRotate;
extern bool& ConnectOnStretch;
extern bool& ShowCurveNodes;
extern std::string& ControlModulePath;

// ---- Message tables -----------------------------------------------------------------

// Rows are read by index (base 0) and never written after start-up.
template <std::size_t N>
using TMsgTable = std::array<std::string, N>;

extern TMsgTable<150> MsgText;
extern TMsgTable<36> FileMsgText;
extern TMsgTable<49> MakroMsgText;
extern TMsgTable<110> ObjDescrText;
extern TMsgTable<33> StartMsgText;

// One row of a message table and the resource id it is filled from.
struct TMsgRow {
  int Row;
  int ResId;
};

// Fills every table row that has a resource id from the resources (which come from the
// installed translation module, when there is one). Rows without an id stay empty.
void FillMessageTables();
// The resource ids of a table's rows, for tests and translation tools.
enum class MsgTable { Msg, File, Makro, ObjDescr, Start };
const std::vector<TMsgRow>& MessageTableRows(MsgTable table);

// ---- Colours, character sets, small tables ---------------------------------------------

// black, light grey, red, blue, yellow, fuchsia, brown, green, white (0x00BBGGRR).
extern const std::array<plat::Color, 9> ColorPalette;
// The palette colour of an index of the oldest stream format; black outside 0..8.
plat::Color PaletteColor(int index);

bool IsNameChar(char c);         // NameCharSet
bool IsNameDelimiter(char c);    // NameDelimiters
bool IsDigitChar(char c);        // DigitChars
extern const std::string_view NameCharSetText;  // the allowed characters, in code order
extern const std::string_view NameDelimiters;
extern const std::string_view DigitChars;
extern const std::string_view BracketPairs;      // "()[]{}"
extern const std::string_view SymbolLessEqual;
extern const std::string_view SymbolGreaterEqual;

// Command tags kept in the control's object context menu.
bool IsContextMenuCmd(int tag);
extern const std::array<int, 19> ContextMenuCmds;
// Commands that open the selection list when several objects are hit.
extern const std::array<int, 1> SelectListCmds;

// Kind names of task variables and their input type codes.
extern const std::array<std::string_view, 5> ObjKindNames;
extern const std::array<int, 5> ObjKindCodes;
// The code of a kind name (exact comparison), 0 when there is none.
int KindNameToCode(std::string_view name);

// ---- Version and path services ------------------------------------------------------------

// The control's class id, under which it is registered.
extern const std::string_view ControlClassId;  // "{...}"
// The version of this build of the control module, as GetFileVersionText reports it for
// the module (and every program built with this library): saved files name it and the
// about box shows it.
extern const std::string_view ControlFileVersion;

// "major.minor.release.build" of a module file; "1.0.0.0" when the file carries no
// version or its major number is 0.
std::string GetFileVersionText(const std::string& path);
// The module path registered for the control's class id, empty when missing.
std::string GetRegisteredControlPath();
// Sets ControlModulePath from the registration, unless the host is a web browser shell
// (the executable's file name starts with "IEXPLORE"), whose registration the control
// must not depend on.
void InitControlPath();
void InitControlPath(const std::string& hostExecutable);
// Largest coordinate passed to the drawing layer and the radius above which circles are
// drawn as polylines; this platform has the large limits.
void InitCoordLimits();
