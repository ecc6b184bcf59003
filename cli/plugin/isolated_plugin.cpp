// isolated_plugin.cpp: the tool's end of a plug-in running apart: each entry-point call sent as a
// request, the image copied through shared memory, and a call that brings no answer told for
// what it was.
#include "plugin/isolated_plugin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "commands/exit_codes.h"
#include "plugin/plugin_failure.h"
#include "plugin/plugin_messages.h"
#include "plugin/plugin_process.h"

namespace cuxsum::cli {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// What the shared memory holds before the image, where the image does not fill its first page:
// a changed byte there is a write before the image's start that no guard could catch.
constexpr uint8_t kSlackByte = 0xA5;
// After its link closed, a process is given this long to be seen to end.
constexpr double kMostEndWait = 5.0;
// A host process's own start (under Wine, a Windows process's) on a loaded system.
constexpr double kMostStartWait = 60.0;

const char* entryPointName(PluginOp op) {
    switch (op) {
        case PluginOp::kPluginInfo:
            return "ORVXGetChecksumPluginInfo";
        case PluginOp::kChecksumInfo:
            return "ORVXGetChecksumInfo";
        case PluginOp::kCalculate:
            return "ORVXCalculateChecksum";
        case PluginOp::kLastError:
            return "ORVXGetLastErrorMessage";
        default:
            return "";
    }
}

std::string ordinal(int n) {
    static const char* const kWords[] = {"first", "second", "third",    "fourth",
                                         "fifth", "sixth",  "seventh",  "eighth",
                                         "ninth", "tenth",  "eleventh", "twelfth"};
    if (n >= 1 && n <= 12) return kWords[n - 1];
    const int tens = n % 100, ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::string offsetText(int64_t offset) {
    char text[32];
    const unsigned long long magnitude = offset < 0 ? 0ULL - static_cast<unsigned long long>(offset)
                                                    : static_cast<unsigned long long>(offset);
    std::snprintf(text, sizeof text, "%c0x%04llX", offset < 0 ? '-' : '+', magnitude);
    return text;
}

struct Session {
    std::string path;
    double timeout = 10;
    std::unique_ptr<PluginProcess> process;
    int calls = 0;  // calls made of the current process
    std::mutex mutex;
    uint64_t sharedSize = UINT64_MAX;
    uint8_t* shared = nullptr;
    uint64_t token = 0;

    // The call's place in the process's life: "in its second call (ORVXCalculateChecksum)".
    std::string when(PluginOp op) const {
        if (op == PluginOp::kLoad) return "while it was loaded";
        return "in its " + ordinal(calls) + " call (" + entryPointName(op) + ")";
    }

    Json facts(const char* kind, PluginOp op) const {
        Json facts = {{"kind", kind}};
        facts["call"] = op == PluginOp::kLoad ? Json() : Json(calls);
        facts["entry_point"] = op == PluginOp::kLoad ? Json() : Json(entryPointName(op));
        return facts;
    }

    // Lets the process go: it is ended, and the next call starts another.
    [[noreturn]] void fail(const std::string& text, Json facts) {
        if (process != nullptr) process->stop();
        process.reset();
        sharedSize = UINT64_MAX;
        shared = nullptr;
        throw PluginFailure(text, std::move(facts));
    }

    [[noreturn]] void failByEnd(PluginOp op, const ProcessEnd& end) {
        if (!end.ended) {
            fail("the plug-in closed its link to the tool " + when(op) + " and was stopped",
                 facts("link", op));
        }
        if (end.exited) {
            Json f = facts("exit", op);
            f["exit_code"] = end.exitCode;
            fail("the plug-in ended its process with exit code " + std::to_string(end.exitCode) +
                     " " + when(op),
                 f);
        }
        Json f = facts(end.crashed ? "crash" : "signal", op);
        f["cause"] = end.cause;
        fail(std::string("the plug-in ") +
                 (end.crashed ? "crashed with " : "had its process ended by ") + end.cause + " " +
                 when(op),
             f);
    }

    [[noreturn]] void failOutside(PluginOp op, int64_t offset, FaultAccess access) {
        Json f = facts("outside_image", op);
        f["offset"] = offset;
        f["access"] = access == FaultAccess::kWrite  ? "write"
                      : access == FaultAccess::kRead ? "read"
                                                     : "unknown";
        const char* verb = access == FaultAccess::kWrite  ? "wrote"
                           : access == FaultAccess::kRead ? "read"
                                                          : "reached";
        fail(std::string("the plug-in ") + verb + " outside the image at " + offsetText(offset) +
                 " " + when(op),
             f);
    }

    double remaining(Clock::time_point deadline) const {
        return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
    }

    // Sends one request and returns its reply, or throws the reason there is none. A load's
    // refusal is returned as it came.
    PluginReply exchange(PluginRequest request, const std::string& text, std::string* replyText) {
        const auto op = static_cast<PluginOp>(request.op);
        if (op != PluginOp::kLoad) ++calls;
        const Clock::time_point deadline =
            Clock::now() +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
        request.textLength = static_cast<uint32_t>(text.size());
        PluginReply reply;
        PluginProcess::Received got = PluginProcess::Received::kClosed;
        if (process->send(&request, sizeof request) && process->send(text.data(), text.size())) {
            got = process->receive(&reply, sizeof reply, remaining(deadline));
        }
        if (got == PluginProcess::Received::kTimedOut) {
            Json f = facts("timeout", op);
            f["timeout_seconds"] = timeout;
            fail(op == PluginOp::kLoad ? "the plug-in did not finish loading within " +
                                             secondsText(timeout) + " and was stopped"
                                       : "the plug-in did not return from its " + ordinal(calls) +
                                             " call (" + entryPointName(op) + ") within " +
                                             secondsText(timeout) + " and was stopped",
                 f);
        }
        if (got == PluginProcess::Received::kClosed) {
            failByEnd(op, process->waitForEnd(std::min(kMostEndWait, remaining(deadline) + 1)));
        }
        switch (static_cast<ReplyKind>(reply.kind)) {
            case ReplyKind::kAnswer:
                break;
            case ReplyKind::kLoadRefused:
                if (op == PluginOp::kLoad) break;
                fail("the plug-in's process sent no answer the tool knows " + when(op),
                     facts("link", op));
            case ReplyKind::kFault:
                failOutside(op, reply.faultOffset, static_cast<FaultAccess>(reply.faultAccess));
            case ReplyKind::kCrash: {
                ProcessEnd end;
                end.ended = end.crashed = true;
                end.cause = process->crashName(reply.crashCode);
                failByEnd(op, end);
            }
            default:
                fail("the plug-in's process sent no answer the tool knows " + when(op),
                     facts("link", op));
        }
        if (reply.textLength > static_cast<uint32_t>(kMostLinkText)) {
            fail("the plug-in's process sent no answer the tool knows " + when(op),
                 facts("link", op));
        }
        std::string answer(reply.textLength, '\0');
        if (reply.textLength > 0 &&
            process->receive(&answer[0], answer.size(), remaining(deadline)) !=
                PluginProcess::Received::kAll) {
            failByEnd(op, process->waitForEnd(kMostEndWait));
        }
        if (replyText != nullptr) *replyText = std::move(answer);
        return reply;
    }

    // Starts a process and loads the plug-in in it. "" when loaded; otherwise why not, with
    // `refused` set when the file itself could not be loaded.
    std::string launch(bool* refused) {
        std::string why;
        process = PluginProcess::start(&why);
        *refused = process == nullptr;
        if (process == nullptr) return "cannot start a process for plug-in '" + path + "': " + why;
        PluginReply ready;
        if (process->receive(&ready, sizeof ready, kMostStartWait) !=
                PluginProcess::Received::kAll ||
            static_cast<ReplyKind>(ready.kind) != ReplyKind::kAnswer) {
            process->stop();
            process.reset();
            return "cannot start a process for plug-in '" + path + "': it did not start";
        }
        calls = 0;
        PluginRequest request;
        request.op = static_cast<uint32_t>(PluginOp::kLoad);
        std::string text;
        const PluginReply reply = exchange(request, path, &text);
        if (static_cast<ReplyKind>(reply.kind) == ReplyKind::kLoadRefused) {
            *refused = true;
            process->stop();
            process.reset();
            return text;
        }
        return "";
    }

    // A process to call: the running one, or a new one after a failed call.
    void ensureRunning() {
        if (process != nullptr) return;
        bool refused = false;
        const std::string why = launch(&refused);
        if (!why.empty()) throw PluginFailure(why, Json{{"kind", "load"}});
    }

    // The shared memory sized for `size` bytes.
    uint8_t* share(uint64_t size) {
        if (size != sharedSize) {
            shared = process->shareImage(size, &token);
            sharedSize = shared == nullptr ? UINT64_MAX : size;
        }
        return shared;
    }
};

Session* current = nullptr;

PluginReply call(Session& session, const PluginRequest& request, const std::string& text = "",
                 std::string* replyText = nullptr) {
    session.ensureRunning();
    return session.exchange(request, text, replyText);
}

PluginRequest requestFor(PluginOp op, const void* record) {
    PluginRequest request;
    request.op = static_cast<uint32_t>(op);
    request.recordAbsent = record == nullptr;
    return request;
}

CuxsumResult CUXSUM_CALL getPluginInfo(ChecksumPluginInfo* info) {
    const std::lock_guard<std::mutex> hold(current->mutex);
    PluginRequest request = requestFor(PluginOp::kPluginInfo, info);
    if (info != nullptr) request.record.pluginInfo = *info;
    const PluginReply reply = call(*current, request);
    if (info != nullptr) *info = reply.record.pluginInfo;
    return reply.result;
}

CuxsumResult CUXSUM_CALL getChecksumInfo(uint32_t index, ChecksumInfo* info) {
    const std::lock_guard<std::mutex> hold(current->mutex);
    PluginRequest request = requestFor(PluginOp::kChecksumInfo, info);
    request.index = index;
    if (info != nullptr) request.record.checksumInfo = *info;
    const PluginReply reply = call(*current, request);
    if (info != nullptr) *info = reply.record.checksumInfo;
    return reply.result;
}

CuxsumResult CUXSUM_CALL getLastErrorMessage(char* buffer, int32_t length) {
    const std::lock_guard<std::mutex> hold(current->mutex);
    PluginRequest request = requestFor(PluginOp::kLastError, buffer);
    request.length = length;
    const size_t carried =
        buffer == nullptr || length <= 0 ? 0 : static_cast<size_t>(std::min(length, kMostLinkText));
    std::string text;
    const PluginReply reply =
        call(*current, request, std::string(buffer == nullptr ? "" : buffer, carried), &text);
    if (buffer != nullptr) std::memcpy(buffer, text.data(), std::min(text.size(), carried));
    return reply.result;
}

// The image goes to the shared memory, ending there on a page boundary against the host's
// guard; what the call changed comes back, block by block, so that pages it did not write stay
// untouched here.
CuxsumResult CUXSUM_CALL calculate(const ChecksumCalculation* c) {
    Session& session = *current;
    const std::lock_guard<std::mutex> hold(session.mutex);
    session.ensureRunning();
    PluginRequest request = requestFor(PluginOp::kCalculate, c);
    uint8_t* shared = nullptr;
    uint64_t slack = 0;
    const uint64_t size = c == nullptr ? 0 : c->dataSize;
    if (c != nullptr) request.record.calculation = *c;
    request.record.calculation.data = nullptr;
    request.imageAbsent = c == nullptr || c->data == nullptr;
    if (!request.imageAbsent) {
        const uint64_t page = session.process->pageSize();
        request.regionSize = (size + page - 1) / page * page;
    }
    // An empty image is a place in the host with nothing behind it: its upper guard.
    if (request.regionSize > 0) {
        shared = session.share(request.regionSize);
        if (shared == nullptr) throw std::bad_alloc();
        request.imageToken = session.token;
        slack = request.regionSize - size;
        std::memset(shared, kSlackByte, static_cast<size_t>(slack));
        std::memcpy(shared + slack, c->data, static_cast<size_t>(size));
    }
    const PluginReply reply = session.exchange(request, "", nullptr);
    if (shared == nullptr) return reply.result;
    for (uint64_t at = slack; at-- > 0;) {
        if (shared[at] != kSlackByte) {
            session.failOutside(PluginOp::kCalculate, static_cast<int64_t>(at - slack),
                                FaultAccess::kWrite);
        }
    }
    constexpr uint64_t kBlock = 4096;
    for (uint64_t at = 0; at < size; at += kBlock) {
        const auto length = static_cast<size_t>(std::min(kBlock, size - at));
        const uint8_t* from = shared + slack + at;
        if (std::memcmp(c->data + at, from, length) != 0) std::memcpy(c->data + at, from, length);
    }
    return reply.result;
}

}  // namespace

std::unique_ptr<IsolatedPlugin> IsolatedPlugin::start(const std::string& path,
                                                      double timeoutSeconds, std::string* error,
                                                      int* exitCode) {
    auto session = std::make_unique<Session>();
    session->path = path;
    session->timeout = timeoutSeconds;
    bool refused = false;
    try {
        *error = session->launch(&refused);
    } catch (const PluginFailure& failure) {
        *error = failure.what();
    }
    if (!error->empty()) {
        *exitCode = refused ? kExitFile : kExitRefused;
        return nullptr;
    }
    current = session.release();
    return std::unique_ptr<IsolatedPlugin>(new IsolatedPlugin());
}

IsolatedPlugin::~IsolatedPlugin() {
    if (current->process != nullptr) current->process->stop();
    delete current;
    current = nullptr;
}

image::PluginFunctions IsolatedPlugin::functions() const {
    image::PluginFunctions table;
    table.getPluginInfo = getPluginInfo;
    table.getChecksumInfo = getChecksumInfo;
    table.calculate = calculate;
    table.getLastErrorMessage = getLastErrorMessage;
    return table;
}

}  // namespace cuxsum::cli
