/*
 * Checks the constant data of an animator controller and prepares parts of it. The check walks
 * down from the controller through layers, state machines, states, transitions and blend trees to
 * single nodes, then turns to the parameters. Each Find function returns null when it finds
 * nothing wrong, or a literal text that its callers pass up unchanged until
 * CheckControllerConstant logs it. At every level the presence of an array and its records is
 * established before they are dereferenced, so the order of the tests matters. Clip-ID mapping,
 * creation in an allocator's memory and the registration of renamed fields stand beside the check.
 */
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"

#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"

namespace vovoraz
{

// The result tells whether the type is known, count how many values of it can be read. A known
// type whose array is null gives true with count 0 whatever its stored count says, so a caller
// comparing an index with count rejects every index.
bool ValueArray::CountOfType(uint32_t type, uint32_t& count) const
{
    switch (type)
    {
        case kFloatParameterType:
            count = m_FloatValues.IsNull() ? 0 : m_FloatCount;
            return true;
        case kIntParameterType:
            count = m_IntValues.IsNull() ? 0 : m_IntCount;
            return true;
        // Bools and triggers share one array, so an index of either kind is bounded by the same
        // count.
        case kBoolParameterType:
        case kTriggerParameterType:
            count = m_BoolValues.IsNull() ? 0 : m_BoolCount;
            return true;
        case kPositionValueType:
            count = m_PositionValues.IsNull() ? 0 : m_PositionCount;
            return true;
        case kQuaternionValueType:
            count = m_QuaternionValues.IsNull() ? 0 : m_QuaternionCount;
            return true;
        case kScaleValueType:
            count = m_ScaleValues.IsNull() ? 0 : m_ScaleCount;
            return true;
        default:
            count = 0;
            return false;
    }
}

// Replaces the clip ID in each blend-tree node by a clip index: the position of the ID in its
// leaf-info entry plus that entry's offset. With entries {A, B} at offset 0 and {C} at offset 2, a
// node holding C gets 0 + 2 = 2. An ID found in no entry stays as it is. The nodes are changed in
// place, so a second call would look up the indices as if they were IDs.
void StateConstant::MapLeafClipIDs(const LeafInfoConstant* leafInfo, uint32_t count)
{
    if (leafInfo == nullptr || count == 0 || m_BlendTreeConstantArray.IsNull())
        return;
    for (uint32_t tree = 0; tree < m_BlendTreeConstantCount; ++tree)
    {
        const BlendTreeConstant* blendTree = m_BlendTreeConstantArray[tree].Get();
        if (blendTree == nullptr || blendTree->m_NodeArray.IsNull())
            continue;
        for (uint32_t n = 0; n < blendTree->m_NodeCount; ++n)
        {
            BlendTreeNodeConstant* node = blendTree->m_NodeArray[n].Get();
            if (node == nullptr)
                continue;
            // Read once before the search, because m_ClipID is overwritten during it; comparing
            // with the field itself could match a freshly written index against a later ID.
            const uint32_t stored = node->m_ClipID;
            for (uint32_t k = 0; k < count; ++k)
            {
                const LeafInfoConstant& entry = leafInfo[k];
                if (entry.m_IDArray.IsNull())
                    continue;
                for (uint32_t l = 0; l < entry.m_Count; ++l)
                {
                    // The search goes on after a match, so an ID listed more than once ends up
                    // with the index of its last occurrence.
                    if (entry.m_IDArray[l] == stored)
                        node->m_ClipID = l + entry.m_IndexOffset;
                }
            }
        }
    }
}

// Returns null when the allocation fails. The object is constructed in the allocator's memory, so
// it must not be released with a plain delete.
ControllerConstant* CreateControllerConstant(memory::RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ControllerConstant), alignof(ControllerConstant));
    return memory != nullptr ? new (memory) ControllerConstant : nullptr;
}

