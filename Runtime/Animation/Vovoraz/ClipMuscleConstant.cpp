/*
 * Creates clip constants with their defaults, moves the index table of older data to the present
 * slots and checks a constant before the evaluation relies on it. The check goes through the key
 * stream, the dense store and the constant store before it sums their value counts, because the
 * binding, the index table and the value deltas are measured against that sum. Each finder returns
 * its first fault as text that completes the logged sentence, or null when it finds none.
 */
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

uint64_t ClipValueCount(const Clip& clip)
{
    // Widening the first operand makes the whole sum 64-bit: two counts of 3000000000 give
    // 6000000000 instead of wrapping.
    return uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount +
           clip.m_ConstantClip.curveCount;
}

void ClipMuscleConstant::ShiftVersion2Indices()
{
    // Runs downwards so that no entry is overwritten before it has moved: 196 goes to 199 first,
    // 48 to 51 last. Upwards, the entry of 48 would land in 51 and then be copied on to 54, 57 and
    // so on.
    for (size_t i = 196; i >= 48; --i)
        m_IndexArray[i + 3] = m_IndexArray[i];
}

// Repeats the member defaults of the struct, so a changed default has to be changed in both
// places.
ClipMuscleConstant* ClipMuscleConstantInit(ClipMuscleConstant* constant)
{
    // Assigning a fresh record would copy its offset slots, which cannot be copied; the fields go one by one.
    constant->m_DeltaPose = HumanPose{};
    constant->m_StartX = xform{};
    constant->m_StopX = xform{};
    constant->m_LeftFootStartX = xform{};
    constant->m_RightFootStartX = xform{};
    constant->m_AverageSpeed = float3{};
    constant->m_Clip.Set(nullptr);
    constant->m_StartTime = 0.0f;
    constant->m_StopTime = 1.0f;
    constant->m_OrientationOffsetY = 0.0f;
    constant->m_Level = 0.0f;
    constant->m_CycleOffset = 0.0f;
    constant->m_AverageAngularSpeed = 0.0f;
    for (int32_t& index : constant->m_IndexArray)
        index = -1;
    constant->m_ValueArrayCount = 0;
    constant->m_ValueArrayDelta.Set(nullptr);
    constant->m_ValueArrayReferencePoseCount = 0;
    constant->m_ValueArrayReferencePose.Set(nullptr);
    constant->m_Mirror = false;
    constant->m_LoopTime = false;
    constant->m_LoopBlend = false;
    constant->m_LoopBlendOrientation = false;
    constant->m_LoopBlendPositionY = false;
    constant->m_LoopBlendPositionXZ = false;
    constant->m_StartAtOrigin = true;
    constant->m_KeepOriginalOrientation = false;
    constant->m_KeepOriginalPositionY = true;
    constant->m_KeepOriginalPositionXZ = false;
    constant->m_HeightFromFeet = false;
    return constant;
}

ClipMuscleConstant* CreateClipMuscleConstant(memory::RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), alignof(ClipMuscleConstant));
    if (memory == nullptr)
        return nullptr;
    return ClipMuscleConstantInit(new (memory) ClipMuscleConstant);
}

