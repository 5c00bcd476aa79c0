/*
 * Plays an animator controller by running its state machines and mirroring their states into a
 * private sub-graph: a layer mixer, a state machine mixer per layer, and below that two blend
 * trees and a pose node. Setting a controller makes the runtime data, then the sub-graph, then the
 * behaviour copies, in that order. PrepareFrame steps the machines, which call back into this node
 * to set clips, weights and times for the machine named by m_EvaluatedMachine. Evaluation has two
 * passes, and the root pass feeds curve-driven floats into the parameters. Snapshots can replace
 * the runtime memory with one packed block.
 */
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipTiming.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/BlobWriter.h"

using namespace vovoraz;

namespace
{
// Nodes of the sub-graph: inputs and weights are the controller's, never a script's.
constexpr uint8_t kSubgraphLocks = kPlayableInputsLocked | kPlayableWeightsLocked;

// Bounds-checked access to an array of offset pointers. Null stands alike for an index past the
// count, a missing array and an empty slot, so callers need a single test.
template <class T>
const T* Element(const OffsetPtr<OffsetPtr<T>>& array, uint32_t count, uint32_t index)
{
    if (index >= count || array.IsNull() || array[index].IsNull())
        return nullptr;
    return array[index].Get();
}

// The number of clip leaves of the largest blend tree the machine's states hold.
int32_t LargestLeafCount(const StateMachineConstant& machine)
{
    // Both trees of a layer are built once with this many leaf ports and reused for whichever
    // state is active, so the number must cover the largest tree of the machine. Nodes with clip
    // IDs {none, 4, 7} count as 2 leaves.
    int32_t largest = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant* state = Element(machine.m_StateConstantArray, machine.m_StateConstantCount, s);
        for (uint32_t t = 0; state != nullptr && t < state->m_BlendTreeConstantCount; ++t)
        {
            const BlendTreeConstant* tree =
                Element(state->m_BlendTreeConstantArray, state->m_BlendTreeConstantCount, t);
            int32_t leaves = 0;
            for (uint32_t n = 0; tree != nullptr && n < tree->m_NodeCount; ++n)
            {
                const BlendTreeNodeConstant* node = Element(tree->m_NodeArray, tree->m_NodeCount, n);
                leaves += node != nullptr && node->m_ClipID != kLeafClipNone ? 1 : 0;
            }
            largest = std::max(largest, leaves);
        }
    }
    return largest;
}

// A blend tree of leafCount clip nodes and a pose node last, all at weight 0.
AnimationBlendTreePlayable* CreateStateTree(PlayableGraph& graph, int32_t leafCount)
{
    AnimationBlendTreePlayable* tree = graph.CreatePlayableOf<AnimationBlendTreePlayable>();
    if (tree == nullptr)
        return nullptr;
    AnimationPosePlayable* pose = graph.CreatePlayableOf<AnimationPosePlayable>();
    if (pose == nullptr || !PopulateBlendTree(*tree, graph, leafCount) || !tree->SetInputCount(leafCount + 1))
        return tree;
    pose->SetLocks(kSubgraphLocks);
    // The pose node takes the port after the leaves. With 3 leaves the clips are on ports 0 to 2
    // and the pose on port 3, which is why loops over the leaves elsewhere stop at i + 1 <
    // GetInputCount().
    ConnectByGraph(*pose, *tree, 0, leafCount);
    tree->SetInputWeight(leafCount, 0.0f);
    return tree;
}

// Top down: a node whose bindings changed has its memory made again, a node without memory gets it, the
// others keep theirs (a state's new clip rebuilds that clip's memory, not the whole controller's).
void AllocateSubtree(Playable& node, const AnimatorBindingConstant& constant)
{
    // A node that is not an animation node gets no memory, but the walk still goes on through its
    // inputs.
    if (AnimationPlayable* animation = AnimationPlayableCast<AnimationPlayable>(&node))
    {
        if (animation->GetBindingsDirty())
            animation->DeallocateMemoryForRebind();
        animation->AllocateMemory(constant);
    }
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (Playable* input = node.GetInput(i))
            AllocateSubtree(*input, constant);
}

// The position of the animator's float value with this index among the floats; -1 for none.
int32_t FloatValuePosition(const ValueArrayConstant& values, int32_t floatIndex)
{
    // An index counts values of one type, while a position counts the whole array. In {rotation 0,
    // float 0, float 1} the float with index 1 is at position 2. The parameter map needs
    // positions.
    for (uint32_t i = 0; i < values.m_Count; ++i)
        if (values.m_ValueArray[i].m_Type == kFloatParameterType &&
            int32_t(values.m_ValueArray[i].m_Index) == floatIndex)
            return int32_t(i);
    return -1;
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
    : AnimationPlayable(AnimationPlayableKind::kController)
{
    SetLocks(kSubgraphLocks);
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // The name is qualified because virtual dispatch doesn't reach derived classes from a
    // destructor. The sub-graph and the behaviour copies are released in OnDestroy, not here.
    AnimatorControllerPlayable::DeallocateMemory();
    DestroyControllerData();
}

// --- controller data and the sub-graph --------------------------------------------------------------------

bool AnimatorControllerPlayable::SetupControllerData()
{
    // Starts from an empty record, so a failure at any later point leaves no data of the previous
    // controller behind.
    DestroyControllerData();
    if (m_Controller == nullptr)
        return false;
    m_ControllerData.m_ControllerConstant = m_Controller->GetControllerConstant(true);
    if (m_ControllerData.m_ControllerConstant == nullptr)
    {
        WarningStringMsg("The Animator Controller (%s) you have used is not valid. Animations will not play",
                         m_Controller->GetName());
        return false;
    }
    m_ControllerData.m_ControllerBindings = m_Controller->GetAnimationSetBindings();
    m_ControllerData.m_ControllerInput =
        CreateControllerInput(*m_ControllerData.m_ControllerConstant, m_Allocator);
    m_ControllerData.m_ControllerMemory =
        CreateControllerMemory(*m_ControllerData.m_ControllerConstant, m_Allocator);
    m_ControllerData.m_ControllerWorkspace =
        CreateControllerWorkspace(*m_ControllerData.m_ControllerConstant, m_Allocator);
    // The three parts are needed together: a single failed allocation frees the others, and the
    // node then has no controller data at all.
    if (m_ControllerData.m_ControllerInput == nullptr || m_ControllerData.m_ControllerMemory == nullptr ||
        m_ControllerData.m_ControllerWorkspace == nullptr)
    {
        DestroyControllerData();
        return false;
    }
    // A missing clip is stored as null instead of being skipped. The two lists run in parallel and
    // keep the positions of the controller's clip list, and dropping an entry would shift the
    // clips after it.
    for (const PPtr<AnimationClip>& reference : m_Controller->GetAnimationClipList())
    {
        AnimationClip* clip = reference;
        m_Clips.push_back(clip);
        m_ClipConstants.push_back(clip != nullptr ? clip->GetMuscleClip() : nullptr);
    }
    return true;
}

void AnimatorControllerPlayable::DestroyControllerData()
{
    // The input, memory and workspace are this node's and are freed. The constant and the bindings
    // came from the controller, so their pointers are merely dropped. The memory goes through
    // FreeControllerMemory, which knows whether it is one block or separate allocations.
    DestroyControllerWorkspace(m_ControllerData.m_ControllerWorkspace, m_Allocator);
    FreeControllerMemory();
    DestroyControllerInput(m_ControllerData.m_ControllerInput, m_Allocator);
    m_ControllerData.m_ControllerWorkspace = nullptr;
    m_ControllerData.m_ControllerMemory = nullptr;
    m_ControllerData.m_ControllerInput = nullptr;
    m_ControllerData.m_ControllerBindings = nullptr;
    m_ControllerData.m_ControllerConstant = nullptr;
    m_Clips.clear();
    m_ClipConstants.clear();
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again does nothing; a change inside the controller has to go
    // through Rebuild instead.
    if (controller == m_Controller)
        return;
    // The copies belong to the previous controller's behaviours.
    ReleaseStateMachineBehaviours();
    // The behaviour list must be empty by now, because SetupStateMachineBehaviours returns at once
    // when it finds entries, and the new controller would then keep the old list.
    m_Controller = controller;
    Rebuild();
    MarkBindingsDirty(*this);
    // Having no controller counts as multithreaded. The graph is asked to refresh its workers only
    // when the setting really changes.
    const bool multiThreaded = controller == nullptr || controller->GetMultiThreadedStateMachine();
    if (multiThreaded != m_MultiThreaded)
    {
        m_MultiThreaded = multiThreaded;
        if (PlayableGraph* graph = GetGraph())
            graph->RequestWorkerRefresh();
    }
}

void AnimatorControllerPlayable::Rebuild()
{
    // The order matters. Values memory and nodes go first, since they refer to the data that
    // SetupControllerData replaces. BuildGraph needs the new constant and memory. Behaviours come
    // last, because waking a copy may run script code that resets the controller. Behaviours
    // already listed are kept, as the set-up does nothing with a list that isn't empty.
    DeallocateMemory();
    DestroyGraph();
    SetupControllerData();
    BuildGraph();
    SetupStateMachineBehaviours();
}

// --- state machine behaviours ------------------------------------------------------------------------------

namespace
{
constexpr uint32_t kBehaviourCopyHideFlags = 61;

// The script class of a loaded script behaviour with a live instance; null otherwise.
ScriptingClassPtr BehaviourClass(Object* object)
{
    // A live instance is required since the class is read from the instance; a behaviour whose
    // script did not load therefore gives null.
    if (object == nullptr || !object->IsScriptedBehaviour())
        return nullptr;
    ScriptingObjectPtr instance = static_cast<MonoBehaviour*>(object)->GetInstance();
    return instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
}
} // namespace

ScriptingClassPtr AnimatorControllerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}

