// Skinning with a compute program: the program text, the request check and the device's dispatch.
#include "Runtime/GfxDevice/opengles/ComputeSkinningGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The mesh's channels the program reads, and where they sit in the request.
constexpr int kMeshChannel[5] = {0, 1, 2, 12, 13};
// These are slots, not mesh channel numbers: slot 3 stands for mesh channel 12 through
// kMeshChannel. The same order indexes ComputeSkinRequestGLES::channels and g_Channels in the
// program text, where the slots are written as the literals 0 to 4, so a change here must be made
// there too.
constexpr int kPosition = 0;
constexpr int kNormal = 1;
constexpr int kTangent = 2;
constexpr int kWeights = 3;
constexpr int kIndices = 4;
// The largest request taken: 16 M vertices.
constexpr int kMaxVertices = 1 << 24;

// Accepted for position, normal, tangent and weights. The first three must also pass the 4-byte
// component test in MakeComputeSkinRequest, because the program writes them back as whole floats.
bool IsFloatFormat(int format)
{
    return format == int(VertexFormat::kFloat) || format == int(VertexFormat::kFloat16);
}

// Float formats count as indices too, since the program reads a component as a float and converts
// it to int before it picks a matrix.
bool IsIndexFormat(int format)
{
    switch (VertexFormat(format))
    {
    case VertexFormat::kFloat:
    case VertexFormat::kFloat16:
    case VertexFormat::kUInt8:
    case VertexFormat::kSInt8:
    case VertexFormat::kUInt16:
    case VertexFormat::kSInt16:
    case VertexFormat::kUInt32:
    case VertexFormat::kSInt32:
        return true;
    default:
        return false;
    }
}

// Gives 0, which is never the name of a GL buffer object, for a null buffer or one without a data
// buffer, so callers need a single test. The cast relies on the buffer having been made by this
// device.
GLuint BufferName(const GfxBuffer* buffer)
{
    const BufferGLES* b = static_cast<const BufferGLES*>(buffer);
    return b != nullptr && b->dataBuffer != nullptr ? b->dataBuffer->GetName() : 0;
}
} // namespace

