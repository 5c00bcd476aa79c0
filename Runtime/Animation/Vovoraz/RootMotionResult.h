#pragma once
// The root motion of one evaluated step, as a playable hands it to its parent: the step's duration, the
// root's velocities over it, the body and motion transforms, the feet and their movement, and two
// weights. Mixers reset, copy, accumulate by weight, finish and blend these records; the selective
// operations never touch m_DeltaTime, which the owner sets.
//
// Selection: `all` takes the root part whatever the mask says; `humanoid` lets the feet and the planar
// weight take part; the mask's root bit selects the root part (velocities, gravity weight, body, motion
// and sampled motion transforms) and its foot goal bits the four fields of each foot. With neither `all`
// nor `humanoid` the selective operations do nothing.

#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"

namespace vovoraz
{

struct alignas(16) RootMotionResult
{
    float m_DeltaTime = 0.0f;   // seconds of playback in the step; 0 when nothing moved
    float3 m_Velocity{};        // in the motion transform's frame at the previous time
    float3 m_AngularVelocity{}; // rotation vector per second, same frame
    xform m_BodyX{};            // the body relative to the motion transform, now
    xform m_MotionX{};          // the motion transform now
    xform m_LeftFootX{};        // in the motion transform's frame
    xform m_RightFootX{};
    xform m_LeftFootDeltaX{}; // the foot's movement in its previous frame
    xform m_RightFootDeltaX{};
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
    float m_GravityWeight = 0.0f; // written by the owning playable
    float m_PlanarWeight = 0.0f;  // 1 when horizontal motion comes from the root curves
    xform m_SampledMotionX{};     // filled by the owning playable from an evaluation of its own
};

// Everything to zero or the identity.
void RootMotionResultReset(RootMotionResult& r);
// As RootMotionResultReset, keeping m_DeltaTime.
void RootMotionResultResetKeepTime(RootMotionResult& r);
// Clears what one step produced (time, velocities, feet, sampled motion); keeps the body and motion
// transforms and the two weights.
void RootMotionResultClearFrame(RootMotionResult& r);

void RootMotionResultCopy(RootMotionResult& destination, const RootMotionResult& source, bool all,
                          bool humanoid, const HumanPoseMask& mask);
// destination += weight·source over the selected fields (rotations sign-aligned, scales untouched, foot
// speeds raised to the larger).
void RootMotionResultAccumulate(RootMotionResult& destination, const RootMotionResult& source, float weight,
                                bool all, bool humanoid, const HumanPoseMask& mask);
// Fills a summed weight below 1 with the identity rotation, normalises the selected rotations and divides
// the two weights by the sum.
void RootMotionResultAccumulateEnd(RootMotionResult& r, bool all, bool humanoid, const HumanPoseMask& mask,
                                   const float* weightSum);
// Moves the selected fields of destination toward source by weight (a copy from weight 1 on).
void RootMotionResultBlend(RootMotionResult& destination, const RootMotionResult& source, float weight,
                           bool all, bool humanoid, const HumanPoseMask& mask);

// m_Velocity · m_DeltaTime.
float4 RootMotionDisplacement(const RootMotionResult& r);
// The rotation of m_AngularVelocity · m_DeltaTime; exactly the identity for no rotation.
float4 RootMotionRotationDelta(const RootMotionResult& r);
// The displacement and rotation of the step, unit scale.
void RootMotionDeltaX(xform& out, const RootMotionResult& r);
// m_Velocity = displacement / m_DeltaTime; 0 for a step of no time.
void RootMotionSetVelocity(RootMotionResult& r, const float3& displacement);
// m_AngularVelocity = the rotation vector of rotation / m_DeltaTime; 0 for a step of no time. The sign of
// w is not looked at.
void RootMotionSetAngularVelocity(RootMotionResult& r, const float4& rotation);
void RootMotionSetVelocities(RootMotionResult& r, const xform& delta);

} // namespace vovoraz
