// Metal render pipeline states and vertex declarations over the kit: blending per target and
// format, alpha to coverage, the three ways of describing vertex input, tessellation, the cache
// (a failed key stays nil) and the declarations' stream marks.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalPipelines.h"
#include "Runtime/GfxDevice/metal/MetalSurfaces.h"

#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"

namespace
{
// Two vertex attributes, float3 at 0 and float4 at 1, are what the vertex input tests map channels
// and formats onto. The frag function serves every key the fixture builds, so changing its name or
// signature affects all of its tests.
const char kShaders[] = "struct In { float3 pos [[attribute(0)]]; float4 col [[attribute(1)]]; };\n"
                        "vertex float4 vert(In in [[stage_in]]) { return float4(in.pos, 1); }\n"
                        "vertex float4 bare(uint id [[vertex_id]]) { return 0; }\n"
                        "fragment half4 frag(float4 p [[position]]) { return half4(1); }\n";
// cp and uv are expected in the control point buffer and patchScale in a per-patch buffer of its
// own. The offsets and strides asserted in the tessellation test follow from these three types, so
// the two have to change together.
const char kPatched[] = "struct P { float4 cp [[attribute(0)]]; float2 uv [[attribute(1)]]; float patchScale "
                        "[[attribute(2)]]; };\n"
                        "[[patch(triangle, 3)]] vertex float4 post(P in [[stage_in]]) { return in.cp; }\n";

// Each test gets a fresh device and fresh programs, so pipeline counts start at zero. The usual
// path is Pass for a format index, Key to wrap it with the programs, GetPipelineState on the key's
// vertex program, then Settings to read what was asked of the platform.
class MetalPipelines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartMetalDevice();
        ASSERT_NE(device, nullptr);
        vertex = Program(kGpuProgramTypeMetalVertex, "vert", kShaders);
        bare = Program(kGpuProgramTypeMetalVertex, "bare", kShaders);
        fragment = Program(kGpuProgramTypeMetalFragment, "frag", kShaders);
    }
    void TearDown() override
    {
        // The programs are released by hand because member destructors run only after TearDown,
        // when the device has already been stopped. The surfaces go next, since destroying them
        // needs the device.
        vertex.reset();
        bare.reset();
        fragment.reset();
        for (RenderSurfaceBase* s : surfaces)
            device->DestroyRenderSurface(s);
        StopMetalDevice(device);
    }
    static std::unique_ptr<GpuProgramMetal> Program(int type, const std::string& entry,
                                                    const std::string& source)
    {
        return MakeMetalProgram(type, entry, source);
    }
    // Opens a pass on `count` colour targets of a render-texture format and answers its format index.
    uint16_t Pass(int renderTextureFormat, int count = 1, int samples = 1)
    {
        RenderTargetSetup setup;
        for (int i = 0; i < count; ++i)
        {
            RenderSurfaceBase* s = device->CreateRenderColorSurface(
                1, 8, 8, samples, 1, 2, GetGraphicsFormatForRenderTextureFormat(renderTextureFormat, false),
                0);
            // Recorded here so that TearDown can destroy it; the render target setup only refers
            // to it.
            surfaces.push_back(s);
            setup.color[i] = s;
        }
        setup.colorCount = count;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
        // The format index describes the current pass, so the targets must be set and the pass
        // opened before it is read.
        device->MetalEnsurePass();
        return device->CurrentPassFormatIndex();
    }
    // A null v selects the fixture's vert program. The key holds plain pointers, so programs,
    // blend records and declarations must stay alive while it is used. What is not set here stays
    // zero: no blend state, no declaration, no patch input and vertex buffer base 0.
    metal::PipeKey Key(uint16_t formats, const GpuProgramMetal* v = nullptr)
    {
        metal::PipeKey key = metal::PipeKey::Zeroed();
        key.vertexProgram = v ? v : vertex.get();
        key.fragmentProgram = fragment.get();
        key.renderPassFormats = formats;
        return key;
    }
    // EXPECT_TRUE records a failure but does not return, so this is only for states that should
    // exist; tests of nil states check the state directly. Callers keep the returned reference
    // after the temporary handle is gone, relying on the program's cache to hold the pipeline.
    const mtl::RenderPipelineSettings& Settings(const mtl::RenderPipelineState& state)
    {
        EXPECT_TRUE(state);
        return *state.settings();
    }

    // Messages add up over a test, so a test that counts them from a certain point calls Clear
    // first.
    ConsoleCapture console;
    GfxDeviceMetal* device = nullptr;
    std::unique_ptr<GpuProgramMetal> vertex, bare, fragment;
    // The vector does not own the surfaces; they are given back through the device in TearDown.
    std::vector<RenderSurfaceBase*> surfaces;
};

