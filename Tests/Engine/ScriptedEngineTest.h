#pragma once
// The engine of EngineTest with what scripts' timing needs: a virtual clock, the time manager
// and the delayed-call manager (Destroy, the Invoke family and coroutines run through them), script
// behaviours bound to fixture classes, and a frame driver over the real managers in the player
// loop's order. Objects made through AddScript, Track or NewGameObject are destroyed at tear-down when
// still alive.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
class ScriptedEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure())
            return;
        clock.Install();
        clock.Advance(100.0);
        TimeManager* time = NewManagerObject<TimeManager>();
        ASSERT_NE(time, nullptr);
        SetManagerInContext(kManagerTimeManager, time);
        time->ResetTime(true);
        DelayedCallManager* calls = NewManagerObject<DelayedCallManager>();
        ASSERT_NE(calls, nullptr);
        SetManagerInContext(kManagerDelayedCallManager, calls);
        // After a time reset the first frame does not advance and the second moves by the nominal
        // step; tests start past both, so every frame they run moves by what they ask.
        RunFrames(2);
    }
    void TearDown() override
    {
        for (auto it = m_Tracked.rbegin(); it != m_Tracked.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        m_Tracked.clear();
        EngineTest::TearDown();
        clock.Uninstall();
    }

    // A script behaviour of the class on the game object, made as adding a script component makes
    // it (attached, bound, reset, woken); null when it is gone after its wake.
    MonoBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr klass)
    {
        int32_t id = 0;
        MonoBehaviour* behaviour = AddScriptBehaviourOfClass(gameObject, klass, true, &id);
        if (id != 0)
            DestroyAtTearDown(id);
        return behaviour;
    }
    // Destroys the object at tear-down when still alive (objects the calls under test made).
    void Track(Object* object)
    {
        if (object != nullptr)
            m_Tracked.push_back(object->GetInstanceID());
    }
    void Track(ScriptingObjectPtr wrapper) { Track(NativePtrFromManagedObject(wrapper)); }
    // A wrapper whose native object was destroyed.
    template <class T>
    T* DestroyedWrapper(const char* name)
    {
        GameObject* native = NewGameObject(name);
        T* wrapper = static_cast<T*>(ManagedObjectForNative(native));
        DestroyObjectImmediately(native, true);
        return wrapper;
    }

    // One frame: time, the start-up pass, fixed steps, Update, the per-frame passes, LateUpdate, the
    // end of the frame; the clock moves by `seconds` first.
    void RunFrame(double seconds = 0.02)
    {
        clock.Advance(seconds);
        TimeManager& time = GetTimeManager();
        DelayedCallManager& calls = GetDelayedCallManager();
        time.Update();
        calls.Update(DelayedCallMode::kStartup);
        while (time.StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            calls.Update(DelayedCallMode::kFixedStep);
        }
        GetBehaviourManager().Update();
        calls.Update(DelayedCallMode::kFrameRate);
        GetLateBehaviourManager().Update();
        calls.Update(DelayedCallMode::kFrameRate);
        calls.Update(DelayedCallMode::kEndOfFrame);
        TriggerEndOfFrameCallbacks();
    }
    void RunFrames(int count, double seconds = 0.02)
    {
        for (int i = 0; i < count; ++i)
            RunFrame(seconds);
    }
    static bool IsAlive(int32_t instanceID) { return InstanceIDMapFind(instanceID) != nullptr; }

    VirtualClock clock;
    std::vector<int32_t> m_Tracked;
};
} // namespace enginetests
