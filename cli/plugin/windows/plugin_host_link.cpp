// plugin_host_link.cpp: the host process on Windows: its link the inherited pipes its command
// line names, each shared image a view placed between PAGE_NOACCESS reservations, and an access
// violation in them, another crash or an abort told to the tool before the process ends.
#include "plugin/plugin_host_link.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace cuxsum::cli {
namespace {

// Each guard's size: the granularity at which Windows places a view.
constexpr size_t kGuardSize = 64 * 1024;
// Another thread may take the address found free before the view is placed there: tried again.
constexpr int kMostPlacings = 16;

// What the handlers need; set before each call.
struct FaultWatch {
    // Nonzero only between armFaults and disarmFaults; onException lets everything pass while it
    // is 0.
    volatile LONG armed = 0;
    const uint8_t* image = nullptr;
    uint64_t size = 0;
    // The guarded span runs from `low` up to but not including `high`, with the image inside it.
    const uint8_t* low = nullptr;
    const uint8_t* high = nullptr;
    // Both are set once in HostLink::open. They are copies of the link's own handles, because a
    // handler is given no object to reach them through.
    HANDLE out = nullptr;
    HANDLE answered = nullptr;
};
FaultWatch watch;

// Works from a crashing thread, so it only writes a fixed struct and allocates nothing. The event
// is set after the write, so whoever it wakes finds the bytes already in the pipe.
void tell(const PluginReply& reply) {
    DWORD written = 0;
    WriteFile(watch.out, &reply, sizeof reply, &written, nullptr);
    SetEvent(watch.answered);
}

// A vectored handler runs before the plug-in's own exception frames, so they cannot swallow a
// guard hit. It also sees exceptions the plug-in means to handle itself, and must pass on all that
// are not guard hits.
LONG CALLBACK onException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (!watch.armed || record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION ||
        record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // For an access violation, entry 1 is the address touched and entry 0 the kind of access: 0 a
    // read, 1 a write, and 8, a refused execution, ends up as kUnknown.
    const auto* at = reinterpret_cast<const uint8_t*>(record->ExceptionInformation[1]);
    if (at < watch.low || at >= watch.high ||
        (at >= watch.image && at < watch.image + watch.size)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    PluginReply fault;
    fault.kind = static_cast<uint32_t>(ReplyKind::kFault);
    const ULONG_PTR access = record->ExceptionInformation[0];
    fault.faultAccess = static_cast<uint32_t>(access == 1   ? FaultAccess::kWrite
                                              : access == 0 ? FaultAccess::kRead
                                                            : FaultAccess::kUnknown);
    // The difference is signed: the byte just before the image gives -1, and the first byte past
    // an image of 4096 bytes gives 4096.
    fault.faultOffset = at - watch.image;
    tell(fault);
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Any other crash ends the process here, named, before a debugger could be asked to attach.
LONG WINAPI onCrash(EXCEPTION_POINTERS* pointers) {
    // Reached only by exceptions that nothing in the process handled. It does not look at `armed`,
    // so a crash between calls is told as well.
    PluginReply crash;
    crash.kind = static_cast<uint32_t>(ReplyKind::kCrash);
    crash.crashCode = pointers->ExceptionRecord->ExceptionCode;
    tell(crash);
    TerminateProcess(GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) {
    PluginReply crash;
    crash.kind = static_cast<uint32_t>(ReplyKind::kCrash);
    // Here the code is a signal number, not an exception code; the exit code 3 below is the one
    // abort itself gives in Microsoft's runtime.
    crash.crashCode = SIGABRT;
    tell(crash);
    TerminateProcess(GetCurrentProcess(), 3);
}

// Reads a handle written in decimal. An empty word, trailing characters as in "18x", or a number
// that is no open handle of this process gives nullptr.
HANDLE handleFrom(const std::string& word) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0') return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) ? handle : nullptr;
}

// With a unit of 65536, 70000 becomes 131072, while 65536 and 0 stay as they are.
size_t roundUp(uint64_t size, size_t unit) {
    return static_cast<size_t>((size + unit - 1) / unit * unit);
}

class WindowsHostLink : public HostLink {
  public:
    WindowsHostLink(HANDLE in, HANDLE out, HANDLE answered)
        : in_(in), out_(out), answered_(answered) {}

    bool read(void* bytes, size_t size) override {
        auto* at = static_cast<char*>(bytes);
        while (size > 0) {
            DWORD got = 0;
            // A pipe may deliver less than was asked for, hence the loop; a failure or zero bytes
            // counts as the tool having gone.
            if (!ReadFile(in_, at, static_cast<DWORD>(size), &got, nullptr) || got == 0) {
                return false;
            }
            at += got;
            size -= got;
        }
        return true;
    }

    bool write(const void* bytes, size_t size) override {
        const auto* at = static_cast<const char*>(bytes);
        while (size > 0) {
            DWORD written = 0;
            if (!WriteFile(out_, at, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
                return false;
            }
            at += written;
            size -= written;
        }
        // Set only once the whole reply is in the pipe.
        SetEvent(answered_);
        return true;
    }

    uint8_t* mapImage(uint64_t token, uint64_t size) override {
        // The view still shows the same shared memory, so a repeated call keeps the address. After
        // a failed call `base_` is null, which forces a new placing.
        if (base_ != nullptr && token == token_ && size == size_) return region_;
        unmap();
        const auto mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(token));
        const size_t span = roundUp(size, kGuardSize);
        // For 70000 bytes the span is 131072 and the total 262144: the view starts at base + 65536
        // and the upper guard at base + 196608.
        const size_t total = kGuardSize * 2 + span;
        for (int tries = 0; tries < kMostPlacings && base_ == nullptr; ++tries) {
            // This reservation only finds a free stretch. A view cannot be placed inside a
            // reservation, so it is released again before the mapping.
            auto* base =
                static_cast<uint8_t*>(VirtualAlloc(nullptr, total, MEM_RESERVE, PAGE_NOACCESS));
            if (base == nullptr) return nullptr;
            if (size == 0) {
                // With nothing to map, the reservation itself is kept, and the whole of it refuses
                // access.
                base_ = base;
                reservedWhole_ = true;
                break;
            }
            VirtualFree(base, 0, MEM_RELEASE);
            view_ = static_cast<uint8_t*>(MapViewOfFileEx(
                mapping, FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(size), base + kGuardSize));
            if (view_ == nullptr) continue;
            base_ = base;
            // Between the view's last page and the guard above lies no page at all.
            lowGuard_ = VirtualAlloc(base, kGuardSize, MEM_RESERVE, PAGE_NOACCESS);
            highGuard_ =
                VirtualAlloc(base + kGuardSize + span, kGuardSize, MEM_RESERVE, PAGE_NOACCESS);
        }
        if (base_ == nullptr) return nullptr;
        // A new token replaces the old section handle, which is closed here; the same token with
        // another size keeps its handle. Zero means that there was none yet.
        if (token != token_ && token_ != 0) {
            CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(token_)));
        }
        token_ = token;
        size_ = size;
        total_ = total;
        region_ = base_ + kGuardSize;
        return region_;
    }

    // Needs mapImage to have run first, since the guards' limits come from its placing. `armed` is
    // set last, after the range is complete.
    void armFaults(const uint8_t* image, uint64_t size) override {
        watch.image = image;
        watch.size = size;
        // Without an image there are no guards of its to watch.
        watch.low = image == nullptr ? nullptr : base_;
        // With both limits null no address lies between them, so no fault is taken for a guard
        // hit.
        watch.high = image == nullptr ? nullptr : base_ + total_;
        watch.armed = 1;
    }

    void disarmFaults() override { watch.armed = 0; }

  private:
    void unmap() {
        // MEM_RELEASE takes only the exact start of a reservation, so each guard's address is kept
        // apart. `token_` stays, for mapImage to close its handle later.
        if (view_ != nullptr) UnmapViewOfFile(view_);
        if (lowGuard_ != nullptr) VirtualFree(lowGuard_, 0, MEM_RELEASE);
        if (highGuard_ != nullptr) VirtualFree(highGuard_, 0, MEM_RELEASE);
        if (reservedWhole_) VirtualFree(base_, 0, MEM_RELEASE);
        view_ = nullptr;
        lowGuard_ = highGuard_ = nullptr;
        reservedWhole_ = false;
        base_ = nullptr;
    }

    HANDLE in_, out_, answered_;
    uint8_t* base_ = nullptr;
    uint8_t* view_ = nullptr;
    uint8_t* region_ = nullptr;
    void* lowGuard_ = nullptr;
    void* highGuard_ = nullptr;
    bool reservedWhole_ = false;
    uint64_t token_ = 0;
    uint64_t size_ = 0;
    size_t total_ = 0;
};

}  // namespace

std::unique_ptr<HostLink> HostLink::open(const std::vector<std::string>& words, std::string* why) {
    // The handles are the third to fifth words: the pipe to read, the pipe to write and the event.
    // Any other count of words is refused.
    const HANDLE in = words.size() == 5 ? handleFrom(words[2]) : nullptr;
    const HANDLE out = words.size() == 5 ? handleFrom(words[3]) : nullptr;
    const HANDLE answered = words.size() == 5 ? handleFrom(words[4]) : nullptr;
    if (in == nullptr || out == nullptr || answered == nullptr) {
        *why = "this mode is the tool's own, for running a plug-in apart";
        return nullptr;
    }
    // No dialog box for a crash or a missing disk: the tool is told instead.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Filled in before the handlers are installed, as tell uses both handles.
    watch.out = out;
    watch.answered = answered;
    AddVectoredExceptionHandler(1, onException);
    SetUnhandledExceptionFilter(onCrash);
    std::signal(SIGABRT, onAbort);
    return std::make_unique<WindowsHostLink>(in, out, answered);
}

}  // namespace cuxsum::cli
