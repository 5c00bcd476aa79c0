// Transform-feedback skinning: the method choice by bone capacity and limits, the generated
// shaders, and on the driver (ES 3) skinned positions and normals read back through each of the
// three methods, the method kept or replaced as the capacity changes, refused requests and a
// program that cannot be built dropped with one message.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// Builds a set of limits by hand, so a test can steer the method choice without depending on what
// the driver reports. Passing 0 components rules out plain uniforms, and false rules out the
// uniform block whatever its size.
SkinningLimitsGLES Limits(int components, bool uniformBuffers, int blockSize, int textureSize = 4096)
{
    SkinningLimitsGLES l;
    l.maxVertexUniformComponents = components;
    l.hasUniformBuffers = uniformBuffers;
    l.maxUniformBlockSize = blockSize;
    l.maxTextureSize = textureSize;
    return l;
}
}  // namespace

TEST(TransformFeedbackSkinning, TheMethodFollowsTheCapacityAndTheLimits)
{
    // Capacity is the bone count rounded up to a multiple of 8: 50 becomes 56, while 56 is already
    // a multiple and stays. Poses with nearby bone counts therefore share one capacity.
    EXPECT_EQ(SkinBoneCapacity(0), 0);
    EXPECT_EQ(SkinBoneCapacity(1), 8);
    EXPECT_EQ(SkinBoneCapacity(50), 56);
    EXPECT_EQ(SkinBoneCapacity(56), 56);
    EXPECT_EQ(SkinBoneCapacity(90), 96);
    struct Case
    {
        int bones;
        SkinningLimitsGLES limits;
        TFMethodKind kind;
    };
    // 1,024 vertex uniform components hold (1024 / 4 - 10) / 3 = 82 bones as plain uniforms.
    const Case cases[] = {
        {50, Limits(1024, true, 16384), TFMethodKind::Uniforms},
        {80, Limits(1024, true, 16384), TFMethodKind::Uniforms},
        {81, Limits(1024, true, 16384), TFMethodKind::UniformBuffer},  // capacity 88
        {90, Limits(1024, true, 16384), TFMethodKind::UniformBuffer},
        {90, Limits(1024, true, 4608), TFMethodKind::UniformBuffer},
        {90, Limits(1024, true, 4607), TFMethodKind::Texture},
        {90, Limits(1024, false, 65536), TFMethodKind::Texture},
        {50, Limits(0, false, 0), TFMethodKind::Texture},
    };
    // The bone count is rounded before the choice, so the limits are compared with the capacity. A
    // bone takes three vec4, 48 bytes: 90 bones round to 96 and need 4608 bytes, which fits a
    // block limit of 4608 exactly and falls to the texture at 4607. 80 bones stay at 80, under the
    // 82 that plain uniforms hold, but 81 round to 88 and move to the block.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTFMethod(SkinBoneCapacity(c.bones), c.limits), c.kind) << c.bones;
    // For the texture the bound is the texture size itself, inclusive: 4096 bones fit a size of
    // 4096 and 4097 do not.
    EXPECT_TRUE(TFMethodCanHold(TFMethodKind::Texture, 4096, Limits(0, false, 0, 4096)));
    EXPECT_FALSE(TFMethodCanHold(TFMethodKind::Texture, 4097, Limits(0, false, 0, 4096)));
}

