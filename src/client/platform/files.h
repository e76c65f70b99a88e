// Files by the C runtime's descriptors, opened by their path's own characters (wide on Windows,
// never converted to narrow text on the way), each descriptor kept from programs this one starts.
// Linux: POSIX calls; Windows: the runtime's wide calls and the system's for flushing and
// replacing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace pinlan::platform {

// An existing regular file opened for reading; -1 when it cannot be opened or is something else
// (a folder, a FIFO, a device). The open never waits on whatever stands at `path`.
int openRegularForReading(const std::filesystem::path& path);

// A file opened for writing at its start: created when `create` and it is missing, emptied when
// `truncate`; a new file may be read by others. -1 when it cannot be opened.
int openForWriting(const std::filesystem::path& path, bool create, bool truncate);

// A new empty file beside `target` (in its folder, its name a dot, `target`'s name and a suffix
// no one can guess), created exclusively: a file or link someone planted under that name fails
// the creation, never receives the content. Only the owner may read or write it (mode 0600 on
// Linux; on Windows it has the folder's inherited access). -1 when none could be made; `made`
// names the file.
int createExclusiveBeside(const std::filesystem::path& target, std::filesystem::path& made);

// One read of up to `size` bytes: the count read, 0 at the end, -1 on failure. An interrupted
// read is tried again.
std::int64_t readSome(int fd, char* buffer, std::size_t size);
// One write of up to `size` bytes: the count written, -1 on failure. An interrupted write is
// tried again.
std::int64_t writeSome(int fd, const char* data, std::size_t size);

// The file's size; nothing when it cannot be asked.
std::optional<std::int64_t> fileSize(int fd);
// Cuts the file (or extends it with zeros) to `size` bytes.
bool truncateFile(int fd, std::int64_t size);
// Puts the position at the end of the file.
bool seekToEnd(int fd);
// Has what was written reach the disk.
bool flushToDisk(int fd);
// False when closing reports that data was lost; the descriptor is gone either way.
bool closeFile(int fd);

// Puts the file `from` in the place of `to` in one step, replacing a file (or a link, which is
// not followed) there. Both are in one folder.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pinlan::platform
