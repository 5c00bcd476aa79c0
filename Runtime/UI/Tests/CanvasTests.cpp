// The canvas: defaults, the values nested canvases read from their root and sorting root, the setters'
// clamps, the stored form (fields, the version-2 channel rule, refused values), parent resolution and
// the nested list across disable and enable, the rect transform of screen-space canvases, the camera
// alignment, the overlay projection, the hierarchy bounds and the nested order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The size is given by the fixture, so the expected sizes and positions of overlay canvases can be
// written out as plain numbers.
class FixedScreen final : public ScreenManager
{
public:
    FixedScreen(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }

private:
    int32_t m_Width, m_Height;
};

// The fixture creates no canvas. Each test builds its own hierarchy from Node and AddCanvas, and
// no batch hooks are installed unless a test does so itself.
class CanvasTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // m_Screen dies with the fixture, so the global pointer is saved here and put back in
        // TearDown.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        SetScreenManager(m_PreviousScreen);
        EngineTest::TearDown();
    }

    // A game object with a rect transform (under parent when given).
    GameObject* Node(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        core::string error;
        EXPECT_NE(AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error),
                  nullptr)
            << error.c_str();
        if (parent != nullptr)
            TransformSetParent(TransformOf(*gameObject), &TransformOf(*parent),
                               TransformSetParentMode::kWorldPositionStays);
        return gameObject;
    }
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
    }
    // The cast holds for objects made by Node, which adds a rect transform. The objects of
    // AddCamera are not given one and must go through TransformOf.
    static UI::RectTransform& RectOf(GameObject& gameObject)
    {
        return *static_cast<UI::RectTransform*>(GameObjectGetTransform(gameObject));
    }
    // A failure is reported but null is still returned, which is why most tests assert the pointer
    // before they use it.
    static UI::Canvas* AddCanvas(GameObject& gameObject)
    {
        core::string error;
        auto* canvas = static_cast<UI::Canvas*>(
            AddComponent(gameObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(canvas, nullptr) << error.c_str();
        return canvas;
    }
    // The camera sits on an object of its own, without a parent. A test that wants it below a
    // canvas has to move it there.
    Camera* AddCamera(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* camera =
            static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error.c_str();
        return camera;
    }

    // At the scale factor 2 used below this gives a canvas of 568 by 320 units.
    FixedScreen m_Screen{1136, 640};
    ScreenManager* m_PreviousScreen = nullptr;
};

TEST_F(CanvasTest, ANewCanvasIsWorldSpaceWithTheDefaults)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeWorldSpace);
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_FALSE(canvas->GetPixelPerfect());
    EXPECT_TRUE(canvas->GetReceivesEvents());
    EXPECT_EQ(canvas->GetParentCanvas(), nullptr);
    EXPECT_EQ(canvas->GetAdditionalShaderChannels(), 0);
    // A slot of -1 means that the canvas has no place among a parent's renderers; sorting puts
    // such canvases last.
    EXPECT_EQ(canvas->GetNestedSlot(), -1.0f);
    // The bounds come from built batches, and no frame has run yet.
    EXPECT_TRUE(canvas->GetHierarchyBounds().IsEmpty());
    EXPECT_EQ(canvas->GetWorldCamera(), nullptr);
}

TEST_F(CanvasTest, ANestedCanvasReadsItsRootAndItsSortingRoot)
{
    GameObject* rootObject = Node("Root");
    GameObject* middleObject = Node("Middle", rootObject);
    GameObject* leafObject = Node("Leaf", middleObject);
    UI::Canvas* root = AddCanvas(*rootObject);
    UI::Canvas* middle = AddCanvas(*middleObject);
    UI::Canvas* leaf = AddCanvas(*leafObject);
    ASSERT_TRUE(root && middle && leaf);
    EXPECT_EQ(middle->GetParentCanvas(), root);
    EXPECT_EQ(leaf->GetParentCanvas(), middle);
    EXPECT_EQ(root->GetNestedCanvases().size(), 1u);
    // The root is found across two levels, while GetParentCanvas stops at the next canvas up.
    EXPECT_EQ(&leaf->GetRootCanvas(), root);

    // The render mode and scale act on the root and read from it.
    leaf->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    // The setter called on the leaf wrote to the root. The leaf's own stored mode stays world
    // space, yet its getter answers with the root's value.
    EXPECT_EQ(root->GetStoredRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(leaf->GetStoredRenderMode(), UI::kRenderModeWorldSpace);
    EXPECT_EQ(leaf->GetRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    leaf->SetScaleFactor(3.0f);
    EXPECT_EQ(root->GetStoredScaleFactor(), 3.0f);
    EXPECT_EQ(leaf->GetScaleFactor(), 3.0f);

    // Sorting comes from the nearest overriding ancestor; setting it on a follower does nothing.
    root->SetSortingOrder(4);
    leaf->SetSortingOrder(9);
    // The leaf reads the root's 4. Its own call with 9 was dropped and not stored for later, as
    // the stored 0 shows.
    EXPECT_EQ(leaf->GetSortingOrder(), 4);
    EXPECT_EQ(leaf->GetStoredSortingOrder(), 0);
    // From here on the middle canvas is the sorting root of itself and the leaf.
    middle->SetOverrideSorting(true);
    EXPECT_TRUE(root->GetNestedCanvases().empty()) << "an overriding canvas leaves its parent's list";
    middle->SetSortingOrder(70000);
    // 70000 does not fit into 16 bits and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(leaf->GetSortingOrder(), static_cast<int16_t>(70000)) << "the order is kept in 16 bits";
    middle->SetOverrideSorting(false);
    EXPECT_EQ(root->GetNestedCanvases().size(), 1u);
    // Without the override the leaf looks past the middle canvas again and finds the root's order.
    EXPECT_EQ(leaf->GetSortingOrder(), 4);

    // Override sorting on a root has no effect.
    root->SetOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting());

    // Pixel perfect is inherited until a canvas overrides it.
    root->SetPixelPerfect(true);
    EXPECT_TRUE(leaf->GetPixelPerfect());
    middle->SetOverridePixelPerfect(true);
    // The middle canvas now answers with its own flag, which no one has switched on, and the leaf
    // below it inherits that instead of the root's.
    EXPECT_FALSE(leaf->GetPixelPerfect());
}

TEST_F(CanvasTest, AnOverlayCanvasKeepsItsSortingLayerAndRefusesANewOne)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    ASSERT_NE(canvas, nullptr);
    // An ID the tag manager does not know becomes 0 (world space accepts the call).
    canvas->SetSortingOrder(3);
    canvas->SetSortingLayerID(123456);
    EXPECT_EQ(canvas->GetSortingLayerID(), 0);

    // A layer ID from data (the stored order 3 marks where the ID is) stays when the canvas becomes an
    // overlay canvas, and an overlay canvas takes no new one.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*canvas, bytes, kTransferCopyState));
    // The type has to be 16 bits wide, like the stored field, because the search compares exactly
    // that many bytes.
    const int16_t order = 3;
    size_t at = 0;
    // The layer ID takes four bytes and the order follows directly, so a match at offset 4 puts
    // the ID at the start of the window. The bound of 6 bytes keeps the comparison inside the
    // buffer.
    while (at + 6 <= bytes.size() && std::memcmp(bytes.data() + at + 4, &order, sizeof(order)) != 0)
        ++at;
    // If the order was not found, the loop ends with the window past the buffer and this check
    // stops the test before the write below.
    ASSERT_LE(at + 6, bytes.size());
    const int32_t layer = 77;
    std::memcpy(bytes.data() + at, &layer, sizeof(layer));
    ASSERT_TRUE(ReadObjectFromMemory(*canvas, bytes, kTransferCopyState));
    // Confirms that the patch hit the right field. It also shows that reading keeps an ID as it is
    // stored, while the setter above turned an unknown one into 0.
    ASSERT_EQ(canvas->GetStoredSortingLayerID(), 77);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(canvas->GetSortingLayerID(), 77);
    canvas->SetSortingLayerID(0);
    // The overlay canvas ignored the call: the layer is still 77 and not 0. Back in world space
    // the same call goes through.
    EXPECT_EQ(canvas->GetSortingLayerID(), 77);
    canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    canvas->SetSortingLayerID(0);
    EXPECT_EQ(canvas->GetSortingLayerID(), 0);
}

