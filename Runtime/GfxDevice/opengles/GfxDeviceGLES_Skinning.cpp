// GfxDeviceGLES: GPU skinning through transform feedback — pose buffers, the program cache and
// the queue of skinning requests.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Tested against the meshFlags of the graphics caps: while the bit is clear, CreateSkinPoseBuffer
// hands out no pose, and without a pose both skinning entry points turn a request away.
constexpr uint32_t kGPUSkinningMeshFlag = 1u << 0;
// Sizes the stream array on the stack of RunSkinningJob. SkinOnGPU refuses a larger source count
// before a job is queued, so the loops over a job's sources need no check of their own.
constexpr int kMaxSkinSources = 4;
// The largest request taken: 16 M vertices (a bound on what a caller may hand over).
constexpr int kMaxSkinVertices = 1 << 24;

// A range test, so it relies on the ES levels lying next to each other in GLContextLevel, from
// ES20 up to ES31AEP. The answer picks the dialect in which the skinning shaders are generated.
bool IsESLevel(GLContextLevel level)
{
    return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
}

// Gives 0, the GL name for no buffer, both for a missing source and for one whose data buffer has
// not been made, so a job may carry empty source slots.
GLuint StreamBufferName(const GfxBuffer* buffer)
{
    const BufferGLES* b = static_cast<const BufferGLES*>(buffer);
    return b != nullptr && b->dataBuffer != nullptr ? b->dataBuffer->GetName() : 0;
}
}  // namespace

GPUSkinPoseBuffer* GfxDeviceGLES::CreateSkinPoseBuffer()
{
    // Transform feedback does not exist in ES 2, hence the level test beside the capability bit.
    // Callers must be ready for a null result, which means that skinning has to happen elsewhere.
    if ((GetGraphicsCaps().meshFlags & kGPUSkinningMeshFlag) == 0 || m_Api.Level() == kGLContextLevelES20 ||
        m_Api.Level() == kGLContextLevelNone)
        return nullptr;
    return NEW_WITH_LABEL(TransformFeedbackSkinPoseBuffer, m_MemLabel)();
}

void GfxDeviceGLES::DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    // A null buffer and a pose of another type both end here with nothing deleted.
    TransformFeedbackSkinPoseBuffer* pose = dynamic_cast<TransformFeedbackSkinPoseBuffer*>(buffer);
    if (pose == nullptr)
        return;
    // Queued jobs hold a bare pointer to their pose and use it only when the queue runs. They are
    // dropped before the pose is freed, otherwise RunSkinningJob would call into freed memory.
    for (auto it = m_SkinningJobs.begin(); it != m_SkinningJobs.end();)
        it = it->second.pose == pose ? m_SkinningJobs.erase(it) : std::next(it);
    DeleteWithLabel(pose, m_MemLabel);
}

SkinningLimitsGLES GfxDeviceGLES::SkinningLimits() const
{
    const GraphicsCapsGLES& caps = m_Api.Caps();
    SkinningLimitsGLES limits;
    limits.maxVertexUniformComponents = caps.maxVertexUniformComponents;
    limits.hasUniformBuffers = caps.hasUniformBuffers;
    limits.maxUniformBlockSize = caps.maxUniformBlockSize;
    limits.maxTextureSize = caps.maxTextureSize;
    return limits;
}

bool GfxDeviceGLES::UpdateSkinPose(GPUSkinPoseBuffer* buffer, const float* matrices, int boneCount,
                                   const SkinningLimitsGLES& limits)
{
    // The cast tells a pose of this device from one made by another implementation, which has no
    // Update that could take these limits. A null buffer takes the same error path.
    TransformFeedbackSkinPoseBuffer* pose = dynamic_cast<TransformFeedbackSkinPoseBuffer*>(buffer);
    if (pose == nullptr)
    {
        ErrorString("OPENGL: a skin pose buffer of another device was handed to this one");
        return false;
    }
    return pose->Update(*this, matrices, boneCount, limits);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinPoseData* pose)
{
    // Without pose data the buffer keeps its present matrices. The result of UpdateSkinPose is
    // dropped here, so callers who must know about a failure should call that method directly.
    if (pose == nullptr)
        return;
    UpdateSkinPose(buffer, pose->matrices, pose->boneCount, SkinningLimits());
}

