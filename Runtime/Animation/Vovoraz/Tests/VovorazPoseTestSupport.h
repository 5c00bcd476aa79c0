/*
 * Builds the inputs of the animation tests in plain memory and compares the results. TestSkeleton
 * and TestClipStores keep their data in vectors and hand out runtime structures that point into
 * them, so such an object must outlive whatever uses its result. TestPose pairs a pose with an
 * allocator of its own, which keeps its requests out of the counts a test makes on another
 * RecordingAllocator. The Near functions return assertion results that print both values when they
 * differ.
 */
#pragma once
// Test helpers of the skeleton and pose tests: a skeleton built in memory from a parent list, an allocator
// that records what it hands out, and comparisons within a tolerance.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz_test
{

inline constexpr float kPoseTolerance = 1e-5f;

// A skeleton whose node i has parent parents[i] and ID ids[i] (100 + i unless given).
class TestSkeleton
{
public:
    explicit TestSkeleton(std::initializer_list<int32_t> parents, std::initializer_list<uint32_t> ids = {})
    {
        // The vectors are filled completely before their addresses are taken further down, because
        // push_back may move the storage.
        for (int32_t parent : parents)
            m_Nodes.push_back(vovoraz::SkeletonNode{parent, -1});
        for (uint32_t id : ids)
            m_IDs.push_back(id);
        // Fills in only the IDs that were not given: three nodes with the single ID 7 end up with
        // 7, 101 and 102.
        for (size_t i = m_IDs.size(); i < m_Nodes.size(); ++i)
            m_IDs.push_back(100 + static_cast<uint32_t>(i));
        m_Skeleton.m_NodeCount = static_cast<uint32_t>(m_Nodes.size());
        m_Skeleton.m_Nodes.Set(m_Nodes.empty() ? nullptr : m_Nodes.data());
        m_Skeleton.m_NodeIDs.Set(m_IDs.empty() ? nullptr : m_IDs.data());
    }
    // A copy would get vectors of its own but a skeleton set up for the storage of the first
    // object.
    TestSkeleton(const TestSkeleton&) = delete;
    TestSkeleton& operator=(const TestSkeleton&) = delete;

    const vovoraz::Skeleton& Get() const { return m_Skeleton; }

private:
    std::vector<vovoraz::SkeletonNode> m_Nodes;
    std::vector<uint32_t> m_IDs;
    vovoraz::Skeleton m_Skeleton;
};

// Hands out malloc blocks and records every call; frees what is left at the end.
class RecordingAllocator final : public vovoraz::memory::RuntimeBaseAllocator
{
public:
    // Blocks still live are freed without a report, so a test that cares about leaks has to check
    // that live is empty.
    ~RecordingAllocator() override
    {
        for (void* p : live)
            std::free(p);
    }
    void* Allocate(size_t size, size_t align) override
    {
        // Recorded before the refusal test, so sizes and aligns also hold the refused requests and
        // sizes.size() is the number of calls made.
        sizes.push_back(size);
        aligns.push_back(align);
        // With refuseFrom at 1 the first request is served (1 > 1 is false) and the second is
        // refused (2 > 1).
        if (refuseFrom >= 0 && static_cast<int>(sizes.size()) > refuseFrom)
            return nullptr;
        // aligned_alloc wants an alignment the platform supports and a size that is a multiple of
        // it, so small alignments are raised to that of a pointer and the size is rounded up. One
        // extra unit keeps a request for zero bytes from becoming a zero-sized one. For example,
        // 70 bytes at 64 become 128 + 64 = 192.
        const size_t effective = align < alignof(void*) ? alignof(void*) : align;
        void* p = std::aligned_alloc(effective, (size + effective - 1) / effective * effective + effective);
        live.push_back(p);
        return p;
    }
    void Deallocate(void* pointer) override
    {
        deallocated.push_back(pointer);
        for (size_t i = 0; i < live.size(); ++i)
        {
            if (live[i] == pointer)
            {
                // Leaving the list before being freed means that a second release of the same
                // pointer finds no entry and is reported below instead of being freed twice.
                live.erase(live.begin() + static_cast<long>(i));
                std::free(pointer);
                return;
            }
        }
        // Reached for a null pointer too, since null is not put in the list by a served request.
        ADD_FAILURE() << "deallocated a block this allocator did not hand out";
    }

    std::vector<size_t> sizes;
    std::vector<size_t> aligns;
    std::vector<void*> live;
    std::vector<void*> deallocated;
    int refuseFrom = -1; // refuse every request after this many (-1: never)
};

// A pose owned by the test: created for the skeleton, destroyed at the end.
class TestPose
{
public:
    explicit TestPose(const vovoraz::Skeleton& skeleton)
        : m_Pose(vovoraz::CreateSkeletonPose(skeleton, m_Allocator))
    {
    }
    // The pose goes back to the allocator that made it. The destructor body runs before the
    // members are destroyed, so the allocator is still there.
    ~TestPose() { vovoraz::DestroySkeletonPose(m_Pose, m_Allocator); }
    // Two copies would both try to destroy the one pose.
    TestPose(const TestPose&) = delete;
    TestPose& operator=(const TestPose&) = delete;

    vovoraz::SkeletonPose& Get() { return *m_Pose; }
    vovoraz::xform& operator[](uint32_t i) { return m_Pose->m_Poses[i]; }

private:
    // Must stay declared ahead of m_Pose: members are initialised in declaration order, and the
    // pose is created through this allocator.
    RecordingAllocator m_Allocator;
    vovoraz::SkeletonPose* m_Pose;
};

// Unit quaternion (x, y, z, w) for a turn of angle radians about an axis of any length except
// zero, which would divide by zero. The axis (0, 0, 2) with an angle of pi has n = 2 and s = 0.5,
// giving (0, 0, 1, 0) up to rounding.
inline vovoraz::float4 AxisAngle(float x, float y, float z, float angle)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(0.5f * angle) / n;
    return vovoraz::float4{x * s, y * s, z * s, std::cos(0.5f * angle)};
}

