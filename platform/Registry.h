#pragma once
// A small per-user store in place of the system registry: keys are paths such as
// "CLSID\{...}\InprocServer32", each holding named values ("" is the default value).
// It lives in one text file under the configuration folder and is read on each call.
#include <optional>
#include <string>

namespace plat {

class Registry {
 public:
  // The store file: <ConfigFolder>/planoxa/registry.txt unless a path is given.
  explicit Registry(std::string storePath = DefaultStorePath());
  static std::string DefaultStorePath();

  std::optional<std::string> ReadValue(const std::string& key, const std::string& name = "") const;
  bool WriteValue(const std::string& key, const std::string& name, const std::string& value);
  // Removes the key and all keys below it.
  bool DeleteKey(const std::string& key);

  const std::string& StorePath() const { return path_; }

 private:
  std::string path_;
};

}  // namespace plat
