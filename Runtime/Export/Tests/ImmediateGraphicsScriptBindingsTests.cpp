// The immediate graphics members through the managed layer: render-target refusals raised as
// System.ArgumentException with the engine's messages (forged buffers among them), targets reaching
// the device, the back buffer after an active texture, meshes drawn now (null ones refused), GL.Clear and the
// pixel matrix on a recording device, the GPU projection's flip, Graphics.Blit's draws and copies,
// Gizmos' calls, and Texture2D's graphics-format creation and block pixel calls.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/Export/Tests/ScriptShaderTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;

// One clear as the device received it. The stencil value is left out because the checks look at
// flags, colour and depth only.
struct RecordedClear
{
    // The bit set as passed to the device: GL.Clear gives 1 for colour alone, 6 for depth alone
    // and 7, which is 1 | 6, for both.
    uint32_t flags;
    ColorRGBAf color;
    float depth;
};

// Records the render targets set and the clears.
class TargetRecordingDevice : public GfxDeviceNull
{
public:
    // Keeps a copy of the setup, then forwards it so that the null device still handles the
    // change. The surfaces inside the copy are plain pointers, which the tests only compare.
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        setups.push_back(setup);
        GfxDeviceNull::SetRenderTargets(setup);
    }
    // Notes the call before passing it on. A GL.Clear that asks for no part must not arrive here
    // at all, so an empty list is a result the tests check too.
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back(RecordedClear{clearFlags, color, depth});
        GfxDeviceNull::Clear(clearFlags, color, depth, stencil);
    }
    // RGBA32 targets: each pixel's red byte is ten times its row in the source.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        (void)left;
        // The value depends on the source row alone: with bottom 1, rows 0 and 1 of the request
        // give 10 and 20, in every column. Only the first byte of each four-byte pixel is written,
        // the others keep what the image held. The byte wraps from source row 26 on (260 becomes
        // 4), so rectangles must stay below that for the rows to be told apart.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                image.data[(destY + row) * image.rowBytes + (destX + column) * 4] =
                    uint8_t(10 * (bottom + row));
        // Reports success without looking at a render target, so a ReadPixels result shows which
        // rows were asked for and where they were put.
        return true;
    }
    // The colour surface active at each immediate draw, and each grab's destination.
    void ImmediateEnd() override
    {
        // Read before the base call, while the draw's target is still the one in force. One entry
        // is added per finished immediate block, so the list's length is the number of draws.
        drawnInto.push_back(GetActiveRenderColorSurface(0));
        GfxDeviceNull::ImmediateEnd();
    }
    // Unlike the other overrides this one does not forward: the copy is noted by its colour
    // destination and no pixels move.
    void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int, int, int, int) override
    {
        grabbedInto.push_back(color);
    }
    // The lists grow for the whole test. A test that expects an exact length clears the list first
    // or compares with an earlier size, since making and binding textures can add entries of its
    // own.
    std::vector<RenderTargetSetup> setups;
    std::vector<RecordedClear> clears;
    std::vector<RenderSurfaceBase*> drawnInto;
    std::vector<RenderSurfaceBase*> grabbedInto;
};

// Runs each test against a recording device with wide render-target limits. The tests call managed
// members and then look at what the device recorded, what was logged and what was raised. Native
// objects are registered for destruction by instance ID, so the wrappers need no clean-up of their
// own.
class ImmediateGraphicsScriptBindings : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Install comes first because it saves the capability record. After AllowRenderTargets the
        // saved copy would already hold the all-ones format bits, and Restore would hand those on
        // to later tests.
        graphics.Install(device);
        graphics.AllowRenderTargets();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(InitRenderBufferManager());
    }
    void TearDown() override
    {
        // Unbinds first, so that no texture is the current target when EngineTest::TearDown
        // destroys the registered objects. The device and its limits go last, after everything
        // that was made with them.
        RenderTextureSetActive(nullptr);
        CleanupRenderBufferManager();
        EngineTest::TearDown();
        graphics.Restore();
    }
    // Makes a square managed render texture whose native object is destroyed at tear-down. Its
    // surfaces do not exist yet: they are made by Create or when a buffer is first asked for.
    RA::RenderTexture* NewRenderTexture(int size)
    {
        auto* wrapper =
            static_cast<RA::RenderTexture*>(scripting::ObjectNew(RA::RenderTexture::ManagedClass()));
        // ObjectNew only allocates the managed object. Construct is what gives it a native side,
        // so the size setters must come after it.
        wrapper->Construct();
        wrapper->set_width(size);
        wrapper->set_height(size);
        if (::RenderTexture* native = NativeOf<::RenderTexture>(wrapper))
            DestroyAtTearDown(native->GetInstanceID());
        return wrapper;
    }
    // Gives the native object behind a wrapper, or null when there is none or it is of another
    // type. The wrapper comes in as void*, so the compiler checks nothing, and the Is<T>() test is
    // what makes the downcast valid.
    template <class T>
    static T* NativeOf(void* wrapper)
    {
        Object* object = NativePtrFromManagedObject(ScriptingObjectPtr(wrapper));
        return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }
    // A buffer record for the back buffer: instance ID 0 with the device's own surface. The
    // refusal cases pair the same surfaces with a texture's ID, which must not be accepted.
    RA::RenderBuffer Screen(bool color)
    {
        return RA::RenderBuffer{0, color ? device.GetBackBufferColorSurface()
                                         : device.GetBackBufferDepthSurface()};
    }

    // The global device pointer refers to this member from SetUp until Restore clears it in
    // TearDown, before the fixture is destroyed.
    TargetRecordingDevice device;
    // Also lent out by address: the render texture limits point to its targets member until
    // Restore takes the override away.
    GraphicsTestState graphics;
};