// Compares x, y and z only; the fourth component that float3 initialisers carry is ignored. A NaN
// fails, because its comparison with the tolerance is false.
inline ::testing::AssertionResult Near3(const vovoraz::float3& a, const vovoraz::float3& b,
                                        float tolerance = kPoseTolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
inline ::testing::AssertionResult Near4(const vovoraz::float4& a, const vovoraz::float4& b,
                                        float tolerance = kPoseTolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ")";
}

// Stops at the first part that differs and adds its name to the message, so a wrong translation
// hides a wrong rotation or scale until it is corrected.
inline ::testing::AssertionResult NearX(const vovoraz::xform& a, const vovoraz::xform& b,
                                        float tolerance = kPoseTolerance)
{
    auto t = Near3(a.t, b.t, tolerance);
    if (!t)
        return t << " (translation)";
    auto q = Near4(a.q, b.q, tolerance);
    if (!q)
        return q << " (rotation)";
    auto s = Near3(a.s, b.s, tolerance);
    if (!s)
        return s << " (scale)";
    return ::testing::AssertionSuccess();
}

inline vovoraz::xform MakeX(vovoraz::float3 t, vovoraz::float4 q,
                            vovoraz::float3 s = {1.0f, 1.0f, 1.0f, 0.0f})
{
    vovoraz::xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// A pose mask with just the given bits set.
inline vovoraz::HumanPoseMask MaskOf(std::initializer_list<uint32_t> bits)
{
    vovoraz::HumanPoseMask mask;
    // Each word holds 32 bits, so bit 37 is bit 5 of word1. Bits must be below 96, the end of the
    // third word.
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    for (uint32_t bit : bits)
        *words[bit / 32] |= 1u << (bit % 32);
    return mask;
}

inline vovoraz::HumanPoseMask FullMask()
{
    vovoraz::HumanPoseMask mask;
    vovoraz::HumanPoseMaskFull(mask);
    return mask;
}

// The three curve stores of a clip, built in memory: key-stream frames (curve index and four cubic
// coefficients per key), dense frames and constant values. Finish points the clip at them.
class TestClipStores
{
public:
    using Key = std::array<float, 5>; // curve, a, b, c, d

    // Appends the frame as raw words: the bits of the time, the number of keys, then five words
    // per key. A frame with one key takes 2 + 5 = 7 words. Frames are stored in the order of the
    // calls.
    void AddFrame(float time, std::initializer_list<Key> keys)
    {
        m_Words.push_back(Bits(time));
        m_Words.push_back(static_cast<uint32_t>(keys.size()));
        for (const Key& key : keys)
        {
            // The curve index is converted to an integer, whereas the four coefficients keep their
            // float bit pattern. It must therefore be a whole number that is not negative.
            m_Words.push_back(static_cast<uint32_t>(key[0]));
            for (int i = 1; i < 5; ++i)
                m_Words.push_back(Bits(key[i]));
        }
    }
    // An end marker of two words, an infinite time and a key count of zero. Call it after the
    // other frames, as it is simply appended.
    void AddFinalFrame() { AddFrame(std::numeric_limits<float>::infinity(), {}); }
    std::vector<uint32_t>& Words() { return m_Words; }

    // Set by hand: the count is not derived from the keys that were added.
    void SetStreamedCurves(uint32_t count) { m_StreamedCurves = count; }
    // frames × curves samples, frame after frame.
    void SetDense(uint32_t curves, float rate, float begin, std::vector<float> samples)
    {
        m_DenseCurves = curves;
        m_Rate = rate;
        m_Begin = begin;
        m_Samples = std::move(samples);
    }
    void SetConstants(std::vector<float> values) { m_Constants = std::move(values); }

    // Call this after the stores are filled. The clip points at the vectors' own memory, so later
    // additions can move the data and need another Finish. The returned reference is valid as long
    // as this object.
    vovoraz::Clip& Finish()
    {
        vovoraz::StreamedClip& stream = m_Clip.m_StreamedClip;
        stream.curveCount = m_StreamedCurves;
        stream.dataSize = static_cast<uint32_t>(m_Words.size());
        stream.data.Set(m_Words.empty() ? nullptr : m_Words.data());
        vovoraz::DenseClip& dense = m_Clip.m_DenseClip;
        dense.m_CurveCount = m_DenseCurves;
        // Six samples on two curves make three frames. Without curves the frame count is zero,
        // which also avoids dividing by zero.
        dense.m_FrameCount = m_DenseCurves == 0 ? 0 : static_cast<int32_t>(m_Samples.size() / m_DenseCurves);
        dense.m_SampleRate = m_Rate;
        dense.m_BeginTime = m_Begin;
        dense.m_SampleArraySize = static_cast<uint32_t>(m_Samples.size());
        dense.m_SampleArray.Set(m_Samples.empty() ? nullptr : m_Samples.data());
        m_Clip.m_ConstantClip.curveCount = static_cast<uint32_t>(m_Constants.size());
        m_Clip.m_ConstantClip.data.Set(m_Constants.empty() ? nullptr : m_Constants.data());
        return m_Clip;
    }

private:
    // Copies the bit pattern rather than the value, so 1.0f becomes 0x3F800000; memcpy does this
    // without breaking the aliasing rules.
    static uint32_t Bits(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    }

    std::vector<uint32_t> m_Words;
    uint32_t m_StreamedCurves = 0;
    uint32_t m_DenseCurves = 0;
    float m_Rate = 0.0f;
    float m_Begin = 0.0f;
    std::vector<float> m_Samples;
    std::vector<float> m_Constants;
    vovoraz::Clip m_Clip;
};

} // namespace vovoraz_test
