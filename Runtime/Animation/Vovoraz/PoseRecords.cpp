/*
 * Resets hand poses, copies their finger values and moves translation values stored under the
 * older layout to their present slots.
 */
#include "Runtime/Animation/Vovoraz/PoseRecords.h"

namespace vovoraz
{

void HumanPose::RemapVersion1Translations(size_t storedCount)
{
    if (storedCount >= kTranslationCount)
        return;
    for (size_t i = storedCount; i < kTranslationCount; ++i)
        m_TDoFArray[i] = float3{};
    // Slot 5 is read for slot 9 before it is overwritten from slot 4; in the other order slot 9
    // would receive slot 4's value.
    m_TDoFArray[17] = m_TDoFArray[7];
    m_TDoFArray[13] = m_TDoFArray[6];
    m_TDoFArray[9] = m_TDoFArray[5];
    m_TDoFArray[5] = m_TDoFArray[4];
}

HandPose* HandPoseInit(HandPose* pose)
{
    pose->m_GrabX = xform{};
    for (float& value : pose->m_DoFArray)
        value = 0.0f;
    pose->m_Override = 0.0f;
    pose->m_CloseOpen = 0.0f;
    pose->m_InOut = 0.0f;
    pose->m_Grab = 0.0f;
    return pose;
}

void HandPoseCopyFingers(const HandPose& source, HandPose& destination)
{
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

} // namespace vovoraz