TEST_F(ImmediateGraphicsScriptBindings, RefusedRenderTargetsRaiseTheirMessagesAndSetNothing)
{
    RA::RenderTexture* first = NewRenderTexture(16);
    RA::RenderTexture* second = NewRenderTexture(16);
    const RA::RenderBuffer color = first->get_colorBuffer();
    const RA::RenderBuffer depth = first->get_depthBuffer();
    ASSERT_NE(color.m_BufferPtr, nullptr);
    ASSERT_NE(depth.m_BufferPtr, nullptr);
    // A live variable that is no render surface. Its address is valid memory, so the refusal has
    // to come from the address not belonging to the texture and not from the pointer being null.
    int notASurface = 0;
    const RA::RenderBuffer forged{color.m_RenderTextureInstanceID, &notASurface};
    // Each half is genuine, but the ID names the second texture while the surface belongs to the
    // first. Accepting it would mean that the two are not checked against each other.
    const RA::RenderBuffer otherOwner{second->get_colorBuffer().m_RenderTextureInstanceID, color.m_BufferPtr};
    const RA::RenderBuffer screenNamedAsTexture{color.m_RenderTextureInstanceID, Screen(true).m_BufferPtr};

    // Each row spoils one half or mixes screen with texture, and leaves the rest valid, so the
    // message shows which check refused. The two mixed rows use well-formed buffers on both sides
    // and fail only because of the combination.
    const struct
    {
        const char* name;
        RA::RenderBuffer color;
        RA::RenderBuffer depth;
        const char* message;
    } cases[] = {
        {"no depth", color, RA::RenderBuffer{},
         "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {"no colour", RA::RenderBuffer{}, depth,
         "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {"screen colour, texture depth", Screen(true), depth,
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from "
         "RenderTexture"},
        {"texture colour, screen depth", color, Screen(false),
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from "
         "RenderTexture"},
        {"address that is no surface", forged, depth,
         "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {"surface of another texture", otherOwner, depth,
         "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {"back buffer under a texture's ID", color,
         RA::RenderBuffer{depth.m_RenderTextureInstanceID, Screen(false).m_BufferPtr},
         "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {"screen colour under a texture's ID", screenNamedAsTexture, depth,
         "Graphics.SetRenderTarget called with bad color RenderBuffer."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Compared with the count before the call and not with zero, so setups recorded earlier do
        // not disturb the check that a refusal binds nothing.
        const size_t setupsBefore = device.setups.size();
        ScriptingExceptionPtr exception =
            CatchManaged([&] { RA::Graphics::SetRenderTarget(c.color, c.depth); });
        EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
        EXPECT_EQ(ExceptionMessage(exception), c.message);
        EXPECT_EQ(device.setups.size(), setupsBefore);
    }
}

// A null or destroyed mesh is refused before the engine is asked; a live one reaches the engine's
// draw, which without a pass set up says so and draws nothing.
TEST_F(ImmediateGraphicsScriptBindings, DrawMeshNowRefusesNullMeshesAndNeedsAPass)
{
    // Drops any pass left set up earlier in the process. With one in place the live mesh would not
    // get the message about SetPass that the last check counts.
    ResetImmediateModePassState();
    const RA::Matrix4x4 matrix = RA::Matrix4x4::get_identity();
    const RA::Vector3 position{1, 2, 3};
    const RA::Quaternion rotation{0, 0, 0, 1};

    auto* live = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
    live->Construct();
    ::Mesh* liveNative = NativeOf<::Mesh>(live);
    ASSERT_NE(liveNative, nullptr);
    DestroyAtTearDown(liveNative->GetInstanceID());
    // This wrapper stays a non-null pointer after its native mesh is destroyed below. It covers
    // the case that a plain pointer comparison in the managed layer would miss.
    auto* destroyed = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
    destroyed->Construct();
    ASSERT_NE(NativeOf<::Mesh>(destroyed), nullptr);
    DestroyObjectImmediately(NativeOf<::Mesh>(destroyed));

    // The overloads differ in how they take the placement and in whether a material index is
    // given. Wrapping them behind one signature runs the same refusals through each.
    const std::function<void(RA::Mesh*)> overloads[] = {
        [&](RA::Mesh* mesh) { RA::Graphics::DrawMeshNow(mesh, position, rotation, 0); },
        [&](RA::Mesh* mesh) { RA::Graphics::DrawMeshNow(mesh, matrix, 0); },
        [&](RA::Mesh* mesh) { RA::Graphics::DrawMeshNow(mesh, matrix); },
    };
    for (size_t i = 0; i < std::size(overloads); ++i)
    {
        SCOPED_TRACE(i);
        for (RA::Mesh* refused : {static_cast<RA::Mesh*>(nullptr), destroyed})
        {
            LogCapture log;
            EXPECT_EQ(ExceptionClassName(CatchManaged([&] { overloads[i](refused); })),
                      "System.ArgumentNullException");
            // No message about the pass shows that the refusal came before the native draw, which
            // would have logged it.
            EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 0u);
        }
        // A fresh capture for the live mesh. Exactly one message means that the overload got past
        // the null check and reached the native draw once.
        LogCapture log;
        EXPECT_EQ(CatchManaged([&] { overloads[i](live); }), nullptr);
        EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 1u);
    }
}

// What Gizmos.DrawMesh hands over, seen by a stand-in binding.
struct GizmoMeshCall
{
    // Starts at 0 although -1 is expected, so a record that was never written cannot pass for the
    // mesh-only call. The position, rotation and scale mean something only once calls is above 0.
    int32_t submesh = 0;
    Vector3f position, scale;
    Quaternionf rotation;
    int calls = 0;
};
GizmoMeshCall g_GizmoMesh;
// Copies the values out during the call, since the pointers are not kept beyond it. The mesh
// argument is ignored, which lets the test pass null.
void RecordGizmoMesh(ScriptingObjectPtr, int32_t submesh, Vector3f* position, Quaternionf* rotation,
                     Vector3f* scale)
{
    g_GizmoMesh.submesh = submesh;
    g_GizmoMesh.position = *position;
    g_GizmoMesh.rotation = *rotation;
    g_GizmoMesh.scale = *scale;
    ++g_GizmoMesh.calls;
}