// The cases run on one canvas and build on each other, so their order is part of the test.
TEST_F(CanvasTest, ScaleFactorAndPixelsPerUnitAreClampedAndOnlyChangesStore)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    ASSERT_NE(canvas, nullptr);
    struct Case
    {
        float set, scale, pixels;
        uint64_t notifications; // one per changed value, for the scale and the pixels per unit each
    };
    // The first 0 is raised to 0.0001 and counts as two changes. The second 0 and the -5 clamp to
    // the value already stored and notify no one. NAN and INFINITY are refused outright and leave
    // the 2 of the case before.
    const Case cases[] = {
        {0.0f, 0.0001f, 0.0001f, 2}, {0.0f, 0.0001f, 0.0001f, 0}, {-5.0f, 0.0001f, 0.0001f, 0},
        {2.0f, 2.0f, 2.0f, 2},       {2.0f, 2.0f, 2.0f, 0},       {NAN, 2.0f, 2.0f, 0},
        {INFINITY, 2.0f, 2.0f, 0},   {0.5f, 0.5f, 0.5f, 2},
    };
    for (const Case& c : cases)
    {
        // The counter is shared by all canvases and keeps growing, so the difference is compared
        // and not the count itself.
        const uint64_t before = UI::Canvas::GetDimensionsNotificationCount();
        canvas->SetScaleFactor(c.set);
        canvas->SetReferencePixelsPerUnit(c.set);
        EXPECT_EQ(canvas->GetScaleFactor(), c.scale) << c.set;
        EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), c.pixels) << c.set;
        EXPECT_EQ(UI::Canvas::GetDimensionsNotificationCount() - before, c.notifications) << c.set;
    }
    // The consistency check raises a stored scale factor to 0.001.
    canvas->SetScaleFactor(0.0001f);
    // The setter accepts values down to 0.0001, which is below what this check allows, so the two
    // limits can be told apart.
    canvas->CheckConsistency();
    EXPECT_EQ(canvas->GetScaleFactor(), 0.001f);
}

TEST_F(CanvasTest, AnOverlayCanvasCoversTheScreenAtItsScale)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    ASSERT_NE(canvas, nullptr);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    canvas->SetScaleFactor(2.0f);
    UI::RectTransform& rect = RectOf(*gameObject);
    // The screen of 1136 by 640 pixels divided by the scale factor 2.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(568, 320));
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    // The position is the centre of the screen in pixels, 1136 / 2 and 640 / 2. It equals the size
    // above just because the scale factor happens to be 2 as well.
    EXPECT_EQ(UI::RectTransformGetAnchoredPosition(rect), Vector2f(568, 320));
    EXPECT_EQ(TransformGetPosition(rect.GetAccess()), Vector3f(568, 320, 0));
    const Vector3f scale = TransformGetLossyScale(rect.GetAccess());
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scale.y, 2.0f);
    EXPECT_FLOAT_EQ(scale.z, 2.0f);

    // The overlay projection maps the screen's corners to clip space through the canvas transform.
    const Matrix4x4f& projection = canvas->ComputeOverlayProjection();
    struct Corner
    {
        Vector3f local, clip;
    };
    // Local (canvas) coordinates: the centre is the origin, half the screen is (284, 160) at scale 2.
    const Corner corners[] = {{Vector3f(-284, -160, 0), Vector3f(-1, -1, 0)},
                              {Vector3f(284, 160, 0), Vector3f(1, 1, 0)},
                              {Vector3f(0, 0, 0), Vector3f(0, 0, 0)}};
    for (const Corner& c : corners)
    {
        // For the first corner, -284 * 2 + 568 gives pixel 0 in x and -160 * 2 + 320 gives pixel 0
        // in y, which is (-1, -1) in clip space.
        const Vector3f clip = projection.MultiplyPoint3(c.local);
        EXPECT_NEAR(clip.x, c.clip.x, 1e-5f);
        EXPECT_NEAR(clip.y, c.clip.y, 1e-5f);
        EXPECT_NEAR(clip.z, c.clip.z, 1e-5f);
    }
}

