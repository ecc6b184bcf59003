// main.cpp: the cuxsum command line: applies or verifies a 14CUX image's checksum through a
// plug-in.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "commands.h"
#include "cuxsum_version.h"
#include "exit_codes.h"
#include "number_text.h"
#include "plugin_api.h"

namespace {

using cuxsum::cli::ImageCommand;

// Numbers are checked while the command line is parsed, so that a bad one is a usage error
// naming its option.
const CLI::Validator kNumber(
    [](std::string& text) {
        uint32_t value = 0;
        const std::string why = cuxsum::cli::parseNumber(text, &value);
        return why.empty() ? std::string() : "'" + text + "' " + why;
    },
    "");

// A checksum width as a number of bits, in either notation: 8, 16 or 32.
const CLI::Validator kWidth(
    [](std::string& text) {
        uint32_t value = 0;
        const std::string why = cuxsum::cli::parseNumber(text, &value);
        if (!why.empty()) return "'" + text + "' " + why;
        if (value != 8 && value != 16 && value != 32) return "'" + text + "' is not 8, 16 or 32";
        return std::string();
    },
    "");

struct NumberTexts {
    std::string method, start, end, store, bits = "8";
};

uint32_t numberOf(const std::string& text) {
    uint32_t value = 0;
    cuxsum::cli::parseNumber(text, &value);  // already checked by kNumber
    return value;
}

void addImageOptions(CLI::App* command, ImageCommand* image, NumberTexts* texts) {
    command->add_option("IMAGE", image->image, "The ROM image file")->required()->type_name("FILE");
    command
        ->add_option("--method", texts->method,
                     "Checksum method: 0 checksum only, 1 with bin stack")
        ->required()
        ->check(kNumber)
        ->type_name("N");
    command->add_option("--start", texts->start, "Offset of the region's first byte")
        ->required()
        ->check(kNumber)
        ->type_name("ADDR");
    command->add_option("--end", texts->end, "Offset of the region's last byte (inclusive)")
        ->required()
        ->check(kNumber)
        ->type_name("ADDR");
    command->add_option("--store", texts->store, "Offset of the checksum's first byte")
        ->required()
        ->check(kNumber)
        ->type_name("ADDR");
    command
        ->add_option("--bits", texts->bits, "Width of the stored checksum: 8 (default), 16 or 32")
        ->check(kWidth)
        ->type_name("BITS");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "cuxsum: applies or verifies the checksum of a 14CUX ROM image.\n"
        "Addresses are decimal or 0x-hexadecimal offsets into the image file.",
        "cuxsum"};
    app.set_version_flag("--version", "cuxsum " CUXSUM_VERSION_TEXT);
    app.require_subcommand(1);
    app.footer(
        "Numbers are decimal or 0x-hexadecimal, at most 0xFFFFFFFF; the end address is inclusive.\n"
        "Exit codes: 0 done (verify: already right), 1 verify found a difference, 2 usage error,\n"
        "3 the plug-in refused the request, 4 a file could not be read, written or loaded.");

    std::string pluginPath;
    const auto addPluginOption = [&](CLI::App* command) {
        command
            ->add_option("--plugin", pluginPath,
                         "Drive this plug-in library instead of the built-in one")
            ->type_name("LIB");
    };

    CLI::App* info = app.add_subcommand("info", "Describe the plug-in and its checksum methods");
    // Only one command runs, so apply and verify fill the same fields.
    ImageCommand image;
    NumberTexts texts;
    CLI::App* applyCommand = app.add_subcommand(
        "apply", "Write the checksum (and for method 1 the bin-stack copy) into the image");
    addImageOptions(applyCommand, &image, &texts);
    applyCommand
        ->add_option("--output", image.output, "Write the result here and leave IMAGE as it is")
        ->type_name("FILE");
    CLI::App* verifyCommand = app.add_subcommand(
        "verify", "Tell whether the image already holds what apply would write; writes nothing");
    addImageOptions(verifyCommand, &image, &texts);
    for (CLI::App* command : {info, applyCommand, verifyCommand}) addPluginOption(command);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);  // prints help, the version, or the error and --help hint
        return code == 0 ? cuxsum::cli::kExitOk : cuxsum::cli::kExitUsage;
    }

    cuxsum::cli::PluginApi plugin = cuxsum::cli::builtInPlugin();
    if (!pluginPath.empty()) {
        std::string error;
        if (!cuxsum::cli::loadPlugin(pluginPath, &plugin, &error)) {
            std::fprintf(stderr, "cuxsum: %s\n", error.c_str());
            return cuxsum::cli::kExitFile;
        }
    }

    if (*info) return cuxsum::cli::runInfo(plugin);
    image.request.method = numberOf(texts.method);
    image.request.start = numberOf(texts.start);
    image.request.end = numberOf(texts.end);
    image.request.store = numberOf(texts.store);
    image.request.bits = numberOf(texts.bits);
    return *applyCommand ? cuxsum::cli::runApply(plugin, image)
                         : cuxsum::cli::runVerify(plugin, image);
}