const StateMachineBehaviourVectorDescription& AnimatorControllerPlayable::GetBehaviourDescription() const
{
    // Static because a reference is returned, which must stay valid when there is no controller to
    // own the description.
    static const StateMachineBehaviourVectorDescription kNone;
    return m_Controller != nullptr ? m_Controller->GetStateMachineBehaviourVectorDescription() : kNone;
}

void AnimatorControllerPlayable::SetupStateMachineBehaviours()
{
    if (!IsValid() || !m_StateMachineBehaviours.empty() || m_Controller == nullptr ||
        m_Controller->GetStateMachineBehaviours().empty())
        return;
    const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
    // Indexed afresh each step: a copy's wake-up may reset the controller and empty its list.
    for (size_t i = 0; i < m_Controller->GetStateMachineBehaviours().size(); ++i)
    {
        const int32_t id = m_Controller->GetStateMachineBehaviours()[i].GetInstanceID();
        Object* behaviour = ObjectFromInstanceID(id);
        ScriptingClassPtr klass = BehaviourClass(behaviour);
        // A behaviour shared between animators, or one whose class can't be resolved, is listed by
        // its own ID without being cloned. Because it isn't entered in m_BehaviourCopies,
        // ReleaseStateMachineBehaviours leaves it alive.
        if (klass == nullptr || (classes.sharedBetweenAnimatorsAttribute != nullptr &&
                                 ScriptingClassHasAttribute(klass, classes.sharedBetweenAnimatorsAttribute)))
        {
            m_StateMachineBehaviours.push_back(id);
            continue;
        }
        Object* copy = CloneObject(behaviour);
        ScriptingClassPtr copyClass = BehaviourClass(copy);
        const bool isBehaviour = copyClass != nullptr && classes.stateMachineBehaviour != nullptr &&
                                 ScriptingClassIsSubclassOf(copyClass, classes.stateMachineBehaviour);
        // One entry is added per step, 0 for a copy that is not a state machine behaviour, so
        // entry i of the list belongs to entry i of the controller's list.
        m_StateMachineBehaviours.push_back(isBehaviour ? copy->GetInstanceID() : 0);
        // A copy of the wrong class is recorded here as well, although its list entry is 0, so
        // that it is destroyed with the others.
        if (copy != nullptr)
        {
            copy->SetHideFlags(kBehaviourCopyHideFlags);
            m_BehaviourCopies.push_back(copy->GetInstanceID());
        }
        // Cloning may have run script code that removed the controller or emptied its list. The
        // test comes after the copy is recorded, so the release below reaches that copy too.
        if (m_Controller == nullptr || m_Controller->GetStateMachineBehaviours().empty())
        {
            // The copies made so far go too: nothing else would destroy them.
            ReleaseStateMachineBehaviours();
            DestroyControllerData();
            ErrorStringMsg(
                "An animator Reset was caused during %s::Awake. This will lead to undefined behaviour",
                ScriptingClassGetName(klass));
            return;
        }
    }
}

void AnimatorControllerPlayable::ReleaseStateMachineBehaviours()
{
    // Only the copies: listed originals (shared or unresolved at set-up) belong to the controller.
    dynamic_array<int32_t> copies(kMemTempAlloc);
    // The IDs are moved into a local list and both members are emptied before anything is
    // destroyed. Code that runs during a copy's destruction then sees no half-released list.
    copies.swap(m_BehaviourCopies);
    m_StateMachineBehaviours.clear();
    // Copies are looked up by ID rather than kept as pointers, so one that has been destroyed
    // elsewhere is simply not found.
    for (int32_t id : copies)
        if (Object* copy = InstanceIDMapFind(id))
            DestroyObjectImmediately(copy);
}

void AnimatorControllerPlayable::Notify(uint32_t fullPathID, vovoraz::StateMachineNotification code)
{
    // The layer sent along is the one MachineInput stored last, so this is meant to be called
    // while a machine is being evaluated.
    SendStateMachineBehaviourMessage(*this, fullPathID, m_EvaluatedLayer, uint32_t(code));
}

void AnimatorControllerPlayable::DestroyGraph()
{
    // The handle, not the pointer: during a graph's teardown the mixer may be gone already.
    if (PlayableGraph* graph = GetGraph())
        graph->DestroySubgraph(m_LayerMixerHandle);
    // The pointers into the sub-graph are cleared together with it. Tree and GetStateMachineMixer
    // then return null instead of a destroyed node.
    m_LayerMixer = nullptr;
    m_LayerMixerHandle = NullPlayableHandle<Playable>();
    m_Mixers.clear();
}

AnimatorControllerPlayable::LayerRefs AnimatorControllerPlayable::Layer(uint32_t layer) const
{
    // Layers name their machine by index, and several layers can name the same one with different
    // motion sets. Either pointer can be null: the layer for a bad index, the machine for a layer
    // whose machine is missing.
    LayerRefs refs;
    if (m_ControllerData.m_ControllerConstant == nullptr)
        return refs;
    refs.m_Layer = Element(m_ControllerData.m_ControllerConstant->m_LayerArray,
                           m_ControllerData.m_ControllerConstant->m_LayerCount, layer);
    if (refs.m_Layer != nullptr)
        refs.m_Machine = Machine(refs.m_Layer->m_StateMachineIndex);
    return refs;
}

const StateMachineConstant* AnimatorControllerPlayable::Machine(uint32_t machine) const
{
    return m_ControllerData.m_ControllerConstant == nullptr
               ? nullptr
               : Element(m_ControllerData.m_ControllerConstant->m_StateMachineArray,
                         m_ControllerData.m_ControllerConstant->m_StateMachineCount, machine);
}

AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t machine,
                                                                                     uint32_t motionSet) const
{
    // The first index is the machine and the second the motion set. A slot can be null within
    // range too, when no layer was built for that set.
    if (machine >= m_Mixers.size() || motionSet >= m_Mixers[machine].size())
        return nullptr;
    return m_Mixers[machine][motionSet];
}

void AnimatorControllerPlayable::BuildGraph()
{
    // The old sub-graph goes before the checks, so a call without controller data leaves the node
    // without a stale one.
    DestroyGraph();
    PlayableGraph* graph = GetGraph();
    if (m_ControllerData.m_ControllerConstant == nullptr || m_ControllerData.m_ControllerMemory == nullptr ||
        graph == nullptr)
        return;
    m_LayerMixer = CreateAnimationLayerMixerPlayable(*graph, 0);
    if (m_LayerMixer == nullptr)
        return;
    m_LayerMixer->SetLocks(kSubgraphLocks);
    m_LayerMixerHandle = m_LayerMixer->GetHandle();
    // The controller's own input count only grows from zero, since Rebuild can run again on a node
    // that already has its port.
    if (GetInputCount() == 0)
        SetInputCount(1);
    ConnectByGraph(*m_LayerMixer, *this, 0, 0);
    SetInputWeight(0, 1.0f);

    // The table is sized for every machine and motion set before the layers are built, because
    // BuildLayer records a mixer only in a slot that exists.
    m_Mixers.resize(m_ControllerData.m_ControllerConstant->m_StateMachineCount,
                    dynamic_array<AnimationStateMachineMixerPlayable*>(kMemAnimation));
    for (uint32_t j = 0; j < m_ControllerData.m_ControllerConstant->m_StateMachineCount; ++j)
        if (const StateMachineConstant* machine = Machine(j))
            m_Mixers[j].resize(machine->m_SynchronizedLayerCount, nullptr);
    // A failed layer ends the build at once: the machines get no first evaluation and the layer
    // settings are not applied.
    for (uint32_t i = 0; i < m_ControllerData.m_ControllerConstant->m_LayerCount; ++i)
        if (!BuildLayer(i))
            return;

    // Evaluates the machines once with no time passing, so the new nodes reflect the current
    // states before the first frame. The first-evaluation mark is set on the local input only; the
    // stored m_FirstEval is left for PrepareFrame to move on.
    for (uint32_t j = 0; j < m_ControllerData.m_ControllerConstant->m_StateMachineCount; ++j)
    {
        const StateMachineConstant* machine = Machine(j);
        if (machine == nullptr || j >= m_ControllerData.m_ControllerMemory->m_StateMachineCount ||
            j >= m_ControllerData.m_ControllerWorkspace->m_StateMachineCount)
            continue;
        // Has to be set before the evaluation, because the callbacks it makes find their mixers
        // through this index.
        m_EvaluatedMachine = j;
        StateMachineInput input = MachineInput(j, 0.0f);
        input.m_FirstEval = 1;
        EvaluateStateMachineCurrentOnly(*machine, input,
                                        *m_ControllerData.m_ControllerWorkspace->m_StateMachineWorkspaces[j],
                                        *m_ControllerData.m_ControllerMemory->m_StateMachineMemory[j],
                                        *m_ControllerData.m_ControllerWorkspace->m_StateMachineOutputs[j]);
    }
    // Runs after the machines because it reads the automatic layer weights from their memory.
    ApplyControllerLayers();
}

