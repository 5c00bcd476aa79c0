// The described animator controllers made as objects (the reading and checking is
// PlayerDataAnimatorControllers.cpp): each controller's constant is built in its own allocator, one state
// machine a layer, one blend tree a state that plays a clip (a single leaf) or blends clips (a 1D node
// over its leaves).
#include "Tools/PlayerDataBuilder/PlayerDataAnimatorControllers.h"

#include <new>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
using vovoraz::OffsetPtr;
using vovoraz::memory::RuntimeBaseAllocator;

// Builds records in one controller's allocator; the first allocation that fails makes `failed` true and
// every later step a no-op.
struct RecordMaker
{
    // Borrowed from the controller. Nothing here frees a record, so whatever was built before a
    // failure stays in that allocator.
    RuntimeBaseAllocator& allocator;
    // Callers may run several steps and test this once afterwards, as FillValues does after its
    // arrays. Each null that New returns comes with this flag set.
    bool failed = false;

    template <class T>
    T* New()
    {
        // After one failure the allocator is not asked again, so a later, smaller request cannot
        // succeed and leave a constant with gaps in it.
        void* memory = failed ? nullptr : allocator.Allocate(sizeof(T), alignof(T));
        if (memory == nullptr)
        {
            failed = true;
            return nullptr;
        }
        // The parentheses value-initialise the record, so a field its maker does not set keeps its
        // default or zero.
        return new (memory) T();
    }
    // n default elements in `data`, n in `count`.
    template <class T>
    T* Array(uint32_t& count, OffsetPtr<T>& data, size_t n)
    {
        // An empty array is no failure: it returns null, leaves `failed` alone and does not touch
        // count or data. A null result therefore means failure only when n is above 0.
        if (n == 0)
            return nullptr;
        void* memory = failed ? nullptr : allocator.Allocate(n * sizeof(T), alignof(T));
        if (memory == nullptr)
        {
            failed = true;
            return nullptr;
        }
        T* elements = static_cast<T*>(memory);
        for (size_t i = 0; i < n; ++i)
            new (elements + i) T();
        // Count and pointer are set only once every element is constructed, so a failed allocation
        // never leaves a count that claims elements.
        count = uint32_t(n);
        data.Set(elements);
        return elements;
    }
    // A list of the records, in order.
    template <class T>
    void Slots(uint32_t& count, OffsetPtr<OffsetPtr<T>>& list, const std::vector<T*>& records)
    {
        // Only the slots are allocated here; the records must come from the same maker. Null slots
        // mean an empty list or a failure, and both skip the loop. A null record in the list
        // implies that `failed` is already set, so it is never stored.
        OffsetPtr<T>* slots = Array(count, list, records.size());
        for (size_t i = 0; slots != nullptr && i < records.size(); ++i)
            slots[i].Set(records[i]);
    }
};

// Layer "Base" and state "Run" give "Base.Run". States and the transitions that lead to them must
// both build their path here, or the hashes would not match.
std::string StatePath(const DescribedControllerLayer& layer, const DescribedControllerState& state)
{
    return layer.name + "." + state.name;
}

// The hash of a name, its text kept in the controller's table.
uint32_t Named(ControllerStringTable& table, const std::string& name)
{
    // This is the plain ControllerNameHash of the name, so code that hashes a name without calling
    // Named still gets a matching ID.
    const uint32_t hash = ControllerNameHash(name);
    table.emplace(hash, core::string(name.c_str()));
    return hash;
}

