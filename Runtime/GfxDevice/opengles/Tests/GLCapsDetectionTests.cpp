// Capability detection from scripted driver answers (level lowering, desktop 4.6, the legacy GPU
// names, the version string's words, the limits) and from the driver itself.
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/iPhonePlayer/CrashReport.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The answers of one fake GL context. A test changes just the fields it cares about and leaves the
// others at their defaults. The strings are plain pointers, so what they point at must live until
// detection has run; the tests use literals and table entries.
struct ScriptedDriver
{
    const char* vendor = "Scripted";
    const char* renderer = "Scripted GPU";
    const char* version = "OpenGL ES 3.0";
    const char* extensions = "";  // level 1's string; also split for the indexed list
    // A query that is not listed here answers 0, so a limit a test forgets to script reads as zero
    // and not as an error.
    std::map<GLenum, GLint> integers;
};
// GL callbacks carry no user pointer, so the scripted functions find their answers through this
// global. It has to be set before DetectGLCaps runs. It is null the rest of the time, and the
// callbacks dereference it without a check.
ScriptedDriver* g_Driver = nullptr;
std::string g_Extension;

void GL_APIENTRY ScriptedGetIntegerv(GLenum name, GLint* value)
{
    // Answered from the extension string and not from the map, so count and list cannot disagree:
    // "" gives 0, and any other text counts as one entry. The scripts here name at most one
    // extension each.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = g_Driver->extensions[0] == '\0' ? 0 : 1;
        return;
    }
    auto it = g_Driver->integers.find(name);
    *value = it != g_Driver->integers.end() ? it->second : 0;
}
const GLubyte* GL_APIENTRY ScriptedGetString(GLenum name)
{
    // Any other name answers null, which is also what glGetString returns for a name it does not
    // accept.
    const char* text = name == GL_VENDOR ? g_Driver->vendor
                       : name == GL_RENDERER ? g_Driver->renderer
                       : name == GL_VERSION ? g_Driver->version
                       : name == GL_EXTENSIONS ? g_Driver->extensions
                                              : nullptr;
    return reinterpret_cast<const GLubyte*>(text);
}
const GLubyte* GL_APIENTRY ScriptedGetStringi(GLenum, GLuint index)
{
    // Matches the count of 0 or 1 given for GL_NUM_EXTENSIONS: index 0 is the whole string, and a
    // read past it gets null.
    return index == 0 ? reinterpret_cast<const GLubyte*>(g_Driver->extensions) : nullptr;
}

struct Detection
{
    // The records stay in one heap object because detection publishes the address of the GLES
    // record through GetGraphicsCapsGLES(); returning the owning pointer does not move it.
    GraphicsCaps caps;
    GraphicsCapsGLES gles;
    GLContextLevel level;
};

// Entry points answering from the scripted driver (which g_Driver names while detection runs).
GLEntryPointSet ScriptedEntryPoints(GLContextLevel level)
{
    GLEntryPointSet api;
    api.level = level;
    // Three queries are scripted and the other pointers stay as GLEntryPointSet's constructor
    // leaves them. A detection step that calls another GL function needs a scripted version here
    // too.
    api.gl.glGetIntegerv = &ScriptedGetIntegerv;
    api.gl.glGetString = &ScriptedGetString;
    api.gl.glGetStringi = &ScriptedGetStringi;
    return api;
}

// Runs one detection against `driver`, which is reachable through g_Driver only for the length of
// the call. Each call starts from new records, so nothing carries over between table rows. A test
// that must preset a member calls DetectGLCaps itself.
std::unique_ptr<Detection> Detect(ScriptedDriver& driver, GLContextLevel requested)
{
    g_Driver = &driver;
    const GLEntryPointSet api = ScriptedEntryPoints(requested);
    auto result = std::make_unique<Detection>();
    // The level goes in as the request and comes back as the level granted, so it must be filled
    // in before the call.
    result->level = requested;
    DetectGLCaps(api, result->caps, result->gles, result->level);
    g_Driver = nullptr;
    return result;
}
}  // namespace