bool AnimatorControllerPlayable::BuildLayer(uint32_t i)
{
    PlayableGraph& graph = *GetGraph();
    const LayerRefs refs = Layer(i);
    // A missing layer falls back to index 0 for both numbers, but nothing is stored under them:
    // its machine is null and the function returns before the table is written.
    const uint32_t j = refs.m_Layer != nullptr ? refs.m_Layer->m_StateMachineIndex : 0;
    const uint32_t set = refs.m_Layer != nullptr ? refs.m_Layer->m_StateMachineSynchronizedLayerIndex : 0;
    AnimationStateMachineMixerPlayable* mixer = graph.CreatePlayableOf<AnimationStateMachineMixerPlayable>();
    if (mixer == nullptr)
        return false;
    // The layer mixer grows by one port per layer, so port i belongs to layer i even when an
    // earlier layer has no machine.
    m_LayerMixer->SetInputCount(int32_t(i) + 1);
    ConnectByGraph(*mixer, *m_LayerMixer, 0, int32_t(i));
    // The first layer is the base the others are blended onto, so it has full weight whatever the
    // stored layer weights say.
    m_LayerMixer->SetInputWeight(int32_t(i),
                                 i == 0 ? 1.0f : m_ControllerData.m_ControllerMemory->m_LayerWeights[i]);
    // A layer without a machine is not an error. Its mixer stays without inputs and holds the
    // layer's port.
    if (refs.m_Machine == nullptr)
        return true;
    // The new mixer starts in the plain layout with the pose on port 2, so a mark left by an
    // interrupted transition would no longer agree with it.
    if (j < m_ControllerData.m_ControllerMemory->m_StateMachineCount)
        m_ControllerData.m_ControllerMemory->m_StateMachineMemory[j]->m_InInterruptedTransition = false;
    // The two trees get the same size because either can hold any state of the machine as
    // transitions move from one to the other.
    const int32_t leaves = LargestLeafCount(*refs.m_Machine);
    AnimationBlendTreePlayable* current = CreateStateTree(graph, leaves);
    AnimationBlendTreePlayable* next = CreateStateTree(graph, leaves);
    AnimationPosePlayable* pose = graph.CreatePlayableOf<AnimationPosePlayable>();
    if (current == nullptr || next == nullptr || pose == nullptr || !mixer->SetInputCount(3))
        return false;
    pose->SetLocks(kSubgraphLocks);
    // Port 0 is the current state, port 1 the next state and port 2 the pose for an interrupted
    // transition. At the start the whole weight is on the current state.
    ConnectByGraph(*current, *mixer, 0, 0);
    ConnectByGraph(*next, *mixer, 0, 1);
    ConnectByGraph(*pose, *mixer, 0, 2);
    mixer->SetTransitionSlot(2);
    mixer->SetInputWeight(0, 1.0f);
    mixer->SetInputWeight(1, 0.0f);
    mixer->SetInputWeight(2, 0.0f);
    if (j < m_Mixers.size() && set < m_Mixers[j].size())
        m_Mixers[j][set] = mixer;
    return true;
}

void AnimatorControllerPlayable::FillTimingWeights(uint32_t machine, float* weights) const
{
    const StateMachineConstant* constant = Machine(machine);
    if (constant == nullptr || weights == nullptr)
        return;
    // Set 0 belongs to the machine's base layer and has full influence on timing. The other sets
    // start at 0 and count only if a layer below claims them.
    for (uint32_t k = 0; k < constant->m_SynchronizedLayerCount; ++k)
        weights[k] = k == 0 ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < m_ControllerData.m_ControllerConstant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = Element(m_ControllerData.m_ControllerConstant->m_LayerArray,
                                             m_ControllerData.m_ControllerConstant->m_LayerCount, i);
        // Layers of other machines are skipped, and so are set 0, which is fixed at 1, and a set
        // past the array's end.
        if (layer == nullptr || layer->m_StateMachineIndex != machine ||
            layer->m_StateMachineSynchronizedLayerIndex == 0 ||
            layer->m_StateMachineSynchronizedLayerIndex >= constant->m_SynchronizedLayerCount)
            continue;
        // With a base layer and two synchronised layers of weight 0.5, where only the first
        // affects timing, the result is {1, 0.5, 0}.
        weights[layer->m_StateMachineSynchronizedLayerIndex] =
            layer->m_SyncedLayerAffectsTiming ? m_ControllerData.m_ControllerMemory->m_LayerWeights[i] : 0.0f;
    }
}

StateMachineInput AnimatorControllerPlayable::MachineInput(uint32_t machine, float delta)
{
    // The returned input points into the workspace, and the timing weights share one scratch array
    // between machines. The next call overwrites them, so a machine must be evaluated before the
    // input for another one is made.
    StateMachineInput input;
    input.m_DeltaTime = delta;
    input.m_Speed = m_ControllerData.m_ControllerInput->m_SpeedFactor;
    input.m_Values = m_ControllerData.m_ControllerMemory->m_Values.Get();
    input.m_FirstEval = m_ControllerData.m_ControllerMemory->m_FirstEval;
    input.m_Handle = this;
    input.m_Playables = this;
    input.m_Clips.m_Clips = m_ClipConstants.data();
    input.m_Clips.m_Count = uint32_t(m_ClipConstants.size());
    FillTimingWeights(machine, m_ControllerData.m_ControllerWorkspace->m_SynchronizedLayerScratch);
    input.m_SynchronizedLayerTimingWeights =
        m_ControllerData.m_ControllerWorkspace->m_SynchronizedLayerScratch;
    // Looks for the machine's base layer, the one with motion set 0. That layer gives the index
    // reported to behaviours and the slot with a pending jump to another state; synchronised
    // layers follow along and have no say in either.
    for (uint32_t i = 0; i < m_ControllerData.m_ControllerConstant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = Element(m_ControllerData.m_ControllerConstant->m_LayerArray,
                                             m_ControllerData.m_ControllerConstant->m_LayerCount, i);
        if (layer != nullptr && layer->m_StateMachineIndex == machine &&
            layer->m_StateMachineSynchronizedLayerIndex == 0)
        {
            input.m_LayerIndex = i;
            m_EvaluatedLayer = int32_t(i);
            if (i < m_ControllerData.m_ControllerInput->m_LayerCount &&
                m_ControllerData.m_ControllerInput->m_GotoStateInfos != nullptr)
                input.m_GotoStateInfo = &m_ControllerData.m_ControllerInput->m_GotoStateInfos[i];
            break;
        }
    }
    StateMachineOutput& output = *m_ControllerData.m_ControllerWorkspace->m_StateMachineOutputs[machine];
    output.m_Values = m_ControllerData.m_ControllerConstant->m_Values.Get();
    // The machines write their consumed triggers into one shared array, so UpdateStateMachines can
    // clear the triggers after the last machine has run.
    output.m_TriggerConsumed = m_ControllerData.m_ControllerWorkspace->m_TriggerConsumed;
    // The evaluation reaches the blend trees through this pointer, so it is renewed before each
    // evaluation.
    m_ControllerData.m_ControllerWorkspace->m_StateMachineWorkspaces[machine]->m_Playables =
        static_cast<StateMachinePlayables*>(this);
    return input;
}

void AnimatorControllerPlayable::ApplyControllerLayers()
{
    if (m_LayerMixer == nullptr || m_ControllerData.m_ControllerConstant == nullptr ||
        m_ControllerData.m_ControllerMemory == nullptr)
        return;
    // The count is limited by the mixer's ports as well, since a build that stopped early leaves
    // fewer ports than layers.
    for (uint32_t i = 0; i < m_ControllerData.m_ControllerConstant->m_LayerCount &&
                         int32_t(i) < m_LayerMixer->GetInputCount();
         ++i)
    {
        const LayerConstant* layer = Element(m_ControllerData.m_ControllerConstant->m_LayerArray,
                                             m_ControllerData.m_ControllerConstant->m_LayerCount, i);
        if (layer == nullptr)
            continue;
        const float weight = i == 0 ? 1.0f : m_ControllerData.m_ControllerMemory->m_LayerWeights[i];
        // Stays 1 when the machine keeps no automatic weight for this motion set, so such a layer
        // has just its stored weight.
        float autoWeight = 1.0f;
        const uint32_t j = layer->m_StateMachineIndex;
        const uint32_t set = layer->m_StateMachineSynchronizedLayerIndex;
        if (j < m_ControllerData.m_ControllerMemory->m_StateMachineCount)
        {
            const StateMachineMemory& memory = *m_ControllerData.m_ControllerMemory->m_StateMachineMemory[j];
            if (set < memory.m_SynchronizedLayerCount && !memory.m_SynchronizedLayerAutoWeightArray.IsNull())
                autoWeight = memory.m_SynchronizedLayerAutoWeightArray[set];
        }
        // The input weight includes the automatic weight and the layer weight doesn't. With a
        // stored weight of 0.5 and an automatic weight of 0.4, the input gets 0.2 and the layer
        // 0.5. For layer 0 the input weight stays at 1.
        m_LayerMixer->SetInputWeight(int32_t(i), i == 0 ? 1.0f : weight * autoWeight);
        m_LayerMixer->SetLayerWeight(int32_t(i), weight);
        m_LayerMixer->SetLayerAdditive(int32_t(i), layer->m_LayerBlendingMode == 1);
    }
}