TEST_F(CanvasTest, ACameraCanvasWithoutItsCameraActsAsAnOverlayCanvas)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    Camera* camera = AddCamera("Camera");
    ASSERT_TRUE(canvas && camera);
    canvas->SetWorldCamera(camera);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceCamera);
    // With a live camera the mode reads back as it was set. This is the starting point for the
    // change below.
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeScreenSpaceCamera);

    DestroyObjectImmediately(camera->GetGameObjectPtr());
    EXPECT_EQ(canvas->GetWorldCamera(), nullptr);
    // Nobody set this mode. The getter falls back to overlay as soon as the camera reference
    // resolves to null.
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    // The new scale factor has the rect worked out again, now by the overlay rules: 1136 / 2 by
    // 640 / 2, centred on the screen.
    canvas->SetScaleFactor(2.0f);
    UI::RectTransform& rect = RectOf(*gameObject);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(568, 320));
    EXPECT_EQ(TransformGetPosition(rect.GetAccess()), Vector3f(568, 320, 0));
}

TEST_F(CanvasTest, ACameraCanvasStandsInFrontOfItsCamera)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    Camera* camera = AddCamera("Camera");
    ASSERT_TRUE(canvas && camera);
    // The camera gets its place and rotation before the canvas switches to camera mode, so the
    // alignment can be checked right after the switch, without a frame.
    Transform& cameraTransform = TransformOf(*camera->GetGameObjectPtr());
    // The y and w parts are the sine and cosine of half the angle, 45 degrees.
    const Quaternionf turned(0.0f, 0.70710678f, 0.0f, 0.70710678f); // 90 degrees about y
    TransformSetPosition(cameraTransform.GetAccess(), Vector3f(1, 2, 3));
    TransformSetRotation(cameraTransform.GetAccess(), turned);
    canvas->SetPlaneDistance(10.0f);
    canvas->SetWorldCamera(camera);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceCamera);

    UI::RectTransform& rect = RectOf(*gameObject);
    const Vector3f position = TransformGetPosition(rect.GetAccess());
    // Forward (0, 0, 1) turned 90 degrees about y is +x.
    EXPECT_NEAR(position.x, 11.0f, 1e-4f);
    EXPECT_NEAR(position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(position.z, 3.0f, 1e-4f);
    const Quaternionf rotation = TransformGetRotation(rect.GetAccess());
    // A quaternion and its negative describe the same rotation, so only the magnitudes are
    // compared.
    EXPECT_NEAR(std::fabs(rotation.y), 0.70710678f, 1e-5f);
    EXPECT_NEAR(std::fabs(rotation.w), 0.70710678f, 1e-5f);

    // The scale makes the camera's pixel height fill its view height at the plane distance.
    const Rectf pixels = CameraGetPixelRect(*camera, false, false);
    ASSERT_GT(pixels.height, 0.0f);
    // Twice the distance times the tangent of half the field of view, with degrees turned into
    // radians. For 60 degrees it would be 2 * 10 * 0.577, about 11.55 units.
    const float viewHeight =
        2.0f * 10.0f * std::tan(CameraGetFieldOfView(*camera) * 0.5f * float(M_PI) / 180.0f);
    EXPECT_NEAR(TransformGetLocalScale(rect.GetAccess()).x, viewHeight / pixels.height, 1e-6f);
    // The size is kept in pixels, and the scale turns it into world units: pixels.height times the
    // scale is the view height.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(pixels.width, pixels.height));
}

TEST_F(CanvasTest, ACameraBelowItsCanvasDoesNotMoveIt)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    Camera* camera = AddCamera("Camera");
    ASSERT_TRUE(canvas && camera);
    Transform& cameraTransform = TransformOf(*camera->GetGameObjectPtr());
    // With the camera as a child, following it would move the canvas, which would move the camera
    // again, and so on with each alignment.
    TransformSetParent(cameraTransform, &TransformOf(*gameObject),
                       TransformSetParentMode::kWorldPositionStays);
    TransformSetPosition(cameraTransform.GetAccess(), Vector3f(0, 0, -5));
    canvas->SetWorldCamera(camera);
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceCamera);
    // Aligning by hand as well shows that it is the alignment that declines, and not that none was
    // triggered. Otherwise the canvas would have left the origin for a place in front of the
    // camera at z = -5.
    UI::AlignWithCamera(*canvas);
    EXPECT_EQ(TransformGetPosition(TransformOf(*gameObject).GetAccess()), Vector3f(0, 0, 0));
}

