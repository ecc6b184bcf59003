// host_test.cpp: loads the plug-in DLL by path and drives it through GetProcAddress, as hosts do.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cuxsum.h"
#include "support/expected_identity.h"

namespace {

std::string gDllPath;   // from the command line: the DLL under test, never found by search
std::string gToolPath;  // and the tool built with it

class Host : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryA(gDllPath.c_str());
        // A fatal failure here keeps the test body from running, so no test calls through
        // unresolved pointers after a failed load.
        ASSERT_NE(module_, nullptr) << "LoadLibraryA(" << gDllPath << ") " << GetLastError();
        pluginInfo_ = resolve<ORVXGetChecksumPluginInfoFn>("ORVXGetChecksumPluginInfo");
        checksumInfo_ = resolve<ORVXGetChecksumInfoFn>("ORVXGetChecksumInfo");
        calculate_ = resolve<ORVXCalculateChecksumFn>("ORVXCalculateChecksum");
        lastError_ = resolve<ORVXGetLastErrorMessageFn>("ORVXGetLastErrorMessage");
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and module_ is then still null.
        if (module_ != nullptr) FreeLibrary(module_);
    }

    template <typename Fn>
    Fn resolve(const char* name) {
        FARPROC address = GetProcAddress(module_, name);
        // A missing export is recorded without stopping, so one run reports every missing name;
        // the pointer returned is then null.
        EXPECT_NE(address, nullptr) << name << " is not exported by that name";
        Fn fn = nullptr;
        static_assert(sizeof fn == sizeof address, "function pointers of one width");
        // Copying the bits turns the generic FARPROC into the typed pointer without a cast between
        // function types, which needs both to have the same size.
        std::memcpy(&fn, &address, sizeof fn);
        return fn;
    }

    std::string lastError() {
        char text[CUXSUM_LAST_ERROR_CAPACITY];
        // With no zero in the fill, the terminator that ends the returned text has to come from
        // the DLL.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(lastError_(text, sizeof text), CUXSUM_S_OK);
        return text;
    }

    HMODULE module_ = nullptr;
    ORVXGetChecksumPluginInfoFn pluginInfo_ = nullptr;
    ORVXGetChecksumInfoFn checksumInfo_ = nullptr;
    ORVXCalculateChecksumFn calculate_ = nullptr;
    ORVXGetLastErrorMessageFn lastError_ = nullptr;
};

TEST_F(Host, DescribesThePlugin) {
    ASSERT_NE(pluginInfo_, nullptr);
    EXPECT_EQ(lastError(), "") << "the text starts empty after loading";
    ChecksumPluginInfo info;
    std::memset(&info, 0xCC, sizeof info);
    // The size is set after the fill, which would otherwise overwrite it.
    info.structSize = CUXSUM_PLUGIN_INFO_SIZE;
    ASSERT_EQ(pluginInfo_(&info), CUXSUM_S_OK);
    EXPECT_EQ(std::memcmp(&info.pluginGuid, cuxsum::test::kExpectedGuidBytes, 16), 0)
        << "parsed by UuidFromStringA";
    EXPECT_EQ(info.headerCode, 1u);
    EXPECT_EQ(info.checksumCount, 2u);
    EXPECT_STREQ(info.name, cuxsum::test::kExpectedName);
    EXPECT_STREQ(info.author, cuxsum::test::kExpectedAuthor);
    EXPECT_STREQ(info.version, cuxsum::test::kExpectedVersion);
    // The fill survives at index 6, so the call does not clear the rest of the version field.
    EXPECT_EQ(static_cast<uint8_t>(info.version[6]), 0xCC);
}

TEST_F(Host, DescribesBothMethods) {
    ASSERT_NE(checksumInfo_, nullptr);
    ChecksumInfo info;
    std::memset(&info, 0xCC, sizeof info);
    info.structSize = CUXSUM_CHECKSUM_INFO_SIZE;
    ASSERT_EQ(checksumInfo_(0, &info), CUXSUM_S_OK);
    EXPECT_STREQ(info.name, "CHECKSUM ONLY");
    EXPECT_EQ(info.binStackOffset, 0u);
    // The record goes in again without being reset, so the first call has to leave a structSize
    // that the second accepts.
    ASSERT_EQ(checksumInfo_(1, &info), CUXSUM_S_OK);
    EXPECT_STREQ(info.name, "CHECKSUM AND BIN STACK");
    EXPECT_STREQ(info.methodTag, "SUM8 METHOD AN");
    EXPECT_EQ(info.binStackOffset, 0x4000u);
    EXPECT_EQ(checksumInfo_(2, &info), CUXSUM_E_INVALID_INDEX);
}