// --- the frame ---------------------------------------------------------------------------------------------

void AnimatorControllerPlayable::PrepareFrame(PlayableVisit& visit)
{
    AnimationPlayable::PrepareFrame(visit);
    // During playback the memory comes from a loaded snapshot. Stepping the machines would move it
    // away from the recorded state.
    if (!IsValid() || GetInput(0) == nullptr || m_ControllerData.m_ControllerMemory->m_InPlayback)
        return;
    const float delta = visit.frame != nullptr ? float(visit.frame->deltaTime) : 0.0f;
    // The first evaluation counts from the first frame in which time passes. Frames with a delta
    // of 0 leave m_FirstEval at 0; AfterStateMachines later moves 1 on to 2.
    if (delta != 0.0f && m_ControllerData.m_ControllerMemory->m_FirstEval == 0)
        m_ControllerData.m_ControllerMemory->m_FirstEval = 1;
    UpdateStateMachines(delta);
    // The requests are passed to the root of the animation nodes after the machines have run,
    // because running them can change clips and so make bindings dirty, and can ask for a pose
    // capture.
    if (AnimationPlayable* root = FindRootAnimationNode(*this))
    {
        if (m_BindingsDirty || m_SubtreeNeedsRebind || !m_MemoryAllocated)
            root->SetSubtreeNeedsRebind(true);
        if (m_CapturePoseRequested)
            root->SetCapturePoseRequested(true);
    }
}

void AnimatorControllerPlayable::UpdateStateMachines(float delta)
{
    if (!IsValid())
        return;
    // The request is worked out afresh on each update. One left from an earlier frame would cause
    // a capture that no machine asked for.
    m_CapturePoseRequested = false;
    // Cleared once before the loop and not per machine, so that the consumed triggers of all
    // machines add up.
    std::fill_n(m_ControllerData.m_ControllerWorkspace->m_TriggerConsumed,
                m_ControllerData.m_ControllerWorkspace->m_TriggerConsumedCount, false);
    for (uint32_t j = 0; j < m_ControllerData.m_ControllerWorkspace->m_StateMachineCount &&
                         j < m_ControllerData.m_ControllerMemory->m_StateMachineCount;
         ++j)
    {
        const StateMachineConstant* machine = Machine(j);
        if (machine == nullptr)
            continue;
        m_EvaluatedMachine = j;
        StateMachineInput input = MachineInput(j, delta);
        StateMachineMemory& memory = *m_ControllerData.m_ControllerMemory->m_StateMachineMemory[j];
        StateMachineWorkspace& workspace =
            *m_ControllerData.m_ControllerWorkspace->m_StateMachineWorkspaces[j];
        EvaluateStateMachine(*machine, input, workspace, memory,
                             *m_ControllerData.m_ControllerWorkspace->m_StateMachineOutputs[j]);
        // A behaviour called during the evaluation may have removed the controller. The references
        // to memory and workspace above would then point at freed data, so this test comes before
        // they are used again.
        if (!IsValid())
            return; // the controller went away during the evaluation
        // An interrupted transition blends from a stored pose, and a held pose needs one as well,
        // so either asks for a capture.
        if (memory.m_InInterruptedTransition || workspace.m_Flags[kPoseHeldFlag] != 0)
            m_CapturePoseRequested = true;
        // The reset request has been seen by the evaluation and is cleared, so that it acts once.
        memory.m_ResetPlayableGraph = false;
    }
    // Triggers are switched off after the last machine has run. A trigger consumed by the first
    // machine can therefore still start a transition in the second during the same update. Entry b
    // of the array stands for boolean value b: with entry 2 set, m_BoolValues[2] becomes false.
    ValueArray* values = m_ControllerData.m_ControllerMemory->m_Values.Get();
    for (uint32_t b = 0;
         values != nullptr && b < m_ControllerData.m_ControllerWorkspace->m_TriggerConsumedCount &&
         b < values->m_BoolCount;
         ++b)
        if (m_ControllerData.m_ControllerWorkspace->m_TriggerConsumed[b])
            values->m_BoolValues[b] = false;
    // The layer weights follow the machines because the automatic weights may have changed in this
    // update.
    ApplyControllerLayers();
}

void AnimatorControllerPlayable::AfterStateMachines()
{
    // Only the step from 1 to 2 is made here. A controller that has seen no time pass stays at 0
    // and still gets its first evaluation.
    if (m_ControllerData.m_ControllerMemory != nullptr &&
        m_ControllerData.m_ControllerMemory->m_FirstEval == 1)
        m_ControllerData.m_ControllerMemory->m_FirstEval = 2;
}

// --- StateMachinePlayables ---------------------------------------------------------------------------------

AnimationBlendTreePlayable* AnimatorControllerPlayable::Tree(uint32_t layer, StateTreePort port) const
{
    // The mixers are built here and locked for scripts: every port but the transition slot (where the
    // pose node is in either layout) holds one of the two trees.
    AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(m_EvaluatedMachine, layer);
    // The layer given to these callbacks is a motion set of the evaluated machine, not a layer of
    // the controller.
    if (mixer == nullptr || int32_t(port) == mixer->GetTransitionSlot())
        return nullptr;
    return static_cast<AnimationBlendTreePlayable*>(mixer->GetInput(int32_t(port)));
}

void AnimatorControllerPlayable::SetMixerInputWeight(uint32_t layer, StateTreePort port, float weight)
{
    // Addresses the mixer's port directly, so unlike Tree it also reaches the port that holds the
    // pose node.
    if (AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(m_EvaluatedMachine, layer))
        mixer->SetInputWeight(int32_t(port), weight);
}

void AnimatorControllerPlayable::ClearTreeWeights(uint32_t layer, StateTreePort port)
{
    // The last input is the pose node and keeps its weight; SetBlendTreePoseWeight controls that
    // one.
    if (AnimationBlendTreePlayable* tree = Tree(layer, port))
        for (int32_t i = 0; i + 1 < tree->GetInputCount(); ++i)
            tree->SetInputWeight(i, 0.0f);
}

bool AnimatorControllerPlayable::TreeHasActiveInput(uint32_t layer, StateTreePort port) const
{
    AnimationBlendTreePlayable* tree = Tree(layer, port);
    // The pose input is included here: a tree that shows nothing but its held pose counts as
    // active.
    for (int32_t i = 0; tree != nullptr && i < tree->GetInputCount(); ++i)
        if (tree->GetInputWeight(i) > 0.0f)
            return true;
    return false;
}

void AnimatorControllerPlayable::SetBlendTreeLeaves(uint32_t layer, StateTreePort port,
                                                    const BlendTreeConstant& constant,
                                                    const StateConstant& state)
{
    // The leading colons select the free function; without them the name would find this method.
    // The clip list has the controller's numbering.
    if (AnimationBlendTreePlayable* tree = Tree(layer, port))
        ::SetBlendTreeLeaves(*tree, constant, state, m_Clips.data(), uint32_t(m_Clips.size()));
}

void AnimatorControllerPlayable::SetBlendTreeLeafWeights(uint32_t layer, StateTreePort port,
                                                         const StateConstant& state,
                                                         const BlendTreeOutput& output, float cycleOffset,
                                                         bool mirror)
{
    if (AnimationBlendTreePlayable* tree = Tree(layer, port))
        ::SetBlendTreeLeafWeights(*tree, state, output, cycleOffset, mirror);
}

bool AnimatorControllerPlayable::SetBlendTreeTimes(uint32_t layer, StateTreePort port, float time,
                                                   float infoTime, float previousTime, float length,
                                                   float speedMultiplier, bool timeParameterDriven)
{
    AnimationBlendTreePlayable* tree = Tree(layer, port);
    if (tree == nullptr)
        return false;
    // MakeMemoryContiguous and LoadControllerMemory can move the memory to another block, so the
    // tree is given the current address with every update of its times.
    if (m_EvaluatedMachine < m_ControllerData.m_ControllerMemory->m_StateMachineCount)
        tree->SetStateMachineMemory(
            m_ControllerData.m_ControllerMemory->m_StateMachineMemory[m_EvaluatedMachine].Get());
    return ::SetBlendTreeTimes(*tree, time, infoTime, previousTime, length, speedMultiplier,
                               timeParameterDriven);
}

void AnimatorControllerPlayable::SetBlendTreePoseWeight(uint32_t layer, StateTreePort port, bool on)
{
    if (AnimationBlendTreePlayable* tree = Tree(layer, port))
        ::SetBlendTreePoseWeight(*tree, on);
}

void AnimatorControllerPlayable::InterruptTransition(uint32_t layer, bool footIK, bool flag)
{
    // Rearranges the ports of this motion set's mixer only. Other sets of the same machine need
    // their own call.
    if (AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(m_EvaluatedMachine, layer))
        mixer->InterruptTransition(footIK, flag);
}

