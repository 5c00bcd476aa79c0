#pragma once
// Clip assets of the timeline tests (registered in the test assembly by SequenceClipTests.cpp).

#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "ScriptingRuntime/Runtime.h"

namespace timelinetests
{
// A clip asset that declares the features it was given.
struct FeatureAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(FeatureAsset, RazezAraruz::Playables::PlayableAsset)
    RazezAraruz::Timeline::ClipFeatures m_Features;

    RazezAraruz::Timeline::ClipFeatures FeaturesBody() { return m_Features; }

    static FeatureAsset* New(RazezAraruz::Timeline::ClipFeatures features)
    {
        auto* asset = static_cast<FeatureAsset*>(scripting::ObjectNew(ManagedClass()));
        asset->m_Features = features;
        return asset;
    }
};
// A clip asset without a feature declaration.
struct PlainAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(PlainAsset, RazezAraruz::Playables::PlayableAsset)
};
} // namespace timelinetests
