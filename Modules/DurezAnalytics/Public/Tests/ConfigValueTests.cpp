// The remote configuration's "connect" and "analytics" sections: defaults, the reading rules of
// each member kind, the integer lists, the named limit maps in their four forms, refused documents,
// and the persistent values through text, the service folder's file and the preference.

#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
#include "Modules/DurezAnalytics/RemoteSettings/PersistentValues.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

using namespace RazezAraruz::Analytics;

namespace
{
// Wraps a section's JSON in a whole document, reads it with ReadConfigDocument and compares the
// resulting structure with the expected one. The helpers take a starting value, so a test can tell
// a member that was kept from one that was reset to its default. The later tests follow the
// persistent values through their text form and then through the two places that store them. That
// last test depends on order: the job system must run before the service handler exists and stop
// only after the handler is released.
ConfigValue Connect(const std::string& section, ConfigValue value = {})
{
    const std::string text = "{\"connect\":" + section + "}";
    EXPECT_TRUE(ReadConfigDocument(text.data(), text.size(), &value, nullptr)) << text;
    return value;
}

// The counterpart for the "analytics" section; the null first target shows that a caller may ask
// for just one of the two sections.
AnalyticsConfigValue Analytics(const std::string& section, AnalyticsConfigValue value = {})
{
    const std::string text = "{\"analytics\":" + section + "}";
    EXPECT_TRUE(ReadConfigDocument(text.data(), text.size(), nullptr, &value)) << text;
    return value;
}

TEST(RemoteConfig, TheDefaultsAreTheDocumentedOnes)
{
    const ConfigValue c;
    EXPECT_TRUE(c.enabled);
    EXPECT_FALSE(c.limitUserTracking);
    EXPECT_STREQ(c.configEndPoint.c_str(), "https://config.vantorel.invalid");
    EXPECT_STREQ(c.eventsEndPoint.c_str(), "https://events.vantorel.invalid/v1/events");
    EXPECT_STREQ(c.eventsNewEndPoint.c_str(), "https://events2.vantorel.invalid/v1/events");
    EXPECT_EQ(c.protocolVersion, -1);
    EXPECT_EQ(c.appRunningTimeoutInSec, (std::vector<int32_t>{60, 120, 120, 300, 600, 900}));
    EXPECT_EQ(c.session.resumeTimeoutInSec, 1800);
    EXPECT_EQ(c.session.dispatchRetryInSec, (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
    const GroupingConfig& g = c.session.grouping;
    // Comparing the seven members as one vector makes a failure print them all; the order is that
    // of the braces, from the queue size to the request timeout.
    EXPECT_EQ(std::vector<uint32_t>({g.maxNumInQueue, g.maxNumInGroup, g.minWaitNumInGroup, g.maxTimeoutInSec,
                                     g.archivedSessionExpiryTimeInSec, g.maxContinuousRequest,
                                     g.maxContinuousRequestTimeoutInSec}),
              (std::vector<uint32_t>{300, 30, 1, 300, 2592000, 20, 60}));
    EXPECT_TRUE(c.events.limits.empty());
    const AnalyticsConfigValue a;
    EXPECT_TRUE(a.enabled);
    // The braces of a limit record stand for enabled, limits, events per hour, number of items and
    // total items size, in that order; the tests below rely on it.
    EXPECT_EQ(a.events.customEvent, (LimitEventConfig{true, 100, 100, 10, 500}));
    // An empty section changes nothing.
    EXPECT_EQ(Connect("{}"), ConfigValue{});
    EXPECT_EQ(Analytics("{}"), AnalyticsConfigValue{});
}

TEST(RemoteConfig, BooleansFollowTheirRule)
{
    struct Case
    {
        const char* json;
        bool expected;
    };
    // Only the exact lower-case text "true" counts as true, and a number counts when it is not
    // zero, so 0.5 is true. Null, arrays and objects are read as false; they do not leave the
    // member as it was.
    const Case cases[] = {
        {"true", true},  {"false", false}, {"\"true\"", true}, {"\"yes\"", false}, {"\"TRUE\"", false},
        {"1", true},     {"0", false},     {"0.0", false},     {"-2", true},       {"0.5", true},
        {"null", false}, {"[]", false},    {"{}", false},      {"\"\"", false},
    };
    for (const Case& c : cases)
    {
        ConfigValue start;
        // Starting from the opposite value proves that the member was written: a reader that
        // skipped null or [] would leave true here and fail.
        start.enabled = !c.expected;
        start.limitUserTracking = !c.expected;
        const std::string json = c.json;
        const ConfigValue read =
            Connect("{\"enabled\":" + json + ",\"limit_user_tracking\":" + json + "}", start);
        EXPECT_EQ(read.enabled, c.expected) << c.json;
        EXPECT_EQ(read.limitUserTracking, c.expected) << c.json;
        EXPECT_EQ(Analytics("{\"enabled\":" + json + "}").enabled, c.expected) << c.json;
    }
}

TEST(RemoteConfig, Int32MembersAndTheResumeTimeout)
{
    struct Case
    {
        const char* json;
        int32_t protocol;
        int32_t resume; // 1800 when 0 was read
    };
    // Fractions are cut toward zero (-2.9 gives -2) and numeric text is converted. 1e300 stops at
    // the int32 limit, but the integer 4294967297, which is 2^32 + 1, keeps its low 32 bits and
    // gives 1.
    const Case cases[] = {
        {"7", 7, 7},
        {"-3", -3, -3},
        {"2.9", 2, 2},
        {"-2.9", -2, -2},
        {"\"42\"", 42, 42},
        {"\"x\"", 0, 1800},
        {"0", 0, 1800},
        {"null", 0, 1800},
        {"true", 0, 1800},
        {"1e300", 2147483647, 2147483647},
        {"-1e300", -2147483647 - 1, -2147483647 - 1},
        {"4294967297", 1, 1},
    };
    for (const Case& c : cases)
    {
        const std::string json = c.json;
        // The same JSON feeds both members to show where they part: a read 0 stays 0 for the
        // protocol, replacing the default -1, while the resume timeout turns it into 1800.
        const ConfigValue read = Connect("{\"protocol_version\":" + json +
                                         ",\"session\":{\"resume_timeout_in_sec\":" + json + "}}");
        EXPECT_EQ(read.protocolVersion, c.protocol) << c.json;
        EXPECT_EQ(read.session.resumeTimeoutInSec, c.resume) << c.json;
    }
}

TEST(RemoteConfig, TextsAndUnsignedMembersUseTheReadersConversions)
{
    const ConfigValue read = Connect(
        "{\"config_end_point\":\"http://127.0.0.1:1/c\",\"events_end_point\":5,\"events_new_end_point\":true,"
        "\"session\":{\"grouping\":{\"max_num_in_queue\":12,\"max_num_in_group\":\"34\",\"max_timeout_in_"
        "sec\":"
        "-1,\"archived_session_expiry_time_in_sec\":7.9,\"max_continuous_request\":null}}}");
    EXPECT_STREQ(read.configEndPoint.c_str(), "http://127.0.0.1:1/c");
    // Scalars given for a text member become their JSON spelling: 5 is "5" and true is "true".
    EXPECT_STREQ(read.eventsEndPoint.c_str(), "5");
    EXPECT_STREQ(read.eventsNewEndPoint.c_str(), "true");
    const GroupingConfig& g = read.session.grouping;
    EXPECT_EQ(g.maxNumInQueue, 12u);
    EXPECT_EQ(g.maxNumInGroup, 34u);
    EXPECT_EQ(g.minWaitNumInGroup, 1u) << "absent, kept";
    // A negative number becomes 0 in an unsigned member instead of wrapping to a huge timeout.
    EXPECT_EQ(g.maxTimeoutInSec, 0u);
    EXPECT_EQ(g.archivedSessionExpiryTimeInSec, 7u);
    // Null is a present member and reads as 0; only an absent one, like the continuous-request
    // timeout below, keeps its default of 60.
    EXPECT_EQ(g.maxContinuousRequest, 0u);
    EXPECT_EQ(g.maxContinuousRequestTimeoutInSec, 60u);
}

TEST(RemoteConfig, IntegerListsKeepTheirNonZeroHead)
{
    // Builds 10, 20 up to 250, five elements more than the reader takes, so the expected list ends
    // at 200.
    std::string twentyFive = "[";
    std::vector<int32_t> firstTwenty;
    for (int i = 1; i <= 25; ++i)
    {
        twentyFive += (i > 1 ? "," : "") + std::to_string(i * 10);
        if (i <= 20)
            firstTwenty.push_back(i * 10);
    }
    twentyFive += "]";
    // Equal to the default running list, because Connect starts from a default value when none is
    // given.
    const std::vector<int32_t> previous{60, 120, 120, 300, 600, 900};
    struct Case
    {
        std::string json;
        std::vector<int32_t> expected;
    };
    // Zeros are dropped, so [0, 45] leaves 45, and null inside a list reads as 0 and goes too. A
    // list with nothing left keeps the previous one. In the last case the bound counts elements
    // read, zeros included, so the 9 behind the zeros is never reached.
    const Case cases[] = {
        {"[0, 0]", previous},
        {"[0, 45]", {45}},
        {twentyFive, firstTwenty},
        {"[]", previous},
        {"null", previous},
        {"[5, \"7\", 2.5, null]", {5, 7, 2}},
        {"[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9]", previous},
    };
    for (const Case& c : cases)
    {
        const ConfigValue read = Connect("{\"app_running_timeout_in_sec\":" + c.json +
                                         ",\"session\":{\"dispatch_retry_in_sec\":" + c.json + "}}");
        EXPECT_EQ(read.appRunningTimeoutInSec, c.expected) << c.json;
        // The retry list keeps its own previous value where the running list keeps its.
        const std::vector<int32_t> retry =
            c.expected == previous ? std::vector<int32_t>{1, 2, 30, 60, 120, 300} : c.expected;
        EXPECT_EQ(read.session.dispatchRetryInSec, retry) << c.json;
    }
    // Capturing starts after the table, so the message can come only from the text given where a
    // list is expected.
    LogCapture capture;
    EXPECT_EQ(Connect("{\"app_running_timeout_in_sec\":\"x\"}").appRunningTimeoutInSec, previous);
    EXPECT_TRUE(capture.Contains("Unexpected node type."));
}

TEST(RemoteConfig, NamedLimitMapsInTheirFourForms)
{
    AnalyticsConfigValue start;
    // Both starting entries hold values far from the defaults, so a map that was kept cannot be
    // mistaken for one that was rebuilt.
    start.events.customLimits["old"] = LimitEventConfig{false, 1, 2, 3, 4};
    start.events.limits["kept"] = LimitEventConfig{false, 5, 6, 7, 8};

    {
        const AnalyticsConfigValue read = Analytics(
            "{\"events\":{\"custom_limits\":[{\"first\":7,\"second\":{\"max_event_per_hour\":5}}]}}", start);
        ASSERT_EQ(read.events.customLimits.size(), 1u);
        ASSERT_EQ(read.events.customLimits.count("7"), 1u);
        // The number 7 becomes the key "7". The entry starts from the defaults and only the hourly
        // limit changes, 100 to 5. The size of 1 above shows that "old" was dropped: a map that is
        // present replaces the earlier one.
        EXPECT_EQ(read.events.customLimits.at("7"), (LimitEventConfig{true, 100, 5, 10, 500}));
        EXPECT_EQ(read.events.limits, start.events.limits) << "absent, kept";
    }
    {
        // Array form: an earlier name stays; keys of every kind.
        const AnalyticsConfigValue read = Analytics(
            "{\"events\":{\"custom_limits\":[{\"first\":\"a\",\"second\":{\"limits\":1}},{\"first\":\"a\","
            "\"second\":{\"limits\":2}},{\"first\":true},{\"first\":1.5,\"second\":{\"enabled\":\"no\"}},"
            "{\"first\":null,\"second\":{\"max_num_of_items\":3}},{\"second\":{\"max_num_of_items\":4}},7]}}",
            start);
        // Seven elements give four names: "a", "true", "1.5" and the empty one. The second "a"
        // loses to the first, the element without "first" also maps to the empty key and loses to
        // the null one, and the bare 7 adds nothing.
        ASSERT_EQ(read.events.customLimits.size(), 4u);
        EXPECT_EQ(read.events.customLimits.at("a").limits, 1u);
        // An element without "second" still makes an entry, with the defaults.
        EXPECT_EQ(read.events.customLimits.at("true"), LimitEventConfig{});
        EXPECT_FALSE(read.events.customLimits.at("1.5").enabled);
        EXPECT_EQ(read.events.customLimits.at("").maxNumOfItems, 3u) << "the first empty key stays";
    }
    {
        // Object form: a later name replaces an earlier one; each entry starts from the defaults.
        const AnalyticsConfigValue read = Analytics(
            "{\"events\":{\"limits\":{\"x\":{\"limits\":1},\"x\":{\"max_total_items_size\":9},\"y\":3}}}",
            start);
        ASSERT_EQ(read.events.limits.size(), 2u);
        // The first "x" set limits to 1, but the second starts again from the defaults, so limits
        // is back at 100 and only the size of 9 was read. Merging the two would give 1 here.
        EXPECT_EQ(read.events.limits.at("x"), (LimitEventConfig{true, 100, 100, 10, 9}));
        // The value 3 is no object, yet the name is entered with default limits.
        EXPECT_EQ(read.events.limits.at("y"), LimitEventConfig{});
        EXPECT_EQ(read.events.customLimits, start.events.customLimits);
    }
    {
        // Null empties the map, unlike the integer lists above, where null keeps the previous
        // content.
        const AnalyticsConfigValue read = Analytics("{\"events\":{\"custom_limits\":null}}", start);
        EXPECT_TRUE(read.events.customLimits.empty());
    }
    for (const char* other : {"\"x\"", "5", "true"})
    {
        LogCapture capture;
        const AnalyticsConfigValue read = Analytics(
            std::string("{\"events\":{\"custom_limits\":") + other + ",\"limits\":" + other + "}}", start);
        EXPECT_EQ(read.events.customLimits, start.events.customLimits) << other;
        EXPECT_EQ(read.events.limits, start.events.limits) << other;
        // Two messages, one for each of the two maps in the document.
        EXPECT_EQ(capture.Count("Unexpected node type."), 2u) << other;
    }
    // The connect section's own map.
    const ConfigValue connect = Connect("{\"events\":{\"limits\":{\"e\":{\"max_event_per_hour\":\"8\"}}}}");
    // The numeric text "8" is converted here as well.
    EXPECT_EQ(connect.events.limits.at("e").maxEventPerHour, 8u);
}

TEST(RemoteConfig, TheCustomEventRecordAndItsSwitch)
{
    const AnalyticsConfigValue read = Analytics("{\"enabled\":false,\"events\":{\"custom_event\":{"
                                                "\"enabled\":0,\"limits\":50,\"max_event_per_hour\":3,"
                                                "\"max_num_of_items\":2,\"max_total_items_size\":40}}}");
    EXPECT_FALSE(read.enabled);
    // All five members differ from their defaults, so a member read into the wrong place would
    // show.
    EXPECT_EQ(read.events.customEvent, (LimitEventConfig{false, 50, 3, 2, 40}));
    // Not an object: unchanged.
    EXPECT_EQ(Analytics("{\"events\":{\"custom_event\":[1]}}").events.customEvent, LimitEventConfig{});
}

TEST(RemoteConfig, SectionsThatAreNotObjectsAndRefusedDocumentsChangeNothing)
{
    ConfigValue connect;
    connect.enabled = false;
    connect.protocolVersion = 4;
    AnalyticsConfigValue analytics;
    analytics.enabled = false;
    for (const char* section : {"[]", "null", "1", "\"connect\"", "true"})
    {
        const std::string text = std::string("{\"connect\":") + section + ",\"analytics\":" + section + "}";
        // Fresh copies of non-default values: a section wrongly treated as an empty object or
        // reset to defaults would differ from the start.
        ConfigValue c = connect;
        AnalyticsConfigValue a = analytics;
        // The result concerns the document, not the sections: it is well formed, so the read
        // succeeds although nothing was applied.
        EXPECT_TRUE(ReadConfigDocument(text.data(), text.size(), &c, &a));
        EXPECT_EQ(c, connect) << section;
        EXPECT_EQ(a, analytics) << section;
    }
    // A structured member that is not an object is skipped; its siblings are read.
    const ConfigValue mixed = Connect("{\"session\":[1],\"protocol_version\":3}");
    EXPECT_EQ(mixed.protocolVersion, 3);
    EXPECT_EQ(mixed.session, SessionConfig{});

    // Makes a document whose depth is levels + 2, for the root and the "connect" object. "enabled"
    // stands before the nested member, so its value afterwards tells whether anything was applied.
    auto deep = [](size_t levels)
    {
        std::string text = "{\"connect\":{\"enabled\":false,\"x\":";
        for (size_t i = 0; i < levels; ++i)
            text += "[";
        for (size_t i = 0; i < levels; ++i)
            text += "]";
        return text + "}}";
    };
    {
        // 2 levels of objects and 62 of arrays: 64, read.
        const std::string text = deep(62);
        ConfigValue c;
        EXPECT_TRUE(ReadConfigDocument(text.data(), text.size(), &c, nullptr));
        EXPECT_FALSE(c.enabled);
    }
    {
        // 63 arrays and 2 objects make 65 levels, one past the limit.
        const std::string text = deep(63);
        ConfigValue c;
        LogCapture capture;
        EXPECT_FALSE(ReadConfigDocument(text.data(), text.size(), &c, nullptr));
        // Still the default: the document is refused before any member is stored, not halfway
        // through.
        EXPECT_TRUE(c.enabled);
        EXPECT_TRUE(capture.Contains("nested too deeply"));
    }
    // Brackets inside strings do not count.
    std::string quoted = "{\"connect\":{\"config_end_point\":\"" + std::string(200, '[') + "\"}}";
    ConfigValue c;
    // 200 brackets would far exceed the 64 levels if the depth count did not skip strings.
    EXPECT_TRUE(ReadConfigDocument(quoted.data(), quoted.size(), &c, nullptr));
    EXPECT_EQ(c.configEndPoint.size(), 200u);
    // The last text closes "connect" but not the root; its "enabled" must not get through even
    // though that section is complete.
    for (const char* bad : {"", "[1]", "{", "\"text\"", "{\"connect\":{\"enabled\":false}"})
    {
        ConfigValue untouched;
        EXPECT_FALSE(ReadConfigDocument(bad, std::strlen(bad), &untouched, nullptr)) << bad;
        EXPECT_EQ(untouched, ConfigValue{}) << bad;
    }
}

TEST(PersistentValuesTest, SavingAndLoadingRestoresAllSevenKeys)
{
    PersistentValues values;
    // The quotes belong to the value, so the written text has to escape them and the reader has to
    // undo that.
    values.configEtag = "\"etag-1\"";
    // 3735928559 is above the int32 maximum, so a signed conversion on the way would change it.
    values.appInfoHash = 0xDEADBEEFu;
    values.appInstalled = true;
    values.engineVersion = "2.3.4";
    values.appVersion = "1.0";
    // 4886718345 needs more than 32 bits, which checks that the time is kept at 64 bits both ways.
    values.customEventTime = 0x123456789ull;
    values.customEventCount = 17;
    const core::string text = WriteValuesText(values);
    EXPECT_STREQ(text.c_str(),
                 "{\"config_etag\":\"\\\"etag-1\\\"\",\"app_info_hash\":3735928559,\"app_installed\":true,"
                 "\"engine_ver\":\"2.3.4\",\"app_ver\":\"1.0\",\"custom_event_time\":4886718345,"
                 "\"custom_event_count\":17}");
    PersistentValues read;
    ASSERT_TRUE(ReadValuesText(read, text));
    // Comparing the written texts covers all seven keys at once, without a comparison operator on
    // the type.
    EXPECT_EQ(WriteValuesText(read), text);

    // Reset keeps the versions only.
    read.ResetValues();
    EXPECT_STREQ(WriteValuesText(read).c_str(),
                 "{\"config_etag\":\"\",\"app_info_hash\":0,\"app_installed\":false,\"engine_ver\":\"2.3.4\","
                 "\"app_ver\":\"1.0\",\"custom_event_time\":0,\"custom_event_count\":0}");

    // Missing keys keep their values; bad texts change nothing.
    PersistentValues partial = values;
    // Begins with a full set, so the one key given replaces its member and the others can be seen
    // to stay.
    ASSERT_TRUE(ReadValuesText(partial, "{\"app_ver\":\"2.0\"}"));
    EXPECT_STREQ(partial.appVersion.c_str(), "2.0");
    EXPECT_EQ(partial.appInfoHash, values.appInfoHash);
    for (const char* bad : {"", "[]", "{", "nonsense", "\"x\""})
    {
        PersistentValues untouched = values;
        EXPECT_FALSE(ReadValuesText(untouched, bad)) << bad;
        EXPECT_EQ(WriteValuesText(untouched), text) << bad;
    }
}

TEST(PersistentValuesTest, TheStoreIsTheServiceFileOrThePreference)
{
    TemporaryDirectory root{"analytics-values"};
    ASSERT_FALSE(root.Path().empty());
    // The user folders are redirected before anything is stored, so the test works in its own
    // temporary directory.
    root.UseAsUserFolders();
    PersistentValues values;
    values.appInstalled = true;
    values.appVersion = "3.1";

    // Without a persistent data path: the preference.
    PlayerPrefsDeleteKey(core::string(kPersistentValuesPreference));
    PersistentValues none;
    EXPECT_FALSE(LoadValues(none, nullptr, false)) << "an empty preference";
    EXPECT_FALSE(none.appInstalled);
    // With the last argument false the preference is used and a null handler is fine; with true
    // the handler is needed, as the refused save further down shows.
    ASSERT_TRUE(SaveValues(values, nullptr, false));
    EXPECT_EQ(PlayerPrefsGetString(core::string(kPersistentValuesPreference), core::string()),
              WriteValuesText(values));
    PersistentValues fromPreference;
    ASSERT_TRUE(LoadValues(fromPreference, nullptr, false));
    EXPECT_TRUE(fromPreference.appInstalled);
    EXPECT_STREQ(fromPreference.appVersion.c_str(), "3.1");
    // Cleared so that the later check for an empty preference proves that saving through the
    // handler writes the file alone.
    PlayerPrefsDeleteKey(core::string(kPersistentValuesPreference));

    // With one: the "values" file of the analytics folder (the handler's worker needs the jobs).
    JobSystemCreate();
    using RazezAraruz::CloudWebService::CloudServiceHandler;
    CloudServiceHandler* handler =
        CloudServiceHandler::Create(RazezAraruz::CloudWebService::kServiceAnalytics, nullptr);
    ASSERT_NE(handler, nullptr);
    // The file operations below go through this handler, so it is initialised first.
    ASSERT_TRUE(handler->Initialize("project-v", 0));
    PersistentValues missing;
    EXPECT_FALSE(LoadValues(missing, handler, true)) << "no file yet";
    // A missing handler does not fall back to the preference; the save just reports false.
    EXPECT_FALSE(SaveValues(values, nullptr, true)) << "no handler, nothing stored";
    ASSERT_TRUE(SaveValues(values, handler, true));
    std::string stored;
    ASSERT_TRUE(handler->ReadFile(kPersistentValuesFileName, stored));
    // The file holds the same text as the preference would, so both stores share one format.
    EXPECT_EQ(stored, std::string(WriteValuesText(values).c_str()));
    EXPECT_TRUE(PlayerPrefsGetString(core::string(kPersistentValuesPreference), core::string()).empty());
    PersistentValues fromFile;
    // A value that the load has to overwrite, to show that the file wins over what was set.
    fromFile.appVersion = "old";
    ASSERT_TRUE(LoadValues(fromFile, handler, true));
    EXPECT_STREQ(fromFile.appVersion.c_str(), "3.1");
    // An unreadable file leaves the values.
    ASSERT_TRUE(handler->WriteFile(kPersistentValuesFileName, "{broken", 7));
    PersistentValues kept = values;
    EXPECT_FALSE(LoadValues(kept, handler, true));
    EXPECT_EQ(WriteValuesText(kept), WriteValuesText(values));
    // The handler's worker uses the jobs, so the handler is shut down and released before the job
    // system stops.
    handler->Shutdown();
    handler->Release();
    JobSystemStop();
    JobSystemDestroy();
}
} // namespace