// Every Gizmos member makes its call and nothing raises, a null mesh included; the mesh-only
// DrawMesh passes submesh -1 at the origin, unrotated, at unit scale.
TEST_F(ImmediateGraphicsScriptBindings, GizmosMakeTheirCallsAndNeverRaise)
{
    // The stand-in first: a slot resolves once, at its first call in the process.
    using MeshCall = void(ScriptingObjectPtr, int32_t, Vector3f*, Quaternionf*, Vector3f*);
    // Kept so that the table can be given its own function back. The registration below replaces
    // the entry under this name for the whole process.
    const auto original = scripting::InternalCallLookup("RazezAraruz.Gizmos::DrawMesh_Injected");
    ASSERT_NE(original, nullptr);
    scripting::InternalCallRegisterTyped("RazezAraruz.Gizmos::DrawMesh_Injected",
                                         reinterpret_cast<scripting::InternalCallFunction>(&RecordGizmoMesh),
                                         scripting::InternalCallTypeText<MeshCall>());
    g_GizmoMesh = GizmoMeshCall();
    EXPECT_EQ(CatchManaged([] { RA::Gizmos::DrawMesh(nullptr); }), nullptr);
    scripting::InternalCallRegisterTyped("RazezAraruz.Gizmos::DrawMesh_Injected", original,
                                         scripting::InternalCallTypeText<MeshCall>());
    ASSERT_EQ(g_GizmoMesh.calls, 1) << "the slot was resolved before the stand-in was registered";
    EXPECT_EQ(g_GizmoMesh.submesh, -1);
    EXPECT_EQ(g_GizmoMesh.position, Vector3f(0, 0, 0));
    EXPECT_EQ(g_GizmoMesh.rotation.w, 1.0f);
    EXPECT_EQ(g_GizmoMesh.rotation.x, 0.0f);
    EXPECT_EQ(g_GizmoMesh.scale, Vector3f(1, 1, 1));

    const RA::Vector3 at{1, 2, 3};
    // A unit quaternion, 0.6 * 0.6 + 0.8 * 0.8 = 1, turning about z, so it differs from the
    // identity that the mesh-only call passes.
    const RA::Quaternion turn{0, 0, 0.6f, 0.8f};
    const std::function<void()> members[] = {
        [&] { RA::Gizmos::DrawWireSphere(at, 2.0f); },
        [&] { RA::Gizmos::DrawSphere(at, 2.0f); },
        [&] { RA::Gizmos::DrawWireCube(at, at); },
        [&] { RA::Gizmos::DrawCube(at, at); },
        [&] { RA::Gizmos::DrawMesh(nullptr, 0, at, turn, at); },
        [&] { RA::Gizmos::DrawMesh(nullptr, at, turn, at); },
        [&] { RA::Gizmos::DrawWireMesh(nullptr, 0, at, turn, at); },
        [&] { RA::Gizmos::DrawWireMesh(nullptr, at, turn, at); },
        [&] { RA::Gizmos::set_matrix(RA::Matrix4x4::get_identity()); },
    };
    for (size_t i = 0; i < std::size(members); ++i)
        EXPECT_EQ(CatchManaged(members[i]), nullptr) << i;
    // One call from the mesh-only form above plus the two filled DrawMesh overloads. The wire
    // meshes and the other shapes do not add to the count, so they use slots of their own.
    EXPECT_EQ(g_GizmoMesh.calls, 3) << "the two DrawMesh overloads reached the slot";
    // Left by the overload without a submesh, which ran last. The one before it passed 0, so -1
    // here shows that the short form fills in its own default.
    EXPECT_EQ(g_GizmoMesh.submesh, -1);
    EXPECT_EQ(g_GizmoMesh.position, Vector3f(1, 2, 3));
}

TEST_F(ImmediateGraphicsScriptBindings, AcceptedBuffersReachTheDeviceWithMipFaceAndSlice)
{
    RA::RenderTexture* texture = NewRenderTexture(16);
    ::RenderTexture* native = NativeOf<::RenderTexture>(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(native->IsCreated());
    const RA::RenderBuffer color = texture->get_colorBuffer();
    EXPECT_TRUE(native->IsCreated()) << "asking for a buffer creates the surfaces";
    EXPECT_EQ(color.m_RenderTextureInstanceID, native->GetInstanceID());
    EXPECT_EQ(color.m_BufferPtr, native->GetColorSurface());
    const RA::RenderBuffer depth = texture->get_depthBuffer();
    EXPECT_EQ(depth.m_BufferPtr, native->GetDepthSurface());

    // Asking for the buffers made the surfaces and may have recorded setups. Clearing here makes
    // index 0 the call under test.
    device.setups.clear();
    // The last three arguments are mip, face and slice. Face 3 is a value that no default would
    // give, so finding it in the setup shows that it was handed through.
    EXPECT_EQ(CatchManaged([&] { RA::Graphics::SetRenderTarget(color, depth, 0, 3, 0); }), nullptr);
    ASSERT_EQ(device.setups.size(), 1u);
    EXPECT_EQ(device.setups[0].colorCount, 1);
    EXPECT_EQ(device.setups[0].color[0], native->GetColorSurface());
    EXPECT_EQ(device.setups[0].depth, native->GetDepthSurface());
    EXPECT_EQ(device.setups[0].cubemapFace, 3);

    // The list is not cleared in between, so this setup is at index 1. Without a face argument the
    // device gets -1 and not the 3 of the previous call.
    EXPECT_EQ(CatchManaged([&] { RA::Graphics::SetRenderTarget(Screen(true), Screen(false)); }), nullptr);
    ASSERT_EQ(device.setups.size(), 2u);
    EXPECT_EQ(device.setups[1].color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.setups[1].cubemapFace, -1);
}

TEST_F(ImmediateGraphicsScriptBindings, TheNullTargetAfterAnActiveTextureIsTheBackBuffer)
{
    RA::RenderTexture* texture = NewRenderTexture(8);
    ::RenderTexture* native = NativeOf<::RenderTexture>(texture);
    ASSERT_NE(native, nullptr);
    RA::RenderTexture::set_active(texture);
    EXPECT_EQ(GetActiveRenderTexture(), native);
    ASSERT_FALSE(device.setups.empty());
    EXPECT_EQ(device.setups.back().color[0], native->GetColorSurface());

    // The cast picks the render-texture overload, since a bare nullptr carries no type to choose
    // by.
    RA::Graphics::SetRenderTarget(static_cast<RA::RenderTexture*>(nullptr));
    EXPECT_EQ(GetActiveRenderTexture(), nullptr);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.setups.back().depth, device.GetBackBufferDepthSurface());

    // Through the texture overload and RenderTexture.active = null alike.
    RA::Graphics::SetRenderTarget(texture);
    // Binding the texture again matters: without it the last check would pass on the back buffer
    // set earlier, even if set_active(nullptr) did nothing.
    EXPECT_EQ(device.setups.back().color[0], native->GetColorSurface());
    RA::RenderTexture::set_active(nullptr);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
}

