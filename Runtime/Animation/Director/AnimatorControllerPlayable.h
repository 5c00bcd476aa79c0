#pragma once
// AnimatorControllerPlayable: plays a RuntimeAnimatorController inside a playable graph. It owns the
// controller's runtime records (input, memory with the parameters and layer weights, workspace) and a
// fixed sub-graph below itself: one layer mixer at input 0, per controller layer a state-machine mixer
// whose ports 0 and 1 are blend trees (clip nodes for the largest leaf count, then a pose node) and port
// 2 a pose node. Each frame UpdateStateMachines runs every state machine, which picks the clips, times
// and weights of those nodes through the StateMachinePlayables operations; the nodes then sample and
// mix as any animation subtree.
//
// Parameter operations answer result codes (ControllerParameterResult) and never log; the animator
// turns them into messages. A controller without a constant leaves the node invalid: parameters answer
// kControllerInvalid and the queries their neutral values.
//
// Ownership: the graph owns the node and the sub-graph nodes; the node's records come from its node
// allocator and go back at destruction. The controller must outlive the node or be replaced first.
// Threads: main thread for structure and parameters; a frame's update runs on one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/StateMachineEvaluation.h"

struct AnimationSetBindings;
class AnimationBlendTreePlayable;
class AnimationLayerMixerPlayable;
class AnimationStateMachineMixerPlayable;
class RuntimeAnimatorController;

// Result codes of the parameter operations.
enum class ControllerParameterResult : uint32_t
{
    kDone = 1,
    kWrongType = 2,
    kNoParameter = 4,
    kControllerInvalid = 8,
    kDrivenByCurve = 16,
};

// Which state a state query names.
enum class ControllerStateSlot : int32_t
{
    kCurrent = 0,
    kNext = 1,
    kExit = 2,
    kInterrupted = 3,
};

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};

