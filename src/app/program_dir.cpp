/*
 * Takes the executable's path without its last part; an empty path stays empty.
 */
#include "app/program_dir.h"

namespace pinlan {

std::filesystem::path programDirectory() { return executablePath().parent_path(); }

}  // namespace pinlan