// Assembles the text from fixed pieces. Only the source blocks, the branches of wordAt and the way
// the matrix m is blended depend on the arguments, so one program serves every vertex layout with
// the same two counts; the layout itself arrives in uniforms.
std::string GenerateComputeSkinningShader(int bonesPerVertex, int sourceCount)
{
    if ((bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4) || sourceCount < 1 ||
        sourceCount > kComputeSkinMaxSources)
        return {};
    std::string s = "#version 310 es\n";
    // The dispatch divides the vertex count by this same constant, so both must change together.
    s += "layout(local_size_x = " + std::to_string(kComputeSkinGroupSize) + ") in;\n";
    s += "layout(std430, binding = 0) readonly buffer Pose { mat4 bones[]; } pose;\n";
    // With two sources the pose is at binding 0, s0 at 1, s1 at 2 and the destination at 3.
    // SkinOnGPUCompute binds its buffers by the same arithmetic.
    for (int i = 0; i < sourceCount; ++i)
        s += "layout(std430, binding = " + std::to_string(i + 1) + ") readonly buffer Source" +
             std::to_string(i) + " { uint w[]; } s" + std::to_string(i) + ";\n";
    s += "layout(std430, binding = " + std::to_string(sourceCount + 1) +
         ") writeonly buffer Destination { uint w[]; } dst;\n";
    s += "uniform uvec4 g_Counts;\n"    // vertex count, destination stride, matrix count
         "uniform uvec4 g_Strides;\n"   // per source stream, bytes
         "uniform ivec4 g_Channels[5];\n"; // stream, offset, format, dimension
    // Each stream is a separately named block, so a stream number is turned into a block by a
    // chain of tests. A number that matches none reads as 0.
    s += "uint wordAt(int s, uint i)\n{\n";
    for (int i = 0; i < sourceCount; ++i)
        s += "    if (s == " + std::to_string(i) + ") return s" + std::to_string(i) + ".w[i];\n";
    s += "    return 0u;\n}\n";
    // These sizes must agree with kVertexFormatSize, which the request check uses to prove that a
    // channel stays inside its stride.
    s += "int formatSize(int f)\n{\n"
         "    if (f == 0 || f >= 11) return 4;\n"
         "    if (f == 1 || f == 5 || f == 6 || f == 9 || f == 10) return 2;\n"
         "    return 1;\n}\n";
    // Finds the component's byte address, loads the 32-bit word around it and shifts the wanted
    // bytes down. With stride 20, offset 16, vertex 1, component 2 and one-byte components, the
    // address is 38: word 9, shift 16. Strides in multiples of 4 and offsets in multiples of the
    // component size keep a component from straddling two words. Signed small values are shifted
    // up and back down to extend the sign, so byte 0xFF becomes -1.
    s += "float component(int c, uint v, int i)\n{\n"
         "    ivec4 ch = g_Channels[c];\n"
         "    int size = formatSize(ch.z);\n"
         "    uint a = v * g_Strides[ch.x] + uint(ch.y) + uint(i * size);\n"
         "    uint w = wordAt(ch.x, a >> 2u);\n"
         "    uint shift = (a & 3u) * 8u;\n"
         "    uint b = size == 4 ? w : (size == 2 ? (w >> shift) & 0xFFFFu : (w >> shift) & 0xFFu);\n"
         "    if (ch.z == 0) return uintBitsToFloat(b);\n"
         "    if (ch.z == 1) return unpackHalf2x16(b).x;\n"
         "    if (ch.z == 8) return float(int(b << 24u) >> 24);\n"
         "    if (ch.z == 10) return float(int(b << 16u) >> 16);\n"
         "    if (ch.z == 12) return float(int(b));\n"
         "    return float(b);\n}\n";
    // An index outside the pose's matrices (or negative) takes the nearest one: nothing is read past
    // them, not even in storage a reused buffer holds beyond its size.
    s += "mat4 bone(int k, uint v)\n{\n"
         "    int last = min(int(g_Counts.z), pose.bones.length()) - 1;\n"
         "    return pose.bones[clamp(int(component(4, v, k)), 0, last)];\n}\n";
    // Drops the low two address bits, so the target must be 4-byte aligned. The checks on stride,
    // offset and component size guarantee that.
    s += "void store(uint at, float value) { dst.w[at >> 2u] = floatBitsToUint(value); }\n";
    // The last group may run past the vertices, and those invocations return at once. The others
    // first copy the whole stream 0 record, so data that is not skinned reaches the destination
    // unchanged; the skinned values must be stored after that copy or it would overwrite them.
    s += "void main()\n{\n"
         "    uint v = gl_GlobalInvocationID.x;\n"
         "    if (v >= g_Counts.x) return;\n"
         "    uint stride = g_Counts.y;\n"
         "    uint first = v * stride;\n"
         "    for (uint i = 0u; i < stride; i += 4u)\n"
         "        dst.w[(first + i) >> 2u] = wordAt(0, (v * g_Strides.x + i) >> 2u);\n";
    // One bone ignores weights entirely, which is why the request check lets them be absent. For
    // two, weights 0.5 and 0.3 become 0.625 and 0.375; a sum that is zero, negative, infinite or
    // NaN selects the first bone alone instead of spreading bad values into the matrix.
    if (bonesPerVertex == 1)
        s += "    mat4 m = bone(0, v);\n";
    else if (bonesPerVertex == 2)
        s += "    float w0 = component(3, v, 0);\n"
             "    float w1 = component(3, v, 1);\n"
             "    float sum = w0 + w1;\n"
             "    if (sum > 0.0 && !isinf(sum) && !isnan(sum)) { w0 /= sum; w1 /= sum; } else { w0 = 1.0; w1 = 0.0; }\n"
             "    mat4 m = bone(0, v) * w0 + bone(1, v) * w1;\n";
    else
        s += "    mat4 m = bone(0, v) * component(3, v, 0) + bone(1, v) * component(3, v, 1) +\n"
             "             bone(2, v) * component(3, v, 2) + bone(3, v) * component(3, v, 3);\n";
    // Position uses w = 1 and so takes the matrix's translation, while normal and tangent go
    // through its 3x3 part only. They are not normalized afterwards, so scale in the matrix
    // changes their length. Just three components are stored: a fourth tangent component keeps its
    // copied value.
    s += "    vec3 p = vec3(component(0, v, 0), component(0, v, 1), component(0, v, 2));\n"
         "    vec3 sp = (m * vec4(p, 1.0)).xyz;\n"
         "    uint at = first + uint(g_Channels[0].y);\n"
         "    store(at, sp.x); store(at + 4u, sp.y); store(at + 8u, sp.z);\n"
         "    if (g_Channels[1].w > 0)\n    {\n"
         "        vec3 n = vec3(component(1, v, 0), component(1, v, 1), component(1, v, 2));\n"
         "        vec3 sn = mat3(m) * n;\n"
         "        at = first + uint(g_Channels[1].y);\n"
         "        store(at, sn.x); store(at + 4u, sn.y); store(at + 8u, sn.z);\n"
         "    }\n"
         "    if (g_Channels[2].w > 0)\n    {\n"
         "        vec3 t = vec3(component(2, v, 0), component(2, v, 1), component(2, v, 2));\n"
         "        vec3 st = mat3(m) * t;\n"
         "        at = first + uint(g_Channels[2].y);\n"
         "        store(at, st.x); store(at + 4u, st.y); store(at + 8u, st.z);\n"
         "    }\n"
         "}\n";
    return s;
}

