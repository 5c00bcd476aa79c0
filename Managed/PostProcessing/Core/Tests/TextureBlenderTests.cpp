// The texture blender and the texture parameter on the null device. The blender: targets by exact match
// (reused the next frame, destroyed after a frame that did not ask for them, all destroyed by ReleaseAll),
// the early returns (one texture twice, a ratio below 0.00001), the 2D blends recorded as the sheet's pass 0
// or 1 into a target of the right size and format with the block's values, and the 3D blends as dispatches of
// the kernel by name over ceil(size / 8) or ceil(size / 4) groups with the parameters they read.
// The texture parameter: both ends missing give null, both present the texture blend, one missing
// the blend towards its fallback colour (at 1 - t when `from` is missing) or with the neutral strip
// of the present texture's height, and None the generic step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Core/TextureBlender.h"
#include "Managed/PostProcessing/Core/TextureParameters.h"
#include "Managed/PostProcessing/Utilities/BlendProgramNames.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::TextureBlender;

// Each test starts inside an open blender frame: SetUp passes m_Context to BeginFrame, so blends
// record into m_Buffer and a test reads them back with Recorded. The blender is one shared
// instance, so the targets it holds would pass from one test to the next if TearDown did not
// release them.
class TextureBlenderTest : public PostContextTest
{
protected:
    // Puts the blend shader and the two kernels into m_Resources, then opens the frame, so that
    // both are in place before a test asks for a blend.
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before m_Resources is used. m_Blender then stays null.
        if (HasFatalFailure())
            return;
        m_Resources->computeShaders = Vantorel::Post::ComputeShaderRefs::New();
        m_Resources->shaders->textureBlender = NewShader(Vantorel::Post::kTextureBlendShaderName);
        m_Resources->computeShaders->texture3dBlend = NewBlendKernels();
        m_Blender = TextureBlender::get_instance();
        m_Blender->BeginFrame(m_Context);
    }
    void TearDown() override
    {
        // googletest runs TearDown even after a failed SetUp, hence the null check. The targets
        // are released first, while what the base class set up still exists.
        if (m_Blender != nullptr)
            m_Blender->ReleaseAll();
        PostContextTest::TearDown();
    }

    // The two blend kernels on the null device, found by their names.
    RA::ComputeShader* NewBlendKernels()
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        // The order of the names fixes the kernel indices that the volume test expects: the
        // texture kernel is 0 and the colour kernel is 1.
        for (const char* name : {Vantorel::Post::kBlend3DTextureKernel, Vantorel::Post::kBlend3DColorKernel})
        {
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString(name);
            kernel.code.resize(4, uint8_t(1));
            // Both kernels get the same group size, yet the expected counts for a side of 32 are 4
            // for one and 8 for the other, so those counts do not follow from this field.
            kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = kernel.threadGroupSize[2] = 8;
            variant.kernels.push_back(std::move(kernel));
        }
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        // Registered straight after creation, by instance ID, so that the cleanup does not depend
        // on the steps below.
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName(Vantorel::Post::kBlend3DShaderName);
        shader->variants.push_back(std::move(variant));
        // Runs after the name and the variant are filled in, so that waking the shader finds them
        // there.
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    // ObjectNew only allocates the managed object; the construct call must follow before the
    // texture is used.
    RA::Texture2D* NewTexture(std::int32_t width, std::int32_t height, std::int32_t format = 4)
    {
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, format, false);
        Track(texture);
        return texture;
    }
    // A cube: the same side on all three axes, so one number gives the expected group count for
    // each axis.
    RA::Texture3D* NewVolume(std::int32_t side)
    {
        auto* texture = static_cast<RA::Texture3D*>(scripting::ObjectNew(RA::Texture3D::ManagedClass()));
        texture->ConstructWithTextureFormat(side, side, side, 4, false);
        Track(texture);
        return texture;
    }
    // A managed reference stays non-null after its object is destroyed, so a pointer comparison
    // would not notice. The implicit bool conversion asks whether the object still exists.
    static bool Alive(RA::Object* object) { return RA::Object::op_Implicit(object); }
    // Deferred destroys happen at the next frame.
    void DestroysRun() { RunFrames(1); }

    // One recorded stretch of the command buffer. `lines` has one entry per command in stream
    // order; the other lists grow only with their own kind of command, so their indices do not
    // match those of `lines`.
    struct Recording
    {
        std::vector<std::string> lines;
        std::vector<std::int32_t> targets;  // the set-targets' texture instance IDs
        std::vector<std::int32_t> textures; // the global textures' instance IDs
        std::vector<std::vector<float>> values;
    };
    // The buffer's commands, the buffer then cleared.
    Recording Recorded()
    {
        // m_Ptr of the managed buffer holds the native command buffer, whose stream and side
        // tables are read directly here.
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        Recording out;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        // Next moves to the following record and fills in its kind, its address and its payload
        // size; the loop ends with the stream or at a null record.
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    out.lines.push_back("global texture " + std::to_string(r.nameID));
                    // The record holds an index into the buffer's texture table. A negative index
                    // has no entry there and is written as 0, so the list still gets one item per
                    // command.
                    out.textures.push_back(r.textureIndex >= 0 ? native.GetTextures()[r.textureIndex] : 0);
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    out.lines.push_back("target load " + std::to_string(r.colorLoadAction));
                    // Targets follow the same rule as textures: an index into the buffer's own
                    // table, with 0 noted for a negative one.
                    out.targets.push_back(r.targetIndex >= 0 ? native.GetTargets()[r.targetIndex] : 0);
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // The material's instance ID is looked up in the buffer's table, so a test can
                    // compare the line with the ID of the sheet's material. The pass goes last
                    // because LastBlend reads it from the end of the line.
                    out.lines.push_back("draw material " +
                                        std::to_string(native.GetMaterials()[r.materialIndex]) + " pass " +
                                        std::to_string(r.shaderPass));
                    break;
                }
                case RenderCommandType::kSetComputeValueParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeValueParam>(record);
                    out.lines.push_back("compute value " + std::to_string(r.nameID) + " of " +
                                        std::to_string(r.computeShaderInstanceID));
                    // The values lie directly behind the fixed record. With 4-byte floats, a
                    // byteCount of 16 gives four of them, which are copied out because the buffer
                    // is cleared below.
                    std::vector<float> floats(std::size_t(r.byteCount) / sizeof(float));
                    std::memcpy(floats.data(), record + sizeof(r), floats.size() * sizeof(float));
                    out.values.push_back(floats);
                    break;
                }
                case RenderCommandType::kSetComputeTextureParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeTextureParam>(record);
                    out.lines.push_back("compute texture kernel " + std::to_string(r.kernelIndex) + " " +
                                        std::to_string(r.nameID) +
                                        " := " + std::to_string(r.textureInstanceID));
                    break;
                }
                case RenderCommandType::kDispatchCompute:
                {
                    const auto r = RecordOf<RenderCommandDispatchCompute>(record);
                    out.lines.push_back("dispatch kernel " + std::to_string(r.kernelIndex) + " groups " +
                                        std::to_string(r.threadGroupsX) + " " +
                                        std::to_string(r.threadGroupsY) + " " +
                                        std::to_string(r.threadGroupsZ));
                    break;
                }
                // A command of another kind still leaves a line, so an unexpected one breaks the
                // exact comparisons and the checks for an empty recording.
                default:
                    out.lines.push_back("kind " + std::to_string(kind));
            }
        }
        // Clearing makes the next call return only what was recorded after this one. `out` owns
        // copies, so it stays valid.
        m_Buffer->Clear();
        return out;
    }
    static std::string Id(RA::Object* object) { return std::to_string(object->GetInstanceID()); }
    // Property names appear in the recorded lines as their numeric IDs; this gives the same form
    // for the expected text.
    static std::string Name(const char* name) { return std::to_string(FastPropertyNameFromString(name)); }

    TextureBlender* m_Blender = nullptr;
};

