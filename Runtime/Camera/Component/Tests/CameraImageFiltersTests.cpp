// Image filters: the order a camera's set keeps (mode, then the component's place in its game
// object; an added filter replaces its old entry), and how a chain hands the image along: the copy
// step in front of an after-scale filter, the temporaries between filters and their dynamic range,
// and the camera's two filter steps over its stack state. Filters record what they are handed; the
// device is the fixture's null device, so copies draw nothing.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/Component/CameraImageFilters.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"

namespace
{
struct FilterCall
{
    int filter;
    Component* component;
    RenderTexture* source;
    RenderTexture* destination;
    int destinationFormat;
};
std::vector<FilterCall> g_Calls;

template <int N>
void RecordCall(Component* component, RenderTexture* source, RenderTexture* destination)
{
    g_Calls.push_back({N, component, source, destination,
                       destination != nullptr ? destination->GetDescriptor().colorFormat : -1});
}

class CameraImageFiltersTest : public cameratests::CameraRenderFixture
{
protected:
    void SetUp() override
    {
        CameraRenderFixture::SetUp();
        g_Calls.clear();
    }
    void TearDown() override
    {
        std::vector<FilterCall>().swap(g_Calls);
        CameraRenderFixture::TearDown();
    }

    static std::vector<std::pair<Component*, ImageFilterMode>> Entries(const dynamic_array<ImageFilter>& list)
    {
        std::vector<std::pair<Component*, ImageFilterMode>> entries;
        for (const ImageFilter& filter : list)
            entries.emplace_back(filter.component, filter.mode);
        return entries;
    }
};

TEST_F(CameraImageFiltersTest, FiltersKeepModeThenComponentOrderAndReplaceTheirEntry)
{
    Camera* camera = NewCamera("Effects");
    ASSERT_NE(camera, nullptr);
    Component* transform = camera->GetGameObjectPtr()->GetComponentList()[0].component;
    ASSERT_NE(transform, camera) << "the transform comes before the camera";
    ImageFilterSet& set = camera->GetImageFilters();

    // Added late, the earlier component's filter still runs first.
    AddImageFilter(set, ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kDefault});
    AddImageFilter(set, ImageFilter{transform, &RecordCall<1>, false, ImageFilterMode::kDefault});
    EXPECT_EQ(Entries(set.final),
              (std::vector<std::pair<Component*, ImageFilterMode>>{{transform, ImageFilterMode::kDefault},
                                                                   {camera, ImageFilterMode::kDefault}}));
    // An after-scale filter goes behind every default one, whatever its component.
    AddImageFilter(set, ImageFilter{transform, &RecordCall<2>, false, ImageFilterMode::kAfterScale});
    // The transform's first filter added again with a new mode: its old entry goes.
    AddImageFilter(set, ImageFilter{transform, &RecordCall<1>, false, ImageFilterMode::kAfterOpaque});
    EXPECT_EQ(Entries(set.opaqueImageFilters), (std::vector<std::pair<Component*, ImageFilterMode>>{
                                                   {transform, ImageFilterMode::kAfterOpaque}}));
    EXPECT_EQ(Entries(set.final),
              (std::vector<std::pair<Component*, ImageFilterMode>>{
                  {camera, ImageFilterMode::kDefault}, {transform, ImageFilterMode::kAfterScale}}));

    // The final chain runs in that order; removal keeps the others' order.
    RenderImageFilters(nullptr, nullptr, nullptr, set.final);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].component, camera);
    EXPECT_EQ(g_Calls[1].component, transform);
    RemoveImageFilter(set, ImageFilter{camera, &RecordCall<1>});
    EXPECT_EQ(Entries(set.final), (std::vector<std::pair<Component*, ImageFilterMode>>{
                                      {transform, ImageFilterMode::kAfterScale}}));
    EXPECT_EQ(set.opaqueImageFilters.size(), 1u);
    RemoveImageFilter(set, ImageFilter{transform, &RecordCall<1>});
    RemoveImageFilter(set, ImageFilter{transform, &RecordCall<2>});
    EXPECT_TRUE(set.IsEmpty());
}

