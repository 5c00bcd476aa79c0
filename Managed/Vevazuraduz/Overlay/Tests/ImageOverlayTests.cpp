// The image overlay: the image's scale for each aspect mode and its screen scale, the wipe that
// narrows the viewport while the image stays put, the final-stage entry and pose flags, the canvas
// tree made under the brain and adopted again, the layer the output camera does not render, the
// cross-fade of two overlays through a real blend (the class-wide handler put on the event by the
// run-on-load table, as the player runs it), and the canvases destroyed on disconnect.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Overlay/ImageOverlay.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineHost.h"
#include "Managed/Vevazuraduz/Pipeline/Tests/PipelineTestFixture.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
namespace RA = RazezAraruz;
using Vevazuraduz::BlendHintFlags;
using Vevazuraduz::BlendStyle;
using Vevazuraduz::CameraState;
using Vevazuraduz::ImageOverlay;
using Vevazuraduz::OverlayAspectMode;
using Vevazuraduz::OverlayCanvas;
using Vevazuraduz::PipelineStage;
using Vevazuraduz::RedarudizedAdude;
using Vevazuraduz::VevazuraduzVirtualCamera;
using Vevazuraduz::VirtualCameraRegistry;

// Checks the image overlay through direct calls and through whole frames. The layout and
// final-stage tests take a canvas record from FindCanvas, or a fresh camera state, and call
// LayoutImage or PostStageCallback themselves, so they run no frames. The canvas, layer and
// cross-fade tests advance frames and then read what the brain's update left under its transform.
// Opacity that follows the blend weight needs the class-wide handler, which
// RegisterThroughRunOnLoad puts in place. NewBrain and NewShot build the scene objects, and
// expected sizes are derived from the current screen size.
[[maybe_unused]] const bool g_Metadata = AddMetadataWarmUp(Vevazuraduz::kVevazuraduzFileName);
// The package is one of the program's assemblies, so the run-on-load table finds its classes by name.
[[maybe_unused]] const bool g_PackageAdded = AddTestAssembly(Vevazuraduz::kVevazuraduzFileName);