// SetUp has already begun the frame, so the fields compared here are the ones BeginFrame took from
// m_Context.
TEST_F(TextureBlenderTest, OneInstanceWhoseFrameComesFromTheContext)
{
    EXPECT_EQ(TextureBlender::get_instance(), m_Blender);
    EXPECT_EQ(m_Blender->command, m_Buffer);
    EXPECT_EQ(m_Blender->sheets, m_Cache);
    EXPECT_EQ(m_Blender->resources, m_Resources);
    scripting::Exception* raised = Raised([&] { m_Blender->BeginFrame(nullptr); });
    ASSERT_NE(raised, nullptr);
    // The class is compared exactly, so an exception of a derived or more general class would fail
    // the test.
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::ArgumentNullException::ManagedClass());
}

// Covers how the request maps to the made texture, including when it becomes a volume: either a
// depth above 1 or the force flag is enough.
TEST_F(TextureBlenderTest, AcquireMakesTheTargetItWasAskedFor)
{
    struct Case
    {
        std::int32_t format, width, height, depth;
        bool randomWrite, force3D;
        std::int32_t dimension;
    };
    // The last number is the expected dimension. The first row has depth 1 and no force flag and
    // stays at 2; the last row also has depth 1, but the flag makes it 3.
    const Case cases[] = {{0, 64, 32, 1, false, false, 2},
                          {2, 16, 16, 16, true, true, 3},
                          {2, 8, 8, 4, false, false, 3}, // deeper than 1: 3D without being forced
                          {2, 8, 8, 1, true, true, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                     std::to_string(c.depth));
        RA::RenderTexture* made =
            m_Blender->Acquire(c.format, c.width, c.height, c.depth, c.randomWrite, c.force3D);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_format(), c.format);
        EXPECT_EQ(made->get_width(), c.width);
        EXPECT_EQ(made->get_height(), c.height);
        EXPECT_EQ(made->get_volumeDepth(), c.depth);
        EXPECT_EQ(made->get_enableRandomWrite(), c.randomWrite);
        EXPECT_EQ(made->get_dimension(), c.dimension);
        // The filter, wrap and aniso settings are the same for every row: they do not depend on
        // the request.
        EXPECT_EQ(made->get_filterMode(), 1);
        EXPECT_EQ(made->get_wrapMode(), 1);
        EXPECT_EQ(made->get_anisoLevel(), 0);
        EXPECT_TRUE(made->IsCreated());
        // A new target is appended to inUse, so the latest one is the last item.
        EXPECT_EQ(m_Blender->inUse->GetItem(m_Blender->inUse->GetCount() - 1), made);
    }
}