// The granted level is the lower of the request and what the version integers allow. A 4.1 answer
// takes a Core 4.5 request down to Core 4.1, while a 3.2 answer does not lift an ES 3.0 request.
TEST(GLCapsDetection, LevelsOnlyGoDown)
{
    struct Case
    {
        GLContextLevel requested;
        GLint major;
        GLint minor;
        GLContextLevel expected;
    };
    const Case cases[] = {
        {kGLContextLevelES31AEP, 3, 0, kGLContextLevelES30},  // asks for 3.1 AEP, gets 3.0
        {kGLContextLevelES30, 3, 2, kGLContextLevelES30},     // a 3.2 context keeps the request
        {kGLContextLevelES31AEP, 3, 2, kGLContextLevelES31AEP},
        {kGLContextLevelES31, 2, 0, kGLContextLevelES20},
        {kGLContextLevelCore45, 4, 6, kGLContextLevelCore45},  // 4.6 maps past 4.5
        {kGLContextLevelCore45, 4, 1, kGLContextLevelCore41},
        {kGLContextLevelCore45, 3, 2, kGLContextLevelCore32},
        {kGLContextLevelCore45, 3, 3, kGLContextLevelCore33},
        {kGLContextLevelES20, 3, 2, kGLContextLevelES20},  // level 1 reads no version
    };
    for (const Case& c : cases)
    {
        ScriptedDriver driver;
        driver.integers = {{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}};
        auto d = Detect(driver, c.requested);
        EXPECT_EQ(d->level, c.expected) << c.requested << " " << c.major << "." << c.minor;
        // The level is reported twice, through the reference argument and inside the record, and
        // the two must agree.
        EXPECT_EQ(d->gles.level, c.expected);
        // Levels from ES 3.1 on (desktop ones too) also take the ES 3.1 shader bit.
        const uint32_t es31Shaders = c.expected >= kGLContextLevelES31 ? 0x100000u : 0u;
        // Random writes (0x8000) need image units, which the scripted driver reports none of.
        constexpr uint32_t kRandomWrites = 0x8000u;
        // For level 4 the base bits are 0x10CEEB. The ES 3.1 bit is already among them, and taking
        // out 0x8000 leaves 0x104EEB. At level 1 neither step changes anything and 0xE3 remains.
        EXPECT_EQ(d->gles.shaderCaps, (GetGLLevelBaseShaderCaps(c.expected) | es31Shaders) & ~kRandomWrites);
        // An ES 2 request records major version 2 without asking: the last row scripts 3.2 and
        // still expects 2. A request that was lowered to ES 2 did ask, and keeps the answer it
        // got.
        if (c.requested == kGLContextLevelES20)
            EXPECT_EQ(d->gles.majorVersion, 2);
        else
            EXPECT_EQ(d->gles.majorVersion, c.major);
    }
    // The loop calls this same function for its expected value, so a changed table would pass
    // there unnoticed. These literals pin the table itself, and show that level 13 yields no bits.
    EXPECT_EQ(GetGLLevelBaseShaderCaps(1), 0x0000E3u);
    EXPECT_EQ(GetGLLevelBaseShaderCaps(4), 0x10CEEBu);
    EXPECT_EQ(GetGLLevelBaseShaderCaps(13), 0u);
}

// The model source is a bare function pointer, so the name it should return is passed through this
// variable.
const char* g_Model = nullptr;
const char* ScriptedModel()
{
    return g_Model;
}