// Works in two passes: count the parameters by storage, then fill. An entry's m_Index is its
// position in the default array of its own storage, not in the parameter list. Float "Speed" 1.5,
// bool "Jump" and float "Turn" 0 get indices 0, 0 and 1, with float defaults {1.5, 0}. It reports
// failure only through `make.failed`.
void FillValues(const DescribedAnimatorController& described, RecordMaker& make, ControllerStringTable& table,
                vovoraz::ControllerConstant& constant)
{
    auto* values = make.New<vovoraz::ValueArrayConstant>();
    auto* defaults = make.New<vovoraz::ValueArray>();
    if (values == nullptr || defaults == nullptr)
        return;
    size_t floats = 0, ints = 0, bools = 0;
    // Types 4 and 9, bool and trigger, share the bool array. These tests must sort parameters
    // exactly as the filling loop below does, or that loop would write past an array.
    for (const DescribedControllerParameter& parameter : described.parameters)
        (parameter.type == 1 ? floats : parameter.type == 3 ? ints : bools) += 1;
    vovoraz::ValueConstant* entries =
        make.Array(values->m_Count, values->m_ValueArray, described.parameters.size());
    float* floatValues = make.Array(defaults->m_FloatCount, defaults->m_FloatValues, floats);
    int32_t* intValues = make.Array(defaults->m_IntCount, defaults->m_IntValues, ints);
    bool* boolValues = make.Array(defaults->m_BoolCount, defaults->m_BoolValues, bools);
    // The flag is tested and not the pointers, since a controller without ints, for example,
    // rightly has a null intValues.
    if (make.failed)
        return;
    uint32_t nextFloat = 0, nextInt = 0, nextBool = 0;
    for (size_t i = 0; i < described.parameters.size(); ++i)
    {
        const DescribedControllerParameter& parameter = described.parameters[i];
        vovoraz::ValueConstant& entry = entries[i];
        // Conditions and blend trees refer to a parameter by this hash of its name, not by its
        // position.
        entry.m_ID = Named(table, parameter.name);
        entry.m_Type = parameter.type;
        if (parameter.type == 1)
        {
            entry.m_Index = nextFloat;
            floatValues[nextFloat++] = parameter.defaultValue;
        }
        else if (parameter.type == 3)
        {
            entry.m_Index = nextInt;
            // The reader lets through only whole numbers of magnitude up to 1e9 for an int, so the
            // cast neither drops a fraction nor overflows.
            intValues[nextInt++] = int32_t(parameter.defaultValue);
        }
        else
        {
            entry.m_Index = nextBool;
            boolValues[nextBool++] = parameter.defaultValue != 0.0f;
        }
    }
    // Attached only when both records are complete. After an early return the constant has
    // neither, and FillController gives up on the flag before it examines the constant.
    constant.m_Values.Set(values);
    constant.m_DefaultValues.Set(defaults);
}

// Needs `described.to` to be a valid index into the layer's states, because it is used unchecked;
// CheckReferences in the reading step ensures that. Null is returned only with `make.failed` set.
vovoraz::TransitionConstant* MakeTransition(const DescribedControllerLayer& layer,
                                            const DescribedControllerState& from,
                                            const DescribedTransition& described, RecordMaker& make,
                                            ControllerStringTable& table)
{
    auto* transition = make.New<vovoraz::TransitionConstant>();
    if (transition == nullptr)
        return nullptr;
    const std::string source = StatePath(layer, from);
    const std::string destination = StatePath(layer, layer.states[described.to]);
    transition->m_DestinationState = described.to;
    // Equal to the destination state's own m_FullPathID, as both hash the same StatePath text.
    transition->m_FullPathID = Named(table, destination);
    // The hashed text looks like "Base.Idle -> Base.Run". Unlike the destination path, it is not
    // put in the string table.
    transition->m_ID = ControllerNameHash(source + " -> " + destination);
    transition->m_TransitionDuration = described.duration;
    transition->m_TransitionOffset = described.offset;
    transition->m_ExitTime = described.exitTime;
    transition->m_HasExitTime = described.hasExitTime;
    transition->m_HasFixedDuration = described.fixedDuration;
    std::vector<vovoraz::ConditionConstant*> conditions;
    for (const DescribedCondition& condition : described.conditions)
    {
        auto* record = make.New<vovoraz::ConditionConstant>();
        if (record == nullptr)
            return nullptr;
        record->m_ConditionMode = condition.mode;
        // Must equal the m_ID that FillValues gave the parameter. FillValues has already put the
        // name in the table, so the bare hash is enough.
        record->m_EventID = ControllerNameHash(condition.parameter);
        record->m_EventThreshold = condition.threshold;
        // The description gives a condition no exit time of its own, so each one carries the
        // transition's.
        record->m_ExitTime = described.exitTime;
        conditions.push_back(record);
    }
    make.Slots(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, conditions);
    return transition;
}

