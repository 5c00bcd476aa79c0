#pragma once
// The stored records of an animator controller beside its constant: the table of strings that turns the
// name hashes inside the constant back into text ("m_TOS"), and the description of which state-machine
// behaviours belong to which state of which layer.
//
// Threads: transferred by the thread that loads or writes the controller.

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Hash to text, in ascending hash order.
using ControllerStringTable = std::map<uint32_t, core::string>;

// The text stored under hash, or the empty string.
const char* StringFromID(const ControllerStringTable& table, uint32_t hash);

// The table as the "map" named name: written in ascending hash order; a read empties the table and
// inserts the stored pairs in order, the first text of a hash kept.
template <class TransferFunction>
void TransferStringTable(TransferFunction& transfer, ControllerStringTable& table, const char* name)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // no references
    else
    {
        dynamic_array<std::pair<uint32_t, core::string>> entries(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            entries.reserve(table.size());
            for (const auto& entry : table)
                entries.push_back(entry);
        }
        transfer.TransferWithTypeString(entries, name, CommonString::kMap);
        if constexpr (TransferFunction::IsReading())
        {
            table.clear();
            for (const auto& entry : entries)
                table.insert(entry); // keeps an earlier text of the same hash
        }
    }
}

// A state of a layer: the state's identifier hash and the layer's index.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

// A slice of the behaviour index list.
struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// The behaviours of state S on layer L: the range stored under (S, L) selects entries of the index list,
// whose values are positions in the controller's behaviour list. The ranges keep their stored order.
struct StateMachineBehaviourVectorDescription
{
    dynamic_array<std::pair<StateKey, StateRange>> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices;

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }

    // Empties both lists and frees their storage.
    void Clear();
    // The range of the state on the layer; false when it has none or the range passes the index list.
    bool FindRange(uint32_t stateID, int32_t layerIndex, StateRange& range) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return; // no references
        else
        {
            transfer.TransferWithTypeString(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges",
                                            CommonString::kMap);
            transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
            transfer.Align();
        }
    }
};