TEST_F(CanvasTest, StoredFormHasTheFieldsInOrderAndReadsBack)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* source = AddCanvas(*gameObject);
    ASSERT_NE(source, nullptr);
    source->SetPlaneDistance(42.0f);
    source->SetAdditionalShaderChannels(UI::kCanvasChannelNormal);
    source->SetSortingOrder(-7);
    source->SetSortingBucketNormalizedSize(0.25f);

    TypeTree tree;
    BuildObjectTypeTree(*source, tree, kTransferCopyState);
    // The version is what lets a reader tell old channel data from new; the loop at the end of
    // this test lowers it.
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 3);
    std::vector<std::string> fields;
    TypeTreeIterator root(&tree, 0);
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + " " + it.Type());
    // The order is part of the format, since the plain read has no names to go by. The scale
    // factor and the reference pixels per unit are not stored. The patches in the tests below
    // count on the plane distance, the four flags and the layer ID followed by the order standing
    // in this sequence.
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_Enabled UInt8", "m_RenderMode int", "m_Camera PPtr<Camera>",
                          "m_PlaneDistance float", "m_PixelPerfect bool", "m_ReceivesEvents bool",
                          "m_OverrideSorting bool", "m_OverridePixelPerfect bool",
                          "m_SortingBucketNormalizedSize float", "m_AdditionalShaderChannelsFlag int",
                          "m_SortingLayerID int", "m_SortingOrder SInt16", "m_TargetDisplay SInt8"}));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));
    // A second canvas on its own object, so the values checked below come from the bytes.
    UI::Canvas* copy = AddCanvas(*Node("Other"));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, kTransferCopyState));
    EXPECT_EQ(copy->GetPlaneDistance(), 42.0f);
    EXPECT_EQ(copy->GetAdditionalShaderChannels(), UI::kCanvasChannelNormal);
    EXPECT_EQ(copy->GetStoredSortingOrder(), -7);
    EXPECT_EQ(copy->GetStoredSortingBucket(), 0.25f);

    // Through the type tree: version 3 keeps the channels, version 2 or lower reads them as 25.
    for (int16_t version : {int16_t(3), int16_t(2), int16_t(1)})
    {
        // Only the version in the tree changes and the bytes stay the same, so any difference in
        // the result comes from the version rule alone.
        tree.m_Nodes[0].m_Version = version;
        // Backend and reader are made anew for each version, so each pass starts at the first
        // byte.
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *copy);
        EXPECT_FALSE(reader.IsFailed()) << version;
        EXPECT_EQ(copy->GetAdditionalShaderChannels(), version <= 2 ? 25 : UI::kCanvasChannelNormal)
            << version;
        // The other fields do not depend on the version, and reading stays in step past the
        // channels.
        EXPECT_EQ(copy->GetPlaneDistance(), 42.0f) << version;
    }
}

TEST_F(CanvasTest, StoredValuesOutsideTheirRangesAreRefusedOrClamped)
{
    GameObject* gameObject = Node("Canvas");
    UI::Canvas* canvas = AddCanvas(*gameObject);
    ASSERT_NE(canvas, nullptr);
    // The three values are chosen to be easy to find in the bytes and to differ from each other,
    // because the patches below look for them by their bit pattern.
    canvas->SetPlaneDistance(42.0f);
    canvas->SetSortingBucketNormalizedSize(0.25f);
    canvas->SetAdditionalShaderChannels(UI::kCanvasChannelTangent);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*canvas, bytes, kTransferCopyState));

    // Patches the first stored copy of `from` into `to`.
    auto patched = [&](auto from, auto to)
    {
        // Works on a copy, so each case starts from the same unpatched bytes. Both values need the
        // same size, or the write would leave part of the old field or spill into the next one.
        dynamic_array<uint8_t> copy(bytes);
        for (size_t i = 0; i + sizeof(from) <= copy.size(); ++i)
            if (std::memcmp(copy.data() + i, &from, sizeof(from)) == 0)
            {
                std::memcpy(copy.data() + i, &to, sizeof(to));
                return copy;
            }
        ADD_FAILURE() << "value not found";
        return copy;
    };
    struct Case
    {
        // The patched bytes, the number of errors expected in the log, and then the values the
        // canvas should end up with.
        dynamic_array<uint8_t> data;
        size_t errors;
        int32_t renderMode, channels;
        float bucket, plane;
    };
    // Unknown channels (64) drop to 0, an infinite plane distance becomes 100, and the mode 9
    // becomes world space; each logs one error. A bucket of 7 or -3 is clamped to 1 or 0 without a
    // message. In every case the fields that were not patched keep their values.
    const Case cases[] = {
        {patched(int32_t(16), int32_t(64)), 1, UI::kRenderModeWorldSpace, 0, 0.25f, 42.0f},
        {patched(0.25f, 7.0f), 0, UI::kRenderModeWorldSpace, 16, 1.0f, 42.0f},
        {patched(0.25f, -3.0f), 0, UI::kRenderModeWorldSpace, 16, 0.0f, 42.0f},
        {patched(42.0f, INFINITY), 1, UI::kRenderModeWorldSpace, 16, 0.25f, 100.0f},
        {patched(int32_t(2), int32_t(9)), 1, UI::kRenderModeWorldSpace, 16, 0.25f, 42.0f},
    };
    for (const Case& c : cases)
    {
        // Each case reads into a new canvas, so a refused value cannot be hidden by one left from
        // an earlier read.
        UI::Canvas* copy = AddCanvas(*Node("Copy"));
        ASSERT_NE(copy, nullptr);
        LogCapture capture;
        ASSERT_TRUE(ReadObjectFromMemory(*copy, c.data, kTransferCopyState));
        // The limits may be applied by the read or by this check. The test looks at the result of
        // both together, including their messages.
        copy->CheckConsistency();
        EXPECT_EQ(capture.Count("Canvas:"), c.errors);
        EXPECT_EQ(copy->GetStoredRenderMode(), c.renderMode);
        EXPECT_EQ(copy->GetAdditionalShaderChannels(), c.channels);
        EXPECT_EQ(copy->GetStoredSortingBucket(), c.bucket);
        EXPECT_EQ(copy->GetPlaneDistance(), c.plane);
    }
}