TEST_F(MetalPipelines, BlendingPerTargetAndFormat)
{
    GfxBlendState maskOnly;
    // All eight records are filled alike, which is why the device's state reports rtSeparateBlend
    // as 0 below.
    for (int i = 0; i < 8; ++i)
    {
        maskOnly.srcBlend[i] = 1;
        maskOnly.destBlend[i] = 0;
        maskOnly.writeMask[i] = 0;
    }
    const DeviceBlendState* blend = device->CreateBlendState(maskOnly);
    EXPECT_EQ(blend->metal.rtSeparateBlend, 0);

    // A record differing from the opaque one only in its mask still enables blending.
    metal::PipeKey key = Key(Pass(7));
    key.blendState = &blend->metal;
    const mtl::PipelineColorAttachment& a = Settings(vertex->GetPipelineState(key)).colorAttachments[0];
    EXPECT_EQ(a.pixelFormat, mtl::PixelFormatRGBA8Unorm);
    EXPECT_TRUE(a.blendingEnabled);
    EXPECT_EQ(a.sourceRGBBlendFactor, 1u);
    EXPECT_EQ(a.destinationRGBBlendFactor, 0u);
    EXPECT_EQ(a.writeMask, 0u);

    // On an integer target: the message, no blending, the full mask.
    metal::PipeKey integer = Key(Pass(24));
    // The same blend record is reused, so only the target's format differs from the first case.
    // Its mask of 0 is not carried over: the integer target ends with 0xF.
    integer.blendState = &blend->metal;
    const mtl::PipelineColorAttachment& b = Settings(vertex->GetPipelineState(integer)).colorAttachments[0];
    EXPECT_FALSE(MetalIsBlendableFormat(b.pixelFormat));
    EXPECT_EQ(
        console.Count("Metal: Blending not supported for format " + std::to_string(b.pixelFormat) + "\n"),
        1u);
    EXPECT_FALSE(b.blendingEnabled);
    EXPECT_EQ(b.writeMask, 0xFu);

    // Record 0 for every target when the records are not separate.
    MetalBlendDesc shared;
    // Only record 0 is filled. Targets 1 and 2 can show these factors only if record 0 is applied
    // to them. The numbering changes on the way: 5 becomes Metal's 4, and 10 becomes 5.
    shared.rtBlend[0].srcBlend = 5;
    shared.rtBlend[0].destBlend = 10;
    metal::PipeKey three = Key(Pass(7, 3));
    three.blendState = &shared;
    const mtl::RenderPipelineSettings& s = Settings(vertex->GetPipelineState(three));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(s.colorAttachments[i].blendingEnabled) << i;
        EXPECT_EQ(s.colorAttachments[i].sourceRGBBlendFactor, 4u) << i;      // source alpha
        EXPECT_EQ(s.colorAttachments[i].destinationRGBBlendFactor, 5u) << i; // one minus source alpha
    }
    // The pass has three targets, so the fourth attachment keeps pixel format 0, Metal's invalid
    // format.
    EXPECT_EQ(s.colorAttachments[3].pixelFormat, 0u);
}

TEST_F(MetalPipelines, AlphaToCoverageNeedsSeveralSamples)
{
    MetalBlendDesc blend;
    blend.alphaToMask = 1;
    // Both keys use the same blend record and differ only in the pass. The sample count is never
    // set on the key itself; it reaches the pipeline through the pass format index.
    metal::PipeKey one = Key(Pass(7, 1, 1));
    one.blendState = &blend;
    EXPECT_FALSE(Settings(vertex->GetPipelineState(one)).alphaToCoverageEnabled);
    metal::PipeKey four = Key(Pass(7, 1, 4));
    four.blendState = &blend;
    const mtl::RenderPipelineSettings& s = Settings(vertex->GetPipelineState(four));
    EXPECT_EQ(s.sampleCount, 4u);
    EXPECT_TRUE(s.alphaToCoverageEnabled);
}