TEST(GLCapsDetection, TierFromTheDeviceGenerationAndVideoMemory)
{
    struct Case
    {
        const char* model; // null: the host's device profile answers
        DeviceProfileKind profile;
        int32_t generation;
        int tier;
    };
    const Case cases[] = {
        {nullptr, DeviceProfileKind::kPhone, 37, 1},      {nullptr, DeviceProfileKind::kTablet, 35, 1},
        {"iPhone4,1", DeviceProfileKind::kPhone, 12, 0},  {"iPad2,5", DeviceProfileKind::kPhone, 11, 0},
        {"Unlisted9,9", DeviceProfileKind::kPhone, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The profile and the model source are process-wide settings that detection reads, so both
        // must be in place before Detect. A scripted model wins over the profile: the "iPhone4,1"
        // row keeps the phone profile, yet expects generation 12 and not 37.
        SetHostDeviceProfile(c.profile);
        g_Model = c.model;
        SetHardwareModelSource(c.model != nullptr ? &ScriptedModel : nullptr);
        // Checked first and fatally, since the tier follows from the generation; a wrong
        // generation would make a tier failure misleading.
        ASSERT_EQ(GetDeviceGeneration(), c.generation) << (c.model ? c.model : "host");
        ScriptedDriver driver;
        auto d = Detect(driver, kGLContextLevelES30);
        EXPECT_EQ(d->caps.activeTier, c.tier) << (c.model ? c.model : "host");
    }
    // A null source gives the answer back to the host's profile, so later tests do not see the
    // last row's "Unlisted9,9".
    SetHardwareModelSource(nullptr);
    ResetHostDeviceProfile();

    // A quarter of the physical memory rounded up to a power of two.
    ScriptedDriver driver;
    auto d = Detect(driver, kGLContextLevelES30);
    const int32_t physical = GetPhysicalMemoryMB();
    ASSERT_GT(physical, 0);
    // With 3000 MB the loop stops at 4096 and the expected figure is 1024; an exact 2048 stays
    // 2048 and gives 512. The type is 64 bits wide because rounding up from above 2^30 reaches
    // 2^31, which int32_t cannot hold.
    int64_t power = 1;
    while (power < physical)
        power *= 2;
    EXPECT_EQ(d->caps.videoMemoryMB, float(power / 4));
}

TEST(GLCapsDetection, SharedRecordTakesStereoAndVertexFormats)
{
    ScriptedDriver driver;
    driver.integers = {{GL_MAJOR_VERSION, 4}, {GL_MINOR_VERSION, 5}, {0x0C33, 1}};
    auto desktop = Detect(driver, kGLContextLevelCore45);
    EXPECT_TRUE(desktop->caps.hasStereoscopic);
    // Entry 1 depends on the level: 10 on this desktop context, 0 at ES 2 below.
    EXPECT_EQ(desktop->caps.vertexFormatDimensionMasks[1], 10u);
    EXPECT_EQ(desktop->caps.vertexFormatDimensionMasks[0], 15u);
    ScriptedDriver es2;
    // The same answer of 1 that made the desktop context stereoscopic. At ES 2 it must have no
    // effect.
    es2.integers = {{0x0C33, 1}};
    auto level1 = Detect(es2, kGLContextLevelES20);
    EXPECT_FALSE(level1->caps.hasStereoscopic);
    EXPECT_EQ(level1->caps.vertexFormatDimensionMasks[1], 0u);
    EXPECT_EQ(level1->caps.vertexFormatDimensionMasks[3], 8u);
}

// The shared record takes what the rest of the engine reads of the context's shadow, stencil,
// multiview and stereo abilities.
TEST(GLCapsDetection, SharedRecordTakesShadowStencilAndStereoAbilities)
{
    struct Case
    {
        GLContextLevel level;
        GLint major, minor;
        const char* extensions;
        bool nativeShadows;
        bool shadows;
        bool arrayIndexAnyShader;
        bool multisampledMultiview;
        int32_t stereo;
    };
    // The two shadow flags are separate. At ES 2, GL_OES_depth_texture alone gives shadows without
    // native comparison, GL_EXT_shadow_samplers gives both, and no extension gives neither. The
    // stereo value is 1 for the desktop row, 2 for the viewport-array row, which is also the one
    // that sets the array index from any shader, and 0 elsewhere.
    const Case cases[] = {
        {kGLContextLevelCore45, 4, 5, "", true, true, false, false, 1},
        {kGLContextLevelES30, 3, 0, "GL_OVR_multiview_multisampled_render_to_texture", true, true, false,
         true, 0},
        {kGLContextLevelES30, 3, 0, "GL_NV_viewport_array2", true, true, true, false, 2},
        // ES 2: comparison sampling needs the extension; shadows need it or depth textures.
        {kGLContextLevelES20, 2, 0, "", false, false, false, false, 0},
        {kGLContextLevelES20, 2, 0, "GL_OES_depth_texture", false, true, false, false, 0},
        {kGLContextLevelES20, 2, 0, "GL_EXT_shadow_samplers", true, true, false, false, 0},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver driver;
        driver.extensions = c.extensions;
        driver.integers = {{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}};
        auto d = Detect(driver, c.level);
        const GraphicsCaps& caps = d->caps;
        // The expectations below print only the two values, so the trace adds the level and
        // extension that identify the row.
        SCOPED_TRACE(std::to_string(int(c.level)) + " " + c.extensions);
        EXPECT_EQ(caps.rendererID, 0u);
        EXPECT_EQ(caps.vendorID, 0u);
        EXPECT_EQ(caps.hasNativeShadowMaps, c.nativeShadows);
        EXPECT_EQ(caps.hasShadows, c.shadows);
        EXPECT_EQ(caps.hasRenderTargetArrayIndexFromAnyShader, c.arrayIndexAnyShader);
        EXPECT_EQ(caps.hasMultiSampledMultiview, c.multisampledMultiview);
        EXPECT_EQ(caps.singlePassStereo, c.stereo);
        EXPECT_EQ(caps.hasMipLevelBias, IsGLDesktopLevel(c.level));
        // Every GL context: no render-target readback by texture code, raw shadow depth and
        // stencil in render targets.
        EXPECT_FALSE(caps.hasRenderTargetReadback);
        EXPECT_TRUE(caps.hasRawShadowDepthSampling);
        EXPECT_TRUE(caps.hasRenderTargetStencil);
        // Compared with the GLES record and not with a constant: whatever detection decided there,
        // the shared record must repeat it.
        EXPECT_EQ(caps.hasStencilInDepthTexture, d->gles.hasStencilInDepthTexture);
    }
}

TEST(GLCapsDetection, TheConstantBufferLimitIsTheUniformBlockSize)
{
    struct Case
    {
        GLContextLevel level;
        const char* extensions;
        uint32_t expected;
    };
    // ES 3 levels have uniform buffers; ES 2 only with the extension.
    const Case cases[] = {
        {kGLContextLevelES30, "", 16384},
        {kGLContextLevelES20, "", 0},
        {kGLContextLevelES20, "GL_ARB_uniform_buffer_object", 16384},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver driver;
        driver.extensions = c.extensions;
        // Each row's driver would answer 16384 if asked. The expected 0 for plain ES 2 therefore
        // shows that the level or the extension decides, not the query's answer.
        driver.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}, {GL_MAX_UNIFORM_BLOCK_SIZE, 16384}};
        auto d = Detect(driver, c.level);
        EXPECT_EQ(d->caps.maxConstantBufferSize, c.expected) << int(c.level) << " " << c.extensions;
        EXPECT_EQ(d->gles.maxUniformBlockSize, int32_t(c.expected));
    }
}

