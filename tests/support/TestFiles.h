#pragma once
// The source tree's files for tests.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/FileIO.h"

inline std::string SourceDir() {
  if (const char* dir = std::getenv("PLANOXA_SOURCE_DIR")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

// A file's text as the file reader hands it to the parser: without its layout.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  StripXmlLayout(text);
  return text;
}