namespace
{
// A counted array whose count is not 0 needs its elements.
template <class T>
bool HasElements(uint32_t count, const OffsetPtr<T>& data)
{
    return count == 0 || !data.IsNull();
}

// Walks the stream frame by frame. For one curve with one key, 9 words are enough: a header and
// the key fill words 0 to 6, the final header at +infinity fills 7 and 8, and the walk must end at
// exactly 9.
const char* FindKeyStreamFault(const StreamedClip& stream)
{
    if (!HasElements(stream.dataSize, stream.data))
        return "its key stream has a size but no words";
    if (stream.dataSize == 0)
        return stream.curveCount == 0 ? nullptr : "its key stream has curves but no frames";
    const uint32_t* words = stream.data.Get();
    const uint64_t size = stream.dataSize;
    uint64_t at = 0;
    uint64_t totalKeys = 0;
    while (at < size)
    {
        if (size - at < kStreamedFrameHeaderWords)
            return "a key-stream frame passes the end of the stream";
        float time;
        // Copying the bytes reads the word's bits as a float without breaking the aliasing rules.
        std::memcpy(&time, &words[at], sizeof(time));
        const uint64_t keys = words[at + 1];
        at += kStreamedFrameHeaderWords;
        // With 9 words left, 9 / 5 gives 1, so a count of 2 is refused before its keys are read.
        if (keys > (size - at) / kStreamedKeyWords)
            return "the keys of a key-stream frame pass the end of the stream";
        // The largest curve index of the frame, taken without a branch per key.
        uint32_t largest = 0;
        const uint32_t* key = words + at;
        for (uint64_t k = 0; k < keys; ++k, key += kStreamedKeyWords)
            largest = std::max(largest, *key);
        // A frame without keys leaves largest at 0, which would fail against a stream of 0 curves,
        // hence the test on keys.
        if (keys != 0 && largest >= stream.curveCount)
            return "a key-stream key names a curve the stream does not have";
        at += keys * kStreamedKeyWords;
        totalKeys += keys;
        if (std::isinf(time) && time > 0.0f)
        {
            if (at != size)
                return "the key stream goes on after its final frame";
            // Every streamed curve has a key (a sampling cache is made per curve, so a count the keys
            // do not bear out would size it from the file alone).
            return stream.curveCount > totalKeys ? "its key stream has more curves than keys" : nullptr;
        }
        if (std::isnan(time))
            return "a key-stream frame has no time";
    }
    return "the key stream has no final frame at +infinity";
}

const char* FindDenseFault(const DenseClip& dense)
{
    if (!HasElements(dense.m_SampleArraySize, dense.m_SampleArray))
        return "its dense samples have a size but no values";
    // Ruled out before the product below, where a negative count converted to uint64_t would
    // become a huge number.
    if (dense.m_FrameCount < 0)
        return "its dense store has a negative frame count";
    if (uint64_t(dense.m_FrameCount) * dense.m_CurveCount != dense.m_SampleArraySize)
        return "its dense samples are not one value per curve and frame";
    if (dense.m_FrameCount > 0 && !(std::isfinite(dense.m_SampleRate) && dense.m_SampleRate > 0.0f))
        return "its dense store has frames but no sample rate";
    // Zero frames times any curve count is 0 and can pass the product test, so this case needs its
    // own.
    if (dense.m_FrameCount == 0 && dense.m_CurveCount != 0)
        return "its dense store has curves but no frames";
    return nullptr;
}
} // namespace

const char* FindClipMuscleConstantFault(const ClipMuscleConstant& constant)
{
    // Stays 0 without a clip; then only an index table full of -1 and an empty delta array pass.
    uint64_t values = 0;
    if (const Clip* clip = constant.m_Clip.Get())
    {
        if (const char* fault = FindKeyStreamFault(clip->m_StreamedClip))
            return fault;
        if (const char* fault = FindDenseFault(clip->m_DenseClip))
            return fault;
        if (!HasElements(clip->m_ConstantClip.curveCount, clip->m_ConstantClip.data))
            return "its constant store has curves but no values";
        values = ClipValueCount(*clip);
        if (const ValueArrayConstant* binding = clip->m_Binding.Get())
        {
            if (!HasElements(binding->m_Count, binding->m_ValueArray))
                return "its binding has a count but no values";
            // A binding without entries is accepted; one with entries has to match the sum of the
            // stores.
            if (binding->m_Count != 0 && binding->m_Count != values)
                return "its binding does not describe one value per curve";
        }
    }
    for (int32_t index : constant.m_IndexArray)
    {
        if (index < -1 || (index >= 0 && uint64_t(index) >= values))
            return "its humanoid index table names a value the clip does not produce";
    }
    if (!HasElements(constant.m_ValueArrayCount, constant.m_ValueArrayDelta))
        return "its value deltas have a count but no values";
    if (constant.m_ValueArrayCount != 0 && constant.m_ValueArrayCount != values)
        return "its value deltas are not one per value";
    if (!HasElements(constant.m_ValueArrayReferencePoseCount, constant.m_ValueArrayReferencePose))
        return "its reference pose has a count but no values";
    return nullptr;
}

// Leaves the constant untouched: on false the caller has to do the dropping that the message
// announces.
bool CheckClipMuscleConstant(const ClipMuscleConstant& constant, const char* objectName)
{
    const char* fault = FindClipMuscleConstantFault(constant);
    if (fault == nullptr)
        return true;
    ErrorStringMsg("Animation clip \"%s\": its constant is dropped, %s",
                   objectName != nullptr ? objectName : "", fault);
    return false;
}

} // namespace vovoraz
