#pragma once
// The vector lanes and pose records shared by the animation constants: float3 and float4 (16-byte lanes),
// xform (translation, rotation quaternion, scale), and the human pose with its four limb goals and two hand
// poses. Every routine transfers the fields in memory order, which is also the stored order; the fixed
// arrays always store their full capacity.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/BlobTransfer.h"

namespace vovoraz
{

// Three floats in a 16-byte lane; the fourth float carries nothing and is neither stored nor packed with a
// value (it packs as 0).
struct alignas(16) float3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float unused = 0.0f;

    static constexpr uint32_t kMetaFlags = kVectorLaneMetaFlag;
    static constexpr size_t kStoredBytes = 12;
    static const char* GetTypeString() { return "float3"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (kIsBlobKind<TransferFunction>)
        {
            const float lane[4] = {x, y, z, 0.0f};
            transfer.TransferLane(lane);
        }
        else
        {
            transfer.Transfer(x, "x");
            transfer.Transfer(y, "y");
            transfer.Transfer(z, "z");
        }
    }
};

struct alignas(16) float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static constexpr uint32_t kMetaFlags = kVectorLaneMetaFlag;
    static constexpr size_t kStoredBytes = 16;
    static const char* GetTypeString() { return "float4"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (kIsBlobKind<TransferFunction>)
            transfer.TransferLane(&x);
        else
        {
            transfer.Transfer(x, "x");
            transfer.Transfer(y, "y");
            transfer.Transfer(z, "z");
            transfer.Transfer(w, "w");
        }
    }
};

// Translation, rotation (x, y, z, w) and scale; the identity by default.
struct xform
{
    float3 t{};
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 0.0f};

    static constexpr size_t kStoredBytes = 40;
    static const char* GetTypeString() { return "xform"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t", kVectorLaneMetaFlag);
        transfer.Transfer(q, "q", kVectorLaneMetaFlag);
        transfer.Transfer(s, "s", kVectorLaneMetaFlag);
    }
};

struct HumanGoal
{
    xform m_X{};
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT{};
    float m_HintWeightT = 0.0f;

    static constexpr size_t kStoredBytes = 64;
    static const char* GetTypeString() { return "HumanGoal"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT", kVectorLaneMetaFlag);
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct HandPose
{
    static constexpr size_t kFingerValueCount = 20;

    xform m_GrabX{};
    float m_DoFArray[kFingerValueCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticVector(transfer, "m_DoFArray", m_DoFArray);
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    static constexpr size_t kGoalCount = 4;
    static constexpr size_t kMuscleCount = 55;
    static constexpr size_t kTranslationCount = 21;

    xform m_RootX{};
    float3 m_LookAtPosition{};
    float4 m_LookAtWeight{};
    HumanGoal m_GoalArray[kGoalCount] = {};
    HandPose m_LeftHandPose{};
    HandPose m_RightHandPose{};
    float m_DoFArray[kMuscleCount] = {};
    float3 m_TDoFArray[kTranslationCount] = {};

    static const char* GetTypeString() { return "HumanPose"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition", kVectorLaneMetaFlag);
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight", kVectorLaneMetaFlag);
        TransferStaticVector(transfer, "m_GoalArray", m_GoalArray);
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticVector(transfer, "m_DoFArray", m_DoFArray);
        size_t translations = kTranslationCount;
        TransferStaticVector(transfer, "m_TDoFArray", m_TDoFArray, &translations);
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                RemapVersion1Translations(translations);
        }
    }

    // The translation values of a pose stored before there were 21: those from count on are zeroed, then
    // four move to their present places (17 from 7, 13 from 6, 9 from 5, 5 from 4, in that order).
    void RemapVersion1Translations(size_t storedCount);
};

// The grab transform to the identity, the finger values and the four hand values to 0.
HandPose* HandPoseInit(HandPose* pose);
// Copies the 20 finger values only.
void HandPoseCopyFingers(const HandPose& source, HandPose& destination);

} // namespace vovoraz