// The device's blend state carries the alpha channel's own factors and operation and alpha to
// coverage into the pipeline.
TEST_F(MetalPipelines, TheAlphaChannelBlendsWithItsOwnFactorsAndOperation)
{
    GfxBlendState desc;
    for (int i = 0; i < 8; ++i)
    {
        desc.srcBlend[i] = 5;       // SrcAlpha
        desc.destBlend[i] = 10;     // OneMinusSrcAlpha
        desc.srcBlendAlpha[i] = 1;  // One
        desc.destBlendAlpha[i] = 7; // DstAlpha
        desc.blendOpAlpha[i] = 2;   // reverse subtract
    }
    desc.alphaToMask = true;
    const DeviceBlendState* blend = device->CreateBlendState(desc);
    // This copy differs from desc only in its alpha fields, which are set to the colour values. If
    // the lookup ignored those fields, the device would answer with the first state again.
    GfxBlendState asColour = desc;
    for (int i = 0; i < 8; ++i)
    {
        asColour.srcBlendAlpha[i] = 5;
        asColour.destBlendAlpha[i] = 10;
        asColour.blendOpAlpha[i] = 0;
    }
    EXPECT_NE(device->CreateBlendState(asColour), blend); // the alpha fields are part of the key
    EXPECT_EQ(blend->metal.rtSeparateBlend, 0);
    EXPECT_EQ(blend->metal.alphaToMask, 1);
    // The record still holds the engine's numbers. Translation happens when the pipeline is built:
    // destination alpha is 7 here and 8 in the attachment below.
    const MetalBlendTarget& record = blend->metal.rtBlend[0];
    EXPECT_EQ(record.srcBlendAlpha, 1);
    EXPECT_EQ(record.destBlendAlpha, 7);
    EXPECT_EQ(record.blendOpAlpha, 2);

    // Four samples are needed here, because alpha to coverage stays off in a single-sampled pass.
    metal::PipeKey key = Key(Pass(7, 1, 4));
    key.blendState = &blend->metal;
    const mtl::RenderPipelineSettings& s = Settings(vertex->GetPipelineState(key));
    EXPECT_TRUE(s.alphaToCoverageEnabled);
    const mtl::PipelineColorAttachment& a = s.colorAttachments[0];
    EXPECT_TRUE(a.blendingEnabled);
    EXPECT_EQ(a.sourceRGBBlendFactor, 4u);      // source alpha
    EXPECT_EQ(a.destinationRGBBlendFactor, 5u); // one minus source alpha
    EXPECT_EQ(a.rgbBlendOperation, 0u);
    EXPECT_EQ(a.sourceAlphaBlendFactor, 1u);      // one
    EXPECT_EQ(a.destinationAlphaBlendFactor, 8u); // destination alpha
    EXPECT_EQ(a.alphaBlendOperation, 2u);         // reverse subtract
}