TEST_F(ImmediateGraphicsScriptBindings, ActiveReadsBackTheTextureSetAndNullForTheBackBuffer)
{
    EXPECT_EQ(RA::RenderTexture::get_active(), nullptr);
    RA::RenderTexture* first = NewRenderTexture(8);
    RA::RenderTexture* second = NewRenderTexture(16);
    RA::RenderTexture::set_active(first);
    // Compares wrapper pointers: the getter must hand back the very object that was set and not a
    // second wrapper around the same native texture.
    EXPECT_EQ(RA::RenderTexture::get_active(), first);
    // Switches directly from one texture to the other, with no null in between, so a value kept
    // from the first would show.
    RA::RenderTexture::set_active(second);
    EXPECT_EQ(RA::RenderTexture::get_active(), second);
    RA::RenderTexture::set_active(nullptr);
    EXPECT_EQ(RA::RenderTexture::get_active(), nullptr);
}

TEST_F(ImmediateGraphicsScriptBindings, GLClearReachesTheDeviceWithTheAskedParts)
{
    const struct
    {
        bool clearDepth, clearColor;
        uint32_t flags; // 0: no clear
    } cases[] = {{false, true, 1u}, {true, false, 6u}, {true, true, 7u}, {false, false, 0u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.clearDepth) + "/" + std::to_string(c.clearColor));
        device.clears.clear();
        RA::GL::Clear(c.clearDepth, c.clearColor, RA::Color{0.25f, 0.5f, 0.75f, 1.0f}, 0.5f);
        // With neither part asked for, nothing may reach the device, and there is no entry 0 to
        // look at below.
        if (c.flags == 0)
        {
            EXPECT_TRUE(device.clears.empty());
            continue;
        }
        ASSERT_EQ(device.clears.size(), 1u);
        EXPECT_EQ(device.clears[0].flags, c.flags);
        EXPECT_FLOAT_EQ(device.clears[0].color.g, 0.5f);
        EXPECT_FLOAT_EQ(device.clears[0].color.b, 0.75f);
        EXPECT_FLOAT_EQ(device.clears[0].depth, 0.5f);
    }
    // Starts from an empty list, so that the single entry belongs to the overload without a depth
    // argument.
    device.clears.clear();
    RA::GL::Clear(true, false, RA::Color{});
    ASSERT_EQ(device.clears.size(), 1u);
    EXPECT_FLOAT_EQ(device.clears[0].depth, 1.0f) << "the depth defaults to the far plane";
}

TEST_F(ImmediateGraphicsScriptBindings, ThePixelMatrixMapsTheRectangleOntoClipSpace)
{
    // The arguments are left, right, bottom and top. Across 200 units the x scale is 2 / 200 =
    // 0.01 with offset -1, so x = 200 gives 0.01 * 200 - 1 = 1 and x = 0 gives -1. In y the scale
    // is 2 / 100 = 0.02.
    RA::GL::LoadPixelMatrix(0.0f, 200.0f, 0.0f, 100.0f);
    const Matrix4x4f& projection = device.GetProjectionMatrix();
    // Column-major: x' = m0 * x + m12, y' = m5 * y + m13.
    EXPECT_FLOAT_EQ(projection[0] * 200.0f + projection[12], 1.0f);
    EXPECT_FLOAT_EQ(projection[0] * 0.0f + projection[12], -1.0f);
    EXPECT_FLOAT_EQ(projection[5] * 100.0f + projection[13], 1.0f);
    EXPECT_FLOAT_EQ(projection[5] * 0.0f + projection[13], -1.0f);
    const Matrix4x4f& view = device.GetViewMatrix();
    // Indices 0, 5, 10 and 15 are the diagonal, so the loop asks for an identity view. A view left
    // by an earlier camera would shift the pixel rectangle.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(view[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_EQ(RA::Graphics::get_maxDrawMeshInstanceCount(), 1023);
}

