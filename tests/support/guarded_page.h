// guarded_page.h: one page of memory between two that fault on any access, so that a test
// sees a pass read or write a single byte outside its range.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cuxsum::test {

// Maps three adjacent pages with no access and opens only the middle one for reading and writing,
// so that touching bytes()[-1] or bytes()[size()] faults at once. Failure to map or open them
// shows only as a null base, so ok() has to be asked before bytes() is used. The destructor gives
// back all three pages together.
class GuardedPage {
  public:
    GuardedPage() {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_ = info.dwPageSize;
        void* at = VirtualAlloc(nullptr, 3 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
        DWORD old = 0;
        if (at != nullptr &&
            VirtualProtect(static_cast<uint8_t*>(at) + size_, size_, PAGE_READWRITE, &old) == 0) {
            VirtualFree(at, 0, MEM_RELEASE);
            at = nullptr;
        }
#else
        size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* at = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure as MAP_FAILED, which is not null; turning it into null lets ok()
        // and the destructor test one value on both platforms.
        if (at == MAP_FAILED) at = nullptr;
        if (at != nullptr &&
            mprotect(static_cast<uint8_t*>(at) + size_, size_, PROT_READ | PROT_WRITE) != 0) {
            munmap(at, 3 * size_);
            at = nullptr;
        }
#endif
        base_ = static_cast<uint8_t*>(at);
    }
    ~GuardedPage() {
        if (base_ == nullptr) return;
#if defined(_WIN32)
        // MEM_RELEASE requires a size of 0 and frees the whole reservation.
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 3 * size_);
#endif
    }
    // A copy would hold the same base and release the pages twice.
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool ok() const {
        return base_ != nullptr;
    }
    uint8_t* bytes() const {
        return base_ + size_;
    }
    size_t size() const {
        return size_;
    }

  private:
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
};

}  // namespace cuxsum::test