TEST(GLCapsDetection, VersionStringWords)
{
    struct Case
    {
        const char* version;
        int major;
        const char* driver;
        const char* device;
    };
    // The major number and the driver text are taken only after the "OpenGL ES " prefix. "OpenGL
    // ES 3.0 Mesa 22.3.6" splits into 3 and "Mesa 22.3.6", and with nothing after the number the
    // driver reads "n/a". The device string gains "OpenGL " in front when the text does not start
    // with it, so an empty version becomes just that prefix.
    const Case cases[] = {
        {"OpenGL ES 3.0 Mesa 22.3.6", 3, "Mesa 22.3.6", "OpenGL ES 3.0 Mesa 22.3.6"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"OpenGL 4.6 core", 0, "n/a", "OpenGL 4.6 core"},
        {"3.0 Vendor build", 0, "n/a", "OpenGL 3.0 Vendor build"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver driver;
        driver.version = c.version;
        // Detecting at ES 2 keeps the number parsed from the string apart from majorVersion, which
        // is 2 at this level whatever the text says.
        auto d = Detect(driver, kGLContextLevelES20);
        EXPECT_EQ(d->gles.versionStringMajor, c.major) << c.version;
        EXPECT_STREQ(d->gles.driverVersionString.c_str(), c.driver) << c.version;
        EXPECT_STREQ(d->gles.deviceVersionString.c_str(), c.device) << c.version;
        EXPECT_TRUE(d->gles.uvStartsAtBottom);
    }
}

TEST(GLCapsDetection, VendorsAndLegacyGPUs)
{
    struct Case
    {
        const char* renderer;
        GLContextLevel level;
        bool mali;
        bool adreno;
        bool amd;
        bool legacy;
    };
    // The vendor stays "Scripted" in these rows, so the GPU families are recognised from the
    // renderer name alone. Both "AMD" and "ATI" names set isAMD, and the Adreno pair shows that
    // the model number matters: 205 is legacy, 320 is not.
    const Case cases[] = {
        {"Mali-400 MP", kGLContextLevelES20, true, false, false, true},
        {"Mali-400 MP", kGLContextLevelES30, true, false, false, false},  // legacy names: level 1 only
        {"Adreno (TM) 320", kGLContextLevelES20, false, true, false, false},
        {"Adreno (TM) 205", kGLContextLevelES20, false, true, false, true},
        {"AMD Radeon HD 4870", kGLContextLevelES20, false, false, true, false},
        {"ATI Radeon HD 4", kGLContextLevelES30, false, false, true, false},
        {"llvmpipe (LLVM 15.0.6, 128 bits)", kGLContextLevelES30, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        ScriptedDriver driver;
        driver.renderer = c.renderer;
        // A 3.0 answer leaves the ES 3.0 rows at the level they ask for, which the legacy flag
        // depends on.
        driver.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}};
        auto d = Detect(driver, c.level);
        EXPECT_EQ(d->gles.isMali, c.mali) << c.renderer;
        EXPECT_EQ(d->gles.isAdreno, c.adreno) << c.renderer;
        EXPECT_EQ(d->gles.isAMD, c.amd) << c.renderer;
        EXPECT_EQ(d->gles.isLegacyDI2GPU, c.legacy) << c.renderer;
        // PowerVR is held on everywhere, so a don't-care load always clears.
        EXPECT_TRUE(d->gles.isPowerVR);
        EXPECT_TRUE(d->gles.clearOnDontCareLoad);
        EXPECT_FALSE(d->gles.invalidateOnDontCareLoad);
        EXPECT_FALSE(d->gles.hasRenderTargetReadback);
    }
    // This one is recognised by its vendor string; the renderer keeps its default name.
    ScriptedDriver vivante;
    vivante.vendor = "Vivante Corporation";
    EXPECT_TRUE(Detect(vivante, kGLContextLevelES20)->gles.isVivante);
}