TEST(TransformFeedbackSkinning, TheGeneratedShadersDeclareWhatTheBinderFeeds)
{
    const std::string two = GenerateSkinningVertexShader(true, kSkinOutputPosition, 2, TFMethodKind::Uniforms, 56);
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test. GLSL ES requires the version directive before anything else but comments and white
    // space.
    EXPECT_EQ(two.rfind("#version 300 es\n\n", 0), 0u);
    EXPECT_NE(two.find("const int max_bone_count = 56;\n"), std::string::npos);
    EXPECT_NE(two.find("layout(location=1) in vec2 in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(two.find("layout(location=2) in vec2 in_boneWeights;\n"), std::string::npos);
    EXPECT_NE(two.find(" vec2 normWeights = in_boneWeights / (in_boneWeights.x + in_boneWeights.y);\n"),
              std::string::npos);
    // A bone is stored as three vec4 rather than a whole mat4, so a capacity of 56 declares 168
    // vectors.
    EXPECT_NE(two.find("uniform vec4 bones[max_bone_count*3];\n"), std::string::npos);
    // The mask has one bit per vertex channel, not per shader location: 0x61 is bits 0, 5 and 6,
    // for position, bone indices and weights. These are the channel slots that Layout() fills
    // below, whereas the shader's locations are packed without gaps as 0, 1 and 2.
    EXPECT_EQ(SkinningAttributeMask(kSkinOutputPosition, 2), 0x61u);

    // With normals and tangents the binder's order is position, normal, tangent, indices, weights.
    const uint32_t all = kSkinOutputPosition | kSkinOutputNormal | kSkinOutputTangent;
    const std::string four = GenerateSkinningVertexShader(false, all, 4, TFMethodKind::Texture, 8);
    EXPECT_NE(four.find("#extension GL_ARB_explicit_attrib_location : enable\n"), std::string::npos);
    EXPECT_NE(four.find("layout(location=1) in vec3 in_normal;\n"), std::string::npos);
    EXPECT_NE(four.find("layout(location=2) in vec4 in_tangent;\n"), std::string::npos);
    EXPECT_NE(four.find("layout(location=3) in vec4 in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(four.find("layout(location=4) in vec4 in_boneWeights;\n"), std::string::npos);
    EXPECT_NE(four.find("\tif(in_boneWeights.w > 0.0)\n"), std::string::npos);
    // Four bones blend in order, each further bone only where its weight counts.
    EXPECT_NE(four.find(" mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n"
                        "\tif(in_boneWeights.y > 0.0)\n"
                        "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights.y;\n"
                        "\tif(in_boneWeights.z > 0.0)\n"
                        "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights.z;\n"
                        "\tif(in_boneWeights.w > 0.0)\n"
                        "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights.w;\n"),
              std::string::npos);
    EXPECT_NE(four.find("uniform sampler2D bones;\n"), std::string::npos);
    // Normal and tangent add bits 1 and 2 to 0x61, giving 0x67. The indices move from location 1
    // to 3 in the shader, but their channel bit stays at 5.
    EXPECT_EQ(SkinningAttributeMask(all, 4), 0x67u);
    // Position and normal are 12 bytes each and the tangent, a vec4, is 16, which makes 40 bytes
    // per skinned vertex.
    EXPECT_EQ(SkinnedVertexSize(all), 40u);

    // With one bone there is nothing to blend: the index is a single float, no weight attribute is
    // declared, and bit 6 drops out of the mask, leaving 0x21.
    const std::string one = GenerateSkinningVertexShader(true, kSkinOutputPosition, 1, TFMethodKind::UniformBuffer, 8);
    EXPECT_NE(one.find("layout(location=1) in highp float in_boneIndices;\n"), std::string::npos);
    EXPECT_EQ(one.find("in_boneWeights"), std::string::npos);
    EXPECT_NE(one.find("uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"), std::string::npos);
    EXPECT_EQ(SkinningAttributeMask(kSkinOutputPosition, 1), 0x21u);

    // Capacity, outputs, bones per vertex and method all shape the generated text, so a change in
    // any one must change the key. Otherwise a pose could run with a program declared for a
    // different bone array or vertex layout.
    EXPECT_NE(SkinningProgramKey(1, 2, TFMethodKind::Uniforms, 56), SkinningProgramKey(1, 2, TFMethodKind::Uniforms, 64));
    EXPECT_NE(SkinningProgramKey(1, 2, TFMethodKind::Uniforms, 56), SkinningProgramKey(3, 2, TFMethodKind::Uniforms, 56));
    EXPECT_NE(SkinningProgramKey(1, 2, TFMethodKind::Uniforms, 56), SkinningProgramKey(1, 4, TFMethodKind::Uniforms, 56));
    EXPECT_NE(SkinningProgramKey(1, 2, TFMethodKind::Uniforms, 56), SkinningProgramKey(1, 2, TFMethodKind::Texture, 56));
}

namespace
{
// The member offsets, 0, 12, 24 and 32, are written as literals in Layout(), so the two must
// change together. Bone indices are floats here, matching the float and vec2 inputs of the
// shaders.
struct SourceVertex
{
    float position[3];
    float normal[3];
    float indices[2];
    float weights[2];
};

// Owns the device and releases what the tests create. Buffers and poses made through Buffer() and
// Pose() are recorded and deleted in TearDown, so a test that deletes one itself must also take it
// out of the list.
class SkinningOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        if (DriverHeldToES2())
        {
            // No transform feedback: no pose buffers even with the flag.
            device.reset(new GfxDeviceGLES());
            ASSERT_TRUE(device->Init(DriverLevel(), 16, 16));
            EXPECT_EQ(GetGraphicsCaps().meshFlags & 1u, 0u) << "the device found no transform feedback";
            // The flag is set by hand to show that it is not enough alone: the device still
            // returns no pose buffer on ES 2.
            GetGraphicsCaps().meshFlags |= 1u;
            EXPECT_EQ(device->CreateSkinPoseBuffer(), nullptr);
            GetGraphicsCaps().meshFlags = 0;
            GTEST_SKIP() << "transform feedback needs ES 3";
        }
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 16, 16));
        device->BeginFrame();
        EXPECT_EQ(GetGraphicsCaps().meshFlags & 1u, 1u) << "the device found transform feedback";
        GetGraphicsCaps().meshFlags &= ~1u;
        EXPECT_EQ(device->CreateSkinPoseBuffer(), nullptr); // no GPU skinning without the flag
        // Put back after the check above, because Pose() needs the flag for the rest of the test.
        GetGraphicsCaps().meshFlags |= 1u;
    }
    void TearDown() override
    {
        // The capabilities are reached through a free function and not through the device, so the
        // bits changed by SetUp are cleared here rather than left for the next test.
        GetGraphicsCaps().meshFlags = 0;
        if (!device)
            return;
        // Poses and buffers go back through the device that made them, so both loops must run
        // before the device is reset.
        for (GPUSkinPoseBuffer* p : poses)
            device->DeleteSkinPoseBuffer(p);
        for (GfxBuffer* b : buffers)
            device->DeleteBuffer(b);
        device->EndFrame();
        device.reset();
    }
    // Mode 0 is used for source vertices and the stream-out mode for skinning destinations, which
    // pass null data because the skinning fills them. The returned pointer belongs to the fixture.
    GfxBuffer* Buffer(uint32_t size, uint32_t mode, const void* data)
    {
        GfxBufferDesc desc;
        desc.target = kGfxBufferTargetVertex;
        desc.size = size;
        desc.usage = mode;
        GfxBuffer* b = device->CreateBuffer(desc);
        device->InitializeBuffer(b, data, 0);
        buffers.push_back(b);
        return b;
    }
    GPUSkinPoseBuffer* Pose()
    {
        GPUSkinPoseBuffer* p = device->CreateSkinPoseBuffer();
        EXPECT_NE(p, nullptr);
        poses.push_back(p);
        return p;
    }
    // 50 bones: identity but bone 0 (move by (1, 2, 3)) and bone 49 (scale 2, move by (5, 6, 7)).
    static std::vector<float> Bones(int count = 50)
    {
        std::vector<float> m(size_t(count) * 16, 0.0f);
        // Steps of 5 through 16 floats walk the diagonal (0, 5, 10, 15), which makes each matrix
        // an identity. Matrices are column-major, so the translation sits in elements 12 to 14.
        for (int b = 0; b < count; ++b)
            for (int i = 0; i < 4; ++i)
                m[size_t(b) * 16 + size_t(i) * 5] = 1.0f;
        m[12] = 1;
        m[13] = 2;
        m[14] = 3;
        // The scaled bone is the last of the count asked for: bone 49 by default, but bone 89 for
        // Bones(90). The count must be at least 1.
        float* last = &m[size_t(count - 1) * 16];
        last[0] = last[5] = last[10] = 2.0f;
        last[12] = 5;
        last[13] = 6;
        last[14] = 7;
        return m;
    }
    // In each group the second byte is the offset in SourceVertex and the fourth the number of
    // components. The parameter changes the index width alone; the weights stay at two components
    // even for one bone, where the shader declares no weight input.
    static VertexChannelsInfo Layout(int bones)
    {
        VertexChannelsInfo layout;
        const uint8_t position[4] = {0, 0, 0, 3};
        const uint8_t normal[4] = {0, 12, 0, 3};
        const uint8_t indices[4] = {0, 24, 0, uint8_t(bones)};
        const uint8_t weights[4] = {0, 32, 0, 2};
        std::memcpy(layout.channels[0], position, 4);
        std::memcpy(layout.channels[1], normal, 4);
        std::memcpy(layout.channels[5], indices, 4);
        std::memcpy(layout.channels[6], weights, 4);
        return layout;
    }
    std::vector<float> Read(GfxBuffer* destination, size_t floats)
    {
        // The output starts at a value that no test expects, so a missing data buffer or a failed
        // map shows up as mismatched numbers in the caller's comparison.
        std::vector<float> out(floats, -999.0f);
        DataBufferGLES* storage = static_cast<BufferGLES*>(destination)->dataBuffer;
        if (storage == nullptr)
            return out;
        const void* mapped = storage->Map(0, uint32_t(floats * 4), GL_MAP_READ_BIT);
        if (mapped == nullptr)
            return out;
        std::memcpy(out.data(), mapped, floats * 4);
        storage->Unmap();
        return out;
    }

    std::unique_ptr<GfxDeviceGLES> device;
    std::vector<GfxBuffer*> buffers;
    std::vector<GPUSkinPoseBuffer*> poses;
};

// The first vertex's weights deliberately do not sum to 1. Used as they are, they would give (0.8,
// 1.2, 1.6) instead of the expected (2, 3, 4), so a lost normalisation is caught. In a one-bone
// request the first index alone counts: bone 0 for the first vertex and bone 49 for the second.
const SourceVertex kVertices[2] = {
    // At the origin, two bones weighted 0.3 and 0.1: normalised to 0.75 and 0.25.
    {{0, 0, 0}, {0, 0, 1}, {0, 49}, {0.3f, 0.1f}},
    // At (1, 0, 0), wholly bone 49.
    {{1, 0, 0}, {0, 1, 0}, {49, 0}, {1.0f, 0.0f}},
};
}  // namespace

