// The analytics service's hot paths against plain baselines, in one run on the same machine.
// CustomEvent5/Engine: a custom event with five parameters (string, int32, double, bool, uint64)
// made, checked against its limits, written to its JSON text and made a queued event item.
// CustomEvent5/RapidJsonText: the same text by RapidJSON's writer, made the same event item.
// RemoteConfigRead/Engine: both sections ("connect" and "analytics") of a 4 KB configuration
// document read into their records; RemoteConfigRead/RapidJsonDom: the same document parsed by
// RapidJSON and the same members read by hand. PerfAddFrame/Engine: one frame added to the
// performance frame statistics; PerfAddFrame/PlainWelford: the same step in a plain struct. Runs
// standalone:
// `bench_analytics --benchmark_repetitions=5`; compare the medians.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"
#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Modules/DurezAnalytics/Public/CustomEventLimits.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Modules/DurezAnalytics/Public/PerformanceFrameStats.h"
#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"

using namespace RazezAraruz::Analytics;
using namespace RazezAraruz::CloudWebService;

namespace
{
// Times each engine path next to a plain baseline that gets the same input, so the two results of
// a pair can be compared directly. The event pair repeats the same literal values in both
// functions, while the configuration pair shares ConfigDocument and the frame pair shares
// FrameTimes, both built before timing starts. The small rapidjson readers serve only the
// hand-written configuration read. Results go through DoNotOptimize so the measured work stays in.
// A change to the input or the steps on one side of a pair needs the same change on the other.
void CustomEvent5Engine(benchmark::State& state)
{
    // The hourly cap is raised to 4294967295 because the loop sends far more events than a normal
    // cap would let through.
    AnalyticsConfigValue config;
    config.events.customEvent.maxEventPerHour = std::numeric_limits<uint32_t>::max();
    // The clock handed to the limits stays at 1 for the whole run, so no hour ever passes and time
    // cannot change the path being measured.
    uint64_t now = 1;
    size_t bytes = 0;
    // Both lambdas capture locals by reference. `bytes` and `now` are declared first, so they are
    // destroyed after `limits` and the references hold for its whole life.
    CustomEventLimits limits(
        config,
        [&](CloudServiceEvent& event)
        {
            core::string text;
            SerializeEvent(event, text, 1, "analytics");
            // The length is passed along with the pointer, so the copy does not have to search for
            // the terminator. The item's size is read before Release, after which this code no
            // longer has a claim on it.
            EventItem* item = EventItem::Create(std::string(text.c_str(), text.size()), 0, kEventItemPlain);
            bytes += item->text.size();
            item->Release();
        },
        [&] { return now; });
    for (auto _ : state)
    {
        UserCustomEvent event("level_complete");
        // A fixed time keeps the text the same in every iteration; the baseline writes this same
        // number under "ts".
        event.SetTimestamp(1700000000000ull);
        event.AddString("level_name", "Forest 12");
        event.AddInt32("score", 48210);
        event.AddDouble("seconds", 73.25);
        event.AddBool("perfect", true);
        event.AddUInt64("seed", 9876543210123ull);
        benchmark::DoNotOptimize(limits.SendCustomEvent(&event, kCustomEventSent));
    }
    benchmark::DoNotOptimize(bytes);
}

// Writes the event's JSON by direct writer calls, with no event object and no limit check, then
// builds the same kind of queue item. The difference from the engine's time is therefore the cost
// of the event, its checks and its serializer.
void CustomEvent5RapidJsonText(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Buffer and writer are made anew in each iteration, so their allocations are timed just
        // as the making of the event is on the engine's side.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("type");
        writer.String("analytics.custom.v1");
        writer.Key("msg");
        writer.StartObject();
        writer.Key("ts");
        writer.Uint64(1700000000000ull);
        writer.Key("name");
        writer.String("level_complete");
        writer.Key("custom_params");
        writer.StartObject();
        writer.Key("level_name");
        writer.String("Forest 12");
        writer.Key("score");
        writer.Int(48210);
        writer.Key("seconds");
        writer.Double(73.25);
        writer.Key("perfect");
        writer.Bool(true);
        writer.Key("seed");
        writer.Uint64(9876543210123ull);
        // The three ends close "custom_params", "msg" and the root object, in that order; the text
        // is complete only after the last one.
        writer.EndObject();
        writer.EndObject();
        writer.EndObject();
        EventItem* item =
            EventItem::Create(std::string(buffer.GetString(), buffer.GetSize()), 0, kEventItemPlain);
        bytes += item->text.size();
        item->Release();
    }
    benchmark::DoNotOptimize(bytes);
}

