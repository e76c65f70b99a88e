// The result page's file while a ScopedTempDir lives: in that folder itself on Linux (it is a
// private XDG_RUNTIME_DIR), in the program's own folder inside it on Windows (it is %TEMP%).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "present/result_page.h"

namespace pinlan::test {

// A failure of the calling test when the program has no folder for the page.
inline std::filesystem::path pageFile() {
  const std::optional<std::filesystem::path> path = resultPagePath();
  if (!path) ADD_FAILURE() << "no folder for the result page";
  return path.value_or(std::filesystem::path("no-result-folder") / "taobao.html");
}

}  // namespace pinlan::test