// Turns the extension list of the start-up log on for a scope (it is off unless a host asks).
class ExtensionListLogged
{
public:
    ExtensionListLogged() { SetGLExtensionListLogged(true); }
    // The switch is process-wide. Turning it off in the destructor also covers a test that returns
    // early from a failed ASSERT.
    ~ExtensionListLogged() { SetGLExtensionListLogged(false); }
    // Not copyable, because a copy going out of scope would turn the list off while the first
    // object still needs it.
    ExtensionListLogged(const ExtensionListLogged&) = delete;
    ExtensionListLogged& operator=(const ExtensionListLogged&) = delete;
};

TEST(GLCapsDetection, LimitsProgramTypesAndTheLog)
{
    ScriptedDriver driver;
    driver.extensions = "GL_EXT_scripted";
    driver.integers = {{GL_MAJOR_VERSION, 3},
                       {GL_MINOR_VERSION, 2},
                       {GL_MAX_VERTEX_ATTRIBS, 16},
                       {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 16},
                       {GL_MAX_VERTEX_UNIFORM_VECTORS, 256},
                       {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 4096},
                       {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 96},
                       {GL_MAX_TEXTURE_SIZE, 8192},
                       {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 4096}};
    driver.renderer = "Scripted GPU";
    driver.version = "OpenGL ES 3.2 Scripted";
    {
        // Unasked, the driver's lines go out without the extension list.
        LogCapture quiet;
        Detect(driver, kGLContextLevelES31AEP);
        EXPECT_TRUE(quiet.Contains("Renderer: Scripted GPU\n"));
        EXPECT_FALSE(quiet.Contains("GL_EXT_scripted"));
        EXPECT_FALSE(quiet.Contains("glGetString(GL_EXTENSIONS) - failure"));
    }
    ExtensionListLogged logged;
    LogCapture capture;
    auto d = Detect(driver, kGLContextLevelES31AEP);
    // The driver reports 16 and 15 are recorded.
    EXPECT_EQ(d->gles.maxVertexAttribs, 15);
    EXPECT_TRUE(d->gles.hasVertexTextureFetch);
    // This is the component query's own answer. The 256 uniform vectors would give 256 x 4 = 1024,
    // which the ES 2 run below expects from the same script.
    EXPECT_EQ(d->gles.maxVertexUniformComponents, 4096);
    // The script has no transform feedback limit, so a query for it would answer 0; the 1 expected
    // here is detection's own value for the level.
    EXPECT_EQ(d->gles.maxTransformFeedbackBufferBindings, 1);
    EXPECT_EQ(d->caps.meshFlags, 1u) << "meshes skin on the GPU through transform feedback";
    // The driver's 96 units are capped at 32.
    EXPECT_EQ(d->gles.maxTexUnits, 32);
    EXPECT_EQ(d->gles.maxTextureSize, 8192);
    EXPECT_EQ(d->caps.maxTextureSize, 8192);
    EXPECT_EQ(d->gles.maxCubeMapSize, 4096);
    EXPECT_EQ(d->gles.fixedBufferTarget, 2);
    // Fatal, so that entries beyond the count are not compared. The order is checked too: 4, then
    // 3, then 2.
    ASSERT_EQ(d->caps.supportedProgramTypeCount, 3);
    EXPECT_EQ(d->caps.supportedProgramTypes[0], 4);
    EXPECT_EQ(d->caps.supportedProgramTypes[1], 3);
    EXPECT_EQ(d->caps.supportedProgramTypes[2], 2);
    // The published pointer is the caller's own record and not a copy, so the record has to
    // outlive its users.
    EXPECT_EQ(GetGraphicsCapsGLES(), &d->gles);
    EXPECT_TRUE(capture.Contains("Renderer: Scripted GPU\n"));
    EXPECT_TRUE(capture.Contains("Vendor:   Scripted\n"));
    EXPECT_TRUE(capture.Contains("Version:  OpenGL ES 3.2 Scripted\n"));
    EXPECT_TRUE(capture.Contains("GLES:     3\n"));
    EXPECT_TRUE(capture.Contains(" GL_EXT_scripted"));
    EXPECT_FALSE(capture.Contains("glGetString(GL_EXTENSIONS) - failure"));

    // Level 1: uniform vectors count four components, no transform feedback, one program type.
    driver.extensions = "";
    LogCapture second;
    // `logged` is still in scope, so the list is asked for again. Now it is empty, which the log
    // reports as a failure.
    auto one = Detect(driver, kGLContextLevelES20);
    EXPECT_EQ(one->gles.maxVertexUniformComponents, 1024);
    EXPECT_EQ(one->gles.maxTransformFeedbackBufferBindings, 0);
    EXPECT_EQ(one->caps.meshFlags, 0u) << "without transform feedback meshes skin on the CPU";
    EXPECT_EQ(one->gles.fixedBufferTarget, 1);
    ASSERT_EQ(one->caps.supportedProgramTypeCount, 1);
    EXPECT_EQ(one->caps.supportedProgramTypes[0], 5);
    EXPECT_TRUE(second.Contains("glGetString(GL_EXTENSIONS) - failure"));
}

