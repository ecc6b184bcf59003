// scratch_folder.h: a fresh folder per test for the file layer's tests, with small helpers to
// put bytes in files and read them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cuxsum::files::test {

class ScratchFolder {
  public:
    ScratchFolder();   // a new, empty folder under the system's temporary folder
    ~ScratchFolder();  // removed with all it holds
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of `name` in the folder, as the tool would be given it.
    std::string path(const std::string& name) const;
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Every name in the folder, so that a test can see that no temporary was left behind.
    std::vector<std::string> names() const;
    // Whether any name holds the temporaries' mark, ".cuxsum-".
    bool hasLeftovers() const;

  private:
    std::string root_;
};

// `size` bytes of a pattern that no two tests mistake for each other.
std::vector<uint8_t> patternBytes(size_t size, uint8_t seed);

}  // namespace cuxsum::files::test