// Follows targets through the two lists: Acquire puts them in inUse, EndFrame moves them to
// recycled, and the next EndFrame destroys those that were not asked for in between.
TEST_F(TextureBlenderTest, TargetsAreReusedByExactMatchTheNextFrameAndDestroyedAfterAFrameWithout)
{
    RA::RenderTexture* kept = m_Blender->Acquire(0, 32, 32, 1, false, false);
    m_Blender->EndFrame();
    EXPECT_EQ(m_Blender->inUse->GetCount(), 0);
    ASSERT_EQ(m_Blender->recycled->GetCount(), 1);

    // Any one difference makes a new target and leaves the recycled one alone.
    struct Case
    {
        const char* what;
        std::int32_t format, width, height, depth;
        bool randomWrite, force3D;
    };
    // `kept` was made with 0, 32, 32, 1, false, false. Each row changes exactly one of these
    // arguments, so a match that ignored one of them would return `kept`.
    const Case misses[] = {{"format", 2, 32, 32, 1, false, false},      {"width", 0, 16, 32, 1, false, false},
                           {"height", 0, 32, 16, 1, false, false},      {"depth", 0, 32, 32, 2, false, false},
                           {"random write", 0, 32, 32, 1, true, false}, {"3D", 0, 32, 32, 1, false, true}};
    for (const Case& c : misses)
    {
        SCOPED_TRACE(c.what);
        RA::RenderTexture* other =
            m_Blender->Acquire(c.format, c.width, c.height, c.depth, c.randomWrite, c.force3D);
        EXPECT_NE(other, kept);
        // A miss must not use up or drop the recycled target, or the exact request after the loop
        // could not find it.
        EXPECT_EQ(m_Blender->recycled->GetCount(), 1);
    }
    // The exact request takes `kept` out of recycled and puts it back in inUse, so it cannot be
    // handed out twice in one frame.
    EXPECT_EQ(m_Blender->Acquire(0, 32, 32, 1, false, false), kept);
    EXPECT_EQ(m_Blender->recycled->GetCount(), 0);
    const std::int32_t used = m_Blender->inUse->GetCount();
    // Six misses plus the reused target make 7.
    EXPECT_EQ(used, static_cast<std::int32_t>(std::size(misses)) + 1);

    // This frame's targets all survive one frame without use, then go.
    m_Blender->EndFrame();
    EXPECT_EQ(m_Blender->recycled->GetCount(), used);
    // No Acquire came between the two EndFrame calls, so none of the 7 was taken back and the list
    // ends up empty.
    m_Blender->EndFrame();
    EXPECT_EQ(m_Blender->recycled->GetCount(), 0);
    // Leaving the list is not yet the end of the object: the destroy is deferred, so a frame has
    // to run before Alive can report false.
    DestroysRun();
    EXPECT_FALSE(Alive(kept));
}

