#pragma once
// Small routines on Windows-1252 strings shared by the whole system.
#include <string>
#include <string_view>

// Every double quote becomes two apostrophes, then every character outside the name
// character set becomes "_".
std::string MakeValidName(std::string_view text);
