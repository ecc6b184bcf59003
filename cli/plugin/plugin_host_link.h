// plugin_host_link.h: the host process's side, as each platform gives it: the link to the tool,
// the shared image mapped between guards, and the catching of a fault in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/plugin_messages.h"

namespace cuxsum::cli {

class HostLink {
  public:
    virtual ~HostLink() = default;

    // The link this process was started with (`words` are its command line); nullptr with `why`
    // when it was not started by the tool.
    static std::unique_ptr<HostLink> open(const std::vector<std::string>& words, std::string* why);

    // Reads exactly `size` bytes; false at the link's end.
    virtual bool read(void* bytes, size_t size) = 0;
    virtual bool write(const void* bytes, size_t size) = 0;

    // The shared memory as the request names it, `size` bytes mapped between inaccessible
    // guards, or nullptr. A size of 0 gives the start of the upper guard.
    virtual uint8_t* mapImage(uint64_t token, uint64_t size) = 0;

    // From here until disarmFaults, a fault in the guards around the image at `image` (`size`
    // bytes; none when nullptr) sends a kFault reply before the process ends as the fault would
    // end it, and any other fault ends it by its own signal or exception, told as a crash.
    virtual void armFaults(const uint8_t* image, uint64_t size) = 0;
    virtual void disarmFaults() = 0;
};

}  // namespace cuxsum::cli
