/*
 * Keeps the table of shader names in step with its reverse look-up. Reading fills the
 * shader-to-name map and rebuilds the multimap at once; writing stores the map alone. An insert
 * touches just the map, so NameToObjectMapRebuild must run before NameToObjectMapEqualRange can
 * find the new name.
 */
#include "Runtime/Shaders/ShaderNameRegistry.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Shaders/SerializedTransferHelpers.h"
#include "Runtime/Shaders/Shader.h"

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        // A checked read that finds no stored "m_ObjectToName" keeps the registry (rebuilt all the
        // same); a stored one replaces it, an empty one included.
        ObjectToName read;
        TransferMapAsPairs(transfer, read, "m_ObjectToName");
        bool stored = true;
        if constexpr (TransferFunction::IsTypeCheckedRead())
            stored = transfer.LastFieldClosed();
        if (stored)
            m_ObjectToName.swap(read);
        NameToObjectMapRebuild(*this);
    }
    else
        TransferMapAsPairs(transfer, m_ObjectToName, "m_ObjectToName");
}

INSTANTIATE_TRANSFER(NameToObjectMap)

void NameToObjectMapRebuild(NameToObjectMap& registry)
{
    registry.m_NameToObject.clear();
    // Shaders 10 and 14, both named "A", are visited in that order, so the range for "A" gives 10
    // first.
    for (const auto& entry : registry.m_ObjectToName)
        registry.m_NameToObject.emplace(entry.second, entry.first); // after equal names
}

bool NameToObjectMapInsert(NameToObjectMap& registry, PPtr<Shader> shader, const core::string& name)
{
    return registry.m_ObjectToName.emplace(shader, name).second;
}

NameToObjectMap::Range NameToObjectMapEqualRange(const NameToObjectMap& registry, const core::string& name)
{
    // An unknown name gives an empty range. The iterators point into the multimap, so the next
    // rebuild or destroy invalidates them.
    return registry.GetNameToObject().equal_range(name);
}

void NameToObjectMapDestroy(NameToObjectMap& registry)
{
    registry.m_NameToObject.clear();
    registry.m_ObjectToName.clear();
}
