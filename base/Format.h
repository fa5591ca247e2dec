#pragma once
// Message formatting with "%s" and "%d" placeholders, filled left to right; "%%" is a
// percent sign. Placeholders beyond the arguments stay as they are; surplus arguments
// are ignored. Both placeholders accept any argument.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class FmtArg {
 public:
  FmtArg(std::string_view s) : text_(s) {}
  FmtArg(const std::string& s) : text_(s) {}
  FmtArg(const char* s) : text_(s ? s : "") {}
  FmtArg(int v) : text_(std::to_string(v)) {}
  FmtArg(long v) : text_(std::to_string(v)) {}
  FmtArg(long long v) : text_(std::to_string(v)) {}
  FmtArg(unsigned v) : text_(std::to_string(v)) {}
  FmtArg(unsigned long v) : text_(std::to_string(v)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

std::string FormatMsg(std::string_view format, std::initializer_list<FmtArg> args = {});
