// The morphological anti-aliasing pass as a command list on the null device: its two temporaries of
// the frame's size and source format (linear, bilinear, no depth, one sample), the edge pass of the
// quality into the cleared edges target, the weights pass three above it without a clear, the
// weights bound globally, the neighbourhood pass 6 into the destination, both temporaries released;
// the lookups on the sheet; supported unless both eyes share one texture.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/SmaaPass.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::ShaderPropertyIds;
using Vantorel::Post::SmaaQuality;

// A headset whose eye texture holds both eyes (VR usage 2) or one.
class SharedEyesDevice final : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
    bool IsActive() const override { return true; }
    int GetActiveEye() const override { return 0; }
    int32_t GetEyeTextureWidth() const override { return 800; }
    int32_t GetEyeTextureHeight() const override { return 600; }
    // The descriptor is reset to its defaults before the usage is set, so the VR usage is the one
    // value a test varies. The true result tells the caller the descriptor was filled in.
    bool GetEyeTextureDescriptor(::RenderTextureDescriptor& descriptor) const override
    {
        descriptor = ::RenderTextureDescriptor{};
        descriptor.vrUsage = usage;
        return true;
    }
    // Public and mutable so a test can change the answer while the device stays registered.
    int usage = 2;
};

// Fixture for the pass. SetUp fills the context with a shader, two lookup textures, a size, a
// format and two targets; a test then calls Render on that context and reads the result through
// Recorded, which also empties the buffer for the next Render.
class SmaaPassTest : public PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, not from this one.
        // Without this check the lines below would go on to use m_Resources and m_Context after a
        // failed setup.
        if (HasFatalFailure())
            return;
        m_Resources->shaders->subpixelMorphologicalAntialiasing = NewShader("Vantorel/Tests/Post Smaa");
        m_Resources->smaaLookups = static_cast<Vantorel::Post::SmaaLookups*>(
            scripting::ObjectNew(Vantorel::Post::SmaaLookups::ManagedClass()));
        // Two separate textures, so the sheet check can tell by texture ID if area and search were
        // bound the wrong way round.
        m_Resources->smaaLookups->areaTex = NewTexture(160, 560);
        m_Resources->smaaLookups->searchTex = NewTexture(64, 16);
        // Width and height differ on purpose: a swap would show as 200x320 in the temporaries'
        // text and as exchanged components in the texel size.
        m_Context->width = 320;
        m_Context->height = 200;
        m_Context->sourceFormat = 9;
        m_Context->source = RR::RenderTargetIdentifier::Of(kSource);
        m_Context->destination = RR::RenderTargetIdentifier::Of(kDestination);
    }
    void TearDown() override
    {
        // A test registers a device that is a local of its own body, and that local is gone by the
        // time TearDown runs. The pointer has to be dropped before the base teardown and before
        // the next test.
        SetVRDevice(nullptr);
        PostContextTest::TearDown();
    }
    RA::Texture2D* NewTexture(std::int32_t width, std::int32_t height)
    {
        auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        texture->ConstructWithFormat(width, height, 4, false);
        Track(texture);
        return texture;
    }
    // Gives a target as text. Two type values mean a target named by property ID, and both become
    // "temp" plus the ID, so RenderTargetIdentifier::Of(1001) reads "temp 1001" even though the
    // pass never acquires it. For other types the name ID is left out and the type number is
    // printed.
    static std::string Target(int type, int nameID)
    {
        const bool temporary =
            type == kBuiltinRTPropertyName || type == static_cast<int>(RR::RenderTargetKind::PropertyName);
        return temporary ? "temp " + std::to_string(nameID) : "builtin " + std::to_string(type);
    }
    // The recorded commands as text, the buffer then cleared.
    std::vector<std::string> Recorded()
    {
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        // The null test on the record stands beside the reader's own result because each case
        // below reads through that pointer.
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kGetTemporaryRT:
                {
                    const auto r = RecordOf<RenderCommandGetTemporaryRT>(record);
                    const RenderTextureDescriptor& d = r.descriptor;
                    const bool srgb = (d.flags & kRTFlagSRGB) != 0;
                    // One line holds the whole shape of the temporary, for example "get N 320x200
                    // format 9 depth 0 samples 1 linear filter 1", with N the name ID. The sRGB
                    // state is one bit of the flags, hence the mask above.
                    lines.push_back("get " + std::to_string(r.nameID) + " " + std::to_string(d.width) + "x" +
                                    std::to_string(d.height) + " format " + std::to_string(d.colorFormat) +
                                    " depth " + std::to_string(d.depthFormat) + " samples " +
                                    std::to_string(d.antiAliasing) + (srgb ? " srgb" : " linear") +
                                    " filter " + std::to_string(r.filterMode));
                    break;
                }
                case RenderCommandType::kReleaseTemporaryRT:
                    lines.push_back("release " +
                                    std::to_string(RecordOf<RenderCommandNameID>(record).nameID));
                    break;
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    lines.push_back("global texture " + std::to_string(r.nameID) +
                                    " := " + Target(r.identifierType, r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    lines.push_back("target " + Target(r.identifierType, r.identifierNameID));
                    break;
                }
                case RenderCommandType::kClearRenderTarget:
                    // Only the position of the clear is kept; its colour and flags are not part of
                    // the text, so the tests do not pin them.
                    lines.push_back("clear");
                    break;
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // The pass index is the only part of the draw that is compared; mesh and
                    // material are not.
                    lines.push_back("draw pass " + std::to_string(r.shaderPass));
                    break;
                }
                default:
                    // A command of another kind still yields a line, so an unexpected one makes
                    // the list comparison fail instead of going unnoticed.
                    lines.push_back("kind " + std::to_string(kind));
            }
        }
        // Cleared only after the loop, since the reader walks the buffer's own stream. Without it
        // a second Render would add to the first, and the next call would return 30 lines instead
        // of 15.
        m_Buffer->Clear();
        return lines;
    }
    // The two IDs must differ, or a final draw into the source would read the same as one into the
    // destination.
    static constexpr std::int32_t kSource = 1001;
    static constexpr std::int32_t kDestination = 1002;
};

