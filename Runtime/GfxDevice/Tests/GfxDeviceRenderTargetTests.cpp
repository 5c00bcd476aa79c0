// Render targets and passes: the validation texts, the emulation's derived load and store actions
// over two subpasses, the framebuffer inputs, resolves, surfaces and aliases, texture IDs and the
// global texture map.
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"

#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

namespace
{
// Counts the resolves the emulation asks for.
class ResolveProbe final : public GfxDeviceNull
{
public:
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override { ++colorResolves; }
    void ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase*) override { ++depthResolves; }
    int colorResolves = 0;
    int depthResolves = 0;
};

// Builds a surface record by value, without a device. Fields not set here keep the record's
// defaults, so a case differs from another only in what it names.
RenderSurfaceBase Surface(bool color, int width, int height, int samples = 1, TextureID id = 0)
{
    RenderSurfaceBase s;
    s.isColor = color ? 1 : 0;
    s.width = width;
    s.height = height;
    s.samples = samples;
    s.textureID = id;
    return s;
}

RenderPassAttachment Attachment(RenderSurfaceBase* surface, int load, int store)
{
    RenderPassAttachment a;
    a.surface = surface;
    a.loadAction = load;
    a.storeAction = store;
    return a;
}

// The numbers are indices into the pass's attachment list, not surfaces: Colors({0}, {1}) draws to
// attachment 0 and reads attachment 1 as an input.
SubPass Colors(std::initializer_list<int32_t> colors, std::initializer_list<int32_t> inputs = {})
{
    SubPass p;
    for (int32_t c : colors)
        p.colors.push_back(c);
    for (int32_t i : inputs)
        p.inputs.push_back(i);
    return p;
}

class RenderTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry is process-wide and may already exist. The fixture remembers whether it
        // created it, so that TearDown destroys only its own.
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
            createdRegistry = true;
        }
        device = new ResolveProbe();
    }
    void TearDown() override
    {
        // The order matters: the device goes first, then the global properties, which are looked
        // up by registered names, and the registry they depend on goes last.
        delete device;
        ClearGlobalShaderProperties();
        if (createdRegistry)
            DestroyPropertyNameRegistry();
    }
    ResolveProbe* device = nullptr;
    bool createdRegistry = false;
};
} // namespace

