// request_choice.h: which request apply and verify run on a file: a layout or the addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands.h"

namespace cuxsum::cli {

struct ChosenRequest {
    image::Request request;
    const image::Layout* layout = nullptr;  // nullptr when the addresses were given
    bool layoutBySize = false;              // picked by the file's size, not named
};

// Chooses the request for `image`, read from `file`. Prints why and returns kExitUsage when
// the options and the file do not fit together; kExitOk otherwise.
int chooseRequest(const std::string& file, const std::vector<uint8_t>& image,
                  const RequestOptions& options, ChosenRequest* chosen);

}  // namespace cuxsum::cli
