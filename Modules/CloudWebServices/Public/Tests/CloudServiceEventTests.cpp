/*
 * Compares the exact JSON text that events serialize to. Each case builds an event, sets its
 * fields and passes it through Serialize, which returns the text as a std::string for comparison.
 * The first test varies version, prefix and parameters from a table; the second fills an error
 * event from a deletion report and checks the entry written for each of the two files.
 */
#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/CloudWebServices/Public/EventArchive.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
struct Case
{
    const char* name;
    const char* eventName;
    uint32_t version;
    const char* prefix;
    bool withParams;
    const char* memberName; // "" for none
    bool addParams;
    // One case uses 18446744073709551615, the largest 64-bit unsigned value, which would come out
    // wrong if it were written as a signed number or through a double.
    uint64_t timestamp;
    const char* expected;
};

std::string Serialize(CloudServiceEvent& event, uint32_t version, const char* prefix)
{
    // Starts with text in it, so the comparison fails if SerializeEvent appends to the output
    // instead of replacing it.
    core::string out = "left over";
    SerializeEvent(event, out, version, prefix);
    return std::string(out.c_str(), out.size());
}
} // namespace

TEST(CloudServicesEvents, SerializedTexts)
{
    // Name "n", version 3 and prefix "p" give type "p.n.v3" with the content inside "msg". Version
    // 0 gives the bare name, leaves the prefix out and puts the content beside "type". Parameters
    // come before "ts", either directly or inside the named member.
    const Case cases[] = {
        {"versioned with prefix", "n", 3, "p", false, "", false, 5, R"({"type":"p.n.v3","msg":{"ts":5}})"},
        {"versioned without prefix", "n", 3, nullptr, false, "", false, 0,
         R"({"type":"n.v3","msg":{"ts":0}})"},
        {"empty prefix is none", "n", 1, "", false, "", false, 0, R"({"type":"n.v1","msg":{"ts":0}})"},
        {"unversioned plain", "appStart", 0, "ignored", false, "", false, 18446744073709551615u,
         R"({"type":"appStart","ts":18446744073709551615})"},
        {"versioned params, no member name", "custom", 2, "analytics", true, "", true, 7,
         R"({"type":"analytics.custom.v2","msg":{"level":4,"who":"a\"b","ts":7}})"},
        {"versioned params under a member name", "custom", 2, nullptr, true, "custom_params", true, 7,
         R"({"type":"custom.v2","msg":{"custom_params":{"level":4,"who":"a\"b"},"ts":7}})"},
        {"empty parameters write only ts", "custom", 2, nullptr, true, "custom_params", false, 1,
         R"({"type":"custom.v2","msg":{"ts":1}})"},
        {"unversioned params keep type", "custom", 0, nullptr, true, "", true, 9,
         R"({"type":"custom","level":4,"who":"a\"b","ts":9})"},
        {"unversioned params under a member name", "custom", 0, nullptr, true, "p", true, 9,
         R"({"type":"custom","p":{"level":4,"who":"a\"b"},"ts":9})"},
    };
    for (const Case& c : cases)
    {
        std::string text;
        if (c.withParams)
        {
            CloudServiceEventWithParam event(c.eventName, 0);
            event.SetParamMemberName(c.memberName);
            event.SetTimestamp(c.timestamp);
            // When nothing is added, the member is expected to be missing altogether, even with a
            // member name set, and not written as an empty object.
            if (c.addParams)
            {
                int32_t level = 4;
                // Holds a quote, so the output must contain a backslash before it for the JSON to
                // stay valid.
                core::string who = "a\"b";
                event.GetParams().Transfer(level, "level");
                event.GetParams().Transfer(who, "who");
            }
            text = Serialize(event, c.version, c.prefix);
        }
        else
        {
            CloudServiceEvent event(c.eventName, 0);
            event.SetTimestamp(c.timestamp);
            text = Serialize(event, c.version, c.prefix);
        }
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(CloudServicesEvents, DataErrorEventListsBothFilesInOrder)
{
    struct Report
    {
        EventBlockDeletionReport report;
        const char* files;
    };
    // The deleted flags appear as "result" and the locked flags as "locked". Here "e" gets result
    // 1 and locked 0, while "s" gets result 0 and locked 1; the next report is the mirror image,
    // so swapped files or fields would be noticed.
    EventBlockDeletionReport eventsGone;
    eventsGone.eventsDeleted = true;
    eventsGone.sessionLocked = true;
    EventBlockDeletionReport sessionGone;
    sessionGone.sessionDeleted = true;
    sessionGone.eventsLocked = true;
    sessionGone.folderLocked = true; // not reported
    const Report reports[] = {
        {EventBlockDeletionReport{},
         R"([{"name":"e","result":0,"locked":0},{"name":"s","result":0,"locked":0}])"},
        {eventsGone, R"([{"name":"e","result":1,"locked":0},{"name":"s","result":0,"locked":1}])"},
        {sessionGone, R"([{"name":"e","result":0,"locked":1},{"name":"s","result":1,"locked":0}])"},
    };
    for (const Report& r : reports)
    {
        // A new event for each report, so the file count below comes from a single SetFailure
        // call.
        DataErrorEvent event;
        EXPECT_EQ(event.GetName(), core::string("error"));
        EXPECT_EQ(event.GetFlags(), 1u);
        event.SetFailure("/data/Durez/abc/Analytics/ArchivedEvents", "170000000000001.0badf00d", r.report);
        ASSERT_EQ(event.GetInfo().files.size(), 2u);
        // The timestamp is never set and is expected as 0. The closing "}}" ends "custom_params"
        // and then the event.
        const std::string expected =
            std::string(R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":)") +
            R"("/data/Durez/abc/Analytics/ArchivedEvents","folder":"170000000000001.0badf00d","files":)" +
            r.files + "}}";
        EXPECT_EQ(Serialize(event, 0, nullptr), expected);
    }
}