TEST_F(SkinningOnDriver, EachMethodSkinsTwoBoneVerticesWithNormalisedWeights)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case
    {
        SkinningLimitsGLES limits;
        TFMethodKind kind;
    };
    // The first case relies on the driver's own limits choosing plain uniforms. Capacity 56 needs
    // 56 * 3 + 10 = 178 vectors, or 712 components, and ES 3.0 guarantees at least 1024. The other
    // two take away uniforms, then the uniform block as well.
    const Case cases[] = {
        {device->SkinningLimits(), TFMethodKind::Uniforms},
        {Limits(0, true, 65536), TFMethodKind::UniformBuffer},
        {Limits(0, false, 0, 4096), TFMethodKind::Texture},
    };
    GfxBuffer* source = Buffer(sizeof(kVertices), 0, kVertices);
    const std::vector<float> bones = Bones();
    for (const Case& c : cases)
    {
        // A new pose per case makes the method a fresh choice from that case's limits, not one
        // carried over from the previous case.
        GPUSkinPoseBuffer* pose = Pose();
        ASSERT_TRUE(device->UpdateSkinPose(pose, bones.data(), 50, c.limits));
        auto* tf = static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
        ASSERT_NE(tf->Method(), nullptr);
        EXPECT_EQ(tf->Method()->Kind(), c.kind);
        EXPECT_EQ(tf->BoneCapacity(), 56);

        GfxBuffer* destination = Buffer(2 * 12, kGfxBufferModeStreamOut, nullptr);
        VertexStreamSource stream{source, sizeof(SourceVertex)};
        LogCapture capture;
        // The final true runs the job at once, which is why the queue is empty straight afterwards
        // and the destination can be read back.
        device->SkinOnGPU(&stream, 1, pose, destination, 2, 2, Layout(2), kSkinOutputPosition, true);
        EXPECT_EQ(capture.Count("ERROR"), 0u) << int(c.kind);
        EXPECT_EQ(device->QueuedSkinningJobs(), 0u);
        const std::vector<float> out = Read(destination, 6);
        // 0.75 * (1, 2, 3) + 0.25 * (5, 6, 7), then 2 * (1, 0, 0) + (5, 6, 7).
        const float expected[6] = {2, 3, 4, 7, 6, 7};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(out[size_t(i)], expected[i], 1e-4) << "method " << int(c.kind) << " value " << i;
    }
}