TEST_F(TextureBlenderTest, ReleaseAllDestroysBothFramesTargets)
{
    RA::RenderTexture* older = m_Blender->Acquire(0, 8, 8, 1, false, false);
    m_Blender->EndFrame();
    // The size differs from the 8 x 8 target on purpose. An equal request would take `older` back,
    // and only one of the two lists would hold a target when ReleaseAll runs.
    RA::RenderTexture* newer = m_Blender->Acquire(0, 4, 4, 1, false, false);
    m_Blender->ReleaseAll();
    EXPECT_EQ(m_Blender->inUse->GetCount(), 0);
    EXPECT_EQ(m_Blender->recycled->GetCount(), 0);
    DestroysRun();
    EXPECT_FALSE(Alive(older));
    EXPECT_FALSE(Alive(newer));
    // A destroyed recycled target is never handed out again.
    RA::RenderTexture* kept = m_Blender->Acquire(0, 8, 8, 1, false, false);
    m_Blender->EndFrame();
    // Destroyed behind the blender's back: recycled still holds the reference, and the next
    // request matches it in every argument.
    RA::Object::DestroyImmediate(kept);
    RA::RenderTexture* fresh = m_Blender->Acquire(0, 8, 8, 1, false, false);
    // Checks for a live object, not for a different pointer, since a usable target is what the
    // caller needs.
    EXPECT_TRUE(Alive(fresh));
}

// These calls must hand back the source itself, acquire no target and record no command.
TEST_F(TextureBlenderTest, IdenticalInputsAndNearZeroRatiosReturnTheSourceWithoutWork)
{
    RA::Texture2D* from = NewTexture(8, 8);
    EXPECT_EQ(m_Blender->Blend(from, from, 0.5f), from);
    // Two nulls count as the same texture, so the call returns before it reads a size. With only
    // `to` null the blend raises instead, as the 2D test shows.
    EXPECT_EQ(m_Blender->Blend(nullptr, nullptr, 0.5f), nullptr);
    EXPECT_EQ(m_Blender->BlendToColor(from, RA::Color{1, 0, 0, 1}, 0.000001f), from);
    // The ratio is only compared with the lower bound, so a negative one also returns the source.
    EXPECT_EQ(m_Blender->BlendToColor(from, RA::Color{1, 0, 0, 1}, -1.0f), from);
    EXPECT_EQ(m_Blender->inUse->GetCount(), 0);
    EXPECT_TRUE(Recorded().lines.empty());
    // The bound is compared in double precision: the float nearest 0.00001 lies just below it.
    EXPECT_EQ(m_Blender->BlendToColor(from, RA::Color{1, 0, 0, 1}, 0.00001f), from);
    // In single precision the two sides would be equal, the ratio would not count as below the
    // bound, and a blend would have been recorded.
    EXPECT_TRUE(Recorded().lines.empty());
    // The next float up is about 0.0000100000007, which is above the bound, so this call does
    // blend and returns a target.
    EXPECT_NE(m_Blender->BlendToColor(from, RA::Color{1, 0, 0, 1}, std::nextafter(0.00001f, 1.0f)), from);
}