TEST_F(SmaaPassTest, EachQualityRecordsItsThreePassesBetweenTwoTemporaries)
{
    Vantorel::Post::SmaaPass* smaa = Vantorel::Post::SmaaPass::New();
    // Checked before the loop below overwrites the quality, as this is the default of a new pass.
    EXPECT_EQ(smaa->quality, SmaaQuality::High);
    const std::string edges = std::to_string(ShaderPropertyIds::Ids()->smaaEdgesId);
    const std::string weights = std::to_string(ShaderPropertyIds::Ids()->smaaWeightsId);
    const std::string mainTex = std::to_string(ShaderPropertyIds::Ids()->mainTextureId);
    const std::string blend =
        std::to_string(FastPropertyNameFromString(Vantorel::Post::kSmaaBlendTextureName));
    struct Case
    {
        SmaaQuality quality;
        int edgePass, weightPass;
    };
    // The weights pass is the edge pass plus three: Medium draws 1, then 4. The last pass does not
    // depend on the quality.
    const Case cases[] = {{SmaaQuality::Low, 0, 3}, {SmaaQuality::Medium, 1, 4}, {SmaaQuality::High, 2, 5}};
    // (The profiler samples around the list record nothing in this engine's buffers.)
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.quality));
        // The same pass object serves all three cases, so the quality has to be picked up at each
        // Render.
        smaa->quality = c.quality;
        smaa->Render(m_Context);
        const std::string temporary = " 320x200 format 9 depth 0 samples 1 linear filter 1";
        // Comparing whole vectors pins order and count as well as content. Each input is bound
        // before the draw that reads it: source for the edges, edges for the weights, then weights
        // and source together. The source must be bound again for the last draw because the main
        // texture still holds the edges, and the releases come after the last read.
        EXPECT_EQ(Recorded(), (std::vector<std::string>{
                                  "get " + edges + temporary,
                                  "get " + weights + temporary,
                                  "global texture " + mainTex + " := temp " + std::to_string(kSource),
                                  "target temp " + edges,
                                  "clear",
                                  "draw pass " + std::to_string(c.edgePass),
                                  "global texture " + mainTex + " := temp " + edges,
                                  "target temp " + weights,
                                  "draw pass " + std::to_string(c.weightPass),
                                  "global texture " + blend + " := temp " + weights,
                                  "global texture " + mainTex + " := temp " + std::to_string(kSource),
                                  "target temp " + std::to_string(kDestination),
                                  "draw pass 6",
                                  "release " + edges,
                                  "release " + weights,
                              }));
    }
    // The lookups are on the sheet.
    auto& block = *static_cast<ShaderPropertySheet*>(
        m_Cache->GetSheetOf(m_Resources->shaders->subpixelMorphologicalAntialiasing)
            ->get_propertyBlock()
            ->m_Ptr);
    // Sheet properties are not commands and do not appear in the recorded list, so they are read
    // from the property block that the renders above have filled.
    for (const auto& [name, texture] :
         {std::make_pair(Vantorel::Post::kSmaaAreaTextureName, m_Resources->smaaLookups->areaTex),
          std::make_pair(Vantorel::Post::kSmaaSearchTextureName, m_Resources->smaaLookups->searchTex)})
    {
        const ShaderPropertyTexture* bound = block.GetTexture(FastPropertyNameFromString(name));
        // Fatal, because the next check dereferences the pointer.
        ASSERT_NE(bound, nullptr) << name;
        // The sheet holds a native texture ID while the resources hold managed objects, so the
        // expected ID is reached through the native object behind each one.
        EXPECT_EQ(bound->textureID, static_cast<::Texture*>(
                                        NativePtrFromManagedObject(static_cast<scripting::Object*>(texture)))
                                        ->GetTextureID())
            << name;
    }
}

