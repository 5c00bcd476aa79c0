#pragma once
// Transfer helpers of the shader and material records: ordered maps stored as "map" (an array of
// "pair"s, no pad after; on reading, a key already present keeps its first value) and property names
// stored as their texts (registered on reading; the uninitialised name is stored as "").

#include <map>
#include <utility>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedNameIndexMap.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

template <class TransferFunction, class Key, class Value, class Less>
void TransferMapAsPairs(TransferFunction& transfer, std::map<Key, Value, Less>& map, const char* name)
{
    dynamic_array<std::pair<Key, Value>> entries(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        entries.reserve(map.size());
        for (const auto& entry : map)
            entries.push_back(std::pair<Key, Value>(entry.first, entry.second));
    }
    transfer.TransferWithTypeString(entries, name, CommonString::kMap);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            map.clear();
        for (auto& entry : entries)
            map.emplace(std::move(entry.first), std::move(entry.second));
    }
}

// The same stored form for a name table kept as a sorted array.
template <class TransferFunction>
void TransferMapAsPairs(TransferFunction& transfer, SerializedNameIndexMap& map, const char* name)
{
    dynamic_array<SerializedNameIndexMap::value_type> entries(kMemShader);
    if constexpr (!TransferFunction::IsReading())
        entries = map.Entries();
    transfer.TransferWithTypeString(entries, name, CommonString::kMap);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        map.AssignStored(entries);
}

template <class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& name, const char* fieldName)
{
    core::string text(kMemTempAlloc);
    if (name.IsValid())
        text = FastPropertyNameGetName(name);
    transfer.Transfer(text, fieldName);
    if constexpr (TransferFunction::IsReading())
        name.index = FastPropertyNameFromString(text.c_str());
}