TEST_F(SkinningOnDriver, OneBoneRequestsSkinNormalsToo)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    GfxBuffer* source = Buffer(sizeof(kVertices), 0, kVertices);
    GPUSkinPoseBuffer* pose = Pose();
    const std::vector<float> bones = Bones();
    SkinPoseData data{bones.data(), 50};
    device->UpdateSkinPoseBuffer(pose, &data);
    GfxBuffer* destination = Buffer(2 * 24, kGfxBufferModeStreamOut, nullptr);
    VertexStreamSource stream{source, sizeof(SourceVertex)};
    // Queued twice for one program and run once: the second request overwrites the first's output.
    device->SkinOnGPU(&stream, 1, pose, destination, 2, 1, Layout(1), kSkinOutputPosition | kSkinOutputNormal, false);
    // Passing false leaves the job waiting, and ExecuteSkinningJobs is what empties the queue.
    // Reading the destination before that call would be too early.
    EXPECT_EQ(device->QueuedSkinningJobs(), 1u);
    device->ExecuteSkinningJobs();
    EXPECT_EQ(device->QueuedSkinningJobs(), 0u);
    // Outputs are interleaved per vertex, position then normal, so 12 floats cover two vertices of
    // 24 bytes. The normal goes through the bone's scale and is not brought back to unit length:
    // (0, 1, 0) becomes (0, 2, 0). The translation does not touch it.
    const std::vector<float> out = Read(destination, 12);
    // Vertex 0 takes bone 0 (a move: the normal is unchanged), vertex 1 bone 49 (scale 2).
    const float expected[12] = {1, 2, 3, 0, 0, 1, 7, 6, 7, 0, 2, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(out[size_t(i)], expected[i], 1e-4) << i;
    EXPECT_EQ(device->SkinningProgramCount(), 1u);
}