// A leaf playing the clip at its own length.
vovoraz::BlendTreeNodeConstant* MakeLeaf(int32_t clip, RecordMaker& make)
{
    // May return null, which callers put in their node list unchecked; MakeTree tests
    // `make.failed` before it uses that list.
    auto* leaf = make.New<vovoraz::BlendTreeNodeConstant>();
    if (leaf != nullptr)
    {
        leaf->m_ClipID = uint32_t(clip);
        leaf->m_Duration = 1.0f;
    }
    return leaf;
}

// The state's tree: one leaf for a clip, a 1D node over the leaves for a blend; null for none.
vovoraz::BlendTreeConstant* MakeTree(const DescribedControllerState& described, RecordMaker& make,
                                     ControllerStringTable& table)
{
    // Null here means a state without motion, not a failure. MakeState tells the two apart by
    // `make.failed`.
    if (described.clip < 0 && described.blend.empty())
        return nullptr;
    std::vector<vovoraz::BlendTreeNodeConstant*> nodes;
    if (described.blend.empty())
        nodes.push_back(MakeLeaf(described.clip, make));
    else
    {
        // The root goes first in `nodes` and its leaves follow in blend order, because child
        // indices are positions in the tree's node array.
        auto* root = make.New<vovoraz::BlendTreeNodeConstant>();
        auto* thresholds = make.New<vovoraz::Blend1dDataConstant>();
        if (root == nullptr || thresholds == nullptr)
            return nullptr;
        root->m_BlendType = uint32_t(vovoraz::BlendTreeType::kSimple1D);
        root->m_BlendEventID = Named(table, described.blendParameter);
        // Clip 0 is a valid index, so a node that plays no clip needs the explicit none value.
        root->m_ClipID = vovoraz::kLeafClipNone;
        root->m_Blend1dData.Set(thresholds);
        const size_t n = described.blend.size();
        uint32_t* children = make.Array(root->m_ChildCount, root->m_ChildIndices, n);
        float* values = make.Array(thresholds->m_ChildCount, thresholds->m_ChildThresholdArray, n);
        nodes.push_back(root);
        // ReadBlend requires at least two children, so a null array here can only mean a failed
        // allocation.
        for (size_t i = 0; children != nullptr && values != nullptr && i < n; ++i)
        {
            // The root takes position 0, so child i sits at i + 1: three children give the indices
            // {1, 2, 3} in a tree of four nodes.
            children[i] = uint32_t(i + 1);
            // Stored in the same order as the children, so entry i of both arrays describes one
            // leaf. The reader has checked that the thresholds ascend.
            values[i] = described.blend[i].threshold;
            nodes.push_back(MakeLeaf(described.blend[i].clip, make));
        }
    }
    auto* tree = make.New<vovoraz::BlendTreeConstant>();
    if (tree == nullptr || make.failed)
        return nullptr;
    make.Slots(tree->m_NodeCount, tree->m_NodeArray, nodes);
    return tree;
}