TEST_F(SmaaPassTest, TheWeightsTargetHasAnAlphaChannelAndTheSheetTheTexelSize)
{
    Vantorel::Post::SmaaPass* smaa = Vantorel::Post::SmaaPass::New();
    const std::string edges = std::to_string(ShaderPropertyIds::Ids()->smaaEdgesId);
    const std::string weights = std::to_string(ShaderPropertyIds::Ids()->smaaWeightsId);
    // Source format, then the weights target's: the packed RGB float (22) and the 16-bit colour
    // (4) have no alpha, so the weights go to ARGB32 (0); formats with alpha keep the source's.
    const std::pair<int, int> cases[] = {{22, 0}, {4, 0}, {9, 9}, {2, 2}, {0, 0}};
    for (const auto& [source, expected] : cases)
    {
        SCOPED_TRACE(source);
        m_Context->sourceFormat = source;
        smaa->Render(m_Context);
        const std::vector<std::string> recorded = Recorded();
        // Guards the two indexed reads below; the rest of the list is covered by the test above.
        ASSERT_GE(recorded.size(), 2u);
        // The edges target follows the source format even where that has no alpha: for source 22
        // the edges get 22 and only the weights get 0.
        EXPECT_EQ(recorded[0], "get " + edges + " 320x200 format " + std::to_string(source) +
                                   " depth 0 samples 1 linear filter 1");
        EXPECT_EQ(recorded[1], "get " + weights + " 320x200 format " + std::to_string(expected) +
                                   " depth 0 samples 1 linear filter 1");
    }
    auto& block = *static_cast<ShaderPropertySheet*>(
        m_Cache->GetSheetOf(m_Resources->shaders->subpixelMorphologicalAntialiasing)->get_propertyBlock()->m_Ptr);
    const int index = block.Find(FastPropertyNameFromString(Vantorel::Post::kSmaaTexelSizeName), ShaderPropertyKind::Vector);
    // A negative index means the vector was never set, and it must not reach GetVector.
    ASSERT_GE(index, 0);
    float texel[4] = {};
    block.GetVector(index, texel);
    // Reciprocals first, then the size: 320x200 gives 0.003125, 0.005, 320, 200.
    EXPECT_FLOAT_EQ(texel[0], 1.0f / 320.0f);
    EXPECT_FLOAT_EQ(texel[1], 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(texel[2], 320.0f);
    EXPECT_FLOAT_EQ(texel[3], 200.0f);
}

TEST_F(SmaaPassTest, SupportedUnlessBothEyesShareOneTexture)
{
    Vantorel::Post::SmaaPass* smaa = Vantorel::Post::SmaaPass::New();
    // No device is registered yet, which counts as supported.
    EXPECT_TRUE(smaa->IsSupported());
    SharedEyesDevice eyes;
    SetVRDevice(&eyes);
    EXPECT_FALSE(smaa->IsSupported());
    // Asked again on the same pass with the same device, so the answer must follow the current
    // descriptor and not be kept from the call before.
    eyes.usage = 1;
    EXPECT_TRUE(smaa->IsSupported());
}
} // namespace
} // namespace posttests
