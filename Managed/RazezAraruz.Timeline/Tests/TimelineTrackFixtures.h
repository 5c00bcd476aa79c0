#pragma once
// Track and clip-asset fixtures of the track and asset tests (registered in the test assembly by
// SequenceTrackTests.cpp), and a fixture base that makes engine-backed scriptable objects.

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.Timeline/ControlSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace timelinetests
{
// Points a control clip asset at a scene object: its source reference, resolved through the
// reference's default value (no director's table).
inline void SetControlSource(RazezAraruz::Timeline::ControlClipAsset* asset, RazezAraruz::GameObject* source)
{
    using Reference = RazezAraruz::ExposedReference<RazezAraruz::GameObject>;
    auto* reference = static_cast<Reference*>(scripting::ObjectNew(Reference::ManagedClass()));
    reference->defaultValue = source;
    asset->m_SourceObject = reference;
}

// A clip asset that plays: every feature, a settable duration, a plain playable.
struct PlayingAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(PlayingAsset, RazezAraruz::Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/PlayingAsset.members.inc"
};
inline RazezAraruz::Timeline::ClipFeatures PlayingAsset::FeaturesBody()
{
    return RazezAraruz::Timeline::ClipFeatures::All;
}
inline double PlayingAsset::DurationBody()
{
    return m_Length;
}
inline RazezAraruz::Playables::Playable
PlayingAsset::CreatePlayableBody(RazezAraruz::Playables::PlayableGraph graph, RazezAraruz::GameObject*)
{
    return m_MakesNothing ? RazezAraruz::Playables::Playable::Null
                          : RazezAraruz::Playables::Playable::Create(graph, 0);
}
// A clip asset of blending only (no extrapolation).
struct BlendAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(BlendAsset, RazezAraruz::Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/BlendAsset.members.inc"
};
inline RazezAraruz::Playables::Playable
BlendAsset::CreatePlayableBody(RazezAraruz::Playables::PlayableGraph graph, RazezAraruz::GameObject*)
{
    return RazezAraruz::Playables::Playable::Create(graph, 0);
}

// Declares PlayingAsset clips (no auto-create), binds game objects, takes itself as sub-tracks, one level.
struct PlayingTrack : RazezAraruz::Timeline::SequenceTrack
{
    SCRIPTING_OBJECT(PlayingTrack, RazezAraruz::Timeline::SequenceTrack)
};
// No declarations at all.
struct BareTrack : RazezAraruz::Timeline::SequenceTrack
{
    SCRIPTING_OBJECT(BareTrack, RazezAraruz::Timeline::SequenceTrack)
};
// A marker source.
struct MarkerTrack : RazezAraruz::Timeline::SequenceTrack
{
    SCRIPTING_OBJECT(MarkerTrack, RazezAraruz::Timeline::SequenceTrack)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/MarkerTrack.members.inc"
};
inline scripting::Array* MarkerTrack::MarkersBody()
{
    return m_Markers;
}
} // namespace timelinetests

namespace enginetests
{
class TimelineEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records, statics and first-use metadata of the package stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        m_Graph = RazezAraruz::Playables::PlayableGraph::Create();
    }
    void TearDown() override
    {
        m_Graph.Destroy();
        DestroyDirectorManager();
        EngineTest::TearDown();
    }

    // A new engine-backed scriptable object of T, destroyed at tear-down.
    template <class T>
    T* Make(const char* name = nullptr)
    {
        auto* made = static_cast<T*>(
            RazezAraruz::ScriptableObject::CreateInstance(scripting::ClassGetSystemType(T::ManagedClass())));
        if (made == nullptr)
            return nullptr;
        DestroyAtTearDown(made->GetInstanceID());
        if (name != nullptr)
            made->set_name(scripting::StringNew(name));
        return made;
    }
    static std::string Name(RazezAraruz::Object* object)
    {
        std::string text;
        if (object != nullptr)
            scripting::StringToUtf8(object->get_name(), text);
        return text;
    }
    static std::string Text(scripting::String* string)
    {
        std::string text;
        if (string != nullptr)
            scripting::StringToUtf8(string, text);
        return text;
    }
    // A clip of the playing asset at [start, start + duration) on the track.
    RazezAraruz::Timeline::SequenceClip* AddClip(RazezAraruz::Timeline::SequenceTrack* track, double start,
                                                 double duration)
    {
        RazezAraruz::Timeline::SequenceClip* clip = RazezAraruz::Timeline::SequenceClip::New(track);
        clip->m_Asset = Make<timelinetests::PlayingAsset>();
        clip->set_start(start);
        clip->set_duration(duration);
        return clip;
    }

    RazezAraruz::Playables::PlayableGraph m_Graph;
};
} // namespace enginetests