TEST_F(CanvasTest, DisablingANestedCanvasTakesItOutOfItsParentAndEnablingPutsItBack)
{
    GameObject* rootObject = Node("Root");
    GameObject* childObject = Node("Child", rootObject);
    UI::Canvas* root = AddCanvas(*rootObject);
    UI::Canvas* child = AddCanvas(*childObject);
    ASSERT_TRUE(root && child);
    ASSERT_EQ(child->GetParentCanvas(), root);
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);

    // Disabling works both ways at once: the parent loses the entry, and the child forgets its
    // parent and its renderers.
    child->SetEnabled(false);
    EXPECT_TRUE(root->GetNestedCanvases().empty());
    EXPECT_EQ(child->GetParentCanvas(), nullptr);
    EXPECT_TRUE(child->GetCanvasData().renderers.empty());
    // The parent has to list again, because renderers below a disabled canvas fall to the next
    // canvas up.
    EXPECT_NE(root->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0);

    child->SetEnabled(true);
    EXPECT_EQ(child->GetParentCanvas(), root);
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    EXPECT_EQ(root->GetNestedCanvases()[0], child);

    // A canvas being destroyed is never a parent: the canvas below it moves up to the root.
    UI::Canvas* grand = AddCanvas(*Node("Grand", childObject));
    ASSERT_NE(grand, nullptr);
    EXPECT_EQ(grand->GetParentCanvas(), child);
    // Destroys only the canvas component. Its game object stays between the two others, so the
    // search from below has to pass over it.
    DestroyObjectImmediately(child);
    EXPECT_EQ(grand->GetParentCanvas(), root);
    // The list holds the one canvas that moved up; the destroyed one has left no entry behind.
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    EXPECT_EQ(root->GetNestedCanvases()[0], grand);
}

