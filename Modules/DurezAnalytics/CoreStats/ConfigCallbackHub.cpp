/*
 * Manages the hub's counted lifetime and hands a configuration text to its listeners.
 * DispatchConfigText hashes the text, parses it when the hash is new, tells the readers of the
 * top-level keys present, and then tells the refresh list in either case. ClearLastContentHash
 * resets the kept hash that this comparison rests on.
 */
#include "Modules/DurezAnalytics/CoreStats/ConfigCallbackHub.h"

#include "Modules/DurezAnalytics/RemoteSettings/ConfigValue.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace RazezAraruz::Analytics
{
ConfigCallbackHub* ConfigCallbackHub::Create()
{
    return NEW_WITH_LABEL(ConfigCallbackHub, kMemDefault)();
}

void ConfigCallbackHub::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this caller held the last
    // reference.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemDefault);
}

bool ConfigCallbackHub::DispatchConfigText(const std::string& text, bool success, bool haveFetchResult,
                                           int32_t lastFetchCode)
{
    bool changed = false;
    if (success)
    {
        uint64_t hash[2] = {0, 0};
        SpookyHashV2Hash128(text.data(), text.size(), &hash[0], &hash[1]);
        if (hash[0] != m_LastHash[0] || hash[1] != m_LastHash[1])
        {
            changed = true;
            m_LastHash[0] = hash[0];
            m_LastHash[1] = hash[1];
            if (JSONNestingDepth(text.data(), text.size(), kConfigNestingLimit) > kConfigNestingLimit)
                ErrorString("The remote configuration is nested too deeply; it is ignored.");
            else
            {
                JSONRead reader(text.data(), text.size(), 0);
                const JSONValue* root = reader.GetCurrentNode();
                if (reader.GetParseResult().code == 0 && root != nullptr && root->IsObject())
                    for (auto& [key, list] : m_Sections)
                        if (root->HasMember(key.c_str()))
                        {
                            list.Tell(key.c_str(), reader, haveFetchResult);
                            // A reader may have moved the cursor into its section; the next key's
                            // readers must start at the root.
                            reader.SetCurrentNode(root);
                        }
            }
        }
    }
    // Also told after a failed read, then with changed false.
    m_Refresh.Tell(haveFetchResult, changed, lastFetchCode);
    return changed;
}
} // namespace RazezAraruz::Analytics