const GfxDeviceGLES::SkinningProgramGLES* GfxDeviceGLES::GetSkinningProgram(uint32_t outputFlags, int bonesPerVertex,
                                                                            TFMethodKind kind, int capacity)
{
    // All four values shape the generated vertex shader, so all four belong in the key. Anything
    // new that changes the shader text has to join them, or two different programs would share one
    // entry.
    const uint64_t key = SkinningProgramKey(outputFlags, bonesPerVertex, kind, capacity);
    if (auto it = m_SkinningPrograms.find(key); it != m_SkinningPrograms.end())
        return &it->second;
    // A program that failed once is not tried again (its errors were logged then).
    if (m_FailedSkinningPrograms.count(key) != 0)
        return nullptr;
    const bool es = IsESLevel(m_Api.Level());
    const GLEntryPoints& gl = m_Api.GL();
    // One fragment shader serves all the skinning programs and is compiled on first use. It stays
    // 0 after a failure, so a request with another key tries the compilation again.
    if (m_SkinningFragmentShader == 0)
    {
        GLuint fs = GLCompileShader(m_Api, GL_FRAGMENT_SHADER, GenerateSkinningFragmentShader(es).c_str());
        if (!CheckShaderCompiled(m_Api, fs))
        {
            ErrorString("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            m_FailedSkinningPrograms.insert(key);
            return nullptr;
        }
        m_SkinningFragmentShader = fs;
    }
    const std::string text = GenerateSkinningVertexShader(es, outputFlags, bonesPerVertex, kind, capacity);
    GLuint vs = GLCompileShader(m_Api, GL_VERTEX_SHADER, text.c_str());
    if (!CheckShaderCompiled(m_Api, vs))
    {
        ErrorString("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        m_FailedSkinningPrograms.insert(key);
        return nullptr;
    }
    GLuint program = GLCreateProgram(m_Api, vs, 0, 0, 0, m_SkinningFragmentShader);
    // The order here is the order of the outputs within each skinned vertex. With position and
    // tangent requested, the list is out_pos, out_tangent with a count of 2, and the tangent
    // directly follows the position.
    const char* varyings[3];
    GLsizei varyingCount = 0;
    if (outputFlags & kSkinOutputPosition)
        varyings[varyingCount++] = "out_pos";
    if (outputFlags & kSkinOutputNormal)
        varyings[varyingCount++] = "out_normal";
    if (outputFlags & kSkinOutputTangent)
        varyings[varyingCount++] = "out_tangent";
    // GL takes the list of captured outputs into account only at link time, so this call must come
    // before glLinkProgram. Interleaved capture puts all outputs into the single buffer that
    // RunSkinningJob binds at index 0.
    gl.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    gl.glLinkProgram(program);
    if (!CheckProgramLinked(m_Api, program))
    {
        ErrorString("ERROR: Unable to link Transform Feedback shader!\n");
        GLDeleteShader(m_Api, vs);
        m_FailedSkinningPrograms.insert(key);
        return nullptr;
    }
    SkinningProgramGLES entry;
    entry.program = program;
    entry.vertexShader = vs;
    if (kind == TFMethodKind::UniformBuffer)
    {
        const GLuint block = gl.glGetUniformBlockIndex(program, "MtxBlock");
        // The meaning of boneBinding depends on the method: a uniform block index here, a uniform
        // location in the other branch. In both cases -1 stands for a name the linked program does
        // not have.
        entry.boneBinding = block == GL_INVALID_INDEX ? -1 : GLint(block);
        if (block != GL_INVALID_INDEX)
            gl.glUniformBlockBinding(program, block, 0);
    }
    else
    {
        entry.boneBinding = gl.glGetUniformLocation(program, "bones");
        if (kind == TFMethodKind::Texture)
        {
            // glUniform1i acts on the program in use, so the program is made current first. The
            // sampler then reads texture unit 0 for the rest of the program's life.
            SetProgramState(program, false, 0, 0);
            gl.glUniform1i(entry.boneBinding, 0);
        }
    }
    return &m_SkinningPrograms.emplace(key, entry).first->second;
}

bool GfxDeviceGLES::SkinOnGPUWithPose(const VertexStreamSource* sources, int sourceCount,
                                      GPUSkinPoseBuffer* pose, GfxBuffer* destination, int vertexCount,
                                      int bonesPerVertex, const VertexChannelsInfo& layout,
                                      uint32_t outputFlags, bool executeNow)
{
    // The mesh's blend-weight and blend-index channels (the last two of its fourteen), and the
    // formats (float, half) the skinning programs read bone indices in: integer indices would be
    // bound as integer attributes, which the programs' float inputs cannot take.
    constexpr size_t kMeshBlendWeight = 12;
    constexpr size_t kMeshBlendIndices = 13;
    constexpr uint8_t kLastFloatFormat = 1;
    const auto* feedback = dynamic_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    // Element 2 of a channel is its format. False tells the caller that this path cannot take the
    // mesh, and nothing has been queued or logged at that point.
    if (feedback == nullptr || feedback->Method() == nullptr ||
        layout.channels[kMeshBlendIndices][2] > kLastFloatFormat)
        return false;
    // The skinning programs expect bone indices in channel 5 and weights in channel 6, whereas the
    // mesh keeps them in 13 and 12. Position, normal and tangent stay at 0 to 2. Each channel is
    // four bytes, copied whole.
    VertexChannelsInfo mapped;
    std::memcpy(mapped.channels[0], layout.channels[0], 4);
    std::memcpy(mapped.channels[1], layout.channels[1], 4);
    std::memcpy(mapped.channels[2], layout.channels[2], 4);
    std::memcpy(mapped.channels[5], layout.channels[kMeshBlendIndices], 4);
    std::memcpy(mapped.channels[6], layout.channels[kMeshBlendWeight], 4);
    SkinOnGPU(sources, sourceCount, pose, destination, vertexCount, bonesPerVertex, mapped, outputFlags,
              executeNow);
    // True means that the request went on to SkinOnGPU. That method reports its own refusals
    // through the log, not through this result.
    return true;
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource* sources, int sourceCount, GPUSkinPoseBuffer* poseBuffer,
                              GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                              const VertexChannelsInfo& layout, uint32_t outputFlags, bool executeNow)
{
    TransformFeedbackSkinPoseBuffer* pose = dynamic_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
    // Three bones per vertex are refused like any other count outside 1, 2 and 4.
    const bool bonesOk = bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4;
    if (pose == nullptr || pose->Method() == nullptr || destination == nullptr || sources == nullptr ||
        sourceCount < 1 || sourceCount > kMaxSkinSources || !bonesOk || vertexCount < 0 ||
        vertexCount > kMaxSkinVertices || (outputFlags & kSkinOutputPosition) == 0 || (outputFlags & ~7u) != 0)
    {
        ErrorStringMsg("OPENGL: a GPU skinning request is refused (%d sources, %d vertices, %d bones per vertex, "
                       "outputs 0x%x%s)",
                       sourceCount, vertexCount, bonesPerVertex, outputFlags,
                       pose == nullptr || pose->Method() == nullptr ? ", no pose" : "");
        return;
    }
    // Computed in 64 bits so that a large request cannot wrap around and pass the size test. Zero
    // vertices need zero bytes and are accepted.
    const uint64_t needed = uint64_t(vertexCount) * SkinnedVertexSize(outputFlags);
    if (needed > destination->desc.size)
    {
        ErrorStringMsg("OPENGL: %d skinned vertices need %llu bytes; the destination holds %u", vertexCount,
                       static_cast<unsigned long long>(needed), unsigned(destination->desc.size));
        return;
    }
    const SkinningProgramGLES* program =
        GetSkinningProgram(outputFlags, bonesPerVertex, pose->Method()->Kind(), pose->BoneCapacity());
    if (program != nullptr)
    {
        SkinningJobGLES job;
        for (int i = 0; i < sourceCount; ++i)
        {
            job.sources[i] = sources[i].buffer;
            job.strides[i] = sources[i].stride;
        }
        job.sourceCount = sourceCount;
        // The job points into the program cache and at buffers and a pose it does not own. They
        // must outlive the queue, which is why the delete, forget and release methods remove jobs
        // first.
        job.program = program;
        job.destination = destination;
        job.pose = pose;
        job.vertexCount = vertexCount;
        job.bonesPerVertex = bonesPerVertex;
        job.layout = layout;
        job.outputFlags = outputFlags;
        m_SkinningJobs.emplace(program->program, job);
    }
    // Runs the whole queue, not just this request, and does so even when no program could be made
    // for it. Requests refused by the checks above return earlier and leave the queue waiting.
    if (executeNow)
        ExecuteSkinningJobs();
}

void GfxDeviceGLES::RunSkinningJob(const SkinningJobGLES& job)
{
    BufferGLES* destination = static_cast<BufferGLES*>(job.destination);
    // 32 bits are enough here: with at most 2^24 vertices, the product stays below 2^32 for any
    // vertex smaller than 256 bytes.
    const uint32_t needed = uint32_t(job.vertexCount) * SkinnedVertexSize(job.outputFlags);
    // At least 4 bytes are asked for, so a job of zero vertices still has a buffer to bind. A
    // negative usage is taken as 0.
    destination->EnsureDataBuffer(destination->dataBuffer, std::max<uint32_t>(needed, 4), std::max(destination->usage, 0));
    if (destination->dataBuffer == nullptr)
        return;
    // Transform feedback writes into GL storage: make it now if the buffer has none yet.
    destination->dataBuffer->EnsureSize(destination->dataBuffer->GetSize());
    m_Api.BindTransformFeedbackBuffer(0, destination->dataBuffer->GetName());
    SetProgramState(job.program->program, false, 0, 0);
    job.pose->Method()->Bind(job.program->boneBinding);
    VertexStreamGLES streams[kMaxSkinSources];
    for (int i = 0; i < job.sourceCount; ++i)
    {
        streams[i].buffer = StreamBufferName(job.sources[i]);
        streams[i].stride = job.strides[i];
    }
    BindVertexAttributes(m_Api, SkinningAttributeMask(job.outputFlags, job.bonesPerVertex), job.layout, streams,
                         job.sourceCount, 0, 0, VertexStreamGLES());
    // Drawn as points, so each input vertex runs through the shader and is captured exactly once,
    // in order. Vertex i of the sources therefore lands at vertex i of the destination.
    GLDrawTransformFeedback(m_Api, kGLTopologyPoints, job.vertexCount);
    job.pose->Method()->AfterDraw();
    destination->dataBuffer->MarkWritten();
    destination->dataBuffer->MarkUsed();
    for (int i = 0; i < job.sourceCount; ++i)
        if (BufferGLES* source = static_cast<BufferGLES*>(job.sources[i]); source != nullptr && source->dataBuffer)
            source->dataBuffer->MarkUsed();
}

void GfxDeviceGLES::ExecuteSkinningJobs()
{
    if (m_SkinningJobs.empty())
        return;
    const GLEntryPoints& gl = m_Api.GL();
    // Only the captured vertices are wanted, so rasterization is off for the whole batch. It has
    // to be switched on again afterwards, because later draws and clears would otherwise leave no
    // pixels.
    gl.glEnable(GL_RASTERIZER_DISCARD);
    for (const auto& entry : m_SkinningJobs)
        RunSkinningJob(entry.second);
    m_SkinningJobs.clear();
    gl.glDisable(GL_RASTERIZER_DISCARD);
    // Binding point 0 is the one the bone block was assigned to. It is released together with the
    // feedback buffer, so that neither stays attached after the batch.
    if (m_Api.Caps().maxUniformBufferBindings >= 1)
        m_Api.BindUniformBuffer(0, 0);
    m_Api.BindTransformFeedbackBuffer(0, 0);
}

void GfxDeviceGLES::ForgetSkinningJobsFor(const GfxBuffer* buffer)
{
    // To be called before a buffer goes away, as jobs keep plain pointers to their sources and
    // destination. The job reference is read completely before the erase that invalidates it.
    for (auto it = m_SkinningJobs.begin(); it != m_SkinningJobs.end();)
    {
        const SkinningJobGLES& job = it->second;
        bool uses = job.destination == buffer;
        for (int i = 0; i < job.sourceCount; ++i)
            uses = uses || job.sources[i] == buffer;
        it = uses ? m_SkinningJobs.erase(it) : std::next(it);
    }
}

void GfxDeviceGLES::ReleaseSkinningResources(bool contextGone)
{
    // Jobs go first, since each points at an entry of the program cache cleared below.
    m_SkinningJobs.clear();
    // When the context is gone its GL names have gone with it, so only the bookkeeping is emptied.
    // Deleting the old numbers could hit unrelated objects of a new context.
    for (auto& entry : m_SkinningPrograms)
        if (!contextGone)
        {
            m_Api.DeleteProgram(entry.second.program);
            GLDeleteShader(m_Api, entry.second.vertexShader);
        }
    m_SkinningPrograms.clear();
    // Failures are forgotten too, which lets each program be tried afresh in the next context.
    m_FailedSkinningPrograms.clear();
    for (auto& entry : m_ComputeSkinningPrograms)
        if (!contextGone)
            m_Api.DeleteProgram(entry.second);
    m_ComputeSkinningPrograms.clear();
    m_FailedComputeSkinningPrograms.clear();
    if (m_SkinningFragmentShader != 0 && !contextGone)
        GLDeleteShader(m_Api, m_SkinningFragmentShader);
    m_SkinningFragmentShader = 0;
}