TEST_F(MetalPipelines, VertexInputFromTheDeclaration)
{
    // Each channel holds stream, offset, format and dimension, in that order. The three channels
    // cover the three stride cases: an ordinary stride, stride 0 and 0xFF.
    VertexChannelsInfo layout;
    layout.channels[0][0] = 0; // position: stream 0, offset 0, float, 3
    layout.channels[0][2] = 0;
    layout.channels[0][3] = 3;
    layout.channels[2][0] = 1; // colour: stream 1, offset 4, format 2, 4
    layout.channels[2][1] = 4;
    layout.channels[2][2] = 2;
    layout.channels[2][3] = 4;
    layout.channels[4][0] = 2; // a channel on stream 2 the key has no stride for
    layout.channels[4][2] = 0;
    layout.channels[4][3] = 2;
    const auto* declaration =
        static_cast<const VertexDeclarationMetal*>(device->GetVertexDeclaration(layout));
    ASSERT_NE(declaration, nullptr);
    // The key refers to a declaration by pointer, so equal layouts must give the same object for
    // equal keys to match.
    EXPECT_EQ(device->GetVertexDeclaration(layout), declaration);
    // slotIndices maps a channel to a shader attribute: channel 0 feeds attribute 0, channel 2
    // attribute 1 and channel 4 attribute 2. It lives on the program, not in the key, so it is set
    // before the pipeline is requested.
    vertex->slotIndices[0] = 0;
    vertex->slotIndices[2] = 1;
    vertex->slotIndices[4] = 2;
    metal::PipeKey key = Key(Pass(7));
    key.vertexDeclaration = declaration;
    // A stream's buffer index is this base plus the stream number: stream 0 lands in buffer 3,
    // stream 1 in 4 and stream 2 would be 5.
    key.vertexBufferBase = 3;
    key.streamStrides[0] = 12;
    key.streamStrides[1] = 0;
    key.streamStrides[2] = 0xFF;
    const mtl::VertexDescriptorSettings& d = Settings(vertex->GetPipelineState(key)).vertexDescriptor;
    ASSERT_TRUE(d.hasAttribute[0]);
    EXPECT_EQ(d.attributes[0].format, MetalVertexFormatForChannel(0, 3));
    EXPECT_EQ(d.attributes[0].bufferIndex, 3u);
    ASSERT_TRUE(d.hasAttribute[1]);
    EXPECT_EQ(d.attributes[1].format, MetalVertexFormatForChannel(2, 4));
    EXPECT_EQ(d.attributes[1].offset, 4u);
    EXPECT_EQ(d.attributes[1].bufferIndex, 4u);
    ASSERT_TRUE(d.hasLayout[3]);
    EXPECT_EQ(d.layouts[3].stride, 12u);
    // Step function 1 advances per vertex, while 0 is constant. Metal requires a step rate of 0
    // with the constant function.
    EXPECT_EQ(d.layouts[3].stepFunction, 1u);
    ASSERT_TRUE(d.hasLayout[4]); // stride 0: one 16-byte element for every vertex
    EXPECT_EQ(d.layouts[4].stride, 16u);
    EXPECT_EQ(d.layouts[4].stepFunction, 0u);
    EXPECT_EQ(d.layouts[4].stepRate, 0u);
    EXPECT_TRUE(d.hasAttribute[2]);
    EXPECT_FALSE(d.hasLayout[5]); // 0xFF: no layout although a channel names the stream
}

TEST_F(MetalPipelines, VertexInputWithoutDeclaration)
{
    const uint16_t formats = Pass(7);
    // With no declaration in the key, the input comes from the function's own attributes. They
    // share one constant 16-byte element in buffer 0, so every vertex reads the same values. Data
    // type 6 is float4, the type of col.
    const mtl::VertexDescriptorSettings& withAttributes =
        Settings(vertex->GetPipelineState(Key(formats))).vertexDescriptor;
    ASSERT_TRUE(withAttributes.hasLayout[0]);
    EXPECT_EQ(withAttributes.layouts[0].stride, 16u);
    EXPECT_EQ(withAttributes.layouts[0].stepFunction, 0u);
    EXPECT_EQ(withAttributes.attributes[1].format, MetalVertexFormatForDataType(6));
    // The attributes the kit finds belong to every vertex function of the library; a function of a
    // source without any gets no layout.
    auto lone = Program(kGpuProgramTypeMetalVertex, "bare",
                        "vertex float4 bare(uint id [[vertex_id]]) { return 0; }\n");
    const mtl::VertexDescriptorSettings& none =
        Settings(lone->GetPipelineState(Key(formats, lone.get()))).vertexDescriptor;
    for (bool has : none.hasLayout)
        EXPECT_FALSE(has);
}

