// commands_test.cpp: the tool's commands run in-process on files in a scratch folder, their
// report read back: the same keys for the same facts, the exit codes, and what each may say.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "cuxsum/image/builtin_plugin.h"
#include "cuxsum/image/facts.h"
#include "cuxsum/image/plugin.h"
#include "cuxsum/image/request.h"
#include "cuxsum/image/run.h"
#include "report/report.h"
#include "support/made_up_image.h"
#include "support/sample_rom.h"

namespace {

namespace cli = cuxsum::cli;
namespace image = cuxsum::image;

// A report whose streams are files, read back as text once the run is over.
class CapturedReport {
  public:
    // Both streams must exist before the report is built on them: members are initialised in the
    // order they are declared, so out_ and err_ stay above report_. The report gets the raw
    // pointers, while this class opens and closes them.
    explicit CapturedReport(cli::OutputMode mode)
        : out_(std::tmpfile()), err_(std::tmpfile()), report_(mode, out_, err_) {}
    ~CapturedReport() {
        std::fclose(out_);
        std::fclose(err_);
    }
    cli::Report& operator*() { return report_; }
    std::string out() const { return text(out_); }
    std::string err() const { return text(err_); }

  private:
    // Flushing pushes buffered output into the file before the rewind, and reading on to the end
    // of the file leaves the position there, so a test may call out() or err() again, or let the
    // report write more, without losing text.
    static std::string text(std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string all;
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) all.append(chunk, got);
        return all;
    }
    std::FILE* out_;
    std::FILE* err_;
    cli::Report report_;
};

class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/cuxsum-commands-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before a command opens the path. An existing file of that
        // name is replaced.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A file that can't be opened gives an empty vector, which then fails the caller's comparison
    // of size or content.
    std::vector<uint8_t> read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    }

    std::string folder_;
    const image::PluginFunctions plugin_ = image::builtInPlugin();
};

TEST_F(Commands, StackReportsEveryFactApplyReports) {
    const std::string dump = write("dump.bin", cuxsum::test::sampleRom());
    CapturedReport applied(cli::OutputMode::kJson);
    cli::ApplyOptions apply;
    apply.output = folder_ + "/fixed.bin";
    (*applied).beginFile(dump);
    ASSERT_EQ(cli::runApply(*applied, plugin_, dump, apply), 0) << applied.err();
    const nlohmann::ordered_json applyEntry = (*applied).entry();

    CapturedReport stacked(cli::OutputMode::kJson);
    cli::StackOptions stack;
    stack.output = folder_ + "/chip.bin";
    (*stacked).beginFile(dump);
    ASSERT_EQ(cli::runStack(*stacked, plugin_, dump, stack), 0) << stacked.err();
    const nlohmann::ordered_json stackEntry = (*stacked).entry();
    // The check runs one way and on key names alone: stack may report more than apply, and values
    // may differ, as the place of the image does. Only the values compared below must match.
    for (const auto& item : applyEntry.items()) {
        EXPECT_TRUE(stackEntry.contains(item.key())) << "stack --json lacks " << item.key();
    }
    EXPECT_EQ(stackEntry["layout"], "chip32");
    EXPECT_EQ(stackEntry["request"]["start"], 0x4000);
    EXPECT_EQ(stackEntry["checksum_after"], applyEntry["checksum_after"])
        << "the same image gets the same fixer in either half";
    EXPECT_EQ(read(stack.output).size(), image::kChipSize);
}

TEST_F(Commands, TextLinesComeFromTheRequest) {
    const std::string dump = write("dump.bin", cuxsum::test::sampleRom());
    CapturedReport report(cli::OutputMode::kText);
    cli::StackOptions stack;
    stack.output = folder_ + "/chip.bin";
    (*report).beginFile(dump);
    ASSERT_EQ(cli::runStack(*report, plugin_, dump, stack), 0);
    // The two lines are matched as one string, so their order and adjacency count too. The match
    // ends before the new checksum, leaving that value free. In the upper half the fixer sits at
    // 0x4000 + 0x3FEB = 0x7FEB.
    EXPECT_NE(report.out().find(
                  "chip32 layout: CHECKSUM AND BIN STACK (method 1), region 0x4000..0x7FFF\n"
                  "checksum at 0x7FEB (8 bits): 0x00 in the dump -> "),
              std::string::npos)
        << report.out();
    // The range includes both ends: 0x7FFF - 0x4000 + 1 = 16384 bytes.
    EXPECT_NE(report.out().find("bin stack: copied 16384 bytes from 0x4000..0x7FFF to "
                                "0x0000..0x3FFF\n"),
              std::string::npos);
}