// Several filters of one component and mode run in the order they were added, after those of the
// components before it and before those of the components after it, whatever the order of adding.
TEST_F(CameraImageFiltersTest, OneComponentsFiltersOfAModeKeepTheOrderTheyWereAdded)
{
    Camera* camera = NewCamera("Effects");
    ASSERT_NE(camera, nullptr);
    Component* transform = camera->GetGameObjectPtr()->GetComponentList()[0].component;
    ImageFilterSet& set = camera->GetImageFilters();
    AddImageFilter(set, ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kDefault});
    AddImageFilter(set, ImageFilter{camera, &RecordCall<2>, false, ImageFilterMode::kDefault});
    AddImageFilter(set, ImageFilter{transform, &RecordCall<3>, false, ImageFilterMode::kDefault});
    AddImageFilter(set, ImageFilter{camera, &RecordCall<4>, false, ImageFilterMode::kDefault});
    AddImageFilter(set, ImageFilter{transform, &RecordCall<5>, false, ImageFilterMode::kDefault});
    RenderImageFilters(nullptr, nullptr, nullptr, set.final);
    std::vector<std::pair<int, Component*>> order;
    for (const FilterCall& call : g_Calls)
        order.emplace_back(call.filter, call.component);
    EXPECT_EQ(order, (std::vector<std::pair<int, Component*>>{
                         {3, transform}, {5, transform}, {1, camera}, {2, camera}, {4, camera}}));
    for (const ImageFilter& filter : std::vector<ImageFilter>(set.final.begin(), set.final.end()))
        RemoveImageFilter(set, filter);
    EXPECT_TRUE(set.IsEmpty());
}

TEST_F(CameraImageFiltersTest, AnAfterScaleFilterGetsACopyUnlessItWorksInPlaceAlone)
{
    Camera* camera = NewCamera("Scale");
    ASSERT_NE(camera, nullptr);
    RenderTexture* image = NewTexture(32, 16, kRTFormatARGB32, 1);
    RenderTexture* other = NewTexture(32, 16, kRTFormatARGB32, 1);
    ASSERT_TRUE(image && other && image->Create() && other->Create());
    dynamic_array<ImageFilter> list;
    list.push_back(ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kAfterScale});
    LogCapture quiet;

    struct Case
    {
        const char* label;
        RenderTexture* destination;
        bool copied;
    };
    for (const Case& c : {Case{"in place, alone", image, false}, Case{"into another texture", other, true}})
    {
        g_Calls.clear();
        RenderImageFilters(nullptr, image, c.destination, list);
        ASSERT_EQ(g_Calls.size(), 1u) << c.label;
        EXPECT_EQ(g_Calls[0].source == image, !c.copied) << c.label;
        EXPECT_NE(g_Calls[0].source, nullptr) << c.label;
        // In place the filter writes a temporary like the image, copied back afterwards.
        EXPECT_NE(g_Calls[0].destination, image) << c.label;
        EXPECT_EQ(c.destination == other, g_Calls[0].destination == other) << c.label;
    }
    // The copy is screen-sized; it and the filter's output went back to the pool: running the
    // chain again makes no new texture.
    RenderTexture* copy = g_Calls[0].source;
    EXPECT_EQ(copy->GetDataWidth(), cameratests::kBackBufferWidth);
    EXPECT_EQ(copy->GetDataHeight(), cameratests::kBackBufferHeight);
    RenderBufferManager& pool = GetRenderBufferManager();
    const size_t pooled = pool.GetPooledTextureCount();
    RenderImageFilters(nullptr, image, other, list);
    EXPECT_EQ(pool.GetPooledTextureCount(), pooled);
    EXPECT_EQ(g_Calls.back().source, copy);
}

TEST_F(CameraImageFiltersTest, TheTemporaryAfterAFilterThatTransformsToLDRIsLDR)
{
    Camera* camera = NewCamera("Chain");
    ASSERT_NE(camera, nullptr);
    RenderTexture* source = NewTexture(32, 32, 2, 1);
    RenderTexture* destination = NewTexture(32, 32, kRTFormatARGB32, 1);
    ASSERT_TRUE(source && destination && source->Create() && destination->Create());
    dynamic_array<ImageFilter> list;
    list.push_back(ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kDefault});
    list.push_back(ImageFilter{camera, &RecordCall<2>, true, ImageFilterMode::kDefault});
    list.push_back(ImageFilter{camera, &RecordCall<3>, false, ImageFilterMode::kDefault});
    RenderImageFilters(nullptr, source, destination, list);
    ASSERT_EQ(g_Calls.size(), 3u);
    EXPECT_EQ(g_Calls[0].source, source);
    EXPECT_EQ(g_Calls[0].destinationFormat, 2) << "still HDR after the first filter";
    EXPECT_EQ(g_Calls[1].source, g_Calls[0].destination);
    // The pool resolves the default format to the device's.
    const RenderTextureCaps* override = RenderTexture::GetCapsOverride();
    EXPECT_EQ(g_Calls[1].destinationFormat,
              override != nullptr ? override->defaultColorFormat : GetGraphicsCaps().defaultColorFormat)
        << "LDR after the filter that transforms to LDR";
    EXPECT_EQ(g_Calls[2].source, g_Calls[1].destination);
    EXPECT_EQ(g_Calls[2].destination, destination) << "the last filter writes the destination itself";
    for (const FilterCall& call : {g_Calls[0], g_Calls[1]})
        EXPECT_EQ(call.destination->GetName(), std::string("ImageEffects Temp"));
}

