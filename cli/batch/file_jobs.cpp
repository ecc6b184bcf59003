// file_jobs.cpp: the job threads, and the printing of their files in order.
#include "batch/file_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "commands/exit_codes.h"

namespace cuxsum::cli {
namespace {

// A file's recording waits in one of these until the files before it are printed.
struct Slot {
    bool done = false;
    FileRecording file;
    std::exception_ptr failure;  // what the job threw, thrown again where it is printed
};

class Batch {
  public:
    Batch(Report& report, const Words& files, unsigned jobs, const FileJob& job)
        : report_(report),
          files_(files),
          job_(job),
          // Some files ahead of the printer per job: enough that no job waits for a slow one
          // in front, few enough that a batch holds a handful of reports, not the run's.
          slots_(size_t{jobs} * 16) {}

    // A job thread: takes the next name while a slot is free for it.
    void work() {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock<std::mutex> hold(lock_);
                ++waitingForRoom_;
                room_.wait(hold, [&] {
                    return next_ >= files_.size() || next_ < printed_ + slots_.size();
                });
                --waitingForRoom_;
                if (next_ >= files_.size()) return;
                index = next_++;
            }
            Slot done;
            try {
                Report report = report_.recorder();
                const std::string file(files_[index]);
                report.beginFile(file);
                const int code = job_(report, file);
                report.endFile(code);
                done.file = report.recorded(code);
            } catch (...) {
                done.failure = std::current_exception();
            }
            done.done = true;
            bool awaited = false;
            {
                const std::lock_guard<std::mutex> hold(lock_);
                slots_[index % slots_.size()] = std::move(done);
                // Only the file the printer waits for wakes it: the files after it wait their
                // turn, and are taken together with it.
                awaited = index == printed_;
            }
            if (awaited) ready_.notify_one();
        }
    }

    // This thread: prints the files in order, each run of them that is done at once.
    int print() {
        int worst = kExitOk;
        std::vector<Slot> taken;
        for (size_t index = 0; index < files_.size();) {
            bool roomWanted = false;
            {
                std::unique_lock<std::mutex> hold(lock_);
                ready_.wait(hold, [&] { return slots_[index % slots_.size()].done; });
                while (index < files_.size() && slots_[index % slots_.size()].done) {
                    Slot& waiting = slots_[index % slots_.size()];
                    taken.push_back(std::move(waiting));
                    waiting = Slot{};
                    ++index;
                    // The run ends with what a job threw: the jobs take no further name.
                    if (taken.back().failure) next_ = files_.size();
                }
                printed_ = index;
                roomWanted = waitingForRoom_ > 0;
            }
            if (roomWanted) room_.notify_all();
            for (Slot& slot : taken) {
                if (slot.failure) std::rethrow_exception(slot.failure);
                report_.print(slot.file);
                worst = std::max(worst, slot.file.exitCode);
            }
            taken.clear();
        }
        return worst;
    }

  private:
    Report& report_;
    const Words& files_;
    const FileJob& job_;
    std::vector<Slot> slots_;
    std::mutex lock_;
    std::condition_variable ready_;  // the slot the printer waits for was filled
    std::condition_variable room_;   // a slot was emptied
    size_t next_ = 0;                // the next name a job takes
    size_t printed_ = 0;             // the files taken to print so far
    int waitingForRoom_ = 0;         // jobs waiting for a slot
};

// Each file on its own, in turn: a failure never stops the others.
int runInTurn(Report& report, const Words& files, const FileJob& job) {
    int worst = kExitOk;
    for (const std::string_view name : files) {
        const std::string file(name);
        report.beginFile(file);
        const int code = job(report, file);
        report.endFile(code);
        worst = std::max(worst, code);
    }
    return worst;
}

// Threads that are joined however the printing ends.
class Workers {
  public:
    ~Workers() {
        for (std::thread& thread : threads) thread.join();
    }
    std::vector<std::thread> threads;
};

}  // namespace

unsigned defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min(8u, std::max(1u, cores));
}

int runFileJobs(Report& report, const Words& files, unsigned jobs, const FileJob& job) {
    const size_t threads = std::min<size_t>(jobs, files.size());
    int worst = kExitOk;
    if (threads <= 1) {
        worst = runInTurn(report, files, job);
    } else {
        Batch batch(report, files, jobs, job);
        {
            Workers workers;
            for (size_t i = 0; i < threads; ++i) {
                workers.threads.emplace_back([&batch] { batch.work(); });
            }
            worst = batch.print();
        }
    }
    report.finishRun(worst);
    return worst;
}

}  // namespace cuxsum::cli
