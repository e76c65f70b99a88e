#include "support/platform/file_mode.h"

namespace pinlan::test {

unsigned modeBits(const std::filesystem::path&) { return 0; }
void setModeBits(const std::filesystem::path&, unsigned) {}

bool handToAnotherUser(const std::filesystem::path&) { return false; }

ScopedUmask::ScopedUmask(unsigned) {}
ScopedUmask::~ScopedUmask() = default;

}  // namespace pinlan::test
