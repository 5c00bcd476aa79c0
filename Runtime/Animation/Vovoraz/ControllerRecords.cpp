/*
 * Builds, fills and releases the records an animator controller works with at run time, taking
 * their sizes from its constant, and also looks up values and states by identifier and packs or
 * measures memory records as blobs. A Create function makes the record first and its arrays next;
 * if an allocation is refused, it releases what it has made so far and returns null. The Destroy
 * functions walk arrays by the counts stored in the records, so a count belongs in a record only
 * once its array exists. A record must go back to the allocator that made it.
 */
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

namespace
{

// Value-initialises the record, which lets the Destroy functions run on one that is only partly
// filled. The block comes from the given allocator, so it is released with Free and not with
// delete.
template <class T>
T* NewRecord(memory::RuntimeBaseAllocator& allocator)
{
    // Blocks are aligned to at least 4 bytes: a type of alignment 1 is requested at 4, while one
    // of alignment 8 keeps 8.
    void* block = allocator.Allocate(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
    return block != nullptr ? new (block) T() : nullptr;
}

// count value-initialised elements in out, null for 0; false when the allocator refuses them.
template <class T>
bool NewArray(memory::RuntimeBaseAllocator& allocator, uint64_t count, T*& out, bool initialise = true)
{
    // Cleared before anything can fail, so a caller can pass the pointer to Free whatever the
    // result.
    out = nullptr;
    // An empty array is a success with a null pointer. Callers must therefore judge failure by the
    // return value and not by the pointer.
    if (count == 0)
        return true;
    // The second test keeps the byte size below from wrapping. With a 32-bit size_t and 16-byte
    // elements it refuses counts above 268435455.
    if (count > UINT32_MAX || count > SIZE_MAX / sizeof(T))
        return false;
    void* block = allocator.Allocate(size_t(count) * sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
    if (block == nullptr)
        return false;
    T* elements = static_cast<T*>(block);
    // With initialise false the elements hold indeterminate values and must be written before they
    // are read.
    if (initialise)
        for (uint64_t i = 0; i < count; ++i)
            new (elements + i) T();
    out = elements;
    return true;
}

// Gives back the block alone and runs no destructor, so arrays that a record points to have to be
// released before the record itself.
void Free(memory::RuntimeBaseAllocator& allocator, const void* block)
{
    if (block != nullptr)
        allocator.Deallocate(const_cast<void*>(block));
}

// Yields null both for a missing array and for an empty slot, so callers need one test. The index
// is not compared with a count here; the caller must keep it below the array's count.
template <class T>
const T* Element(const OffsetPtr<OffsetPtr<T>>& array, uint32_t index)
{
    return array.IsNull() ? nullptr : array[index].Get();
}

// Bools and triggers are counted together: parameters of types float, bool, trigger and bool give
// 3. A missing constant gives 0.
uint32_t CountBoolValues(const ValueArrayConstant* values)
{
    uint32_t count = 0;
    if (values != nullptr && !values->m_ValueArray.IsNull())
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const uint32_t type = values->m_ValueArray[i].m_Type;
            if (type == kBoolParameterType || type == kTriggerParameterType)
                ++count;
        }
    return count;
}

// The largest node count among the blend trees of state that accept says to count.
template <class Accept>
uint32_t LargestNodeCount(const StateMachineConstant& constant, Accept accept)
{
    // Stays 0 when there are no states, no trees or none accepted, which makes the arrays sized
    // from it empty.
    uint32_t largest = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant* state = Element(constant.m_StateConstantArray, s);
        if (state == nullptr)
            continue;
        for (uint32_t t = 0; t < state->m_BlendTreeConstantCount; ++t)
        {
            const BlendTreeConstant* tree = Element(state->m_BlendTreeConstantArray, t);
            // The predicate gets the tree's position within its own state, not a number that is
            // unique across the state machine.
            if (tree != nullptr && accept(*state, t))
                largest = std::max(largest, tree->m_NodeCount);
        }
    }
    return largest;
}

// The argument is the noun that completes the message, such as "input" or "clip set".
void ReportNoMemory(const char* record)
{
    ErrorStringMsg("Animator: no memory for the %s of a controller", record);
}

template <class T>
bool BlobWrite(T& root, dynamic_array<uint8_t>& output, int32_t targetPlatform, bool share)
{
    return PackBlob(root, output, targetPlatform, share);
}

// Runs the record's own Transfer against a transfer that only measures, so the size follows the
// same field order as the record's other transfers and no output buffer is needed.
template <class T>
size_t BlobSize(T& root, bool wideOffsets)
{
    BlobSizeTransfer measure(wideOffsets);
    root.Transfer(measure);
    return measure.GetSize();
}

} // namespace

