#pragma once
// Reading the stream files written before the XML format: the 16-bit tagged stream of the
// versions 0.9 to 1.x and the component stream of the versions 2.0 to 2.6, with the
// repairs of what those versions stored differently. Nothing is written in these formats.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/RezObjListe.h"

// The version of a header "VESTRA 2.6": major and minor number, compared as numbers
// ("VESTRA 10.0" comes after "VESTRA 3.1").
struct TFileVersion {
  int Major = 0, Minor = 0;
  auto operator<=>(const TFileVersion&) const = default;
};
// The version of a header "VESTRA " followed by digits, "." and digits; none otherwise.
std::optional<TFileVersion> ParseFileVersion(std::string_view header);
// Whether the header names a version from "VESTRA 0.9" up to CurrentFileVersion.
bool IsKnownFileVersion(std::string_view header);
// Whether the header names one of the stream versions, up to "VESTRA 2.6".
bool IsStreamFileVersion(std::string_view header);

// Reads a stream file into a new construction. Results: 8 the file does not exist; 4
// unknown version, missing object data or any failure while reading; 0 read; 2 read, but
// objects with missing links were found and repaired (files before 2.0). A regular file
// of at most kMaxConstructionFileSize bytes is read (128 and 256 else, as by the XML
// reader). `construction` is the one shown so far: it lends the new one its window,
// drawing area, canvas and zoom, and is replaced only when the new one was read; it is
// never left freed. The old-object conversions run on whichever construction stands
// afterwards, also after a failed read. Errors of the stream framing show an error box.
int ReadBinaryConstruction(const std::string& fileName, std::unique_ptr<TRezObjListe>& construction);
// The same from the bytes of a whole file in memory (the header at its start).
int ReadBinaryConstructionData(std::string_view data, std::unique_ptr<TRezObjListe>& construction);
