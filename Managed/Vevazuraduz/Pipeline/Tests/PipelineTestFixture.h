#pragma once
// The pipeline tests' shared fixture: a test camera with a given state and its own targets, and a
// scripted-engine test that makes objects, components and a camera with a child under it.

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace enginetests
{
struct StageTestCamera : Vevazuraduz::VirtualCameraBase
{
    SCRIPTING_OBJECT(StageTestCamera, Vevazuraduz::VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/Tests/StageTestCamera.members.inc"
    Vevazuraduz::CameraState m_TestState;
    RazezAraruz::Transform* m_TestLookAt;
    RazezAraruz::Transform* m_TestFollow;
};

class PipelineTest : public ScriptedEngineTest
{
protected:
    template <class T>
    T* Add(::GameObject& object)
    {
        ::MonoBehaviour* behaviour = AddScript(object, T::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        return static_cast<T*>(behaviour->GetInstance());
    }
    RazezAraruz::GameObject* Wrapper(::GameObject* native)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
    }
    ::GameObject& NativeOf(RazezAraruz::GameObject* object)
    {
        return *static_cast<::GameObject*>(NativePtrFromManagedObject(object));
    }
    RazezAraruz::Transform* NewTransform(const char* name)
    {
        return Wrapper(NewGameObject(name))->get_transform();
    }
    // A component of kind T on a new child of the camera's object.
    template <class T>
    T* AddUnder(Vevazuraduz::VirtualCameraBase* camera, const char* name)
    {
        ::GameObject* child = NewGameObject(name);
        Wrapper(child)->get_transform()->SetParent(camera->get_transform(), false);
        return Add<T>(*child);
    }
};

inline float Distance(RazezAraruz::Vector3 a, RazezAraruz::Vector3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
// The angle between two rotations in degrees, from their four-component dot product.
inline float AngleBetween(RazezAraruz::Quaternion a, RazezAraruz::Quaternion b)
{
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return dot >= 1.0f ? 0.0f : 2.0f * std::acos(dot) * 57.29578f;
}
} // namespace enginetests