// --- input ----------------------------------------------------------------------------------------------

ControllerInput* CreateControllerInput(const ControllerConstant& constant,
                                       memory::RuntimeBaseAllocator& allocator)
{
    // If the record itself is refused, the short circuit skips the array, and
    // DestroyControllerInput accepts the null that remains.
    ControllerInput* input = NewRecord<ControllerInput>(allocator);
    if (input == nullptr || !NewArray(allocator, constant.m_LayerCount, input->m_GotoStateInfos))
    {
        ReportNoMemory("input");
        DestroyControllerInput(input, allocator);
        return nullptr;
    }
    input->m_LayerCount = constant.m_LayerCount;
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::RuntimeBaseAllocator& allocator)
{
    if (input == nullptr)
        return;
    Free(allocator, input->m_GotoStateInfos);
    Free(allocator, input);
}

// --- memory ---------------------------------------------------------------------------------------------

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant,
                                             memory::RuntimeBaseAllocator& allocator)
{
    // The weights are the only array here, and a refused NewArray leaves them null, so freeing the
    // record is enough on failure.
    StateMachineMemory* memory = NewRecord<StateMachineMemory>(allocator);
    float* weights = nullptr;
    if (memory == nullptr || !NewArray(allocator, constant.m_SynchronizedLayerCount, weights))
    {
        ReportNoMemory("state machine memory");
        Free(allocator, memory);
        return nullptr;
    }
    memory->m_SynchronizedLayerCount = constant.m_SynchronizedLayerCount;
    memory->m_SynchronizedLayerAutoWeightArray.Set(weights);
    // Evaluation state begins at the constant's default state; the other fields keep their initial
    // values.
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    Free(allocator, memory->m_SynchronizedLayerAutoWeightArray.Get());
    Free(allocator, memory);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant,
                                         memory::RuntimeBaseAllocator& allocator)
{
    ControllerMemory* memory = NewRecord<ControllerMemory>(allocator);
    if (memory == nullptr)
    {
        ReportNoMemory("memory");
        return nullptr;
    }
    // Both arrays stay in local pointers until they exist. If the weights are refused, machines is
    // freed by hand because the record does not refer to it yet.
    OffsetPtr<StateMachineMemory>* machines = nullptr;
    float* weights = nullptr;
    if (!NewArray(allocator, constant.m_StateMachineCount, machines) ||
        !NewArray(allocator, constant.m_LayerCount, weights))
    {
        ReportNoMemory("memory");
        Free(allocator, machines);
        Free(allocator, memory);
        return nullptr;
    }
    // From here on the record owns both arrays, so later failures can go through
    // DestroyControllerMemory. Slots not yet filled are null, which DestroyStateMachineMemory
    // skips: if the second of 3 machines fails, only the first has memory to release.
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    memory->m_StateMachineMemory.Set(machines);
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_LayerWeights.Set(weights);

    // A constant without parameters still gets a value array, built from an empty description, so
    // m_Values is set in every memory this function returns.
    const ValueArrayConstant none;
    const ValueArrayConstant* valuesConstant = constant.m_Values.Get();
    ValueArray* values = CreateValueArray(valuesConstant != nullptr ? *valuesConstant : none, allocator);
    if (values == nullptr)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    // Copies the stored defaults over the fresh values. Without defaults the values stay as
    // CreateValueArray made them.
    if (const ValueArray* defaults = constant.m_DefaultValues.Get())
        ValueArrayCopy(*defaults, *values);
    memory->m_Values.Set(values);

    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant* layer = Element(constant.m_LayerArray, i);
        // A missing layer keeps its place with weight 0, so weight i still belongs to layer i.
        weights[i] = layer != nullptr ? layer->m_DefaultWeight : 0.0f;
    }
    // Stands in for a missing state machine. It has no synchronized layers and default state 0, so
    // its slot gets a small valid memory and the indices of the others do not shift.
    const StateMachineConstant empty;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const StateMachineConstant* machine = Element(constant.m_StateMachineArray, i);
        StateMachineMemory* machineMemory =
            CreateStateMachineMemory(machine != nullptr ? *machine : empty, allocator);
        if (machineMemory == nullptr)
        {
            DestroyControllerMemory(memory, allocator);
            return nullptr;
        }
        machines[i].Set(machineMemory);
    }
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The machine memories go first, since their pointers are lost once the slot array is freed.
    if (OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get())
    {
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            DestroyStateMachineMemory(machines[i].Get(), allocator);
        Free(allocator, machines);
    }
    Free(allocator, memory->m_LayerWeights.Get());
    DestroyValueArray(memory->m_Values.Get(), allocator);
    Free(allocator, memory);
}

