/*
 * Checks what the player reports about its installation and device: the install mode read from a
 * provisioning profile, the identifier and version from the bundle's info file, and the host's
 * system, memory and hardware answers. Two helpers build property lists in memory, and a temporary
 * directory serves as the application bundle. Bundle answers are cached across calls, so a test
 * that needs them first points SetApplicationBundlePath at its own directory, which drops the
 * cached ones, and sets an empty path at its end. The device profile and the application layer's
 * callbacks also outlive a test and are put back.
 */
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/utsname.h>
#include <thread>

#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Information/PropertyList.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// A provisioning profile as the signing tools write it: binary signature bytes around the plist.
std::string Profile(const std::string& dictionaryBody)
{
    // The lengths are given because both byte runs hold a zero byte, at which a plain C string
    // would end. The first is 4 bytes plus the 13 characters of " signed data ", so 17; the last
    // is 3 plus 8, so 11. A changed text needs a changed count.
    return std::string("\x30\x82\x01\x00 signed data ", 17) +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n<key>AppIDName</key><string>Game &amp; Co</string>\n" +
           dictionaryBody + "</dict>\n</plist>\n" + std::string("\x00\xA0\x82 trailer", 11);
}

// Dictionary fragments to be joined as the body of Profile. With one device listed, get-task-allow
// decides the mode: kDevices + kAllowed reads as development, kDevices + kDenied as ad hoc.
const std::string kDevices = "<key>ProvisionedDevices</key><array><string>00008030-001</string></array>\n";
const std::string kAllowed = "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>\n";
const std::string kDenied = "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>\n";

// Arrays nested to the given depth inside a plist element, which does not count as a level itself.
// Nested(2) gives two opening array tags, two closing ones and nothing between them.
std::string Nested(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<array>";
        close += "</array>";
    }
    return "<plist>" + open + close + "</plist>";
}
} // namespace