// Each case sends one colour and one depth pointer through GfxSetRenderTargets; a null error means
// the setup must be accepted.
TEST_F(RenderTargetTest, SetRenderTargetsRefusesSwappedKinds)
{
    RenderSurfaceBase color = Surface(true, 64, 64);
    RenderSurfaceBase depth = Surface(false, 64, 64);
    struct Case
    {
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        const char* error;
    };
    // The refused cases come first because the device is shared by the loop: once the accepted
    // case has set mip level 2, the check for level 0 would no longer hold.
    const Case cases[] = {
        {&depth, nullptr, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {&color, &color, "SetRenderTargets: Cannot set a color surface as a depth render target"},
        {&color, &depth, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        // The counter runs on across the cases, so each one compares against its own starting
        // value.
        const uint64_t before = device->GetCounters().renderTargetChanges;
        RenderTargetSetup setup;
        setup.color[0] = c.color;
        setup.colorCount = 1;
        setup.depth = c.depth;
        // Mip level, face and slice get three different values, so a mix-up between them would
        // show.
        setup.mipLevel = 2;
        setup.cubemapFace = 3;
        setup.depthSlice = 1;
        GfxSetRenderTargets(*device, setup);
        if (c.error != nullptr)
        {
            EXPECT_EQ(capture.Count(c.error), 1u);
            // A refused setup must leave the device untouched: no target change is counted and the
            // mip level is still the initial 0.
            EXPECT_EQ(device->GetCounters().renderTargetChanges, before);
            EXPECT_EQ(device->GetCurrentMipLevel(), 0);
        }
        else
        {
            EXPECT_EQ(capture.entries().size(), 0u);
            EXPECT_EQ(device->GetCounters().renderTargetChanges, before + 1);
            EXPECT_EQ(device->GetCurrentMipLevel(), 2);
            EXPECT_EQ(device->GetCurrentCubemapFace(), 3);
            EXPECT_EQ(device->GetCurrentDepthSlice(), 1);
            EXPECT_EQ(device->GetActiveRenderColorSurface(0), &color);
        }
    }
}

TEST_F(RenderTargetTest, BeginRenderPassValidationTexts)
{
    RenderSurfaceBase c1 = Surface(true, 1024, 768);
    // A height of zero exempts this attachment from the size comparison, so 1024x768 together with
    // 1024x0 is accepted.
    RenderSurfaceBase c0h = Surface(true, 1024, 0);
    RenderSurfaceBase half = Surface(true, 512, 384);
    RenderSurfaceBase aa = Surface(true, 1024, 768, 4);
    RenderSurfaceBase depth = Surface(false, 1024, 768);
    struct Case
    {
        const char* name;
        std::vector<RenderPassAttachment> attachments;
        std::vector<SubPass> subPasses;
        int depthIndex;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"no attachments", {}, {}, -1, "BeginRenderPass: No attachments specified"});
    cases.push_back(
        {"no subpasses", {Attachment(&c1, 0, 0)}, {}, -1, "BeginRenderPass: No subpasses specified"});
    cases.push_back(
        {"null surface", {Attachment(nullptr, 0, 0)}, {}, -1, "BeginRenderPass: Attachment surface == NULL"});
    cases.push_back(
        {"zero height not compared", {Attachment(&c1, 0, 0), Attachment(&c0h, 0, 0)}, {}, -1, nullptr});
    // The message gives the size of the first attachment, then the size that differs, and the
    // index of the attachment at fault, here 1.
    cases.push_back(
        {"resolution",
         {Attachment(&c1, 0, 0), Attachment(&half, 0, 0)},
         {},
         -1,
         "BeginRenderPass: Attachment resolutions must match: (1024x768) vs (512x384) in attachment 1"});
    // Both surfaces are 1024x768, so the size comparison passes and the sample counts, 1 against
    // 4, decide the outcome.
    cases.push_back({"samples",
                     {Attachment(&c1, 0, 0), Attachment(&aa, 0, 0)},
                     {},
                     -1,
                     "BeginRenderPass: Attachment AA sample counts must match"});
    cases.push_back({"colour as depth",
                     {Attachment(&c1, 0, 0)},
                     {},
                     0,
                     "BeginRenderPass: Cannot use color surface as depth attachment"});
    cases.push_back({"depth as colour",
                     {Attachment(&c1, 0, 0), Attachment(&depth, 0, 0)},
                     {},
                     -1,
                     "BeginRenderPass: Cannot use depth surface as color attachment"});
    cases.push_back({"index out of range",
                     {Attachment(&c1, 0, 0)},
                     {},
                     -1,
                     "BeginRenderPass: Attachment index 5 is out of range"});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderPassSetup setup;
        for (const RenderPassAttachment& a : c.attachments)
            setup.attachments.push_back(a);
        setup.depthAttachmentIndex = c.depthIndex;
        // Both excluded cases get no subpass. The one without attachments must still report the
        // attachments, so that check has to come before the one for subpasses.
        if (std::string(c.name) != "no subpasses" && std::string(c.name) != "no attachments")
            setup.subPasses.push_back(Colors({0}));
        // The first subpass, {0}, is valid and only this second one names the depth surface as a
        // colour, so validation has to look beyond the first subpass.
        if (std::string(c.name) == "depth as colour")
            setup.subPasses.push_back(Colors({1}));
        // Turns the subpass into {0, 5} while only one attachment exists.
        if (std::string(c.name) == "index out of range")
            setup.subPasses[0].colors.push_back(5);
        LogCapture capture;
        const bool begun = GfxBeginRenderPass(*device, setup);
        EXPECT_EQ(begun, c.error == nullptr);
        if (c.error != nullptr)
        {
            EXPECT_EQ(capture.Count(c.error), 1u);
            // -1 means "not inside a pass": a refused begin must not leave the device in one.
            EXPECT_EQ(device->GetCurrentSubPassIndex(), -1);
        }
        else
        {
            EXPECT_EQ(device->GetCurrentSubPassIndex(), 0);
            // Ends the accepted pass, so the next case again starts outside a pass.
            GfxEndRenderPass(*device);
        }
    }
}