// --- workspace ------------------------------------------------------------------------------------------

uint32_t LargestReferencedBlendTreeNodeCount(const StateMachineConstant& constant)
{
    // Counts a tree only if its state's index array names it. With trees of 5 and 9 nodes and
    // indices 0 and -1, the result is 5, because -1 matches neither tree.
    return LargestNodeCount(constant,
                            [](const StateConstant& state, uint32_t tree)
                            {
                                if (state.m_BlendTreeConstantIndexArray.IsNull())
                                    return false;
                                for (uint32_t k = 0; k < state.m_BlendTreeConstantIndexCount; ++k)
                                    if (state.m_BlendTreeConstantIndexArray[k] == int32_t(tree))
                                        return true;
                                return false;
                            });
}

uint32_t LargestOwnBlendTreeNodeCount(const StateMachineConstant& constant)
{
    // Takes in trees that no index names as well, so the 5 and 9 node example gives 9 here. The
    // result is never below the referenced count for the same constant.
    return LargestNodeCount(constant, [](const StateConstant&, uint32_t) { return true; });
}

StateMachineWorkspace* CreateStateMachineWorkspace(memory::RuntimeBaseAllocator& allocator)
{
    StateMachineWorkspace* workspace = NewRecord<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        ReportNoMemory("state machine workspace");
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::RuntimeBaseAllocator& allocator)
{
    Free(allocator, workspace);
}

