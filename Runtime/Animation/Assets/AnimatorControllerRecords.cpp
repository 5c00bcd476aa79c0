/*
 * Looks up name texts and behaviour ranges in a controller's stored records.
 */
#include "Runtime/Animation/Assets/AnimatorControllerRecords.h"

const char* StringFromID(const ControllerStringTable& table, uint32_t hash)
{
    const auto found = table.find(hash);
    // The pointer belongs to the table entry and lasts only while that entry is unchanged.
    return found != table.end() ? found->second.c_str() : "";
}

void StateMachineBehaviourVectorDescription::Clear()
{
    m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourIndices.clear();
}

// The first matching key decides. The bounds sum is 64-bit: start 4294967295 plus count 2 would
// wrap to 1 in 32 bits. On false, range is left untouched.
bool StateMachineBehaviourVectorDescription::FindRange(uint32_t stateID, int32_t layerIndex,
                                                       StateRange& range) const
{
    for (const auto& [key, value] : m_StateMachineBehaviourRanges)
    {
        if (key.m_StateID != stateID || key.m_LayerIndex != layerIndex)
            continue;
        // A range read from a file must stay inside the index list.
        if (uint64_t(value.m_StartIndex) + value.m_Count > m_StateMachineBehaviourIndices.size())
            return false;
        range = value;
        return true;
    }
    return false;
}
