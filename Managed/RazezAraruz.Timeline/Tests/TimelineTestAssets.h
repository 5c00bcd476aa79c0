#pragma once
// Clip assets of the timeline tests (registered in the test assembly by SequenceClipTests.cpp) and
// the release of the mix curves a clip made.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Runtime.h"

namespace timelinetests
{
// A clip asset that declares the features it was given.
struct FeatureAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(FeatureAsset, RazezAraruz::Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/FeatureAsset.members.inc"

    static FeatureAsset* New(RazezAraruz::Timeline::ClipFeatures features)
    {
        auto* asset = static_cast<FeatureAsset*>(scripting::ObjectNew(ManagedClass()));
        asset->m_Features = features;
        return asset;
    }
};
inline RazezAraruz::Timeline::ClipFeatures FeatureAsset::FeaturesBody()
{
    return m_Features;
}
// A clip asset without a feature declaration.
struct PlainAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(PlainAsset, RazezAraruz::Playables::PlayableAsset)
};
// Curves hold native keys until finalised; the tests free the ones their clips made.
inline void ReleaseCurves(RazezAraruz::Timeline::SequenceClip* clip)
{
    for (RazezAraruz::AnimationCurve* curve : {clip->m_MixInCurve, clip->m_MixOutCurve})
        if (curve != nullptr)
            curve->Finalize();
    clip->m_MixInCurve = nullptr;
    clip->m_MixOutCurve = nullptr;
}
} // namespace timelinetests