TEST_F(Commands, VerifyJudgesAndNeverSpeaksOfOverwriting) {
    std::vector<uint8_t> chip(image::kChipSize, 0xFF);
    const std::vector<uint8_t> rom = cuxsum::test::sampleRom();
    std::copy(rom.begin(), rom.end(), chip.begin() + image::kRomSize);
    std::copy(rom.begin(), rom.end(), chip.begin());
    // XOR with a value other than zero changes every byte it touches, whatever the sample holds,
    // so exactly 64 bytes differ between the halves. The counts expected below rest on this.
    for (size_t i = 0; i < 64; ++i) chip[i] ^= 0x5A;  // the lower half, a copy out of date
    const std::string path = write("two.bin", chip);

    // By size, verify judges as inspect does; with the layout named, against its bytes.
    CapturedReport bySize(cli::OutputMode::kText);
    (*bySize).beginFile(path);
    // Empty options name no layout, so the file's size decides. The exit code 1 says the file was
    // judged wrong; the refused apply further down gives 2.
    EXPECT_EQ(cli::runVerify(*bySize, plugin_, path, {}), 1);
    const std::string problem = (*bySize).entry()["problems"][0].get<std::string>();
    EXPECT_NE(problem.find("a copy of the upper half out of date: 64 bytes differ"),
              std::string::npos)
        << problem;
    cli::RequestOptions named;
    named.layout = "chip32";
    CapturedReport verified(cli::OutputMode::kText);
    (*verified).beginFile(path);
    EXPECT_EQ(cli::runVerify(*verified, plugin_, path, named), 1);
    EXPECT_EQ((*verified).entry()["lower_copy"]["differing_bytes"], 64);
    // The stem catches "overwrite", "overwriting" and "overwritten" alike, in both streams of both
    // runs.
    for (const CapturedReport* report : {&bySize, &verified}) {
        EXPECT_EQ(report->err().find("overwrit"), std::string::npos) << report->err();
        EXPECT_EQ(report->out().find("overwrit"), std::string::npos) << report->out();
    }

    CapturedReport applied(cli::OutputMode::kText);
    (*applied).beginFile(path);
    EXPECT_EQ(cli::runApply(*applied, plugin_, path, {}), 2);
    EXPECT_NE(applied.err().find("--force copies the upper half over it"), std::string::npos)
        << applied.err();
    // The whole file is compared, so a partial write before the refusal would show as well.
    EXPECT_EQ(read(path), chip) << "a refused apply wrote";
}

TEST_F(Commands, ApplyThenVerifyAgree) {
    const std::string path = write("tune.bin", cuxsum::test::sampleRom());
    CapturedReport before(cli::OutputMode::kQuiet);
    (*before).beginFile(path);
    EXPECT_EQ(cli::runVerify(*before, plugin_, path, {}), 1);
    // The offset counts from the start of the 16 KiB file, so the fixer is at 0x3FEB here and not
    // at 0x7FEB as in a chip.
    EXPECT_EQ((*before).entry()["first_difference"]["offset"], 0x3FEB);

    CapturedReport applied(cli::OutputMode::kQuiet);
    (*applied).beginFile(path);
    // With no output named, apply writes back to its input, as the "written" entry confirms. The
    // verify after it therefore reads the corrected file from the same path.
    ASSERT_EQ(cli::runApply(*applied, plugin_, path, {}), 0) << applied.err();
    EXPECT_EQ(applied.out(), "") << "--quiet prints nothing for a success";
    EXPECT_EQ((*applied).entry()["written"], path);

    CapturedReport after(cli::OutputMode::kJson);
    (*after).beginFile(path);
    EXPECT_EQ(cli::runVerify(*after, plugin_, path, {}), 0);
    EXPECT_EQ((*after).entry()["differing_bytes"], 0);
}