// The source travels as a global texture in the command buffer, while the blend's other inputs are
// set on the sheet's property block. The test therefore has to check both places.
TEST_F(TextureBlenderTest, TwoDimensionalBlendsDrawTheSheetsPassIntoATargetOfTheirSize)
{
    using Vantorel::Post::ShaderPropertyIds;
    RA::Texture2D* from = NewTexture(64, 32, 4);
    // Both sides differ from those of `from`, so the target's size shows which input it was taken
    // from.
    RA::Texture2D* to = NewTexture(16, 8, 5);
    // The blender looks its sheet up in this same cache, so this is the very sheet whose block its
    // blends write to.
    Vantorel::Post::EffectSheet* sheet = m_Cache->GetSheetOf(m_Resources->shaders->textureBlender);
    const std::string mainTex = std::to_string(ShaderPropertyIds::Ids()->mainTextureId);
    const std::string draw = "draw material " + Id(sheet->get_sheetMaterial());

    // Texture to texture: `to`'s size and format, pass 0, the target texture and the amount.
    auto* target = static_cast<RA::RenderTexture*>(m_Blender->Blend(from, to, 0.25f));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_width(), 16);
    EXPECT_EQ(target->get_height(), 8);
    EXPECT_EQ(target->get_format(),
              static_cast<std::int32_t>(Vantorel::Post::TextureFormatSupport::RenderFormatFor(to)));
    Recording first = Recorded();
    // The exact list also fixes the order: the source is bound, then the target is set, then the
    // draw is recorded.
    EXPECT_EQ(first.lines,
              (std::vector<std::string>{"global texture " + mainTex, "target load 2", draw + " pass 0"}));
    EXPECT_EQ(first.textures, (std::vector<std::int32_t>{from->GetInstanceID()}));
    EXPECT_EQ(first.targets, (std::vector<std::int32_t>{target->GetInstanceID()}));
    // Fetched once and read again after the second blend, because both blends write to the same
    // block. It holds only the latest values, so each blend must be checked before the next one.
    auto* block = static_cast<ShaderPropertySheet*>(sheet->get_propertyBlock()->m_Ptr);
    const std::int32_t amountId = ShaderPropertyIds::Ids()->blendAmountId;
    // Find gives a negative index for a property that was not set, so this must hold before the
    // index is used.
    ASSERT_GE(block->Find(amountId, ShaderPropertyKind::Float), 0);
    EXPECT_EQ(block->GetFloat(block->Find(amountId, ShaderPropertyKind::Float)), 0.25f);
    const ShaderPropertyTexture* bound = block->GetTexture(ShaderPropertyIds::Ids()->blendTargetTextureId);
    ASSERT_NE(bound, nullptr);
    // The block stores the native texture ID, not the managed instance ID, so `to` is first turned
    // into its native texture.
    EXPECT_EQ(bound->textureID,
              static_cast<::Texture*>(NativePtrFromManagedObject(static_cast<scripting::Object*>(to)))
                  ->GetTextureID());

    // Texture to colour: `from`'s size and format, pass 1, the colour and the amount.
    auto* toColor =
        static_cast<RA::RenderTexture*>(m_Blender->BlendToColor(from, RA::Color{0.5f, 0.25f, 1, 1}, 0.75f));
    ASSERT_NE(toColor, nullptr);
    EXPECT_EQ(toColor->get_width(), 64);
    EXPECT_EQ(toColor->get_height(), 32);
    EXPECT_EQ(toColor->get_format(),
              static_cast<std::int32_t>(Vantorel::Post::TextureFormatSupport::RenderFormatFor(from)));
    Recording second = Recorded();
    EXPECT_EQ(second.lines,
              (std::vector<std::string>{"global texture " + mainTex, "target load 2", draw + " pass 1"}));
    EXPECT_EQ(second.targets, (std::vector<std::int32_t>{toColor->GetInstanceID()}));
    // The second amount has replaced the 0.25 of the first blend in the same property.
    EXPECT_EQ(block->GetFloat(block->Find(amountId, ShaderPropertyKind::Float)), 0.75f);
    const int colorIndex =
        block->Find(ShaderPropertyIds::Ids()->blendTargetColorId, ShaderPropertyKind::Vector);
    ASSERT_GE(colorIndex, 0);
    float color[4] = {};
    block->GetVector(colorIndex, color);
    // The first three components differ from one another, so swapped channels would be noticed.
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_EQ(color[1], 0.25f);
    EXPECT_EQ(color[2], 1.0f);

    // The texture form reads `to`'s size.
    scripting::Exception* raised = Raised([&] { m_Blender->Blend(from, nullptr, 0.5f); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
}

// A volume blend sets no render target and draws nothing: it records the kernel's parameters, its
// textures and one dispatch.
TEST_F(TextureBlenderTest, VolumeBlendsDispatchTheirKernelOverTheirGroups)
{
    RA::Texture3D* from = NewVolume(32);
    RA::Texture3D* to = NewVolume(32);
    RA::ComputeShader* compute = m_Resources->computeShaders->texture3dBlend;
    const std::string of = " of " + Id(compute);

    auto* target = static_cast<RA::RenderTexture*>(m_Blender->Blend(from, to, 0.5f));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_dimension(), 3);
    EXPECT_EQ(target->get_volumeDepth(), 32);
    EXPECT_EQ(target->get_format(), 2);
    // A compute kernel writes its output through random access, which the target must allow.
    EXPECT_TRUE(target->get_enableRandomWrite());
    Recording textures = Recorded();
    // A side of 32 in groups of 8 gives 4 per axis. The parameters come first and the dispatch
    // last, since it uses what was set before it.
    EXPECT_EQ(textures.lines,
              (std::vector<std::string>{
                  "compute value " + Name(Vantorel::Post::kBlend3DParams) + of,
                  "compute texture kernel 0 " + Name(Vantorel::Post::kBlend3DOutput) + " := " + Id(target),
                  "compute texture kernel 0 " + Name(Vantorel::Post::kBlend3DFrom) + " := " + Id(from),
                  "compute texture kernel 0 " + Name(Vantorel::Post::kBlend3DTo) + " := " + Id(to),
                  "dispatch kernel 0 groups 4 4 4"}));
    // One vector carries the three sides and the blend ratio.
    EXPECT_EQ(textures.values, (std::vector<std::vector<float>>{{32, 32, 32, 0.5f}}));

    auto* toColor = static_cast<RA::RenderTexture*>(
        m_Blender->BlendToColor(from, RA::Color{0.25f, 0.5f, 0.75f, 1}, 0.125f));
    ASSERT_NE(toColor, nullptr);
    // The first target is still in use in this frame, so an equal request must get another texture
    // instead of overwriting the first result.
    EXPECT_NE(toColor, target);
    Recording colour = Recorded();
    // The colour takes the place of the second texture, so there is one more value and one texture
    // fewer. Groups of 4 over a side of 32 give 8 per axis.
    EXPECT_EQ(colour.lines,
              (std::vector<std::string>{
                  "compute value " + Name(Vantorel::Post::kBlend3DParams) + of,
                  "compute value " + Name(Vantorel::Post::kBlend3DColorParam) + of,
                  "compute texture kernel 1 " + Name(Vantorel::Post::kBlend3DOutput) + " := " + Id(toColor),
                  "compute texture kernel 1 " + Name(Vantorel::Post::kBlend3DFrom) + " := " + Id(from),
                  "dispatch kernel 1 groups 8 8 8"}));
    EXPECT_EQ(colour.values,
              (std::vector<std::vector<float>>{{32, 32, 32, 0.125f}, {0.25f, 0.5f, 0.75f, 1}}));

    // Group counts round up: a 20-texel side needs 3 groups of 8 and 5 of 4; a render texture of
    // volume depth 2 or more is a volume too.
    RA::RenderTexture* volume = m_Blender->Acquire(2, 20, 12, 6, true, true);
    m_Blender->BlendToColor(volume, RA::Color{0, 0, 0, 1}, 1.0f);
    // The volume is 20 x 12 x 6, but all three axes get the count of the side of 20: ceil(20 / 4)
    // = 5. Counting each axis by itself would give 5 3 2.
    EXPECT_EQ(Recorded().lines.back(), "dispatch kernel 1 groups 5 5 5");
    m_Blender->Blend(volume, to, 1.0f);
    // ceil(20 / 8) = 3. The side of `to` is 32 and would give 4, so the count comes from `from`.
    EXPECT_EQ(Recorded().lines.back(), "dispatch kernel 0 groups 3 3 3");
    // A depth of 1 is not a volume, and neither is a 2D texture or null; all three give 0.
    EXPECT_EQ(TextureBlender::VolumeDepthOf(m_Blender->Acquire(2, 4, 4, 1, false, false)), 0);
    EXPECT_EQ(TextureBlender::VolumeDepthOf(NewTexture(4, 4)), 0);
    EXPECT_EQ(TextureBlender::VolumeDepthOf(nullptr), 0);
}