TEST_F(CanvasTest, HierarchyBoundsJoinTheNestedCanvasesAndTheOrderSortsThem)
{
    GameObject* rootObject = Node("Root");
    UI::Canvas* root = AddCanvas(*rootObject);
    UI::Canvas* a = AddCanvas(*Node("A", rootObject));
    UI::Canvas* b = AddCanvas(*Node("B", rootObject));
    UI::Canvas* c = AddCanvas(*Node("C", rootObject));
    ASSERT_TRUE(root && a && b && c);
    ASSERT_EQ(root->GetNestedCanvases().size(), 3u);

    // The bounds are written straight into the batch data because no hooks build batches here.
    root->GetBatchData().bounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    a->GetBatchData().bounds = MinMaxAABB(Vector3f(-5, 0, 0), Vector3f(0, 2, 0));
    root->SetHierarchyBoundsDirtyUpwards();
    // Marking a nested canvas also marks those above it. A mark on the canvas alone would leave
    // the root answering with its cached box.
    a->SetHierarchyBoundsDirtyUpwards();
    const MinMaxAABB& bounds = root->GetHierarchyBounds();
    // The union takes the smallest minimum and the largest maximum per axis: x from -5 to 1, y
    // from 0 to 2, z from 0 to 1. The canvases without bounds of their own add nothing.
    EXPECT_EQ(bounds.min, Vector3f(-5, 0, 0));
    EXPECT_EQ(bounds.max, Vector3f(1, 2, 1));
    // Cached until marked dirty again.
    b->GetBatchData().bounds = MinMaxAABB(Vector3f(0, 0, -9), Vector3f(0, 0, 0));
    // The box of b reaches down to z = -9, but the root does not see it until b is marked in the
    // next step.
    EXPECT_EQ(root->GetHierarchyBounds().min, Vector3f(-5, 0, 0));
    b->SetHierarchyBoundsDirtyUpwards();
    EXPECT_EQ(root->GetHierarchyBounds().min, Vector3f(-5, 0, -9));

    // Followers share the sorting root's order, so the slot decides; -1 goes last.
    a->SetNestedSlot(-1.0f);
    b->SetNestedSlot(7.0f);
    c->SetNestedSlot(2.0f);
    root->SortNestedCanvases();
    // Slots 2 and 7 come in rising order, and the -1 of a goes to the end although it is the
    // smallest number.
    EXPECT_EQ(root->GetNestedCanvases()[0], c);
    EXPECT_EQ(root->GetNestedCanvases()[1], b);
    EXPECT_EQ(root->GetNestedCanvases()[2], a);
    // A sort predicate must say no when an element is compared with itself; standard sorts have
    // undefined behaviour otherwise.
    EXPECT_FALSE(UI::CanvasNestedLess(a, a));
}
// Reading data changes the members but not the links to other canvases. This test separates the
// two: first the read alone, then the awake that acts on the new values.
TEST_F(CanvasTest, AnAwakeAfterAChangeTakesOverChangedValues)
{
    GameObject* rootObject = Node("Root");
    UI::Canvas* root = AddCanvas(*rootObject);
    UI::Canvas* child = AddCanvas(*Node("Child", rootObject));
    UI::Canvas* source = AddCanvas(*Node("Source"));
    ASSERT_TRUE(root && child && source);
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    child->AwakeFromLoad(kAwakeAfterLoading); // remembers the values seen now

    // The new values arrive through the stored form, as an edit of the data would bring them.
    source->SetPlaneDistance(20.0f);
    source->SetSortingBucketNormalizedSize(0.5f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));
    // The override-sorting byte is the third of the four flags after the plane distance.
    const float plane = 20.0f;
    size_t at = 0;
    // Finds the plane distance by its bit pattern, as a landmark for the flags behind it.
    for (; at + sizeof(plane) <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, &plane, sizeof(plane)) == 0)
            break;
    // The byte patched next lies at offset 6 from the match. The check also covers a search that
    // found nothing.
    ASSERT_LT(at + 6, bytes.size());
    // Four bytes skip the float, and two more skip the pixel-perfect and receives-events flags.
    bytes[at + 4 + 2] = 1;
    ASSERT_TRUE(ReadObjectFromMemory(*child, bytes, kTransferCopyState));
    // Clears the flags, so those seen after the awake were set by it.
    child->ClearDirty(UI::kCanvasDirtyAll);
    // The canvas already reports the override, but the root still lists it. Taking it out of the
    // list is the work of the awake.
    ASSERT_TRUE(root->GetNestedCanvases().size() == 1u && child->GetOverrideSorting());

    child->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
    EXPECT_EQ(child->GetPlaneDistance(), 20.0f);
    EXPECT_EQ(child->GetStoredSortingBucket(), 0.5f);
    EXPECT_EQ(child->GetDirtyFlags(), UI::kCanvasDirtyAll);
    EXPECT_TRUE(child->GetOverrideSorting());
    EXPECT_TRUE(root->GetNestedCanvases().empty()) << "an overriding canvas leaves its parent's list";

    // A bucket outside 0..1 is clamped at the awake; the same value again changes nothing.
    float bucket = 0.5f;
    // The variable serves both as the pattern and as proof of the match: it becomes 9 when the
    // bytes are found, which the assertion after the loop checks. The loop has to stop there,
    // since the pattern has changed.
    for (size_t i = 0; i + sizeof(bucket) <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &bucket, sizeof(bucket)) == 0)
        {
            bucket = 9.0f;
            std::memcpy(bytes.data() + i, &bucket, sizeof(bucket));
            break;
        }
    ASSERT_EQ(bucket, 9.0f);
    ASSERT_TRUE(ReadObjectFromMemory(*child, bytes, kTransferCopyState));
    child->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
    // The stored 9 is brought back to the upper limit of 1.
    EXPECT_EQ(child->GetStoredSortingBucket(), 1.0f);
    child->ClearDirty(UI::kCanvasDirtyAll);
    child->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
    EXPECT_EQ(child->GetDirtyFlags(), UI::kCanvasDirtyAll) << "every awake marks the canvas dirty";
    EXPECT_EQ(child->GetStoredSortingBucket(), 1.0f);
}
// Tries each possible cut of the data with three fillings and both readers. Whether a read
// succeeds is not checked; what counts is that the canvas holds values in range after each one.
TEST_F(CanvasTest, CutAndScrambledStoredBytesLeaveUsableValuesThroughBothReads)
{
    UI::Canvas* source = AddCanvas(*Node("Source"));
    UI::Canvas* target = AddCanvas(*Node("Target"));
    ASSERT_TRUE(source && target);
    source->SetPlaneDistance(42.0f);
    source->SetAdditionalShaderChannels(UI::kCanvasChannelsAll);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, kTransferCopyState);

    // The length runs from 0, no data at all, to the full size, where the bytes are intact.
    for (size_t length = 0; length <= bytes.size(); ++length)
        for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)})
        {
            dynamic_array<uint8_t> data(kMemTempAlloc);
            // A fill of 0 leaves the data truly short, so the readers run out of bytes. The other
            // two pad it to full length: a float made of 0xFF bytes is a NaN, and one made of 0x7F
            // bytes is a huge but finite number of about 3.4e38.
            data.assign(bytes.begin(), bytes.begin() + length);
            // The part after the cut is filled with a pattern so that every field can hold it.
            while (fill != 0 && data.size() < bytes.size())
                data.push_back(fill);
            // The same canvas is read again and again, so a bad value that got in once would also
            // show up in later rounds.
            for (bool typed : {false, true})
            {
                // Collects the messages that damaged data is expected to cause during this round.
                LogCapture capture;
                if (typed)
                {
                    MemoryCacheReader backend(data);
                    TypeTreeReader reader;
                    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0,
                                       kMemBaseObject);
                    TypeTreeReaderTransferObject(reader, *target);
                }
                else
                    ReadObjectFromMemory(*target, data, kTransferCopyState);
                target->CheckConsistency();
                const int32_t mode = target->GetStoredRenderMode();
                EXPECT_TRUE(mode >= 0 && mode <= 2) << length;
                // No bit outside the known channels may remain.
                EXPECT_EQ(target->GetAdditionalShaderChannels() & ~UI::kCanvasChannelsAll, 0) << length;
                const float bucket = target->GetStoredSortingBucket();
                // A NaN fails both comparisons, so this one check also rules it out.
                EXPECT_TRUE(bucket >= 0.0f && bucket <= 1.0f) << length;
                EXPECT_TRUE(std::isfinite(target->GetPlaneDistance())) << length;
                EXPECT_GE(target->GetStoredScaleFactor(), 0.001f) << length;
                EXPECT_TRUE(std::isfinite(target->GetStoredScaleFactor())) << length;
            }
        }
}
// The log of the hook calls, global because the hooks are lambdas without captures. Two tests
// share it, so each clears it right before the frame it wants to measure.
std::vector<std::string> g_Steps;

void Record(const char* step, UI::Canvas& canvas)
{
    g_Steps.push_back(std::string(step) + " " + canvas.GetName());
}

