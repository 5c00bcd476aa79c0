// The luminance histogram as recorded dispatches on the null device: the 128-counter buffer made on
// the first generation and kept, the clear kernel over 8 groups and the gather kernel over one
// invocation per 2 x 2 pixels in groups of 16 x 16 (60 x 34 for 1920 x 1080, 1 x 1 for 1 x 1) with the
// buffer, the source and (1/18, 0.5, width, height), and Release twice.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Core/LuminanceHistogram.h"
#include "Managed/PostProcessing/Utilities/HistogramProgramNames.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/ComputeBufferTypes.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace posttests
{
namespace
{
namespace RA = RazezAraruz;
namespace RR = RazezAraruz::Rendering;
using Vantorel::Post::LuminanceHistogram;

// Checks the histogram by reading back what it recorded, since the null device computes no counts.
// SetUp builds a compute shader with a clear and a gather kernel and hands it to the histogram
// through the context's resources. The test then sets a size, calls Generate and turns the command
// stream into lines of text, which must match an exact list in order. Reading the stream also
// empties it, so one histogram object can go through several sizes while its buffer is watched for
// being remade.
class LuminanceHistogramTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        // After a fatal failure in the base the pointers below stay null, which is why TearDown
        // tests them before use.
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
        m_Resources = Vantorel::Post::EffectResources::New();
        Track(m_Resources);
        m_Resources->computeShaders = Vantorel::Post::ComputeShaderRefs::New();
        m_Resources->computeShaders->exposureHistogram = NewKernels();
        m_Buffer = RR::CommandBuffer::New();
        m_Context = Vantorel::Post::EffectRenderContext::New();
        m_Context->command = m_Buffer;
        m_Context->resources = m_Resources;
        m_Context->source = RR::RenderTargetIdentifier::Of(kSource);
        m_Histogram = LuminanceHistogram::New();
    }
    void TearDown() override
    {
        // The histogram lets go of its buffer while the null device is still installed; Restore
        // has to come last. After a full test run this is one more Release with nothing left to
        // free.
        if (m_Histogram != nullptr)
            m_Histogram->Release();
        if (m_Buffer != nullptr)
            m_Buffer->Dispose();
        PostObjectsTest::TearDown();
        m_Graphics.Restore();
    }
    RA::ComputeShader* NewKernels()
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = int32_t(GfxDeviceRenderer::Null);
        // The order of this list sets the kernel indices: clear becomes 0 and gather 1, the
        // numbers found in the expected lines.
        for (const char* name :
             {Vantorel::Post::kHistogramClearKernel, Vantorel::Post::kHistogramGatherKernel})
        {
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString(name);
            kernel.code.resize(4, uint8_t(1));
            // With 16 threads along x, the 8 clear groups reach 8 * 16 = 128 counters. For the
            // gather, 16 invocations of 2 pixels each make one group cover 32 x 32 pixels.
            kernel.threadGroupSize[0] = kernel.threadGroupSize[1] = 16;
            kernel.threadGroupSize[2] = 1;
            variant.kernels.push_back(std::move(kernel));
        }
        auto* shader = static_cast<::ComputeShader*>(NewObjectOfType(::ComputeShader::GetClassRuntimeType()));
        DestroyAtTearDown(shader->GetInstanceID());
        shader->SetName(Vantorel::Post::kHistogramShaderName);
        // The variant goes in before AwakeFromLoad, so the shader wakes with both kernels present.
        shader->variants.push_back(std::move(variant));
        shader->AwakeFromLoad(kAwakeFromCode);
        return static_cast<RA::ComputeShader*>(
            static_cast<scripting::Object*>(ManagedObjectForNative(shader)));
    }
    // The compute records as text (values as their floats), the buffer then cleared.
    std::vector<std::string> Recorded(std::vector<float>* values = nullptr)
    {
        auto& native = *static_cast<RenderingCommandBuffer*>(m_Buffer->m_Ptr);
        std::vector<std::string> lines;
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        // Walks the records in the order they were written, so the position of a line in the
        // result is the position of its command.
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kSetComputeBufferParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeBufferParam>(record);
                    lines.push_back("buffer kernel " + std::to_string(r.kernelIndex) + " " +
                                    std::to_string(r.nameID) + " handle " + std::to_string(r.buffer));
                    break;
                }
                case RenderCommandType::kSetComputeTextureParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeTextureParam>(record);
                    lines.push_back("texture kernel " + std::to_string(r.kernelIndex) + " " +
                                    std::to_string(r.nameID) + " := temp " +
                                    std::to_string(r.identifierNameID));
                    break;
                }
                case RenderCommandType::kSetComputeValueParam:
                {
                    const auto r = RecordOf<RenderCommandSetComputeValueParam>(record);
                    lines.push_back("value " + std::to_string(r.nameID));
                    if (values != nullptr)
                    {
                        // The floats lie directly behind the fixed record, so 16 bytes give four
                        // of them. Each value record overwrites the vector, which leaves the
                        // caller with the last one only.
                        values->resize(std::size_t(r.byteCount) / sizeof(float));
                        std::memcpy(values->data(), record + sizeof(r), values->size() * sizeof(float));
                    }
                    break;
                }
                case RenderCommandType::kDispatchCompute:
                {
                    const auto r = RecordOf<RenderCommandDispatchCompute>(record);
                    lines.push_back("dispatch kernel " + std::to_string(r.kernelIndex) + " " +
                                    std::to_string(r.threadGroupsX) + " " + std::to_string(r.threadGroupsY) +
                                    " " + std::to_string(r.threadGroupsZ));
                    break;
                }
                default:
                    // Kinds not handled above still add a line, so an extra command breaks the
                    // exact comparison instead of passing unseen.
                    lines.push_back("kind " + std::to_string(kind));
            }
        }
        // Without this the next generation would be appended, and the second size would show 12
        // lines instead of 6. The lines are strings of their own and outlast the clear.
        m_Buffer->Clear();
        return lines;
    }
    // Gives a property name in the form Recorded prints it, as the decimal text of its id.
    static std::string Name(const char* name) { return std::to_string(FastPropertyNameFromString(name)); }
    static constexpr std::int32_t kSource = 1001;

    enginetests::GraphicsTestState m_Graphics;
    GfxDeviceNull m_Device;
    Vantorel::Post::EffectResources* m_Resources = nullptr;
    RR::CommandBuffer* m_Buffer = nullptr;
    Vantorel::Post::EffectRenderContext* m_Context = nullptr;
    LuminanceHistogram* m_Histogram = nullptr;
};