// Adds brains, shots, textures and lookups by name to the pipeline fixture. The lookups search the
// real hierarchy under the brain, so a test sees the canvas objects themselves and not just the
// overlay's records of them.
class ImageOverlayTest : public PipelineTest
{
protected:
    // The scripts are looked up by class at the end because a test that made no canvas or hidden
    // host may have none; a null lookup is skipped. The base TearDown comes last, after these have
    // been tracked.
    void TearDown() override
    {
        // The scripts the canvases' components and the cameras' hidden hosts were made with.
        for (scripting::ClassRecord* klass :
             {RA::UI::RectMask2D::ManagedClass(), RA::UI::RawImage::ManagedClass(),
              Vevazuraduz::PipelineHost::ManagedClass()})
            if (::Object* script = static_cast<::Object*>(FindMonoScriptByClass(klass)))
                Track(script);
        RA::UI::Graphic::DestroyWorkerMesh();
        PipelineTest::TearDown();
    }
    // A brain on an object with an engine camera, or without one (its overlays laid out on the
    // whole screen).
    RedarudizedAdude* NewBrain(bool withCamera = true)
    {
        ::GameObject* object = NewGameObject("Brain");
        // The engine camera is added before the brain, so it is already on the object when the
        // brain component arrives.
        if (withCamera)
            Wrapper(object)->AddComponent<RA::Camera>();
        RedarudizedAdude* brain = Add<RedarudizedAdude>(*object);
        Track(static_cast<::Object*>(FindMonoScriptByClass(Vevazuraduz::ScreenTextHost::ManagedClass())));
        return brain;
    }
    static float ScreenWidth() { return static_cast<float>(RA::Screen::get_width()); }
    static float ScreenHeight() { return static_cast<float>(RA::Screen::get_height()); }
    // A camera and the overlay that extends it, both on one object. Either pointer can be null if
    // adding the component failed, so tests assert on the ones they use.
    struct Shot
    {
        VevazuraduzVirtualCamera* camera;
        ImageOverlay* overlay;
    };
    Shot NewShot(const char* name, std::int32_t priority)
    {
        ::GameObject* object = NewGameObject(name);
        VevazuraduzVirtualCamera* camera = Add<VevazuraduzVirtualCamera>(*object);
        ImageOverlay* overlay = Add<ImageOverlay>(*object);
        // Only the priority differs between shots; the one with the highest number is expected to
        // go live.
        if (camera != nullptr)
            camera->m_Priority = priority;
        return Shot{camera, overlay};
    }
    RA::Texture2D* NewTexture(std::int32_t width, std::int32_t height)
    {
        // Allocation and construction are separate steps here; the native object is asked for
        // after Construct has run, and it is the native object that is tracked.
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->Construct(width, height);
        Track(static_cast<::Object*>(NativePtrFromManagedObject(texture)));
        return texture;
    }
    static std::string Name(RA::Object* object)
    {
        std::string text;
        scripting::StringToUtf8(object->get_name(), text);
        return text;
    }
    // Builds the name the overlay is expected to give its canvas. The number is the instance id of
    // the game object, not that of the overlay component. The overlay must still be alive when
    // this is called.
    static std::string CanvasName(ImageOverlay* overlay)
    {
        return std::string(Vevazuraduz::kOverlayCanvasPrefix) +
               std::to_string(overlay->get_gameObject()->GetInstanceID());
    }
    // The brain's child of that name, or null.
    static RA::GameObject* ChildNamed(RedarudizedAdude* brain, const std::string& name)
    {
        // Looks at direct children and returns the first match. Null means no canvas was made
        // under this brain, while a hidden canvas comes back as an object whose activeSelf is
        // false; callers have to tell the two apart.
        RA::Transform* parent = brain->get_transform();
        for (std::int32_t i = 0; i < parent->get_childCount(); ++i)
            if (RA::Transform* child = parent->GetChild(i);
                child != nullptr && Name(child->get_gameObject()) == name)
                return child->get_gameObject();
        return nullptr;
    }
    static RA::RectTransform* RectOf(RA::Component* component)
    {
        // The cast is unchecked, so it may be used only on components that sit on UI objects, such
        // as the raw image.
        return static_cast<RA::RectTransform*>(component->get_transform());
    }
    // LayoutBlendedImages on the event, as the player's run-on-load table puts it there.
    void RegisterThroughRunOnLoad()
    {
        // Builds a table of one assembly, one namespace, one class and one method. No index is set
        // on the class or method record, so both rely on their default values to refer to these
        // single entries.
        auto* manager = NewManagerObject<RuntimeInitializeOnLoadManager>();
        // A failed ASSERT in a helper leaves the helper only; the calling test goes on without the
        // handler.
        ASSERT_NE(manager, nullptr);
        manager->m_AssemblyNames.push_back(core::string(Vevazuraduz::kVevazuraduzFileName));
        manager->m_NamespaceNames.push_back(core::string(Vevazuraduz::kVevazuraduzNamespace));
        RuntimeInitializeClassInfo info;
        info.m_ClassName = core::string("ImageOverlay");
        manager->m_ClassInfos.push_back(info);
        RuntimeInitializeMethodInfo method;
        method.m_MethodName = core::string("RegisterBlendingHandler");
        manager->m_ClassMethodInfos.push_back(method);
        manager->m_BeforeMethodExecutionOrders.push_back(0);
        manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kBeforeSceneLoad);
        // Run again (a second load): still one handler.
        manager->ExecuteInitializeOnLoad(InitializeOnLoadTime::kBeforeSceneLoad);
    }
};