TEST_F(CameraImageFiltersTest, TheCameraStepsRunFromItsIntermediateIntoTheScreen)
{
    Camera* camera = NewCamera("Steps");
    ASSERT_NE(camera, nullptr);
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kAfterOpaque});
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<2>, false, ImageFilterMode::kDefault});
    CameraSingleStackScope scope(*camera);
    ASSERT_EQ(scope.GetState().targetType, CameraStackTargetType::kIntermediate)
        << "filters need an intermediate";
    RenderTexture* intermediate = camera->GetCurrentTargetTexture();
    ASSERT_NE(intermediate, nullptr);

    EXPECT_EQ(RenderImageFiltersAfterOpaque(*camera), intermediate);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].filter, 1);
    EXPECT_EQ(g_Calls[0].source, intermediate) << "after opaque, in place on the current target";
    EXPECT_NE(g_Calls[0].destination, intermediate) << "through a temporary copied back";

    EXPECT_EQ(RenderImageFiltersFinal(*camera), nullptr);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[1].filter, 2);
    EXPECT_EQ(g_Calls[1].source, intermediate);
    EXPECT_EQ(g_Calls[1].destination, nullptr) << "the last camera resolves into the back buffer";
}

// Command buffers at the filter events record where they ran among the filters' calls.
void RecordFilterEvent(int32_t eventID, void*)
{
    g_Calls.push_back({1000 + eventID, nullptr, nullptr, nullptr, -1});
}

// A render runs the after-opaque filters inside the loop and the final ones after it, each between
// the command buffers of its two events.
TEST_F(CameraImageFiltersTest, ARenderRunsBothStepsBetweenTheirEvents)
{
    Camera* camera = NewCamera("Rendered");
    ASSERT_NE(camera, nullptr);
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kAfterOpaque});
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<2>, false, ImageFilterMode::kDefault});
    RenderingCommandBuffer* buffers[4] = {};
    const int events[4] = {19, 12, 18, 13};
    for (int i = 0; i < 4; ++i)
    {
        buffers[i] = RenderingCommandBuffer::Create(kMemRenderer);
        ASSERT_NE(buffers[i], nullptr);
        buffers[i]->PluginEvent(&RecordFilterEvent, events[i]);
        ASSERT_TRUE(camera->AddCommandBuffer(events[i], buffers[i]));
    }
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    std::vector<int> order;
    for (const FilterCall& call : g_Calls)
        order.push_back(call.filter);
    EXPECT_EQ(order, (std::vector<int>{1012, 1, 1013, 1018, 2, 1019}));
    camera->RemoveAllCommandBuffers();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
    // The render's built-in values live in the global shader properties; the copy the in-place filter
    // asked for found no blit shader here, and its cache goes with the test.
    ClearGlobalShaderProperties();
    ClearBlitMaterials();
}
} // namespace

// An after-opaque filter alone (nothing else registered, nothing to draw) still runs in a render,
// before the final one.
TEST_F(CameraImageFiltersTest, ARenderRunsAnAfterOpaqueFilterWithNothingElseRegistered)
{
    Camera* camera = NewCamera("Alone");
    ASSERT_NE(camera, nullptr);
    camera->SetClearFlags(CameraClearFlags::kSolidColor);
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kAfterOpaque});
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].filter, 1);
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<2>, false, ImageFilterMode::kDefault});
    g_Calls.clear();
    CameraStandaloneRender(*camera, kCameraRenderSetupViewport, nullptr, core::string(), nullptr);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].filter, 1);
    EXPECT_EQ(g_Calls[1].filter, 2);
    ClearGlobalShaderProperties();
    ClearBlitMaterials();
}

// The camera's filters live in its render loop: the loop's opaque-only list is the set's after-opaque
// list, and both outlive the release of the camera's per-render resources.
TEST_F(CameraImageFiltersTest, TheRenderLoopKeepsTheFiltersBetweenRenders)
{
    Camera* camera = NewCamera("Kept");
    ASSERT_NE(camera, nullptr);
    RenderLoop& loop = camera->GetRenderLoop();
    EXPECT_EQ(&camera->GetImageFilters(), &loop.imageFilters);
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<1>, false, ImageFilterMode::kAfterOpaque});
    AddImageFilter(camera->GetImageFilters(),
                   ImageFilter{camera, &RecordCall<2>, false, ImageFilterMode::kDefault});
    EXPECT_EQ(&RenderLoopGetOpaqueImageFilters(loop), &loop.imageFilters.opaqueImageFilters);
    camera->ReleaseTemporaryRenderResources();
    EXPECT_EQ(&camera->GetRenderLoop(), &loop);
    const Camera& constCamera = *camera;
    ASSERT_EQ(constCamera.GetImageFilters().opaqueImageFilters.size(), 1u);
    EXPECT_EQ(constCamera.GetImageFilters().opaqueImageFilters[0].renderFunction, &RecordCall<1>);
    ASSERT_EQ(constCamera.GetImageFilters().final.size(), 1u);
    EXPECT_EQ(constCamera.GetImageFilters().final[0].renderFunction, &RecordCall<2>);
}