namespace
{
// The elements of a counted array, or null with fault set when a count has no elements.
template <class T>
const T* Elements(uint32_t count, const OffsetPtr<T>& data, const char*& fault, const char* what)
{
    // fault is set but never cleared, so a caller can make several calls in a row and test once
    // afterwards; if more than one fails, the last text remains. The returned pointer may be null
    // for a count of 0 as well, which is harmless to loops bounded by that count.
    if (count != 0 && data.IsNull())
        fault = what;
    return data.Get();
}

// Each slot of an array of pointers must point at a record.
template <class T>
bool AllPresent(uint32_t count, const OffsetPtr<OffsetPtr<T>>& data)
{
    if (count == 0)
        return true;
    if (data.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (data[i].IsNull())
            return false;
    }
    return true;
}

const char* FindConditionsFault(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions)
{
    return AllPresent(count, conditions) ? nullptr : "a transition lacks a condition";
}

// Serves the transitions of a state and the any-state transitions of a machine alike, so the text
// about a state can also come from the latter.
const char* FindTransitionsFault(uint32_t count, const OffsetPtr<OffsetPtr<TransitionConstant>>& transitions)
{
    if (!AllPresent(count, transitions))
        return "a state lacks a transition";
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        if (const char* fault =
                FindConditionsFault(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray))
            return fault;
    }
    return nullptr;
}

// A per-child array holds one entry per child, or none.
bool PerChild(uint32_t count, uint32_t children)
{
    return count == 0 || count == children;
}

// nodeCount is the size of the node's own tree, clipCount the number of clips a leaf may refer to.
// Blend data is checked wherever a record is present, without regard to the kind of blending the
// node uses.
const char* FindNodeFault(const BlendTreeNodeConstant& node, uint32_t nodeCount, uint32_t clipCount)
{
    const char* fault = nullptr;
    const uint32_t* children =
        Elements(node.m_ChildCount, node.m_ChildIndices, fault, "a blend node lacks its children");
    if (fault != nullptr)
        return fault;
    for (uint32_t i = 0; i < node.m_ChildCount; ++i)
    {
        // Children are indices into the tree's node array: in a tree of 4 nodes, 0 to 3 pass.
        if (children[i] >= nodeCount)
            return "a blend node names a child its tree does not have";
    }
    // A node without children counts as a leaf, and its m_ClipID is taken as a clip index, which
    // is what MapLeafClipIDs writes. With clipCount 0 every leaf fails. The m_ClipID of a node
    // with children is not looked at.
    if (node.m_ChildCount == 0 && node.m_ClipID >= clipCount)
        return "a blend-tree leaf names a clip the controller does not list";
    const uint32_t childCount = node.m_ChildCount;
    if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
    {
        // The returned pointer is not needed here; the call is made for its effect on fault.
        Elements(data->m_ChildCount, data->m_ChildThresholdArray, fault, "a blend node lacks its thresholds");
        if (fault == nullptr && !PerChild(data->m_ChildCount, childCount))
            fault = "a blend node's thresholds are not one per child";
    }
    // Testing fault here keeps a fault found in the 1D data from being overwritten by the calls
    // below.
    if (const Blend2dDataConstant* data = node.m_Blend2dData.Get(); data != nullptr && fault == nullptr)
    {
        Elements(data->m_ChildPositionCount, data->m_ChildPositionArray, fault,
                 "a blend node lacks its positions");
        Elements(data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, fault,
                 "a blend node lacks its magnitudes");
        Elements(data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, fault,
                 "a blend node lacks its pairs");
        Elements(data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, fault,
                 "a blend node lacks its pairs");
        const MotionNeighborList* lists =
            Elements(data->m_ChildNeighborListCount, data->m_ChildNeighborListArray, fault,
                     "a blend node lacks its neighbours");
        // Pair arrays hold one entry for each ordered pair of children, 9 for 3 children. The
        // product is formed in 64 bits because it can exceed 32: 65537 children would wrap to
        // 131073, and an array of that length would pass.
        const uint64_t pairs = uint64_t(childCount) * childCount;
        if (fault == nullptr &&
            (!PerChild(data->m_ChildPositionCount, childCount) ||
             !PerChild(data->m_ChildMagnitudeCount, childCount) ||
             !PerChild(data->m_ChildNeighborListCount, childCount) ||
             (data->m_ChildPairVectorCount != 0 && data->m_ChildPairVectorCount != pairs) ||
             (data->m_ChildPairAvgMagInvCount != 0 && data->m_ChildPairAvgMagInvCount != pairs)))
            fault = "a blend node's 2D data is not one entry per child";
        // The fault test in the loop condition also protects lists, which is null when its count
        // has no elements; the inner loop guards neighbours the same way.
        for (uint32_t i = 0; fault == nullptr && i < data->m_ChildNeighborListCount; ++i)
        {
            const uint32_t* neighbours = Elements(lists[i].m_Count, lists[i].m_NeighborArray, fault,
                                                  "a blend node lacks its neighbours");
            for (uint32_t j = 0; fault == nullptr && j < lists[i].m_Count; ++j)
            {
                // Neighbours are numbered among the node's children, not among the tree's nodes,
                // hence the bound childCount rather than nodeCount.
                if (neighbours[j] >= childCount)
                    fault = "a blend node's neighbour is not one of its children";
            }
        }
    }
    if (const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
        data != nullptr && fault == nullptr)
    {
        Elements(data->m_ChildBlendEventIDCount, data->m_ChildBlendEventIDArray, fault,
                 "a blend node lacks its parameters");
        if (fault == nullptr && !PerChild(data->m_ChildBlendEventIDCount, childCount))
            fault = "a blend node's parameters are not one per child";
    }
    return fault;
}