TEST_F(ImmediateGraphicsScriptBindings, TheGPUProjectionFlipsOnlyIntoTexturesOffTheOpenGLConvention)
{
    // A reference to the global record, so the changes below take effect at once. Restore puts the
    // saved copy back in TearDown.
    GraphicsCaps& caps = GetGraphicsCaps();
    // Held at false so that the depth values below come from the range conversion alone.
    caps.usesReverseZ = false;
    RA::Matrix4x4 projection{};
    projection.m00 = 1.5f;
    projection.m11 = 2.0f;
    projection.m22 = 3.0f;
    projection.m23 = 4.0f;
    // With m33 left at 0, the converted depth row is m22 = 0.5 * 3 + 0.5 * -1 = 1 and m23 = 0.5 *
    // 4 + 0.5 * 0 = 2. Both differ from the inputs, so a skipped conversion would show.
    projection.m32 = -1.0f;

    caps.usesOpenGLDepthConvention = false;
    const RA::Matrix4x4 screen = RA::GL::GetGPUProjectionMatrix(projection, false);
    const RA::Matrix4x4 texture = RA::GL::GetGPUProjectionMatrix(projection, true);
    EXPECT_FLOAT_EQ(screen.m11, 2.0f);
    EXPECT_FLOAT_EQ(texture.m11, -2.0f) << "flipped into a texture";
    // Depth from -1..1 to 0..1: row 2 becomes half of row 2 plus half of row 3.
    EXPECT_FLOAT_EQ(screen.m22, 1.0f);
    EXPECT_FLOAT_EQ(screen.m23, 2.0f);
    EXPECT_FLOAT_EQ(texture.m22, 1.0f);
    EXPECT_FLOAT_EQ(screen.m00, 1.5f);

    // The same matrix and the same request for a texture, with only the convention changed:
    // neither the sign of m11 nor the depth row may move.
    caps.usesOpenGLDepthConvention = true;
    const RA::Matrix4x4 kept = RA::GL::GetGPUProjectionMatrix(projection, true);
    EXPECT_FLOAT_EQ(kept.m11, 2.0f) << "the OpenGL convention is never flipped";
    EXPECT_FLOAT_EQ(kept.m22, 3.0f);
    EXPECT_FLOAT_EQ(kept.m23, 4.0f);
}