bool AnimatorControllerPlayable::GetInterruptedFlag(uint32_t layer) const
{
    AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(m_EvaluatedMachine, layer);
    return mixer != nullptr && mixer->GetInterruptedFlag();
}

void AnimatorControllerPlayable::CompleteTransition(uint32_t layer)
{
    if (AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(m_EvaluatedMachine, layer))
        mixer->CompleteTransition();
}

void AnimatorControllerPlayable::RequestParkedReplay(uint32_t layer)
{
    AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(m_EvaluatedMachine, layer);
    if (mixer == nullptr)
        return;
    // Marks the parked pose node for capture and copies nothing yet. The copy is made when
    // CapturePose next reaches that node; a parked input of another kind is left alone.
    if (AnimationPosePlayable* pose = AnimationPlayableCast<AnimationPosePlayable>(mixer->GetParkedInput()))
        pose->SetCaptureRequested(true);
}

// --- parameters --------------------------------------------------------------------------------------------

const ValueConstant* AnimatorControllerPlayable::Parameter(uint32_t id, int32_t& index) const
{
    const ValueArrayConstant* values = m_ControllerData.m_ControllerConstant != nullptr
                                           ? m_ControllerData.m_ControllerConstant->m_Values.Get()
                                           : nullptr;
    // The index is the parameter's position among all parameters, which is what
    // m_ParameterCurveMap is indexed by. It is not m_Index, which counts within one type.
    index = FindValueIndex(values, id);
    return index < 0 ? nullptr : &values->m_ValueArray[index];
}

ControllerParameterResult AnimatorControllerPlayable::CheckParameter(uint32_t id, bool setter, uint32_t typeA,
                                                                     uint32_t typeB,
                                                                     const ValueConstant*& value) const
{
    // The checks run from general to particular, and the first that fails names the result. An
    // unknown ID is thus reported before a curve, and a curve before a wrong type. The value
    // pointer may be set even when the result is a failure.
    if (!IsValid() || m_ControllerData.m_ControllerMemory->m_Values.IsNull())
        return ControllerParameterResult::kControllerInvalid;
    int32_t index = -1;
    value = Parameter(id, index);
    if (value == nullptr)
        return ControllerParameterResult::kNoParameter;
    // A parameter driven by a curve refuses to be set, since the next root pass would overwrite
    // the value. The map is empty while no memory is allocated, and setting is then possible.
    if (setter && size_t(index) < m_ParameterCurveMap.size() && m_ParameterCurveMap[index] != -1)
        return ControllerParameterResult::kDrivenByCurve;
    // Two types are accepted because triggers are stored among the booleans; the float and integer
    // callers pass the same type twice.
    if (value->m_Type != typeA && value->m_Type != typeB)
        return ControllerParameterResult::kWrongType;
    const ValueArray& array = *m_ControllerData.m_ControllerMemory->m_Values;
    // The index is compared with the count of its own type's array. On kDone the callers can
    // therefore index that array without another test.
    const uint32_t count = value->m_Type == kFloatParameterType ? array.m_FloatCount
                           : value->m_Type == kIntParameterType ? array.m_IntCount
                                                                : array.m_BoolCount;
    return value->m_Index < count ? ControllerParameterResult::kDone
                                  : ControllerParameterResult::kNoParameter;
}

ControllerParameterResult AnimatorControllerPlayable::GetFloat(uint32_t id, float& out) const
{
    // Set first, so that the caller reads 0 whenever the result is not kDone.
    out = 0.0f;
    const ValueConstant* value = nullptr;
    ControllerParameterResult result =
        CheckParameter(id, false, kFloatParameterType, kFloatParameterType, value);
    if (result == ControllerParameterResult::kDone)
        out = m_ControllerData.m_ControllerMemory->m_Values->m_FloatValues[value->m_Index];
    return result;
}

ControllerParameterResult AnimatorControllerPlayable::SetFloat(uint32_t id, float v)
{
    // Writes to the controller's memory, so the value is seen when the machines are next
    // evaluated.
    const ValueConstant* value = nullptr;
    ControllerParameterResult result =
        CheckParameter(id, true, kFloatParameterType, kFloatParameterType, value);
    if (result == ControllerParameterResult::kDone)
        m_ControllerData.m_ControllerMemory->m_Values->m_FloatValues[value->m_Index] = v;
    return result;
}

ControllerParameterResult AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& out) const
{
    out = 0;
    const ValueConstant* value = nullptr;
    // There is no conversion between types: asking for a float parameter here gives kWrongType and
    // leaves 0.
    ControllerParameterResult result = CheckParameter(id, false, kIntParameterType, kIntParameterType, value);
    if (result == ControllerParameterResult::kDone)
        out = m_ControllerData.m_ControllerMemory->m_Values->m_IntValues[value->m_Index];
    return result;
}

ControllerParameterResult AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t v)
{
    const ValueConstant* value = nullptr;
    // An integer parameter can't be driven by a curve, as DoAllocateMemory maps float bindings,
    // but it goes through the same setter check.
    ControllerParameterResult result = CheckParameter(id, true, kIntParameterType, kIntParameterType, value);
    if (result == ControllerParameterResult::kDone)
        m_ControllerData.m_ControllerMemory->m_Values->m_IntValues[value->m_Index] = v;
    return result;
}

ControllerParameterResult AnimatorControllerPlayable::GetBool(uint32_t id, bool& out) const
{
    out = false;
    const ValueConstant* value = nullptr;
    // A trigger reads as true from being set until a transition consumes it or it is set to false.
    ControllerParameterResult result =
        CheckParameter(id, false, kBoolParameterType, kTriggerParameterType, value);
    if (result == ControllerParameterResult::kDone)
        out = m_ControllerData.m_ControllerMemory->m_Values->m_BoolValues[value->m_Index];
    return result;
}

ControllerParameterResult AnimatorControllerPlayable::SetBool(uint32_t id, bool v)
{
    const ValueConstant* value = nullptr;
    ControllerParameterResult result =
        CheckParameter(id, true, kBoolParameterType, kTriggerParameterType, value);
    // For a trigger, true arms it and false takes it back. UpdateStateMachines clears it once a
    // machine has consumed it.
    if (result == ControllerParameterResult::kDone)
        m_ControllerData.m_ControllerMemory->m_Values->m_BoolValues[value->m_Index] = v;
    return result;
}

// --- state queries -----------------------------------------------------------------------------------------

uint32_t AnimatorControllerPlayable::GetStateMachineCount() const
{
    return IsValid() && m_ControllerData.m_ControllerConstant != nullptr
               ? m_ControllerData.m_ControllerConstant->m_StateMachineCount
               : 0;
}

int32_t AnimatorControllerPlayable::GetLayerStateMachineIndex(int32_t layer) const
{
    // Negative layers are rejected before the cast, which would turn -1 into a very large index.
    if (!IsValid() || layer < 0)
        return -1;
    const LayerRefs refs = Layer(uint32_t(layer));
    return refs.m_Layer != nullptr ? int32_t(refs.m_Layer->m_StateMachineIndex) : -1;
}

bool AnimatorControllerPlayable::GetStateMachineEvents(uint32_t machine, uint32_t (&codes)[3],
                                                       bool& transitionCompleted) const
{
    // The codes and the flag lie in the workspace and describe the machine's latest evaluation. On
    // false the caller's variables are left unchanged.
    if (!IsValid() || m_ControllerData.m_ControllerWorkspace == nullptr ||
        machine >= m_ControllerData.m_ControllerWorkspace->m_StateMachineCount)
        return false;
    const StateMachineWorkspace& workspace =
        *m_ControllerData.m_ControllerWorkspace->m_StateMachineWorkspaces[machine];
    for (uint32_t i = 0; i < 3; ++i)
        codes[i] = workspace.m_EventCodes[i];
    transitionCompleted = workspace.m_Flags[kTransitionCompletedFlag] != 0;
    return true;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() && m_ControllerData.m_ControllerConstant != nullptr
               ? int32_t(m_ControllerData.m_ControllerConstant->m_LayerCount)
               : 0;
}

bool AnimatorControllerPlayable::GetLayerIKPass(int32_t layer) const
{
    if (layer < 0 || layer >= GetLayerCount())
        return false;
    const vovoraz::LayerConstant* constant =
        Element(m_ControllerData.m_ControllerConstant->m_LayerArray,
                m_ControllerData.m_ControllerConstant->m_LayerCount, uint32_t(layer));
    return constant != nullptr && constant->m_IKPass;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    // A node without a valid controller fails silently, whereas a bad index on a valid one is
    // logged against the controller.
    if (!IsValid())
        return false;
    if (layer < 0 || layer >= GetLayerCount())
    {
        LogStringWithMode(kLogModeWarning, __LINE__, m_Controller->GetInstanceID(),
                          "Invalid Layer Index '%d'", layer);
        return false;
    }
    return true;
}