TEST_F(Host, CalculatesBothMethodsAndReportsAFailure) {
    ASSERT_NE(calculate_, nullptr);
    std::vector<uint8_t> image(0x8000, 0);
    image[0x4000] = 1;
    image[0x4001] = 2;
    image[0x4002] = 3;
    ChecksumCalculation request;
    std::memset(&request, 0xCC, sizeof request);
    request.structSize = 56;  // the host's own constant: 4-byte pointers
    request.checksumIndex = 0;
    request.data = image.data();
    request.dataSize = static_cast<uint32_t>(image.size());
    request.regionStart = 0x4000;
    request.regionEnd = 0x7FFE;
    request.storeAddress = 0x7FFF;
    request.storeBits = 8;
    ASSERT_EQ(calculate_(&request), CUXSUM_S_OK);
    // The region sums to 1 + 2 + 3 = 6, and 6 + 0xFB = 0x101, so region and stored byte together
    // end in 0x01.
    EXPECT_EQ(image[0x7FFF], 0xFB);
    // Method 0 leaves the start of the image alone; method 1 below puts the bytes from 0x4000
    // there.
    EXPECT_EQ(image[0], 0);

    request.checksumIndex = 1;
    ASSERT_EQ(calculate_(&request), CUXSUM_S_OK);
    // The checksum stored by the first run lies just past regionEnd, so it does not enter the
    // second sum and the result stays the same.
    EXPECT_EQ(image[0x7FFF], 0xFB);
    EXPECT_EQ(image[0], 1);
    EXPECT_EQ(image[1], 2);
    EXPECT_EQ(image[2], 3);

    // The last address of 0x8000 bytes is 0x7FFF, and regionEnd is itself part of the region, so
    // 0x8000 is one too far.
    request.regionEnd = 0x8000;
    EXPECT_EQ(calculate_(&request), CUXSUM_E_INCORRECT_ADDRESS);
    EXPECT_EQ(lastError(), "Region end address is beyond data size");
    char cut[10];
    // Reading the text does not clear it, so it can be fetched again; ten bytes hold nine
    // characters and the terminator.
    ASSERT_EQ(lastError_(cut, sizeof cut), CUXSUM_S_OK);
    EXPECT_STREQ(cut, "Region en");
}

// What Windows shows in a file's properties comes from its version resource: the DLL's and the
// tool's name the same product, version and copyright (LICENSE's line), each its own file.
struct ShippedFile {
    const char* name;
    const std::string* path;
    DWORD fileType;
};

class VersionResource : public ::testing::TestWithParam<ShippedFile> {};

TEST_P(VersionResource, NamesTheProductVersionAndCopyright) {
    const ShippedFile& file = GetParam();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.path->c_str(), &ignored);
    ASSERT_GT(size, 0u) << *file.path << " has no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(file.path->c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(fixed->dwFileType, file.fileType);
    const auto text = [&](const char* key) {
        char* value = nullptr;
        UINT valueLength = 0;
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
        if (!VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value),
                            &valueLength)) {
            return std::string("<missing>");
        }
        return std::string(value);
    };
    EXPECT_EQ(text("ProductName"), cuxsum::test::kExpectedName);
    EXPECT_EQ(text("FileVersion"), "2.0.0.0");
    EXPECT_EQ(text("ProductVersion"), "2.0.0.0");
    EXPECT_EQ(text("OriginalFilename"), file.name);
    EXPECT_EQ(text("LegalCopyright"), CUXSUM_EXPECTED_COPYRIGHT);
    EXPECT_NE(text("FileDescription"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(ShippedFiles, VersionResource,
                         ::testing::Values(ShippedFile{"cuxsum.dll", &gDllPath, VFT_DLL},
                                           ShippedFile{"cuxsum.exe", &gToolPath, VFT_APP}),
                         [](const ::testing::TestParamInfo<ShippedFile>& info) {
                             return info.param.fileType == VFT_DLL ? "Dll" : "Tool";
                         });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PATH-TO-cuxsum.dll PATH-TO-cuxsum.exe\n", argv[0]);
        return 2;
    }
    gDllPath = argv[1];
    gToolPath = argv[2];
    return RUN_ALL_TESTS();
}
