#pragma once
// File-system services of the platform: the host program's path, the per-user folders,
// and small file helpers. Paths are UTF-8 (the file system's own form).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
// Whether the path names a regular file (links followed): not a folder, device, pipe or
// socket.
bool IsRegularFile(const std::string& path);
// Whether a write may replace what the path names: nothing there yet, or a regular file
// (links followed). A device, pipe or socket is never replaced by a file.
bool IsReplaceableFile(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and any missing parents; true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// Whether the current user may write the file (or create it, when it does not exist).
bool IsWritable(const std::string& path);

// Why a file was not read.
enum class FileReadError {
  None,
  NotFound,    // nothing of that name (or a folder on the way is missing)
  NotRegular,  // a folder, device, pipe or socket
  TooLarge,    // more bytes than the reader takes
  Unreadable,  // no permission, or a read failed
};
struct FileReadResult {
  std::optional<std::string> data;
  FileReadError error = FileReadError::None;
};
// The largest file ReadWholeFile takes without a bound of its own.
inline constexpr std::size_t kMaxWholeFileSize = std::size_t{1} << 30;
// Reads a regular file whole, never more than `maxBytes`. The file is opened without
// waiting (a pipe with no writer does not block) and judged by its opened descriptor, so
// a device or pipe is refused before anything is read, and a file that grows beyond the
// bound while it is read is refused too.
FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes);
// ReadRegularFile with the bound kMaxWholeFileSize; none on any failure.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes through a temporary file in the same folder, renamed on success, so a failed
// write never destroys the old file. Only a regular file (or nothing) is replaced: a
// device, pipe or socket of that name is left alone and the write fails.
bool WriteFileAtomically(const std::string& path, std::string_view data);

// Path helpers on "/"-separated paths.
std::string DirectoryOf(const std::string& path);      // "/a/b/c.txt" -> "/a/b"
std::string FileNameOf(const std::string& path);       // "/a/b/c.txt" -> "c.txt"
std::string ChangeExtension(const std::string& path, const std::string& ext);  // ext ".ENG"

}  // namespace plat