// Builds on the blender's fixture because interpolating a texture parameter ends in the same
// shared blender, whose commands land in m_Buffer and can be read with Recorded.
class TextureParamTest : public TextureBlenderTest
{
protected:
    // The one blend the interpolation recorded: its pass, amount and colour.
    struct Blend
    {
        // Stays at -1 when nothing was recorded, which no real pass number equals.
        std::int32_t pass = -1;
        float amount = 0.0f;
        float color[4] = {};
    };
    // Takes the pass from the recorded draw and the amount and colour from the sheet's block. The
    // block keeps older values, so the colour means something only after a blend of pass 1. The
    // call also empties the buffer.
    Blend LastBlend()
    {
        using Vantorel::Post::ShaderPropertyIds;
        Blend out;
        const Recording recording = Recorded();
        if (recording.lines.empty())
            return out;
        const std::string& draw = recording.lines.back();
        // In "draw material 12 pass 1" the text after the last space is "1". A dispatch line also
        // ends in a number and would parse too, so this helper is for 2D blends only.
        out.pass = std::stoi(draw.substr(draw.rfind(' ') + 1));
        auto* block = static_cast<ShaderPropertySheet*>(
            m_Cache->GetSheetOf(m_Resources->shaders->textureBlender)->get_propertyBlock()->m_Ptr);
        const int amount = block->Find(ShaderPropertyIds::Ids()->blendAmountId, ShaderPropertyKind::Float);
        if (amount >= 0)
            out.amount = block->GetFloat(amount);
        const int color =
            block->Find(ShaderPropertyIds::Ids()->blendTargetColorId, ShaderPropertyKind::Vector);
        if (color >= 0)
            block->GetVector(color, out.color);
        return out;
    }
};

// Checks both ways to a new parameter: New with its arguments, and a bare object on which
// ConstructTexture has to set the defaults itself.
TEST_F(TextureParamTest, ANewParameterFallsBackToBlack)
{
    Vantorel::Post::TextureParam* made =
        Vantorel::Post::TextureParam::New(nullptr, Vantorel::Post::TextureFallback::Black);
    auto* constructed = static_cast<Vantorel::Post::TextureParam*>(
        scripting::ObjectNew(Vantorel::Post::TextureParam::ManagedClass()));
    constructed->ConstructTexture();
    EXPECT_EQ(constructed->defaultState, Vantorel::Post::TextureFallback::Black);
    EXPECT_EQ(constructed->value, nullptr);
    EXPECT_FALSE(constructed->overridden);
    EXPECT_EQ(made->defaultState, Vantorel::Post::TextureFallback::Black);
}

