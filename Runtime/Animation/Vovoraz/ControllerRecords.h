#pragma once
// The mutable records of one controller instance, made from its ControllerConstant: the input (speed and
// per-layer jump requests), the memory (per state machine its state, per layer its weight, and the parameter
// values), the workspace (per state machine its output and scratch, and the trigger-consumed flags), and
// the clip set the binding code fills. The memory can be flattened into one position-independent block
// with the blob writer; the other records are made piece by piece and use plain pointers.
//
// Ownership: the creator owns a record and destroys it with the same allocator; a destroy frees every piece
// its create allocated (pointed-to arrays first) and ignores null. A flattened memory is one block, freed
// as one, never through DestroyControllerMemory. A create whose allocator refuses a piece frees what it
// had made, logs and answers null. Threads: no shared state.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace vovoraz
{

struct ClipMuscleConstant;

// A layer's request to jump or cross-fade to a state; m_StateID 0 is no request.
struct GotoStateInfo
{
    int32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_DenormalizedTimeOffset = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    bool m_FixedTransition = false;
};

struct ControllerInput
{
    float m_SpeedFactor = 1.0f; // handed to every state machine evaluation
    uint32_t m_Words[2] = {0, 0};
    uint32_t m_LayerCount = 0;
    GotoStateInfo* m_GotoStateInfos = nullptr; // one per layer; null without layers
};

struct StateMachineMemory
{
    uint32_t m_SynchronizedLayerCount = 0;
    OffsetPtr<float> m_SynchronizedLayerAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_InterruptedStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_InterruptedStatePreviousTime = 0.0f;
    float m_ExitStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_NextStateBaseDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_InterruptedStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_InterruptedStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_SynchronizedLayerAutoWeightArray", m_SynchronizedLayerCount,
                            m_SynchronizedLayerAutoWeightArray);
        transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
        transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        transfer.Transfer(m_InterruptedStateIndex, "m_InterruptedStateIndex");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        transfer.Transfer(m_TransitionType, "m_TransitionType");
        transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        transfer.Transfer(m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
        transfer.Transfer(m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
        transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
        transfer.Transfer(m_NextStateBaseDuration, "m_NextStateBaseDuration");
        transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        transfer.Transfer(m_InterruptedStateDuration, "m_InterruptedStateDuration");
        transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        transfer.Transfer(m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
        transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        transfer.Transfer(m_TransitionTime, "m_TransitionTime");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        transfer.Transfer(m_InTransition, "m_InTransition");
        transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        transfer.Transfer(m_FixedTransition, "m_FixedTransition");
        transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
        transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
    }
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights; // null without layers
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    static const char* GetTypeString() { return "ControllerMemory"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_StateMachineMemory", m_StateMachineCount, m_StateMachineMemory);
        TransferOffsetArray(transfer, "m_LayerWeights", m_LayerCount, m_LayerWeights);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};

// The event code a state machine workspace holds when its evaluation raised none.
inline constexpr uint32_t kNoStateMachineEvent = 128;

struct StateMachineWorkspace
{
    uint32_t m_EventCodes[3] = {kNoStateMachineEvent, kNoStateMachineEvent, kNoStateMachineEvent};
    void* m_Playables = nullptr; // set by the controller playable before each evaluation
    uint8_t m_Flags[4] = {0, 0, 0, 0};
};

struct BlendTreeLeafOutput
{
    float m_Weight = 0.0f;
    int32_t m_ClipIndex = 0; // -1 marks an empty entry during evaluation
    float m_ReciprocalDuration = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    int32_t m_LeafIndex = 0;
};

struct BlendTreeOutput
{
    BlendTreeLeafOutput* m_Leaves = nullptr;
    uint32_t m_Capacity = 0;
    float m_Duration = 0.0f;
};

// Per node of the largest blend tree: the node weights, the child-weight scratch and the two scratch arrays
// of the freeform weightings; all null when the state machine has no blend tree nodes.
struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    float* m_FreeformWeights = nullptr;
    Vector2f* m_FreeformPoints = nullptr; // not cleared at creation
};

// The blend records of one synchronized layer.
struct SynchronizedLayerBlend
{
    BlendTreeOutput m_Output;
    BlendTreeWorkspace m_Workspace;
    uint32_t m_Words[2] = {0, 0};
};

struct StateMachineOutput
{
    uint32_t m_SynchronizedLayerCount = 0;
    SynchronizedLayerBlend* m_Blends = nullptr;   // one per synchronized layer
    const ValueArrayConstant* m_Values = nullptr; // set by the controller playable before each evaluation
    bool* m_TriggerConsumed = nullptr;            // likewise
    uint32_t m_LeafCapacity = 0;
};

struct ControllerWorkspace
{
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    // One flag per bool or trigger value, by its index among the bool values; null without any.
    bool* m_TriggerConsumed = nullptr;
    uint32_t m_TriggerConsumedCount = 0;
    uint32_t m_StateMachineCount = 0;
    // One float per synchronized layer of the state machine that has the most; null when none has any.
    float* m_SynchronizedLayerScratch = nullptr;
    uint32_t m_SynchronizedLayerScratchCount = 0;
};

inline constexpr uint32_t kControllerClipArrays = 8;

struct ControllerClipEntry
{
    const ClipMuscleConstant* m_Clip = nullptr;
    uint32_t m_Word0 = 0;
    // Owned: blocks of the set's allocator (DestroyControllerClipSet frees them), or parts of the animation
    // set's one block when the set bindings made the clip set (freed with that block).
    void* m_Arrays[kControllerClipArrays] = {};
    uint32_t m_Word1 = 0;
};

struct ControllerClipSet
{
    uint32_t m_ClipCount = 0;
    ControllerClipEntry* m_Clips = nullptr;
    ValueArrayConstant* m_Values = nullptr; // owned
    int32_t m_Words[3] = {-1, -1, 0};
};

ControllerInput* CreateControllerInput(const ControllerConstant& constant,
                                       memory::RuntimeBaseAllocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::RuntimeBaseAllocator& allocator);

// The memory at the constant's defaults: every state machine at its default state, every layer at its
// default weight, the parameters at the constant's default values.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant,
                                         memory::RuntimeBaseAllocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::RuntimeBaseAllocator& allocator);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant,
                                             memory::RuntimeBaseAllocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::RuntimeBaseAllocator& allocator);

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant,
                                               memory::RuntimeBaseAllocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::RuntimeBaseAllocator& allocator);