// By size, verify's verdict and exit code are inspect's on every 16 and 32 KiB file: over
// chips and images of every shape, each with a few bytes changed where the verdict turns (the
// tail, the fixer, the lower half).
TEST_F(Commands, VerifyBySizeAgreesWithInspect) {
    const std::vector<uint8_t> bad = cuxsum::test::sampleRom();
    const std::vector<uint8_t> good =
        image::runSettled(plugin_, bad, image::findLayout("rom16")->request).after;
    const std::vector<uint8_t> blank(image::kRomSize, 0xFF), zeros(image::kRomSize, 0x00);
    const auto join = [](std::vector<uint8_t> lower, const std::vector<uint8_t>& upper) {
        lower.insert(lower.end(), upper.begin(), upper.end());
        return lower;
    };
    const std::vector<std::vector<uint8_t>> shapes = {
        good,
        bad,
        blank,
        zeros,
        join(blank, good),
        join(blank, bad),
        join(zeros, good),
        join(good, good),
        join(bad, bad),
        join(good, blank),
        join(bad, good),
        join(blank, blank),
    };
    uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    // Rounds by the verdict both gave: agreement means something only if both verdicts come up.
    std::map<int, int> rounds;
    for (int round = 0; round < 240; ++round) {
        std::vector<uint8_t> bytes = shapes[static_cast<size_t>(round) % shapes.size()];
        const uint32_t edits = next() % 4;
        for (uint32_t k = 0; k < edits; ++k) {
            const uint32_t place = next() % 4;
            const uint32_t at = place == 0   ? 0x3FE0 + next() % 0x20  // the tail
                                : place == 1 ? image::kFixerOffset
                                             : next() % image::kRomSize;
            const uint32_t half = bytes.size() == image::kChipSize && (next() & 1) ? 0x4000 : 0;
            bytes[half + at] = static_cast<uint8_t>(next());
        }
        const std::string path = write("shape.bin", bytes);
        CapturedReport inspected(cli::OutputMode::kQuiet);
        (*inspected).beginFile(path);
        const int inspectCode = cli::runInspect(*inspected, path, {});
        CapturedReport verified(cli::OutputMode::kQuiet);
        (*verified).beginFile(path);
        const int verifyCode = cli::runVerify(*verified, plugin_, path, {});
        EXPECT_EQ(verifyCode, inspectCode)
            << "round " << round << ": inspect says " << inspected.out() << "verify says "
            << verified.err() << (*verified).entry().dump();
        if (verifyCode == inspectCode) ++rounds[inspectCode];
    }
    EXPECT_GT(rounds[0], 0) << "no round that both call OK";
    EXPECT_GT(rounds[1], 0) << "no round that both call FAILED";
}

// inspect --tables prints the library's lines and the same facts as JSON, counted in the file:
// on a stacked chip, the places of the upper image, the one the controller reads.
TEST_F(Commands, InspectListsTheNamedTablesOfEachImage) {
    const std::string chip =
        write("chip.bin", cuxsum::test::stackedChip(cuxsum::test::madeUpImage()));
    cli::InspectOptions options;
    options.tables = true;

    CapturedReport text(cli::OutputMode::kText);
    (*text).beginFile(chip);
    EXPECT_EQ(cli::runInspect(*text, chip, options), 0) << text.err();
    for (const char* line : {
             "tables of the image at 0x4000..0x7FFF:\n",
             "  map1.rev_limit (rev limit, reloaded on every ignition pulse, H) at "
             "0x4373..0x4374, RPM 1000..8000: 5000 (period 0x05DC)\n",
             "  ident (ident, H) at 0x7FEC..0x7FED, hex 0000..FFFF: 1A17\n",
         }) {
        EXPECT_NE(text.out().find(line), std::string::npos) << line << text.out();
    }

    CapturedReport json(cli::OutputMode::kJson);
    (*json).beginFile(chip);
    EXPECT_EQ(cli::runInspect(*json, chip, options), 0) << json.err();
    const nlohmann::ordered_json& images = (*json).entry()["tables"];
    ASSERT_EQ(images.size(), 1u);
    const nlohmann::ordered_json& upper = images[0];
    EXPECT_EQ(upper["offset"], 0x4000);
    std::map<std::string, nlohmann::ordered_json> byName;
    for (const nlohmann::ordered_json& table : upper["tables"]) byName[table["name"]] = table;
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"map1.rev_limit",
         R"({"name":"map1.rev_limit","what":"rev limit, reloaded on every ignition pulse",)"
         R"("found":true,"offset":17267,"size":2,"rows":1,"columns":1,"unit":"RPM",)"
         R"("range":[1000,8000],"confidence":"H","value":5000,"stored":1500,"in_range":true})"},
        {"rpm_axis", R"([[6000,5000,4000,3750,3000,2500,2400,2000,1500,1250,1200,1000,800,600,)"
                     R"(400,200]])"},
        {"road_speed_limit",
         R"({"name":"road_speed_limit","what":"road-speed limiter threshold, one injector bank )"
         R"(cut","found":false,"reason":"its pattern is not in the code"})"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(byName.count(c.name), 1u) << c.name;
        const nlohmann::ordered_json& table = byName[c.name];
        EXPECT_EQ((c.expected[0] == '[' ? table["value"] : table).dump(), c.expected) << c.name;
    }
    EXPECT_EQ(byName["map5"]["value"].size(), 8u);
    EXPECT_EQ(byName["map5"]["value"][0].size(), 16u);
}

}  // namespace
