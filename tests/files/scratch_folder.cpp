// scratch_folder.cpp: scratch folders through std::filesystem, the same on every platform.
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace cuxsum::files::test {

namespace fs = std::filesystem;

// Gives a test its own folder under the system's temporary directory and takes it away again. The
// constructor sets root_ once, the file helpers build their paths from it, and the destructor
// deletes the whole tree. patternBytes supplies repeatable contents to write and then to compare
// with what is read back.
ScratchFolder::ScratchFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("cuxsum-files-" + std::to_string(random()));
        std::error_code error;
        // create_directory returns false for a folder that already exists, so a name already taken
        // leads to another random number and not to a shared folder.
        if (fs::create_directory(candidate, error)) root_ = candidate.generic_string();
    }
    if (root_.empty()) ADD_FAILURE() << "no scratch folder could be made";
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // Write-protected files are the tests' own doing; the folder goes all the same.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_, error)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(root_, error);
}

std::string ScratchFolder::path(const std::string& name) const {
    return root_ + "/" + name;
}

void ScratchFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "could not write " << name;
}

std::vector<uint8_t> ScratchFolder::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    // A missing file gives an empty vector, just as an empty file does.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

bool ScratchFolder::exists(const std::string& name) const {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling symbolic link counts as
    // existing.
    return fs::exists(fs::symlink_status(path(name), error));
}

std::vector<std::string> ScratchFolder::names() const {
    std::vector<std::string> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_, error)) {
        found.push_back(entry.path().filename().generic_string());
    }
    return found;
}

bool ScratchFolder::hasLeftovers() const {
    for (const std::string& name : names()) {
        if (name.find(".cuxsum-") != std::string::npos) return true;
    }
    return false;
}

std::vector<uint8_t> patternBytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The shifted term sets each block of 256 bytes apart from the one before: with seed 1, byte 0
    // is 1 and byte 256 is 1 + 1792 + 1, cut to 2.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

}  // namespace cuxsum::files::test