const StateMachineMemory* AnimatorControllerPlayable::GetLayerStateMachineMemory(int32_t layer) const
{
    if (!ValidateLayerIndex(layer))
        return nullptr;
    const LayerRefs refs = Layer(uint32_t(layer));
    // The count is that of the memory, not of the constant, because the memory is what gets
    // indexed. Synchronised layers share the memory of their machine and so report the same states
    // and transitions.
    if (refs.m_Layer == nullptr ||
        refs.m_Layer->m_StateMachineIndex >= m_ControllerData.m_ControllerMemory->m_StateMachineCount)
        return nullptr;
    return m_ControllerData.m_ControllerMemory->m_StateMachineMemory[refs.m_Layer->m_StateMachineIndex].Get();
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, ControllerStateSlot which,
                                              AnimatorStateInfo& out) const
{
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    // The layer index has been validated once the memory is not null, so the cast below is in
    // range.
    const StateMachineConstant* machine = memory != nullptr ? Layer(uint32_t(layer)).m_Machine : nullptr;
    if (machine == nullptr)
        return false;
    uint32_t index = 0;
    float time = 0.0f, length = 0.0f, modifier = 0.0f;
    switch (which)
    {
        case ControllerStateSlot::kCurrent:
            index = memory->m_CurrentStateIndex;
            time = memory->m_CurrentStatePreviousTime;
            length = memory->m_CurrentStateDuration;
            modifier = memory->m_CurrentStateSpeedModifier;
            break;
        case ControllerStateSlot::kNext:
            // The next state is reported only during a transition; outside one its fields may
            // still hold values of an earlier transition. The other slots have no such test.
            if (!memory->m_InTransition)
                return false;
            index = memory->m_NextStateIndex;
            time = memory->m_NextStatePreviousTime;
            length = memory->m_NextStateDuration;
            modifier = memory->m_NextStateSpeedModifier;
            break;
        case ControllerStateSlot::kExit:
            index = memory->m_ExitStateIndex;
            time = memory->m_ExitStatePreviousTime;
            length = memory->m_ExitStateDuration;
            modifier = memory->m_ExitStateSpeedModifier;
            break;
        case ControllerStateSlot::kInterrupted:
            index = memory->m_InterruptedStateIndex;
            time = memory->m_InterruptedStatePreviousTime;
            length = memory->m_InterruptedStateDuration;
            modifier = memory->m_InterruptedStateSpeedModifier;
            break;
        default:
            return false;
    }
    // The index comes from memory and may not name a state, as in a slot that hasn't been filled.
    // The output is then left unchanged.
    const StateConstant* state = Element(machine->m_StateConstantArray, machine->m_StateConstantCount, index);
    if (state == nullptr)
        return false;
    out.m_Name = state->m_NameID;
    out.m_Path = state->m_PathID;
    out.m_FullPath = state->m_FullPathID;
    out.m_NormalizedTime = time;
    out.m_Length = length;
    // The speed is the state's constant setting and the multiplier the value at run time; they are
    // reported apart and not multiplied.
    out.m_Speed = state->m_Speed;
    out.m_SpeedMultiplier = modifier;
    out.m_Tag = state->m_TagID;
    out.m_Loop = state->m_Loop ? 1 : 0;
    return true;
}

AnimationBlendTreePlayable* AnimatorControllerPlayable::ClipInfoTree(int32_t layer, bool current,
                                                                     float& weight) const
{
    if (!ValidateLayerIndex(layer))
        return nullptr;
    const LayerRefs refs = Layer(uint32_t(layer));
    if (refs.m_Layer == nullptr)
        return nullptr;
    const uint32_t j = refs.m_Layer->m_StateMachineIndex;
    AnimationStateMachineMixerPlayable* mixer =
        GetStateMachineMixer(j, refs.m_Layer->m_StateMachineSynchronizedLayerIndex);
    // With the pose node on port 0 the layout is that of an interrupted transition. The trees then
    // no longer stand for current and next state, so there is nothing to report.
    if (mixer == nullptr || mixer->GetTransitionSlot() == 0 ||
        j >= m_ControllerData.m_ControllerWorkspace->m_StateMachineCount)
        return nullptr;
    const bool completed = m_ControllerData.m_ControllerWorkspace->m_StateMachineWorkspaces[j]
                               ->m_Flags[kTransitionCompletedFlag] != 0;
    // Port 0 normally holds the current state. While the completed flag is set, the state just
    // reached is still on port 1, so a question about the current state is answered from there.
    const int32_t port = current && !completed ? 0 : 1;
    const float w = mixer->GetInputWeight(0);
    // Port 1 gets what port 0 leaves: with 0.7 on port 0 the current state weighs 0.7 and the next
    // 0.3.
    weight = port == 0 ? w : 1.0f - w;
    return AnimationPlayableCast<AnimationBlendTreePlayable>(mixer->GetInput(port));
}

int32_t AnimatorControllerPlayable::GetClipInfoCount(int32_t layer, bool current) const
{
    float weight = 0.0f;
    AnimationBlendTreePlayable* tree = ClipInfoTree(layer, current, weight);
    int32_t count = 0;
    // Leaves without weight take no part in the blend and are not counted; the pose input at the
    // end is left out.
    for (int32_t i = 0; tree != nullptr && i + 1 < tree->GetInputCount(); ++i)
        count += tree->GetInputWeight(i) != 0.0f ? 1 : 0;
    return count;
}

void AnimatorControllerPlayable::GetClipInfo(int32_t layer, bool current,
                                             dynamic_array<AnimatorClipInfo>& out) const
{
    out.clear();
    float weight = 0.0f;
    AnimationBlendTreePlayable* tree = ClipInfoTree(layer, current, weight);
    if (tree == nullptr)
        return;
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    // In an interrupted transition the outgoing side is a stored pose, which has no clips to list
    // as current.
    if (current && memory != nullptr && memory->m_InInterruptedTransition)
        return;
    for (int32_t i = 0; i + 1 < tree->GetInputCount(); ++i)
    {
        const float w = tree->GetInputWeight(i);
        AnimationClipPlayable* clip = AnimationPlayableCast<AnimationClipPlayable>(tree->GetInput(i));
        // A leaf port can carry weight without having a clip, and then there is no instance ID to
        // report.
        if (w == 0.0f || clip == nullptr || clip->GetAnimationClip() == nullptr)
            continue;
        // The leaf's share within its tree times the tree's share in the transition: 0.5 of a
        // state at 0.7 gives 0.35. The layer's weight is not part of it.
        out.push_back(AnimatorClipInfo{clip->GetAnimationClip()->GetInstanceID(), w * weight});
    }
}

// --- memory and evaluation ---------------------------------------------------------------------------------

void AnimatorControllerPlayable::DoAllocateMemory(const AnimatorBindingConstant& constant)
{
    // Allocating again without DeallocateMemory in between would lose the mask and the defaults
    // copy, so a node that has its memory returns here.
    if (m_MemoryAllocated || m_Controller == nullptr || !IsValid())
        return;
    const ValueArrayConstant* parameters = m_ControllerData.m_ControllerConstant->m_Values.Get();
    const uint32_t parameterCount = parameters != nullptr ? parameters->m_Count : 0;
    m_ParameterCurveMap.resize(parameterCount, -1);
    m_AnimatorValues = constant.m_Values;
    for (uint32_t b = 0; m_AnimatorValues != nullptr && b < constant.m_GenericBindingCount; ++b)
    {
        const AnimatorGenericBinding& binding = constant.m_GenericBindings[b];
        // Parameter curves are the float bindings on the animator itself with path hash 0. Their
        // attribute is compared with the parameter IDs, so a curve drives the parameter of the
        // same hash.
        if (binding.m_ClassID != kAnimatorClassID || binding.m_PathHash != 0 ||
            binding.m_Kind != kFloatParameterType)
            continue;
        const int32_t parameter = FindValueIndex(parameters, binding.m_Attribute);
        // The map goes from a parameter's position to a position among the animator's values. If
        // parameter 2 matches a binding whose float lies at position 9, entry 2 becomes 9. The
        // entries without a curve stay at -1.
        if (parameter >= 0)
            m_ParameterCurveMap[parameter] = FloatValuePosition(*m_AnimatorValues, binding.m_ValueIndex);
    }
    m_CurveDrivenFloats.clear();
    // Here the index among the floats is kept instead of the position, because PassValuesMask uses
    // it on the mask's float array.
    for (int32_t position : m_ParameterCurveMap)
        if (position >= 0)
            m_CurveDrivenFloats.push_back(m_AnimatorValues->m_ValueArray[position].m_Index);
    // Without parameters the caller's mask is passed on unchanged and no mask of its own is
    // needed. Running out of memory here is logged but does not stop the allocation.
    if (m_AnimatorValues != nullptr && !m_ParameterCurveMap.empty())
    {
        m_ValuesMask = CreateValueArrayMask(*m_AnimatorValues, m_Allocator);
        if (m_ValuesMask == nullptr)
            ErrorStringMsg("Animation: no memory for a controller's values mask; its clips write every value");
    }
    // The layer masks are handed over now because the layer mixer is allocated after this node and
    // can take them into account.
    for (uint32_t i = 0; m_LayerMixer != nullptr && i < m_ControllerData.m_ControllerConstant->m_LayerCount;
         ++i)
        if (const LayerConstant* layer = Element(m_ControllerData.m_ControllerConstant->m_LayerArray,
                                                 m_ControllerData.m_ControllerConstant->m_LayerCount, i))
            m_LayerMixer->SetLayerMask(int32_t(i), layer->m_BodyMask, layer->m_SkeletonMask.Get());
    // The controller gets its own copy of the defaults, with the present parameter values written
    // over the curve-driven entries. Where no clip writes such a curve, the parameter then keeps
    // its value instead of falling to the binding's default. The defaults of the binding constant
    // are shared and stay untouched.
    if (m_AnimatorValues != nullptr && constant.m_DefaultValues != nullptr)
    {
        m_DefaultValuesCopy = CreateValueArray(*m_AnimatorValues, m_Allocator);
        if (m_DefaultValuesCopy != nullptr)
        {
            ValueArrayCopy(*constant.m_DefaultValues, *m_DefaultValuesCopy);
            if (parameters != nullptr && !m_ControllerData.m_ControllerMemory->m_Values.IsNull())
                ValueArrayCopyByMapReverse(*parameters, *m_ControllerData.m_ControllerMemory->m_Values,
                                           *m_AnimatorValues, *m_DefaultValuesCopy,
                                           m_ParameterCurveMap.data());
        }
    }
    AnimationPlayable::DoAllocateMemory(constant);
}

