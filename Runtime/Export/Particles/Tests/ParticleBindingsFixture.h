#pragma once
// The fixture of the particle bindings' tests: the engine with scripts, systems on new game objects
// (optionally parented), their managed wrappers, and a registered call looked up by its signature
// text and typed by the test.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace particlebindings
{
// The registered name of a signature text: the part before its parameter list.
inline std::string NameOf(const char* text)
{
    const std::string s(text);
    return s.substr(0, s.find('('));
}

// The registered function of the text, as F.
template <class F>
F* Call(const char* text)
{
    return reinterpret_cast<F*>(const_cast<void*>(FindIcallFunction(NameOf(text).c_str())));
}

// A member registered under a second name has no C++ name of its own: it is reached as scripts
// reach it, by its managed name on the module's class.
template <class Value>
scripting::Object* InvokeNamed(const Value& module, const char* name, void* argument)
{
    scripting::MethodRecord* method = scripting::ClassGetMethodFromName(
        scripting::ManagedClassOf<Value>::Get(), name, argument != nullptr ? 1 : 0);
    EXPECT_NE(method, nullptr) << name;
    void* arguments[] = {argument};
    void* target = const_cast<char*>(reinterpret_cast<const char*>(&module)) - scripting::kBoxedDataOffset;
    return scripting::RuntimeInvoke(method, target, arguments, argument != nullptr ? 1 : 0, nullptr);
}
template <class Value, class T>
void SetNamed(const Value& module, const char* name, T value)
{
    InvokeNamed(module, name, &value);
}
template <class T, class Value>
T GetNamed(const Value& module, const char* name)
{
    scripting::Object* box = InvokeNamed(module, name, nullptr);
    // A reference result is the object itself; a value result comes boxed.
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(box);
    EXPECT_NE(box, nullptr) << name;
    T value{};
    if (box != nullptr)
        std::memcpy(&value, reinterpret_cast<const char*>(box) + scripting::kBoxedDataOffset, sizeof(T));
    return value;
}

class ParticleBindings : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records, wrappers and registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemDefault);
    }
    void TearDown() override
    {
        SyncAllSystems();
        EngineTest::TearDown();
    }
    ParticleSystem* NewSystem(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* system = static_cast<ParticleSystem*>(
            AddComponent(*gameObject, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(system, nullptr) << error.c_str();
        if (parent != nullptr)
            TransformSetParent(*TransformOf(*gameObject), parent,
                               TransformSetParentMode::kWorldPositionStays);
        return system;
    }
    static Transform* TransformOf(GameObject& gameObject)
    {
        return static_cast<Transform*>(
            GameObjectQueryComponent(gameObject, Transform::GetClassRuntimeType()));
    }
    static ScriptingObjectPtr Wrapper(Object* native) { return ManagedObjectForNative(native); }
};
// A Boolean property of a module: its two calls and the field they reach.
struct FlagRow
{
    const char* set;
    const char* get;
    std::function<bool(ParticleSystem&)> field;
};
// Each flag set to true, false and true again is stored and read back by its getter.
inline void ExpectFlagsStoredAndReadBack(ParticleSystem& system, ScriptingObjectPtr self,
                                         std::span<const FlagRow> rows)
{
    for (const FlagRow& row : rows)
        for (bool value : {true, false, true})
        {
            SCOPED_TRACE(row.set);
            Call<void(ScriptingObjectPtr, bool)>(row.set)(self, value);
            EXPECT_EQ(row.field(system), value);
            EXPECT_EQ(Call<bool(ScriptingObjectPtr)>(row.get)(self), value);
        }
}
// A plain value of a module: its two calls, the value written, what is stored and read back, and
// the field it reaches.
template <class T>
struct ValueRow
{
    const char* set;
    const char* get;
    T written, stored;
    std::function<T(ParticleSystem&)> field;
};
// Each row's value is written, found in its field and read back by its getter.
template <class T>
void ExpectValuesStoredAndReadBack(ParticleSystem& system, ScriptingObjectPtr self,
                                   std::span<const ValueRow<T>> rows)
{
    for (const ValueRow<T>& row : rows)
    {
        SCOPED_TRACE(row.set);
        SCOPED_TRACE(row.written);
        Call<void(ScriptingObjectPtr, T)>(row.set)(self, row.written);
        EXPECT_EQ(row.field(system), row.stored);
        EXPECT_EQ(Call<T(ScriptingObjectPtr)>(row.get)(self), row.stored);
    }
}

// A curve property set from two constants in a mode: the scalars its rule leaves.
struct CurveRow
{
    const char* set;
    const char* get;
    int32_t mode;
    float lo, hi;
    std::function<MinMaxCurve&(ParticleSystem&)> field;
    float minScalar, scalar;
};
// Each row's value is converted into its curve with the property's rule, and read back in its mode
// (a single constant reads back with a lower constant of 0).
inline void ExpectCurvesStoredAndReadBack(ParticleSystem& system, ScriptingObjectPtr self,
                                          std::span<const CurveRow> rows)
{
    using CurveCall = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
    for (const CurveRow& row : rows)
    {
        SCOPED_TRACE(row.set);
        SCOPED_TRACE(row.hi);
        ScriptingMinMaxCurve value{row.mode, 1.0f, nullptr, nullptr, row.lo, row.hi};
        Call<CurveCall>(row.set)(self, &value);
        const MinMaxCurve& stored = row.field(system);
        EXPECT_EQ(stored.minMaxState, row.mode);
        EXPECT_EQ(stored.minScalar, row.minScalar);
        EXPECT_EQ(stored.scalar, row.scalar);
        ScriptingMinMaxCurve back{-1, 0.0f, nullptr, nullptr, 9.0f, 9.0f};
        Call<CurveCall>(row.get)(self, &back);
        EXPECT_EQ(back.mode, row.mode);
        EXPECT_EQ(back.constantMin, row.mode == kCurveModeConstant ? 0.0f : row.minScalar);
        EXPECT_EQ(back.constantMax, row.scalar);
    }
}
} // namespace particlebindings