// Goes once through the paths the tests use: making a canvas, layout, a blend and disconnecting.
// It makes no checks, and it returns quietly if the brain or overlay could not be made.
class ImageOverlayWarmUp : public WarmUpRun<ImageOverlayTest>
{
protected:
    void Exercise() override
    {
        RedarudizedAdude* brain = NewBrain();
        Shot shot = NewShot("Shot", 10);
        if (brain == nullptr || shot.overlay == nullptr)
            return;
        shot.overlay->m_OverlayImage = NewTexture(4, 2);
        RegisterThroughRunOnLoad();
        RunFrames(3);
        // A blend's first use.
        NewShot("Next", 30);
        // The new camera's priority of 30 beats 10, so a blend starts on the next update. Three
        // frames of 0.1 use at most 0.3 of the blend time of 1, which leaves the blend running.
        brain->m_FallbackBlend.m_Style = BlendStyle::Linear;
        brain->m_FallbackBlend.m_Time = 1.0f;
        RunFrames(3, 0.1);
        // Reaches LayoutImage directly as well, with a half weight, as the layout tests do.
        if (OverlayCanvas* record = shot.overlay->FindCanvas(brain, true))
            shot.overlay->LayoutImage(record, 0.5f);
        // Destroying the overlay takes the disconnect path; the frame after it lets the canvases
        // go, as they are destroyed at the frame's end.
        RA::Object::DestroyImmediate(shot.overlay);
        RunFrame();
    }
};
void WarmUpImageOverlay()
{
    ImageOverlayWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ImageOverlayWarmUp = AddTestWarmUp(&WarmUpImageOverlay);

// Lays out one record again and again with different settings, so each case must overwrite all
// that the case before it left. The image rectangle keeps the screen's size throughout and the
// local scale alone carries the aspect and screen scale.
TEST_F(ImageOverlayTest, TheImageIsScaledForTheScreenRectangleByItsAspectMode)
{
    RedarudizedAdude* brain = NewBrain(false);
    Shot shot = NewShot("Shot", 10);
    ASSERT_TRUE(brain != nullptr && shot.overlay != nullptr);
    // The brain has no engine camera, so the rectangle the image is laid out in is the whole
    // screen.
    const float w = ScreenWidth();
    const float h = ScreenHeight();
    ASSERT_TRUE(w > 0.0f && h > 0.0f);
    // Images twice as wide (f = 2) or twice as tall (f = 0.5) as the screen's aspect, and the screen's.
    const auto wide = [&](float k) { return static_cast<std::int32_t>(k * w); };
    const auto tall = [&](float k) { return static_cast<std::int32_t>(k * h); };
    OverlayCanvas* record = shot.overlay->FindCanvas(brain, true);
    ASSERT_NE(record, nullptr);

    // One layout: the settings to put on the overlay and the local scale expected from them.
    struct Case
    {
        OverlayAspectMode mode;
        std::int32_t width, height; // 0: no image
        RA::Vector2 screenScale;
        bool uniform;
        float scaleX, scaleY;
    };
    // For an image as wide as the screen and half as tall, f is 2. FitInside keeps the width and
    // halves the height, giving (1, 0.5); FillAndCrop keeps the height and doubles the width,
    // giving (2, 1). The screen scale then multiplies each axis: (1, 0.5) with (2, 3) gives (2,
    // 1.5) when it is not uniform.
    const Case cases[] = {
        {OverlayAspectMode::FitInside, wide(1.0f), tall(0.5f), {1.0f, 1.0f}, true, 1.0f, 0.5f},
        {OverlayAspectMode::FillAndCrop, wide(1.0f), tall(0.5f), {1.0f, 1.0f}, true, 2.0f, 1.0f},
        {OverlayAspectMode::StretchToScreen, wide(1.0f), tall(0.5f), {1.0f, 1.0f}, true, 1.0f, 1.0f},
        {OverlayAspectMode::FitInside, wide(0.5f), tall(1.0f), {1.0f, 1.0f}, true, 0.5f, 1.0f},
        {OverlayAspectMode::FillAndCrop, wide(0.5f), tall(1.0f), {1.0f, 1.0f}, true, 1.0f, 2.0f},
        {OverlayAspectMode::FitInside, wide(0.25f), tall(0.25f), {1.0f, 1.0f}, true, 1.0f, 1.0f},
        // The screen scale: uniform takes x for both.
        {OverlayAspectMode::StretchToScreen, wide(1.0f), tall(0.5f), {2.0f, 3.0f}, true, 2.0f, 2.0f},
        {OverlayAspectMode::StretchToScreen, wide(1.0f), tall(0.5f), {2.0f, 3.0f}, false, 2.0f, 3.0f},
        {OverlayAspectMode::FitInside, wide(1.0f), tall(0.5f), {2.0f, 3.0f}, false, 2.0f, 1.5f},
        // No image: no aspect correction, no texture.
        {OverlayAspectMode::FitInside, 0, 0, {1.0f, 1.0f}, true, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " image " << c.width << "x"
                                        << c.height << " scale " << c.screenScale.x << "," << c.screenScale.y
                                        << (c.uniform ? " uniform" : ""));
        // A width of 0 stands for a null image. That case comes last, after cases with textures,
        // so it also shows that an earlier texture is taken off the raw image.
        RA::Texture2D* texture = c.width > 0 ? NewTexture(c.width, c.height) : nullptr;
        shot.overlay->m_OverlayImage = texture;
        shot.overlay->m_AspectMode = c.mode;
        shot.overlay->m_ScreenScale = c.screenScale;
        shot.overlay->m_UniformScale = c.uniform;
        shot.overlay->m_Opacity = 0.8f;
        // An opacity of 0.8 and a weight of 0.5 must give an alpha of 0.4.
        shot.overlay->LayoutImage(record, 0.5f);
        RA::RectTransform* image = RectOf(record->m_RawImage);
        EXPECT_FLOAT_EQ(image->get_localScale().x, c.scaleX);
        EXPECT_FLOAT_EQ(image->get_localScale().y, c.scaleY);
        EXPECT_EQ(image->get_localScale().z, 0.0f);
        // The size is the screen's in every case, even for a quarter-size image; the image's own
        // pixel size counts only through its aspect.
        EXPECT_EQ(image->get_sizeDelta().x, w);
        EXPECT_EQ(image->get_sizeDelta().y, h);
        EXPECT_FLOAT_EQ(record->m_RawImage->get_color().a, 0.4f) << "opacity times the weight";
        EXPECT_EQ(record->m_RawImage->get_texture(), static_cast<RA::Texture*>(texture));
    }
}

// Checks that a wipe moves and narrows the clipping rectangle and that the image inside is shifted
// back by the same amount, so that the picture is uncovered in place and does not slide.
TEST_F(ImageOverlayTest, TheWipeNarrowsTheViewportWhileTheImageStaysOnScreen)
{
    RedarudizedAdude* brain = NewBrain(false);
    Shot shot = NewShot("Shot", 10);
    ASSERT_TRUE(brain != nullptr && shot.overlay != nullptr);
    OverlayCanvas* record = shot.overlay->FindCanvas(brain, true);
    ASSERT_NE(record, nullptr);
    // Without an output camera the rectangle is the screen, centred on it.
    const float kSide = ScreenWidth();
    const float h = ScreenHeight();
    const float centreX = 0.0f;
    const float centreY = 0.0f;

    // The expected width is the screen's times 1 - |wipe| and the shift is half the wipe. A wipe
    // of 0.5 leaves a half-wide viewport centred a quarter to the right, so it covers the right
    // half; -0.5 covers the left half, and 1 closes it at the right edge.
    struct Case
    {
        float wipe;
        float viewportWidth;
        float viewportShift; // from the rectangle's centre, in screen widths
    };
    const Case cases[] = {
        {0.0f, kSide, 0.0f},           {1.0f, 0.0f, 0.5f}, {-1.0f, 0.0f, -0.5f}, {0.5f, kSide / 2.0f, 0.25f},
        {-0.5f, kSide / 2.0f, -0.25f}, {2.0f, 0.0f, 0.5f}, // beyond the range: clamped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "wipe " << c.wipe);
        shot.overlay->m_Wipe = c.wipe;
        // The offset is a fraction of the screen. It is not zero, so the image's place differs
        // from the viewport's centre and a mix-up of the two would show.
        shot.overlay->m_ScreenOffset = RA::Vector2{0.25f, -0.1f};
        shot.overlay->LayoutImage(record, 1.0f);
        RA::RectTransform* viewport = record->m_Viewport;
        RA::RectTransform* image = RectOf(record->m_RawImage);
        EXPECT_FLOAT_EQ(viewport->get_sizeDelta().x, c.viewportWidth);
        EXPECT_FLOAT_EQ(viewport->get_sizeDelta().y, h);
        EXPECT_NEAR(viewport->get_localPosition().x, centreX + c.viewportShift * kSide, 1e-3f);
        EXPECT_NEAR(viewport->get_localPosition().y, centreY, 1e-4f);
        // Viewport and image local positions add up to the same place whatever the wipe.
        EXPECT_NEAR(viewport->get_localPosition().x + image->get_localPosition().x, centreX + 0.25f * kSide,
                    1e-3f);
        // The image's own y is enough here, because the wipe leaves the viewport's y at 0.
        EXPECT_NEAR(image->get_localPosition().y, -0.1f * h, 1e-3f);
    }
}

// Calls the extension's stage callback by hand and reads what it wrote into the camera state. An
// entry is expected only for the final stage of the overlay's own camera while the overlay is
// shown, and the pose flags only together with an entry.
TEST_F(ImageOverlayTest, TheFinalStageCarriesTheOverlayAndThePoseFlags)
{
    Shot shot = NewShot("Shot", 10);
    Shot other = NewShot("Other", 5);
    ASSERT_TRUE(shot.overlay != nullptr && other.camera != nullptr);
    // One call of the callback, with entry and flags telling what the state must hold afterwards.
    struct Case
    {
        bool show, leavePose;
        PipelineStage stage;
        bool ownCamera;
        bool entry, flags;
    };
    const Case cases[] = {
        {true, false, PipelineStage::Final, true, true, false},
        {true, true, PipelineStage::Final, true, true, true},
        {false, true, PipelineStage::Final, true, false, false}, // not shown: the pose is kept too
        {true, true, PipelineStage::Noise, true, false, false},
        {true, true, PipelineStage::Body, true, false, false},
        {true, true, PipelineStage::Final, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "show " << c.show << " leave " << c.leavePose << " stage "
                                        << static_cast<int>(c.stage) << " own " << c.ownCamera);
        shot.overlay->m_ShowOverlay = c.show;
        shot.overlay->m_LeaveCameraPose = c.leavePose;
        // A new default state for each case, so entries and flags of an earlier case cannot be
        // counted again.
        CameraState state = CameraState::get_Default();
        // The other camera belongs to a different shot; passing it shows that the overlay ignores
        // stages of cameras it does not extend.
        shot.overlay->PostStageCallback(c.ownCamera ? shot.camera : other.camera, c.stage, state, 0.02f);
        // An assertion and not an expectation, because entry 0 is read next and exists only if the
        // count is right.
        ASSERT_EQ(state.CustomCount, c.entry ? 1 : 0);
        if (c.entry)
        {
            EXPECT_EQ(state.GetCustom(0).m_Object, static_cast<RA::Object*>(shot.overlay));
            // The overlay writes its entry at full weight; fading comes later, from the blend.
            EXPECT_EQ(state.GetCustom(0).m_Weight, 1.0f);
        }
        // Both flags are expected together, so the engine camera's position and rotation are left
        // alone or driven as a pair.
        EXPECT_EQ(Vevazuraduz::HasFlag(state.BlendFlags, BlendHintFlags::IgnorePosition), c.flags);
        EXPECT_EQ(Vevazuraduz::HasFlag(state.BlendFlags, BlendHintFlags::IgnoreOrientation), c.flags);
    }
}

// The class-wide layout handler is not registered here, so the canvases appear and hide through
// each overlay's own handler alone.
TEST_F(ImageOverlayTest, TheLiveCameraShowsItsCanvasUnderTheBrainAndDisconnectingDestroysIt)
{
    RedarudizedAdude* brain = NewBrain();
    Shot live = NewShot("Live", 20);
    Shot waiting = NewShot("Waiting", 10);
    ASSERT_TRUE(brain != nullptr && live.overlay != nullptr && waiting.overlay != nullptr);
    // The layer is set before the first frame, so the canvas is made when the overlay's object
    // already has it, and takes it over.
    live.overlay->get_gameObject()->set_layer(3);
    // With a cut the next priority change takes effect at once. A blend would keep both cameras
    // live for a while, and the first canvas would still be shown.
    brain->m_FallbackBlend.m_Style = BlendStyle::Cut;
    RunFrames(2);

    RA::GameObject* canvas = ChildNamed(brain, CanvasName(live.overlay));
    ASSERT_NE(canvas, nullptr) << "the live overlay's canvas is made under the brain";
    EXPECT_TRUE(canvas->get_activeSelf());
    EXPECT_EQ(static_cast<std::int32_t>(canvas->get_hideFlags()), Vevazuraduz::kOverlayCanvasHideFlags);
    EXPECT_EQ(canvas->get_layer(), 3);
    auto* overlayCanvas = canvas->GetComponent<RA::Canvas>();
    ASSERT_NE(overlayCanvas, nullptr);
    EXPECT_EQ(overlayCanvas->get_renderMode(), RA::RenderMode::ScreenSpaceOverlay);
    // The child counts are asserted before GetChild, and they also show that neither the viewport
    // nor the image was made twice.
    ASSERT_EQ(canvas->get_transform()->get_childCount(), 1);
    RA::Transform* viewport = canvas->get_transform()->GetChild(0);
    EXPECT_EQ(Name(viewport->get_gameObject()), Vevazuraduz::kOverlayViewportName);
    EXPECT_NE(viewport->get_gameObject()->GetComponent<RA::UI::RectMask2D>(), nullptr);
    ASSERT_EQ(viewport->get_childCount(), 1);
    EXPECT_EQ(Name(viewport->GetChild(0)->get_gameObject()), Vevazuraduz::kOverlayImageName);
    EXPECT_NE(viewport->GetChild(0)->get_gameObject()->GetComponent<RA::UI::RawImage>(), nullptr);
    EXPECT_NE(viewport->GetChild(0)->get_gameObject()->GetComponent<RA::CanvasRenderer>(), nullptr)
        << "the image is drawn through its canvas renderer";
    EXPECT_EQ(ChildNamed(brain, CanvasName(waiting.overlay)), nullptr) << "a camera never live makes none";

    // The waiting camera goes live (a cut): the first canvas is hidden, the second shown.
    waiting.camera->m_Priority = 30;
    RunFrames(2);
    // The pointer from before the cut is used again: the canvas is deactivated and kept, not
    // destroyed.
    EXPECT_FALSE(canvas->get_activeSelf());
    RA::GameObject* second = ChildNamed(brain, CanvasName(waiting.overlay));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->get_activeSelf());

    // A record whose objects were destroyed elsewhere is rebuilt; a forgotten record adopts the
    // canvas already under the brain.
    OverlayCanvas* record = waiting.overlay->FindCanvas(brain, false);
    ASSERT_NE(record, nullptr);
    // Destroys only the image's object, which leaves the record with a dead part.
    RA::Object::DestroyImmediate(record->m_RawImage->get_gameObject());
    RA::GameObject* rebuilt = waiting.overlay->FindCanvas(brain, true)->m_CanvasObject;
    // The record pointer fetched before the damage is read again. Finding a live image in it shows
    // that the rebuild refilled the same record and did not put a new one beside it.
    ASSERT_NE(record->m_RawImage, nullptr);
    EXPECT_TRUE(RA::Object::IsAlive(record->m_RawImage));
    // Lets a frame end, so anything the rebuild gave up for destruction then is gone before the
    // canvas is searched for again.
    RunFrame();
    // Clears the overlay's list but leaves the objects under the brain. The next lookup has to
    // find the canvas in the hierarchy and must return the same objects, not a second tree.
    waiting.overlay->m_CanvasInfo->Clear();
    OverlayCanvas* adopted = waiting.overlay->FindCanvas(brain, true);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->m_CanvasObject, rebuilt);
    EXPECT_EQ(adopted->m_RawImage, record->m_RawImage);
    EXPECT_EQ(adopted->m_Viewport, record->m_Viewport);

    // Disconnecting destroys the overlay's canvases (at the frame's end) and forgets them.
    const std::string waitingName = CanvasName(waiting.overlay);
    RA::Object::DestroyImmediate(waiting.overlay);
    RunFrame();
    EXPECT_EQ(ChildNamed(brain, waitingName), nullptr);
    EXPECT_NE(ChildNamed(brain, CanvasName(live.overlay)), nullptr) << "the other overlay's stays";
}

