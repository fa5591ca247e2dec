#pragma once
// Texts of the older file formats are RTF, as simple rich-text editors write it. These
// routines turn the small subset of RTF such texts use (a font table, a default font, bold,
// italic, underline, font and size changes, superscript and subscript, paragraph ends and
// tabs) into the formatted-text markup of base/FormatText.h, and find the text colour in
// the colour table. Everything else in the RTF is skipped. Texts are Windows-1252.
#include <string>
#include <string_view>

#include "platform/Color.h"

// The markup of an RTF text; it always reads back without a fault. A control word that
// needs a number but has none ("\f", "\fs", "\up", "\dn", "\u", "\deff"), or a "\'" that is
// not followed by two hexadecimal digits, raises EConvertError for the file's reader.
std::string RtfToMarkup(std::string_view rtf);

// The text colour (0x00BBGGRR): the entry of the colour table that a "\cfN" in the text
// names (the last such entry of the table); 0 when the text has no usable colour table.
plat::Color GetRtfTextColor(std::string_view rtf);