TEST_F(RenderTargetTest, TwoSubpassesDeriveTheirActionsAndBindInputs)
{
    RenderSurfaceBase color = Surface(true, 256, 256, 1, 21);
    RenderSurfaceBase gbuffer = Surface(true, 256, 256, 1, 22);
    RenderSurfaceBase depth = Surface(false, 256, 256);
    RenderPassSetup setup;
    // 0: cleared and don't-care, drawn in both subpasses; 1: drawn in 0, read as input in 1; 2: depth.
    setup.attachments.push_back(Attachment(&color, kLoadActionClear, kStoreActionDontCare));
    setup.attachments.push_back(Attachment(&gbuffer, kLoadActionDontCare, kStoreActionDontCare));
    setup.attachments.push_back(Attachment(&depth, kLoadActionClear, kStoreActionStore));
    setup.attachments[0].clearValue.color[1] = 0.5f;
    setup.attachments[2].clearValue.depthStencil.depth = 1.0f;
    setup.depthAttachmentIndex = 2;
    setup.subPasses.push_back(Colors({0, 1}));
    setup.subPasses.push_back(Colors({0}, {1}));
    ASSERT_TRUE(GfxBeginRenderPass(*device, setup));
    // The actions for both subpasses are worked out when the pass begins, so they can be read
    // before the second subpass is entered.
    const dynamic_array<GfxDevice::SubPassActions>& actions = device->GetSubPassActions();
    ASSERT_EQ(actions.size(), 2u);
    // An attachment's first use takes the load action declared for the pass. Later uses must load,
    // or the clear would wipe what the first subpass drew: attachment 0 goes from clear to load.
    EXPECT_EQ(actions[0].colorLoad[0], kLoadActionClear);
    EXPECT_EQ(actions[1].colorLoad[0], kLoadActionLoad);
    EXPECT_EQ(actions[0].colorStore[0], kStoreActionStore);    // still used in subpass 1
    EXPECT_EQ(actions[1].colorStore[0], kStoreActionDontCare); // last use
    EXPECT_EQ(actions[0].colorLoad[1], kLoadActionDontCare);
    EXPECT_EQ(actions[0].colorStore[1], kStoreActionStore); // read as an input later
    EXPECT_EQ(actions[0].depthLoad, kLoadActionClear);
    EXPECT_EQ(actions[1].depthLoad, kLoadActionLoad);
    // Colour attachment 0 and the depth attachment both ask for a clear, yet one clear call covers
    // them.
    EXPECT_EQ(device->GetCounters().clears, 1u);
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), &depth);

    GfxNextSubPass(*device);
    EXPECT_EQ(device->GetCurrentSubPassIndex(), 1);
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(device->GetCounters().clears, 1u); // subpass 1 loads
    // The digit in the name is the position in the subpass's input list, not the attachment index:
    // attachment 1 is input 0 here, and its texture 22 must be bound.
    const ShaderPropertyTexture* input =
        GetGlobalShaderProperties().GetTexture(FastPropertyNameFromString("_DurezFBInput0"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->textureID, 22);

    LogCapture capture;
    // Going past the last subpass logs a message and changes nothing, so the pass stays open and
    // can still be ended normally.
    GfxNextSubPass(*device);
    EXPECT_EQ(capture.Count("NextSubPass: Already at the last subpass"), 1u);
    EXPECT_EQ(device->GetCurrentSubPassIndex(), 1);
    GfxEndRenderPass(*device);
    EXPECT_EQ(device->GetCurrentSubPassIndex(), -1);
    // The pass is already closed, so both this call and the next must only log.
    GfxEndRenderPass(*device);
    GfxNextSubPass(*device);
    EXPECT_EQ(capture.Count("EndRenderPass: Not inside a renderpass"), 1u);
    EXPECT_EQ(capture.Count("NextSubPass: Not inside a renderpass"), 1u);
}

