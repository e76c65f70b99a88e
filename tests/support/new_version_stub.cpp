// Stands for a new version of the program in the tests of the update's hand-over: leaves a marker
// beside itself saying how many arguments it was given, and ends.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  if (argc < 1) return 2;
  const std::filesystem::path self = argv[0];
  std::ofstream(self.parent_path() / "new-version-ran", std::ios::binary)
      << "pinlan update ran with " << argc - 1 << " arguments\n";
  return 0;
}