TEST_F(SkinningOnDriver, TheMethodIsReplacedOnlyWhenItCannotHoldTheNewCapacity)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The same limits serve all the updates, so a change of method can come from the bone count
    // alone.
    const SkinningLimitsGLES limits = Limits(1024, true, 16384);
    GPUSkinPoseBuffer* pose = Pose();
    auto* tf = static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    const std::vector<float> bones = Bones(90);
    ASSERT_TRUE(device->UpdateSkinPose(pose, bones.data(), 50, limits));
    EXPECT_EQ(tf->Method()->Kind(), TFMethodKind::Uniforms);
    // 90 bones round to 96, more than the 82 that plain uniforms hold, but their 4608 bytes fit
    // the 16384-byte block.
    ASSERT_TRUE(device->UpdateSkinPose(pose, bones.data(), 90, limits));
    EXPECT_EQ(tf->Method()->Kind(), TFMethodKind::UniformBuffer);
    EXPECT_EQ(tf->BoneCapacity(), 96);
    // Back to 50: the uniform buffer still holds 56, so it stays.
    const TFMethod* kept = tf->Method();
    ASSERT_TRUE(device->UpdateSkinPose(pose, bones.data(), 50, limits));
    // Comparing pointers shows that the method object itself survived. A fresh choice for capacity
    // 56 under these limits would be plain uniforms, so this also shows that a method which still
    // fits is preferred to choosing again.
    EXPECT_EQ(tf->Method(), kept);
    EXPECT_EQ(tf->BoneCapacity(), 56);

    LogCapture capture;
    // A negative count, null matrices with a positive count, and a count above kMaxBones are each
    // refused. The last must be refused before any matrix is read, since the array holds just 90,
    // and the pose keeps its earlier method through all three.
    EXPECT_FALSE(device->UpdateSkinPose(pose, bones.data(), -1, limits));
    EXPECT_FALSE(device->UpdateSkinPose(pose, nullptr, 5, limits));
    EXPECT_FALSE(device->UpdateSkinPose(pose, bones.data(), TransformFeedbackSkinPoseBuffer::kMaxBones + 1, limits));
    EXPECT_EQ(capture.Count("is refused"), 3u);
    EXPECT_EQ(tf->Method(), kept);
}

