// plugin_process.cpp: the host process on Windows: this program's own .exe started with two
// inherited pipes as its link, an event it sets when it has answered, and each shared image a
// file mapping whose handle is copied into it.
#include "plugin/plugin_process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "plugin/plugin_messages.h"
#include "windows/windows_error.h"

namespace cuxsum::cli {
namespace {

// Room in each pipe for the largest message, so that no write of the host's waits for a read.
constexpr DWORD kPipeRoom = 256 * 1024;

bool isCrashCode(DWORD code) {
    return (code & 0xC0000000u) == 0xC0000000u || code == 0x80000003u;
}

std::string exceptionName(uint32_t code) {
    static const struct {
        uint32_t code;
        const char* name;
    } kNames[] = {{0xC0000005u, "access violation"},
                  {0xC000001Du, "illegal instruction"},
                  {0xC0000094u, "integer division by zero"},
                  {0xC00000FDu, "stack overflow"},
                  {0xC0000409u, "stack buffer overrun"},
                  {0xC0000374u, "heap corruption"},
                  {0xC0000096u, "privileged instruction"},
                  {0xC000008Eu, "floating-point division by zero"},
                  {0x80000003u, "breakpoint"}};
    char text[64];
    std::snprintf(text, sizeof text, "exception 0x%08X", static_cast<unsigned>(code));
    for (const auto& known : kNames) {
        if (known.code == code) return std::string(text) + " (" + known.name + ")";
    }
    return text;
}

class Handle {
  public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE release() {
        const HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr) {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_;
};

class WindowsPluginProcess : public PluginProcess {
  public:
    WindowsPluginProcess(HANDLE process, HANDLE job, HANDLE toHost, HANDLE fromHost,
                         HANDLE answered)
        : process_(process), job_(job), toHost_(toHost), fromHost_(fromHost), answered_(answered) {}
    ~WindowsPluginProcess() override {
        stop();
        unmap();
    }

    bool send(const void* bytes, size_t size) override {
        const auto* at = static_cast<const char*>(bytes);
        while (size > 0) {
            DWORD written = 0;
            const DWORD part = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
            if (!WriteFile(toHost_.get(), at, part, &written, nullptr) || written == 0) {
                return false;
            }
            at += written;
            size -= written;
        }
        return true;
    }

    Received receive(void* bytes, size_t size, double seconds) override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline =
            Clock::now() +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        auto* at = static_cast<char*>(bytes);
        bool ended = false;
        while (size > 0) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(fromHost_.get(), nullptr, 0, nullptr, &waiting, nullptr)) {
                return Received::kClosed;
            }
            if (waiting > 0) {
                DWORD got = 0;
                const DWORD part = static_cast<DWORD>(std::min<size_t>(size, waiting));
                if (!ReadFile(fromHost_.get(), at, part, &got, nullptr) || got == 0) {
                    return Received::kClosed;
                }
                at += got;
                size -= got;
                continue;
            }
            // Gone, and all it wrote read.
            if (ended) return Received::kClosed;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left < 0) return Received::kTimedOut;
            const HANDLE events[] = {answered_.get(), process_.get()};
            const DWORD woke =
                WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(left) + 1);
            if (woke == WAIT_OBJECT_0 + 1) ended = true;
            if (woke == WAIT_FAILED) return Received::kClosed;
        }
        return Received::kAll;
    }

    ProcessEnd waitForEnd(double seconds) override {
        ProcessEnd end;
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(seconds * 1000)) !=
            WAIT_OBJECT_0) {
            return end;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        stopped_ = true;
        end.ended = true;
        if (isCrashCode(code)) {
            end.crashed = true;
            end.cause = exceptionName(code);
        } else {
            end.exited = true;
            end.exitCode = code;
        }
        return end;
    }

    void stop() override {
        if (stopped_) return;
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), INFINITE);
        stopped_ = true;
    }

    uint8_t* shareImage(uint64_t size, uint64_t* token) override {
        unmap();
        *token = 0;
        if (size == 0) return nullptr;
        mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                          static_cast<DWORD>(size >> 32), static_cast<DWORD>(size),
                                          nullptr));
        if (mapping_.get() == nullptr) return nullptr;
        view_ = static_cast<uint8_t*>(
            MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(size)));
        HANDLE inHost = nullptr;
        if (view_ == nullptr ||
            !DuplicateHandle(GetCurrentProcess(), mapping_.get(), process_.get(), &inHost, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            unmap();
            return nullptr;
        }
        *token = reinterpret_cast<uintptr_t>(inHost);
        return view_;
    }

    uint64_t pageSize() const override {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        return system.dwPageSize;
    }

    std::string crashName(uint32_t code) const override {
        return code == SIGABRT ? "SIGABRT" : exceptionName(code);
    }

  private:
    void unmap() {
        if (view_ != nullptr) UnmapViewOfFile(view_);
        view_ = nullptr;
        mapping_.reset();
    }

    Handle process_, job_, toHost_, fromHost_, answered_;
    Handle mapping_;
    uint8_t* view_ = nullptr;
    bool stopped_ = false;
};

// A handle for the host to inherit, and its number as the host's command line gives it.
std::wstring inheritable(HANDLE handle) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return std::to_wstring(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace

std::unique_ptr<PluginProcess> PluginProcess::start(std::string* why) {
    std::wstring self(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()));
    if (length == 0 || length >= self.size()) {
        *why = files::windowsErrorText(GetLastError());
        return nullptr;
    }
    self.resize(length);
    HANDLE toHostRead = nullptr, toHostWrite = nullptr, fromHostRead = nullptr,
           fromHostWrite = nullptr;
    if (!CreatePipe(&toHostRead, &toHostWrite, nullptr, kPipeRoom) ||
        !CreatePipe(&fromHostRead, &fromHostWrite, nullptr, kPipeRoom)) {
        *why = files::windowsErrorText(GetLastError());
        return nullptr;
    }
    Handle hostIn(toHostRead), toHost(toHostWrite), fromHost(fromHostRead), hostOut(fromHostWrite);
    Handle answered(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // What the plug-in prints goes with the tool's errors, never into its report.
    HANDLE errors = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                    &errors, 0, TRUE, DUPLICATE_SAME_ACCESS);
    const Handle errorCopy(errors);
    std::wstring line = L"\"" + self + L"\" ";
    for (const char* c = kPluginHostWord; *c != '\0'; ++c) line += static_cast<wchar_t>(*c);
    line += L" " + inheritable(hostIn.get()) + L" " + inheritable(hostOut.get()) + L" " +
            inheritable(answered.get());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(self.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started)) {
        *why = files::windowsErrorText(GetLastError());
        return nullptr;
    }
    CloseHandle(started.hThread);
    SetHandleInformation(answered.get(), HANDLE_FLAG_INHERIT, 0);
    // A host outlives no tool: the job ends it when the tool's handle to the job goes, however
    // the tool ends.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        AssignProcessToJobObject(job, started.hProcess);
    }
    return std::make_unique<WindowsPluginProcess>(started.hProcess, job, toHost.release(),
                                                  fromHost.release(), answered.release());
}

}  // namespace cuxsum::cli
