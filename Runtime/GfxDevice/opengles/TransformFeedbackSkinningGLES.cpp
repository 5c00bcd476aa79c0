/*
 * Skins meshes on the GPU with a vertex shader whose outputs are meant for capture: the code here
 * stores the bone matrices of a pose and generates the shader source that reads them.
 * TransformFeedbackSkinPoseBuffer::Update picks a storage method by bone capacity and device
 * limits, then packs the matrices between BeginWrite and EndWrite; Bind and AfterDraw belong
 * around the draw that follows. The shader generator must be given the same method kind and
 * capacity as the pose, because both are fixed in its source. Attribute mask, vertex size and
 * program key are derived from the same output flags and bone count per vertex.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Three rows of four floats, 48 bytes a bone. The uniform block limit in TFMethodCanHold and the
// bones arrays in the shader count on the same layout.
constexpr int kFloatsPerBone = 12;
constexpr int kConstantBufferUsage = 8;
constexpr int kFormatRGBA32Float = 52;  // four 32-bit floats per texel

// Plain uniforms, resized to each write.
class UniformTFMethod final : public TFMethod
{
public:
    explicit UniformTFMethod(GfxDeviceGLES& device) : TFMethod(device, TFMethodKind::Uniforms) {}
    float* BeginWrite(size_t floatCount) override
    {
        m_Data.resize(floatCount);
        return m_Data.data();
    }
    void EndWrite() override {}
    void Bind(GLint binding) override
    {
        // The count is in vec4s, three for each bone of capacity: 32 bones give 384 floats and a
        // count of 96. A negative location means the program has no such uniform, so nothing is
        // set.
        if (binding >= 0 && !m_Data.empty())
            m_Device.Api().GL().glUniform4fv(binding, GLsizei(m_Data.size() / 4), m_Data.data());
    }

private:
    std::vector<float> m_Data;
};

// One pooled uniform buffer per write (the previous one goes back to the pool, which keeps it
// until the GPU is done with it). The floats are staged and uploaded in one piece.
class UniformBufferTFMethod final : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GfxDeviceGLES& device) : TFMethod(device, TFMethodKind::UniformBuffer) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* BeginWrite(size_t floatCount) override
    {
        DataBufferPoolGLES* pool = m_Device.BufferPool();
        if (pool == nullptr)
            return nullptr;
        // A buffer the GPU may still read is never overwritten; it is swapped for another from the
        // pool. One that is idle and large enough is used again.
        if (m_Buffer != nullptr && (m_Buffer->IsInFlight() || m_Buffer->GetSize() < floatCount * 4))
        {
            m_Buffer->Release();
            m_Buffer = nullptr;
        }
        if (m_Buffer == nullptr)
            m_Buffer = pool->Acquire(uint32_t(floatCount * 4), kConstantBufferUsage, false);
        if (m_Buffer == nullptr)
            return nullptr;
        // Null is returned before this point when there is no pool or no buffer, and Update then
        // reports failure without calling EndWrite.
        m_Staging.resize(floatCount);
        return m_Staging.data();
    }
    void EndWrite() override
    {
        if (m_Buffer == nullptr || m_Staging.empty())
            return;
        m_Buffer->Upload(0, uint32_t(m_Staging.size() * 4), m_Staging.data());
        m_Buffer->MarkWritten();
    }
    void Bind(GLint) override
    {
        // The location argument is not needed: the block is read from binding point 0, which is
        // what a GLSL uniform block uses unless the program is told otherwise.
        if (m_Buffer != nullptr)
            m_Device.Api().BindUniformBuffer(0, m_Buffer->GetName());
    }
    void AfterDraw() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->MarkUsed();
    }

private:
    DataBufferGLES* m_Buffer = nullptr;
    std::vector<float> m_Staging;
};

// Three float textures in turn, so queued work reading one is never overwritten by the next pose.
class TextureTFMethod final : public TFMethod
{
public:
    explicit TextureTFMethod(GfxDeviceGLES& device) : TFMethod(device, TFMethodKind::Texture) {}
    ~TextureTFMethod() override
    {
        for (GLuint& name : m_Textures)
            if (name != 0)
                m_Device.TextureObjects().DeleteTexture(name);
    }
    float* BeginWrite(size_t floatCount) override
    {
        // One texture row per bone, three RGBA texels wide: 384 floats make 32 rows. The staging
        // vector only grows, so the upload size must come from m_Rows and not from the vector's
        // size.
        m_Rows = int(floatCount / kFloatsPerBone);
        if (m_Data.size() < floatCount)
            m_Data.resize(floatCount);
        return m_Data.data();
    }
    void EndWrite() override
    {
        TextureObjectsGLES& objects = m_Device.TextureObjects();
        GLuint& name = m_Textures[m_Current];
        if (name != 0 && m_RowsAllocated[m_Current] < m_Rows)
        {
            objects.DeleteTexture(name);
            // DeleteTexture leaves kGLUnknownName in the variable, not 0, so it is cleared here
            // for the creation branch below to run.
            name = 0;
        }
        if (name == 0)
        {
            name = objects.CreateTexture(GL_TEXTURE_2D, kFormatRGBA32Float, 1, 1, 3, m_Rows, 1);
            m_RowsAllocated[m_Current] = m_Rows;
            // Float texels are read exactly: no filtering (32-bit floats are not filterable on ES).
            m_Device.SetTextureUnit(name, GL_TEXTURE_2D, 0, -1);
            // glTexParameteri changes the texture bound on the active unit, which is why the new
            // texture is bound first. It is done once per texture, as the parameters stay with it.
            const GLEntryPoints& gl = m_Device.Api().GL();
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        if (name == 0 || name == kGLUnknownName)
            return;
        objects.UploadTextureRegion(name, GL_TEXTURE_2D, kFormatRGBA32Float, 0, 0, 0, 0, 3, m_Rows, 1,
                                    size_t(m_Rows) * kFloatsPerBone * 4, m_Data.data());
    }
    void Bind(GLint) override
    {
        if (m_Textures[m_Current] != 0)
            m_Device.SetTextureUnit(m_Textures[m_Current], GL_TEXTURE_2D, 0, -1);
    }
    // Moves on to the next of the three slots, so the next pose is written to a different texture.
    // EndWrite, Bind and the draw must all come before this; a Bind after it, without a new write,
    // would pick another slot's texture.
    void AfterDraw() override
    {
        m_Device.SetTextureUnit(0, GL_TEXTURE_2D, 0, -1);
        m_Current = (m_Current + 1) % 3;
    }

private:
    std::vector<float> m_Data;
    GLuint m_Textures[3] = {};
    int m_RowsAllocated[3] = {};
    int m_Current = 0;
    int m_Rows = 0;
};

void Append(std::string& s, const char* a)
{
    s += a;
}
}  // namespace

// Tries plain uniforms first, then a uniform buffer, and falls back to a texture without testing a
// limit for it.
TFMethodKind ChooseTFMethod(int capacity, const SkinningLimitsGLES& limits)
{
    if (TFMethodCanHold(TFMethodKind::Uniforms, capacity, limits))
        return TFMethodKind::Uniforms;
    if (TFMethodCanHold(TFMethodKind::UniformBuffer, capacity, limits))
        return TFMethodKind::UniformBuffer;
    return TFMethodKind::Texture;
}

bool TFMethodCanHold(TFMethodKind kind, int bones, const SkinningLimitsGLES& limits)
{
    switch (kind)
    {
    case TFMethodKind::Uniforms:
        // A bone takes three vec4s, and ten vec4s are held back from the total. With 1024
        // components: 256 - 10 = 246, 246 / 3 = 82, and as the comparison is strict at most 81
        // bones fit.
        return bones < (limits.maxVertexUniformComponents / 4 - 10) / 3;
    case TFMethodKind::UniformBuffer:
        // 48 bytes a bone, so a block of 16384 bytes holds 341 bones.
        return limits.hasUniformBuffers && limits.maxUniformBlockSize / 48 >= bones;
    case TFMethodKind::Texture:
        // Bones are texture rows, so the height limit is the bone limit.
        return limits.maxTextureSize >= bones;
    }
    return false;
}

std::unique_ptr<TFMethod> CreateTFMethod(GfxDeviceGLES& device, TFMethodKind kind)
{
    switch (kind)
    {
    case TFMethodKind::Uniforms:
        return std::make_unique<UniformTFMethod>(device);
    case TFMethodKind::UniformBuffer:
        return std::make_unique<UniformBufferTFMethod>(device);
    case TFMethodKind::Texture:
        return std::make_unique<TextureTFMethod>(device);
    }
    return nullptr;
}

// Stores a pose for the next draw and returns false if it could not. Null matrices are accepted
// only with zero bones. The method kind can change here, so a program has to be chosen after this
// call, from the kind and capacity it leaves.
bool TransformFeedbackSkinPoseBuffer::Update(GfxDeviceGLES& device, const float* matrices, int boneCount,
                                             const SkinningLimitsGLES& limits)
{
    if (boneCount < 0 || boneCount > kMaxBones || (matrices == nullptr && boneCount != 0))
    {
        ErrorStringMsg("OPENGL: a skin pose of %d bones is refused (at most %d, with their matrices)", boneCount,
                       kMaxBones);
        return false;
    }
    const int capacity = SkinBoneCapacity(boneCount);
    // The method is replaced only when it can't hold the new capacity. A pose that shrinks
    // therefore keeps its kind, even where ChooseTFMethod would now prefer another.
    if (capacity != m_BoneCapacity && m_Method && !m_Method->CanHold(capacity, limits))
        m_Method.reset();
    m_BoneCapacity = capacity;
    if (!m_Method)
        m_Method = CreateTFMethod(device, ChooseTFMethod(capacity, limits));
    if (!m_Method || capacity == 0)
        return m_Method != nullptr;
    float* out = m_Method->BeginWrite(size_t(capacity) * kFloatsPerBone);
    if (out == nullptr)
        return false;
    // The staging memory may still hold an earlier pose. Clearing it makes the rows between
    // boneCount and the capacity zero instead of stale bones.
    std::fill(out, out + size_t(capacity) * kFloatsPerBone, 0.0f);
    for (int bone = 0; bone < std::min(capacity, boneCount); ++bone)
    {
        const float* m = matrices + size_t(bone) * 16;
        float* row = out + size_t(bone) * kFloatsPerBone;
        // Turns a column-major 4x4 matrix into its first three rows; the last row is dropped and
        // the shader puts back 0, 0, 0, 1. The translation in m[12], m[13] and m[14] lands in
        // row[3], row[7] and row[11].
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                row[r * 4 + c] = m[r + c * 4];
    }
    m_Method->EndWrite();
    return true;
}

// Bits are fixed per attribute: 0 position, 1 normal, 2 tangent, 5 bone indices, 6 weights.
// Normals with four bones give 1 + 2 + 32 + 64 = 99. With a single bone there are no weights to
// fetch.
uint32_t SkinningAttributeMask(uint32_t outputFlags, int bonesPerVertex)
{
    uint32_t mask = 1u | (1u << 5);
    if (outputFlags & kSkinOutputNormal)
        mask |= 1u << 1;
    if (outputFlags & kSkinOutputTangent)
        mask |= 1u << 2;
    if (bonesPerVertex >= 2)
        mask |= 1u << 6;
    return mask;
}

// Bytes per output vertex: position 12, normal 12, tangent 16, so 40 with everything on. The sizes
// match the vec3, vec3 and vec4 outputs of the generated shader.
uint32_t SkinnedVertexSize(uint32_t outputFlags)
{
    return 12u + ((outputFlags & kSkinOutputNormal) ? 12u : 0u) + ((outputFlags & kSkinOutputTangent) ? 16u : 0u);
}

// Packs what shapes the vertex shader into separate bit ranges: flags in 0 to 2, bones per vertex
// in 3 to 5, kind in 6 and 7, capacity from 8 up. Flags 3, four bones, kind 1 and capacity 32 give
// 3 + 32 + 64 + 8192 = 8291. Capacity belongs in the key because it is a constant in the source.
uint64_t SkinningProgramKey(uint32_t outputFlags, int bonesPerVertex, TFMethodKind kind, int capacity)
{
    return uint64_t(outputFlags & 7u) | uint64_t(uint32_t(bonesPerVertex) & 7u) << 3 |
           uint64_t(uint32_t(kind) & 3u) << 6 | uint64_t(uint32_t(capacity)) << 8;
}

std::string GenerateSkinningFragmentShader(bool es)
{
    std::string s = "#version ";
    s += es ? "300 es" : "150";
    s += "\n\n";
    // ES fragment shaders have no default float precision, so the output would not compile without
    // this line.
    if (es)
        s += "precision lowp float;\n";
    s += "out vec4 outcol;\n";
    s += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return s;
}

std::string GenerateSkinningVertexShader(bool es, uint32_t outputFlags, int bonesPerVertex, TFMethodKind kind,
                                         int capacity)
{
    const bool normals = (outputFlags & kSkinOutputNormal) != 0;
    const bool tangents = (outputFlags & kSkinOutputTangent) != 0;
    const char* precision = es ? " highp " : " ";
    std::string s = "#version ";
    s += es ? "300 es\n" : "150\n";
    s += "\n";
    // GLSL 1.50 has no layout(location) on inputs by itself; the extension adds it.
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    s += "const int max_bone_count = " + std::to_string(capacity) + ";\nconst";
    s += precision;
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += precision;
    s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    // Locations follow the binder's order (position, normal, tangent, bone indices, weights); the
    // inputs are declared position, normal, indices, weights, tangent.
    const int normalLocation = 1;
    // Locations are packed, unlike the fixed bits of SkinningAttributeMask. With tangents but no
    // normals, the tangent is 1, the indices 2 and the weights 3; with both, they are 2, 3 and 4.
    const int tangentLocation = normals ? 2 : 1;
    const int indexLocation = 1 + (normals ? 1 : 0) + (tangents ? 1 : 0);
    if (normals)
        s += "layout(location=" + std::to_string(normalLocation) + ") in vec3 in_normal;\n";
    const char* indexType = bonesPerVertex == 2 ? "vec2" : bonesPerVertex == 4 ? "vec4" : es ? "highp float" : "float";
    s += "layout(location=" + std::to_string(indexLocation) + ") in " + indexType + " in_boneIndices;\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
        s += "layout(location=" + std::to_string(indexLocation + 1) + ") in " +
             (bonesPerVertex == 2 ? "vec2" : "vec4") + " in_boneWeights;\n";
    if (tangents)
        s += "layout(location=" + std::to_string(tangentLocation) + ") in vec4 in_tangent;\n";
    s += "out vec3 out_pos;\n";
    if (normals)
        s += "out vec3 out_normal;\n";
    if (tangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    // Each GET_MATRIX is left open after three rows; the text appended after the switch adds the
    // fourth and the closing parenthesis. The rows become the columns of the mat4, so the matrix
    // is transposed and vectors must be multiplied from the left.
    switch (kind)
    {
    case TFMethodKind::Uniforms:
        Append(s, "uniform vec4 bones[max_bone_count*3];\n");
        Append(s, "#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]");
        break;
    case TFMethodKind::UniformBuffer:
        Append(s, "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n");
        Append(s, "#define GET_MATRIX(idx) mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], "
                  "Matrices.bones[int(idx)*3 + 2]");
        break;
    case TFMethodKind::Texture:
        Append(s, "uniform sampler2D bones;\n");
        Append(s, "#define GET_MATRIX(idx) mat4(");
        // 0.166, 0.5 and 0.833 are the centres of the three texels in a row. The half texel does
        // the same vertically: at capacity 32, bone 5 samples 5.5 / 32 = 0.171875, the middle of
        // row 5 in a texture of 32 rows.
        Append(s, "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ");
        Append(s, "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ");
        Append(s, "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ");
        break;
    }
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 4)
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n";
        // The other three bones, each only where its weight counts.
        static const char* const kFurtherBones[] = {
            "\tif(in_boneWeights.y > 0.0)\n",
            "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights.y;\n",
            "\tif(in_boneWeights.z > 0.0)\n",
            "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights.z;\n",
            "\tif(in_boneWeights.w > 0.0)\n",
            "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights.w;\n",
        };
        for (const char* line : kFurtherBones)
            s += line;
    }
    else if (bonesPerVertex == 2)
    {
        // Two weights are scaled to sum to 1: 0.6 and 0.2 become 0.75 and 0.25. The four-bone path
        // uses its weights as they come.
        s += " vec2 normWeights = in_boneWeights / (in_boneWeights.x + in_boneWeights.y);\n";
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * normWeights.x;\n";
        s += "\tif(normWeights.y > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * normWeights.y;\n";
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // With w at 0 the translation drops out, so normals and tangent directions are only rotated
    // and scaled; they are not normalised again. The tangent's own w passes through unchanged.
    if (normals)
        s += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if (tangents)
        s += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}
