// plugin_process.h: the tool's side of a plug-in's host process, as each platform gives it: the
// process started from this program's own file, the link to it, the shared memory that carries
// the image, and how the process ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cuxsum::cli {

// How the host process ended, for the report.
struct ProcessEnd {
    bool ended = false;    // false: it was still running when asked
    bool crashed = false;  // a signal or exception of a fault (SIGSEGV, an access violation)
    bool exited = false;   // it ended itself with `exitCode`
    int64_t exitCode = 0;
    std::string cause;  // "SIGSEGV", "exception 0xC0000005 (access violation)"; "" for an exit
};

class PluginProcess {
  public:
    virtual ~PluginProcess() = default;

    // Starts this program's own file as a plug-in's host; nullptr with `why` when it cannot.
    static std::unique_ptr<PluginProcess> start(std::string* why);

    // Writes all of `bytes`; false when the host has gone.
    virtual bool send(const void* bytes, size_t size) = 0;

    enum class Received { kAll, kClosed, kTimedOut };
    // Reads exactly `size` bytes, waiting at most `seconds` in all.
    virtual Received receive(void* bytes, size_t size, double seconds) = 0;

    // Waits up to `seconds` for the process to end (after its link closed) and tells how.
    virtual ProcessEnd waitForEnd(double seconds) = 0;

    // Ends the process at once and waits for it.
    virtual void stop() = 0;

    // The shared memory resized to `size` bytes and mapped here, with `token` telling the host
    // how to find it; nullptr when there is no room. Stays mapped until the next call.
    virtual uint8_t* shareImage(uint64_t size, uint64_t* token) = 0;

    // The unit the shared memory is sized in: the image ends on one of its boundaries, against
    // the host's guard.
    virtual uint64_t pageSize() const = 0;

    // A signal or exception code as the report names it ("SIGABRT").
    virtual std::string crashName(uint32_t code) const = 0;
};

}  // namespace cuxsum::cli
