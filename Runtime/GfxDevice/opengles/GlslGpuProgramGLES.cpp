/*
 * Compiles GLSL text into linked GL programs and feeds them their uniforms. A graphics program
 * holds a list of variants, one per instancing array size, which share one parameter layout and
 * one CPU-side uniform cache. The constructor builds the first variant and reflects the layout
 * from it; ApplyGpuProgramParameters then decodes a values buffer into the cache or into constant
 * buffers, and PrepareProgramForDraw picks the variant and uploads what that variant has not yet
 * received. Stamps passed in by the caller tie the last two together: they mark when a value
 * changed and when a variant was last brought up to date. Compute programs take a separate,
 * simpler path with no variants.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Indexed by stage number, as is kStageLabels below, so the order of both must follow the stage
// constants. Slot 0 is no stage; the loops start at kGlslStageVertex.
constexpr GLenum kStageShaderTypes[kGlslStageCount] = {
    0, GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
};
constexpr const char* kStageLabels[kGlslStageCount] = {"", "vertex", "fragment", "geometry", "hull", "domain"};
constexpr GLint kMaxInfoLog = 64 * 1024;

std::string InfoLog(const GLEntryPoints& gl, GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        gl.glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        gl.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // Bounds the allocation whatever length the driver reports: a negative one becomes 0 and
    // yields an empty string, a huge one is cut to 64 KiB.
    length = std::clamp<GLint>(length, 0, kMaxInfoLog);
    if (length == 0)
        return std::string();
    std::string text(size_t(length), '\0');
    GLsizei written = 0;
    if (program)
        gl.glGetProgramInfoLog(object, length, &written, &text[0]);
    else
        gl.glGetShaderInfoLog(object, length, &written, &text[0]);
    // The reported length counts the terminating null while the written count does not, so this
    // drops the trailing null characters.
    text.resize(size_t(std::clamp<GLsizei>(written, 0, length)));
    return text;
}

// Starts a compile without looking at its outcome; the callers query GL_COMPILE_STATUS.
// CompileAndLink can thereby issue all its stages before the first query, which may make the
// driver wait. The caller must delete the returned shader.
GLuint CompileStage(const GLEntryPoints& gl, GLenum type, const std::string& source)
{
    const GLuint shader = gl.glCreateShader(type);
    if (shader == 0)
        return 0;
    const GLchar* text = source.c_str();
    // The length is passed explicitly, so GL does not search for a terminator; it is capped
    // because GL takes a signed 32-bit count.
    const GLint length = GLint(std::min<size_t>(source.size(), INT32_MAX));
    gl.glShaderSource(shader, 1, &text, &length);
    gl.glCompileShader(shader);
    return shader;
}

bool CompileSucceeded(const GLEntryPoints& gl, GLuint shader, int stage)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    CountGLProgramFailure();
    ErrorStringMsg("-------- GLSL error in %s program: %s\n\n", kStageLabels[stage], InfoLog(gl, shader, false).c_str());
    return false;
}

const char* NameOr(const std::string& name)
{
    return name.empty() ? "<unknown>" : name.c_str();
}

bool IsIntegerType(int type)
{
    return type == int(ShaderParamType::Int) || type == int(ShaderParamType::Bool) ||
           type == int(ShaderParamType::UInt);
}

// Turns the float bits of a values buffer into the bits the uniform stores. For integer types the
// number is truncated toward zero: 2.7 gives 2 and -2.7 gives -2. Converting NaN or an
// out-of-range float to int is undefined in C++, so non-finite input becomes 0 and 3e9 becomes
// INT32_MAX. The memcpy calls move bits without breaking aliasing rules.
uint32_t ToStored(uint32_t floatBits, bool integer)
{
    if (!integer)
        return floatBits;
    float f;
    std::memcpy(&f, &floatBits, 4);
    int32_t v = 0;
    if (std::isfinite(f))
        v = f >= 2147483647.0f ? INT32_MAX : (f <= -2147483648.0f ? INT32_MIN : int32_t(f));
    uint32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}

// Reads four bytes at any alignment. The test subtracts from the size instead of adding to the
// position, so it cannot wrap around. The position is not moved; callers advance it themselves.
bool ReadWord(const GpuValuesBuffer& values, size_t position, uint32_t& out)
{
    if (position > values.size() || values.size() - position < 4)
        return false;
    std::memcpy(&out, values.data() + position, 4);
    return true;
}
}  // namespace

// Returns 0 when compute is unavailable or when compiling or linking fails, and frees what it
// created on those paths. On success the caller owns the program.
GLuint BuildGlslComputeProgram(GLApi& api, const std::string& source)
{
    const GLEntryPoints& gl = api.GL();
    if (gl.glCreateShader == nullptr || gl.glDispatchCompute == nullptr)
        return 0;
    const GLuint shader = CompileStage(gl, GL_COMPUTE_SHADER, source);
    if (shader == 0)
        return 0;
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE)
    {
        CountGLProgramFailure();
        ErrorStringMsg("-------- GLSL error in compute program: %s\n\n", InfoLog(gl, shader, false).c_str());
        gl.glDeleteShader(shader);
        return 0;
    }
    GLuint program = GLCreateEmptyProgram(api);
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    // The shader stays attached (and alive) until the program goes.
    gl.glDeleteShader(shader);
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE)
    {
        CountGLProgramFailure();
        ErrorStringMsg("-------- GLSL link error: %s\n\n", InfoLog(gl, program, true).c_str());
        ErrorString("ERROR: Unable to link compute shader!");
        api.DeleteProgram(program);
        return 0;
    }
    return program;
}

// Uniform cache

void InitUniformCache(GlslUniformCache& cache, const GpuParameterLayout& layout, std::vector<GLint>& locations)
{
    // Lays the values out back to back in one word array. Entry i of the cache, location i and
    // parameter i of the layout describe the same uniform, and later code relies on those matching
    // indices.
    cache.entries.resize(layout.values.size());
    locations.resize(layout.values.size());
    int64_t offset = 0;
    for (size_t i = 0; i < layout.values.size(); ++i)
    {
        const ValueParameter& p = layout.values[i];
        // Missing dimensions count as 1, so a plain scalar takes one word, while a 4x4 matrix
        // array of 3 takes 4 * 4 * 3 = 48. The product is formed in 64 bits.
        const int64_t words = int64_t(std::max<int>(p.rowCount, 1)) * std::max<int>(p.columnCount, 1) *
                              std::max(p.arraySize, 1);
        cache.entries[i].nameId = p.nameId;
        cache.entries[i].wordOffset = int32_t(offset);
        cache.entries[i].words = int32_t(words);
        // Stamp 0 means no value was stored yet; PrepareProgramForDraw skips such entries.
        cache.entries[i].stamp = 0;
        locations[i] = p.index;
        offset += words;
    }
    cache.data.assign(size_t(offset), kGlslUniformCacheStart);
}

// GlslGpuProgramGLES

GlslGpuProgramGLES::GlslGpuProgramGLES(GfxDeviceGLES& device, const std::string& text,
                                       CreateGpuProgramOutput& output, const char* shaderName)
    : m_Device(device), m_Api(device.Api())
{
    if (shaderName != nullptr)
        m_ShaderName = shaderName;
    // Without text the object has no variants, and the apply and prepare methods return at once
    // for it.
    if (text.empty())
        return;
    // Set pessimistically and cleared at the very end, so each early return below leaves the
    // program marked unsupported.
    notSupported = true;
    m_WantsIndexTables = (output.loaderWord & kGlslWantsUniformIndexTables) != 0;
    m_Variants.emplace_back();
    if (!Build(text, m_Variants.back()))
    {
        // Build can fail after a successful link, for instance on an unsupported geometry input
        // type, so a program may be left to delete here.
        for (GlslProgramVariant& v : m_Variants)
            m_Api.DeleteProgram(v.program);
        m_Variants.clear();
        LogStringMsg("Note: Creation of internal variant of shader '%s' failed.\n", NameOr(m_ShaderName));
        return;
    }
    output.deviceWords[0] = m_ChannelMask;
    GpuParameterLayout& layout = output.parameters;
    InitGpuParameterLayout(layout);
    GlslProgramVariant& first = m_Variants.front();
    m_Device.SetProgramState(first.program, UsesTessellation(), m_TessOutputVertices, 0);
    ReflectGlslProgram(m_Api, GetGraphicsCaps().shaderCaps, first.program, layout, nullptr,
                       m_WantsIndexTables ? &m_UniformIndexTables : nullptr);
    InitUniformCache(m_UniformCache, layout, first.uniformLocations);
    for (int i = 0; i < kGlslBuiltinMatrixCount; ++i)
        first.builtinLocations[i] = layout.builtinMatrices[i].index;
    for (const ConstantBufferLayout& cb : layout.constantBuffers)
        m_Device.UpdateConstantBuffer(cb.nameId, cb.size, nullptr, 0);
    // The variant is kept even though the program is unusable; the destructor deletes it.
    if (int(layout.textures.size()) > GetGraphicsCaps().maxTexUnits)
    {
        WarningStringMsg("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                         NameOr(m_ShaderName));
        return;
    }
    notSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    m_Device.ForgetProgram(this);
    for (GlslProgramVariant& v : m_Variants)
        m_Api.DeleteProgram(v.program);
}

// Builds the first variant from the unmodified text and records what later variants need: marker
// positions, source copies, the clip distance mask and the tessellation output size. A false
// return may still leave a linked program in the variant, which the constructor deletes.
bool GlslGpuProgramGLES::Build(const std::string& text, GlslProgramVariant& variant)
{
    const GlslStageSources split = SplitGlslStages(text);
    bool anyMarker = false;
    for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
    {
        m_InstancingMarkerPos[s] = FindGlslInstancingMarker(split.stage[s]);
        anyMarker |= m_InstancingMarkerPos[s] >= 0;
    }
    // One marker in any stage is enough to keep all stages, because another array size means
    // compiling and linking the whole program again. Without a marker no copies are kept and
    // SelectVariantForArraySize cannot build further variants.
    if (anyMarker)
    {
        for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
            m_StageSourceCopies[s] = split.stage[s];
        m_KeepsSources = true;
    }
    m_ClipDistanceMask = 0;
    if (m_Api.Caps().hasClipDistance)
        m_ClipDistanceMask = ParseGlslClipDistanceMask(split.stage[kGlslStageVertex]);
    uint32_t mask = ~0u;
    variant.program = CompileAndLink(split.stage, mask);
    if (variant.program == 0)
        return false;
    m_ChannelMask = mask;
    stageMask = 0;
    for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
    {
        m_StagePresent[s] = !split.stage[s].empty();
        // One bit per stage number: with vertex as 1 and fragment as 2, a program of those two
        // gets 0b110, that is 6.
        if (m_StagePresent[s])
            stageMask = uint8_t(stageMask | (1u << s)); // the GLSL stages are the engine's
    }
    const GLEntryPoints& gl = m_Api.GL();
    // GL answers this query just for programs that contain a tessellation control stage, hence the
    // test. The geometry query below is guarded for the same reason.
    if (m_StagePresent[kGlslStageHull])
    {
        GLint vertices = 0;
        gl.glGetProgramiv(variant.program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_TessOutputVertices = vertices;
    }
    if (m_StagePresent[kGlslStageGeometry])
    {
        GLint type = 0;
        gl.glGetProgramiv(variant.program, GL_GEOMETRY_INPUT_TYPE, &type);
        // Translates GL's input primitive into the numbers stored in m_GeometryInputPrimitive, so
        // GL_TRIANGLES becomes 0. Other inputs, such as the adjacency types, make the build fail.
        switch (type)
        {
            case GL_POINTS: m_GeometryInputPrimitive = 5; break;
            case GL_LINES: m_GeometryInputPrimitive = 3; break;
            case GL_LINE_STRIP: m_GeometryInputPrimitive = 4; break;
            case GL_TRIANGLES: m_GeometryInputPrimitive = 0; break;
            case GL_TRIANGLE_STRIP: m_GeometryInputPrimitive = 1; break;
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                return false;
        }
    }
    return true;
}

// Returns a linked program the caller must delete, or 0. The channel mask is written once all
// stages have compiled, even if the link then fails, and keeps its incoming value otherwise.
GLuint GlslGpuProgramGLES::CompileAndLink(const std::string (&sources)[kGlslStageCount], uint32_t& channelMask)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& gles = m_Api.Caps();
    const GLEntryPoints& gl = m_Api.GL();
    // Both capability tests come before any GL object is created, so they can return without
    // cleaning up. Tessellation is refused if either of its two stages is present without support.
    if (!sources[kGlslStageGeometry].empty() && (caps.shaderCaps & 0x1000) == 0)
        return 0;
    if ((!sources[kGlslStageHull].empty() || !sources[kGlslStageDomain].empty()) && (caps.shaderCaps & 0x20000) == 0)
        return 0;
    GLuint shaders[kGlslStageCount] = {};
    const std::string& vertex = sources[kGlslStageVertex];
    if (!vertex.empty())
    {
        if (GlslUsesVertexTextures(vertex) && !gles.hasVertexTextureFetch)
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else if (!gles.hasVertexTextureFetch && gles.isNVIDIA)
            shaders[kGlslStageVertex] = CompileStage(gl, GL_VERTEX_SHADER, StripGlslExternalImageExtension(vertex));
        else
            shaders[kGlslStageVertex] = CompileStage(gl, GL_VERTEX_SHADER, vertex);
    }
    if (!sources[kGlslStageFragment].empty())
    {
        std::string fragment = sources[kGlslStageFragment];
        // Precision handling applies to the ES levels; on other levels the fragment source is
        // compiled as it stands.
        if (IsGLESLevel(gles.level))
            fragment = PatchGlslFragmentPrecision(fragment, gles.hasHighpFloatInFragment);
        shaders[kGlslStageFragment] = CompileStage(gl, GL_FRAGMENT_SHADER, fragment);
    }
    for (int s : {int(kGlslStageGeometry), int(kGlslStageHull), int(kGlslStageDomain)})
        if (!sources[s].empty())
            shaders[s] = CompileStage(gl, kStageShaderTypes[s], sources[s]);
    // The loop goes on after a failure, so the log of every broken stage is reported in one go.
    bool compiled = true;
    for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
        if (shaders[s] != 0 && !CompileSucceeded(gl, shaders[s], s))
            compiled = false;
    GLuint program = 0;
    if (compiled)
    {
        program = GLCreateProgram(m_Api, shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain],
                                  shaders[kGlslStageGeometry], shaders[kGlslStageFragment]);
        GlslAttributeBinding bindings[kGlslAttributeNameCount];
        int count = 0;
        bool tooMany = false;
        // Attribute locations take effect at the next link, so they have to be bound before
        // glLinkProgram. The mask found here is what the constructor later reports in deviceWords.
        channelMask = FindGlslAttributes(vertex, std::max(gles.maxVertexAttribs, 0), bindings, &count, &tooMany);
        for (int i = 0; i < count; ++i)
            gl.glBindAttribLocation(program, GLuint(bindings[i].location), bindings[i].name);
        // Exceeding the limit is reported but does not stop the build; the link status decides.
        if (tooMany)
            ErrorStringMsg("Shader uses too many vertex attributes for this platform (max is %i)",
                           int(gles.maxVertexAttribs));
        gl.glLinkProgram(program);
        // glDeleteShader merely flags a shader that is still attached. Detaching first lets the
        // deletions at the end free the shaders while the program lives on.
        GLDetachShaders(m_Api, program, shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain],
                        shaders[kGlslStageGeometry], shaders[kGlslStageFragment]);
        GLint status = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE)
        {
            CountGLProgramFailure();
            ErrorStringMsg("-------- GLSL link error: %s\n\n", InfoLog(gl, program, true).c_str());
            m_Api.DeleteProgram(program);
            program = 0;
        }
    }
    // Reached with or without a program, so shaders are released after a failed compile or link as
    // well.
    for (GLuint shader : shaders)
        if (shader != 0)
            gl.glDeleteShader(shader);
    return program;
}

// The low 31 bits of m_CurrentVariant are an index and the top bit is a separate flag: 0x80000002
// refers to variant 2. Gives null when there are no variants.
const GlslProgramVariant* GlslGpuProgramGLES::CurrentVariant() const
{
    const size_t index = m_CurrentVariant & 0x7FFFFFFFu;
    return index < m_Variants.size() ? &m_Variants[index] : nullptr;
}

// Makes the variant for the given size current, compiling it on first use. True means the current
// index changed, so the caller must put the new program in use. False means either that the right
// variant was already current or that none could be had, in which case the old one stays selected.
bool GlslGpuProgramGLES::SelectVariantForArraySize(int arraySize)
{
    const GlslProgramVariant* current = CurrentVariant();
    if (current == nullptr || current->instancingArraySize == arraySize)
        return false;
    const uint32_t topBit = m_CurrentVariant & 0x80000000u;
    // The list is kept sorted by array size. With sizes 0, 50 and 200, a request for 100 stops at
    // position 2, where the new variant is inserted, giving 0, 50, 100, 200.
    auto at = std::lower_bound(m_Variants.begin(), m_Variants.end(), arraySize,
                               [](const GlslProgramVariant& v, int size) { return v.instancingArraySize < size; });
    if (at != m_Variants.end() && at->instancingArraySize == arraySize)
    {
        m_CurrentVariant = uint32_t(at - m_Variants.begin()) | topBit;
        return true;
    }
    if (!m_KeepsSources)
        return false;
    std::string sources[kGlslStageCount];
    // Marker positions refer to the unmodified copies, so the define is inserted into those each
    // time, not into the text of an earlier variant. Stages without a marker are reused unchanged.
    for (int s = kGlslStageVertex; s < kGlslStageCount; ++s)
        sources[s] = m_InstancingMarkerPos[s] < 0
                         ? m_StageSourceCopies[s]
                         : InsertGlslInstancingDefine(m_StageSourceCopies[s], m_InstancingMarkerPos[s], arraySize);
    // This mask is dropped; the program keeps the channel mask of its first build.
    uint32_t mask = ~0u;
    const GLuint program = CompileAndLink(sources, mask);
    if (program == 0)
        return false;
    // The insertion further down may move the vector's storage and invalidate both the iterator
    // and the reference to the first variant. The number remains usable afterwards for
    // m_CurrentVariant.
    const size_t position = size_t(at - m_Variants.begin());
    const GlslProgramVariant& first = m_Variants.front();
    const GLuint firstProgram = first.program;
    GlslProgramVariant variant;
    variant.instancingArraySize = arraySize;
    variant.program = program;
    // Must precede the glUniform1i calls below, which write to whichever program is in use.
    m_Device.SetProgramState(program, UsesTessellation(), m_TessOutputVertices, m_ClipDistanceMask);
    const GLEntryPoints& gl = m_Api.GL();
    if (m_Api.Caps().hasUniformBuffers)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // Block bindings are state of each program and start at 0, so the new one needs its own.
        // Block i goes to binding point i.
        for (GLint i = 0; i < blocks; ++i)
            gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
    }
    // Finds a uniform of the first program in the new one. Locations may differ between two linked
    // programs, so the uniform's index is turned into its name and the name is looked up again.
    // The result is -1 when the index is negative or the new program has no such active uniform.
    auto locationOf = [&](GLint index) -> GLint {
        if (index < 0)
            return -1;
        char name[1024];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(firstProgram, GLuint(index), sizeof(name), &length, &size, &type, name);
        name[std::clamp<GLsizei>(length, 0, GLsizei(sizeof(name) - 1))] = '\0';
        return gl.glGetUniformLocation(program, name);
    };
    // Uniforms beyond the index table, which stays unfilled unless the loader asked for it, keep
    // -1 and are skipped when drawing.
    variant.uniformLocations.assign(first.uniformLocations.size(), -1);
    for (size_t i = 0; i < variant.uniformLocations.size() && i < m_UniformIndexTables.valueIndices.size(); ++i)
        variant.uniformLocations[i] = locationOf(m_UniformIndexTables.valueIndices[i]);
    for (int i = 0; i < kGlslBuiltinMatrixCount; ++i)
        variant.builtinLocations[i] = locationOf(m_UniformIndexTables.builtinIndices[i]);
    // Sampler units are program state too and begin at 0 after linking. The position in the table
    // is the texture unit, so entry 3 makes its sampler read from unit 3.
    for (size_t unit = 0; unit < m_UniformIndexTables.samplerIndices.size(); ++unit)
    {
        const GLint location = locationOf(m_UniformIndexTables.samplerIndices[unit]);
        if (location >= 0)
            gl.glUniform1i(location, GLint(unit));
    }
    m_Variants.insert(m_Variants.begin() + std::ptrdiff_t(position), std::move(variant));
    m_CurrentVariant = uint32_t(position) | topBit;
    if (!m_DebugName.empty() && m_Api.Caps().hasDebugLabels && gl.glObjectLabel != nullptr)
        gl.glObjectLabel(GL_PROGRAM, program, -1, m_DebugName.c_str());
    return true;
}

void GlslGpuProgramGLES::SetDebugName(const char* name)
{
    if (name == nullptr)
        return;
    // The name is remembered just when further variants can be compiled, so that
    // SelectVariantForArraySize can label them as well.
    if (m_KeepsSources)
        m_DebugName = name;
    const GLEntryPoints& gl = m_Api.GL();
    if (!m_Api.Caps().hasDebugLabels || gl.glObjectLabel == nullptr)
        return;
    for (const GlslProgramVariant& v : m_Variants)
        gl.glObjectLabel(GL_PROGRAM, v.program, -1, name);
}

// Writes a converted value into the cache and stamps the entry when it needs uploading again.
// Nothing is sent to GL here.
void GlslGpuProgramGLES::StoreInCache(int index, const ValueParameter& p, const uint32_t* words, size_t count, int stamp)
{
    GlslUniformCache::Entry& entry = m_UniformCache.entries[size_t(index)];
    // Cuts a record longer than the declared uniform, so it cannot run into the next entry. A
    // shorter one leaves the tail of the array as it was.
    count = std::min(count, size_t(std::max(entry.words, 0)));
    uint32_t* cached = m_UniformCache.data.data() + entry.wordOffset;
    (void)p;
    // Up to 16 words, one 4x4 matrix, are compared first, and an unchanged value keeps its old
    // stamp and is not uploaded again. Longer records are copied and stamped without comparing.
    // The comparison is bitwise, so 0.0 and -0.0 count as different.
    if (count > 16 || std::memcmp(cached, words, count * 4) != 0)
    {
        std::memcpy(cached, words, count * 4);
        entry.stamp = stamp;
    }
}

// Decodes records until an end mark. Each starts with a header word holding the parameter index in
// its low half and the element count in its high half: 0x00030002 is three elements for parameter
// 2, and a low half of 0xFFFF ends the section. A negative constantBuffer sends values to the
// uniform cache, otherwise they go to that device buffer. The position is left after the section,
// or ok is cleared if the data is malformed.
void GlslGpuProgramGLES::ApplyValueSection(const GpuValuesBuffer& values, size_t& position,
                                           const dynamic_array<ValueParameter>& params, int scalars, int vectors,
                                           int constantBuffer, int stamp, bool& ok)
{
    // Conversion space: on the stack for records below 2000 bytes, else the scratch array.
    constexpr size_t kStackWords = 500;
    uint32_t stackWords[kStackWords];
    // A member, so its capacity is reused from one large record to the next.
    std::vector<uint32_t>& heap = m_ScratchWords;
    for (;;)
    {
        uint32_t header = 0;
        if (!ReadWord(values, position, header))
        {
            ErrorString("OPENGL: a values buffer ends inside a value section");
            ok = false;
            return;
        }
        position += 4;
        const int16_t index = int16_t(header & 0xFFFF);
        const uint32_t n = header >> 16;
        if (index == -1)
            return;
        if (index < 0 || size_t(index) >= params.size())
        {
            ErrorStringMsg("OPENGL: a values buffer names parameter %d of %zu", int(index), params.size());
            ok = false;
            return;
        }
        // Relies on the parameters being ordered scalars, vectors, matrices. With 2 scalars and 3
        // vectors, index 1 has 4-byte elements, index 4 has 16-byte ones and index 5 has 64-byte
        // ones.
        const size_t elementBytes = index < scalars ? 4 : (index < scalars + vectors ? 16 : 64);
        // The count has 16 bits, so the largest record is 65535 * 64 = 4194240 bytes and the
        // product cannot overflow.
        const size_t bytes = size_t(n) * elementBytes;
        if (position > values.size() || values.size() - position < bytes)
        {
            ErrorString("OPENGL: a value record does not fit in its values buffer");
            ok = false;
            return;
        }
        const ValueParameter& p = params[size_t(index)];
        const uint8_t* in = values.data() + position;
        // Advanced before the record is interpreted, so a matrix shape that is skipped below still
        // leaves the position at the next header.
        position += bytes;
        auto word = [in](size_t i) {
            uint32_t w;
            std::memcpy(&w, in + i * 4, 4);
            return w;
        };
        const bool integer = IsIntegerType(p.type);
        const int columns = std::clamp<int>(p.columnCount, 1, 4);
        const bool matrix = (p.flags & kValueParameterMatrix) != 0 && elementBytes == 64;
        // Words this record produces (block arrays of scalars and vectors take 4 per element).
        size_t outWords = 0;
        // Arrays in a uniform block use a stride of 16 bytes. Three floats therefore take 12 words
        // in a block but 3 in the cache, and two three-component vectors take 8 instead of 6. A
        // single element is not padded.
        if (elementBytes == 4)
            outWords = constantBuffer >= 0 && n > 1 ? size_t(n) * 4 : n;
        else if (!matrix)
            outWords = size_t(n) * (constantBuffer >= 0 && n > 1 ? 4 : size_t(columns));
        else if (p.rowCount == 3 && p.columnCount == 3)
            outWords = size_t(n) * 9;
        else if (p.rowCount == 4 && p.columnCount == 4)
            outWords = size_t(n) * 16;
        else
            continue;
        uint32_t* packed = stackWords;
        if (outWords > kStackWords)
        {
            heap.resize(outWords);
            packed = heap.data();
        }
        size_t k = 0;
        if (elementBytes == 4)
        {
            const size_t stride = constantBuffer >= 0 && n > 1 ? 4 : 1;
            for (uint32_t i = 0; i < n; ++i)
            {
                // In a block the scalars 5 and 6 come out as 5 0 0 0 6 0 0 0; in the cache they
                // stay adjacent.
                packed[k] = ToStored(word(i), integer);
                for (size_t z = 1; z < stride; ++z)
                    packed[k + z] = 0;
                k += stride;
            }
        }
        else if (!matrix)
        {
            const int lanes = constantBuffer >= 0 && n > 1 ? 4 : columns;
            // The input has four words per vector whatever its width, hence i * 4. Unused
            // components are dropped for the cache and become zero padding in block arrays.
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 0; c < lanes; ++c)
                    packed[k++] = c < columns ? ToStored(word(i * 4 + c), integer) : 0u;
        }
        else if (p.rowCount == 3)
        {
            // The source is a 4x4 matrix; the upper-left 3x3 part is taken from words 0, 1, 2, 4,
            // 5, 6, 8, 9 and 10. Matrix words are copied without integer conversion.
            for (uint32_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r)
                        packed[k++] = word(i * 16 + c * 4 + r);
        }
        else
        {
            std::memcpy(packed, in, bytes);
            k = outWords;
        }
        if (constantBuffer < 0)
            StoreInCache(index, p, packed, k, stamp);
        else
            m_Device.SetConstantBufferData(constantBuffer, p.index, packed, int(k * 4));
    }
}

// Reads the buffer front to back with one position: the plain values, one section per constant
// buffer in layout order, the textures, the random-write buffers and last the stage bindings.
// Plain values just reach the cache; PrepareProgramForDraw uploads them.
void GlslGpuProgramGLES::ApplyGpuProgramParameters(int stamp, const GpuParameterLayout& layout,
                                                   const GpuValuesBuffer& values, bool bindConstantBuffers)
{
    if (m_Variants.empty())
        return;
    // Parameter indices are used directly as cache indices, so a layout with more values than the
    // cache has entries would write out of bounds.
    if (m_UniformCache.entries.size() != layout.values.size())
    {
        ErrorString("OPENGL: the parameter layout does not belong to this program");
        return;
    }
    size_t position = 0;
    bool ok = true;
    ApplyValueSection(values, position, layout.values, layout.scalarCount, layout.vectorCount, -1, stamp, ok);
    for (const ConstantBufferLayout& cb : layout.constantBuffers)
    {
        // After a malformed section the position no longer marks the start of the next one, so the
        // rest cannot be decoded.
        if (!ok)
            return;
        const int index = m_Device.UpdateConstantBufferIndex(cb.nameId, cb.size, nullptr, 0);
        if (bindConstantBuffers && index >= 0)
            m_Device.BindConstantBuffer(index, cb.bindIndex);
        ApplyValueSection(values, position, cb.values, cb.scalarCount, cb.vectorCount, index, stamp, ok);
    }
    // A buffer may end here; the blocks for textures, buffers and stages are optional.
    if (!ok || position >= values.size())
        return;
    position = ApplyTextureBlock(values, position, m_Device, 0);
    for (;;)
    {
        uint32_t index = 0;
        if (!ReadWord(values, position, index))
            return;
        position += 4;
        if (index == 0xFFFFFFFFu)
            break;
        uint32_t handle = 0;
        if (!ReadWord(values, position, handle))
            return;
        position += 4;
        // A zero handle or an index outside the layout is passed over, but both words have been
        // consumed, so the following pair is still read correctly.
        if (handle != 0 && index < layout.buffers.size())
            m_Device.BindRandomWriteBufferHandle(layout.buffers[index], handle);
    }
    ApplyStageBindingBlock(values, position, m_Device, 0);
}

void GlslGpuProgramGLES::MakeVariantCurrent(const GlslProgramVariant& variant)
{
    m_Device.SetProgramState(variant.program, UsesTessellation(), m_TessOutputVertices, m_ClipDistanceMask);
}

// Brings the program in use up to date before a draw. The variant has to be chosen first, because
// locations and the last applied stamp belong to it.
void GlslGpuProgramGLES::PrepareProgramForDraw(int stamp, const GpuParameterLayout& layout, int instancingArraySize)
{
    if (m_Variants.empty())
        return;
    const bool changed = SelectVariantForArraySize(instancingArraySize);
    GlslProgramVariant& variant = m_Variants[m_CurrentVariant & 0x7FFFFFFFu];
    // glUniform calls act on the program in use, so this must come before the upload loop. The
    // flag in the top bit is cleared once the program has been set.
    if (changed || NeedsMakeCurrent())
    {
        MakeVariantCurrent(variant);
        m_CurrentVariant &= 0x7FFFFFFFu;
    }
    const GLEntryPoints& gl = m_Api.GL();
    const size_t count = std::min({m_UniformCache.entries.size(), layout.values.size(), variant.uniformLocations.size()});
    for (size_t i = 0; i < count; ++i)
    {
        // With an entry stamped 7, a variant last updated at 9 skips it and one last updated at 5
        // uploads it. Equal stamps upload, so a value stored later under the same stamp is not
        // lost.
        const GlslUniformCache::Entry& entry = m_UniformCache.entries[i];
        // A value never given keeps GL's default.
        if (entry.stamp == 0 || entry.stamp < variant.lastAppliedStamp)
            continue;
        const GLint location = variant.uniformLocations[i];
        if (location < 0)
            continue;
        const ValueParameter& p = layout.values[i];
        // The declared array is uploaded whole, even if the last record covered just part of it.
        const GLsizei elements = GLsizei(std::max(p.arraySize, 1));
        const uint32_t* words = m_UniformCache.data.data() + entry.wordOffset;
        // Three typed views of the same words. Integer values were already converted by ToStored,
        // so nothing is converted here.
        const GLfloat* f = reinterpret_cast<const GLfloat*>(words);
        const GLint* iv = reinterpret_cast<const GLint*>(words);
        const GLuint* uv = reinterpret_cast<const GLuint*>(words);
        if ((p.flags & kValueParameterMatrix) != 0)
        {
            if (p.rowCount != 4 || p.columnCount != 4)
                continue;
            // Such a matrix is sent as four vec4 per element, so an array of 2 becomes 8 vectors;
            // the cached words are the same either way.
            if ((p.flags & 2) != 0)
                gl.glUniform4fv(location, 4 * elements, f);
            else
                gl.glUniformMatrix4fv(location, elements, GL_FALSE, f);
            continue;
        }
        if (p.rowCount > 1 || p.columnCount < 1 || p.columnCount > 4)
            continue;
        // GL rejects an upload whose call does not match the uniform's type, so signed and
        // unsigned need separate calls. Bool uniforms accept the signed ones.
        const bool isUint = p.type == int(ShaderParamType::UInt);
        const bool isInt = p.type == int(ShaderParamType::Int) || p.type == int(ShaderParamType::Bool);
        switch (p.columnCount)
        {
            case 1: isUint ? gl.glUniform1uiv(location, elements, uv) : isInt ? gl.glUniform1iv(location, elements, iv) : gl.glUniform1fv(location, elements, f); break;
            case 2: isUint ? gl.glUniform2uiv(location, elements, uv) : isInt ? gl.glUniform2iv(location, elements, iv) : gl.glUniform2fv(location, elements, f); break;
            case 3: isUint ? gl.glUniform3uiv(location, elements, uv) : isInt ? gl.glUniform3iv(location, elements, iv) : gl.glUniform3fv(location, elements, f); break;
            default: isUint ? gl.glUniform4uiv(location, elements, uv) : isInt ? gl.glUniform4iv(location, elements, iv) : gl.glUniform4fv(location, elements, f); break;
        }
    }
    // Kept per variant: values uploaded to this one remain due for the others until they are drawn
    // with.
    variant.lastAppliedStamp = stamp;
}

// Returns a new program owned by the caller, or null when no OpenGL ES device is found. A failed
// build still returns an object, marked notSupported. The program type is ignored, since the
// stages come from the text.
GpuProgram* CreateGlslGpuProgramGLES(int /*programType*/, const ShaderSource& source, CreateGpuProgramOutput& output)
{
    GfxDevice* real = RealGfxDevicePtr();
    GfxDeviceGLES* device = GfxDeviceGLES::Find(real != nullptr ? real : GetGfxDevicePtr());
    if (device == nullptr)
        return nullptr;
    // Null data gives an empty text, for which the constructor creates no variants.
    const std::string text(reinterpret_cast<const char*>(source.data), source.data != nullptr ? source.size : 0);
    return new GlslGpuProgramGLES(*device, text, output);
}
