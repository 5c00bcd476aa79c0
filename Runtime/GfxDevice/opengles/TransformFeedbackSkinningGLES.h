#pragma once
// GPU skinning through transform feedback (ES 3 and desktop GL): a generated vertex shader reads
// each source vertex with its bone indices and weights, blends the bone matrices and writes the
// skinned position (and normal and tangent) into a destination vertex buffer with rasterization
// discarded. The bone matrices live in the mesh's pose buffer; a method carries them to the
// shader as plain uniforms, a uniform buffer or a float texture, chosen by the bone capacity
// (bone count rounded up to a multiple of 8) and the context's limits.
//
// Bone data layout: 12 floats per bone, the three rows of its 3 x 4 affine matrix (row r holds
// elements r, r + 4, r + 8, r + 12 of the column-major 4 x 4 input). In the texture, bone i is row
// i, its three rows the three texels of that row.
//
// Threads: the thread that owns the GL context. The device owns the program cache and the job
// queue (GfxDeviceGLES_Skinning.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

class GfxDeviceGLES;
class DataBufferGLES;

enum class TFMethodKind : int32_t
{
    Uniforms = 0,
    UniformBuffer = 1,
    Texture = 2,
};

// Output flags of a skinning request.
enum : uint32_t
{
    kSkinOutputPosition = 1u << 0,
    kSkinOutputNormal = 1u << 1,
    kSkinOutputTangent = 1u << 2,
};

// The limits a method is chosen by.
struct SkinningLimitsGLES
{
    int maxVertexUniformComponents = 0;
    bool hasUniformBuffers = false;
    int maxUniformBlockSize = 0;
    int maxTextureSize = 0;
};

// Plain uniforms when capacity < (components / 4 - 10) / 3; else a uniform buffer when there are
// uniform buffers and maxUniformBlockSize / 48 >= capacity; else a texture.
TFMethodKind ChooseTFMethod(int capacity, const SkinningLimitsGLES& limits);
bool TFMethodCanHold(TFMethodKind kind, int bones, const SkinningLimitsGLES& limits);
// The bone count rounded up to a multiple of 8.
inline int SkinBoneCapacity(int boneCount)
{
    return (boneCount + 7) / 8 * 8;
}

// The carrier of a pose's bone data.
class TFMethod
{
public:
    TFMethod(GfxDeviceGLES& device, TFMethodKind kind) : m_Device(device), m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    // Writable storage for `floatCount` floats (null, logged, when none can be had).
    virtual float* BeginWrite(size_t floatCount) = 0;
    virtual void EndWrite() = 0;
    // Binds the data for the skinning program (`binding`: the uniform location, or block index).
    virtual void Bind(GLint binding) = 0;
    virtual void AfterDraw() {}
    // Whether this carrier takes `bones` bones on a context with these limits.
    bool CanHold(int bones, const SkinningLimitsGLES& limits) const { return TFMethodCanHold(m_Kind, bones, limits); }
    TFMethodKind Kind() const { return m_Kind; }

protected:
    GfxDeviceGLES& m_Device;
    const TFMethodKind m_Kind;
};

std::unique_ptr<TFMethod> CreateTFMethod(GfxDeviceGLES& device, TFMethodKind kind);

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    // Writes `boneCount` matrices (16 floats each) into the method, choosing a method anew when the
    // capacity changes beyond what the current one holds. False, logged, for bad input.
    bool Update(GfxDeviceGLES& device, const float* matrices, int boneCount, const SkinningLimitsGLES& limits);
    int BoneCapacity() const { return m_BoneCapacity; }
    TFMethod* Method() const { return m_Method.get(); }

    // The largest bone count taken (a bound on what a caller may hand over).
    static constexpr int kMaxBones = 65536;

private:
    int m_BoneCapacity = 0;
    std::unique_ptr<TFMethod> m_Method;
};

// The generated shaders. `es`: an ES context (else desktop GL 3.2).
std::string GenerateSkinningFragmentShader(bool es);
std::string GenerateSkinningVertexShader(bool es, uint32_t outputFlags, int bonesPerVertex, TFMethodKind kind,
                                         int capacity);
// The attribute mask the binder gets for a request (position, normal and tangent when output,
// bone indices in bit 5, weights in bit 6 for two or more bones per vertex).
uint32_t SkinningAttributeMask(uint32_t outputFlags, int bonesPerVertex);
// Bytes one skinned vertex takes in the destination.
uint32_t SkinnedVertexSize(uint32_t outputFlags);
// The cache key of a program.
uint64_t SkinningProgramKey(uint32_t outputFlags, int bonesPerVertex, TFMethodKind kind, int capacity);