// The leaf capacity comes from the caller, while the node arrays are sized here from the largest
// tree of the state machine. Each synchronized layer gets its own set of arrays, so layers do not
// share scratch space.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t leafCapacity,
                                             memory::RuntimeBaseAllocator& allocator)
{
    StateMachineOutput* output = NewRecord<StateMachineOutput>(allocator);
    if (output == nullptr || !NewArray(allocator, constant.m_SynchronizedLayerCount, output->m_Blends))
    {
        ReportNoMemory("state machine output");
        Free(allocator, output);
        return nullptr;
    }
    output->m_SynchronizedLayerCount = constant.m_SynchronizedLayerCount;
    output->m_LeafCapacity = leafCapacity;
    const uint32_t nodes = LargestOwnBlendTreeNodeCount(constant);
    for (uint32_t i = 0; i < output->m_SynchronizedLayerCount; ++i)
    {
        SynchronizedLayerBlend& blend = output->m_Blends[i];
        BlendTreeWorkspace& workspace = blend.m_Workspace;
        // The chain stops at the first refusal and leaves the later arrays unallocated. The points
        // are the only array left uninitialised.
        const bool made = NewArray(allocator, leafCapacity, blend.m_Output.m_Leaves) &&
                          NewArray(allocator, nodes, workspace.m_NodeWeights) &&
                          NewArray(allocator, nodes, workspace.m_ChildWeights) &&
                          NewArray(allocator, nodes, workspace.m_FreeformWeights) &&
                          NewArray(allocator, nodes, workspace.m_FreeformPoints, false);
        // Capacity and node count are taken from the arrays that exist, so neither promises room
        // that is missing. The points are the last to be allocated, so when they are present the
        // other node arrays are too.
        blend.m_Output.m_Capacity = blend.m_Output.m_Leaves != nullptr ? leafCapacity : 0;
        workspace.m_NodeCount = workspace.m_FreeformPoints != nullptr ? nodes : 0;
        if (!made)
        {
            ReportNoMemory("state machine output");
            // Releases this layer's partial set along with those of the layers before it.
            DestroyStateMachineOutput(output, allocator);
            return nullptr;
        }
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    // The blend array is tested before the loop because its elements hold the pointers to be
    // freed, and it can be freed only after them.
    if (output->m_Blends != nullptr)
    {
        for (uint32_t i = 0; i < output->m_SynchronizedLayerCount; ++i)
        {
            SynchronizedLayerBlend& blend = output->m_Blends[i];
            Free(allocator, blend.m_Output.m_Leaves);
            Free(allocator, blend.m_Workspace.m_NodeWeights);
            Free(allocator, blend.m_Workspace.m_ChildWeights);
            Free(allocator, blend.m_Workspace.m_FreeformWeights);
            Free(allocator, blend.m_Workspace.m_FreeformPoints);
        }
        Free(allocator, output->m_Blends);
    }
    Free(allocator, output);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant,
                                               memory::RuntimeBaseAllocator& allocator)
{
    ControllerWorkspace* workspace = NewRecord<ControllerWorkspace>(allocator);
    if (workspace == nullptr)
    {
        ReportNoMemory("workspace");
        return nullptr;
    }
    // One scratch array serves all state machines, so it takes the largest synchronized layer
    // count and not the sum: counts of 1, 3 and 2 give 3 entries.
    uint32_t mostSynchronized = 0;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
        if (const StateMachineConstant* machine = Element(constant.m_StateMachineArray, i))
            mostSynchronized = std::max(mostSynchronized, machine->m_SynchronizedLayerCount);
    const uint32_t triggers = CountBoolValues(constant.m_Values.Get());
    if (!NewArray(allocator, constant.m_StateMachineCount, workspace->m_StateMachineOutputs) ||
        !NewArray(allocator, constant.m_StateMachineCount, workspace->m_StateMachineWorkspaces) ||
        !NewArray(allocator, mostSynchronized, workspace->m_SynchronizedLayerScratch) ||
        !NewArray(allocator, triggers, workspace->m_TriggerConsumed))
    {
        ReportNoMemory("workspace");
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    // Set only after all four allocations succeeded, since DestroyControllerWorkspace indexes both
    // arrays up to this count. With no state machines the arrays are null and the count is 0.
    workspace->m_StateMachineCount =
        workspace->m_StateMachineOutputs != nullptr && workspace->m_StateMachineWorkspaces != nullptr
            ? constant.m_StateMachineCount
            : 0;
    workspace->m_SynchronizedLayerScratchCount = mostSynchronized;
    workspace->m_TriggerConsumedCount = triggers;

    const StateMachineConstant empty;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        const StateMachineConstant* found = Element(constant.m_StateMachineArray, i);
        const StateMachineConstant& machine = found != nullptr ? *found : empty;
        workspace->m_StateMachineWorkspaces[i] = CreateStateMachineWorkspace(allocator);
        // A tree cannot have more leaves than nodes, so the node count of the largest referenced
        // tree is enough as leaf capacity.
        workspace->m_StateMachineOutputs[i] =
            CreateStateMachineOutput(machine, LargestReferencedBlendTreeNodeCount(machine), allocator);
        // Both results are stored before the test, so if just one of the pair was made,
        // DestroyControllerWorkspace finds and releases it.
        if (workspace->m_StateMachineWorkspaces[i] == nullptr ||
            workspace->m_StateMachineOutputs[i] == nullptr)
        {
            DestroyControllerWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutputs[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    Free(allocator, workspace->m_StateMachineOutputs);
    Free(allocator, workspace->m_StateMachineWorkspaces);
    Free(allocator, workspace->m_SynchronizedLayerScratch);
    Free(allocator, workspace->m_TriggerConsumed);
    Free(allocator, workspace);
}

// --- clip set -------------------------------------------------------------------------------------------

ControllerClipSet* CreateControllerClipSet(uint32_t clipCount, memory::RuntimeBaseAllocator& allocator)
{
    // The clip entries start value-initialised, with their arrays still to be attached by other
    // code.
    ControllerClipSet* set = NewRecord<ControllerClipSet>(allocator);
    if (set == nullptr || !NewArray(allocator, clipCount, set->m_Clips))
    {
        ReportNoMemory("clip set");
        Free(allocator, set);
        return nullptr;
    }
    set->m_ClipCount = clipCount;
    return set;
}

void DestroyControllerClipSet(ControllerClipSet* set, memory::RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    if (set->m_Clips != nullptr)
    {
        // The set owns the arrays attached to its clips, so they must come from the same allocator
        // that is passed here.
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
            for (void* array : set->m_Clips[i].m_Arrays)
                Free(allocator, array);
        Free(allocator, set->m_Clips);
    }
    // The value description belongs to the set as well and ends with it.
    DestroyValueArrayConstant(set->m_Values, allocator);
    Free(allocator, set);
}

// --- lookups --------------------------------------------------------------------------------------------

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr || constant->m_ValueArray.IsNull())
        return -1;
    // The lowest matching index wins when an identifier occurs twice. The bound on i keeps the
    // cast from turning a large index into a negative number, which callers would take for "not
    // found".
    for (uint32_t i = 0; i < constant->m_Count && i <= uint32_t(INT32_MAX); ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return int32_t(i);
    return -1;
}

int32_t FindStateIndex(const StateMachineConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_StateConstantCount && i <= uint32_t(INT32_MAX); ++i)
    {
        const StateConstant* state = Element(constant->m_StateConstantArray, i);
        // Any of the three hashes may match, and state order decides before the kind of hash. If
        // state 0 has the identifier as its name and state 3 has it as its full path, the result
        // is 0.
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return int32_t(i);
    }
    return -1;
}

// --- blobs ----------------------------------------------------------------------------------------------

bool BlobWriteControllerMemory(ControllerMemory& memory, dynamic_array<uint8_t>& output,
                               int32_t targetPlatform, bool share)
{
    // This and the next five functions fix the record type for the file-local templates, so
    // callers need no template of their own. The record is passed as non-const because its
    // Transfer serves reading as well as writing.
    return BlobWrite(memory, output, targetPlatform, share);
}

bool BlobWriteStateMachineMemory(StateMachineMemory& memory, dynamic_array<uint8_t>& output,
                                 int32_t targetPlatform, bool share)
{
    return BlobWrite(memory, output, targetPlatform, share);
}

bool BlobWriteValueArray(ValueArray& values, dynamic_array<uint8_t>& output, int32_t targetPlatform,
                         bool share)
{
    return BlobWrite(values, output, targetPlatform, share);
}

size_t BlobSizeControllerMemory(ControllerMemory& memory, bool wideOffsets)
{
    return BlobSize(memory, wideOffsets);
}

size_t BlobSizeStateMachineMemory(StateMachineMemory& memory, bool wideOffsets)
{
    return BlobSize(memory, wideOffsets);
}

size_t BlobSizeValueArray(ValueArray& values, bool wideOffsets)
{
    return BlobSize(values, wideOffsets);
}

} // namespace vovoraz
