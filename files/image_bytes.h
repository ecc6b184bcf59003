// image_bytes.h: an image's bytes to compute on without touching its file, held without copies.
//
// On Linux, from a regular file, they are two maps of it: a private one to work on, whose pages
// become the process's own only when written (so that a plug-in's writes never reach the file,
// and an image of any size costs the pages written), and a read-only one, the file as it stands,
// to compare with. Pages not yet written follow the file, so a result is trusted only while the
// file is unchanged since it was mapped, which changedSinceRead() tells. A file cut short under a
// map reads as zeros where it is missing, instead of ending the process, and counts as changed.
// On Windows (which replaces no file that a process has a view of), where no map can be made, and
// for bytes already in memory, they are two buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cuxsum_byte_view.h"

namespace cuxsum::files {

class ImageBytes {
  public:
    ImageBytes();
    ~ImageBytes();
    ImageBytes(const ImageBytes&) = delete;
    ImageBytes& operator=(const ImageBytes&) = delete;

    // Holds bytes read into memory: they are the original, and a copy of them the working bytes.
    // Throws std::bad_alloc when the copy does not fit.
    void hold(std::vector<uint8_t> bytes);

    // Room for a file's `size` bytes to be read into, left as it comes rather than zeroed, since
    // the read fills all of it; read() then makes the working copy. Throws std::bad_alloc.
    uint8_t* roomToRead(size_t size);
    void read();

    // Holds bytes decoded from this map's file (a programmer's text): they are the original,
    // a copy of them the working bytes, and the map is kept only for changedSinceRead().
    void holdDecoded(std::vector<uint8_t> bytes);

    // Changes held bytes, the original and the working alike, before any work on them (an edit
    // the user asked for). False for a map, whose original is the file and never written.
    bool write(size_t at, const uint8_t* data, size_t length);

    // Changes the original alone, once the work on it is done: to give back the bytes as read
    // in place of an edit, so that an edited image needs no third copy. False for a map.
    bool restoreOriginal(size_t at, const uint8_t* data, size_t length);

    // The bytes to work on, which may be written.
    uint8_t* working() { return working_; }
    ByteView workingView() const { return ByteView(working_, size_); }
    // The bytes as read (for a map, the file as it stands); never written.
    ByteView original() const { return ByteView(original_, size_); }
    size_t size() const { return size_; }
    bool mapped() const { return maps_ != nullptr && !decoded_; }

    // Whether, for a map, the file changed since it was mapped (its size or times, or a page of
    // it went missing), so that the bytes may no longer be those it held. Never for buffers.
    bool changedSinceRead() const;

    // For a map, the parts of the working bytes written since they were mapped (whole pages, in
    // order); false where that cannot be told, such as for buffers.
    bool writtenParts(std::vector<ByteRange>* parts) const;

    struct Maps;  // what a platform keeps of the maps, and lets go of in its own way
    struct LetGo {
        void operator()(Maps* maps) const;
    };
    // Takes maps made of a file: `working` private, `original` read-only, both `size` long.
    void adopt(std::unique_ptr<Maps, LetGo> maps, uint8_t* working, const uint8_t* original,
               size_t size);

  private:
    std::unique_ptr<Maps, LetGo> maps_;
    std::vector<uint8_t> originalBuffer_, workingBuffer_;
    std::unique_ptr<uint8_t[]> readBuffer_;  // roomToRead's: the original, then the working copy
    uint8_t* working_ = nullptr;
    const uint8_t* original_ = nullptr;
    size_t size_ = 0;
    bool decoded_ = false;  // the bytes are buffers; the map is their source, only asked
};

}  // namespace cuxsum::files