// The table fixes the precedence: a true ProvisionsAllDevices wins over a device list, a device
// list with entries gives development or ad hoc, and everything else is a store install. A list
// the reader refuses also counts as store.
TEST(PlatformInformation, InstallModesOfProfiles)
{
    struct Case
    {
        const char* name;
        std::string profile;
        InstallMode mode;
    };
    // Several refused inputs carry a true ProvisionsAllDevices, so acting on a half-read list
    // would show up as enterprise. The two depth cases cut the 7 characters of the opening plist
    // tag and the 8 of the closing one (15 in all) from Nested and put the arrays inside a
    // dictionary, which is a level too: 31 + 1 = 32 is accepted, 32 + 1 = 33 is refused.
    const Case cases[] = {
        {"no devices", Profile(""), InstallMode::kStore},
        {"an empty device list", Profile("<key>ProvisionedDevices</key><array/>" + kAllowed),
         InstallMode::kStore},
        {"devices, debugging allowed", Profile(kDevices + kAllowed), InstallMode::kDevelopment},
        {"devices, debugging denied", Profile(kDevices + kDenied), InstallMode::kAdHoc},
        {"devices, no entitlements", Profile(kDevices), InstallMode::kAdHoc},
        {"all devices first", Profile("<key>ProvisionsAllDevices</key><true/>" + kDevices + kAllowed),
         InstallMode::kEnterprise},
        {"all devices false", Profile("<key>ProvisionsAllDevices</key><false/>" + kDevices),
         InstallMode::kAdHoc},
        {"devices not a list", Profile("<key>ProvisionedDevices</key><string>x</string>"),
         InstallMode::kStore},
        {"no <plist", "just bytes </plist>", InstallMode::kStore},
        {"no </plist>", "<plist><dict><key>ProvisionsAllDevices</key><true/></dict>", InstallMode::kStore},
        {"malformed", "<plist><dict><key>ProvisionsAllDevices</key><true></dict></plist>",
         InstallMode::kStore},
        {"a key without a value", "<plist><dict><key>ProvisionsAllDevices</key></dict></plist>",
         InstallMode::kStore},
        {"an unknown element", "<plist><dict><key>k</key><blob/></dict></plist>", InstallMode::kStore},
        {"an unknown entity", "<plist><dict><key>k&bad;</key><true/></dict></plist>", InstallMode::kStore},
        {"32 levels deep",
         "<plist><dict><key>ProvisionsAllDevices</key><true/><key>x</key>" +
             Nested(31).substr(7, Nested(31).size() - 15) + "</dict></plist>",
         InstallMode::kEnterprise},
        {"33 levels deep",
         "<plist><dict><key>ProvisionsAllDevices</key><true/><key>x</key>" +
             Nested(32).substr(7, Nested(32).size() - 15) + "</dict></plist>",
         InstallMode::kStore},
        {"above 1 MiB",
         "<plist><dict><key>ProvisionsAllDevices</key><true/><key>pad</key><string>" +
             std::string(kMaxPropertyListSize, 'x') + "</string></dict></plist>",
         InstallMode::kStore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallModeFromProfile(c.profile), c.mode) << c.name;
}

TEST(PlatformInformation, ThePropertyListReaderBoundsItsDepthAndReadsItsValues)
{
    PropertyListValue root;
    std::string error;
    EXPECT_TRUE(ParsePropertyList(Nested(32), root, error)) << error;
    // One level past kMaxPropertyListDepth. The reason is checked as well, so that a refusal on
    // other grounds does not pass for the depth limit.
    EXPECT_FALSE(ParsePropertyList(Nested(33), root, error));
    EXPECT_NE(error.find("deeper than 32"), std::string::npos) << error;
    EXPECT_FALSE(ParsePropertyList(Nested(100000), root, error)) << "refused without exhausting the stack";

    // Entities have to be decoded in keys as well as in strings, and a comment between two entries
    // must not upset the pairing of keys and values. The assertion stops the test on failure,
    // since the lines below dereference what Find returns.
    ASSERT_TRUE(ParsePropertyList("<plist><dict><key>a&lt;b</key><string>x &quot;y&quot;</string>"
                                  "<!-- note --><key>n</key><integer>12</integer></dict></plist>",
                                  root, error))
        << error;
    ASSERT_NE(root.Find("a<b"), nullptr);
    EXPECT_EQ(root.Find("a<b")->text, "x \"y\"");
    EXPECT_EQ(root.Find("n")->kind, PropertyListValue::Kind::kInteger);
    EXPECT_EQ(root.Find("missing"), nullptr);
    // The reader wants the list alone, so bytes such as the trailer Profile appends must be cut
    // off before the text reaches it.
    EXPECT_FALSE(ParsePropertyList("<plist><true/></plist> more", root, error)) << "text after the list";
}

// Every cut of a profile reads as some mode without failing or reading past its end.
TEST(PlatformInformation, EveryCutOfAProfileIsReadSafely)
{
    const std::string profile = Profile(kDevices + kAllowed);
    ASSERT_EQ(InstallModeFromProfile(profile), InstallMode::kDevelopment);
    // Cuts before the end of the closing plist tag leave no complete list and read as store; later
    // ones only shorten the trailer and still read as development. That is why both modes are
    // accepted.
    for (size_t size = 0; size < profile.size(); ++size)
    {
        // The view has no terminator at the cut and the rest of the profile lies right behind it,
        // so the reader has to go by the size it is given.
        const InstallMode mode = InstallModeFromProfile(std::string_view(profile.data(), size));
        EXPECT_TRUE(mode == InstallMode::kStore || mode == InstallMode::kDevelopment) << "cut at " << size;
    }
}

TEST(PlatformInformation, TheBundleGivesTheInstallModeIdentifierAndVersion)
{
    TemporaryDirectory bundle;
    SetApplicationBundlePath(bundle.Path());
    EXPECT_EQ(GetInstallMode(), InstallMode::kStore) << "no profile";
    EXPECT_EQ(GetInstallerName(), "Apple Store");
    EXPECT_EQ(GetApplicationIdentifier(), "") << "no info.json";

    // The identifier was asked for before this file existed and came back empty. An empty answer
    // is not kept, so the file is found without setting the path again.
    bundle.Write(kInfoFileName, R"({"CFBundleIdentifier":"com.example.game","CFBundleVersion":"77"})");
    EXPECT_EQ(GetApplicationIdentifier(), "com.example.game") << "an empty answer is asked again";
    EXPECT_EQ(GetApplicationVersion(), "77") << "the bundle version when there is no short version";
    bundle.Write(kInfoFileName, R"({"CFBundleIdentifier":"other","CFBundleShortVersionString":"1.2"})");
    EXPECT_EQ(GetApplicationIdentifier(), "com.example.game") << "kept once known";

    // The profile arrives after the install mode was computed as store. Unlike an empty
    // identifier, that answer is kept, even though it came from a missing profile.
    bundle.Write(kProvisioningProfileName, Profile(kDevices + kDenied));
    EXPECT_EQ(GetInstallMode(), InstallMode::kStore) << "computed once";
    // Setting the path again, even to the same directory, drops the cached answers. The next calls
    // read the new profile and the second info file, whose short version 1.2 replaces the 77 seen
    // before.
    SetApplicationBundlePath(bundle.Path());
    EXPECT_EQ(GetInstallMode(), InstallMode::kAdHoc);
    EXPECT_EQ(GetInstallerName(), "");
    EXPECT_EQ(GetApplicationVersion(), "1.2");
    EXPECT_STREQ(InstallModeText(GetInstallMode()), "adhoc");
    SetApplicationBundlePath("");
}

TEST(PlatformInformation, ABadInfoFileIsLoggedAndReadsEmpty)
{
    TemporaryDirectory bundle;
    bundle.Write(kInfoFileName, "{not json");
    SetApplicationBundlePath(bundle.Path());
    // The info file is read when the identifier is asked for, not when the path is set, so a
    // capture started here still sees the message.
    LogCapture capture;
    EXPECT_EQ(GetApplicationIdentifier(), "");
    EXPECT_TRUE(capture.Contains("is not a JSON object"));
    SetApplicationBundlePath("");
}

TEST(PlatformInformation, InstallModeTexts)
{
    // The value 9 matches no enumerator; it must give an empty text, not a null pointer or a read
    // outside a table.
    const std::pair<InstallMode, const char*> cases[] = {
        {InstallMode::kNotComputed, ""},
        {InstallMode::kStore, "store"},
        {InstallMode::kDevelopment, "dev_release"},
        {InstallMode::kAdHoc, "adhoc"},
        {InstallMode::kEnterprise, "enterprise"},
        {InstallMode::kEditor, "editor"},
        {static_cast<InstallMode>(9), ""},
    };
    for (const auto& [mode, text] : cases)
        EXPECT_STREQ(InstallModeText(mode), text) << int(mode);
}

TEST(PlatformInformation, VersionNumbersAndMemoryEstimates)
{
    // Major times 10000 plus minor times 100 plus patch: 11.4.1 gives 110000 + 400 + 1 = 110401.
    // Missing parts count as 0, a suffix such as -18-amd64 is ignored, and text that does not
    // start with a number gives 0.
    const std::pair<const char*, int32_t> versions[] = {
        {"12", 120000}, {"12.1", 120100}, {"11.4.1", 110401}, {"6.1.0-18-amd64", 60100}, {"", 0}, {"x.1", 0},
    };
    for (const auto& [text, number] : versions)
        EXPECT_EQ(OperatingSystemVersionNumber(text), number) << text;
    // A quarter of the physical memory after rounding up to a power of two: 2000 becomes 2048 and
    // gives 512, 1024 stays and gives 256, 1025 becomes 2048 again. For 1 the integer division
    // leaves 0.
    const std::pair<int32_t, int32_t> memory[] = {{2000, 512}, {1024, 256}, {1025, 512},
                                                  {1, 0},      {0, 0},      {3, 1}};
    for (const auto& [physical, estimate] : memory)
        EXPECT_EQ(GraphicsMemoryEstimateMB(physical), estimate) << physical;
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    EXPECT_GT(GetOperatingSystemVersionNumber(), 0);
}

TEST(PlatformInformation, TheDeviceAnswersFollowTheProfileAndTheHost)
{
    SetHostDeviceProfile(DeviceProfileKind::kTablet);
    EXPECT_FALSE(IsIPhone());
    SetHostDeviceProfile(DeviceProfileKind::kInsetPhone);
    EXPECT_TRUE(IsIPhone());
    ResetHostDeviceProfile();
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix.
    EXPECT_EQ(GetOperatingSystemText().rfind("Linux ", 0), 0u);
    const double first = GetUptimeSeconds();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(GetUptimeSeconds(), first);
    bool libc = false;
    for (const std::string& name : GetLoadedImageNames())
        libc = libc || name.find("libc.so") != std::string::npos;
    EXPECT_TRUE(libc) << "the loaded objects include the C library";
    const std::string executable = GetExecutablePath();
    // An empty path would differ from every real image name and let the loop below pass without
    // proving anything.
    ASSERT_FALSE(executable.empty());
    for (const std::string& name : GetLoadedImageNames())
        EXPECT_NE(name, executable) << "the executable is not among the loaded images";
    EXPECT_FALSE(IsARKitLoaded());
    struct utsname host
    {
    };
    ASSERT_EQ(::uname(&host), 0);
    EXPECT_EQ(GetProcessorArchitectureName(), host.machine);
    EXPECT_EQ(GetProcessorFrequency(), 0);
}

// The vendor identifier and the gyroscope are the application layer's answers: none until it
// installs them, then whatever it says, and none again for null entries.
TEST(PlatformInformation, TheApplicationLayerAnswersTheIdentifierAndTheGyroscope)
{
    // Clears whatever an earlier test may have installed, so the first two checks see the state
    // without an application layer.
    SetApplicationLayerDeviceAnswers({});
    EXPECT_EQ(GetDeviceUniqueIdentifier(), "");
    EXPECT_FALSE(IsGyroscopeAvailable());
    ApplicationLayerDeviceAnswers answers;
    answers.vendorIdentifier = [] { return "6F9619FF-8B86-D011-B42D-00C04FC964FF"; };
    answers.gyroscopeAvailable = [] { return true; };
    SetApplicationLayerDeviceAnswers(answers);
    EXPECT_EQ(GetDeviceUniqueIdentifier(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_TRUE(IsGyroscopeAvailable());
    // The cast gives the lambda the return type const char*. A callback that is present but
    // returns null must read as an empty identifier, since a std::string cannot be built from a
    // null pointer.
    answers.vendorIdentifier = [] { return static_cast<const char*>(nullptr); };
    SetApplicationLayerDeviceAnswers(answers);
    EXPECT_EQ(GetDeviceUniqueIdentifier(), "");
    SetApplicationLayerDeviceAnswers({});
    EXPECT_FALSE(IsGyroscopeAvailable());
}

// The cached answers are filled under their lock; two threads asking at once both see the answer
// (a stress case for the thread sanitizer, not a timing test).
TEST(PlatformInformation, CachedAnswersAskedFromTwoThreads)
{
    TemporaryDirectory bundle;
    bundle.Write(kInfoFileName, R"({"CFBundleIdentifier":"id","CFBundleShortVersionString":"3.0"})");
    SetApplicationBundlePath(bundle.Path());
    // One row for each thread, so the threads share the cached answers under test but not the
    // strings they store them in.
    std::string seen[2][2];
    auto ask = [&](int who)
    {
        for (int i = 0; i < 50; ++i)
        {
            seen[who][0] = GetApplicationIdentifier();
            seen[who][1] = GetApplicationVersion();
            GetInstallMode();
            GetPhysicalMemoryMB();
        }
    };
    // The path was set before the thread starts, so the cache is empty and both threads may try to
    // fill it at once.
    std::thread other(ask, 1);
    ask(0);
    // The rows are compared after the join, which makes the other thread's writes visible here.
    other.join();
    for (int who = 0; who < 2; ++who)
    {
        EXPECT_EQ(seen[who][0], "id");
        EXPECT_EQ(seen[who][1], "3.0");
    }
    SetApplicationBundlePath("");
}
