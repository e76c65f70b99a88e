// Changing the test process's environment and the few process facts the helpers need, on Linux
// and Windows alike.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pinlan::test {

// Sets `name` for this process (the C library's view and, on Windows, the system's). On Windows
// an empty value unsets the variable: the C runtime there cannot hold an empty one.
void setVariable(const char* name, const std::string& value);
void unsetVariable(const char* name);
// A variable that holds a path, read and set in the system's own path characters (wide on
// Windows, where a narrow string could not spell every name).
std::optional<std::filesystem::path> pathVariable(const char* name);
void setPathVariable(const char* name, const std::filesystem::path& value);

// The variables that name where the program puts its temporary files (the result page):
// TMPDIR and XDG_RUNTIME_DIR on Linux, TMP and TEMP on Windows.
std::vector<const char*> temporaryFolderVariables();

// Points the program's temporary folder at `dir`, with no runtime folder to prefer (Linux:
// TMPDIR, XDG_RUNTIME_DIR unset; Windows: TMP and TEMP). A ScopedTempDir puts them back.
void useTemporaryFolder(const std::filesystem::path& dir);
// Whether the program follows the XDG folders: a private runtime folder (XDG_RUNTIME_DIR) before
// the temporary folder, and the config folder of an installed copy. Linux only.
bool hasXdgFolders();
// The name of the program's own folder for the result page inside the temporary folder.
std::string ownResultFolderName();

long processId();

// Makes `dir` writable by this user alone where the file system has modes (0700); on Windows a
// folder under the user's own %TEMP% already is.
void makeOwnerOnly(const std::filesystem::path& dir);

}  // namespace pinlan::test
