// A ComputeShader on the Metal stand-in: its Metal variant is selected, the kernel's program made
// from its blob, a buffer bound by name, and the dispatch recorded on the compute encoder with the
// kernel's group size; an unset buffer dispatches nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalProgramSeeds.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/FreshProcess.h"
#include "Tests/LogCapture.h"

namespace
{
// The encoder each dispatch used, seen from the resource-binding step.
std::vector<mtl::ComputeCommandEncoder> g_Encoders;

// Keeps a handle to the compute encoder in use when a dispatch binds its resources, then lets the
// real device do the binding. The test needs the handle because the encoder's recorded commands
// are read after the dispatch has returned.
class EncoderWatchingMetal final : public GfxDeviceMetal
{
public:
    void UpdateComputeResources(const GfxComputeResourceLists& lists) override
    {
        // Taken before the base call. The handle refers to the live encoder and is not a snapshot,
        // so the dispatchThreadgroups recorded afterwards is still visible through g_Encoders.
        g_Encoders.push_back(CommandState().computeEncoder);
        GfxDeviceMetal::UpdateComputeResources(lists);
    }
};

// Goes through the prepare and finish steps itself, so that the subclass can be constructed
// between them. Gives null when preparation fails, and SetUp then stops at its assertion.
GfxDeviceMetal* StartWatchingMetalDevice()
{
    mtl::KitReset();
    mtl::KitSetEnabled(true);
    // The profile has to be in place before the device is prepared.
    mtl::KitSetDeviceProfile(mtl::DeviceProfile());
    if (!PrepareMetalDeviceCreation())
        return nullptr;
    GfxDeviceMetal* metal = NEW_WITH_LABEL(EncoderWatchingMetal, kMemGfxDevice)();
    FinishMetalDeviceCreation(*metal);
    return metal;
}

class ComputeShaderOnMetal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the tables and type registry come first, then the class
        // registrations, then InitializeAllRuntimeTypes, and the device last.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(ComputeShader::RegisterComputeShaderClass("Core"));
        InitializeAllRuntimeTypes();
        // True when this call made the registry; TearDown destroys it on that condition, so one
        // that was already there is left alone.
        ownsRegistry = CreatePropertyNameRegistry();
        device = StartWatchingMetalDevice();
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        g_Encoders.clear();
    }
    // Undoes SetUp backwards. The shader, the buffer and the encoder handles go while the device
    // still exists, the device goes before the property names, and the type registry goes last.
    void TearDown() override
    {
        if (shader != nullptr)
            DeleteObjectInternal(shader);
        // Also runs when the test body did not get as far as ComputeBufferInit, with `data` still
        // as constructed.
        ComputeBufferDestroy(data);
        // clear() would keep the vector's capacity; swapping with a temporary frees that as well
        // as the handles.
        std::vector<mtl::ComputeCommandEncoder>().swap(g_Encoders); // its storage too
        SetGfxDevice(nullptr);
        StopMetalDevice(device);
        if (ownsRegistry)
            DestroyPropertyNameRegistry();
        DestroyObjectTablesAndTypeRegistry();
    }

    GfxDeviceMetal* device = nullptr;
    ComputeShader* shader = nullptr;
    ComputeBuffer data;
    bool ownsRegistry = false;
};

// A dispatch's messages are logged once a process: this runs in a fresh run of the program.
TEST_F(ComputeShaderOnMetal, TheMetalVariantDispatchesOnTheComputeEncoder)
{
    // The first dispatch fails on the unset _Data before resources are bound, so g_Encoders stays
    // empty. Once the buffer is set, the recorded arguments are the 4, 2, 1 groups asked for,
    // followed by the kernel's group size 64, 1, 1.
    EXPECT_IN_FRESH_PROCESS({
        const std::string blob =
            std::string("kernel void computeMain(uint i [[thread_position_in_grid]]) {}\n") +
            MetalComputeTail(64, 1, 1);
        for (int32_t renderer : {int32_t(GfxDeviceRenderer::OpenGLES3), int32_t(GfxDeviceRenderer::Metal)})
        {
            // Variants are appended in loop order, OpenGL ES 3 at index 0 and Metal at index 1,
            // which is why selectedVariant must come out as 1.
            ComputeShaderVariant variant;
            variant.targetRenderer = renderer;
            ComputeShaderKernel kernel;
            kernel.nameID = FastPropertyNameFromString("computeMain");
            ComputeShaderResource buffer;
            buffer.name = FastPropertyNameFromString("_Data");
            buffer.bindPoint = 0;
            kernel.inBuffers.push_back(buffer);
            // The OpenGL ES variant keeps an empty code blob, so a non-zero program can come only
            // from the Metal one.
            if (renderer == int32_t(GfxDeviceRenderer::Metal))
                kernel.code.assign(reinterpret_cast<const uint8_t*>(blob.data()),
                                   reinterpret_cast<const uint8_t*>(blob.data()) + blob.size());
            kernel.threadGroupSize[0] = 64;
            variant.kernels.push_back(std::move(kernel));
            // Made on the first round; the second round adds its variant to the same object.
            if (shader == nullptr)
                shader = static_cast<ComputeShader*>(ProduceObjectFromType(
                    nullptr, ComputeShader::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
            shader->variants.push_back(std::move(variant));
        }
        shader->SetName("Tests/Metal");
        shader->AwakeFromLoad(kAwakeFromCode);
        ASSERT_EQ(shader->selectedVariant, 1);
        ASSERT_EQ(shader->kernels.size(), 1u);
        ASSERT_NE(shader->kernels[0].program, 0);

        LogCapture capture;
        EXPECT_FALSE(ComputeShaderDispatch(*shader, 0, 4, 2, 1, nullptr));
        EXPECT_TRUE(capture.Contains("Property (_Data) at kernel index (0) is not set"));
        EXPECT_TRUE(g_Encoders.empty());

        ComputeBufferInit(data, 16, 4, kComputeBufferDefault);
        ASSERT_NE(data.gpuBuffer, nullptr);
        ASSERT_TRUE(ComputeShaderSetBuffer(*shader, 0, FastPropertyNameFromString("_Data"), &data, false));
        ASSERT_TRUE(ComputeShaderDispatch(*shader, 0, 4, 2, 1, nullptr));
        ASSERT_EQ(g_Encoders.size(), 1u);
        std::vector<std::vector<int64_t>> dispatches;
        for (const mtl::RecordedCommand& c : g_Encoders[0].recordedCommands())
            if (c.selector == "dispatchThreadgroups")
                dispatches.push_back(c.arguments);
        ASSERT_EQ(dispatches.size(), 1u);
        EXPECT_EQ(dispatches[0], (std::vector<int64_t>{4, 2, 1, 64, 1, 1}));
    });
}
} // namespace
