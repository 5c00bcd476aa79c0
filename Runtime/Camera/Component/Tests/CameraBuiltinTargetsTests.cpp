// A camera's registered built-in targets (the deferred G-buffer) as the command buffers of the camera
// being rendered resolve them: seen while registered, gone once cleared, never by another camera.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraBuiltinTargets.h"
#include "Runtime/Camera/Component/Tests/CameraTestObjects.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Gives each test a null graphics device, a command buffer to resolve targets through, and a list
// of the cameras made, so that their registrations can be dropped at the end.
class CameraBuiltinTargetsTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        GetRenderManager().Reset();
        SetGfxDevice(&device);
        buffer = RenderingCommandBuffer::Create(kMemRenderer);
        ASSERT_NE(buffer, nullptr);
        buffer->SetName("Builtin targets");
    }
    void TearDown() override
    {
        if (buffer != nullptr)
            buffer->Release();
        // Registrations sit in a table of limited slots shared by the cameras. Any left behind
        // would take slots from later tests, and the full-table test needs all of them free. This
        // runs before the base teardown, while the cameras can still be dereferenced.
        for (Camera* camera : made)
            CameraClearBuiltinTargets(*camera);
        GetRenderManager().SetCurrentCamera(nullptr);
        EngineTest::TearDown();
        GetRenderManager().Reset();
        // The device is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture goes away. It is cleared last, which keeps a device in place during
        // the base teardown.
        SetGfxDevice(nullptr);
    }

    // Can return null, which callers assert on; a null camera is kept out of the list because the
    // teardown dereferences its entries.
    Camera* NewCamera(const char* name)
    {
        Camera* camera = cameratests::AddTestCamera(NewGameObject(name));
        if (camera != nullptr)
            made.push_back(camera);
        return camera;
    }
    // The tests compare these textures by address, so they are given a small size and nothing is
    // rendered into them.
    RenderTexture* NewTexture()
    {
        auto* texture = static_cast<RenderTexture*>(NewObjectOfType(RenderTexture::GetClassRuntimeType()));
        if (texture != nullptr)
        {
            texture->SetWidth(8);
            texture->SetHeight(8);
        }
        return texture;
    }

    // What a buffer executed now resolves for built-in `type` (null when the lookup fails).
    Object* Resolve(int32_t type)
    {
        // A new state is prepared on each call, so the result reflects the current camera and
        // registrations at that moment. The camera is not passed in: it comes from the render
        // manager, which is why the tests call SetCurrentCamera first.
        CommandBufferState* state = PrepareCommandBufferState(*buffer, nullptr, nullptr);
        if (state == nullptr)
            return nullptr;
        Object* object = nullptr;
        const bool found = GetAndCheckRT(*state, type, -1, "lookup", object);
        // Destroyed whether or not the lookup succeeded; the object found is a texture the state
        // does not own, so it can still be returned.
        DestroyCommandBufferState(state);
        return found ? object : nullptr;
    }

    GfxDeviceNull device;
    RenderingCommandBuffer* buffer = nullptr;
    std::vector<Camera*> made;
};

TEST_F(CameraBuiltinTargetsTest, TheRenderedCamerasGBufferTargetsResolveWhileRegistered)
{
    Camera* deferred = NewCamera("Deferred");
    Camera* other = NewCamera("Other");
    ASSERT_TRUE(deferred != nullptr && other != nullptr);
    // Five distinct textures, in step with the entries of kCameraGBufferBuiltinTypes, so a mix-up
    // between two types would show as a wrong pointer.
    RenderTexture* targets[5] = {NewTexture(), NewTexture(), NewTexture(), NewTexture(), NewTexture()};
    for (RenderTexture* texture : targets)
        ASSERT_NE(texture, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(CameraSetBuiltinTarget(*deferred, kCameraGBufferBuiltinTypes[i], targets[i]));

    GetRenderManager().SetCurrentCamera(deferred);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Resolve(kCameraGBufferBuiltinTypes[i]), targets[i]) << kCameraGBufferBuiltinTypes[i];
    // The types no G-buffer target stands for stay unresolved.
    for (int32_t type : {5, 9, 14, 15, 17, 19})
        EXPECT_EQ(Resolve(type), nullptr) << type;

    // Another camera's render does not see them.
    GetRenderManager().SetCurrentCamera(other);
    // The first camera's targets are still registered here, so a null result comes from the change
    // of current camera alone.
    EXPECT_EQ(Resolve(10), nullptr);

    // Given back: the deferred camera's render no longer resolves them.
    GetRenderManager().SetCurrentCamera(deferred);
    // Registering null is how a target is given back, and it reports success like a normal
    // registration.
    for (int32_t type : kCameraGBufferBuiltinTypes)
        EXPECT_TRUE(CameraSetBuiltinTarget(*deferred, type, nullptr));
    for (int32_t type : kCameraGBufferBuiltinTypes)
        EXPECT_EQ(Resolve(type), nullptr) << type;
    // Asks the table directly, without going through a command buffer.
    EXPECT_EQ(CameraGetBuiltinTarget(*deferred, 10), nullptr);
}