// Builds the state's record, then its tree, then its transitions. It returns null only when an
// allocation failed, so the caller needs no error text from it.
vovoraz::StateConstant* MakeState(const DescribedControllerLayer& layer,
                                  const DescribedControllerState& described, RecordMaker& make,
                                  ControllerStringTable& table)
{
    auto* state = make.New<vovoraz::StateConstant>();
    if (state == nullptr)
        return nullptr;
    state->m_NameID = Named(table, described.name);
    state->m_PathID = Named(table, StatePath(layer, described));
    // The description nests no state machines, so the path and the full path are the same text.
    state->m_FullPathID = state->m_PathID;
    state->m_Speed = described.speed;
    state->m_Loop = described.loop;
    state->m_WriteDefaultValues = true;
    // One index, matching the m_SynchronizedLayerCount of 1 that FillController gives the machine.
    // It starts at -1 for no tree and becomes 0, the position of the only tree, when there is one.
    int32_t* treeIndex =
        make.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, 1);
    if (treeIndex == nullptr)
        return nullptr;
    *treeIndex = -1;
    if (vovoraz::BlendTreeConstant* tree = MakeTree(described, make, table))
    {
        make.Slots(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray,
                   std::vector<vovoraz::BlendTreeConstant*>{tree});
        *treeIndex = 0;
    }
    // Separates a tree that could not be allocated from a state that has none; MakeTree returns
    // null for both.
    if (make.failed)
        return nullptr;
    std::vector<vovoraz::TransitionConstant*> transitions;
    for (const DescribedTransition& transition : described.transitions)
    {
        vovoraz::TransitionConstant* record = MakeTransition(layer, described, transition, make, table);
        if (record == nullptr)
            return nullptr;
        transitions.push_back(record);
    }
    make.Slots(state->m_TransitionConstantCount, state->m_TransitionConstantArray, transitions);
    return state;
}

// The state's behaviours, appended to the controller's list, and their range under the state's full
// path on the layer.
bool AddStateBehaviours(const DescribedAnimatorController& described, size_t layer,
                        const DescribedControllerState& state, uint32_t fullPathID,
                        AnimatorController& controller, const FindDescribedClip& findObject,
                        std::string& error)
{
    StateMachineBehaviourReferences& behaviours = controller.GetBehaviours();
    StateMachineBehaviourVectorDescription& description = controller.GetBehaviourDescription();
    // Must be taken before the loop appends. If earlier states listed three indices and this one
    // has two behaviours, its range starts at 3 with a count of 2.
    const uint32_t start = uint32_t(description.m_StateMachineBehaviourIndices.size());
    for (const std::string& path : state.behaviours)
    {
        // FillController passes its clip lookup in here, so that one callback has to resolve
        // scriptable-object paths as well as clip paths.
        Object* object = findObject(path);
        if (object == nullptr || !object->Is<MonoBehaviour>())
        {
            error = described.where + ".layers[" + std::to_string(layer) + "] state \"" + state.name +
                    "\".behaviours: \"" + path + "\" was not made as a scriptable-object asset";
            return false;
        }
        // The index goes in before the reference, while size() is still the position that the
        // reference is about to take.
        description.m_StateMachineBehaviourIndices.push_back(uint32_t(behaviours.size()));
        behaviours.push_back(PPtrByName<"MonoBehaviour">::FromInstanceID(object->GetInstanceID()));
    }
    StateKey key;
    // The layer index is part of the key, and the state's ID must be the same hash as its
    // m_FullPathID.
    key.m_StateID = fullPathID;
    key.m_LayerIndex = int32_t(layer);
    description.m_StateMachineBehaviourRanges.push_back({key, StateRange{start, uint32_t(state.behaviours.size())}});
    return true;
}