// Installs a logger in place of each step of the update and compares the complete sequence, so an
// extra step, a missing one or a wrong order all fail.
TEST_F(CanvasTest, TheFrameUpdateRunsOnlyTheStepsItsFlagsAskFor)
{
    UI::CanvasBatchHooks hooks;
    hooks.takeRendererTransformChanges = [](UI::Canvas& c) { Record("take", c); };
    hooks.rebuildRendererList = [](UI::Canvas& c) { Record("rebuild", c); };
    hooks.applyRendererChanges = [](UI::Canvas& c) { Record("apply", c); };
    hooks.buildBatches = [](UI::Canvas& c, const UI::CanvasBatchRequest& r)
    {
        // A request without records is logged under another name, so the sequence shows whether a
        // canvas was built with content or emptied.
        Record(r.records != nullptr ? "build" : "build-empty", c);
        // std::to_string prints six decimals, which is why a bucket of 0.1 appears as 0.100000 in
        // the expected lists.
        g_Steps.push_back("bucket " + std::to_string(r.sortingBucket) +
                          (r.screenSpace ? " screen" : " world"));
    };
    UI::InstallCanvasBatchHooks(&hooks);
    // The guard takes the hooks out again even when an ASSERT leaves the test early. It is
    // declared after the hooks and therefore destroyed before them, so the installed pointer does
    // not outlive the object it points to.
    struct Uninstall
    {
        ~Uninstall() { UI::InstallCanvasBatchHooks(nullptr); }
    } uninstall;

    GameObject* rootObject = Node("Root");
    UI::Canvas* root = AddCanvas(*rootObject);
    UI::Canvas* child = AddCanvas(*Node("Child", rootObject));
    ASSERT_TRUE(root && child);
    root->GetHierarchyBounds();
    g_Steps.clear();
    UI::UpdateCanvas(*root, false);
    // The root goes through all its steps before the child starts. Within a canvas the list is
    // rebuilt before the changes are applied, and the batches come last.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"take Root", "rebuild Root", "apply Root", "build Root",
                                                 "bucket 0.100000 world", "take Child", "rebuild Child",
                                                 "apply Child", "build Child", "bucket 0.100000 world"}));
    EXPECT_EQ(root->GetDirtyFlags(), 0);

    // Nothing dirty: only the hand-overs run.
    g_Steps.clear();
    UI::UpdateCanvas(*root, false);
    // The two hand-overs run in each frame because changes of renderers wait outside the canvas's
    // dirty flags. The rebuild and the build need a flag.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"take Root", "apply Root", "take Child", "apply Child"}));

    // A transparent group over the root: both canvases build without records, the renderers stay. A
    // new bucket marks the root dirty (list and batches); the overlay mode moves the root and with it
    // the child, which therefore lists its renderers again.
    core::string error;
    auto* group = static_cast<UI::CanvasGroup*>(
        AddComponent(*rootObject, UI::CanvasGroup::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(group, nullptr) << error.c_str();
    group->SetAlpha(0.0f);
    root->SetSortingBucketNormalizedSize(0.5f);
    root->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    // Asks for the child's batches alone. Its rebuild in the list below comes from the root's
    // move, and its bucket and screen mode are those of the root.
    child->SetDirty(UI::kCanvasDirtyBatches);
    g_Steps.clear();
    UI::UpdateCanvas(*root, true);
    EXPECT_EQ(g_Steps,
              (std::vector<std::string>{"take Root", "rebuild Root", "apply Root", "build-empty Root",
                                        "bucket 0.500000 screen", "take Child", "rebuild Child",
                                        "apply Child", "build-empty Child", "bucket 0.500000 screen"}));
    // The alpha cached by the frame is what turned both builds into empty ones.
    EXPECT_EQ(child->GetCachedInheritedAlpha(), 0.0f);
    group->SetAlpha(0.5f);
    // This getter works the alpha out anew: it already sees 0.5 although no frame has run since
    // the group changed.
    EXPECT_FLOAT_EQ(child->GetInheritedAlpha(), 0.5f);
}
TEST_F(CanvasTest, MovingACanvasUnderAnotherCanvasMakesItNested)
{
    GameObject* firstObject = Node("First");
    GameObject* secondObject = Node("Second");
    GameObject* movedObject = Node("Moved", firstObject);
    UI::Canvas* first = AddCanvas(*firstObject);
    UI::Canvas* second = AddCanvas(*secondObject);
    UI::Canvas* moved = AddCanvas(*movedObject);
    ASSERT_TRUE(first && second && moved);
    ASSERT_EQ(moved->GetParentCanvas(), first);

    struct Step
    {
        GameObject* newParent;
        UI::Canvas* parentCanvas;
    };
    // The steps cover a move from one canvas to another, a move out of both, and a move back in.
    const Step steps[] = {{secondObject, second}, {nullptr, nullptr}, {firstObject, first}};
    for (const Step& step : steps)
    {
        TransformSetParent(TransformOf(*movedObject),
                           step.newParent != nullptr ? &TransformOf(*step.newParent) : nullptr,
                           TransformSetParentMode::kWorldPositionStays);
        // The link is right as soon as the transform has moved; no frame runs in this test.
        EXPECT_EQ(moved->GetParentCanvas(), step.parentCanvas);
        // Both roots are checked at each step, so an entry left behind in the old one is noticed
        // too.
        for (UI::Canvas* root : {first, second})
            EXPECT_EQ(root->GetNestedCanvases().size(), root == step.parentCanvas ? 1u : 0u);
    }

    // A disabled canvas is no longer told: moving it changes nothing until it is enabled again.
    moved->SetEnabled(false);
    TransformSetParent(TransformOf(*movedObject), &TransformOf(*secondObject),
                       TransformSetParentMode::kWorldPositionStays);
    // Even under the second canvas a disabled one has no parent. The search for it runs when the
    // canvas is enabled again.
    EXPECT_EQ(moved->GetParentCanvas(), nullptr);
    EXPECT_TRUE(second->GetNestedCanvases().empty());
    moved->SetEnabled(true);
    EXPECT_EQ(moved->GetParentCanvas(), second);
}
TEST_F(CanvasTest, AbsoluteDepthsNumberNestedTreesAtTheirSlots)
{
    GameObject* rootObject = Node("Root");
    UI::Canvas* root = AddCanvas(*rootObject);
    UI::Canvas* early = AddCanvas(*Node("Early", rootObject));
    UI::Canvas* late = AddCanvas(*Node("Late", rootObject));
    ASSERT_TRUE(root && early && late);
    ASSERT_EQ(root->GetNestedCanvases().size(), 2u);
    // The renderers are only numbered, never touched: distinct addresses stand in for them.
    char stand[8] = {};
    // Turns an index into one of eight distinct addresses. The pointers may be compared and passed
    // on but must not be dereferenced.
    auto r = [&](int i) { return reinterpret_cast<UI::CanvasRenderer*>(&stand[i]); };
    const std::pair<UI::Canvas*, int> lists[] = {{root, 0},  {root, 1},  {root, 2},
                                                 {early, 3}, {early, 4}, {late, 5}};
    for (const auto& [canvas, index] : lists)
        canvas->GetCanvasData().renderers.push_back(r(index));
    // A slot is a position between the parent's renderers: 0.5 lies between the renderers 0 and 1,
    // and 5 lies past the last one, which is 2.
    early->SetNestedSlot(0.5f);
    late->SetNestedSlot(5.0f);
    // The numbering expects the nested canvases in slot order, so they are sorted first.
    root->SortNestedCanvases();

    struct Recorder
    {
        char* base;
        std::vector<std::pair<int, int32_t>> out;
        // Static, so it can be passed as a plain function; the recorder itself travels through the
        // user pointer.
        static void Assign(UI::CanvasRenderer* renderer, int32_t depth, void* user)
        {
            auto* self = static_cast<Recorder*>(user);
            // The distance from the start of the array gives back the index that the address
            // stands for.
            self->out.emplace_back(int(reinterpret_cast<char*>(renderer) - self->base), depth);
        }
    } recorder{stand, {}};
    // The return value is the next free depth, which here equals the number of renderers in the
    // whole tree.
    EXPECT_EQ(UI::NumberAbsoluteDepths(*root, &Recorder::Assign, &recorder), 6);
    // Root 0, then Early (slot 0.5) before root renderer 1, root 1 and 2, Late after the last one.
    EXPECT_EQ(recorder.out,
              (std::vector<std::pair<int, int32_t>>{{0, 0}, {3, 1}, {4, 2}, {1, 3}, {2, 4}, {5, 5}}));
    // The made-up addresses have to be gone before the canvases are torn down, when their lists
    // could be used as real renderers.
    for (UI::Canvas* canvas : {root, early, late})
        canvas->GetCanvasData().renderers.clear();
}
} // namespace

