#pragma once
// Runs a save kit's web coroutine to its end as the engine's coroutine runner does, for tests whose
// requests are answered by the recording transport: a yielded enumerator runs nested, a yielded
// request operation or download object (a custom yield instruction) is waited for through
// web-request updates, at most 100 of them.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Runtime.h"

namespace enginetests
{
inline void RunWebCoroutine(scripting::Object* routine)
{
    ASSERT_NE(scripting::ObjectIsInstance(routine, scripting::CoroutineEnumerator::ManagedClass()), nullptr);
    auto* enumerator = static_cast<scripting::CoroutineEnumerator*>(routine);
    while (enumerator->MoveNext())
    {
        scripting::Object* current = enumerator->GetCurrent();
        if (current == nullptr)
            continue;
        if (scripting::ObjectIsInstance(current, scripting::CoroutineEnumerator::ManagedClass()) != nullptr)
        {
            RunWebCoroutine(current);
            continue;
        }
        if (auto* wait = static_cast<RazezAraruz::CustomYieldInstruction*>(
                scripting::ObjectIsInstance(current, RazezAraruz::CustomYieldInstruction::ManagedClass())))
        {
            int updates = 0;
            for (; updates < 100 && wait->MoveNext(); ++updates)
                DurezWebRequestUpdate();
            ASSERT_LT(updates, 100) << "the download never finished";
            continue;
        }
        ASSERT_NE(scripting::ObjectIsInstance(current, RazezAraruz::AsyncOperation::ManagedClass()), nullptr);
        auto* operation = static_cast<RazezAraruz::AsyncOperation*>(current);
        for (int update = 0; update < 100 && !operation->get_isDone(); ++update)
            DurezWebRequestUpdate();
        ASSERT_TRUE(operation->get_isDone());
    }
}

inline void RunWebCoroutine(scripting::IEnumerator* routine)
{
    RunWebCoroutine(reinterpret_cast<scripting::Object*>(routine));
}
} // namespace enginetests
