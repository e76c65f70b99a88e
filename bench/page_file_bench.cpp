// Where the result page file lives matters more than how it is built: a disk file system costs
// a rename and a fresh inode's writeback per search, tmpfs only the copy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "client/file_replace.h"

namespace {

// The page file written as the search writes it (a fresh file renamed over the old, not flushed),
// range(0) = 0 in the temporary folder (on disk on a machine whose /tmp is), 1 on tmpfs
// (/dev/shm, as a desktop session's $XDG_RUNTIME_DIR is). The bytes are a 40-item page's size.
void BM_PageFileWrite(benchmark::State& state) {
  const std::string base =
      state.range(0) == 1 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string folder = base + "/pinlan-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no folder to write in");
    return;
  }
  const std::string page(60 * 1024, 'p');
  const std::filesystem::path path = std::filesystem::path(folder) / "taobao.html";
  for (auto _ : state)
    if (!pinlan::replaceWholeFile(path, page, false)) state.SkipWithError("write failed");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_PageFileWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