// Only the rebuild and build hooks are set. The hand-overs that run each frame leave no trace in
// the log, so a frame without work gives an empty one.
TEST_F(CanvasTest, MovedAndReorderedCanvasesAreTakenOverByTheFrameUpdate)
{
    UI::CanvasBatchHooks hooks;
    hooks.rebuildRendererList = [](UI::Canvas& c) { Record("rebuild", c); };
    hooks.buildBatches = [](UI::Canvas& c, const UI::CanvasBatchRequest&) { Record("build", c); };
    UI::InstallCanvasBatchHooks(&hooks);
    // Removes the hooks at any exit of the test, before the local object they live in is
    // destroyed.
    struct Uninstall
    {
        ~Uninstall() { UI::InstallCanvasBatchHooks(nullptr); }
    } uninstall;

    GameObject* rootObject = Node("Root");
    UI::Canvas* root = AddCanvas(*rootObject);
    GameObject* childObject = Node("Child", rootObject);
    UI::Canvas* child = AddCanvas(*childObject);
    // Gives the child a neighbour to change places with further down; with no sibling, index 1
    // would not exist.
    Node("Sibling", rootObject);
    ASSERT_TRUE(root && child);
    // New canvases start dirty. This frame works that off, so the later ones show just what each
    // move causes.
    UI::UpdateCanvas(*root, false);

    // Nothing moved: nothing is built again.
    g_Steps.clear();
    UI::UpdateCanvas(*root, false);
    EXPECT_TRUE(g_Steps.empty());

    // The root moves: its matrix follows and it rebuilds; the child moved too (it is below the root).
    TransformSetPosition(TransformOf(*rootObject).GetAccess(), Vector3f(5.0f, -3.0f, 2.0f));
    // The matrix is a copy taken by the frame, so it still holds the old place right after the
    // move.
    EXPECT_EQ(root->GetCanvasData().rootWorldToLocal.Get(0, 3), 0.0f);
    g_Steps.clear();
    UI::UpdateCanvas(*root, false);
    EXPECT_EQ(g_Steps,
              (std::vector<std::string>{"rebuild Root", "build Root", "rebuild Child", "build Child"}));
    // A world-to-local matrix undoes the move: (5, -3, 2) becomes (-5, 3, -2). The child carries
    // the root's matrix too, not one of its own.
    EXPECT_FLOAT_EQ(root->GetCanvasData().rootWorldToLocal.Get(0, 3), -5.0f);
    EXPECT_FLOAT_EQ(root->GetCanvasData().rootWorldToLocal.Get(1, 3), 3.0f);
    EXPECT_FLOAT_EQ(child->GetCanvasData().rootWorldToLocal.Get(2, 3), -2.0f);

    // Only the nested canvas moves: the root keeps its batches.
    TransformSetLocalPosition(TransformOf(*childObject).GetAccess(), Vector3f(1.0f, 0.0f, 0.0f));
    g_Steps.clear();
    UI::UpdateCanvas(*root, false);
    // A move of the nested canvas concerns its own list and batches. The root's place and the
    // order of its children are unchanged, so the root does nothing.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"rebuild Child", "build Child"}));

    // The nested canvas changes places with its sibling: the root lists its renderers again.
    TransformSetSiblingIndex(TransformOf(*childObject), 1, true);
    g_Steps.clear();
    UI::UpdateCanvas(*root, false);
    EXPECT_EQ(g_Steps,
              (std::vector<std::string>{"rebuild Root", "build Root", "rebuild Child", "build Child"}));

    // A disabled canvas is no longer interested: moving it leaves nothing pending for the frame.
    child->SetEnabled(false);
    // Moved while disabled, so any entry for the child in the log below would mean that the move
    // was still being tracked.
    TransformSetLocalPosition(TransformOf(*childObject).GetAccess(), Vector3f(2.0f, 0.0f, 0.0f));
    g_Steps.clear();
    UI::UpdateCanvas(*root, false);
    // The root rebuilds because disabling the child changed which renderers it has to list. The
    // child itself takes no part in the frame.
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"rebuild Root", "build Root"}));
}