// Two brains see the same live camera, but only one renders the overlay's layer, so liveness and
// the layer mask can be told apart.
TEST_F(ImageOverlayTest, AnOverlayOnALayerTheOutputCameraDoesNotRenderStaysHidden)
{
    // The camera is live in the brain that renders its layer; a second brain does not render it.
    RedarudizedAdude* seeing = NewBrain();
    RedarudizedAdude* blind = NewBrain();
    Shot shot = NewShot("Shot", 20);
    ASSERT_TRUE(seeing != nullptr && blind != nullptr && shot.overlay != nullptr);
    RegisterThroughRunOnLoad();
    shot.overlay->get_gameObject()->set_layer(5);
    // Clears bit 5 alone: this camera renders every layer except the overlay's.
    blind->get_OutputCamera()->set_cullingMask(~(1 << 5));
    RunFrames(2);
    // Without this the hidden canvas below would prove nothing, as an overlay whose camera is not
    // live is hidden anyway.
    ASSERT_TRUE(VirtualCameraRegistry::get_Instance()->IsLive(shot.camera->AsInterface()));
    RA::GameObject* shown = ChildNamed(seeing, CanvasName(shot.overlay));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->get_activeSelf());
    RA::GameObject* hidden = ChildNamed(blind, CanvasName(shot.overlay));
    // Either outcome is right: no canvas made under this brain, or one that exists and is
    // inactive.
    EXPECT_TRUE(hidden == nullptr || !hidden->get_activeSelf());

    // Once the brain renders the layer again its canvas is shown.
    blind->get_OutputCamera()->set_cullingMask(1 << 5);
    RunFrames(2);
    hidden = ChildNamed(blind, CanvasName(shot.overlay));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->get_activeSelf());
}

