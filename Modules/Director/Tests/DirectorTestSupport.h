#pragma once
// The director tests' fixture: playable assets of the fixture assembly (a root of a set length with
// the outputs a test asks for, keyed by a given object; an asset whose root is the null playable), a
// director on a new game object, frames that advance the director manager beside the behaviour
// managers, and a recorder of the managed director's events.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Modules/Director/PlayableDirector.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace directortests
{
// Which outputs the asset's graph gets, all keyed by the asset's key object.
enum OutputKinds : std::int32_t
{
    kNoOutputs = 0,
    kAnimationOutput = 1,
    kAudioOutput = 2,
    kTextureOutput = 4,
    kScriptOutput = 8,
};

struct RecordingAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(RecordingAsset, RazezAraruz::Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Director/Tests/RecordingAsset.members.inc"
};
inline double RecordingAsset::DurationBody()
{
    return length;
}

// An asset whose root is the null playable.
struct NullRootAsset : RazezAraruz::Playables::PlayableAsset
{
    SCRIPTING_OBJECT(NullRootAsset, RazezAraruz::Playables::PlayableAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Director/Tests/NullRootAsset.members.inc"
};
inline RazezAraruz::Playables::Playable
NullRootAsset::CreatePlayableBody(RazezAraruz::Playables::PlayableGraph, RazezAraruz::GameObject*)
{
    return RazezAraruz::Playables::Playable::get_Null();
}

// Appends "played", "paused" and "stopped" to its log as the director's events arrive.
struct EventRecorder : scripting::Object
{
    SCRIPTING_OBJECT(EventRecorder, scripting::Object)
    // log: unused by the engine; keeps the record managed.
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Director/Tests/EventRecorder.members.inc"
};

// What the recorders saw, in order (test process only).
std::vector<std::string>& RecordedEvents();
// The director the stopped handler removes its own delegate from, when set.
extern RazezAraruz::Playables::PlayableDirector* g_RemoveOnStop;

class DirectorTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        RecordedEvents().clear();
        g_RemoveOnStop = nullptr;
    }
    void TearDown() override
    {
        // Directors go before the director manager, whose pools their graph handles point into.
        for (auto it = m_DirectorObjects.rbegin(); it != m_DirectorObjects.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        m_DirectorObjects.clear();
        for (auto it = m_Tracked.rbegin(); it != m_Tracked.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        m_Tracked.clear();
        DestroyDirectorManager();
        ScriptedEngineTest::TearDown();
        RecordedEvents().clear();
    }

    // Game objects of these tests go before the director manager too (animators hold graphs).
    GameObject* NewGameObject(const char* name)
    {
        GameObject* gameObject = ScriptedEngineTest::NewGameObject(name);
        if (gameObject != nullptr)
            m_DirectorObjects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    RecordingAsset* NewAsset(double length, std::int32_t outputs = kNoOutputs, Object* key = nullptr);
    NullRootAsset* NewNullRootAsset();
    // A director on a new active game object, over the asset, in wrap mode and initial state as given.
    PlayableDirector* NewDirector(const char* name, Object* asset,
                                  DirectorWrapMode wrap = DirectorWrapMode::kHold,
                                  DirectorPlayState initial = DirectorPlayState::kPaused);
    // The managed director with the recorder's three handlers subscribed.
    RazezAraruz::Playables::PlayableDirector* Listen(PlayableDirector& director);
    // A frame of the behaviour managers with the director manager's update and late-update stages.
    void DirectorFrame(double seconds);
    std::vector<int32_t> m_DirectorObjects;
    void DirectorFrames(int count, double seconds)
    {
        for (int i = 0; i < count; ++i)
            DirectorFrame(seconds);
    }
};
} // namespace directortests