void AnimatorControllerPlayable::DeallocateMemory()
{
    // The map has to be empty afterwards: the resize in DoAllocateMemory fills only new entries
    // with -1, and old entries would keep positions of the previous bindings.
    m_ParameterCurveMap.clear();
    m_CurveDrivenFloats.clear();
    if (m_ValuesMask != nullptr)
        DestroyValueArrayMask(m_ValuesMask, m_Allocator);
    m_ValuesMask = nullptr;
    if (m_DefaultValuesCopy != nullptr)
        DestroyValueArray(m_DefaultValuesCopy, m_Allocator);
    m_DefaultValuesCopy = nullptr;
    m_AnimatorValues = nullptr;
    AnimationPlayable::DeallocateMemory();
}

const ValueArrayMask* AnimatorControllerPlayable::PassValuesMask(const AnimationPlayableEvaluationInput& input,
                                                                 bool rootPass)
{
    // Happens when there are no parameters or the mask could not be allocated. The caller's mask
    // then applies as it stands.
    if (m_ValuesMask == nullptr)
        return input.m_ValuesMask;
    // What the caller asked for: its mask, everything without one, no float when it writes none.
    if (input.m_ValuesMask != nullptr)
        ValueArrayMaskCopy(*input.m_ValuesMask, *m_ValuesMask);
    else
        ValueArrayMaskFill(*m_ValuesMask, true);
    // For a caller without a mask that writes no values, the mask is first filled, then loses its
    // floats, and in the root pass gets back just the curve-driven ones.
    if (!input.m_WriteValues)
        ValueArrayMaskFillFloats(*m_ValuesMask, false);
    // The root-motion pass adds the curve-driven floats (they feed the parameters before the state
    // machines read them); the full pass leaves them out, as that pass already wrote them.
    bool* floats = m_ValuesMask->m_FloatValues.Get();
    for (uint32_t index : m_CurveDrivenFloats)
        if (floats != nullptr && index < m_ValuesMask->m_FloatCount)
            floats[index] = rootPass;
    // The mask is this node's single buffer and is overwritten by the next pass, so the result
    // must not be kept beyond the evaluation.
    return m_ValuesMask;
}

void AnimatorControllerPlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                                    const AnimationPlayableEvaluationInput& input,
                                                    vovoraz::AnimationNodeOutput& output)
{
    const ValueArrayConstant* parameters = m_ControllerData.m_ControllerConstant != nullptr
                                               ? m_ControllerData.m_ControllerConstant->m_Values.Get()
                                               : nullptr;
    // True whenever the controller has parameters and the animator has values, even if no
    // parameter is driven by a curve; the copies by map then have no entry to work on.
    const bool curves = !m_ParameterCurveMap.empty() && parameters != nullptr &&
                        m_AnimatorValues != nullptr && output.m_Values != nullptr;
    // The mapped entries of the output start from the controller's parameter defaults, so a driven
    // value that no clip writes has a defined content when it is copied back below.
    if (curves && !m_ControllerData.m_ControllerConstant->m_DefaultValues.IsNull())
        ValueArrayCopyByMapReverse(*parameters, *m_ControllerData.m_ControllerConstant->m_DefaultValues,
                                   *m_AnimatorValues, *output.m_Values, m_ParameterCurveMap.data());
    AnimationPlayableEvaluationInput own = input;
    if (curves)
        own.m_ValuesMask = PassValuesMask(input, true);
    // Values must be written in this pass even if the caller wants none, or the curve-driven
    // floats would not reach the output. The mask made above keeps the other floats out in that
    // case.
    own.m_WriteValues = own.m_WriteValues || curves;
    if (m_DefaultValuesCopy != nullptr)
        own.m_DefaultValuesOverride = m_DefaultValuesCopy;
    AnimationPlayable::EvaluateRootMotion(constant, own, output);
    // Brings the evaluated curves back into the parameters, where the state machines read them at
    // their next update. It has to follow the base call, which evaluates the clips.
    if (curves && !m_ControllerData.m_ControllerMemory->m_Values.IsNull())
        ValueArrayCopyByMap(*m_AnimatorValues, *output.m_Values, *parameters,
                            *m_ControllerData.m_ControllerMemory->m_Values, m_ParameterCurveMap.data());
}

void AnimatorControllerPlayable::Evaluate(const AnimatorBindingConstant& constant,
                                          const AnimationPlayableEvaluationInput& input,
                                          vovoraz::AnimationNodeOutput& output)
{
    // The caller's input is constant and may serve other nodes too, so the changes are made on a
    // copy.
    AnimationPlayableEvaluationInput own = input;
    if (!m_ParameterCurveMap.empty())
    {
        // With no curve-driven parameter and a caller asking for every value, the pass's mask would be
        // all set: the clips take no mask then, which writes the same and copies straight through.
        const bool everything =
            input.m_ValuesMask == nullptr && input.m_WriteValues && m_CurveDrivenFloats.empty();
        own.m_ValuesMask = everything ? nullptr : PassValuesMask(input, false);
        // Writing can be switched on regardless of the caller because the mask carries the
        // caller's wish: where no values were wanted, PassValuesMask has already removed the
        // floats.
        own.m_WriteValues = true;
    }
    if (m_DefaultValuesCopy != nullptr)
        own.m_DefaultValuesOverride = m_DefaultValuesCopy;
    AnimationPlayable::Evaluate(constant, own, output);
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid())
        return;
    // Clips are appended to what the caller has gathered. Missing ones are left out, and a clip
    // that is listed twice is added twice.
    for (AnimationClip* clip : m_Clips)
        if (clip != nullptr)
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CapturePose(const AnimatorBindingConstant& constant,
                                             vovoraz::AnimationNodeOutput& output)
{
    if (!IsValid() || m_LayerMixer == nullptr)
        return;
    // Goes straight to the state machine mixers and hands each the same output. The pose nodes
    // below them decide by their own request flag whether they copy it.
    for (int32_t i = 0; i < m_LayerMixer->GetInputCount(); ++i)
        if (AnimationPlayable* mixer = GetEffectiveInput(*m_LayerMixer, i))
            mixer->CapturePose(constant, output);
    // The request is served and is cleared here; the next UpdateStateMachines raises it again if a
    // machine still needs a capture.
    m_CapturePoseRequested = false;
}

void AnimatorControllerPlayable::CollectAnimationEvents(float weight,
                                                        dynamic_array<AnimationClipEventRecord>& ranges)
{
    if (!IsValid() || m_LayerMixer == nullptr)
        return;
    for (uint32_t i = 0; i < m_ControllerData.m_ControllerConstant->m_LayerCount &&
                         int32_t(i) < m_LayerMixer->GetInputCount();
         ++i)
    {
        const float layerWeight = m_LayerMixer->GetInputWeight(int32_t(i));
        const LayerRefs refs = Layer(i);
        // A layer without weight adds no events, and its clips aren't visited.
        if (layerWeight == 0.0f || refs.m_Layer == nullptr)
            continue;
        const uint32_t j = refs.m_Layer->m_StateMachineIndex;
        AnimationStateMachineMixerPlayable* mixer =
            GetStateMachineMixer(j, refs.m_Layer->m_StateMachineSynchronizedLayerIndex);
        if (mixer == nullptr || j >= m_ControllerData.m_ControllerWorkspace->m_StateMachineCount)
            continue;
        // Weights multiply on the way down. With 0.5 for the layer, 1 from the caller, 0.4 for the
        // port and 0.5 for the clip, the clip's events get 0.1.
        const float w = layerWeight * weight;
        // Visits the two state trees. If the transition slot is port 0, that port holds the pose
        // node, which has no events, and the loop starts at port 1.
        for (int32_t port = mixer->GetTransitionSlot() != 0 ? 0 : 1; port < 2; ++port)
        {
            AnimationBlendTreePlayable* tree =
                AnimationPlayableCast<AnimationBlendTreePlayable>(mixer->GetInput(port));
            if (tree == nullptr)
                continue;
            const float wv = w * mixer->GetInputWeight(port);
            const uint32_t code =
                m_ControllerData.m_ControllerWorkspace->m_StateMachineWorkspaces[j]->m_EventCodes[port];
            for (int32_t c = 0; c + 1 < tree->GetInputCount(); ++c)
            {
                AnimationPlayable* clip = GetEffectiveInput(*tree, c);
                if (clip == nullptr)
                    continue;
                const float clipWeight = tree->GetInputWeight(c);
                // A silent leaf in an active tree collects nothing, whatever the event code says.
                // It is told the weight of its tree as its previous event weight, for use when it
                // is blended in later.
                if (clipWeight == 0.0f && wv > 0.0f)
                {
                    clip->SetPreviousEventWeight(wv);
                    continue;
                }
                const float wc = wv * clipWeight;
                // Bits 0 and 1 of the port's event code force a collection even at weight 0, so
                // events at the end of a fading state aren't lost. Bit 1 also sets the weight
                // passed on to 0: code 2 with a weight of 0.1 collects with 0, while code 1
                // collects with 0.1.
                if (wc != 0.0f || (code & 3u) != 0)
                    clip->CollectAnimationEvents((code & 2u) != 0 ? 0.0f : wc, ranges);
            }
        }
    }
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    // Adds the node itself and does not go on into its inputs, which are its private sub-graph.
    playables.push_back(this);
}