// About 4 KB: both sections filled, many custom limits, and other sections beside them.
std::string ConfigDocument()
{
    // Builds 24 named limits with a comma before each but the first. Their hourly caps run from 50
    // for event_0 to 73 for event_23, so the entries are not all alike.
    std::string limits;
    for (int i = 0; i < 24; ++i)
        limits += std::string(i > 0 ? "," : "") + "\"event_" + std::to_string(i) +
                  "\":{\"enabled\":true,\"limits\":100,\"max_event_per_hour\":" + std::to_string(50 + i) +
                  ",\"max_num_of_items\":10,\"max_total_items_size\":500}";
    // The braces are balanced by hand across the pieces: the three after `limits` close
    // "custom_limits", "events" and "analytics", and then "prefs" is left open for the loop below.
    std::string text =
        "{\"connect\":{\"enabled\":true,\"limit_user_tracking\":false,\"config_end_point\":"
        "\"https://config.example.invalid\",\"events_end_point\":\"https://events.example.invalid/v1/"
        "events\","
        "\"events_new_end_point\":\"https://events2.example.invalid/v1/events\",\"protocol_version\":2,"
        "\"app_running_timeout_in_sec\":[60,120,120,300,600,900],\"session\":{\"resume_timeout_in_sec\":1800,"
        "\"dispatch_retry_in_sec\":[1,2,30,60,120,300],\"grouping\":{\"max_num_in_queue\":300,"
        "\"max_num_in_group\":30,\"min_wait_num_in_group\":1,\"max_timeout_in_sec\":300,"
        "\"archived_session_expiry_time_in_sec\":2592000,\"max_continuous_request\":20,"
        "\"max_continuous_request_timeout_in_sec\":60}}},\"analytics\":{\"enabled\":true,\"events\":{"
        "\"custom_event\":{\"enabled\":true,\"limits\":100,\"max_event_per_hour\":100,\"max_num_of_items\":"
        "10,"
        "\"max_total_items_size\":500},\"custom_limits\":{" +
        limits + "}}},\"prefs\":{";
    // These 20 strings belong to neither record; they are there so a reader also has to get past
    // content it does not keep.
    for (int i = 0; i < 20; ++i)
        text += std::string(i > 0 ? "," : "") + "\"key_" + std::to_string(i) + "\":\"value number " +
                std::to_string(i) + "\"";
    // The first brace closes "prefs", the last two close "performance" and the whole document.
    return text + "},\"performance\":{\"enabled\":true}}";
}

void RemoteConfigReadEngine(benchmark::State& state)
{
    const std::string text = ConfigDocument();
    // Reports the document's real size beside the times, so a change in ConfigDocument shows up in
    // the results.
    state.counters["bytes"] = double(text.size());
    for (auto _ : state)
    {
        // Fresh records in each iteration keep the custom limits map empty at the start; a reused
        // map would already hold all 24 names and skip the insertions.
        ConfigValue connect;
        AnalyticsConfigValue analytics;
        benchmark::DoNotOptimize(ReadConfigDocument(text.data(), text.size(), &connect, &analytics));
        benchmark::DoNotOptimize(analytics.events.customLimits.size());
    }
}

// Returns `current` when the member is missing or is not an unsigned 32-bit number, so -1, 1.5 or
// "50" leave the caller's default in place while 50 replaces it. `object` must be a JSON object,
// as FindMember requires.
uint32_t U32(const rapidjson::Value& object, const char* key, uint32_t current)
{
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsUint() ? it->value.GetUint() : current;
}

// Accepts only JSON true or false; a number such as 1 counts as a wrong type and keeps `current`.
bool Bool(const rapidjson::Value& object, const char* key, bool current)
{
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsBool() ? it->value.GetBool() : current;
}

// Passes each field's present value as the fallback, so a partial object changes just the members
// it names.
void ReadLimit(const rapidjson::Value& object, LimitEventConfig& c)
{
    c.enabled = Bool(object, "enabled", c.enabled);
    c.limits = U32(object, "limits", c.limits);
    c.maxEventPerHour = U32(object, "max_event_per_hour", c.maxEventPerHour);
    c.maxNumOfItems = U32(object, "max_num_of_items", c.maxNumOfItems);
    c.maxTotalItemsSize = U32(object, "max_total_items_size", c.maxTotalItemsSize);
}

