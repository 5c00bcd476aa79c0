// CustomBlendsAsset and CustomBlendEntry (see CustomBlendsAsset.h).

#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.h"

#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
// Resolves which blend definition applies between two camera names. FindBlend makes one pass over
// the stored entries, comparing names through SameText: an exact pair returns at once, while
// wildcard entries are remembered as candidates and ranked after the loop. The caller's default
// seeds the weakest candidate, so falling through the ranking still gives a definition.
bool SameText(const scripting::String* a, const scripting::String* b)
{
    // Pointer equality is true here only when both are null, and the length and character reads
    // below are reached only with two strings.
    if (a == nullptr || b == nullptr)
        return a == b;
    const std::int32_t length = scripting::StringLength(a);
    if (length != scripting::StringLength(b))
        return false;
    // The lengths are equal by now, so one byte count fits both buffers: five characters compare
    // ten bytes.
    return std::memcmp(scripting::StringChars(a), scripting::StringChars(b),
                       sizeof(char16_t) * static_cast<std::size_t>(length)) == 0;
}

scripting::String* CustomBlendsAsset::get_AnyCameraLabel()
{
    return scripting::StringNew(kAnyCameraLabel);
}

BlendDefinition CustomBlendsAsset::FindBlend(scripting::String* fromName, scripting::String* toName,
                                             BlendDefinition defaultBlend)
{
    if (m_CustomBlends == nullptr)
        return defaultBlend;
    // These two guard the wildcard branches: without hasTo, an entry from "(any camera)" to an
    // empty name would match a missing target camera.
    const bool hasFrom = scripting::StringLength(fromName) > 0;
    const bool hasTo = scripting::StringLength(toName) > 0;
    BlendDefinition anyToTarget{};
    BlendDefinition sourceToAny{};
    BlendDefinition anyToAny = defaultBlend;
    bool gotAnyToTarget = false;
    bool gotSourceToAny = false;
    const std::size_t count = scripting::ArrayLength(m_CustomBlends);
    const CustomBlendEntry* entries = scripting::ArrayData<CustomBlendEntry>(m_CustomBlends);
    for (std::size_t i = 0; i < count; ++i)
    {
        const CustomBlendEntry& entry = entries[i];
        // Tested before the wildcards and returned immediately, so an exact pair wins even when
        // wildcard entries stand earlier in the array.
        if (SameText(entry.m_From, fromName) && SameText(entry.m_To, toName))
            return entry.m_Blend;
        const bool fromAny = scripting::StringEqualsUtf8(entry.m_From, kAnyCameraLabel);
        const bool toAny = scripting::StringEqualsUtf8(entry.m_To, kAnyCameraLabel);
        if (fromAny)
        {
            if (hasTo && SameText(entry.m_To, toName))
            {
                // Overwritten by each later match, so the last such entry counts.
                anyToTarget = entry.m_Blend;
                gotAnyToTarget = true;
            }
            else if (toAny)
            {
                anyToAny = entry.m_Blend;
            }
        }
        else if (toAny && hasFrom && SameText(entry.m_From, fromName))
        {
            sourceToAny = entry.m_Blend;
            gotSourceToAny = true;
        }
    }
    // Target beats source whatever the array order: for A to B, with both ("A", any) and (any,
    // "B") stored, the second is returned.
    if (gotAnyToTarget)
        return anyToTarget;
    if (gotSourceToAny)
        return sourceToAny;
    return anyToAny;
}

#define SCRIPTING_MEMBERS_DEFINE CustomBlendEntry
#include "Managed/Vevazuraduz/Core/CustomBlendEntry.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CustomBlendsAsset
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::CustomBlendEntry, Vevazuraduz::kVevazuraduzNamespace, "CustomBlendEntry",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside behaviours and assets: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/CustomBlendEntry.members.inc"
}

SCRIPTING_CLASS(Vevazuraduz::CustomBlendsAsset, Vevazuraduz::kVevazuraduzNamespace, "CustomBlendsAsset",
                Vevazuraduz::kVevazuraduzFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.members.inc"
}