TEST_F(TextureParamTest, BothEndsMissingGiveNullWhateverTheFallback)
{
    using Vantorel::Post::TextureFallback;
    RA::Texture2D* gone = NewTexture(4, 4);
    // `gone` is now a non-null reference to a destroyed texture, which must count as missing just
    // as null does.
    RA::Object::DestroyImmediate(gone);
    for (TextureFallback fallback : {TextureFallback::None, TextureFallback::Black, TextureFallback::White,
                                     TextureFallback::Transparent, TextureFallback::NeutralStrip})
    {
        SCOPED_TRACE(static_cast<int>(fallback));
        // The parameter starts with a live texture, so a null afterwards proves that the value was
        // written and not merely left alone.
        Vantorel::Post::TextureParam* param = Vantorel::Post::TextureParam::New(NewTexture(2, 2), fallback);
        param->InterpTexture(nullptr, gone, 0.5f);
        EXPECT_EQ(param->value, nullptr);
    }
    EXPECT_TRUE(Recorded().lines.empty());
}

TEST_F(TextureParamTest, OneEndMissingBlendsTowardsTheFallbackColour)
{
    using Vantorel::Post::TextureFallback;
    RA::Texture2D* present = NewTexture(16, 8);
    struct Case
    {
        TextureFallback fallback;
        bool fromMissing;
        float t;
        float amount;
        float color[4];
    };
    // With `from` missing the blend starts at `to` and runs towards the colour, so t is turned
    // round: 0.25 gives 0.75 and 0.125 gives 0.875. With `to` missing t is used as it is. These
    // fractions are exact in binary, so exact comparison works.
    const Case cases[] = {{TextureFallback::White, true, 0.25f, 0.75f, {1, 1, 1, 1}},
                          {TextureFallback::White, false, 0.25f, 0.25f, {1, 1, 1, 1}},
                          {TextureFallback::Black, false, 0.5f, 0.5f, {0, 0, 0, 1}},
                          {TextureFallback::Transparent, true, 0.125f, 0.875f, {0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fallback)) +
                     (c.fromMissing ? " from missing" : " to missing"));
        Vantorel::Post::TextureParam* param = Vantorel::Post::TextureParam::New(nullptr, c.fallback);
        if (c.fromMissing)
            param->InterpTexture(nullptr, present, c.t);
        else
            param->InterpTexture(present, nullptr, c.t);
        auto* blended = static_cast<RA::RenderTexture*>(param->value);
        ASSERT_NE(blended, nullptr);
        // The size is that of the present texture, whichever end it is.
        EXPECT_EQ(blended->get_width(), 16);
        EXPECT_EQ(blended->get_height(), 8);
        const Blend blend = LastBlend();
        EXPECT_EQ(blend.pass, 1);
        EXPECT_EQ(blend.amount, c.amount);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(blend.color[i], c.color[i]) << i;
    }
    // A missing `from` at t = 1 is `to` itself (ratio 0): no work.
    Vantorel::Post::TextureParam* param = Vantorel::Post::TextureParam::New(nullptr, TextureFallback::White);
    param->InterpTexture(nullptr, present, 1.0f);
    // 1 - 1 = 0 lies below the blender's lower bound, so the source comes back untouched.
    EXPECT_EQ(param->value, present);
    EXPECT_TRUE(Recorded().lines.empty());
}