// Replaces the list only if at least one usable number was found. Zeros and non-integers are
// dropped and duplicates stay: [60,0,120,120] gives 60, 120, 120, while [0] or a missing member
// leaves the old list.
void ReadList(const rapidjson::Value& object, const char* key, std::vector<int32_t>& list)
{
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsArray())
        return;
    std::vector<int32_t> kept;
    // The bound of 20 applies to the elements looked at, not to those kept, so skipped ones use it
    // up too.
    for (rapidjson::SizeType i = 0; i < it->value.Size() && i < 20; ++i)
        if (it->value[i].IsInt() && it->value[i].GetInt() != 0)
            kept.push_back(it->value[i].GetInt());
    if (!kept.empty())
        list = std::move(kept);
}

// Unlike the number readers, this has no fallback: a missing or non-string member gives an empty
// string, which then overwrites the record's default.
std::string Text(const rapidjson::Value& object, const char* key)
{
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

void RemoteConfigReadRapidJsonDom(benchmark::State& state)
{
    const std::string text = ConfigDocument();
    for (auto _ : state)
    {
        ConfigValue connect;
        AnalyticsConfigValue analytics;
        // Declared inside the loop so that building and freeing the tree are part of the time. The
        // references `c`, `s`, `g`, `a` and `e` point into it and end with the iteration.
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        const rapidjson::Value& c = document["connect"];
        connect.enabled = Bool(c, "enabled", connect.enabled);
        connect.limitUserTracking = Bool(c, "limit_user_tracking", connect.limitUserTracking);
        connect.configEndPoint = Text(c, "config_end_point").c_str();
        connect.eventsEndPoint = Text(c, "events_end_point").c_str();
        connect.eventsNewEndPoint = Text(c, "events_new_end_point").c_str();
        // The fallback here is a literal, not the record's own value, and so is the 1800 for the
        // resume timeout below. The document holds both members, so neither fallback is used in
        // this run.
        connect.protocolVersion = int32_t(U32(c, "protocol_version", 0));
        ReadList(c, "app_running_timeout_in_sec", connect.appRunningTimeoutInSec);
        const rapidjson::Value& s = c["session"];
        connect.session.resumeTimeoutInSec = int32_t(U32(s, "resume_timeout_in_sec", 1800));
        ReadList(s, "dispatch_retry_in_sec", connect.session.dispatchRetryInSec);
        const rapidjson::Value& g = s["grouping"];
        GroupingConfig& grouping = connect.session.grouping;
        grouping.maxNumInQueue = U32(g, "max_num_in_queue", grouping.maxNumInQueue);
        grouping.maxNumInGroup = U32(g, "max_num_in_group", grouping.maxNumInGroup);
        grouping.minWaitNumInGroup = U32(g, "min_wait_num_in_group", grouping.minWaitNumInGroup);
        grouping.maxTimeoutInSec = U32(g, "max_timeout_in_sec", grouping.maxTimeoutInSec);
        grouping.archivedSessionExpiryTimeInSec =
            U32(g, "archived_session_expiry_time_in_sec", grouping.archivedSessionExpiryTimeInSec);
        grouping.maxContinuousRequest = U32(g, "max_continuous_request", grouping.maxContinuousRequest);
        grouping.maxContinuousRequestTimeoutInSec =
            U32(g, "max_continuous_request_timeout_in_sec", grouping.maxContinuousRequestTimeoutInSec);
        const rapidjson::Value& a = document["analytics"];
        analytics.enabled = Bool(a, "enabled", analytics.enabled);
        const rapidjson::Value& e = a["events"];
        ReadLimit(e["custom_event"], analytics.events.customEvent);
        for (auto it = e["custom_limits"].MemberBegin(); it != e["custom_limits"].MemberEnd(); ++it)
        {
            // A new record for each entry, so a member missing in one limit takes the default and
            // not the value of the entry before it.
            LimitEventConfig limit;
            ReadLimit(it->value, limit);
            analytics.events.customLimits[it->name.GetString()] = limit;
        }
        benchmark::DoNotOptimize(analytics.events.customLimits.size());
        benchmark::DoNotOptimize(connect.session.grouping.maxNumInQueue);
    }
}
} // namespace

// One frame's statistics: the engine's AddFrame against the same smoothing, counts, Welford step
// and one-second window in a plain struct, over the same 4096 frame times.
constexpr int kFrameTimeCount = 4096;

