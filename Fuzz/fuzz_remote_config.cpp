// Feeds arbitrary bytes as a remote configuration document to the section readers the connect
// client registers ("connect" and "analytics", each under its key, and its "prefs" store through the
// configuration hub) and to the persistent values' text reader. The promises: the running-report and retry
// lists are never empty, hold at most 20 entries and no zero; reading the same document again over what it
// gave changes nothing (every map is emptied before it is filled, every list replaced whole); the values'
// text written after a read reads back to the same text; the "prefs" store holds no more entries than its
// object has members and a second delivery of the document gives the same keys and types. Any crash,
// sanitizer report, hang, unbounded allocation or broken promise is a finding.
//
// REMOTE_CONFIG_SEED_DIR=DIR writes the seed corpus into DIR and exits: documents with every
// section filled, both limit-map forms, string and number forms of the switches, and a values text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"
#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"
#include "Modules/DurezAnalytics/RemoteSettings/PersistentValues.h"
#include "Modules/DurezAnalytics/RemoteSettings/RemoteSettings.h"
#include "Runtime/Logging/LogSystem.h"

using namespace RazezAraruz::Analytics;

namespace
{
void RequireList(const std::vector<int32_t>& list)
{
    FuzzRequire(!list.empty() && list.size() <= kConfigListEntryLimit);
    for (int32_t value : list)
        FuzzRequire(value != 0);
}

void WriteSeeds(const char* folder)
{
    const char* seeds[] = {
        ("{\"connect\":{\"enabled\":true,\"limit_user_tracking\":\"true\",\"config_end_point\":\"http://"
         "127.0.0.1/c\","
         "\"events_end_point\":\"http://127.0.0.1/e\",\"events_new_end_point\":\"http://127.0.0.1/n\","
         "\"protocol_version\":2,\"app_running_timeout_in_sec\":[0,45,60],\"session\":{\"resume_timeout_in_"
         "sec\":"
         "\"90\",\"dispatch_retry_in_sec\":[1,2],\"grouping\":{\"max_num_in_queue\":10,\"max_num_in_group\":"
         "5,"
         "\"min_wait_num_in_group\":1,\"max_timeout_in_sec\":30,\"archived_session_expiry_time_in_sec\":60,"
         "\"max_continuous_request\":3,\"max_continuous_request_timeout_in_sec\":9}},\"events\":{\"limits\":"
         "{\"a\":{\"limits\":5}}}},\"analytics\":{\"enabled\":1,\"events\":{\"custom_event\":{\"enabled\":"
         "true,"
         "\"limits\":100,\"max_event_per_hour\":100,\"max_num_of_items\":10,\"max_total_items_size\":500},"
         "\"custom_limits\":[{\"first\":7,\"second\":{\"max_event_per_hour\":5}},{\"first\":\"b\",\"second\":"
         "{}}],"
         "\"limits\":null}},\"prefs\":{\"k\":1},\"performance\":{\"enabled\":false}}"),
        "{\"connect\":[],\"analytics\":{\"events\":{\"custom_limits\":\"x\"}}}",
        ("{\"config_etag\":\"e\",\"app_info_hash\":5,\"app_installed\":true,\"engine_ver\":\"1\",\"app_ver\":"
         "\"2\","
         "\"custom_event_time\":9,\"custom_event_count\":3}"),
    };
    int index = 0;
    for (const char* seed : seeds)
    {
        const std::string path = std::string(folder) + "/seed" + std::to_string(index++);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(seed, 1, std::strlen(seed), file) != std::strlen(seed))
            std::exit(1);
        std::fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    FuzzWriteSeedsIfAsked("REMOTE_CONFIG_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    ConfigValue connect;
    AnalyticsConfigValue analytics;
    if (ReadConfigDocument(text, size, &connect, &analytics))
    {
        RequireList(connect.appRunningTimeoutInSec);
        RequireList(connect.session.dispatchRetryInSec);
        const ConfigValue firstConnect = connect;
        const AnalyticsConfigValue firstAnalytics = analytics;
        FuzzRequire(ReadConfigDocument(text, size, &connect, &analytics));
        FuzzRequire(connect == firstConnect);
        FuzzRequire(analytics == firstAnalytics);
    }
    // The "prefs" store (updates only, no callback: nothing is posted) and the performance
    // reporting's switch, delivered twice.
    ConfigCallbackHub* hub = ConfigCallbackHub::Create();
    RemoteSettings* prefs = RemoteSettings::Create("prefs", nullptr, 1);
    prefs->Subscribe(hub);
    bool performance = true;
    int performanceReads = 0;
    const uint32_t performanceReader = hub->GetSectionCallbacks("performance")
                                           .Add(
                                               [&](const char* key, JSONRead& reader, bool)
                                               {
                                                   (void)ReadPerformanceSection(reader, key, performance);
                                                   ++performanceReads;
                                               });
    const std::string document(text, size);
    hub->DispatchConfigText(document, true, true, 200);
    const bool firstPerformance = performance;
    const int firstReads = performanceReads;
    const std::map<std::string, RemoteSettingValue> first = prefs->GetValues();
    FuzzRequire(first.size() <= size / 4 + 1);
    hub->ClearLastContentHash();
    hub->DispatchConfigText(document, true, false, 200);
    const std::map<std::string, RemoteSettingValue> second = prefs->GetValues();
    FuzzRequire(second.size() == first.size());
    FuzzRequire(performanceReads == 2 * firstReads && firstReads <= 1);
    FuzzRequire(performance == firstPerformance);
    hub->GetSectionCallbacks("performance").Remove(performanceReader);
    for (auto a = first.begin(), b = second.begin(); a != first.end() && b != second.end(); ++a, ++b)
        FuzzRequire(a->first == b->first && a->second.type == b->second.type &&
                    a->second.text == b->second.text);
    RemoteSettings::Destroy(prefs);
    hub->Release();

    PersistentValues values;
    if (ReadValuesText(values, core::string(text, size)))
    {
        const core::string written = WriteValuesText(values);
        PersistentValues again;
        FuzzRequire(ReadValuesText(again, written));
        FuzzRequire(WriteValuesText(again) == written);
    }
    return 0;
}
