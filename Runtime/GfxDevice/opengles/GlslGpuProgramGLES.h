#pragma once
// GlslGpuProgramGLES: the OpenGL ES device's GPU program, one per compiled shader variant. It takes
// the variant's GLSL text (all stages in one block), splits it into stage sources, compiles and
// links them, binds the vertex attributes by name to consecutive locations, reflects the program
// into the engine's parameter layout and keeps a cache of its plain-uniform values, which reach GL
// only at the next draw and only when they changed. A text that asks for a run-time instancing
// array size keeps its stage sources and links one more GL program (a variant, with its own
// uniform locations) per array size on demand.
//
// A program whose build fails stays "not supported"; compile and link logs are logged.
//
// Threads: the thread that owns the GL context.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/GlslProgramText.h"

class GfxDeviceGLES;

inline constexpr int kGpuProgramKindGlsl = 6;
inline constexpr int kGlslBuiltinMatrixCount = 6;
// Bit of CreateGpuProgramOutput::loaderWord asking for per-variant uniform tables.
inline constexpr uint32_t kGlslWantsUniformIndexTables = 1u << 25;

struct GlslProgramVariant
{
    int32_t instancingArraySize = 0;
    GLuint program = 0;
    int32_t lastAppliedStamp = 0;
    std::vector<GLint> uniformLocations;
    GLint builtinLocations[kGlslBuiltinMatrixCount] = {-1, -1, -1, -1, -1, -1};
};

// Active-uniform indices of the value parameters, built-ins and samplers, for finding a later
// variant's locations by name.
struct GlslUniformIndexTable
{
    std::vector<GLint> valueIndices;
    GLint builtinIndices[kGlslBuiltinMatrixCount] = {-1, -1, -1, -1, -1, -1};
    std::vector<GLint> samplerIndices;
};

struct GlslUniformCache
{
    struct Entry
    {
        int32_t nameId = -1;
        int32_t wordOffset = 0;
        int32_t words = 0;
        int32_t stamp = 0;
    };
    std::vector<Entry> entries;
    std::vector<uint32_t> data;
};
inline constexpr uint32_t kGlslUniformCacheStart = 0x7FC00000u;

// Reads what the linked, current `program` contains into `layout` (then finished). `table` is
// filled when given.
void ReflectGlslProgram(GLApi& api, uint32_t shaderCaps, GLuint program, GpuParameterLayout& layout,
                        UsedNameSet* usedNames, GlslUniformIndexTable* table);

// Sizes the cache and the locations for the layout's plain values (NaN-filled data).
// Compiles and links a one-stage compute program; 0 (logged) when it does not compile or link.
GLuint BuildGlslComputeProgram(GLApi& api, const std::string& source);

void InitUniformCache(GlslUniformCache& cache, const GpuParameterLayout& layout, std::vector<GLint>& locations);

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // Builds from the text; the object exists (not supported) when the build fails.
    GlslGpuProgramGLES(GfxDeviceGLES& device, const std::string& text, CreateGpuProgramOutput& output,
                       const char* shaderName = nullptr);
    ~GlslGpuProgramGLES() override;
    GlslGpuProgramGLES(const GlslGpuProgramGLES&) = delete;
    GlslGpuProgramGLES& operator=(const GlslGpuProgramGLES&) = delete;

    int Kind() const { return kGpuProgramKindGlsl; }
    bool SelectVariantForArraySize(int arraySize);
    void SetDebugName(const char* name);

    // Writes one values buffer (the layout's order) into the cache and the device's constant
    // buffers, then hands its texture, buffer and stage-binding blocks to the device. Bad records
    // stop the walk with a logged error.
    void ApplyGpuProgramParameters(int stamp, const GpuParameterLayout& layout, const GpuValuesBuffer& values,
                                   bool bindConstantBuffers);
    // Makes the variant for the array size current and uploads the values changed since it was
    // last brought up to date.
    void PrepareProgramForDraw(int stamp, const GpuParameterLayout& layout, int instancingArraySize);

    const GlslProgramVariant* CurrentVariant() const;
    size_t VariantCount() const { return m_Variants.size(); }
    const GlslProgramVariant& Variant(size_t i) const { return m_Variants[i]; }
    void MarkNeedsMakeCurrent() { m_CurrentVariant |= 0x80000000u; }
    bool NeedsMakeCurrent() const { return (m_CurrentVariant & 0x80000000u) != 0; }
    bool StagePresent(int stage) const { return stage > 0 && stage < kGlslStageCount && m_StagePresent[stage]; }
    uint32_t ChannelMask() const { return m_ChannelMask; }
    uint32_t ClipDistanceMask() const { return m_ClipDistanceMask; }
    int GeometryInputPrimitive() const { return m_GeometryInputPrimitive; }
    const GlslUniformCache& UniformCache() const { return m_UniformCache; }
    bool UsesTessellation() const { return m_StagePresent[kGlslStageHull] || m_StagePresent[kGlslStageDomain]; }

private:
    // Compiles and links the five sources; 0 on failure. `channelMask` gets the attribute channels.
    GLuint CompileAndLink(const std::string (&sources)[kGlslStageCount], uint32_t& channelMask);
    bool Build(const std::string& text, GlslProgramVariant& variant);
    void ApplyValueSection(const GpuValuesBuffer& values, size_t& position, const dynamic_array<ValueParameter>& params,
                           int scalars, int vectors, int constantBuffer, int stamp, bool& ok);
    void StoreInCache(int index, const ValueParameter& p, const uint32_t* words, size_t count, int stamp);
    void MakeVariantCurrent(const GlslProgramVariant& variant);

    GfxDeviceGLES& m_Device;
    GLApi& m_Api;
    std::vector<GlslProgramVariant> m_Variants;
    uint32_t m_CurrentVariant = 0;
    std::string m_StageSourceCopies[kGlslStageCount];
    bool m_KeepsSources = false;
    int32_t m_InstancingMarkerPos[kGlslStageCount] = {-1, -1, -1, -1, -1, -1};
    std::string m_DebugName;
    GlslUniformIndexTable m_UniformIndexTables;
    bool m_WantsIndexTables = false;
    bool m_StagePresent[kGlslStageCount] = {};
    int32_t m_GeometryInputPrimitive = 0;
    int32_t m_TessOutputVertices = 0;
    GlslUniformCache m_UniformCache;
    uint32_t m_ClipDistanceMask = 0;
    uint32_t m_ChannelMask = ~0u;
    std::string m_ShaderName;
    std::vector<uint32_t> m_ScratchWords;
};

// The factory the device installs for the GLSL program types.
GpuProgram* CreateGlslGpuProgramGLES(int programType, const ShaderSource& source, CreateGpuProgramOutput& output);