TEST_F(SkinningOnDriver, BadRequestsAreRefusedAndAnUnbuildableProgramIsDroppedOnce)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    GfxBuffer* source = Buffer(sizeof(kVertices), 0, kVertices);
    GPUSkinPoseBuffer* pose = Pose();
    const std::vector<float> bones = Bones();
    ASSERT_TRUE(device->UpdateSkinPose(pose, bones.data(), 50, device->SkinningLimits()));
    // Room for one skinned position of 12 bytes, so asking for two vertices is 12 bytes short.
    GfxBuffer* small = Buffer(12, kGfxBufferModeStreamOut, nullptr);
    VertexStreamSource stream{source, sizeof(SourceVertex)};
    {
        LogCapture capture;
        device->SkinOnGPU(&stream, 1, pose, small, 2, 2, Layout(2), kSkinOutputPosition, true);
        EXPECT_EQ(capture.Count("need 24 bytes"), 1u);
        // These four ask for one vertex, which fits the buffer, so each is refused for its own
        // fault: three bones per vertex, five streams, no pose, and outputs without a position.
        // The stream count has to be checked before the streams are read, because only one exists
        // here.
        device->SkinOnGPU(&stream, 1, pose, small, 1, 3, Layout(2), kSkinOutputPosition, true);
        device->SkinOnGPU(&stream, 5, pose, small, 1, 2, Layout(2), kSkinOutputPosition, true);
        device->SkinOnGPU(&stream, 1, nullptr, small, 1, 2, Layout(2), kSkinOutputPosition, true);
        device->SkinOnGPU(&stream, 1, pose, small, 1, 2, Layout(2), kSkinOutputNormal, true);
        EXPECT_EQ(capture.Count("GPU skinning request is refused"), 4u);
        EXPECT_EQ(device->SkinningProgramCount(), 0u);
    }

    // A uniform block far larger than the context allows does not link: the request is dropped,
    // the failure logged once for its program.
    GPUSkinPoseBuffer* huge = Pose();
    const std::vector<float> many = Bones(65536);
    // The made-up limits let the choice pass, although the block needs 65536 * 48 = 3,145,728
    // bytes. The failure therefore comes from building the program and not from updating the pose.
    ASSERT_TRUE(device->UpdateSkinPose(huge, many.data(), 65536, Limits(0, true, INT32_MAX)));
    ASSERT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(huge)->Method()->Kind(), TFMethodKind::UniformBuffer);
    GfxBuffer* destination = Buffer(24, kGfxBufferModeStreamOut, nullptr);
    LogCapture capture;
    device->SkinOnGPU(&stream, 1, huge, destination, 2, 2, Layout(2), kSkinOutputPosition, true);
    device->SkinOnGPU(&stream, 1, huge, destination, 2, 2, Layout(2), kSkinOutputPosition, true);
    // Both requests need the same program, so the second finds the failure already known and logs
    // nothing more. Neither stays in the queue.
    EXPECT_EQ(capture.Count("Unable to"), 1u);
    EXPECT_EQ(device->QueuedSkinningJobs(), 0u);
    EXPECT_EQ(device->SkinningProgramCount(), 0u);
    // A pose deleted with a request queued takes the request with it.
    device->SkinOnGPU(&stream, 1, pose, destination, 2, 2, Layout(2), kSkinOutputPosition, false);
    EXPECT_EQ(device->QueuedSkinningJobs(), 1u);
    device->DeleteSkinPoseBuffer(pose);
    // This pose was the first one made, so it is at the front of the list. Left there, TearDown
    // would delete it a second time.
    poses.erase(poses.begin());
    EXPECT_EQ(device->QueuedSkinningJobs(), 0u);
}
