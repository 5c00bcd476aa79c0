#pragma once
// The controller constant: the compiled form of an animator controller that the animator evaluates. Its
// layers (with body and skeleton masks) refer by index to state machines; a state machine holds states,
// transitions from any state and the entry and exit selector states; each state plays blend trees whose
// leaves index the controller's clip list; beside them the parameters (ValueArrayConstant) and their
// default values (ValueArray). HumanPoseMask, SkeletonMask and ValueArray are shared with the other
// constants and the evaluation.
//
// Every record follows the blob conventions of the constant records: 32-bit numbers, one-byte flags,
// offset pointers, counted arrays; an array of pointers is a count and an offset pointer to that many
// slots. Names are 32-bit hashes that the controller's table of strings turns back into text.
//
// Threads: a constant is read on the thread that loads its controller; evaluation only reads it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/ValueRecords.h"
#include "Runtime/Math/Vector2.h"

namespace vovoraz
{

// The value type codes of a ValueConstant and the ValueArray arrays they index.
enum ValueTypeCode : uint32_t
{
    kFloatParameterType = 1,
    kIntParameterType = 3,
    kBoolParameterType = 4,
    kPositionValueType = 6,
    kQuaternionValueType = 7,
    kScaleValueType = 8,
    kTriggerParameterType = 9,
};

struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    static constexpr size_t kStoredBytes = 12;
    static constexpr bool kPackedAsInMemory = true;
    static const char* GetTypeString() { return "HumanPoseMask"; }

    bool Test(uint32_t bit) const
    {
        const uint32_t words[3] = {word0, word1, word2};
        return bit < 96 && (words[bit / 32] >> (bit % 32) & 1u) != 0;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
        transfer.Transfer(word2, "word2");
    }
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static constexpr size_t kStoredBytes = 8;
    static constexpr bool kPackedAsInMemory = true;
    static const char* GetTypeString() { return "SkeletonMaskElement"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static constexpr size_t kStoredBytes = 4;
    static const char* GetTypeString() { return "SkeletonMask"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_Data", m_Count, m_Data);
    }
};

// The values of the parameters, one counted array per kind; position, rotation and scale values take
// 16-byte lanes.
struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float3> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static constexpr size_t kStoredBytes = 24;
    static const char* GetTypeString() { return "ValueArray"; }

    // The number of values an index of the type code may reach; false for codes that index no array.
    bool CountOfType(uint32_t type, uint32_t& count) const;

    // A stored array longer than this is refused on reading.
    static constexpr uint32_t kMaxStoredValues = 16777216;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        constexpr uint32_t kNone = kNoTransferMetaFlags;
        TransferOffsetArray(transfer, "m_PositionValues", m_PositionCount, m_PositionValues, kNone,
                            kMaxStoredValues);
        TransferOffsetArray(transfer, "m_QuaternionValues", m_QuaternionCount, m_QuaternionValues, kNone,
                            kMaxStoredValues);
        TransferOffsetArray(transfer, "m_ScaleValues", m_ScaleCount, m_ScaleValues, kNone, kMaxStoredValues);
        TransferOffsetArray(transfer, "m_FloatValues", m_FloatCount, m_FloatValues, kNone, kMaxStoredValues);
        TransferOffsetArray(transfer, "m_IntValues", m_IntCount, m_IntValues, kNone, kMaxStoredValues);
        TransferOffsetArray(transfer, "m_BoolValues", m_BoolCount, m_BoolValues, kNone, kMaxStoredValues);
        transfer.Align();
    }
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 0;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static constexpr size_t kStoredBytes = 16;
    static constexpr bool kPackedAsInMemory = true;
    static const char* GetTypeString() { return "ConditionConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.0f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static constexpr size_t kStoredBytes = 44;
    static const char* GetTypeString() { return "TransitionConstant"; }
    void SetNewRecordDefaults() { m_OrderedInterruption = true; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_ConditionConstantArray", m_ConditionConstantCount,
                            m_ConditionConstantArray);
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static constexpr size_t kStoredBytes = 8;
    static const char* GetTypeString() { return "SelectorTransitionConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferOffsetArray(transfer, "m_ConditionConstantArray", m_ConditionConstantCount,
                            m_ConditionConstantArray);
    }
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static constexpr size_t kStoredBytes = 12;
    static const char* GetTypeString() { return "SelectorStateConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_TransitionConstantArray", m_TransitionConstantCount,
                            m_TransitionConstantArray);
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    static constexpr size_t kStoredBytes = 4;
    static const char* GetTypeString() { return "Blend1dDataConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_ChildThresholdArray", m_ChildCount, m_ChildThresholdArray);
    }
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;

    static constexpr size_t kStoredBytes = 4;
    static const char* GetTypeString() { return "MotionNeighborList"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_NeighborArray", m_Count, m_NeighborArray);
    }
};

struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static constexpr size_t kStoredBytes = 20;
    static const char* GetTypeString() { return "Blend2dDataConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_ChildPositionArray", m_ChildPositionCount, m_ChildPositionArray);
        TransferOffsetArray(transfer, "m_ChildMagnitudeArray", m_ChildMagnitudeCount, m_ChildMagnitudeArray);
        TransferOffsetArray(transfer, "m_ChildPairVectorArray", m_ChildPairVectorCount,
                            m_ChildPairVectorArray);
        TransferOffsetArray(transfer, "m_ChildPairAvgMagInvArray", m_ChildPairAvgMagInvCount,
                            m_ChildPairAvgMagInvArray);
        TransferOffsetArray(transfer, "m_ChildNeighborListArray", m_ChildNeighborListCount,
                            m_ChildNeighborListArray);
    }
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildBlendEventIDCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;

    static constexpr size_t kStoredBytes = 8;
    static const char* GetTypeString() { return "BlendDirectDataConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_ChildBlendEventIDArray", m_ChildBlendEventIDCount,
                            m_ChildBlendEventIDArray);
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        transfer.Align();
    }
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = 0;
    uint32_t m_BlendEventYID = 0;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = 0;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static constexpr size_t kStoredBytes = 64;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferOffsetArray(transfer, "m_ChildIndices", m_ChildCount, m_ChildIndices);
        transfer.Transfer(m_Blend1dData, "m_Blend1dData");
        transfer.Transfer(m_Blend2dData, "m_Blend2dData");
        transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            // The first nodes kept their thresholds themselves.
            if (transfer.IsVersionSmallerOrEqual(1))
                ReadVersion1Thresholds(transfer);
        }
    }

    template <class TransferFunction>
    void ReadVersion1Thresholds(TransferFunction& transfer)
    {
        if (m_Blend1dData.IsNull())
        {
            auto* allocator = detail::ReadAllocator(transfer, "m_ChildThresholdArray");
            void* memory = allocator != nullptr ? allocator->Allocate(sizeof(Blend1dDataConstant),
                                                                      alignof(Blend1dDataConstant))
                                                : nullptr;
            if (memory == nullptr)
                return;
            m_Blend1dData.Set(detail::ConstructZeroed<Blend1dDataConstant>(memory));
        }
        TransferOffsetArray(transfer, "m_ChildThresholdArray", m_Blend1dData->m_ChildCount,
                            m_Blend1dData->m_ChildThresholdArray);
    }
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static constexpr size_t kStoredBytes = 4;
    static const char* GetTypeString() { return "BlendTreeConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_NodeArray", m_NodeCount, m_NodeArray);
    }
};