// Validates in dependency order: counts first, then streams, then channels, whose tests use the
// strides recorded on the way. After a failure `out` may be partly filled and must not be used.
// The pose is not looked at here; SkinOnGPUCompute checks it.
bool MakeComputeSkinRequest(const VertexStreamSource* sources, int sourceCount, const GfxBuffer* destination,
                            int vertexCount, int bonesPerVertex, const VertexChannelsInfo& layout,
                            uint32_t channelBits, ComputeSkinRequestGLES& out, std::string& error)
{
    out = ComputeSkinRequestGLES();
    if (sources == nullptr || sourceCount < 1 || sourceCount > kComputeSkinMaxSources || destination == nullptr)
    {
        error = "no sources or no destination";
        return false;
    }
    // Zero is accepted, and the size tests below then pass for any buffer.
    if (vertexCount < 0 || vertexCount > kMaxVertices)
    {
        error = "a vertex count of " + std::to_string(vertexCount);
        return false;
    }
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        error = std::to_string(bonesPerVertex) + " bones per vertex";
        return false;
    }
    out.vertexCount = uint32_t(vertexCount);
    // The stride must be a multiple of 4 because the program copies and addresses records by
    // 32-bit words. The product is taken in 64 bits so that a large request cannot wrap and appear
    // to fit; 1000 vertices of stride 32 need 32,000 bytes.
    for (int i = 0; i < sourceCount; ++i)
    {
        out.strides[i] = sources[i].stride;
        if (sources[i].buffer == nullptr || sources[i].stride == 0 || sources[i].stride % 4 != 0)
        {
            error = "source stream " + std::to_string(i) + " has no buffer or a stride not a multiple of 4";
            return false;
        }
        if (uint64_t(sources[i].stride) * uint64_t(vertexCount) > sources[i].buffer->desc.size)
        {
            error = "source stream " + std::to_string(i) + " is shorter than its vertices";
            return false;
        }
    }
    // The destination receives complete stream 0 records, so it shares that stream's stride.
    out.destinationStride = sources[0].stride;
    if (uint64_t(out.destinationStride) * uint64_t(vertexCount) > destination->desc.size)
    {
        error = "the destination is shorter than the skinned vertices";
        return false;
    }
    for (int c = 0; c < 5; ++c)
    {
        const uint8_t* ch = layout.channels[kMeshChannel[c]];
        const int stream = ch[0];
        const int offset = ch[1];
        const int format = ch[2];
        int dimension = ch[3];
        // Normals and tangents are skinned only when asked for; weights are read for 2 and 4 bones.
        if ((c == kNormal || c == kTangent) && (channelBits & (1u << uint32_t(c))) == 0)
            dimension = 0;
        // Zeroing the dimension also skips the format and fit tests, so unused weights in an
        // unreadable format do not refuse a one-bone request.
        if (c == kWeights && bonesPerVertex == 1)
            dimension = 0;
        // Vectors need three components, weights and indices one per bone. More than needed is
        // allowed, as with a four-component tangent.
        const int needed = c == kPosition ? 3
                         : c == kNormal   ? 3
                         : c == kTangent  ? 3
                         : c == kWeights  ? bonesPerVertex
                                          : bonesPerVertex;
        if (dimension == 0 && (c == kPosition || c == kIndices || (c == kWeights && bonesPerVertex > 1)))
        {
            error = "channel " + std::to_string(kMeshChannel[c]) + " is missing";
            return false;
        }
        // The channel's entry stays all zero from the reset, and a zero dimension is what makes
        // the program skip normal or tangent.
        if (dimension == 0)
            continue;
        // The upper bound on the format also protects the lookup in kVertexFormatSize that
        // follows.
        const bool formatOk = c == kIndices ? IsIndexFormat(format) : IsFloatFormat(format);
        if (!formatOk || format >= int(kVertexFormatCount))
        {
            error = "channel " + std::to_string(kMeshChannel[c]) + " has format " + std::to_string(format);
            return false;
        }
        const int size = kVertexFormatSize[format];
        // The stream test must come first, since it keeps the strides lookup within the sources.
        // Three 4-byte components at offset 12 end at byte 24, so they fit a stride of 24 but not
        // one of 20. Position, normal and tangent must be in stream 0 because their results go
        // over the same offsets in the copied record.
        if (stream >= sourceCount || dimension < needed || offset % size != 0 ||
            uint32_t(offset + size * dimension) > out.strides[stream] ||
            (c <= kTangent && (stream != 0 || size != 4)))
        {
            error = "channel " + std::to_string(kMeshChannel[c]) + " does not fit its stream";
            return false;
        }
        out.channels[c][0] = stream;
        out.channels[c][1] = offset;
        out.channels[c][2] = format;
        out.channels[c][3] = dimension;
    }
    return true;
}