TEST_F(MetalPipelines, PatchInputAndTessellation)
{
    MetalShaderBlobHeader header;
    // The header asks for 64, but the pipeline is expected to be limited to 16. Program takes no
    // header, so this test writes its blob itself.
    header.maxTessFactor = 64;
    header.tessWindingOrder = 1;
    const std::string blob = MetalWriteShaderBlob("post", kPatched, header);
    std::unique_ptr<GpuProgramMetal> post(CreateGpuProgramMetal(
        kGpuProgramTypeMetalVertex, reinterpret_cast<const uint8_t*>(blob.data()), blob.size()));
    metal::PipeKey key = Key(Pass(7), post.get());
    key.patchInput = 1;
    // Control points go to the base buffer, 2, and per-patch data to the next one, 3.
    key.vertexBufferBase = 2;
    const mtl::RenderPipelineSettings& s = Settings(post->GetPipelineState(key));
    EXPECT_EQ(s.maxTessellationFactor, 16u);
    EXPECT_EQ(s.tessellationOutputWindingOrder, 1u);
    const mtl::VertexDescriptorSettings& d = s.vertexDescriptor;
    // Control points: float4 at 0, float2 at 16; stride 24 (a multiple of 16 rounds it to 32).
    EXPECT_EQ(d.attributes[0].offset, 0u);
    EXPECT_EQ(d.attributes[1].offset, 16u);
    EXPECT_EQ(d.attributes[0].bufferIndex, 2u);
    EXPECT_EQ(d.attributes[2].bufferIndex, 3u);
    EXPECT_EQ(post->controlPointStride, d.layouts[2].stride);
    // Step function 4 advances per control point and 3 per patch. The per-patch stride of 4 is the
    // single float patchScale.
    EXPECT_EQ(d.layouts[2].stepFunction, 4u);
    EXPECT_EQ(d.layouts[3].stepFunction, 3u);
    EXPECT_EQ(post->patchDataStride, 4u);
}

TEST_F(MetalPipelines, KeysAreBuiltOnceAndFailuresStayNil)
{
    const uint16_t formats = Pass(7);
    const mtl::RenderPipelineState first = vertex->GetPipelineState(Key(formats));
    EXPECT_TRUE(first);
    EXPECT_EQ(vertex->GetPipelineState(Key(formats)), first);
    // Two requests with equal keys leave one entry, so the second was answered from the cache.
    EXPECT_EQ(vertex->PipelineStateCount(), 1u);

    // A fragment program without its function: the platform refuses, once, and the key stays nil.
    auto missing = Program(kGpuProgramTypeMetalFragment, "nothere", kShaders);
    // The two names differ so that the message shows which program it reports: the vertex
    // program's.
    missing->name = "Broken";
    vertex->name = "Vert";
    metal::PipeKey key = Key(formats);
    key.fragmentProgram = missing.get();
    console.Clear();
    EXPECT_FALSE(vertex->GetPipelineState(key));
    EXPECT_EQ(console.Count("Metal: Error creating pipeline state (Vert): pipeline: no fragment function"),
              1u);
    // The second request is nil again but adds no message, so the failure was remembered, not
    // retried. The failed key counts as an entry, which makes two with the good one.
    EXPECT_FALSE(vertex->GetPipelineState(key));
    EXPECT_EQ(console.Count("Metal: Error creating pipeline state"), 1u);
    EXPECT_EQ(vertex->PipelineStateCount(), 2u);
    // A missing program gives nil without a message.
    key.fragmentProgram = nullptr;
    // Called directly, past the program's cache, to test the creation step by itself.
    EXPECT_FALSE(CreateRenderPipelineState(key));
    EXPECT_EQ(console.Count("Metal: Error creating pipeline state"), 1u);
}

// No device is needed: the declaration is built straight from the channel table.
TEST(MetalVertexDeclaration, MarksTheStreamsItsChannelsUse)
{
    VertexChannelsInfo none;
    none.channels[3][0] = 1; // a stream without a dimension
    VertexDeclarationMetal empty(none);
    for (bool used : empty.streamUsed)
        EXPECT_FALSE(used);
    VertexChannelsInfo two;
    // Channels 0 and 5 share stream 2, so just that stream is marked.
    two.channels[0][0] = 2;
    two.channels[0][3] = 3;
    two.channels[5][0] = 2;
    two.channels[5][3] = 2;
    VertexDeclarationMetal stream2(two);
    EXPECT_FALSE(stream2.streamUsed[0]);
    EXPECT_FALSE(stream2.streamUsed[1]);
    EXPECT_TRUE(stream2.streamUsed[2]);
    EXPECT_FALSE(stream2.streamUsed[3]);
    // The channel table must be kept byte for byte.
    EXPECT_EQ(std::memcmp(&stream2.channels, &two, sizeof(two)), 0);
}
} // namespace