// How states stored before version 3 named the clips of their blend-tree leaves: by identifier, each
// entry mapping its identifiers to the clip indices from m_IndexOffset on. Read only, never kept.
struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static constexpr size_t kStoredBytes = 8;
    static const char* GetTypeString() { return "LeafInfoConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_IDArray", m_Count, m_IDArray);
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    uint32_t m_TimeParamID = 0;
    float m_Speed = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = false;
    bool m_Loop = false;
    bool m_Mirror = false;

    static constexpr size_t kStoredBytes = 56;
    static const char* GetTypeString() { return "StateConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferOffsetArray(transfer, "m_TransitionConstantArray", m_TransitionConstantCount,
                            m_TransitionConstantArray);
        TransferOffsetArray(transfer, "m_BlendTreeConstantIndexArray", m_BlendTreeConstantIndexCount,
                            m_BlendTreeConstantIndexArray);
        TransferOffsetArray(transfer, "m_BlendTreeConstantArray", m_BlendTreeConstantCount,
                            m_BlendTreeConstantArray);
        transfer.Transfer(m_NameID, "m_NameID");
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
        transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
        transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
        transfer.Transfer(m_TimeParamID, "m_TimeParamID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                m_CycleOffset = 0.0f;
            if (transfer.IsVersionSmallerOrEqual(2))
                ReadLeafInfo(transfer);
        }
    }

    // Reads the stored leaf info of an older state into temporary storage and turns the clip identifiers
    // of its blend-tree nodes into clip indices (the last match wins; an identifier found nowhere stays).
    template <class TransferFunction>
    void ReadLeafInfo(TransferFunction& transfer)
    {
        memory::ChainedAllocator scratch(kMemTempAlloc);
        void* const previous = transfer.GetUserData();
        transfer.SetUserData(&scratch);
        uint32_t count = 0;
        OffsetPtr<LeafInfoConstant> leafInfo;
        TransferOffsetArray(transfer, "m_LeafInfoArray", count, leafInfo);
        transfer.SetUserData(previous);
        MapLeafClipIDs(leafInfo.Get(), leafInfo.IsNull() ? 0 : count);
    }
    void MapLeafClipIDs(const LeafInfoConstant* leafInfo, uint32_t count);
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_SynchronizedLayerCount = 0;

    static constexpr size_t kStoredBytes = 20;
    static const char* GetTypeString() { return "StateMachineConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_StateConstantArray", m_StateConstantCount, m_StateConstantArray);
        TransferOffsetArray(transfer, "m_AnyStateTransitionConstantArray", m_AnyStateTransitionConstantCount,
                            m_AnyStateTransitionConstantArray);
        TransferOffsetArray(transfer, "m_SelectorStateConstantArray", m_SelectorStateConstantCount,
                            m_SelectorStateConstantArray);
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_SynchronizedLayerCount, "m_SynchronizedLayerCount");
    }
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineSynchronizedLayerIndex = 0;
    HumanPoseMask m_BodyMask{};
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static constexpr size_t kStoredBytes = 40;
    static const char* GetTypeString() { return "LayerConstant"; }
    void SetNewRecordDefaults() { m_IKPass = true; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineSynchronizedLayerIndex, "m_StateMachineSynchronizedLayerIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static constexpr size_t kStoredBytes = 36;
    static const char* GetTypeString() { return "ControllerConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "m_LayerArray", m_LayerCount, m_LayerArray);
        TransferOffsetArray(transfer, "m_StateMachineArray", m_StateMachineCount, m_StateMachineArray);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

// Registers the former names of the constants' fields with the global renamed-field registry, so that data
// stored under them still reads (the animator calls this when its class registers). Registering twice adds
// nothing.
void RegisterConstantFieldRenames();

// A new, empty constant from allocator, or null when it cannot be had.
ControllerConstant* CreateControllerConstant(memory::RuntimeBaseAllocator& allocator);

// The first thing the evaluation could not trust in a constant read from a file (state-machine, default
// state, blend-tree and child indices, clip indices against clipCount, parameter value indices, missing
// records), or null when it is sound.
const char* FindControllerConstantFault(const ControllerConstant& constant, uint32_t clipCount);

// Logs one error naming the owning object when the constant is unsound; true when it is sound.
bool CheckControllerConstant(const ControllerConstant& constant, uint32_t clipCount, const char* objectName);

// The controller's field pair "m_ControllerSize" (the constant's packed size, carried from the file) and
// "m_Controller" in every transfer kind. Reads and writes of a controller without a constant first give it
// an empty one from allocator (reads after reserving the block it should fill); everything inside is
// allocated from allocator, which the transfer carries as its user data for the constant. A constant that
// cannot be had is logged and leaves constant null; a read then stops.
template <class TransferFunction>
void TransferControllerConstantPair(TransferFunction& transfer, uint32_t& size, ControllerConstant*& constant,
                                    memory::ChainedAllocator& allocator)
{
    TransferConstantPair(transfer, size, constant, allocator, "m_ControllerSize", "m_Controller",
                         &CreateControllerConstant, "Animator controller: no memory for its constant");
}

} // namespace vovoraz