// Builds a program on first use and caches it by its two counts; the result is 0 when it cannot be
// built.
GLuint GfxDeviceGLES::GetComputeSkinningProgram(int bonesPerVertex, int sourceCount)
{
    // The source count fits in the low 8 bits, so keys do not collide: 4 bones with 2 sources give
    // 1026.
    const uint32_t key = uint32_t(bonesPerVertex) << 8 | uint32_t(sourceCount);
    if (auto it = m_ComputeSkinningPrograms.find(key); it != m_ComputeSkinningPrograms.end())
        return it->second;
    // A program that failed once is not tried again (its errors were logged then).
    if (m_FailedComputeSkinningPrograms.count(key) != 0)
        return 0;
    const GLuint program = BuildGlslComputeProgram(m_Api, GenerateComputeSkinningShader(bonesPerVertex, sourceCount));
    if (program == 0)
    {
        ErrorString("ERROR: Unable to build the compute skinning program!\n");
        m_FailedComputeSkinningPrograms.insert(key);
        return 0;
    }
    m_ComputeSkinningPrograms.emplace(key, program);
    return program;
}

// Runs every check before the dispatch, so false means that nothing was skinned.
bool GfxDeviceGLES::SkinOnGPUCompute(const VertexStreamSource* sources, int sourceCount, GfxBuffer* pose,
                                         GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                                         const VertexChannelsInfo& layout, uint32_t channelBits)
{
    if ((GetGraphicsCaps().meshFlags & kMeshFlagComputeSkinning) == 0 || m_Api.GL().glDispatchCompute == nullptr)
        return false;
    ComputeSkinRequestGLES request;
    std::string error;
    // At least one whole matrix is required, otherwise the program's highest matrix index would be
    // -1. The pose is tested before the request, and the message repeats that test because `error`
    // is still empty in that case.
    if (pose == nullptr || pose->desc.size < 64 ||
        !MakeComputeSkinRequest(sources, sourceCount, destination, vertexCount, bonesPerVertex, layout, channelBits,
                                request, error))
    {
        ErrorStringMsg("OPENGL: a compute skinning request is refused (%s)",
                       pose == nullptr || pose->desc.size < 64 ? "no pose" : error.c_str());
        return false;
    }
    // An empty request counts as done once it has passed the checks, without building a program.
    if (vertexCount == 0)
        return true;
    const GLuint program = GetComputeSkinningProgram(bonesPerVertex, sourceCount);
    if (program == 0)
        return false;
    BufferGLES* out = static_cast<BufferGLES*>(destination);
    out->EnsureDataBuffer(out->dataBuffer, std::max<uint32_t>(out->desc.size, 4), std::max(out->usage, 0));
    if (out->dataBuffer == nullptr)
        return false;
    // Storage is made lazily, so a data buffer may still have no GL object. Asking for its own
    // size creates one then and does nothing otherwise.
    out->dataBuffer->EnsureSize(out->dataBuffer->GetSize());
    const GLuint poseName = BufferName(pose);
    if (poseName == 0)
    {
        ErrorString("OPENGL: the compute skin pose buffer has no storage");
        return false;
    }
    // Inputs are not given storage here as the destination is: a source without any has no
    // vertices to read.
    for (int i = 0; i < sourceCount; ++i)
        if (BufferName(sources[i].buffer) == 0)
        {
            ErrorStringMsg("OPENGL: source stream %d of a compute skinning request has no storage", i);
            return false;
        }
    const GLEntryPoints& gl = m_Api.GL();
    // glUniform calls write to the program in use, so the program is set before the uniforms.
    SetProgramState(program, false, 0, 0);
    // Integer division drops an incomplete matrix at the end: a pose of 200 bytes counts as 3.
    const GLuint counts[4] = {request.vertexCount, request.destinationStride, pose->desc.size / 64u, 0};
    gl.glUniform4uiv(gl.glGetUniformLocation(program, "g_Counts"), 1, counts);
    gl.glUniform4uiv(gl.glGetUniformLocation(program, "g_Strides"), 1, request.strides);
    gl.glUniform4iv(gl.glGetUniformLocation(program, "g_Channels"), 5, &request.channels[0][0]);
    m_Api.BindStorageBuffer(kComputeSkinPoseBinding, poseName);
    for (int i = 0; i < sourceCount; ++i)
        m_Api.BindStorageBuffer(i + 1, BufferName(sources[i].buffer));
    m_Api.BindStorageBuffer(sourceCount + 1, out->dataBuffer->GetName());
    // Earlier writes into the sources or the pose (uploads, other dispatches) are seen first.
    if (gl.glMemoryBarrier != nullptr)
        gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    // Rounds up to whole groups: 130 vertices take 3 groups, and main discards the 62 extra
    // invocations.
    gl.glDispatchCompute(GLuint((request.vertexCount + kComputeSkinGroupSize - 1) / kComputeSkinGroupSize), 1, 1);
    // The skinned vertices are drawn, copied or read back next.
    if (gl.glMemoryBarrier != nullptr)
        gl.glMemoryBarrier(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT |
                           GL_BUFFER_UPDATE_BARRIER_BIT);
    // The use stamps keep the pool from handing these buffers out again while the GPU may still
    // work on this dispatch. The data buffers of pose and sources are known to exist, since their
    // names were tested above.
    out->dataBuffer->MarkWritten();
    out->dataBuffer->MarkUsed();
    static_cast<BufferGLES*>(pose)->dataBuffer->MarkUsed();
    for (int i = 0; i < sourceCount; ++i)
        static_cast<BufferGLES*>(sources[i].buffer)->dataBuffer->MarkUsed();
    return true;
}