// Graphics.Blit with the copy material registered: a texture drawn once into a render texture or the
// back buffer (the destination left active), no source (null or destroyed) copying the current
// target into the destination, and nothing into nothing.
TEST_F(ImmediateGraphicsScriptBindings, DrawTextureHandsTheTextureMaterialAndPassToTheGUIDrawing)
{
    ScriptMapper* mapper = NewManagerObject<ScriptMapper>();
    // The built-in GUI material finds its shader by name through this manager, so mapper and
    // shader must be in place before the first DrawTexture.
    SetManagerInContext(kManagerScriptMapper, mapper);
    Object* builtin = NewObjectOfType(Shader::GetClassRuntimeType());
    DestroyAtTearDown(builtin->GetInstanceID());
    BuildTestShader(*static_cast<Shader*>(builtin), kGUITextureShaderName, 1, false);
    RegisterTestShader(*mapper, *static_cast<Shader*>(builtin));
    Object* twoPasses = NewObjectOfType(Shader::GetClassRuntimeType());
    DestroyAtTearDown(twoPasses->GetInstanceID());
    // Two passes make 0 and 1 the valid indices. The calls below use 1, the last valid one, and 2,
    // the first that is out of range.
    BuildTestShader(*static_cast<Shader*>(twoPasses), "Test/TwoPasses", 2, false);
    Material* own = MaterialCreateWithShader(static_cast<Shader*>(twoPasses), kMaterialInternalHideFlags);
    ASSERT_NE(own, nullptr);
    own->SetName("Own");
    DestroyAtTearDown(own->GetInstanceID());
    ::Texture2D* texture = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
    DestroyAtTearDown(texture->GetInstanceID());
    auto* textureWrapper = static_cast<RA::Texture*>(ManagedObjectForNative(texture));
    auto* ownWrapper = static_cast<RA::Material*>(ManagedObjectForNative(own));
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    const RA::Rect rect{2.0f, 3.0f, 4.0f, 5.0f};
    const RA::Rect whole{0.0f, 0.0f, 1.0f, 1.0f};
    const RA::Color white{1.0f, 1.0f, 1.0f, 1.0f};

    {
        LogCapture capture;
        RA::Graphics::DrawTexture(rect, nullptr);
        EXPECT_EQ(capture.Count("DrawGUITexture: texture is null"), 1u);
    }
    {
        LogCapture capture;
        RA::Graphics::DrawTexture(rect, textureWrapper);
        // The draw sets the texture on the shared built-in material and leaves it there, which is
        // how the test can see afterwards what was drawn.
        Material* material = GetGUITextureMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(MaterialGetTexture(*material, mainTex), texture);
        EXPECT_EQ(capture.entries().size(), 0u);
    }
    {
        LogCapture capture;
        RA::Graphics::DrawTexture(rect, textureWrapper, whole, 1, 1, 1, 1, white, ownWrapper, 1);
        EXPECT_EQ(MaterialGetTexture(*own, mainTex), texture);
        EXPECT_EQ(capture.entries().size(), 0u);
        // An invalid pass is logged with the material's name and pass count, here "Own" and 2, and
        // raises nothing.
        RA::Graphics::DrawTexture(rect, textureWrapper, whole, 0, 0, 0, 0, white, ownWrapper, 2);
        EXPECT_EQ(capture.Count("Invalid pass number (2) for Graphics.DrawTexture. Material=Own, npasses=2"),
                  1u);
    }
    // The call writes its record back: every value as given, the same wrappers for live objects and
    // none for an object whose native side is gone.
    {
        using DrawTextureCall = void (*)(RA::Internal_DrawTextureArguments*);
        // Calls the native through its looked-up address and not through Graphics.DrawTexture,
        // because the managed method keeps the record to itself and the test needs to see it after
        // the call.
        const auto call = reinterpret_cast<DrawTextureCall>(scripting::InternalCallLookup(
            "RazezAraruz.Graphics::Internal_DrawTexture(RazezAraruz.Internal_DrawTextureArguments&)"));
        ASSERT_NE(call, nullptr);
        // The neighbouring fields get different values, such as borders 1 to 4 and corner radiuses
        // 5 to 8, so that two swapped on the way in or out would show in the comparison.
        RA::Internal_DrawTextureArguments given{};
        given.screenRect = rect;
        given.sourceRect = whole;
        given.leftBorder = 1;
        given.rightBorder = 2;
        given.topBorder = 3;
        given.bottomBorder = 4;
        given.color = RA::Color{0.25f, 0.5f, 0.75f, 1.0f};
        given.borderWidths = RA::Vector4{1, 2, 3, 4};
        given.cornerRadiuses = RA::Vector4{5, 6, 7, 8};
        given.pass = 1;
        given.texture = textureWrapper;
        given.mat = ownWrapper;
        RA::Internal_DrawTextureArguments arguments = given;
        LogCapture capture;
        call(&arguments);
        EXPECT_EQ(capture.entries().size(), 0u);
        // Covers the bytes in front of the texture member, which hold the plain values. This works
        // only while texture and mat come after them in the record. The two references are
        // compared one by one below.
        EXPECT_EQ(std::memcmp(&arguments, &given, offsetof(RA::Internal_DrawTextureArguments, texture)), 0);
        EXPECT_EQ(arguments.texture, textureWrapper);
        EXPECT_EQ(arguments.mat, ownWrapper);

        // The record of the previous call is used again, so the texture it passes is the wrapper
        // that was written back and not a fresh copy of it.
        arguments.mat = nullptr;
        call(&arguments);
        EXPECT_EQ(arguments.texture, textureWrapper);
        EXPECT_EQ(arguments.mat, nullptr) << "no material stays none";

        ::Texture2D* gone = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
        ASSERT_TRUE(gone->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
        // The wrapper has to be fetched while the native texture still exists. After the
        // destruction it is a non-null object with nothing behind it.
        auto* goneWrapper = static_cast<RA::Texture*>(ManagedObjectForNative(gone));
        DestroyObjectImmediately(gone);
        arguments.texture = goneWrapper;
        arguments.mat = ownWrapper;
        call(&arguments);
        EXPECT_EQ(capture.Count("DrawGUITexture: texture is null"), 1u);
        // The dead wrapper comes back as null, while the live material is still written back
        // although the draw was refused.
        EXPECT_EQ(arguments.texture, nullptr);
        EXPECT_EQ(arguments.mat, ownWrapper);
    }
    // The built-in material was made on demand and is not registered for tear-down, so it is
    // destroyed by hand. Clearing the cache afterwards keeps a later test from getting a pointer
    // to the dead material.
    DestroyObjectImmediately(GetGUITextureMaterial());
    ClearGUITextureMaterials();
    SetManagerInContext(kManagerScriptMapper, nullptr);
}

TEST_F(ImmediateGraphicsScriptBindings, BlitDrawsTheSourceOrCopiesTheCurrentTarget)
{
    ScriptMapper* mapper = NewManagerObject<ScriptMapper>();
    SetManagerInContext(kManagerScriptMapper, mapper);
    Object* shader = NewObjectOfType(Shader::GetClassRuntimeType());
    DestroyAtTearDown(shader->GetInstanceID());
    // Only the plain copy shader is registered. The depth check at the end depends on its depth
    // counterpart being absent.
    BuildTestShader(*static_cast<Shader*>(shader), "Hidden/BlitCopy", 1, false);
    RegisterTestShader(*mapper, *static_cast<Shader*>(shader));
    ::Texture2D* source = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
    ASSERT_TRUE(source->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
    ::Texture2D* gone = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
    ASSERT_TRUE(gone->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
    auto* sourceWrapper = static_cast<RA::Texture*>(ManagedObjectForNative(source));
    auto* goneWrapper = static_cast<RA::Texture*>(ManagedObjectForNative(gone));
    DestroyAtTearDown(source->GetInstanceID());
    DestroyObjectImmediately(gone);
    RA::RenderTexture* target = NewRenderTexture(8);
    ::RenderTexture* native = NativeOf<::RenderTexture>(target);
    ASSERT_NE(native, nullptr);
    // Created up front so that the surface pointer stored in the table below is the one the blits
    // will use.
    ASSERT_TRUE(native->Create());
    RenderSurfaceBase* const screen = device.GetBackBufferColorSurface();
    RenderSurfaceBase* const texture = native->GetColorSurface();

    // Each row lists the expected surfaces in order, so one entry means exactly one draw or one
    // copy. A blit that draws leaves its destination active. One without a source only copies, so
    // the active target stays as it was, here the back buffer.
    const struct
    {
        const char* name;
        RA::Texture* source;
        RA::RenderTexture* dest;
        std::vector<RenderSurfaceBase*> drawnInto;
        std::vector<RenderSurfaceBase*> grabbedInto;
        ::RenderTexture* activeAfter;
    } cases[] = {
        {"texture into a render texture", sourceWrapper, target, {texture}, {}, native},
        {"texture into the back buffer", sourceWrapper, nullptr, {screen}, {}, nullptr},
        {"no source", nullptr, target, {}, {texture}, nullptr},
        {"destroyed source", goneWrapper, target, {}, {texture}, nullptr},
        {"nothing into nothing", nullptr, nullptr, {}, {}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first row leaves its render texture active. Without this reset the rows without a
        // source would copy from that texture and not from the back buffer, and their expected
        // null target would not hold.
        RenderTextureSetActive(nullptr);
        device.drawnInto.clear();
        device.grabbedInto.clear();
        LogCapture capture;
        EXPECT_EQ(CatchManaged([&] { RA::Graphics::Blit(c.source, c.dest); }), nullptr);
        EXPECT_EQ(device.drawnInto, c.drawnInto);
        EXPECT_EQ(device.grabbedInto, c.grabbedInto);
        EXPECT_EQ(GetActiveRenderTexture(), c.activeAfter);
        EXPECT_EQ(capture.Count("Unable to blit"), 0u);
    }
    // A depth source takes the depth-copy material, whose shader this test never registered.
    RA::RenderTexture* depthSource = NewRenderTexture(8);
    // The format is changed while the texture has no surfaces yet, since NewRenderTexture does not
    // create them.
    NativeOf<::RenderTexture>(depthSource)->SetColorFormat(kRTFormatDepth);
    {
        LogCapture capture;
        device.drawnInto.clear();
        RA::Graphics::Blit(depthSource, target);
        // Repeated on purpose: the capture spans both calls, so a count of 1 shows that the second
        // refusal is silent.
        RA::Graphics::Blit(depthSource, target);
        EXPECT_EQ(capture.Count("Unable to blit. Shader is not yet initialized!"), 1u) << "logged once";
        EXPECT_TRUE(device.drawnInto.empty());
    }
    Material* copy = GetBlitMaterial(BlitMaterialKind::kCopy);
    ASSERT_NE(copy, nullptr);
    // The material still holds the texture of the last real draw, so the blits without a source
    // and the refused depth blits did not touch it.
    EXPECT_EQ(MaterialGetTexture(*copy, FastPropertyNameFromString("_MainTex")), source);
    DestroyObjectImmediately(copy);
    ClearBlitMaterials();
    SetManagerInContext(kManagerScriptMapper, nullptr);
}

// Adds texture and colour array helpers to the same device set-up. Its tests check pixels in the
// texture's own memory, fed either from managed arrays or by the device's row pattern.
class ImmediateGraphicsTextures : public ImmediateGraphicsScriptBindings
{
protected:
    RA::Texture2D* NewTexture(int width, int height, int graphicsFormat, int flags)
    {
        auto* wrapper = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        wrapper->ConstructWithGraphicsFormat(width, height, graphicsFormat, flags);
        // Construction can be refused, as with a negative width, and then there is no native
        // object to register. The wrapper is returned either way so that the caller can check for
        // that.
        if (::Texture2D* native = NativeOf<::Texture2D>(wrapper))
            DestroyAtTearDown(native->GetInstanceID());
        return wrapper;
    }
    // Builds a managed array of one repeated colour. The elements lie side by side in the array,
    // so the address of element 0 serves as a C array of count colours.
    static scripting::Array* Colors(int count, const RA::Color& value)
    {
        scripting::Exception* exception = nullptr;
        scripting::Array* colors =
            scripting::ArrayNew(scripting::ManagedClassOf<RA::Color>::Get(), count, &exception);
        auto* values = static_cast<RA::Color*>(scripting::ArrayElementAddress(colors, 0));
        for (int i = 0; i < count; ++i)
            values[i] = value;
        return colors;
    }
};

TEST_F(ImmediateGraphicsTextures, GraphicsFormatCreationMakesTheTextureOrLeavesNothing)
{
    const int srgb = GetGraphicsFormat(kTexFormatRGBA32, true);
    // Flag 1 on an 8 x 4 texture gives the levels 8 x 4, 4 x 2, 2 x 1 and 1 x 1, hence the count
    // of 4 below.
    RA::Texture2D* texture = NewTexture(8, 4, srgb, 1);
    ::Texture2D* native = NativeOf<::Texture2D>(texture);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(texture->get_width(), 8);
    EXPECT_EQ(texture->get_height(), 4);
    EXPECT_EQ(texture->get_format(), kTexFormatRGBA32);
    EXPECT_EQ(texture->get_mipmapCount(), 4) << "flag bit 0 asks for the mip chain";
    EXPECT_EQ(native->GetStoredColorSpace(), 1) << "an sRGB graphics format";
    EXPECT_EQ(NativeOf<::Texture2D>(NewTexture(8, 8, GetGraphicsFormat(kTexFormatRGBA32, false), 0))
                  ->GetStoredColorSpace(),
              0);

    // Counted after the two good textures were made, so both are in the before and after lists,
    // and only a leftover of the refused creation could change the size.
    dynamic_array<Object*> before(kMemTempAlloc);
    FindAllObjectsOfType(::Texture2D::GetClassRuntimeType(), before, ObjectSortMode::kByInstanceID);
    LogCapture capture;
    // The negative width makes the creation fail after the managed object exists, so the result is
    // a wrapper without a native side.
    RA::Texture2D* refused = NewTexture(-4, 4, srgb, 0);
    EXPECT_EQ(NativeOf<::Texture2D>(refused), nullptr);
    dynamic_array<Object*> after(kMemTempAlloc);
    FindAllObjectsOfType(::Texture2D::GetClassRuntimeType(), after, ObjectSortMode::kByInstanceID);
    EXPECT_EQ(after.size(), before.size()) << "a refused creation destroys the texture it made";
}

TEST_F(ImmediateGraphicsTextures, BlockPixelsAndRawDataReachTheTexture)
{
    RA::Texture2D* texture = NewTexture(4, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 0);
    ASSERT_NE(NativeOf<::Texture2D>(texture), nullptr);
    texture->SetPixels(0, 0, 4, 4, Colors(16, RA::Color{0.0f, 0.0f, 1.0f, 1.0f}), 0);
    // The block starts at x 1, y 2 and covers x 1 to 2 and y 2 to 3. The checks take two opposite
    // corners inside it, then the texel to its left and the one below it.
    texture->SetPixels(1, 2, 2, 2, Colors(4, RA::Color{1.0f, 0.0f, 0.0f, 1.0f}), 0);
    EXPECT_FLOAT_EQ(texture->GetPixel(1, 2).r, 1.0f);
    EXPECT_FLOAT_EQ(texture->GetPixel(2, 3).r, 1.0f);
    EXPECT_FLOAT_EQ(texture->GetPixel(0, 2).r, 0.0f) << "outside the block";
    EXPECT_FLOAT_EQ(texture->GetPixel(1, 1).r, 0.0f) << "outside the block";

    ScriptingExceptionPtr missing = CatchManaged([&] { texture->SetPixels(0, 0, 1, 1, nullptr, 0); });
    EXPECT_EQ(ExceptionClassName(missing), "System.ArgumentNullException");

    scripting::Exception* exception = nullptr;
    // 4 x 4 texels of 4 bytes make 64, the exact size of this texture without mips.
    scripting::Array* bytes =
        scripting::ArrayNew(scripting::ManagedClassOf<uint8_t>::Get(), 4 * 4 * 4, &exception);
    auto* raw = static_cast<uint8_t*>(scripting::ArrayElementAddress(bytes, 0));
    // Byte 1 of each group of four is green, so every texel turns green and the red block from
    // before must be gone.
    for (int i = 0; i < 64; ++i)
        raw[i] = (i % 4 == 1) ? 255 : 0; // green
    EXPECT_TRUE(texture->LoadRawTextureData(bytes));
    EXPECT_FLOAT_EQ(texture->GetPixel(3, 3).g, 1.0f);
    EXPECT_FLOAT_EQ(texture->GetPixel(1, 2).r, 0.0f) << "the raw bytes replaced the block";

    LogCapture capture;
    // Ten bytes against the 64 needed. The failure is both logged and raised, and the green texels
    // must survive it.
    scripting::Array* tooShort =
        scripting::ArrayNew(scripting::ManagedClassOf<uint8_t>::Get(), 10, &exception);
    ScriptingExceptionPtr refused = CatchManaged([&] { texture->LoadRawTextureData(tooShort); });
    EXPECT_EQ(ExceptionClassName(refused), "RazezAraruz.DurezException");
    EXPECT_TRUE(capture.Contains("LoadRawTextureData: not enough data provided"));
    EXPECT_FLOAT_EQ(texture->GetPixel(3, 3).g, 1.0f) << "the refused bytes changed nothing";
}

TEST_F(ImmediateGraphicsTextures, ReadPixelsFollowsTheDevicesVerticalFlip)
{
    RA::RenderTexture* target = NewRenderTexture(8);
    RA::RenderTexture::set_active(target);
    RA::Texture2D* texture = NewTexture(4, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 0);
    ASSERT_NE(NativeOf<::Texture2D>(texture), nullptr);
    // With the other fields at 0 this asks for x 0 to 3 and target rows 1 and 2, which the
    // recording device answers with 10 and 20.
    RA::Rect source{};
    source.m_YMin = 1.0f;
    source.m_Width = 4.0f;
    source.m_Height = 2.0f;
    const struct
    {
        bool invert;
        // The flip changes the order of the rows and not which ones are read: 10 and 20 become 20
        // and 10.
        float row0, row1; // red of texture rows 0 and 1
    } cases[] = {{false, 10.0f / 255.0f, 20.0f / 255.0f}, {true, 20.0f / 255.0f, 10.0f / 255.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.invert);
        // Set after the render texture was bound, because binding sets the flip itself and would
        // overwrite the case's value.
        device.SetInvertProjectionMatrix(c.invert);
        texture->ReadPixels(source, 0, 0, false);
        EXPECT_FLOAT_EQ(texture->GetPixel(2, 0).r, c.row0);
        EXPECT_FLOAT_EQ(texture->GetPixel(2, 1).r, c.row1);
    }
    device.SetInvertProjectionMatrix(false);
}

// The three-argument ReadPixels rebuilds the mip chain from what it read; with recalculateMipMaps
// false the lower levels keep what they held.
TEST_F(ImmediateGraphicsTextures, TheShortReadPixelsRecalculatesTheMipChain)
{
    RA::RenderTexture* target = NewRenderTexture(8);
    RA::RenderTexture::set_active(target);
    // Binding flips rendering into textures on this top-origin device; the rows are read unflipped here.
    device.SetInvertProjectionMatrix(false);
    RA::Rect source{};
    source.m_YMin = 1.0f;
    source.m_Width = 4.0f;
    source.m_Height = 4.0f;
    const struct
    {
        bool shortForm;
        // A negative value marks the case in which the smallest level must keep what it held
        // before the read.
        float smallest; // red of the 1 x 1 level
    } cases[] = {{true, 25.0f / 255.0f}, {false, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shortForm);
        // A new texture per case, so mips rebuilt by the first case cannot carry over into the
        // second. A 4 x 4 texture has the levels 4, 2 and 1, so level 2 is the single texel read
        // below.
        RA::Texture2D* texture = NewTexture(4, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 1);
        ASSERT_EQ(texture->get_mipmapCount(), 3);
        auto smallestRed = [&] {
            return static_cast<const RA::Color*>(
                       scripting::ArrayElementAddress(texture->GetPixelsOfLevel(2), 0))
                ->r;
        };
        // Taken before the read, since the second case has no fixed expected value, only that this
        // one is unchanged.
        const float before = smallestRed();
        if (c.shortForm)
            texture->ReadPixelsRecalculatingMips(source, 0, 0);
        else
            texture->ReadPixels(source, 0, 0, false);
        // Rows 1 to 4 of the target read 10, 20, 30 and 40: their box-filtered mean is 25.
        EXPECT_FLOAT_EQ(texture->GetPixel(0, 3).r, 40.0f / 255.0f);
        // The rows average to 15 and 35 in the 2 x 2 level and to 25 in the last one. The margin
        // of 1.5 steps allows for rounding to bytes on the way.
        EXPECT_NEAR(smallestRed(), c.smallest < 0 ? before : c.smallest, 1.5f / 255.0f);
    }
}

TEST_F(ImmediateGraphicsTextures, AReadRectangleOutsideWholeNumbersIsRefused)
{
    RA::Texture2D* texture = NewTexture(4, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 0);
    ASSERT_NE(NativeOf<::Texture2D>(texture), nullptr);
    // A NaN, a number far beyond the range of int and an infinity. Converting such a float to an
    // integer is undefined in C++, so the rectangle has to be refused before its edges become
    // pixel positions.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), 1e20f, -std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(bad);
        LogCapture capture;
        RA::Rect source{};
        // Only the left edge is bad and the size is a valid 4 x 4, so the refusal can come from
        // nothing but this value.
        source.m_XMin = bad;
        source.m_Width = 4.0f;
        source.m_Height = 4.0f;
        // The refusal is a single logged message and no exception, unlike the null array given to
        // SetPixels, which raises.
        ScriptingExceptionPtr exception = CatchManaged([&] { texture->ReadPixels(source, 0, 0, false); });
        EXPECT_EQ(exception, nullptr) << ExceptionClassName(exception) << ": " << ExceptionMessage(exception);
        EXPECT_EQ(capture.Count("Trying to read pixels out of bounds"), 1u);
    }
}
} // namespace
} // namespace enginetests