// What render textures are checked against: cube faces and mip chains at every level, cube-map
// arrays where the level or an extension has them, no dynamic resolution.
TEST(GLCapsDetection, RenderTargetSupport)
{
    const struct
    {
        GLContextLevel requested;
        GLint major, minor;
        const char* extensions;
        bool cubeArrays;
    } cases[] = {
        {kGLContextLevelES20, 2, 0, "", false},
        {kGLContextLevelES30, 3, 0, "", false},
        {kGLContextLevelCore33, 3, 3, "", false},
        {kGLContextLevelCore33, 3, 3, "GL_ARB_texture_cube_map_array", true},
        {kGLContextLevelCore41, 4, 1, "", true},
    };
    for (const auto& c : cases)
    {
        ScriptedDriver driver;
        driver.extensions = c.extensions;
        driver.integers = {{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}};
        LogCapture quiet;
        auto d = Detect(driver, c.requested);
        // Fatal, because after a lowering the cube-array expectation would be tested against
        // another level than the row names.
        ASSERT_EQ(d->level, c.requested);
        EXPECT_TRUE(d->caps.hasRenderToCubemap) << c.requested;
        EXPECT_TRUE(d->caps.hasRenderTextureMipMaps) << c.requested;
        EXPECT_EQ(d->caps.hasCubeArrayTextures, c.cubeArrays) << c.requested << " " << c.extensions;
        EXPECT_FALSE(d->caps.hasDynamicResolution) << c.requested;
    }
}