// Changes the controller as it goes, so after false it may be partly filled; the caller then stops
// and does not list it. Clips come first, the constant is built and checked next, and the
// controller is given it only at the end.
bool FillController(const DescribedAnimatorController& described, AnimatorController& controller,
                    const FindDescribedClip& findClip, std::string& error)
{
    controller.SetName(described.name.c_str());
    for (const std::string& path : described.clips)
    {
        Object* clip = findClip(path);
        if (clip == nullptr || !clip->Is<AnimationClip>())
        {
            error = described.where + ".clips: \"" + path + "\" was not made as a clip";
            return false;
        }
        // Order matters: the m_ClipID of a leaf is an index into this list.
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>(static_cast<AnimationClip*>(clip)));
    }
    RecordMaker make{controller.GetControllerAllocator()};
    ControllerStringTable& table = controller.GetStringTable();
    vovoraz::ControllerConstant* constant =
        vovoraz::CreateControllerConstant(controller.GetControllerAllocator());
    // A constant that could not be created is folded into the same flag. Every later use of the
    // pointer sits behind a test of that flag.
    if (constant == nullptr)
        make.failed = true;
    else
        FillValues(described, make, table, *constant);
    std::vector<vovoraz::LayerConstant*> layers;
    std::vector<vovoraz::StateMachineConstant*> machines;
    for (size_t l = 0; !make.failed && l < described.layers.size(); ++l)
    {
        const DescribedControllerLayer& layer = described.layers[l];
        auto* record = make.New<vovoraz::LayerConstant>();
        auto* machine = make.New<vovoraz::StateMachineConstant>();
        if (record == nullptr || machine == nullptr)
            break;
        // Each layer pushes one record and one machine together, so the machine of layer l is at
        // position l of the machine list.
        record->m_StateMachineIndex = uint32_t(l);
        record->m_Binding = Named(table, layer.name);
        record->m_DefaultWeight = layer.defaultWeight;
        std::vector<vovoraz::StateConstant*> states;
        for (const DescribedControllerState& state : layer.states)
        {
            // A null from a failed state is pushed too. That does no harm, since the flag is then
            // set and Slots stores nothing.
            states.push_back(MakeState(layer, state, make, table));
            // A behaviour that cannot be found returns at once with its own error, so it is not
            // reported as a lack of memory below.
            if (states.back() != nullptr && !state.behaviours.empty() &&
                !AddStateBehaviours(described, l, state, states.back()->m_FullPathID, controller, findClip,
                                    error))
                return false;
        }
        make.Slots(machine->m_StateConstantCount, machine->m_StateConstantArray, states);
        // An index into the states just listed; ReadLayer has checked that it is below their
        // number.
        machine->m_DefaultState = layer.defaultState;
        machine->m_SynchronizedLayerCount = 1; // the layer's own trees
        layers.push_back(record);
        machines.push_back(machine);
    }
    if (!make.failed)
    {
        make.Slots(constant->m_LayerCount, constant->m_LayerArray, layers);
        make.Slots(constant->m_StateMachineCount, constant->m_StateMachineArray, machines);
    }
    // Tested again after the block above, because the two Slots calls allocate as well and can be
    // the first to fail.
    if (make.failed)
    {
        error = described.where + ": no memory for the controller's constant";
        return false;
    }
    // Runs once layers and machines are attached, so it sees the whole constant. Null means no
    // fault; otherwise the text is quoted in the error.
    if (const char* fault = vovoraz::FindControllerConstantFault(*constant, uint32_t(described.clips.size())))
    {
        error = described.where + ": the built constant is unsound (" + fault + ")";
        return false;
    }
    // The stored size is the constant's streamed size: what a read reserves for it in one block.
    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    // The bytes are written only to be measured. The buffer is temporary and its contents are
    // dropped when the function returns.
    if (!WriteValueToMemory(*constant, streamed))
    {
        error = described.where + ": the controller's constant could not be written";
        return false;
    }
    controller.SetControllerConstant(constant, uint32_t(streamed.size()));
    return true;
}
} // namespace

// Path IDs are given out in list order: from 100, three controllers get 100, 101 and 102. It stops
// at the first failure, and the controllers finished before it stay in `listed`.
bool MakeDescribedAnimatorControllers(const std::vector<DescribedAnimatorController>& controllers,
                                      const MakeFileObject& make, const FindDescribedClip& findClip,
                                      int64_t nextPathID,
                                      std::vector<std::pair<std::string, int64_t>>& listed,
                                      std::string& error)
{
    for (const DescribedAnimatorController& described : controllers)
    {
        const int64_t pathID = nextPathID++;
        auto* controller =
            static_cast<AnimatorController*>(make(AnimatorController::GetClassRuntimeType(), pathID));
        if (controller == nullptr)
        {
            error =
                described.where + ": the controller could not be made (is the animation area registered?)";
            return false;
        }
        if (!FillController(described, *controller, findClip, error))
            return false;
        // Reached only after FillController succeeds, so a half-built controller is never listed.
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