TEST_F(RenderTargetTest, ResolvesAtTheEndOfThePass)
{
    RenderSurfaceBase target = Surface(true, 64, 64);
    RenderSurfaceBase aa = Surface(true, 64, 64, 4);
    // Of the three surfaces, only this one has both things a resolve needs: more than one sample
    // and a resolve target. Each of the other two lacks one and gets its own message.
    aa.resolveSurface = &target;
    RenderSurfaceBase plain = Surface(true, 64, 64);
    plain.resolveSurface = &target;
    RenderSurfaceBase noTarget = Surface(true, 64, 64, 4);
    struct Case
    {
        RenderSurfaceBase* surface;
        int colorResolves;
        const char* error;
    };
    const Case cases[] = {
        {&aa, 1, nullptr},
        {&plain, 0, "Error: Attempting to resolve a render surface that isn't antialiased."},
        {&noTarget, 0, "Error: Attempting to resolve render surface with no resolve target specified."},
    };
    for (const Case& c : cases)
    {
        // The device is shared by the cases, so the count starts again for each.
        device->colorResolves = 0;
        RenderPassSetup setup;
        setup.attachments.push_back(Attachment(c.surface, kLoadActionLoad, kStoreActionResolve));
        setup.subPasses.push_back(Colors({0}));
        ASSERT_TRUE(GfxBeginRenderPass(*device, setup));
        // Within the subpass a resolve action becomes a plain store, because the samples must
        // still exist when the pass ends and the resolve runs.
        EXPECT_EQ(device->GetSubPassActions()[0].colorStore[0], kStoreActionStore);
        // Opened after the pass has begun, so only messages from ending it are counted.
        LogCapture capture;
        GfxEndRenderPass(*device);
        EXPECT_EQ(device->colorResolves, c.colorResolves);
        if (c.error != nullptr)
            EXPECT_EQ(capture.Count(c.error), 1u);
        else
            EXPECT_EQ(capture.entries().size(), 0u);
    }
}

TEST_F(RenderTargetTest, SurfacesAliasesAndTheBackBuffer)
{
    // Switched on before the surface is created. The memoryless request then gives don't-care for
    // both load and store, while the depth surface, made without the flag, is stored.
    GetGraphicsCaps().hasMemorylessRenderTextures = true;
    RenderSurfaceBase* color =
        device->CreateRenderColorSurface(31, 128, 64, 1, 1, 2, 0, kSurfaceCreateMemoryless);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->storeAction, kStoreActionDontCare);
    EXPECT_EQ(color->loadAction, kLoadActionDontCare);
    EXPECT_TRUE(color->isColor);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(32, 128, 64, 1, 2, 0, 0);
    EXPECT_FALSE(depth->isColor);
    EXPECT_EQ(depth->storeAction, kStoreActionStore);
    // The alias has its own texture ID, 40, but takes over the size of the surface it refers to.
    RenderSurfaceBase* alias = CreateRenderSurfaceAlias(*device, 40, color);
    EXPECT_EQ(alias->textureID, 40);
    EXPECT_EQ(alias->width, 128);
    // Destroying sets the caller's pointer to null. The alias goes first, and the original is
    // still there to be destroyed on its own afterwards.
    device->DestroyRenderSurface(alias);
    EXPECT_EQ(alias, nullptr);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    RenderSurfaceBase* back = device->GetBackBufferColorSurface();
    // The back buffer belongs to the device: a destroy request leaves the pointer unchanged and
    // the surface in place.
    device->DestroyRenderSurface(back);
    EXPECT_EQ(back, device->GetBackBufferColorSurface());
    GetGraphicsCaps() = GraphicsCaps();
}

TEST(GfxTextureIDs, HandedOutFromElevenAndReused)
{
    // The pool is process-wide, so it is reset before the test to get known numbers and after it
    // to leave nothing behind.
    ResetTextureIDPool();
    GfxDeviceNull device;
    EXPECT_EQ(device.CreateTextureID(), 11);
    EXPECT_EQ(device.CreateTextureID(), 12);
    EXPECT_EQ(device.CreateTextureID(), 13);
    device.FreeTextureID(12);
    // Freeing 0 is ignored. The next two IDs are therefore the freed 12 and then 14, since 13 is
    // still in use.
    device.FreeTextureID(0);
    EXPECT_EQ(device.CreateTextureID(), 12);
    EXPECT_EQ(device.CreateTextureID(), 14);
    ResetTextureIDPool();
}

