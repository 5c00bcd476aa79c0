#pragma once
// The clip constant: the compiled form of a clip's curves that the evaluation samples. Its curve data
// lies in three stores (a key stream, dense samples and constant values) with the binding that describes
// the values they produce; beside them the human delta pose, the root-motion reference transforms, the
// played range, the loop and root-motion options, the index of each of the 200 fixed humanoid value
// slots in the clip's values, and each value's start and stop.
//
// A loaded constant and all its pointees come from its clip's chained allocator and go with it.
// Values are numbered key-stream curves first, then dense curves, then constant curves.
//
// The key stream is a run of frames: a time (a float word) and a key count, then that many keys, each a
// curve index and four cubic coefficients; the last frame has the time +infinity.
//
// Threads: a constant is read or written by the thread that transfers its clip; evaluation only reads it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/ValueRecords.h"

namespace vovoraz
{

inline constexpr uint32_t kStreamedFrameHeaderWords = 2; // time, key count
inline constexpr uint32_t kStreamedKeyWords = 5;         // curve index, four coefficients

struct StreamedClip
{
    uint32_t dataSize = 0; // words of the key stream
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "data", dataSize, data);
        transfer.Transfer(curveCount, "curveCount");
    }
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0; // values per frame
    float m_SampleRate = 0.0f; // frames per second
    float m_BeginTime = 0.0f;  // time of the first frame
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray; // frame after frame

    static const char* GetTypeString() { return "DenseClip"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferOffsetArray(transfer, "m_SampleArray", m_SampleArraySize, m_SampleArray);
    }
};

struct ConstantClip
{
    uint32_t curveCount = 0;
    OffsetPtr<float> data; // one value per curve

    static const char* GetTypeString() { return "ConstantClip"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetArray(transfer, "data", curveCount, data);
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

// The number of values the stores produce (64-bit: the three counts come from files).
uint64_t ClipValueCount(const Clip& clip);

struct ClipMuscleConstant
{
    static constexpr size_t kIndexCount = 200;

    HumanPose m_DeltaPose{};
    xform m_StartX{};
    xform m_StopX{};
    xform m_LeftFootStartX{};
    xform m_RightFootStartX{};
    float3 m_AverageSpeed{};
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kIndexCount];
    uint32_t m_ValueArrayCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_StopX, "m_StopX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed", kVectorLaneMetaFlag);
        transfer.Transfer(m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticVector(transfer, "m_IndexArray", m_IndexArray);
        TransferOffsetArray(transfer, "m_ValueArrayDelta", m_ValueArrayCount, m_ValueArrayDelta);
        TransferOffsetArray(transfer, "m_ValueArrayReferencePose", m_ValueArrayReferencePoseCount,
                            m_ValueArrayReferencePose);
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            // Before the loop flag had a field of its own, a blended loop was the only loop.
            if (transfer.IsVersionSmallerOrEqual(1))
                m_LoopTime = m_LoopBlend;
        }
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (transfer.IsVersionSmallerOrEqual(2))
                ShiftVersion2Indices();
        }
    }

    // Three humanoid value slots were added at 48: the stored entries from 48 on move up by three, the
    // entries 48 to 50 keep theirs.
    void ShiftVersion2Indices();
};

// Applies every default in place (the index table to -1); the pointers become null.
ClipMuscleConstant* ClipMuscleConstantInit(ClipMuscleConstant* constant);

// A new constant with its defaults from allocator (16-aligned), or null when it cannot be had.
ClipMuscleConstant* CreateClipMuscleConstant(memory::RuntimeBaseAllocator& allocator);

// The first thing the evaluation could not trust in a constant read from a file (store sizes, the frames
// of the key stream, index-table entries, the delta count, the binding), or null when it is sound.
const char* FindClipMuscleConstantFault(const ClipMuscleConstant& constant);

// Logs one error naming the owning object when the constant is unsound; true when it is sound.
bool CheckClipMuscleConstant(const ClipMuscleConstant& constant, const char* objectName);

// What a read reserves for a clip constant of storedSize packed bytes.
inline size_t MuscleClipReserveSize(uint32_t storedSize)
{
    return ConstantReserveSize(storedSize);
}

// The clip's field pair "m_MuscleClipSize" (the constant's packed size, or 0) and "m_MuscleClip" in every
// transfer kind. Reads and writes of a clip without a constant first give it one from allocator (reads
// after reserving the block it should fill); everything inside is allocated from allocator, which the
// transfer carries as its user data for the constant. A constant that cannot be had is logged and leaves
// constant null; a read then stops.
template <class TransferFunction>
void TransferMuscleClipPair(TransferFunction& transfer, uint32_t& size, ClipMuscleConstant*& constant,
                            memory::ChainedAllocator& allocator)
{
    TransferConstantPair(transfer, size, constant, allocator, "m_MuscleClipSize", "m_MuscleClip",
                         &CreateClipMuscleConstant, "Animation clip: no memory for its constant");
}

} // namespace vovoraz
