// Linked into every test program. CTest starts a test program in its own
// build folder, where the pictures and scratch files it writes into its
// working folder belong; one started by hand outside the build tree (from
// the top of the sources, say) moves into the folder that holds the program
// first, so that nothing it writes lands among the sources.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool insideBuildTree(const std::string& folder) {
  const std::string root = QV_TEST_BUILD_ROOT;
  return folder.compare(0, root.size(), root) == 0 && (folder.size() == root.size() || folder[root.size()] == '/');
}

[[maybe_unused]] const bool g_inBuildTree = [] {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (!ec && insideBuildTree(std::filesystem::weakly_canonical(cwd, ec).string())) return true;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return !ec && chdir(program.parent_path().c_str()) == 0;
}();

}  // namespace
