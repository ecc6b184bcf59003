// batch_test.cpp: what a batch's jobs share: the built-in plug-in behind its lock, each thread
// reading the last-error text of its own call, and a job's recorded report, which prints the
// very bytes the report would have printed itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/plugin.h"
#include "plugin/shared_plugin.h"
#include "report/report.h"

namespace {

namespace cli = cuxsum::cli;
namespace image = cuxsum::image;

// A refused calculation over `image`: the region's end or the store beyond its end.
CuxsumResult refusedCall(const image::PluginFunctions& plugin, std::vector<uint8_t>* image,
                         bool storeBeyond) {
    ChecksumCalculation record{};
    record.structSize = CUXSUM_CALCULATION_SIZE;
    record.data = image->data();
    record.dataSize = static_cast<uint32_t>(image->size());
    record.regionEnd = storeBeyond ? 0xFF : 0x1000;
    record.storeAddress = storeBeyond ? 0x1000 : 0x10;
    record.storeBits = 8;
    return plugin.calculate(&record);
}

TEST(SharedPlugin, EachThreadReadsTheTextOfItsOwnCall) {
    const image::PluginFunctions shared = cli::sharedBuiltInPlugin();
    std::vector<uint8_t> first(0x100), second(0x100);
    std::promise<void> firstCalled, secondCalled;
    std::string firstText, secondText;
    CuxsumResult firstResult = CUXSUM_S_OK, secondResult = CUXSUM_S_OK;
    // The first thread reads its text only after the second thread's call has replaced the
    // plug-in's own.
    std::thread a([&] {
        firstResult = refusedCall(shared, &first, false);
        firstCalled.set_value();
        secondCalled.get_future().wait();
        firstText = image::lastErrorText(shared);
    });
    std::thread b([&] {
        firstCalled.get_future().wait();
        secondResult = refusedCall(shared, &second, true);
        secondText = image::lastErrorText(shared);
        secondCalled.set_value();
    });
    a.join();
    b.join();
    std::vector<uint8_t> alone(0x100);
    EXPECT_EQ(firstResult, refusedCall(image::builtInPlugin(), &alone, false));
    const std::string firstAlone = image::lastErrorText(image::builtInPlugin());
    EXPECT_EQ(secondResult, refusedCall(image::builtInPlugin(), &alone, true));
    const std::string secondAlone = image::lastErrorText(image::builtInPlugin());
    ASSERT_NE(firstAlone, secondAlone);
    EXPECT_EQ(firstText, firstAlone);
    EXPECT_EQ(secondText, secondAlone);
    // A thread that called nothing through the lock reads the plug-in's text as it stands.
    EXPECT_EQ(image::lastErrorText(shared), secondAlone);
    // Cut to the host's buffer as the plug-in cuts it.
    char small[8] = {};
    std::thread c([&] {
        refusedCall(shared, &first, true);
        shared.getLastErrorMessage(small, static_cast<int32_t>(sizeof small));
    });
    c.join();
    EXPECT_EQ(std::string(small), secondAlone.substr(0, sizeof small - 1));
}

// Streams that are files, read back as text.
struct Streams {
    Streams() : out(std::tmpfile()), err(std::tmpfile()) {}
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
    static std::string text(std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string all;
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            all.append(chunk, got);
        }
        return all;
    }
    std::FILE* out;
    std::FILE* err;
};

// One file's report as a command makes it: details, lines, a warning, an error and the facts.
int reportFile(cli::Report& report, const std::string& file, bool fails) {
    report.beginFile(file);
    report.detail("%s: a detail line\n", file.c_str());
    report.line("a problem line", true);
    report.entry()["size"] = 16384;
    report.warning("a warning about " + file);
    const int code = fails ? report.fileError(4, file + ": cannot read it", {"  advice"}) : 0;
    report.endFile(code);
    return code;
}

TEST(RecordedReport, PrintsWhatTheReportWouldHavePrinted) {
    const std::vector<std::string> files = {"a.bin", "b\nnewline.bin", "c.bin"};
    for (const cli::OutputMode mode :
         {cli::OutputMode::kText, cli::OutputMode::kQuiet, cli::OutputMode::kJson}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Streams direct, recorded;
        cli::Report straight(mode, direct.out, direct.err);
        cli::Report printer(mode, recorded.out, recorded.err);
        straight.setCommand("verify");
        printer.setCommand("verify");
        int worst = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            const bool fails = i == 1;
            worst = std::max(worst, reportFile(straight, files[i], fails));
            cli::Report job = printer.recorder();
            const int code = reportFile(job, files[i], fails);
            printer.print(job.recorded(code));
        }
        straight.finishRun(worst);
        printer.finishRun(worst);
        EXPECT_EQ(Streams::text(recorded.out), Streams::text(direct.out));
        EXPECT_EQ(Streams::text(recorded.err), Streams::text(direct.err));
        EXPECT_NE(Streams::text(direct.err), "");
    }
}

}  // namespace