class AnimatorControllerPlayable final : public AnimationPlayable,
                                         public vovoraz::StateMachinePlayables,
                                         public vovoraz::StateMachineHandle,
                                         public IStateMachineBehaviourSender
{
public:
    AnimatorControllerPlayable();
    static constexpr bool IsKind(AnimationPlayableKind kind)
    {
        return kind == AnimationPlayableKind::kController;
    }
    ~AnimatorControllerPlayable() override;

    // Playable and AnimationPlayable.
    bool CanRunOnWorker() const override { return m_MultiThreaded; }
    // The managed AnimatorControllerPlayable (null until the animation module's classes are loaded).
    ScriptingClassPtr GetScriptClass() const override;
    void PrepareFrame(PlayableVisit& visit) override;
    void OnDestroy() override;
    void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                            const AnimationPlayableEvaluationInput& input,
                            vovoraz::AnimationNodeOutput& output) override;
    void Evaluate(const AnimatorBindingConstant& constant, const AnimationPlayableEvaluationInput& input,
                  vovoraz::AnimationNodeOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void CapturePose(const AnimatorBindingConstant& constant, vovoraz::AnimationNodeOutput& output) override;
    void CollectAnimationEvents(float weight, dynamic_array<AnimationClipEventRecord>& ranges) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables) override;
    void LinkControllerUsers(UserList& users) override;
    void DoAllocateMemory(const AnimatorBindingConstant& constant) override;
    void DeallocateMemory() override;

    // The controller played; a new one rebuilds the records, the sub-graph and marks the bindings dirty.
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    // Recreates everything from the current controller.
    void Rebuild();

    // StateMachineHandle and IStateMachineBehaviourSender: the validity, and the sub-state-machine
    // notifications of an evaluation, sent at once to the behaviours of the machine on its layer.
    bool IsValid() const override { return m_ControllerData.m_ControllerMemory != nullptr; }
    bool AcceptsNotifications() const override { return HasStateMachineBehaviours(); }
    void Notify(uint32_t fullPathID, vovoraz::StateMachineNotification code) override;

    // IStateMachineBehaviourSender.
    bool HasStateMachineBehaviours() const override { return !m_StateMachineBehaviours.empty(); }
    const dynamic_array<int32_t>& GetStateMachineBehaviours() const override
    {
        return m_StateMachineBehaviours;
    }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override;
    Object* GetBehaviourAnimator() const override { return m_BehaviourAnimator; }
    HPlayable GetBehaviourPlayableHandle() override { return GetHandle(); }
    // The animator that plays the node, told to the behaviours (null: none).
    void SetBehaviourAnimator(Object* animator) { m_BehaviourAnimator = animator; }

    // The behaviour list from the controller's: shared behaviours (their class marked
    // SharedBetweenAnimatorsAttribute) and references that do not resolve to a script are listed as
    // they are, every other behaviour is copied (hidden) and its copy listed. Only while valid and the
    // list is empty. A reset of the controller while a copy wakes drops the copies and the controller
    // data (logged).
    void SetupStateMachineBehaviours();
    // Destroys the copies the set-up made and empties the list.
    void ReleaseStateMachineBehaviours();

    // Runs every state machine for a step of delta seconds, then applies the layer weights.
    void UpdateStateMachines(float delta);
    // After the frame's state machines: the first evaluation is over.
    void AfterStateMachines();

    ControllerParameterResult GetFloat(uint32_t id, float& out) const;
    ControllerParameterResult SetFloat(uint32_t id, float value);
    ControllerParameterResult GetInteger(uint32_t id, int32_t& out) const;
    ControllerParameterResult SetInteger(uint32_t id, int32_t value);
    // Bool and trigger parameters alike.
    ControllerParameterResult GetBool(uint32_t id, bool& out) const;
    ControllerParameterResult SetBool(uint32_t id, bool value);
    ControllerParameterResult SetTrigger(uint32_t id) { return SetBool(id, true); }
    ControllerParameterResult ResetTrigger(uint32_t id) { return SetBool(id, false); }

    int32_t GetLayerCount() const;
    // Whether the layer asks for the IK pass ("OnAnimatorIK" with its index); false for a layer outside
    // the controller or an invalid node.
    bool GetLayerIKPass(int32_t layer) const;
    // Logs "Invalid Layer Index '%d'" for an index outside the layers of a valid node.
    bool ValidateLayerIndex(int32_t layer) const;
    bool IsInTransition(int32_t layer) const;
    const vovoraz::StateMachineMemory* GetLayerStateMachineMemory(int32_t layer) const;
    bool GetStateInfo(int32_t layer, ControllerStateSlot which, AnimatorStateInfo& out) const;
    // The clips of the layer's current (or next) state with weight.
    int32_t GetClipInfoCount(int32_t layer, bool current) const;
    void GetClipInfo(int32_t layer, bool current, dynamic_array<AnimatorClipInfo>& out) const;

    const vovoraz::ControllerMemory* GetControllerMemory() const
    {
        return m_ControllerData.m_ControllerMemory;
    }
    // The controller's state machine count, 0 while invalid; the state machine a layer plays (-1 for a
    // layer outside the controller).
    uint32_t GetStateMachineCount() const;
    int32_t GetLayerStateMachineIndex(int32_t layer) const;
    // The event slots the machine's last evaluation left (current, next, interrupted state; each a mask
    // of state-machine message bits, 128 for none) and whether a transition completed in it. False for a
    // machine outside the controller or an invalid node.
    bool GetStateMachineEvents(uint32_t machine, uint32_t (&codes)[3], bool& transitionCompleted) const;

    // Replaces the memory by one position-independent block (the form snapshots load into in place).
    void MakeMemoryContiguous();
    bool IsMemoryContiguous() const { return m_ControllerData.m_ControllerMemorySize != 0; }
    // The byte size of the contiguous block, 0 while the memory is not one block.
    size_t GetControllerMemorySize() const { return m_ControllerData.m_ControllerMemorySize; }
    // Writes a snapshot over the memory: in place through an in-place allocator over the current block
    // when it fits there, else into a new block of the node allocator (the old memory freed after).
    // Freezes the state machines (the recorder's playback drives them) and brings every state-machine
    // mixer to the layout the snapshot's machines are in. False (logged) for a snapshot of another
    // controller's shape.
    bool LoadControllerMemory(vovoraz::ControllerMemory& source);
    vovoraz::ControllerInput* GetControllerInput() { return m_ControllerData.m_ControllerInput; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t machine, uint32_t motionSet) const;

    // StateMachinePlayables, for the state machine being evaluated (layer is its motion set).
    void SetMixerInputWeight(uint32_t layer, vovoraz::StateTreePort port, float weight) override;
    void ClearTreeWeights(uint32_t layer, vovoraz::StateTreePort port) override;
    bool TreeHasActiveInput(uint32_t layer, vovoraz::StateTreePort port) const override;
    void SetBlendTreeLeaves(uint32_t layer, vovoraz::StateTreePort port,
                            const vovoraz::BlendTreeConstant& tree,
                            const vovoraz::StateConstant& state) override;
    void SetBlendTreeLeafWeights(uint32_t layer, vovoraz::StateTreePort port,
                                 const vovoraz::StateConstant& state, const vovoraz::BlendTreeOutput& output,
                                 float cycleOffset, bool mirror) override;
    bool SetBlendTreeTimes(uint32_t layer, vovoraz::StateTreePort port, float time, float infoTime,
                           float previousTime, float length, float speedMultiplier,
                           bool timeParameterDriven) override;
    void SetBlendTreePoseWeight(uint32_t layer, vovoraz::StateTreePort port, bool on) override;
    void InterruptTransition(uint32_t layer, bool footIK, bool flag) override;
    bool GetInterruptedFlag(uint32_t layer) const override;
    void CompleteTransition(uint32_t layer) override;
    void RequestParkedReplay(uint32_t layer) override;