TEST_F(LuminanceHistogramTest, EachGenerationClearsThenGathersOverTheSource)
{
    // No buffer exists until the first Generate asks for one.
    EXPECT_EQ(m_Histogram->get_data(), nullptr);
    const std::string buffer = Name(Vantorel::Post::kHistogramBufferParam);
    struct Case
    {
        std::int32_t width, height;
        std::string gather;
    };
    // Each side is divided by 32 and rounded up: 1920 / 32 is 60 exactly, 1080 / 32 is 33.75 and
    // gives 34. In the last case 33 pixels spill one over into a second group while 17 fit in one,
    // so rounding down would show.
    const Case cases[] = {{1920, 1080, "dispatch kernel 1 60 34 1"},
                          {1, 1, "dispatch kernel 1 1 1 1"},
                          {33, 17, "dispatch kernel 1 2 1 1"}};
    // Keeps the buffer of the first size, so that a new one made for a later size is noticed.
    RA::ComputeBuffer* made = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        m_Context->width = c.width;
        m_Context->height = c.height;
        m_Histogram->Generate(m_Context);
        // Fatal, because the native block is reached through this pointer below.
        ASSERT_NE(m_Histogram->get_data(), nullptr);
        if (made == nullptr)
            made = m_Histogram->get_data();
        EXPECT_EQ(m_Histogram->get_data(), made) << "made once";
        EXPECT_EQ(m_Histogram->groupSizeX, 16);
        EXPECT_EQ(m_Histogram->groupSizeY, 16);
        // The buffer is bound by its device buffer (none on the null device, the same either way).
        const auto* block = static_cast<const ::ComputeBuffer*>(made->m_Ptr);
        ASSERT_NE(block, nullptr);
        // 128 counters of 4 bytes each, 512 bytes in total, whatever the render size.
        EXPECT_EQ(block->count, 128u);
        EXPECT_EQ(block->stride, 4u);
        const std::string handle =
            " handle " + std::to_string(std::uint64_t(reinterpret_cast<std::uintptr_t>(block->gpuBuffer)));
        std::vector<float> values;
        // The buffer is bound once for each kernel, as a binding belongs to one kernel index. The
        // clear dispatch has to stand before the gather, or the counts would be wiped after being
        // taken.
        EXPECT_EQ(Recorded(&values),
                  (std::vector<std::string>{
                      "buffer kernel 0 " + buffer + handle, "dispatch kernel 0 8 1 1",
                      "buffer kernel 1 " + buffer + handle,
                      "texture kernel 1 " + Name(Vantorel::Post::kHistogramSourceParam) + " := temp " +
                          std::to_string(kSource),
                      "value " + Name(Vantorel::Post::kHistogramScaleOffsetResParam), c.gather}));
        // Exact float comparison works here because the expected scale is the same
        // single-precision quotient; only the last two values change with the size.
        EXPECT_EQ(values, (std::vector<float>{1.0f / 18.0f, 0.5f, float(c.width), float(c.height)}));
    }
    EXPECT_EQ(m_Histogram->get_data()->get_count(), 128);
    // Release must also drop the pointer, not just free the buffer, since the second call relies
    // on finding null.
    m_Histogram->Release();
    EXPECT_EQ(m_Histogram->get_data(), nullptr);
    m_Histogram->Release(); // the second finds no buffer
    EXPECT_EQ(m_Histogram->get_data(), nullptr);
}
} // namespace
} // namespace posttests
