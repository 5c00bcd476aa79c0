// The HTTP file system's four boot options: their names and defaults, values a boot configuration
// gives them, and a yes/no value that does not convert.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PlatformDependent/iPhonePlayer/FileSystems/HttpFileSystemOptions.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/LogCapture.h"

namespace
{
class HttpFileSystemBootOptions : public ::testing::Test
{
protected:
    void TearDown() override { BootConfigClear(GetBootConfigData()); }
    static void Boot(const char* text)
    {
        BootConfigInitFromText(GetBootConfigData(), text, std::strlen(text), nullptr, 0);
    }
};

TEST_F(HttpFileSystemBootOptions, AreDeclaredWithTheirNamesAndDefaults)
{
    BootConfigClear(GetBootConfigData());
    const HttpFileSystemOptions& options = GetHttpFileSystemOptions();
    EXPECT_FALSE(options.enable());
    EXPECT_STREQ(options.prefix.GetKey(), "http-filesystem-prefix");
    EXPECT_STREQ(options.apiKey.GetKey(), "http-filesystem-apikey");
    EXPECT_STREQ(options.pubKey.GetKey(), "http-filesystem-pubkey");
    EXPECT_STREQ(options.prefix.Get(), "");
    EXPECT_STREQ(options.apiKey.Get(), "");
    EXPECT_STREQ(options.pubKey.Get(), "");
}

TEST_F(HttpFileSystemBootOptions, ReadWhatTheBootConfigurationGivesThem)
{
    Boot("http-filesystem-enable=1\nhttp-filesystem-prefix=http://127.0.0.1:8080/data/\n"
         "http-filesystem-apikey=key one\nhttp-filesystem-pubkey\n");
    const HttpFileSystemOptions& options = GetHttpFileSystemOptions();
    EXPECT_TRUE(options.enable());
    EXPECT_STREQ(options.prefix.Get(), "http://127.0.0.1:8080/data/");
    EXPECT_STREQ(options.apiKey.Get(), "key one");
    EXPECT_STREQ(options.pubKey.Get(), ""); // a key without a value reads as the default
    EXPECT_STREQ(options.prefix.Get(1), "") << "no second value";
}

TEST_F(HttpFileSystemBootOptions, AnEnableValueThatIsNoYesOrNoWarnsAndReadsFalse)
{
    // A value of its own per run: the warning is logged once per text in a process.
    static int run = 0;
    const std::string value = "sometimes-" + std::to_string(++run);
    Boot(("http-filesystem-enable=" + value + "\n").c_str());
    LogCapture capture;
    EXPECT_FALSE(GetHttpFileSystemOptions().enable());
    EXPECT_TRUE(capture.Contains(
        ("the value '" + value + "' of 'http-filesystem-enable' is not a yes/no value").c_str()));
}
} // namespace