private:
    struct LayerRefs
    {
        const vovoraz::LayerConstant* m_Layer = nullptr;
        const vovoraz::StateMachineConstant* m_Machine = nullptr;
    };

    bool SetupControllerData();
    void DestroyControllerData();
    // Frees the controller memory, a contiguous block or a tree of records.
    void FreeControllerMemory();
    void BuildGraph();
    void DestroyGraph();
    bool BuildLayer(uint32_t layer);
    void ApplyControllerLayers();
    void FillTimingWeights(uint32_t machine, float* weights) const;
    vovoraz::StateMachineInput MachineInput(uint32_t machine, float delta);
    LayerRefs Layer(uint32_t layer) const;
    const vovoraz::StateMachineConstant* Machine(uint32_t machine) const;
    AnimationBlendTreePlayable* Tree(uint32_t layer, vovoraz::StateTreePort port) const;
    const vovoraz::ValueConstant* Parameter(uint32_t id, int32_t& index) const;
    ControllerParameterResult CheckParameter(uint32_t id, bool setter, uint32_t typeA, uint32_t typeB,
                                             const vovoraz::ValueConstant*& value) const;
    // The values mask a pass hands its inputs (the caller's own when the node keeps none).
    const vovoraz::ValueArrayMask* PassValuesMask(const AnimationPlayableEvaluationInput& input, bool rootPass);
    // The tree a clip query reads and its share of the mixer; null for none.
    AnimationBlendTreePlayable* ClipInfoTree(int32_t layer, bool current, float& weight) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    // What the node made for its controller: null while it has none (or it is not valid).
    struct Memory
    {
        virtual ~Memory() = default;
        const vovoraz::ControllerConstant* m_ControllerConstant = nullptr;
        // The controller's set bindings (its clip set); the controller owns them.
        AnimationSetBindings* m_ControllerBindings = nullptr;
        vovoraz::ControllerInput* m_ControllerInput = nullptr;
        vovoraz::ControllerMemory* m_ControllerMemory = nullptr;
        vovoraz::ControllerWorkspace* m_ControllerWorkspace = nullptr;
        // Cleared at creation: the byte size of the controller memory's block once the memory is one
        // position-independent block of the node allocator (MakeMemoryContiguous, LoadControllerMemory),
        // the room a snapshot may be loaded into in place; 0 while it is a tree of records.
        size_t m_ControllerMemorySize = 0;
    };
    Memory m_ControllerData;
    // The controller's clips by the index the blend-tree leaves use, with their compiled constants.
    dynamic_array<AnimationClip*> m_Clips{kMemAnimation};
    dynamic_array<const vovoraz::ClipMuscleConstant*> m_ClipConstants{kMemAnimation};
    // Per parameter, the animator value a clip curve writes into it (-1: none); empty until allocated.
    dynamic_array<int32_t> m_ParameterCurveMap{kMemAnimation};
    const vovoraz::ValueArrayConstant* m_AnimatorValues = nullptr;
    vovoraz::ValueArray* m_DefaultValuesCopy = nullptr;
    // The animator floats that clip curves write into parameters, and the values mask each pass hands
    // its inputs: the root-motion pass writes only those floats (besides whatever its caller asked
    // for), the full pass everything its caller asked for but those.
    dynamic_array<uint32_t> m_CurveDrivenFloats{kMemAnimation};
    vovoraz::ValueArrayMask* m_ValuesMask = nullptr;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    HPlayable m_LayerMixerHandle = NullPlayableHandle<Playable>();
    // Per state machine, its mixers by motion set.
    dynamic_array<dynamic_array<AnimationStateMachineMixerPlayable*>> m_Mixers{kMemAnimation};
    uint32_t m_EvaluatedMachine = 0;
    int32_t m_EvaluatedLayer = 0; // the layer owning the machine being evaluated
    // Instance IDs of the behaviours, by the controller's list positions; the subset this node copied.
    dynamic_array<int32_t> m_StateMachineBehaviours{kMemAnimation};
    dynamic_array<int32_t> m_BehaviourCopies{kMemAnimation};
    Object* m_BehaviourAnimator = nullptr;
    bool m_MultiThreaded = true;
};

// A controller memory packed as one block from the allocator: null (logged) when packing fails or the
// allocator gives no block.
struct ControllerMemorySnapshot
{
    void* m_Block = nullptr;
    size_t m_Size = 0;

    vovoraz::ControllerMemory* Memory() const { return static_cast<vovoraz::ControllerMemory*>(m_Block); }
};
ControllerMemorySnapshot SerializeControllerMemory(vovoraz::ControllerMemory& memory,
                                                   vovoraz::memory::RuntimeBaseAllocator& allocator);

// A controller playable for the controller in the graph; null when memory runs out.
AnimatorControllerPlayable* CreateAnimatorControllerPlayable(PlayableGraph& graph,
                                                             RuntimeAnimatorController* controller);

// Gives every animation node of the subtree its memory for the constant, first taking back what it
// held when the root's subtree was marked for a rebind (a new clip, a new controller). What an animator
// does before each evaluation; tools and tests call it themselves.
void PrepareAnimationSubtree(AnimationPlayable& root, const AnimatorBindingConstant& constant);