// Produces the same pseudo-random times in every run, from 0.012 to about 0.022 s, so frames fall
// on both sides of 1/60 s.
std::vector<float> FrameTimes()
{
    std::vector<float> times(kFrameTimeCount);
    uint32_t state = 12345u;
    for (float& dt : times)
    {
        // The unsigned product wraps modulo 2^32 by design. The first step gives 87628868; its top
        // 24 bits are 342300, which is 0.0204 of the range and makes a frame of about 0.0122 s. A
        // float holds 24 bits exactly.
        state = state * 1664525u + 1013904223u;
        dt = 0.012f + float(state >> 8) / float(1u << 24) * 0.010f;
    }
    return times;
}

void PerfAddFrameEngine(benchmark::State& state)
{
    const std::vector<float> times = FrameTimes();
    PerformanceFrameStats stats;
    size_t next = 0;
    for (auto _ : state)
    {
        stats.AddFrame(times[next], 60, 120, 40);
        // The mask wraps the index without a division and works only because the count is a power
        // of two: 4095 + 1 = 4096, and 4096 & 4095 = 0.
        next = (next + 1) & (kFrameTimeCount - 1);
    }
    benchmark::DoNotOptimize(stats.m2);
}

struct PlainFrameStats
{
    // The minimum starts near the largest float so that the first frame replaces it; the maximum
    // can start at 0 because frame times are positive.
    float drawCalls = 0, batches = 0, time = 0, mean = 0, m2 = 0, minimum = 3.4e38f, maximum = 0, window = 0;
    int32_t frames = 0, longFrames = 0, windowFrames = 0;
    // Ascending, exclusive upper edges of the frame count buckets. The last entry is the largest
    // int32, which is what ends the bucket search for any count that can occur.
    int32_t bounds[25] = {0,  5,  10, 15,  20,  25,  30,  35,  40,  45,  50,  55,        60,
                          70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 2147483647};
    int32_t counts[25] = {};
};

void PerfAddFramePlainWelford(benchmark::State& state)
{
    const std::vector<float> times = FrameTimes();
    PlainFrameStats s;
    size_t next = 0;
    for (auto _ : state)
    {
        const float dt = times[next];
        next = (next + 1) & (kFrameTimeCount - 1);
        s.time += dt;
        // Keeps nine tenths of the old value and adds a tenth of the new: from 0 the draw calls go
        // to 12, then 22.8, and approach 120.
        s.drawCalls = s.drawCalls * 0.9f + 120.0f * (1.0f - 0.9f);
        s.batches = s.batches * 0.9f + 40.0f * (1.0f - 0.9f);
        ++s.frames;
        if (double(dt) > 1.0 / 60.0)
            ++s.longFrames;
        s.minimum = dt < s.minimum ? dt : s.minimum;
        s.maximum = dt > s.maximum ? dt : s.maximum;
        // The deviation is taken before the mean moves and multiplied by the one after it. For
        // 0.012 then 0.020: d = 0.008, mean = 0.016, m2 grows by 0.008 * 0.004 = 0.000032. The
        // frame count must already be raised, or the first division would be by zero.
        const float d = dt - s.mean;
        s.mean += d / float(s.frames);
        s.m2 += d * (dt - s.mean);
        // Holds the number of frames before this one, so the frame that crosses the second is left
        // out of that second's count.
        const int32_t before = s.windowFrames++;
        s.window += dt;
        if (s.window >= 1.0f)
        {
            int i = 0;
            // Finds the first edge above the count: 58 frames stop at edge 60, index 12. Since the
            // first edge is 0, the index is at least 1.
            while (s.bounds[i] <= before)
                ++i;
            ++s.counts[i];
            // Carries the part beyond the full second into the next window, so 1.005 s leaves
            // 0.005 s and the windows do not drift.
            s.window = float(std::fmod(double(s.window), 1.0));
            s.windowFrames = 0;
        }
    }
    benchmark::DoNotOptimize(s.m2);
}

BENCHMARK(CustomEvent5Engine)->Name("CustomEvent5/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(CustomEvent5RapidJsonText)->Name("CustomEvent5/RapidJsonText")->Unit(benchmark::kMicrosecond);
BENCHMARK(RemoteConfigReadEngine)->Name("RemoteConfigRead/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(RemoteConfigReadRapidJsonDom)->Name("RemoteConfigRead/RapidJsonDom")->Unit(benchmark::kMicrosecond);

// No unit is set here, so these report in the library's default nanoseconds, which suits a step
// this short.
BENCHMARK(PerfAddFrameEngine)->Name("PerfAddFrame/Engine");
BENCHMARK(PerfAddFramePlainWelford)->Name("PerfAddFrame/PlainWelford");

BENCHMARK_MAIN();
