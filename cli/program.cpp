// program.cpp: the cuxsum command line: inspects a 14CUX image, and applies or verifies its
// checksum through a plug-in. Each platform's entry point hands its words to runProgram.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/file_jobs.h"
#include "command_line/invocation.h"
#include "command_line/program_words.h"
#include "commands/commands.h"
#include "commands/exit_codes.h"
#include "console/console.h"
#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/plugin.h"
#include "path_facts.h"
#include "plugin/isolated_plugin.h"
#include "plugin/plugin_host.h"
#include "plugin/shared_plugin.h"
#include "report/report.h"
#include "standard_streams.h"

namespace {

using cuxsum::cli::CommandName;
using cuxsum::cli::Invocation;
using cuxsum::cli::Report;

// How many files a batch handles at once. One where jobs could tell from one another: with a
// loaded plug-in, whose calls may not be safe from several threads; with standard input among
// the names, which only one of them reads; and for apply, with the result going to one --output
// or with one file named twice (by one name or two), whose second update in turn finds what the
// first one wrote.
unsigned batchJobs(const Invocation& run) {
    if (!run.pluginPath.empty() || run.files.size() < 2 || run.jobs == 1) return 1;
    for (const std::string_view file : run.files) {
        if (cuxsum::files::isStream(std::string(file))) return 1;
    }
    if (run.command == CommandName::kApply &&
        (!run.apply.output.empty() ||
         cuxsum::files::anyTwoAreOneFile(run.files.data(), run.files.size()))) {
        return 1;
    }
    return run.jobs != 0 ? run.jobs : cuxsum::cli::defaultJobs();
}

int forEachFile(Report& report, const Invocation& run, unsigned jobs,
                const cuxsum::cli::FileJob& runOne) {
    return cuxsum::cli::runFileJobs(report, run.files, jobs, runOne);
}

// A failed write of the report is a failed run: a script must not take a lost report for
// success.
int finish(int code) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "cuxsum: cannot write to standard output: %s\n",
                     errno != 0 ? std::strerror(errno) : "write failed");
        return cuxsum::cli::kExitFile;
    }
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) return cuxsum::cli::kExitFile;
    return code;
}

int execute(const Invocation& run) {
    Report report(run.mode, stdout, stderr, cuxsum::cli::hostStyle());
    report.setCommand(run.commandWord);
    // The image's stream carries the image alone: the report, a usage error's included, takes
    // the other one.
    if (cuxsum::files::isStandardOutput(run.imageTarget)) report.moveToErrorStream();
    // inspect --maps --csv: standard output carries the CSV alone.
    if (run.command == CommandName::kInspect && run.inspect.csv) report.moveToErrorStream();
    if (!run.printed.empty()) {
        std::fputs(run.printed.c_str(), stdout);
        return cuxsum::cli::kExitOk;
    }
    if (!run.usageError.empty()) return report.usageFailure(run.usageError);
    const unsigned jobs = batchJobs(run);
    if (run.command == CommandName::kInspect) {
        return forEachFile(report, run, jobs, [&](Report& job, const std::string& file) {
            return cuxsum::cli::runInspect(job, file, run.inspect);
        });
    }
    if (run.command == CommandName::kExtract) {
        return cuxsum::cli::runFileJobs(report, run.files, 1,
                                        [&](Report& job, const std::string& file) {
                                            return cuxsum::cli::runExtract(job, file, run.extract);
                                        });
    }
    if (run.command == CommandName::kDiff) {
        // One entry for the pair, named by the first file.
        const std::string first(run.files[0]);
        report.beginFile(first);
        const int code = cuxsum::cli::runDiff(report, first, std::string(run.files[1]));
        report.endFile(code);
        report.finishRun(code);
        return code;
    }

    // The built-in plug-in runs here, shared by several jobs through its lock; a plug-in file
    // runs in a process of its own (and alone), so that whatever it does cannot end or stall
    // this one.
    cuxsum::image::PluginFunctions plugin =
        jobs > 1 ? cuxsum::cli::sharedBuiltInPlugin() : cuxsum::image::builtInPlugin();
    std::unique_ptr<cuxsum::cli::IsolatedPlugin> apart;
    if (!run.pluginPath.empty()) {
        std::string error;
        int code = 0;
        apart =
            cuxsum::cli::IsolatedPlugin::start(run.pluginPath, run.pluginTimeout, &error, &code);
        if (apart == nullptr) return report.runFailure(code, error);
        plugin = apart->functions();
    }
    switch (run.command) {
        case CommandName::kInfo: {
            const int code = cuxsum::cli::runInfo(report, plugin);
            report.finishRun(code);
            return code;
        }
        case CommandName::kStack:
            return cuxsum::cli::runFileJobs(
                report, run.files, 1, [&](Report& job, const std::string& dump) {
                    return cuxsum::cli::runStack(job, plugin, dump, run.stack);
                });
        case CommandName::kApply:
            return forEachFile(report, run, jobs, [&](Report& job, const std::string& file) {
                return cuxsum::cli::runApply(job, plugin, file, run.apply);
            });
        case CommandName::kEdit:
            return cuxsum::cli::runFileJobs(
                report, run.files, 1, [&](Report& job, const std::string& file) {
                    return cuxsum::cli::runEdit(job, plugin, file, run.edit);
                });
        case CommandName::kVerify:
            return forEachFile(report, run, jobs, [&](Report& job, const std::string& file) {
                return cuxsum::cli::runVerify(job, plugin, file, run.apply.request);
            });
        default:
            return report.usageFailure("no command given; " + std::string("see --help"));
    }
}

}  // namespace

int cuxsum::cli::runProgram(Words words) {
    if (words.size() >= 2 && isPluginHostCall({std::string(words[0]), std::string(words[1])})) {
        return runPluginHost(std::vector<std::string>(words.begin(), words.end()));
    }
    const Utf8Console console;
    ProgramWords program(std::move(words));
    const bool dropped = program.startedWithoutCommand();
    const int code = finish(execute(readCommandLine(program.takeWords())));
    holdWindowForReading(dropped);
    return code;
}