TEST(GLCapsDetection, NullStringsReadAsEmpty)
{
    ScriptedDriver driver;
    driver.vendor = nullptr;
    driver.renderer = nullptr;
    driver.version = nullptr;
    driver.extensions = "";
    g_Driver = &driver;
    // Built by hand without glGetStringi: at ES 2 the extensions come from the single glGetString
    // string.
    GLEntryPointSet api;
    api.level = kGLContextLevelES20;
    api.gl.glGetIntegerv = &ScriptedGetIntegerv;
    api.gl.glGetString = &ScriptedGetString;
    GraphicsCaps caps;
    GraphicsCapsGLES gles;
    GLContextLevel level = kGLContextLevelES20;
    // The failure line checked at the end is written only while the extension list is being
    // logged.
    ExtensionListLogged logged;
    LogCapture capture;
    // With the extension strings null as well.
    driver.extensions = "";
    DetectGLCaps(api, caps, gles, level);
    g_Driver = nullptr;
    EXPECT_TRUE(gles.vendorString.empty());
    EXPECT_TRUE(gles.rendererString.empty());
    // A null version ends up like the empty one in VersionStringWords: the bare prefix.
    EXPECT_STREQ(gles.deviceVersionString.c_str(), "OpenGL ");
    EXPECT_TRUE(capture.Contains("glGetString(GL_EXTENSIONS) - failure"));
}