// One set of blend records per synchronized layer: leafCapacity leaf entries each, and workspace arrays for
// the largest blend tree of the state machine's own.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t leafCapacity,
                                             memory::RuntimeBaseAllocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::RuntimeBaseAllocator& allocator);

StateMachineWorkspace* CreateStateMachineWorkspace(memory::RuntimeBaseAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::RuntimeBaseAllocator& allocator);

ControllerClipSet* CreateControllerClipSet(uint32_t clipCount, memory::RuntimeBaseAllocator& allocator);
void DestroyControllerClipSet(ControllerClipSet* set, memory::RuntimeBaseAllocator& allocator);

// The position of the first value whose m_ID is id; -1 for a null or empty constant or no such value.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);
// The index of the first state whose m_FullPathID, m_PathID or m_NameID (tried in that order) is id; -1 when
// none.
int32_t FindStateIndex(const StateMachineConstant* constant, uint32_t id);

// The largest node count of the blend trees the state machine's states reference for any synchronized layer
// (the leaf capacity its output needs), and of all the blend trees its states hold.
uint32_t LargestReferencedBlendTreeNodeCount(const StateMachineConstant& constant);
uint32_t LargestOwnBlendTreeNodeCount(const StateMachineConstant& constant);

// Flattening: the record and everything it reaches packed at the end of output as one block ("Base" the
// root), with 8-byte offset slots for the targets the blob writer names and identical runs folded when
// share is set; a block packed with 8-byte slots is used in place. False (logged) when packing fails.
bool BlobWriteControllerMemory(ControllerMemory& memory, dynamic_array<uint8_t>& output,
                               int32_t targetPlatform, bool share);
bool BlobWriteStateMachineMemory(StateMachineMemory& memory, dynamic_array<uint8_t>& output,
                                 int32_t targetPlatform, bool share);
bool BlobWriteValueArray(ValueArray& values, dynamic_array<uint8_t>& output, int32_t targetPlatform,
                         bool share);

// The bytes the record's own fields take packed (offset slots of 4 bytes, or 8 with wideOffsets),
// pointees not counted and before the block's alignment: 25, 111 and 48 with 4-byte slots.
size_t BlobSizeControllerMemory(ControllerMemory& memory, bool wideOffsets);
size_t BlobSizeStateMachineMemory(StateMachineMemory& memory, bool wideOffsets);
size_t BlobSizeValueArray(ValueArray& values, bool wideOffsets);

} // namespace vovoraz