// Both cameras register the same type, 10, so the lookups can differ only if entries are kept per
// camera as well as per type.
TEST_F(CameraBuiltinTargetsTest, ClearingACameraDropsOnlyItsOwnTargets)
{
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    RenderTexture* ta = NewTexture();
    RenderTexture* tb = NewTexture();
    ASSERT_TRUE(ta != nullptr && tb != nullptr);
    ASSERT_TRUE(CameraSetBuiltinTarget(*a, 10, ta));
    ASSERT_TRUE(CameraSetBuiltinTarget(*b, 10, tb));
    EXPECT_EQ(CameraGetBuiltinTarget(*a, 10), ta);
    EXPECT_EQ(CameraGetBuiltinTarget(*b, 10), tb);
    CameraClearBuiltinTargets(*a);
    EXPECT_EQ(CameraGetBuiltinTarget(*a, 10), nullptr);
    EXPECT_EQ(CameraGetBuiltinTarget(*b, 10), tb);
}

TEST_F(CameraBuiltinTargetsTest, TypesOutsideTheRegistrableRangeAndAFullTableAreRefused)
{
    Camera* camera = NewCamera("Range");
    ASSERT_NE(camera, nullptr);
    RenderTexture* texture = NewTexture();
    ASSERT_NE(texture, nullptr);
    // 4 and 20 are the neighbours just outside the accepted range, the rest lie further out. Each
    // type gets its own LogCapture, so the expected count of 1 is per refused call.
    for (int32_t type : {-1, 0, 1, 2, 3, 4, 20, 1000})
    {
        LogCapture capture;
        EXPECT_FALSE(CameraSetBuiltinTarget(*camera, type, texture)) << type;
        EXPECT_EQ(capture.Count("cannot be registered"), 1u) << type;
        EXPECT_EQ(CameraGetBuiltinTarget(*camera, type), nullptr) << type;
    }

    // Every slot taken: the next camera is refused with an error, the others keep theirs; a freed
    // slot takes it.
    std::vector<Camera*> cameras;
    // `camera` holds no slot yet, as its registrations above were all refused, so this many other
    // cameras fill the table exactly. They can share one texture because a slot belongs to a
    // camera.
    for (int32_t i = 0; i < kCameraBuiltinTargetSlots; ++i)
    {
        Camera* c = NewCamera("Slot");
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(CameraSetBuiltinTarget(*c, 12, texture)) << i;
        cameras.push_back(c);
    }
    {
        LogCapture capture;
        EXPECT_FALSE(CameraSetBuiltinTarget(*camera, 12, texture));
        EXPECT_EQ(capture.Count("cameras hold built-in targets"), 1u);
    }
    EXPECT_EQ(CameraGetBuiltinTarget(*camera, 12), nullptr);
    EXPECT_EQ(CameraGetBuiltinTarget(*cameras.back(), 12), texture);
    // Type 12 is this camera's sole target, so giving it back frees the whole slot, and the
    // registration refused a moment ago now succeeds.
    ASSERT_TRUE(CameraSetBuiltinTarget(*cameras.front(), 12, nullptr));
    EXPECT_TRUE(CameraSetBuiltinTarget(*camera, 12, texture));
    EXPECT_EQ(CameraGetBuiltinTarget(*camera, 12), texture);
}
} // namespace