// The work-around members: the detection clears the two it decides and leaves the three it never
// decides as they were (false in a new record).
TEST(GLCapsDetection, WorkAroundMembersStayOff)
{
    ScriptedDriver driver;
    driver.integers = {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}};
    g_Driver = &driver;
    const GLEntryPointSet api = ScriptedEntryPoints(kGLContextLevelES30);
    GraphicsCaps caps;
    // Never handed to detection, so it shows the defaults of a new record.
    GraphicsCapsGLES fresh;
    EXPECT_FALSE(fresh.unbindBufferAfterUpload);
    EXPECT_FALSE(fresh.hasSRGBInternalFormatsDI2);
    EXPECT_FALSE(fresh.rebindArrayBufferAfterElementBind);
    GraphicsCapsGLES gles;
    // Set to true beforehand, since a member that is already false could not show whether
    // detection cleared it or left it alone. Detect() would not do here, as it makes its own
    // records.
    gles.hasDebugKHR = true;
    gles.invalidateStencilSeparately = true;
    gles.unbindBufferAfterUpload = true;
    GLContextLevel level = kGLContextLevelES30;
    DetectGLCaps(api, caps, gles, level);
    g_Driver = nullptr;
    EXPECT_FALSE(gles.hasDebugKHR);
    EXPECT_FALSE(gles.invalidateStencilSeparately);
    EXPECT_TRUE(gles.unbindBufferAfterUpload);  // not the detection's to decide
    EXPECT_FALSE(gles.hasSRGBInternalFormatsDI2);
    EXPECT_FALSE(gles.rebindArrayBufferAfterElementBind);
}

namespace
{
struct ContextDeleter
{
    void operator()(EAGLContext* c) const { delete c; }
};
}  // namespace

TEST(GLCapsDetectionOnDriver, TheSoftwareRasterisersCaps)
{
    // The driver's C++ parts allocate through the global operator new and keep caches.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // Mesa's variable for the ES version it offers. A value starting with '2' makes this an ES 2
    // run; unset or anything else asks for an ES 3 context.
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    const bool es3 = override == nullptr || override[0] != '2';
    std::unique_ptr<EAGLContext, ContextDeleter> context(
        EAGLContext::Create(es3 ? EAGLRenderingAPI::OpenGLES3 : EAGLRenderingAPI::OpenGLES2));
    ASSERT_NE(context, nullptr);
    // The context must be current before the entry points are loaded and the queries run, because
    // GL calls act on the current context. Hence the fatal checks.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    GLContextLevel level = es3 ? kGLContextLevelES31AEP : kGLContextLevelES20;
    GLEntryPointSet api;
    LoadGLEntryPoints(api, level);
    GraphicsCaps caps;
    GraphicsCapsGLES gles;
    LogCapture capture;
    DetectGLCaps(api, caps, gles, level);
    // Three kinds of run: "2.0" expects ES 2, another override such as "3.0" expects the 3.1 AEP
    // request to be lowered to ES 3.0, and no override expects the request to be met in full.
    const GLContextLevel expected = !es3 ? kGLContextLevelES20
                                    : override != nullptr ? kGLContextLevelES30
                                                          : kGLContextLevelES31AEP;
    EXPECT_EQ(level, expected);
    EXPECT_EQ(gles.maxTexUnits, 32);
    EXPECT_EQ(gles.maxVertexAttribs, 15);
    // Searched for and not compared whole, because the full renderer name also carries details of
    // the build, such as the LLVM version.
    EXPECT_NE(std::string(gles.rendererString.c_str()).find("llvmpipe"), std::string::npos);
    EXPECT_EQ(gles.versionStringMajor, es3 ? 3 : 2);
    // A lower bound, as the exact size is the driver's own.
    EXPECT_GE(gles.maxTextureSize, 2048);
    EXPECT_TRUE(capture.Contains("Renderer: llvmpipe"));
    EXPECT_FALSE(capture.Contains("glGetString(GL_EXTENSIONS) - failure"));
}