// Follows two overlays through a linear blend and compares their alphas on each frame. The handler
// is registered first, because it is what turns blend weights into alpha.
TEST_F(ImageOverlayTest, TwoOverlaysCrossFadeWithTheBlend)
{
    RegisterThroughRunOnLoad();
    RedarudizedAdude* brain = NewBrain();
    Shot first = NewShot("First", 20);
    Shot second = NewShot("Second", 10);
    ASSERT_TRUE(brain != nullptr && first.overlay != nullptr && second.overlay != nullptr);
    brain->m_FallbackBlend.m_Style = BlendStyle::Linear;
    brain->m_FallbackBlend.m_Time = 1.0f;
    // The first overlay differs in opacity from the second, so the checks show that the weight
    // multiplies each overlay's own opacity and does not replace it.
    first.overlay->m_Opacity = 0.5f;
    RunFrames(2, 0.1);
    OverlayCanvas* a = first.overlay->FindCanvas(brain, false);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->m_RawImage->get_color().a, 0.5f) << "alone: its own opacity";

    second.camera->m_Priority = 30;
    RunFrames(2, 0.1);
    // Again a lookup that makes nothing: the record must come from the updates during the blend.
    OverlayCanvas* b = second.overlay->FindCanvas(brain, false);
    ASSERT_NE(b, nullptr) << "the incoming overlay is laid out during the blend";
    float previousA = a->m_RawImage->get_color().a;
    float previousB = b->m_RawImage->get_color().a;
    EXPECT_GT(previousB, 0.0f);
    EXPECT_LT(previousB, 1.0f);
    EXPECT_LT(previousA, 0.5f);
    // A linear blend: the weights sum to one, so the opacities do in proportion.
    EXPECT_NEAR(previousA / 0.5f + previousB, 1.0f, 1e-4f);
    // With the two frames before, these four use at most 0.6 of the blend time, so the blend is
    // still running and each frame must change both alphas.
    for (int frame = 0; frame < 4; ++frame)
    {
        RunFrame(0.1);
        const float alphaA = a->m_RawImage->get_color().a;
        const float alphaB = b->m_RawImage->get_color().a;
        EXPECT_LT(alphaA, previousA);
        EXPECT_GT(alphaB, previousB);
        EXPECT_NEAR(alphaA / 0.5f + alphaB, 1.0f, 1e-4f);
        previousA = alphaA;
        previousB = alphaB;
    }
    // Fourteen frames of 0.1 since the priority change make 1.4, past the blend time of 1.
    RunFrames(8, 0.1);
    EXPECT_FLOAT_EQ(b->m_RawImage->get_color().a, 1.0f) << "the blend done: the incoming image alone";
}
} // namespace
} // namespace enginetests
