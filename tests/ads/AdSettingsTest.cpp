/*
 * Checks how ad settings are read from JSON, with real files in a temporary folder that lives as
 * long as one test's fixture. Write puts a text into that folder and returns the path, which Load
 * then reads. The parameterised suite builds on the same fixture and feeds it one faulty text per
 * case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/adservice/AdSettings.h"

namespace frogjump::ads::testing {
namespace {

using namespace platform;

class AdSettingsTest : public ::testing::Test {
  protected:
    AdSettingsTest() {
        std::string pattern = std::filesystem::temp_directory_path() / "frogjump-ads-XXXXXX";
        // mkdtemp replaces the six X's in place, so it needs the writable buffer, and only
        // afterwards does pattern hold the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        folder = pattern;
    }
    ~AdSettingsTest() override { std::filesystem::remove_all(folder); }

    std::filesystem::path Write(const std::string& text) {
        std::filesystem::path file = folder / "ads.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(file) << text;
        return file;
    }

    std::filesystem::path folder;
};

TEST_F(AdSettingsTest, AMissingFileGivesTheDefaultsAndAFileOverridesWhatItNames) {
    AdSettings defaults = AdSettings::Load(folder / "absent.json");
    EXPECT_EQ(defaults.ids.banner, AdUnitIds{}.banner);
    EXPECT_EQ(defaults.house.fillRate, 1);

    AdSettings read = AdSettings::Load(Write(R"({"appId": "app~1", "testDeviceId": "dev",
        "service": {"fillRate": 0, "viewer": "closeEarly", "loadDelayMilliseconds": 5}})"));
    EXPECT_EQ(read.ids.appId, "app~1");
    EXPECT_EQ(read.ids.testDevice, "dev");
    // The JSON leaves the interstitial id out, so the default must survive next to the overridden
    // appId.
    EXPECT_EQ(read.ids.interstitial, AdUnitIds{}.interstitial);
    EXPECT_EQ(read.house.fillRate, 0);
    EXPECT_EQ(read.house.viewer, HeadlessViewer::CloseEarly);
    EXPECT_EQ(read.house.loadDelayMilliseconds, 5);
}

TEST_F(AdSettingsTest, TheShippedFileIsValid) {
    EXPECT_NO_THROW(AdSettings::Load(AdSettings::DefaultFile()));
}

class AdSettingsErrorTest
    : public AdSettingsTest,
      public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(AdSettingsErrorTest, AFaultyFileIsRefusedNamingTheFileAndTheFault) {
    // Each pair holds the file's text and a fragment the error message must contain, besides the
    // file's path.
    auto [text, fault] = GetParam();
    std::filesystem::path file = Write(text);
    EXPECT_THAT([&] { AdSettings::Load(file); },
                ::testing::ThrowsMessage<std::runtime_error>(::testing::AllOf(
                    ::testing::HasSubstr(file.string()), ::testing::HasSubstr(fault))));
}

// The cases go from text that does not parse, through a wrong root type, to single fields of a
// wrong type or value.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdSettingsErrorTest,
    ::testing::Values(std::pair{"{not json", "parse"}, std::pair{"[1]", "JSON object"},
                      std::pair{R"({"appId": 3})", "'appId'"},
                      std::pair{R"({"service": {"fillRate": 1.5}})", "'fillRate'"},
                      std::pair{R"({"service": {"viewer": "sleeps"}})", "'viewer'"},
                      std::pair{R"({"service": {"viewMilliseconds": -1}})", "negative"},
                      std::pair{R"({"service": {"creatives": []}})", "'creatives'"}));

}  // namespace
}  // namespace frogjump::ads::testing