void AnimatorControllerPlayable::LinkControllerUsers(UserList& users)
{
    if (m_Controller != nullptr)
        UserListLink(users, m_Controller->GetUsers());
    AnimationPlayable::LinkControllerUsers(users);
}

void AnimatorControllerPlayable::OnDestroy()
{
    // Same order as in Rebuild: what refers to the controller data goes before the data, and the
    // base class comes last. The destructor repeats two of these steps on fields that are already
    // empty.
    DeallocateMemory();
    DestroyGraph();
    ReleaseStateMachineBehaviours();
    DestroyControllerData();
    AnimationPlayable::OnDestroy();
}

// --- memory snapshots --------------------------------------------------------------------------------------

namespace
{
// The memory packed as a blob into a block of the allocator; a null block when packing fails or the
// allocator gives none (logged only when asked: an in-place allocator refusing is not an error).
ControllerMemorySnapshot WriteControllerMemory(ControllerMemory& memory, memory::RuntimeBaseAllocator& allocator,
                                               bool logNoBlock)
{
    ControllerMemorySnapshot snapshot;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Packed with 8-byte offset slots the block is used in place.
    if (!BlobWriteControllerMemory(memory, bytes, kBlobWideOffsetPlatforms[0], false) || bytes.empty())
        return snapshot;
    // The packed bytes are complete in a temporary buffer before the allocator is asked. The
    // source may therefore lie in the very block an in-place allocator hands out.
    snapshot.m_Block = allocator.Allocate(bytes.size(), 16);
    if (snapshot.m_Block == nullptr)
    {
        if (logNoBlock)
            ErrorString("Controller memory: no memory for a snapshot");
        return snapshot;
    }
    // Offsets are relative to their slots: the packed bytes work wherever they are copied.
    std::memcpy(snapshot.m_Block, bytes.data(), bytes.size());
    snapshot.m_Size = bytes.size();
    return snapshot;
}
} // namespace

ControllerMemorySnapshot SerializeControllerMemory(ControllerMemory& memory,
                                                   memory::RuntimeBaseAllocator& allocator)
{
    // The block belongs to the caller and has to go back to the same allocator. A failed
    // allocation is logged here because the caller has no second attempt to fall back on.
    return WriteControllerMemory(memory, allocator, true);
}

void AnimatorControllerPlayable::FreeControllerMemory()
{
    // A recorded size marks memory that is one packed block and is returned with a single call.
    // Size 0 means separately allocated parts, which must be destroyed one by one. The two kinds
    // can't be mixed up without freeing addresses inside a block.
    if (m_ControllerData.m_ControllerMemorySize != 0)
        m_Allocator.Deallocate(m_ControllerData.m_ControllerMemory);
    else
        DestroyControllerMemory(m_ControllerData.m_ControllerMemory, m_Allocator);
    m_ControllerData.m_ControllerMemory = nullptr;
    m_ControllerData.m_ControllerMemorySize = 0;
}

void AnimatorControllerPlayable::MakeMemoryContiguous()
{
    // Does nothing for memory that is one block already. If no block can be had, the separate
    // parts stay in use.
    if (m_ControllerData.m_ControllerMemory == nullptr || IsMemoryContiguous())
        return;
    const ControllerMemorySnapshot snapshot =
        SerializeControllerMemory(*m_ControllerData.m_ControllerMemory, m_Allocator);
    if (snapshot.m_Block == nullptr)
        return;
    // The old memory is freed only now because the snapshot was packed from it. The size has to be
    // recorded after the call, which resets it to 0.
    FreeControllerMemory();
    m_ControllerData.m_ControllerMemory = snapshot.Memory();
    m_ControllerData.m_ControllerMemorySize = snapshot.m_Size;
}

bool AnimatorControllerPlayable::LoadControllerMemory(ControllerMemory& source)
{
    if (m_ControllerData.m_ControllerMemory == nullptr || m_ControllerData.m_ControllerConstant == nullptr)
        return false;
    // The snapshot must match in machines, layers and motion sets per machine, because the
    // workspace and the mixer table keep the sizes of this controller and are indexed along with
    // the loaded memory.
    bool sameShape = source.m_StateMachineCount == m_ControllerData.m_ControllerMemory->m_StateMachineCount &&
                     source.m_LayerCount == m_ControllerData.m_ControllerMemory->m_LayerCount &&
                     !source.m_Values.IsNull();
    for (uint32_t j = 0; sameShape && j < source.m_StateMachineCount; ++j)
        sameShape =
            !source.m_StateMachineMemory[j].IsNull() &&
            source.m_StateMachineMemory[j]->m_SynchronizedLayerCount ==
                m_ControllerData.m_ControllerMemory->m_StateMachineMemory[j]->m_SynchronizedLayerCount;
    if (!sameShape)
    {
        ErrorString("Controller memory: the snapshot was not taken from this controller's shape");
        return false;
    }
    // In place: the current block, of its recorded size, is the whole of an in-place allocator, which
    // refuses a snapshot that does not fit (and a memory that is not one block has no room to offer).
    ControllerMemorySnapshot loaded;
    if (m_ControllerData.m_ControllerMemorySize != 0)
    {
        // The recorded size is kept even if a smaller snapshot is loaded, so the full block stays
        // available for the next load.
        memory::InPlaceAllocator inPlace(m_ControllerData.m_ControllerMemory, m_ControllerData.m_ControllerMemorySize);
        loaded = WriteControllerMemory(source, inPlace, false);
    }
    if (loaded.m_Block == nullptr)
    {
        // A new block of the snapshot's size; the old memory is freed only once the new one is written,
        // so a failure leaves the node as it was.
        loaded = WriteControllerMemory(source, m_Allocator, false);
        if (loaded.m_Block == nullptr)
        {
            ErrorString("Controller memory: no memory to load a snapshot");
            return false;
        }
        FreeControllerMemory();
        m_ControllerData.m_ControllerMemory = loaded.Memory();
        m_ControllerData.m_ControllerMemorySize = loaded.m_Size;
    }
    // Set after the load, which has replaced the whole memory including this flag. From here on
    // PrepareFrame leaves the machines alone.
    m_ControllerData.m_ControllerMemory->m_InPlayback = true;
    // The graph's ports are not part of the snapshot. If the loaded state is in an interrupted
    // transition and the mixers are not, or the other way round, the mixers have to be rearranged
    // to agree with the memory.
    for (uint32_t j = 0; j < m_Mixers.size() && j < m_ControllerData.m_ControllerMemory->m_StateMachineCount;
         ++j)
    {
        const bool interrupted =
            m_ControllerData.m_ControllerMemory->m_StateMachineMemory[j]->m_InInterruptedTransition;
        const bool footIK =
            j < m_ControllerData.m_ControllerWorkspace->m_StateMachineCount &&
            m_ControllerData.m_ControllerWorkspace->m_StateMachineWorkspaces[j]->m_Flags[kFootIKFlag] != 0;
        for (AnimationStateMachineMixerPlayable* mixer : m_Mixers[j])
            if (mixer != nullptr)
                mixer->SyncTransitionLayout(interrupted, footIK);
    }
    return true;
}

AnimatorControllerPlayable* CreateAnimatorControllerPlayable(PlayableGraph& graph,
                                                             RuntimeAnimatorController* controller)
{
    // The node is made in the graph first, since SetController builds the sub-graph and needs the
    // graph for it. Null is returned when the node can't be made.
    AnimatorControllerPlayable* node = graph.CreatePlayableOf<AnimatorControllerPlayable>();
    if (node != nullptr)
        node->SetController(controller);
    return node;
}

void PrepareAnimationSubtree(AnimationPlayable& root, const AnimatorBindingConstant& constant)
{
    // Answers the rebind request that a controller raises on the root in PrepareFrame.
    AllocateSubtree(root, constant);
    // What the allocation itself marks (a controller setting its layer masks) is allocated already: the
    // nodes below allocate after the nodes above them.
    root.SetSubtreeNeedsRebind(false);
}