// Checks transitions, then the presence of the trees, then the indices into them, and last the
// nodes of each tree. A tree without nodes passes.
const char* FindStateFault(const StateConstant& state, uint32_t clipCount)
{
    if (const char* fault =
            FindTransitionsFault(state.m_TransitionConstantCount, state.m_TransitionConstantArray))
        return fault;
    if (!AllPresent(state.m_BlendTreeConstantCount, state.m_BlendTreeConstantArray))
        return "a state lacks a blend tree";
    const char* fault = nullptr;
    const int32_t* indices =
        Elements(state.m_BlendTreeConstantIndexCount, state.m_BlendTreeConstantIndexArray, fault,
                 "a state lacks its blend-tree indices");
    if (fault != nullptr)
        return fault;
    for (uint32_t i = 0; i < state.m_BlendTreeConstantIndexCount; ++i)
    {
        // An index of -1 is allowed and names no tree. With 2 trees, -1, 0 and 1 pass while -2 and
        // 2 fail. Negative values are sorted out before the cast, which would turn them into huge
        // unsigned numbers.
        if (indices[i] < -1 || (indices[i] >= 0 && uint32_t(indices[i]) >= state.m_BlendTreeConstantCount))
            return "a state's blend-tree index names a tree the state does not have";
    }
    for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
    {
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[t];
        if (!AllPresent(tree.m_NodeCount, tree.m_NodeArray))
            return "a blend tree lacks a node";
        for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
        {
            if (const char* nodeFault = FindNodeFault(*tree.m_NodeArray[n], tree.m_NodeCount, clipCount))
                return nodeFault;
        }
    }
    return nullptr;
}

const char* FindStateMachineFault(const StateMachineConstant& machine, uint32_t clipCount)
{
    if (!AllPresent(machine.m_StateConstantCount, machine.m_StateConstantArray))
        return "a state machine lacks a state";
    // This also rejects a machine without states, since no index lies below a count of 0.
    if (machine.m_DefaultState >= machine.m_StateConstantCount)
        return "a state machine's default state is not one of its states";
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        if (const char* fault = FindStateFault(*machine.m_StateConstantArray[s], clipCount))
            return fault;
    }
    if (const char* fault = FindTransitionsFault(machine.m_AnyStateTransitionConstantCount,
                                                 machine.m_AnyStateTransitionConstantArray))
        return fault;
    if (!AllPresent(machine.m_SelectorStateConstantCount, machine.m_SelectorStateConstantArray))
        return "a state machine lacks a selector state";
    for (uint32_t s = 0; s < machine.m_SelectorStateConstantCount; ++s)
    {
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!AllPresent(selector.m_TransitionConstantCount, selector.m_TransitionConstantArray))
            return "a selector state lacks a transition";
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            // Selector transitions are a record type of their own, so FindTransitionsFault cannot
            // take them and their conditions are checked here directly.
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (const char* fault = FindConditionsFault(transition.m_ConditionConstantCount,
                                                        transition.m_ConditionConstantArray))
                return fault;
        }
    }
    return nullptr;
}

