#pragma once
// Exceptions of the model. Messages are Windows-1252 texts in the system's own words.
#include <stdexcept>
#include <string>

#include "platform/ByteStream.h"

// A malformed number or id text in a file.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read or format error of the older binary streams (the platform's stream error).
using EStreamError = plat::StreamError;

// An operation called on an object kind that does not provide it.
class EAbstractError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A broken parent/child relation that the model cannot repair.
class ERelationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
