/*
 * Turns the connect client's saved facts into JSON text and back, and chooses where that text
 * lives. SaveValues builds the text through WriteValuesText and hands it to the preference or the
 * file handler; LoadValues fetches it and passes it to ReadValuesText. The field methods are
 * virtual, so a PersistentValues passed as its base also carries the custom-event fields. Saving
 * and loading must be given the same havePersistentDataPath, or the load looks in the other store.
 */
#include "Modules/DurezAnalytics/RemoteSettings/PersistentValues.h"

#include <string>

#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"

namespace RazezAraruz::Analytics
{
void BasePersistentValues::ResetValues()
{
    configEtag.clear();
    appInfoHash = 0;
    appInstalled = false;
}

// The keys must match those in WriteValues letter for letter, since a key not found leaves its
// field as it was.
void BasePersistentValues::ReadValues(JSONRead& reader)
{
    reader.Transfer(configEtag, "config_etag");
    reader.Transfer(appInfoHash, "app_info_hash");
    reader.Transfer(appInstalled, "app_installed");
    reader.Transfer(engineVersion, "engine_ver");
    reader.Transfer(appVersion, "app_ver");
}

void BasePersistentValues::WriteValues(JSONWrite& writer)
{
    writer.Transfer(configEtag, "config_etag");
    writer.Transfer(appInfoHash, "app_info_hash");
    writer.Transfer(appInstalled, "app_installed");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(appVersion, "app_ver");
}

void PersistentValues::ResetValues()
{
    BasePersistentValues::ResetValues();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::ReadValues(JSONRead& reader)
{
    BasePersistentValues::ReadValues(reader);
    reader.Transfer(customEventTime, "custom_event_time");
    reader.Transfer(customEventCount, "custom_event_count");
}

void PersistentValues::WriteValues(JSONWrite& writer)
{
    BasePersistentValues::WriteValues(writer);
    writer.Transfer(customEventTime, "custom_event_time");
    writer.Transfer(customEventCount, "custom_event_count");
}

bool ReadValuesText(BasePersistentValues& values, const core::string& text)
{
    if (text.empty())
        return false;
    JSONRead reader(text.c_str(), text.size(), 0);
    // Both checks come before ReadValues touches a field, which keeps the values whole on failure.
    // The text [1] has an array as its root and gives false; {} gives true and changes nothing.
    if (reader.GetParseResult().code != 0 || !reader.IsRootObject())
        return false;
    values.ReadValues(reader);
    return true;
}

core::string WriteValuesText(BasePersistentValues& values)
{
    JSONWrite writer;
    values.WriteValues(writer);
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    return text;
}

bool SaveValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* handler,
                bool havePersistentDataPath)
{
    const core::string text = WriteValuesText(values);
    if (!havePersistentDataPath)
        return PlayerPrefsSetString(core::string(kPersistentValuesPreference), text);
    // The null test comes first, so a missing handler ends in false before any call on it.
    return handler != nullptr && handler->WriteFile(kPersistentValuesFileName, text.c_str(), text.size());
}

bool LoadValues(BasePersistentValues& values, CloudWebService::CloudServiceHandler* handler,
                bool havePersistentDataPath)
{
    if (!havePersistentDataPath)
    {
        const core::string text =
            PlayerPrefsGetString(core::string(kPersistentValuesPreference), core::string());
        return !text.empty() && ReadValuesText(values, text);
    }
    std::string text;
    if (handler == nullptr || !handler->ReadFile(kPersistentValuesFileName, text))
        return false;
    // The size goes with the pointer so the copy does not stop at a zero byte.
    return ReadValuesText(values, core::string(text.c_str(), text.size()));
}
} // namespace RazezAraruz::Analytics
