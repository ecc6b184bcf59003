// plugin_failure.h: a plug-in running apart that gave no answer: it crashed, ended its process,
// ran out of time or touched memory outside the image. Thrown by the table's entry points, so
// that no caller can take the failed call for a result.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace cuxsum::cli {

class PluginFailure : public std::runtime_error {
  public:
    // `text` says what happened in words ("the plug-in crashed with SIGSEGV in its second call
    // (ORVXCalculateChecksum)"); `facts` says it for scripts.
    PluginFailure(const std::string& text, nlohmann::ordered_json facts)
        : std::runtime_error(text), facts_(std::move(facts)) {}
    const nlohmann::ordered_json& facts() const { return facts_; }

  private:
    nlohmann::ordered_json facts_;
};

}  // namespace cuxsum::cli