// Checks that each parameter's index lies within the default values of its type. A controller
// without a parameter list passes.
const char* FindValuesFault(const ControllerConstant& constant)
{
    const ValueArrayConstant* values = constant.m_Values.Get();
    if (values == nullptr)
        return nullptr;
    const char* fault = nullptr;
    const ValueConstant* entries =
        Elements(values->m_Count, values->m_ValueArray, fault, "its parameters are missing");
    if (fault != nullptr)
        return fault;
    // Stands in when the constant has no default values, so the loop below needs no separate null
    // case.
    const ValueArray empty;
    const ValueArray& defaults = constant.m_DefaultValues.IsNull() ? empty : *constant.m_DefaultValues;
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        const ValueConstant& value = entries[i];
        uint32_t count = 0;
        if (!defaults.CountOfType(value.m_Type, count))
        {
            // Reached only for types CountOfType does not know. These two are accepted without a
            // look at their index; any other is a fault.
            if (value.m_Type == 2 || value.m_Type == 5) // kinds kept in no array
                continue;
            return "a parameter has an unknown value type";
        }
        // With 3 default floats, a float parameter may have index 0 to 2. Bools and triggers are
        // both measured against the bool array.
        if (value.m_Index >= count)
            return "a parameter's index passes the default values of its type";
    }
    return nullptr;
}
} // namespace

// Returns the first fault met, or null. The text is a string literal, so the caller neither frees
// it nor has to copy it. Both pointer arrays are tested up front because the loops below
// dereference their entries.
const char* FindControllerConstantFault(const ControllerConstant& constant, uint32_t clipCount)
{
    if (!AllPresent(constant.m_StateMachineCount, constant.m_StateMachineArray))
        return "a state machine is missing";
    if (!AllPresent(constant.m_LayerCount, constant.m_LayerArray))
        return "a layer is missing";
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return "a layer names a state machine the controller does not have";
        // The mask is optional, and one with a count of 0 needs no elements.
        if (const SkeletonMask* mask = layer.m_SkeletonMask.Get();
            mask != nullptr && mask->m_Count != 0 && mask->m_Data.IsNull())
            return "a layer's skeleton mask lacks its elements";
    }
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        // Each synchronized layer is one of the controller's layers; the records the animator makes hold
        // one entry per synchronized layer.
        if (constant.m_StateMachineArray[m]->m_SynchronizedLayerCount > constant.m_LayerCount)
            return "a state machine has more synchronized layers than the controller has layers";
        if (const char* fault = FindStateMachineFault(*constant.m_StateMachineArray[m], clipCount))
            return fault;
    }
    return FindValuesFault(constant);
}

// Returns true when no fault is found. Otherwise it logs one error and returns false; the constant
// is only read here, so acting on the result is left to the caller.
bool CheckControllerConstant(const ControllerConstant& constant, uint32_t clipCount, const char* objectName)
{
    const char* fault = FindControllerConstantFault(constant, clipCount);
    if (fault == nullptr)
        return true;
    // A null name is replaced by an empty string because %s must not be given a null pointer.
    ErrorStringMsg("Animator controller \"%s\": its constant is dropped, %s",
                   objectName != nullptr ? objectName : "", fault);
    return false;
}

// Registers former field names under the type they belong to. The type is part of each entry
// because names recur: m_MotionSetCount stands for a field of StateConstant and for one of
// StateMachineConstant.
void RegisterConstantFieldRenames()
{
    struct Rename
    {
        const char* type;
        const char* formerName;
        const char* currentName;
    };
    static const Rename kRenames[] = {
        {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
        {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
        {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
        {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
        {"LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex"},
        {"StateConstant", "m_ID", "m_PathID"},
        {"StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount"},
        {"StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount"},
    };
    for (const Rename& rename : kRenames)
        RegisterRenamedField(rename.type, rename.formerName, rename.currentName);
}

} // namespace vovoraz
