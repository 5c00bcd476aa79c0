// RazezAraruz.Camera through its managed members: the clear colour crosses unchanged, a new camera has
// the default one, and Camera.main is the first enabled camera on an active game object tagged as the
// main camera.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedCamera = RazezAraruz::Camera;

class CameraIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }

    ::Camera* NewCamera(const char* name, uint16_t tag)
    {
        GameObject* gameObject = NewGameObject(name);
        GameObjectSetTag(*gameObject, tag);
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, ::Camera::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<::Camera*>(added);
    }
    static ManagedCamera* Wrap(::Camera* camera)
    {
        return static_cast<ManagedCamera*>(ManagedObjectForNative(camera));
    }
};

TEST_F(CameraIcalls, TheBackgroundColourStartsAtTheDefaultAndCrossesUnchanged)
{
    ::Camera* camera = NewCamera("camera", 0);
    ManagedCamera* wrapper = Wrap(camera);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(wrapper), ManagedCamera::ManagedClass());

    const RazezAraruz::Color initial = wrapper->get_backgroundColor();
    EXPECT_EQ(initial.r, 49.0f / 255.0f);
    EXPECT_EQ(initial.g, 77.0f / 255.0f);
    EXPECT_EQ(initial.b, 121.0f / 255.0f);
    EXPECT_EQ(initial.a, 0.0f);

    wrapper->set_backgroundColor(RazezAraruz::Color{0.125f, 0.25f, 0.5f, 1.0f});
    const ColorRGBAf& stored = camera->GetBackgroundColor();
    EXPECT_EQ(stored.r, 0.125f);
    EXPECT_EQ(stored.g, 0.25f);
    EXPECT_EQ(stored.b, 0.5f);
    EXPECT_EQ(stored.a, 1.0f);
    EXPECT_EQ(wrapper->get_backgroundColor().b, 0.5f);
}

TEST_F(CameraIcalls, MainIsTheFirstEnabledCameraTaggedAsMain)
{
    EXPECT_EQ(ManagedCamera::get_main(), nullptr) << "no camera";
    ::Camera* untagged = NewCamera("untagged", 0);
    EXPECT_EQ(ManagedCamera::get_main(), nullptr) << "a camera without the tag";

    ::Camera* first = NewCamera("first", kMainCameraTag);
    ::Camera* second = NewCamera("second", kMainCameraTag);
    EXPECT_EQ(ManagedCamera::get_main(), Wrap(first));

    first->SetEnabled(false);
    EXPECT_EQ(ManagedCamera::get_main(), Wrap(second)) << "a disabled camera is passed over";
    GameObjectSetTag(second->GetGameObject(), 0);
    EXPECT_EQ(ManagedCamera::get_main(), nullptr);
    (void)untagged;
}

TEST_F(CameraIcalls, AllCamerasAreTheEnabledOnesInRenderOrderUpToTheArraysLength)
{
    EXPECT_EQ(ManagedCamera::get_allCamerasCount(), 0);
    ::Camera* later = NewCamera("later", 0);
    later->SetDepth(1.0f);
    ::Camera* sooner = NewCamera("sooner", 0);
    ::Camera* disabled = NewCamera("disabled", 0);
    disabled->SetEnabled(false);
    EXPECT_EQ(ManagedCamera::get_allCamerasCount(), 2);

    struct Case
    {
        std::intptr_t length;
        std::int32_t written;
    };
    for (const Case c : {Case{3, 2}, Case{2, 2}, Case{1, 1}, Case{0, 0}})
    {
        scripting::Array* array = scripting::ArrayNew(ManagedCamera::ManagedClass(), c.length, nullptr);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(ManagedCamera::GetAllCameras(array), c.written) << c.length;
        const ::Camera* expected[] = {sooner, later, nullptr};
        for (std::intptr_t i = 0; i < c.length; ++i)
            EXPECT_EQ(scripting::ArrayGetReference(array, size_t(i)),
                      expected[i] != nullptr ? Wrap(const_cast<::Camera*>(expected[i])) : nullptr)
                << c.length << " " << i;
    }
    EXPECT_EQ(ManagedCamera::GetAllCameras(nullptr), 0);
}

TEST_F(CameraIcalls, AnUnboundReceiverRaisesNullReference)
{
    auto* unbound = static_cast<ManagedCamera*>(scripting::ObjectNew(ManagedCamera::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_backgroundColor(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_backgroundColor(RazezAraruz::Color{}); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
