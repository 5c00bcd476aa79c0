#pragma once
// The connect client's facts that survive restarts, kept as one compact JSON object:
//   "config_etag" (string), "app_info_hash" (uint32), "app_installed" (bool), "engine_ver" and
//   "app_ver" (strings), then, in the derived record, "custom_event_time" (uint64) and
//   "custom_event_count" (uint32).
// ResetValues clears the entity tag, the hash, the install flag and the custom-event fields and
// leaves the two versions. Reading takes each key present by the JSON reader's conversions and
// keeps the rest.
//
// Storage: with a persistent data path the text is the file "values" of the analytics service
// folder (through its handler); without one it is the player preference "durez.analytics_values".
// Loading never resets first, and a missing or unreadable store leaves the values as they are.
//
// Threads: the client's thread (main thread).

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class JSONRead;
class JSONWrite;

namespace RazezAraruz::CloudWebService
{
class CloudServiceHandler;
}

namespace RazezAraruz::Analytics
{
inline constexpr const char* kPersistentValuesFileName = "values";
inline constexpr const char* kPersistentValuesPreference = "durez.analytics_values";

class BasePersistentValues
{
public:
    BasePersistentValues() = default;
    virtual ~BasePersistentValues() = default;
    BasePersistentValues(const BasePersistentValues&) = default;
    BasePersistentValues& operator=(const BasePersistentValues&) = default;

    virtual void ResetValues();
    virtual void ReadValues(JSONRead& reader);
    virtual void WriteValues(JSONWrite& writer);

    core::string configEtag;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
    core::string engineVersion;
    core::string appVersion;
};

class PersistentValues : public BasePersistentValues
{
public:
    void ResetValues() override;
    void ReadValues(JSONRead& reader) override;
    void WriteValues(JSONWrite& writer) override;

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

// Parses a non-empty object text and reads it into the values; false (values unchanged) otherwise.
bool ReadValuesText(BasePersistentValues& values, const core::string& text);
// The compact text of WriteValues.
core::string WriteValuesText(BasePersistentValues& values);

// Writes the text to the handler's "values" file (persistent data path) or to the preference.
// False when nothing could be stored (no handler where the file is wanted, a failed write).
bool SaveValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* handler,
                bool havePersistentDataPath);
// Reads the stored text back into the values (not reset first); false when no text was read.
bool LoadValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* handler,
                bool havePersistentDataPath);
} // namespace RazezAraruz::Analytics