TEST(GfxTextureIDs, AnIDFreedTwiceOrNeverHandedOutIsNotReusedTwice)
{
    ResetTextureIDPool();
    GfxDeviceNull device;
    EXPECT_EQ(device.CreateTextureID(), 11);
    EXPECT_EQ(device.CreateTextureID(), 12);
    LogCapture capture;
    device.FreeTextureID(12);
    device.FreeTextureID(12); // refused: 12 would otherwise be handed to two textures
    device.FreeTextureID(40); // never handed out
    EXPECT_EQ(capture.Count("is not in use; not freed again"), 2u);
    // 12 comes back once, followed by the new numbers 13 and 14. Had the second release been
    // accepted, 12 would come twice; had 40 been accepted, it could turn up here.
    EXPECT_EQ(device.CreateTextureID(), 12);
    EXPECT_EQ(device.CreateTextureID(), 13);
    EXPECT_EQ(device.CreateTextureID(), 14);
    device.FreeTextureID(12); // in use again, so this release is good
    // The count stays at the two earlier refusals, so this release was taken without a message.
    EXPECT_EQ(capture.Count("is not in use"), 2u);
    ResetTextureIDPool();
}

TEST(GfxTextureIDs, TheRuntimeStaticReleaseEmptiesThePool)
{
    ResetTextureIDPool();
    // The statics are initialized before any ID is taken, so that their release has the pool to
    // empty: 11 and 12 are handed out, and after the release numbering starts at 11 again.
    InitializeRuntimeStatics();
    EXPECT_EQ(AllocTextureID(), 11);
    EXPECT_EQ(AllocTextureID(), 12);
    ReleaseRuntimeStatics();
    EXPECT_EQ(AllocTextureID(), 11);
    ResetTextureIDPool();
}

TEST(GfxGlobalTextureMap, RegisterFindClear)
{
    LogCapture capture;
    GfxDeviceNull device;
    // Only the address of this variable matters; it stands for a native texture and its value is
    // never looked at.
    int native = 0;
    device.RegisterNativeTexture(2000, &native, 0);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(2000), &native);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(2001), nullptr);
    device.UnregisterNativeTexture(2000);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(2000), nullptr);
    // Registered only so that clearing the whole map has an entry to remove, as opposed to the
    // single removal above.
    device.RegisterNativeTexture(5, &native, 0);
    ClearGlobalTextureMap();
    EXPECT_EQ(GetGlobalTextureMap().GetResource(5), nullptr);
    device.RegisterNativeTexture(-1, &native, 0);
    // 1024 * 1024 is 1048576, which is already outside the table, as is -1. Both are refused with
    // a message, and looking up the large index gives null.
    device.RegisterNativeTexture(1024 * 1024, &native, 0);
    EXPECT_EQ(capture.Count("is outside the table"), 2u);
    EXPECT_EQ(GetGlobalTextureMap().GetResource(1024 * 1024), nullptr);
}

TEST(GfxDepthFormats, FirstRenderableCandidateElseTheThird)
{
    // Starts from default capabilities, where none of the candidates is renderable, so the third
    // one, 94, is returned as the fallback.
    GetGraphicsCaps() = GraphicsCaps();
    EXPECT_EQ(GetSupportedDepthFormat(DepthBufferKind::Depth16), 94);
    // Renderable formats are added from the back of the list: with 92 the answer becomes 92, and
    // with 90 as well it becomes 90, because the earlier candidate wins.
    GetGraphicsCaps().renderableFormats[92] = 1;
    EXPECT_EQ(GetSupportedDepthFormat(DepthBufferKind::Depth16), 92);
    GetGraphicsCaps().renderableFormats[90] = 1;
    EXPECT_EQ(GetSupportedDepthFormat(DepthBufferKind::Depth16), 90);
    // 90 is renderable at this point, yet the answer is 92: each kind has its own candidate list.
    EXPECT_EQ(GetSupportedDepthFormat(DepthBufferKind::Depth24), 92);
    EXPECT_EQ(GetSupportedDepthFormat(DepthBufferKind::None), 0);
    GetGraphicsCaps() = GraphicsCaps();
}