TEST_F(TextureParamTest, BothPresentBlendTheTexturesAndNoneSteps)
{
    using Vantorel::Post::TextureFallback;
    RA::Texture2D* from = NewTexture(16, 8);
    RA::Texture2D* to = NewTexture(32, 4);
    Vantorel::Post::TextureParam* param = Vantorel::Post::TextureParam::New(nullptr, TextureFallback::None);
    // Through the untyped form every parameter is blended by.
    Vantorel::Post::TextureParam* a = Vantorel::Post::TextureParam::New(from, TextureFallback::None);
    Vantorel::Post::TextureParam* b = Vantorel::Post::TextureParam::New(to, TextureFallback::None);
    // Interp takes the textures out of the two parameters; the calls further down pass them to
    // InterpTexture directly.
    param->Interp(a, b, 0.25f);
    auto* blended = static_cast<RA::RenderTexture*>(param->value);
    ASSERT_NE(blended, nullptr);
    EXPECT_EQ(blended->get_width(), 32);
    EXPECT_EQ(blended->get_height(), 4);
    const Blend blend = LastBlend();
    // Pass 0 although the fallback is None: the fallback counts only when an end is missing.
    EXPECT_EQ(blend.pass, 0);
    EXPECT_EQ(blend.amount, 0.25f);

    // None with one end missing: the step, `from` at t = 0 and `to` above it.
    param->InterpTexture(nullptr, to, 0.0f);
    // At t = 0 the step picks `from`, which is null, so the blended texture from above is
    // replaced.
    EXPECT_EQ(param->value, nullptr);
    param->InterpTexture(nullptr, to, 0.5f);
    EXPECT_EQ(param->value, to);
    param->InterpTexture(from, nullptr, 0.5f);
    // Above 0 the step picks `to` even when that is the missing end, so a present `from` is
    // dropped.
    EXPECT_EQ(param->value, nullptr);
    EXPECT_TRUE(Recorded().lines.empty());

    // An end that is not a texture is refused.
    scripting::Exception* raised = Raised(
        [&] {
            // A parameter object is passed where a texture belongs, which the cast to a texture
            // rejects.
            param->InterpTexture(Vantorel::Post::TextureParam::New(nullptr, TextureFallback::None), to, 0.5f);
        });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::InvalidCastException::ManagedClass());
}

TEST_F(TextureParamTest, TheNeutralStripStandsInWhenTheSizesAgree)
{
    using Vantorel::Post::TextureFallback;
    Vantorel::Post::TextureParam* param =
        Vantorel::Post::TextureParam::New(nullptr, TextureFallback::NeutralStrip);
    // A 1024 x 32 texture blends with the strip of size 32, which takes the missing end's place.
    RA::Texture2D* lookup = NewTexture(1024, 32);
    // Its ID is compared below, so this call and the parameter's own lookup must return the same
    // object for size 32.
    RA::Texture2D* strip = Vantorel::Post::EffectUtils::GetNeutralStrip(32);
    param->InterpTexture(nullptr, lookup, 0.5f);
    ASSERT_NE(param->value, nullptr);
    Recording recording = Recorded();
    ASSERT_EQ(recording.textures.size(), 1u);
    // The blend's source is the globally bound texture. With `from` missing that is the strip,
    // which shows that it took the missing end's place.
    EXPECT_EQ(recording.textures[0], strip->GetInstanceID());
    param->InterpTexture(lookup, nullptr, 0.5f);
    ASSERT_NE(param->value, nullptr);
    recording = Recorded();
    ASSERT_EQ(recording.textures.size(), 1u);
    // Here the strip stands in for `to`, so the present texture is the source.
    EXPECT_EQ(recording.textures[0], lookup->GetInstanceID());
    // The strip itself against its stand-in is the strip, with no work.
    param->InterpTexture(nullptr, strip, 0.5f);
    EXPECT_EQ(param->value, strip);
    // 256 x 32 against the 1024 x 32 strip: no value.
    param->InterpTexture(NewTexture(256, 32), nullptr, 0.5f);
    // The height of 32 selects the 1024 x 32 strip, but the width of 256 does not agree with it,
    // so the two are not blended.
    EXPECT_EQ(param->value, nullptr);
    EXPECT_TRUE(Recorded().lines.empty());
}

TEST_F(TextureParamTest, ATextureWithNoNeutralStripOfItsHeightGivesNoValue)
{
    using Vantorel::Post::TextureFallback;
    Vantorel::Post::TextureParam* param =
        Vantorel::Post::TextureParam::New(nullptr, TextureFallback::NeutralStrip);
    // Heights 1 and 300 have no neutral strip (2 to 256): no value and no blend, from either end, and
    // nothing raised.
    for (RA::Texture2D* texture : {NewTexture(4, 1), NewTexture(1, 1), NewTexture(8, 300)})
    {
        // Set again before each call, so that the null below is written by that call. The 1 x 1
        // texture has the strip's proportions, width = height x height, so comparing sizes that
        // way would not turn it down; its height has to.
        param->value = texture;
        // Raised gives null when the call raised nothing.
        EXPECT_EQ(Raised([&] { param->InterpTexture(texture, nullptr, 0.5f); }), nullptr);
        EXPECT_EQ(param->value, nullptr);
        param->value = texture;
        EXPECT_EQ(Raised([&] { param->InterpTexture(nullptr, texture, 0.25f); }), nullptr);
        EXPECT_EQ(param->value, nullptr);
    }
    // Covers all six calls, as the buffer is read only here.
    EXPECT_TRUE(Recorded().lines.empty());
}
} // namespace
} // namespace posttests
