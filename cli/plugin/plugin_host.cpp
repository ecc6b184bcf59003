// plugin_host.cpp: the host process's loop: one request read, the entry point called, one reply
// written, until the tool closes the link.
#include "plugin/plugin_host.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cuxsum/image/plugin.h"
#include "plugin/plugin_host_link.h"
#include "plugin/plugin_loader.h"
#include "plugin/plugin_messages.h"

namespace cuxsum::cli {
namespace {

// Faults watched for during a call; with no image, only so that they end the process.
class CallWatch {
  public:
    explicit CallWatch(HostLink& link) : link_(link) { link_.armFaults(nullptr, 0); }
    ~CallWatch() { link_.disarmFaults(); }
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

  private:
    HostLink& link_;
};

bool reply(HostLink& link, PluginReply answer, const std::string& text = "") {
    answer.textLength = static_cast<uint32_t>(text.size());
    return link.write(&answer, sizeof answer) && link.write(text.data(), text.size());
}

bool readText(HostLink& link, uint32_t length, std::string* text) {
    if (length > static_cast<uint32_t>(kMostLinkText)) return false;
    text->assign(length, '\0');
    return link.read(&(*text)[0], length);
}

// One call of the loaded plug-in; false when the link broke.
bool serve(HostLink& link, const image::PluginFunctions& plugin, const PluginRequest& request,
           const std::string& text) {
    PluginReply answer;
    answer.kind = static_cast<uint32_t>(ReplyKind::kAnswer);
    answer.record = request.record;
    // A crash away from any image ends the process by its signal all the same, whatever handler
    // the program would have had for it.
    const CallWatch watch(link);
    switch (static_cast<PluginOp>(request.op)) {
        case PluginOp::kPluginInfo:
            answer.result =
                plugin.getPluginInfo(request.recordAbsent ? nullptr : &answer.record.pluginInfo);
            return reply(link, answer);
        case PluginOp::kChecksumInfo:
            answer.result = plugin.getChecksumInfo(
                request.index, request.recordAbsent ? nullptr : &answer.record.checksumInfo);
            return reply(link, answer);
        case PluginOp::kCalculate: {
            ChecksumCalculation& record = answer.record.calculation;
            uint8_t* image = nullptr;
            if (!request.imageAbsent) {
                uint8_t* region = link.mapImage(request.imageToken, request.regionSize);
                if (region == nullptr) return false;
                image = region + request.regionSize - record.dataSize;
            }
            record.data = image;
            link.armFaults(image, image == nullptr ? 0 : record.dataSize);
            answer.result = plugin.calculate(request.recordAbsent ? nullptr : &record);
            record.data = nullptr;
            return reply(link, answer);
        }
        case PluginOp::kLastError: {
            // A buffer of the caller's length (cut to what the link carries), holding what the
            // caller's held; never a null one where the caller's was not.
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back('\0');
            const int32_t length =
                request.length > 0 ? static_cast<int32_t>(text.size()) : request.length;
            answer.result =
                plugin.getLastErrorMessage(request.recordAbsent ? nullptr : buffer.data(), length);
            return reply(link, answer, std::string(buffer.data(), text.size()));
        }
        default:
            return false;
    }
}

}  // namespace

bool isPluginHostCall(const std::vector<std::string>& words) {
    return words.size() >= 2 && words[1] == kPluginHostWord;
}

int runPluginHost(const std::vector<std::string>& words) {
    std::string why;
    const std::unique_ptr<HostLink> link = HostLink::open(words, &why);
    if (link == nullptr) {
        std::fprintf(stderr, "cuxsum: %s\n", why.c_str());
        return 2;
    }
    // Started: what follows is the plug-in's time.
    PluginReply ready;
    ready.kind = static_cast<uint32_t>(ReplyKind::kAnswer);
    if (!reply(*link, ready)) return 0;
    image::PluginFunctions plugin;
    PluginRequest request;
    std::string text;
    // The first request names the plug-in.
    if (!link->read(&request, sizeof request) ||
        static_cast<PluginOp>(request.op) != PluginOp::kLoad ||
        !readText(*link, request.textLength, &text)) {
        return 2;
    }
    std::string error;
    bool loaded = false;
    {
        const CallWatch watch(*link);
        loaded = loadPlugin(text, &plugin, &error);
    }
    if (!loaded) {
        PluginReply refused;
        refused.kind = static_cast<uint32_t>(ReplyKind::kLoadRefused);
        reply(*link, refused, error);
        return 0;
    }
    PluginReply answer;
    answer.kind = static_cast<uint32_t>(ReplyKind::kAnswer);
    if (!reply(*link, answer)) return 0;
    while (link->read(&request, sizeof request)) {
        if (!readText(*link, request.textLength, &text)) return 2;
        if (!serve(*link, plugin, request, text)) return 2;
    }
    return 0;
}

}  // namespace cuxsum::cli
