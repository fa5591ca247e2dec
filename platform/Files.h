#pragma once
// File-system services of the platform: the host program's path, the per-user folders,
// and small file helpers. Paths are UTF-8 (the file system's own form).
#include <optional>
#include <string>

namespace plat {

// Full path of the running executable ("/usr/bin/planoxa-view").
std::string HostExecutablePath();
// The executable's command line as given at start-up (recorded by SetCommandLine).
void SetCommandLine(int argc, char** argv);
const std::string& CommandLineArgs();  // the arguments joined by blanks, program excluded

// Per-user application data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string AppDataFolder();
// Per-user configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigFolder();
// Temporary folder: $TMPDIR, else /tmp. Ends without a slash.
std::string TempFolder();

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and any missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// Whether the current user may write the file (or create it, when it does not exist).
bool IsWritable(const std::string& path);
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes through a temporary file in the same folder, renamed on success, so a failed
// write never destroys the old file.
bool WriteFileAtomically(const std::string& path, const std::string& data);

// Path helpers on "/"-separated paths.
std::string DirectoryOf(const std::string& path);      // "/a/b/c.txt" -> "/a/b"
std::string FileNameOf(const std::string& path);       // "/a/b/c.txt" -> "c.txt"
std::string ChangeExtension(const std::string& path, const std::string& ext);  // ext ".ENG"

}  // namespace plat
