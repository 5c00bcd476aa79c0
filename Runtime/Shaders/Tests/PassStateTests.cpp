/*
 * Runs pass render states and shader parameters through a recording device and checks the
 * descriptions, the order of the set calls and the bytes that reach it. Many tests build a pass
 * with MakePass or MakePlainPass, fill a property sheet and apply the pass; others call the state,
 * lookup and key functions directly and inspect what they return. The device hands out the
 * addresses of its own stored descriptions as state handles, so a later set call can be read back
 * as the description it was made from. The fixture makes that device current before a test body
 * and afterwards puts back the process-wide state a test may have changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include <xxhash.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
using ShaderScript::Pass;
using ShaderScript::Program;
using ShaderScript::SubProgram;

// A null device that keeps every state description made, the order states were set in, and a copy
// of each program bind's values.
class PassRecordingDevice : public GfxDeviceNull
{
public:
    // The handle returned is the address of the stored copy, cast to the opaque type, so the set
    // calls below can cast it back with no lookup. Nothing is merged here: equal descriptions are
    // stored twice, which makes the container sizes a count of creations that the caching tests
    // rely on.
    DeviceBlendState* CreateBlendState(const GfxBlendState& desc) override
    {
        blends.push_back(desc);
        return reinterpret_cast<DeviceBlendState*>(&blends.back());
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& desc) override
    {
        depths.push_back(desc);
        return reinterpret_cast<DeviceDepthState*>(&depths.back());
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& desc) override
    {
        rasters.push_back(desc);
        return reinterpret_cast<DeviceRasterState*>(&rasters.back());
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& desc) override
    {
        stencils.push_back(desc);
        return reinterpret_cast<DeviceStencilState*>(&stencils.back());
    }
    // Each set call appends one letter, so a whole application reads as a short string: p
    // programs, b blend, d depth, r raster, s stencil state with its reference, f stencil
    // reference alone.
    void SetBlendState(const DeviceBlendState* state) override
    {
        order.push_back('b');
        lastBlend = reinterpret_cast<const GfxBlendState*>(state);
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        order.push_back('d');
        lastDepth = reinterpret_cast<const GfxDepthState*>(state);
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        order.push_back('r');
        lastRaster = reinterpret_cast<const GfxRasterState*>(state);
    }
    // This and SetStencilRef both write lastStencilRef, so the letter in order, s or f, is what
    // tells which of the two calls set the reference.
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        order.push_back('s');
        lastStencil = reinterpret_cast<const GfxStencilState*>(state);
        lastStencilRef = ref;
    }
    void SetStencilRef(int ref) override
    {
        order.push_back('f');
        lastStencilRef = ref;
    }
    // A bare program object is enough, as the tests look only at whether one exists. It is made
    // with plain new because DestroyGpuProgram ends it with plain delete.
    GpuProgram* CreateGpuProgram(int, const ShaderSource&, CreateGpuProgramOutput&) override
    {
        return new GpuProgram();
    }
    void DestroyGpuProgram(GpuProgram* program) override { delete program; }
    // The value bytes are copied out during the call, so a test can read them after PassApply has
    // returned and its buffers have gone. The opaque values pointer is an array of
    // GfxShaderStageBind parallel to programs.
    void SetShadersThreadable(const GpuProgram* const* programs, const void* values, int count) override
    {
        order.push_back('p');
        boundCount = count;
        // bound describes the last bind alone, whereas order keeps growing across binds.
        bound.clear();
        const GfxShaderStageBind* binds = static_cast<const GfxShaderStageBind*>(values);
        // A stage without a program or without values still pushes an empty vector, which keeps
        // bound[i] in step with stage slot i.
        for (int i = 0; i < count; ++i)
            bound.push_back(programs[i] != nullptr && binds[i].values != nullptr
                                ? std::vector<uint8_t>(binds[i].values->begin(), binds[i].values->end())
                                : std::vector<uint8_t>());
    }

    // The handles given out point into these containers. A deque leaves its elements where they
    // are on push_back, while a vector may move them when it grows and would leave earlier handles
    // dangling.
    std::deque<GfxBlendState> blends; // stable addresses
    std::deque<GfxDepthState> depths;
    std::deque<GfxRasterState> rasters;
    std::deque<GfxStencilState> stencils;
    const GfxBlendState* lastBlend = nullptr;
    const GfxDepthState* lastDepth = nullptr;
    const GfxRasterState* lastRaster = nullptr;
    const GfxStencilState* lastStencil = nullptr;
    int lastStencilRef = 0;
    // Accumulates over the whole test, so a test that checks a single application clears it first.
    std::string order;
    int boundCount = 0;
    std::vector<std::vector<uint8_t>> bound;
};

// Copies through memcpy because the offset need not be aligned for a 32-bit read. A read that
// would pass the end of the bytes yields 0.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t word = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Fixture that owns the recording device and the passes a test builds. The current device, the
// global sheet, the time source and the capabilities are shared by the whole process, so a value
// left behind would reach the next test; TearDown resets them.
class PassStateTest : public ShaderTest
{
protected:
    // The capabilities are copied after the recording device is installed, and TearDown writes
    // this copy back. A test may therefore change them freely through the reference
    // GetGraphicsCaps returns.
    void SetUp() override
    {
        ShaderTest::SetUp();
        SetGfxDevice(&device);
        caps = GetGraphicsCaps();
    }
    // Passes are released first, while the recording device is still the current one. The device
    // is detached before the fixture and its device member are destroyed, so no pointer to a dead
    // device stays behind.
    void TearDown() override
    {
        for (Pass* pass : passes)
            PassRelease(pass);
        passes.clear();
        GetGlobalShaderProperties().Clear();
        DestroyBuiltinTextures();
        SetShaderTimeSource(nullptr);
        GetGraphicsCaps() = caps;
        ResetImmediateDrawPassRecord();
        SetGfxDevice(nullptr);
        ShaderTest::TearDown();
    }
    static int32_t ID(const char* name) { return FastPropertyNameFromString(name); }
    // Makes a value that names a property, to be read from the sheets. The other form used in
    // these tests, PassStateValue{5.0f}, has no property and is a literal.
    static PassStateValue Bound(const char* name) { return PassStateValue{0.0f, ID(name)}; }

    // A pass with a vertex and a fragment stage; the fragment variant's layout is filled by `layout`.
    template <typename F>
    Pass& MakePass(F&& layout)
    {
        // The fixture keeps the pointer and TearDown releases it, so the reference returned stays
        // usable to the end of the test and the caller must not release it.
        Pass* pass = NEW_WITH_LABEL(Pass, kMemShader)();
        // Both stages get a single variant that asks for no keywords, so a request with keywords
        // that no other variant matches ends up with this one.
        for (int stage : {int(kShaderStageVertex), int(kShaderStageFragment)})
        {
            Program* program = Program::Create(kMemShader, 1, stage);
            SubProgram* sub = NEW_WITH_LABEL(SubProgram, kMemShader)();
            sub->gpuProgramType = 5;
            // The vertex variant's 0x9 is what applying such a pass is expected to return and to
            // leave in the immediate draw record; the fragment variant's -1 must not show in that
            // result.
            sub->vertexInputChannels = stage == kShaderStageVertex ? 0x9 : -1;
            if (stage == kShaderStageFragment)
                layout(sub->parameters);
            // Comes after the layout callback has added its parameters. The vertex layout is
            // finished too, although nothing was added to it.
            FinishParameterLayout(sub->parameters);
            program->AddSubProgram(sub);
            pass->programs.programs[stage] = program;
        }
        passes.push_back(pass);
        return *pass;
    }
    Pass& MakePlainPass()
    {
        // An empty layout callback, for tests that look at states or variants and not at parameter
        // bytes.
        return MakePass([](GpuParameterLayout&) {});
    }
    // Applies with no keywords and no state override. The key selects the cached state entry and
    // is not derived from the sheet here, so a test whose state reads properties must pass a
    // different key for each material it wants kept apart.
    int32_t Apply(Pass& pass, const ShaderPropertySheet& sheet, uint32_t key = 0)
    {
        return PassApply(device, pass, key, nullptr, ShaderKeywordSet(), sheet, nullptr);
    }

    PassRecordingDevice device;
    GraphicsCaps caps;
    // Owned by the fixture; MakePass adds to it and TearDown releases what it holds.
    std::vector<Pass*> passes;
};

// One input is bound to all the tested states at once, and each column tells what one state makes
// of it. The value loses its fraction and is then limited to the field's range: 12.7 gives a bias
// of 12, a blend factor of 10 and a depth test of 8.
TEST_F(PassStateTest, EveryStateValueIsTruncatedAndClamped)
{
    PassState state;
    state.blend[0].srcBlend = Bound("_Src");
    state.blend[0].destBlend = Bound("_Dst");
    state.blend[0].blendOp = Bound("_Op");
    state.blend[0].colMask = Bound("_Mask");
    state.zWrite = Bound("_ZWrite");
    state.zTest = Bound("_ZTest");
    state.culling = Bound("_Cull");
    state.offsetUnits = Bound("_Units");
    state.offsetFactor = Bound("_Factor");
    state.zClip = Bound("_ZClip");
    state.stencilReadMask = Bound("_Read");
    state.stencilWriteMask = Bound("_Write");
    state.stencil[kPassStencilFront].comp = Bound("_Comp");
    state.stencil[kPassStencilFront].pass = Bound("_Pass");
    const struct
    {
        // The limits are bounds and not bit masks: for the colour mask 40 gives 15, where 40 & 15
        // would be 8, and for the stencil read mask 300 gives 255, where 300 & 255 would be 44.
        // The bias column is not limited in these cases, so -3 and 300 pass through whole.
        float in;
        int src, op, mask, zTest, cull, units, zClip, readMask, comp, pass;
    } kCases[] = {
        // in:  src  op  mask zTest cull units zClip read comp pass
        {12.7f, 10, 12, 12, 8, 2, 12, 1, 12, 8, 7},
        {-3.0f, 0, 0, 0, 0, 0, -3, 0, 0, 0, 0},
        {40.0f, 10, 35, 15, 8, 2, 40, 1, 40, 8, 7},
        {300.0f, 10, 35, 15, 8, 2, 300, 1, 255, 8, 7},
        {1.9f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {std::nanf(""), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // NaN counts as 0
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.in);
        ShaderPropertySheet sheet;
        for (const char* name : {"_Src", "_Dst", "_Op", "_Mask", "_ZWrite", "_ZTest", "_Cull", "_Units",
                                 "_Factor", "_ZClip", "_Read", "_Write", "_Comp", "_Pass"})
            sheet.SetFloat(ID(name), c.in);
        const GfxBlendState blend = PassStateBlendDesc(state, &sheet, nullptr);
        EXPECT_EQ(blend.srcBlend[0], c.src);
        EXPECT_EQ(blend.destBlend[5], c.src); // one blend serves every target
        EXPECT_EQ(blend.blendOp[0], c.op);
        EXPECT_EQ(blend.writeMask[0], c.mask);
        const GfxDepthState depth = PassStateDepthDesc(state, &sheet, nullptr);
        EXPECT_EQ(depth.depthFunc, c.zTest);
        // Depth writing is on when the truncated value is not 0, whatever its sign, so -3 turns it
        // on. NaN fails both comparisons, which gives the expected off.
        EXPECT_EQ(depth.depthWrite, c.in >= 1.0f || c.in <= -1.0f);
        const GfxRasterState raster = PassStateRasterDesc(state, &sheet, nullptr);
        EXPECT_EQ(raster.cullMode, c.cull);
        EXPECT_EQ(raster.depthBias, float(c.units));
        // The flag is the inverse of the property: -3 is limited to 0 and sets bit 0, while 40 is
        // limited to 1 and leaves it clear.
        EXPECT_EQ(raster.flags & 1u, c.zClip == 0 ? 1u : 0u); // depth clipping off
        const GfxStencilState stencil = PassStateStencilDesc(state, &sheet, nullptr);
        EXPECT_TRUE(stencil.enabled); // the front set names properties, so it is active
        EXPECT_EQ(stencil.readMask, c.readMask);
        EXPECT_EQ(stencil.func, c.comp);
        EXPECT_EQ(stencil.passOp, c.pass);
    }
}

// With a shared set present, a face that is drawn takes the shared set and a culled face keeps its
// own. With cull mode 1 the front comparison is therefore 5, from the front set, and the back one
// is 3, from the shared set.
TEST_F(PassStateTest, TheBothFacesStencilFollowsTheCullMode)
{
    PassState state;
    state.culling = Bound("_Cull");
    // The three sets have different comparisons, 3, 5 and 6, so each result shows which set it
    // came from.
    state.stencil[kPassStencilBoth].comp = PassStateValue{3.0f};
    state.stencil[kPassStencilBoth].pass = PassStateValue{2.0f};
    state.stencil[kPassStencilFront].comp = PassStateValue{5.0f};
    state.stencil[kPassStencilBack].comp = PassStateValue{6.0f};
    // No other set names a fail operation, so backFail is 4 just when the back faces use their own
    // set and 0 otherwise.
    state.stencil[kPassStencilBack].fail = PassStateValue{4.0f};
    const struct
    {
        float cull;
        int frontComp, frontPass, backComp, backPass, backFail;
    } kCases[] = {
        {0.0f, 3, 2, 3, 2, 0}, // off: both faces take the shared set
        {1.0f, 5, 0, 3, 2, 0}, // front culled: the shared set serves the back faces only
        {2.0f, 3, 2, 6, 0, 4}, // back culled: the shared set serves the front faces only
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.cull);
        ShaderPropertySheet sheet;
        sheet.SetFloat(ID("_Cull"), c.cull);
        const GfxStencilState s = PassStateStencilDesc(state, &sheet, nullptr);
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.func, c.frontComp);
        EXPECT_EQ(s.passOp, c.frontPass);
        EXPECT_EQ(s.backFunc, c.backComp);
        EXPECT_EQ(s.backPassOp, c.backPass);
        EXPECT_EQ(s.backFailOp, c.backFail);
    }
    // Only the shared set, culling off: both faces; no set at all: disabled, the defaults.
    PassState shared;
    // The cull mode has to be given, because a pass that sets none culls with mode 2, and the
    // shared set would then reach the front faces only. Literals need no sheet, hence the null
    // sheets in the call below.
    shared.culling = PassStateValue{0.0f};
    // One operation differing from its default is enough to make the set active, although no
    // comparison is named.
    shared.stencil[kPassStencilBoth].zFail = PassStateValue{7.0f};
    const GfxStencilState both = PassStateStencilDesc(shared, nullptr, nullptr);
    EXPECT_TRUE(both.enabled);
    EXPECT_EQ(both.zFailOp, 7);
    EXPECT_EQ(both.backZFailOp, 7);
    const GfxStencilState none = PassStateStencilDesc(PassState(), nullptr, nullptr);
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(none.func, 8);
    EXPECT_EQ(none.backFunc, 8);
    EXPECT_EQ(none.readMask, 255);
}

// Operations 3 and 4 depend on the min/max capability, 5 and 20 on the logical one, and 21 and 30
// on the advanced one. For the advanced kind the capability alone is not enough: 21 passes when
// colour and alpha both name it, but 21 with alpha 0, or 30 in alpha alone, is refused.
TEST_F(PassStateTest, BlendSupportFollowsTheCapabilities)
{
    const struct
    {
        const char* label;
        float color, alpha;
        bool separate, separateCaps, minMax, logic, advanced;
        bool supported;
    } kCases[] = {
        {"plain add", 0, 0, false, false, false, false, false, true},
        {"min without the capability", 3, 0, false, false, false, false, false, false},
        {"max alpha with the capability", 0, 4, false, false, true, false, false, true},
        {"logical operation without it", 5, 0, false, false, false, false, false, false},
        {"logical operation with it", 20, 0, false, false, false, true, false, true},
        {"advanced 21 with alpha 0", 21, 0, false, false, false, false, true, false},
        {"advanced 21 with 21 and the capability", 21, 21, false, false, false, false, true, true},
        {"advanced 21 with 21 without it", 21, 21, false, false, false, false, false, false},
        {"advanced alpha only", 0, 30, false, false, false, false, true, false},
        {"separate targets without the capability", 0, 0, true, false, false, false, false, false},
        {"separate targets with it", 0, 0, true, true, false, false, false, true},
    };
    // A reference to the live capabilities, so the writes in the loop take effect at once. All
    // four flags are written for each case, which keeps one case from affecting the next.
    GraphicsCaps& graphics = GetGraphicsCaps();
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        graphics.hasSeparateMRTBlend = c.separateCaps;
        graphics.hasBlendMinMax = c.minMax;
        graphics.hasBlendLogicOps = c.logic;
        graphics.hasBlendAdvanced = c.advanced;
        // A local pass without programs is enough, because the answer depends on the blend state,
        // the capabilities and the unusable flag. It is not added to the fixture's list, so
        // TearDown does not release it.
        Pass pass;
        pass.state.separateTargetBlend = c.separate ? 1 : 0;
        pass.state.blend[0].blendOp = PassStateValue{c.color};
        pass.state.blend[0].blendOpAlpha = PassStateValue{c.alpha};
        EXPECT_EQ(PassBlendIsSupported(pass), c.supported);
        // An unusable pass is refused even when its blend state was accepted just before.
        pass.programs.unusable = true;
        EXPECT_FALSE(PassBlendIsSupported(pass));
    }
}

// ReadInputs takes no arguments, so a test hands over its time values through this variable.
ShaderTimeInputs g_Inputs;
ShaderTimeInputs ReadInputs()
{
    return g_Inputs;
}

// Out-of-range steps are brought into range before their reciprocals are taken: a delta of 0
// becomes 0.005 with reciprocal 200, and a smoothed delta of 0.5 becomes 0.2 with reciprocal 5.
TEST_F(PassStateTest, BuiltinTimeValuesWithoutADeltaUseTheSmallestStep)
{
    g_Inputs = ShaderTimeInputs();
    g_Inputs.timeSinceLevelLoad = 4.0;
    g_Inputs.deltaTime = 0.0f;
    g_Inputs.smoothDeltaTime = 0.5f; // above the largest step
    SetShaderTimeSource(&ReadInputs);
    auto vector = [&](const char* name)
    {
        // The index stays -1 when the name is unknown. The lambda then reports the name and
        // returns a default vector, so the array is never read at -1.
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
        return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
    };
    // Cleared first, so the 1 expected below comes from this call and not from earlier work on the
    // device.
    device.GetBuiltinParamValues().dirty = 0;
    SetBuiltinTimeValues(device, 2.0f);
    EXPECT_EQ(device.GetBuiltinParamValues().dirty, 1);
    const Vector4f delta = vector("durez_DeltaTime");
    EXPECT_FLOAT_EQ(delta.x, 0.005f);
    EXPECT_FLOAT_EQ(delta.y, 200.0f);
    EXPECT_FLOAT_EQ(delta.z, 0.2f);
    EXPECT_FLOAT_EQ(delta.w, 5.0f);
    const Vector4f time = vector("_Time");
    // With t = 2, x is t / 20 = 0.1 and w is 3t = 6.
    EXPECT_FLOAT_EQ(time.x, 0.1f);
    EXPECT_FLOAT_EQ(time.w, 6.0f);
    // The previous time is taken with the delta as given, not with the raised one; a step of 0.005
    // would make it 1.995.
    EXPECT_FLOAT_EQ(vector("_LastTime").y, 2.0f); // t - dt with dt 0
    // At t = 2 the argument of x is t / 8 = 0.25, while the last component of the cosine vector
    // uses t itself.
    EXPECT_FLOAT_EQ(vector("_SinTime").x, std::sin(0.25f));
    EXPECT_FLOAT_EQ(vector("_CosTime").w, std::cos(2.0f));
    // The value wraps at pi: 8 less two whole periods is about 1.717.
    EXPECT_FLOAT_EQ(vector("_PiTime").w, std::fmod(8.0f, 3.14159265f));
    // A negative time is the time since the level loaded; the delta is then seen in _LastTime.
    g_Inputs.deltaTime = 0.1f;
    // The level time of 4.0 replaces the negative argument, so the previous time is 4.0 - 0.1 =
    // 3.9. A delta of 0.1 is within range and stays as it is, which gives the reciprocal 10.
    SetBuiltinTimeValues(device, -1.0f);
    EXPECT_FLOAT_EQ(vector("_Time").y, 4.0f);
    EXPECT_FLOAT_EQ(vector("_LastTime").y, 3.9f);
    EXPECT_FLOAT_EQ(vector("durez_DeltaTime").y, 10.0f);
}

// The expected key, hashed here from the words the case names.
uint32_t KeyOfWords(std::initializer_list<float> values)
{
    // The hash runs over the bit patterns of the floats, so each value is first copied unchanged
    // into a 32-bit word.
    std::vector<uint32_t> words;
    for (float value : values)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        words.push_back(word);
    }
    // The last argument is the hash seed. The expectations hold only while StateKeyForProperties
    // uses the same seed and feeds its words in the same order.
    return XXH32(words.data(), words.size() * 4, 0x8F37154Bu);
}

TEST_F(PassStateTest, StateKeysHashTheFirstWordOfEachValueLocalThenGlobal)
{
    ShaderPropertySheet local, global;
    local.SetFloat(ID("_SrcBlend"), 5.0f);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    local.SetVector(ID("_Tint"), colour);
    // Both sheets hold this property with different values, 2 here and 9 in the global sheet, so
    // the key shows which of them was read.
    local.SetFloat(ID("_Shared"), 2.0f);
    global.SetFloat(ID("_Shared"), 9.0f);
    global.SetFloat(ID("_GlobalOnly"), 3.0f);
    struct Case
    {
        const char* what;
        std::vector<const char*> names;
        uint32_t expected;
    };
    const Case cases[] = {
        {"a float", {"_SrcBlend"}, KeyOfWords({5.0f})},
        {"a vector's first component", {"_Tint"}, KeyOfWords({0.25f})},
        {"the local sheet first", {"_Shared"}, KeyOfWords({2.0f})},
        {"then the global sheet", {"_GlobalOnly"}, KeyOfWords({3.0f})},
        {"held by neither", {"_Missing"}, KeyOfWords({0.0f})},
        {"in list order", {"_SrcBlend", "_GlobalOnly", "_Tint"}, KeyOfWords({5.0f, 3.0f, 0.25f})},
        {"the other order", {"_Tint", "_GlobalOnly", "_SrcBlend"}, KeyOfWords({0.25f, 3.0f, 5.0f})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The ids go in as the case lists them and are not sorted, because the order of the list
        // is part of the key.
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (const char* name : c.names)
            ids.push_back(ID(name));
        EXPECT_EQ(StateKeyForProperties(ids, &local, &global), c.expected);
    }
    // Shows that the two order cases above really expect different keys, so passing both means
    // that order counts.
    EXPECT_NE(KeyOfWords({5.0f, 3.0f, 0.25f}), KeyOfWords({0.25f, 3.0f, 5.0f}));

    // An empty list keys 0 whatever the sheets hold; no sheets read as zero values.
    dynamic_array<int32_t> none(kMemTempAlloc);
    // This 0 is also the key Apply uses when a test gives none.
    EXPECT_EQ(StateKeyForProperties(none, &local, &global), 0u);
    dynamic_array<int32_t> one(kMemTempAlloc);
    one.push_back(ID("_SrcBlend"));
    // A property that no sheet holds still adds one zero word to the hash, the same as the "held
    // by neither" case; it is not skipped.
    EXPECT_EQ(StateKeyForProperties(one, nullptr, nullptr), KeyOfWords({0.0f}));

    // Only the word the state reads counts: a vector's other components leave the key alone.
    const uint32_t before = StateKeyForProperties(one, &local, &global);
    dynamic_array<int32_t> tint(kMemTempAlloc);
    tint.push_back(ID("_Tint"));
    const uint32_t tinted = StateKeyForProperties(tint, &local, &global);
    // The first component stays at 0.25 and the other three change, so the key must stay the same.
    const float changedTail[4] = {0.25f, 0.0f, 0.0f, 0.0f};
    local.SetVector(ID("_Tint"), changedTail);
    EXPECT_EQ(StateKeyForProperties(tint, &local, &global), tinted);
    local.SetFloat(ID("_SrcBlend"), 1.0f);
    // The key depends on the current sheet values: _SrcBlend went from 5 to 1, so a key computed
    // before the write no longer matches. Whoever changes a property that a state reads has to
    // compute the key again.
    EXPECT_NE(StateKeyForProperties(one, &local, &global), before);
}

// The pass's state is all literal, so two materials with unrelated properties share the entry made
// by the first application. Three applications must create one blend and one stencil state between
// them.
TEST_F(PassStateTest, APassWithoutPropertyBoundStateKeepsOneEntryForAllMaterials)
{
    Pass& pass = MakePlainPass();
    pass.state.blend[0].srcBlend = PassStateValue{5.0f};
    ShaderPropertySheet first, second;
    first.SetFloat(ID("_Color"), 1.0f);
    second.SetFloat(ID("_Other"), 2.0f);
    EXPECT_EQ(Apply(pass, first), 0x9);
    EXPECT_EQ(Apply(pass, second), 0x9);
    EXPECT_EQ(Apply(pass, first), 0x9);
    // Stops the test here if there is no entry, since the next check reads the first one.
    ASSERT_EQ(pass.state.stateCache.size(), 1u);
    EXPECT_EQ(pass.state.stateCache[0].key, 0u);
    EXPECT_EQ(device.blends.size(), 1u);
    EXPECT_EQ(device.stencils.size(), 1u);
    EXPECT_EQ(device.blends[0].srcBlend[0], 5);
    // Programs first, then blend, depth, raster and stencil, at each application.
    EXPECT_EQ(device.order, "pbdrspbdrspbdrs");
    // Set-ups are counted per application, including the two that found their states in the cache.
    EXPECT_EQ(device.GetPassSetUpCount(), 3u);
    EXPECT_EQ(GetImmediateDrawPassRecord().channels, 0x9);
}

// Both applications use key 0. A cached entry would have kept cull mode 0 for the second one, so
// the new mode 1 together with the empty cache shows that the states were made again from the
// global sheet.
TEST_F(PassStateTest, AStateReadingAGlobalPropertyIsMadeAtEveryApplication)
{
    Pass& pass = MakePlainPass();
    pass.state.culling = Bound("_GlobalCull");
    pass.state.stencilRef = Bound("_GlobalRef");
    // Stands for the properties the shader declares. It is empty at first, so both bound names
    // count as global.
    ShaderPropertySheet defaults;
    // Has to run before the applications, because it sets dependsOnGlobals, the flag that goes
    // with making states anew each time.
    PassStateFindGlobalDependence(pass.state, defaults);
    ASSERT_TRUE(pass.state.dependsOnGlobals);
    ShaderPropertySheet& global = GetGlobalShaderProperties();
    ShaderPropertySheet material;
    global.SetFloat(ID("_GlobalCull"), 0.0f);
    // The reference loses its fraction like the other state values, so 7.9 is set as 7.
    global.SetFloat(ID("_GlobalRef"), 7.9f);
    Apply(pass, material);
    EXPECT_EQ(device.rasters.back().cullMode, 0);
    EXPECT_EQ(device.lastStencilRef, 7);
    global.SetFloat(ID("_GlobalCull"), 1.0f);
    Apply(pass, material);
    EXPECT_EQ(device.rasters.back().cullMode, 1);
    EXPECT_TRUE(pass.state.stateCache.empty());
    // Declared by the shader, the property is the material's: states are cached again.
    defaults.SetFloat(ID("_GlobalCull"), 2.0f);
    defaults.SetFloat(ID("_GlobalRef"), 0.0f);
    // The flag is worked out afresh: now that both names are declared, the search clears what it
    // set before.
    PassStateFindGlobalDependence(pass.state, defaults);
    EXPECT_FALSE(pass.state.dependsOnGlobals);
}

// Each built pass adds its state properties to the shader's list, which stays ascending without
// duplicates across passes, and learns whether its state reads an undeclared (global) property.
TEST_F(PassStateTest, CollectingStatePropertiesMergesIntoTheShaderList)
{
    Pass& first = MakePlainPass();
    first.state.culling = Bound("_CollectCull");
    Pass& second = MakePlainPass();
    second.state.zTest = Bound("_CollectZTest");
    const int32_t cull = ID("_CollectCull"), zTest = ID("_CollectZTest"), shared = ID("_CollectShared");
    // The ids' order is not known in advance, so min and max are used to give each pass an
    // ascending list, the form in which the lists are to be merged.
    for (int32_t id : {std::min(cull, shared), std::max(cull, shared)})
        first.stateProperties.push_back(id);
    for (int32_t id : {std::min(zTest, shared), std::max(zTest, shared)})
        second.stateProperties.push_back(id);
    ShaderPropertySheet defaults;
    // Declares the first pass's cull property and leaves the second pass's depth test property
    // undeclared, which is why only the second pass ends up depending on globals.
    defaults.SetFloat(cull, 2.0f);
    dynamic_array<int32_t> shaderList{kMemShader};
    PassCollectStateProperties(first, defaults, shaderList);
    PassCollectStateProperties(second, defaults, shaderList);
    // The shared id is in both passes' lists but is expected once in the merged one.
    std::vector<int32_t> expected{cull, zTest, shared};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(shaderList.begin(), shaderList.end()), expected);
    // The first pass also lists the undeclared shared id, yet the flag stays false: it follows the
    // properties its state values are bound to, not the ids in stateProperties.
    EXPECT_FALSE(first.state.dependsOnGlobals);
    EXPECT_TRUE(second.state.dependsOnGlobals);
}

// A key without an entry (the cache empty at first) makes its states from the current sheets, and
// entries added up front for a key are the ones used.
TEST_F(PassStateTest, StatesComeFromTheEntryOfTheKey)
{
    Pass& pass = MakePlainPass();
    pass.state.blend[0].destBlend = Bound("_DstBlend");
    pass.state.stencilRef = Bound("_Ref");
    ShaderPropertySheet opaque, glass;
    opaque.SetFloat(ID("_DstBlend"), 0.0f);
    opaque.SetFloat(ID("_Ref"), 2.0f);
    glass.SetFloat(ID("_DstBlend"), 10.0f);
    glass.SetFloat(ID("_Ref"), 6.0f);
    // Key 22 has no entry yet, so this application makes one from the glass sheet, with blend
    // factor 10 and reference 6.
    Apply(pass, glass, 22);
    EXPECT_EQ(device.blends.back().destBlend[0], 10);
    EXPECT_EQ(device.lastStencilRef, 6);
    // Returns true when it adds an entry and false when the key already has one. The second call
    // leaves the first entry alone, so key 11 keeps the opaque reference 2 and does not take 6
    // from glass.
    EXPECT_TRUE(PassAddStatesForKey(device, pass.state, 11, &opaque, nullptr));
    EXPECT_FALSE(PassAddStatesForKey(device, pass.state, 11, &glass, nullptr)); // the key has its entry
    // Counted once both keys have entries. The number must be the same after the two applications
    // below, which shows that they created no blend state.
    const size_t made = device.blends.size();
    Apply(pass, opaque, 11);
    EXPECT_EQ(device.lastStencilRef, 2); // the stencil reference is the entry's, like its states
    Apply(pass, glass, 22);
    EXPECT_EQ(device.lastStencilRef, 6);
    EXPECT_EQ(device.blends.size(), made);
    EXPECT_EQ(pass.state.stateCache.size(), 2u);
}

// A single application resolves four values and nine textures by different routes, and the test
// then decodes the bytes bound to the fragment stage.
TEST_F(PassStateTest, ValuesAndTexturesAreLookedUpLocallyGloballyInBuiltinsOrDefaulted)
{
    // The built-in textures must exist before the pass is applied and before the default ids are
    // asked for; TearDown destroys them.
    InitializeBuiltinTextures();
    const struct
    {
        const char* name;
        int dimension;
    } kTextures[] = {
        {"_LocalTex", 2},    {"_GlobalTex", 2},    {"_WhiteDefault", 2},
        {"_Wrong3D", 3},     {"_Missing2D", 2},    {"_Missing3D", 3},
        {"_MissingCube", 4}, {"_MissingArray", 5}, {"_MissingCubeArray", 6},
    };
    Pass& pass = MakePass(
        [&](GpuParameterLayout& layout)
        {
            // The four values sit at positions 0 to 3, the number found again in the low half of
            // their headers. The first three have one component each and _Time has four.
            AddValueParameter(layout, "_Local", 0, 0, 0, 1, -1, -1, nullptr);
            AddValueParameter(layout, "_Global", 1, 0, 0, 1, -1, -1, nullptr);
            AddValueParameter(layout, "_Missing", 2, 0, 0, 1, -1, -1, nullptr);
            AddValueParameter(layout, "_Time", 3, 0, 0, 4, -1, -1, nullptr);
            // Units are handed out in table order, so record i in the bound bytes belongs to
            // kTextures[i].
            int unit = 0;
            for (const auto& t : kTextures)
                AddTextureParameter(layout, t.name, unit++, -1, false, t.dimension, nullptr);
        });
    int timeIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", timeIndex));
    // Written straight into the device's built-in values, so the expected components do not depend
    // on any time source.
    device.GetBuiltinParamValues().vectors[timeIndex] = Vector4f(1, 2, 3, 4);
    ShaderPropertySheet local;
    ShaderPropertySheet& global = GetGlobalShaderProperties();
    local.SetFloat(ID("_Local"), 1.5f);
    global.SetFloat(ID("_Local"), 9.0f); // the local value wins
    global.SetFloat(ID("_Global"), 7.0f);
    local.SetTexture(ID("_LocalTex"), 101, 2);
    global.SetTexture(ID("_GlobalTex"), 102, 2);
    global.SetTexture(ID("_LocalTex"), 103, 2);
    ShaderDefaultTextureInfo white;
    white.dimension = 2;
    white.defaultName = "white";
    // Adds the property with a named default and no texture of its own, so the lookup has to
    // resolve "white" to the built-in white texture.
    local.AddTexture(TexturePropertyName{ID("_WhiteDefault")}, &white);
    local.SetTexture(ID("_Wrong3D"), 104, 2); // a 2D texture where a 3D one is wanted
    Apply(pass, local);
    // One bind per stage, vertex and fragment. The second holds the bytes checked below, since the
    // fragment variant is the one with a layout.
    ASSERT_EQ(device.boundCount, 2);
    const std::vector<uint8_t>& values = device.bound[1];
    // The value group: a header (array size << 16 | position) before each value, the end word last.
    size_t at = 0;
    // A single value takes 8 bytes, header and float, so the first three floats lie at 4, 12 and
    // 20. The vector's header is at 24 with its components from 28 to 43, the end word is at 44,
    // the texture count at 48 and the texture records start at 52.
    EXPECT_EQ(WordAt(values, at), (1u << 16) | 0u);
    EXPECT_FLOAT_EQ(FloatAt(values, at + 4), 1.5f);
    EXPECT_FLOAT_EQ(FloatAt(values, at + 12), 7.0f);
    EXPECT_FLOAT_EQ(FloatAt(values, at + 20), 0.0f); // found nowhere: zero
    at += 24;
    EXPECT_EQ(WordAt(values, at), (1u << 16) | 3u);
    EXPECT_FLOAT_EQ(FloatAt(values, at + 4), 1.0f); // the device's built-in vector
    EXPECT_FLOAT_EQ(FloatAt(values, at + 16), 4.0f);
    at += 20;
    EXPECT_EQ(WordAt(values, at), 0xFFFFu);
    at += 4;
    // An assertion and not an expectation, because the copy below takes exactly this number of
    // records.
    ASSERT_EQ(WordAt(values, at), uint32_t(std::size(kTextures)));
    at += 4;
    GfxTextureParam records[std::size(kTextures)];
    // Keeps the memcpy from reading past the bound bytes if fewer were written.
    ASSERT_GE(values.size(), at + sizeof(records));
    std::memcpy(records, values.data() + at, sizeof(records));
    // The fourth entry is the 3D default: the sheet does hold texture 104 under that name, but its
    // dimension is 2, so it is passed over in favour of the default for the dimension the shader
    // wants.
    const TextureID expected[] = {
        101,
        102,
        GetWhiteTexture() != nullptr ? GetWhiteTexture()->GetTextureID() : -1,
        GetDefaultTextureIDForDimension(3),
        GetDefaultTextureIDForDimension(2),
        GetDefaultTextureIDForDimension(3),
        GetDefaultTextureIDForDimension(4),
        GetDefaultTextureIDForDimension(5),
        GetDefaultTextureIDForDimension(6),
    };
    for (size_t i = 0; i < std::size(kTextures); ++i)
    {
        SCOPED_TRACE(kTextures[i].name);
        EXPECT_EQ(records[i].index, int32_t(i));
        EXPECT_EQ(records[i].textureID, expected[i]);
    }
    // Every default of a dimension exists apart from each other.
    EXPECT_NE(expected[4], kNoTextureID);
    // If one texture stood in for all dimensions, the comparisons in the loop could still pass;
    // these checks tell the defaults apart.
    EXPECT_NE(expected[4], expected[5]);
    EXPECT_NE(expected[6], expected[7]);
}

// The lookups try the local sheet, then the global one, then the device's built-in values, and
// report which of them answered.
TEST_F(PassStateTest, PropertyLookupsReportWhereTheValueCameFrom)
{
    ShaderPropertySheet local, global;
    local.SetFloat(ID("_A"), 3.0f);
    global.SetFloat(ID("_B"), 4.0f);
    global.SetVector(ID("_V"), 1, 2, 3, 4);
    int timeIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", timeIndex));
    device.GetBuiltinParamValues().vectors[timeIndex] = Vector4f(8, 0, 0, 0);
    const struct
    {
        const char* label;
        // An id of -1 names no property and is reported as a literal, which differs from a valid
        // id that nothing holds.
        int32_t id;
        bool vector;
        ParameterValueSource source;
        float first;
    } kCases[] = {
        {"local", ID("_A"), false, kParameterSourceFirstSheet, 3.0f},
        {"global", ID("_B"), false, kParameterSourceSecondSheet, 4.0f},
        {"global vector", ID("_V"), true, kParameterSourceSecondSheet, 1.0f},
        {"built-in", ID("_Time"), true, kParameterSourceBuiltin, 8.0f},
        {"literal", -1, false, kParameterSourceLiteral, 0.0f},
        {"nowhere", ID("_Nowhere"), false, kParameterSourceNotFound, 0.0f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        PropertyLookupResult result;
        if (c.vector)
            PropertyLookupVector(result, &local, &global, c.id);
        else
            PropertyLookupFloat(result, &local, &global, c.id);
        EXPECT_EQ(result.source, c.source);
        // A value is expected even when nothing was found, so a caller can read it without looking
        // at the source first; it then reads zero.
        ASSERT_NE(result.value, nullptr);
        float first;
        // The result points to raw 32-bit words, so the float is copied out of them bit for bit.
        std::memcpy(&first, result.value, 4);
        EXPECT_EQ(first, c.first);
        if (c.source == kParameterSourceLiteral || c.source == kParameterSourceNotFound)
        {
            // A literal or missing value lies in no sheet, which the offset of -1 says, and it
            // counts as a single element.
            EXPECT_EQ(result.offset, -1);
            EXPECT_EQ(result.arraySize, 1);
        }
    }
    PropertyLookupResult matrix;
    PropertyLookupMatrix(matrix, &local, &global, ID("_NoMatrix"));
    EXPECT_EQ(matrix.source, kParameterSourceNotFound);
    // A missing matrix must give sixteen readable zero words, since a matrix reader goes through
    // all of them.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.value[i], 0u);
}

// A pass remembers its last variant search; a changed keyword set or a removed variant searches anew.
TEST_F(PassStateTest, TheRememberedVariantsFollowKeywordsAndRemovals)
{
    Pass& pass = MakePlainPass();
    Program* fragment = pass.programs.programs[kShaderStageFragment];
    SubProgram* keyed = NEW_WITH_LABEL(SubProgram, kMemShader)();
    keyed->gpuProgramType = 5;
    // The same bit is set in withKeyword, which makes this variant the better match for that set.
    // An empty set falls back to the plain variant from MakePlainPass.
    keyed->keywords.words[0] = 1u << 3;
    FinishParameterLayout(keyed->parameters);
    fragment->AddSubProgram(keyed);
    ShaderKeywordSet withKeyword;
    withKeyword.words[0] = 1u << 3;
    ShaderPropertySheet sheet;
    // Receives the variant chosen for each program slot, which is how the test sees what the pass
    // picked.
    SubProgram* out[kPassProgramSlotCount] = {};
    const struct
    {
        const ShaderKeywordSet* keywords;
        bool removeKeyed; // before this application
        bool wantKeyed;
    } kSteps[] = {
        {&withKeyword, false, true},
        {&withKeyword, false, true}, // remembered
        {nullptr, false, false},     // other keywords: the plain variant
        {&withKeyword, false, true},
        {&withKeyword, true, false}, // the keyed variant is gone: never the old pointer
    };
    // Stands in for the rows whose keywords pointer is null.
    const ShaderKeywordSet none;
    // The steps run on one pass and depend on their order, as each starts from what the previous
    // application left remembered.
    for (size_t i = 0; i < std::size(kSteps); ++i)
    {
        SCOPED_TRACE(i);
        // After this the test must not touch keyed any more; the checks go through out, which the
        // next application fills.
        if (kSteps[i].removeKeyed)
            fragment->RemoveSubProgramsWithSets(&withKeyword, 1);
        const ShaderKeywordSet& keywords = kSteps[i].keywords != nullptr ? *kSteps[i].keywords : none;
        PassApply(device, pass, 0, nullptr, keywords, sheet, out);
        ASSERT_NE(out[kShaderStageFragment], nullptr);
        EXPECT_EQ(out[kShaderStageFragment]->keywords.words[0] != 0, kSteps[i].wantKeyed);
        // A remembered answer has to be the same variant that a new search would give.
        EXPECT_EQ(out[kShaderStageFragment], fragment->FindBestSubProgram(keywords));
    }
}

// A keyword reserved after an application reaches the next one: the request naming it searches its
// variants again rather than taking the remembered ones, which here makes the GPU program the plain
// variant lost meanwhile again.
TEST_F(PassStateTest, AKeywordReservedAfterAnApplicationReachesTheNext)
{
    Pass& pass = MakePlainPass();
    ShaderKeywordSet keywords;
    keywords.words[0] = 1u << 3;
    // The request sets bit 3, but the pass has no variant for it, so the best match is the plain
    // one.
    SubProgram* plain = pass.programs.programs[kShaderStageFragment]->FindBestSubProgram(keywords);
    ASSERT_NE(plain, nullptr);
    ShaderPropertySheet sheet;
    SubProgram* out[kPassProgramSlotCount] = {};
    PassApply(device, pass, 0, nullptr, keywords, sheet, out);
    ASSERT_EQ(out[kShaderStageFragment], plain);
    ASSERT_NE(plain->GetGpuProgram(), nullptr);
    // Detaches and destroys the GPU program so that its absence can serve as a marker: it stays
    // null while the remembered variants are reused and comes back when a search runs.
    device.DestroyGpuProgram(plain->gpuProgram.exchange(nullptr));

    PassApply(device, pass, 0, nullptr, keywords, sheet, out);
    EXPECT_EQ(out[kShaderStageFragment], plain);
    EXPECT_EQ(plain->GetGpuProgram(), nullptr); // remembered: nothing searched

    DurezShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    // Resolves any keyword name to index 3, the bit that the request has set. It is installed
    // before the keyword is added, so that the reserved name refers to that bit.
    SetShaderKeywordIndexLookup([](const char*) { return 3; });
    configure.AddReservedKeyword("RESERVED");
    PassApply(device, pass, 0, nullptr, keywords, sheet, out);
    EXPECT_EQ(out[kShaderStageFragment], plain);
    EXPECT_NE(plain->GetGpuProgram(), nullptr);
    // TearDown resets neither the plugin configuration nor the keyword lookup, so the test has to
    // do it here.
    configure.Reset();
    SetShaderKeywordIndexLookup(nullptr);
}

TEST_F(PassStateTest, AMultisamplingMismatchBindsTheDefaultTextureWithAWarning)
{
    InitializeBuiltinTextures();
    const struct
    {
        bool textureMS, samplerMS;
        const char* warning; // null: the texture is bound
    } kCases[] = {
        {false, false, nullptr},
        {true, true, nullptr},
        {true, false,
         "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
         "undefined behavior. Please use Texture2DMS in the shader."},
        {false, true,
         "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid "
         "undefined behavior. Please enable the bindMS flag on the texture."},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.warning != nullptr ? c.warning : "match");
        // A new capture for each case, so the counts below include that case's messages only.
        LogCapture log;
        // Filled in by hand, without a sheet. The id 55 is merely compared and needs no real
        // texture behind it.
        TextureLookupResult texture;
        texture.textureID = 55;
        texture.dimension = 2;
        texture.multisampled = c.textureMS;
        GfxTextureParam binding;
        // The dimension passed here, 2, also picks the default texture that replaces a mismatched
        // one.
        TextureBindingCheckMultisample(texture, c.samplerMS, 2, binding);
        if (c.warning == nullptr)
        {
            EXPECT_EQ(binding.textureID, 55);
            EXPECT_EQ(log.entries().size(), 0u);
        }
        else
        {
            EXPECT_EQ(binding.textureID, GetDefaultTextureIDForDimension(2));
            EXPECT_EQ(log.Count(c.warning), 1u);
        }
    }
}
// The alpha channel's factors, operation and alpha to coverage reach the device's blend description
// apart from the colour ones, literal or property-bound, per target with separate blending.
TEST_F(PassStateTest, SeparateAlphaBlendReachesTheDeviceDescription)
{
    Pass& pass = MakePlainPass();
    pass.state.blend[0].srcBlend = PassStateValue{5.0f};     // SrcAlpha
    pass.state.blend[0].destBlend = PassStateValue{10.0f};   // OneMinusSrcAlpha
    pass.state.blend[0].srcBlendAlpha = PassStateValue{1.0f}; // One
    pass.state.blend[0].destBlendAlpha = Bound("_DstAlpha");
    pass.state.blend[0].blendOpAlpha = Bound("_AlphaOp");
    pass.state.alphaToMask = Bound("_AlphaToMask");
    ShaderPropertySheet sheet;
    // Truncated to 10, so the alpha factor is expected to equal the colour factor set as a literal
    // above.
    sheet.SetFloat(ID("_DstAlpha"), 10.9f);
    sheet.SetFloat(ID("_AlphaOp"), 2.0f); // reverse subtract
    sheet.SetFloat(ID("_AlphaToMask"), 1.0f);
    Apply(pass, sheet, 3);
    // Stops the test before the null pointer would be dereferenced below.
    ASSERT_NE(device.lastBlend, nullptr);
    const GfxBlendState& blend = *device.lastBlend;
    for (int target : {0, 7}) // one record serves every target
    {
        SCOPED_TRACE(target);
        EXPECT_EQ(blend.srcBlend[target], 5);
        EXPECT_EQ(blend.destBlend[target], 10);
        EXPECT_EQ(blend.srcBlendAlpha[target], 1);
        EXPECT_EQ(blend.destBlendAlpha[target], 10);
        EXPECT_EQ(blend.blendOp[target], 0);
        EXPECT_EQ(blend.blendOpAlpha[target], 2);
        EXPECT_EQ(blend.writeMask[target], 15);
    }
    EXPECT_TRUE(blend.alphaToMask);

    // A value under one (truncated to 0) leaves alpha to coverage off; another alpha factor is
    // another description.
    sheet.SetFloat(ID("_AlphaToMask"), 0.5f);
    sheet.SetFloat(ID("_DstAlpha"), 0.0f);
    // Builds the description directly. Applying again with key 3 would find the entry made above,
    // which still has the earlier alpha values.
    const GfxBlendState changed = PassStateBlendDesc(pass.state, &sheet, nullptr);
    EXPECT_FALSE(changed.alphaToMask);
    EXPECT_EQ(changed.destBlendAlpha[0], 0);

    // Separate blending: each target's own alpha record.
    PassState separate;
    separate.separateTargetBlend = 1;
    separate.blend[2].srcBlendAlpha = PassStateValue{7.0f};
    separate.blend[2].blendOpAlpha = PassStateValue{4.0f};
    const GfxBlendState perTarget = PassStateBlendDesc(separate, nullptr, nullptr);
    // With separate blending the record of target 2 applies to target 2 alone; target 1, which
    // sets nothing, keeps source factor 1 and operation 0.
    EXPECT_EQ(perTarget.srcBlendAlpha[2], 7);
    EXPECT_EQ(perTarget.blendOpAlpha[2], 4);
    EXPECT_EQ(perTarget.srcBlendAlpha[1], 1);
    EXPECT_EQ(perTarget.blendOpAlpha[1], 0);
    // The defaults are the opaque description the device starts from.
    const GfxBlendState opaque = PassStateBlendDesc(PassState(), nullptr, nullptr);
    const GfxBlendState fresh;
    // Comparing the whole object covers all fields at once, so a field added later is checked
    // without a new line here.
    EXPECT_EQ(std::memcmp(&opaque, &fresh, sizeof(opaque)), 0);
}

// An override replaces the states its mask selects (1 blend, 4 depth, 2 raster, 8 stencil with the
// reference) and leaves the pass's others; the reference-only setting sets the stencil reference
// and no stencil state.
TEST_F(PassStateTest, AStateOverrideReplacesWhatItsMaskSelects)
{
    // The override's values differ from the pass's in each state: blend source 7 against 1, depth
    // function 2 against 4, cull mode 0 against 2, stencil function 6 against 3 and reference 9
    // against 3. Each check therefore shows which side supplied the state.
    Pass& pass = MakePlainPass();
    pass.state.stencilRef = PassStateValue{3.0f};
    pass.state.stencil[kPassStencilBoth].comp = PassStateValue{3.0f};
    GfxBlendState blendDesc;
    blendDesc.srcBlend[0] = 7;
    GfxDepthState depthDesc;
    depthDesc.depthFunc = 2;
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = 0;
    GfxStencilState stencilDesc;
    stencilDesc.enabled = true;
    stencilDesc.func = 6;
    RenderStateOverride replacement;
    // The override refers to its states by handle. The recording device stores them, so they
    // remain valid for all the applications below.
    replacement.blend = device.CreateBlendState(blendDesc);
    replacement.depth = device.CreateDepthState(depthDesc);
    replacement.raster = device.CreateRasterState(rasterDesc);
    replacement.stencil = device.CreateStencilState(stencilDesc);
    replacement.stencilRef = 9;
    ShaderPropertySheet sheet;
    const struct
    {
        uint32_t mask;
        bool blend, depth, raster, stencil; // replaced
    } kCases[] = {
        {0, false, false, false, false},
        {kRenderStateOverrideStencil, false, false, false, true},
        {kRenderStateOverrideBlend | kRenderStateOverrideRaster, true, false, true, false},
        {kRenderStateOverrideDepth, false, true, false, false},
        {15, true, true, true, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.mask);
        replacement.mask = c.mask;
        device.order.clear();
        // Key 0 is used in all cases, so the pass keeps a single entry and the override is chosen
        // anew at each application, without being stored in that entry.
        PassApply(device, pass, 0, nullptr, ShaderKeywordSet(), sheet, nullptr, &replacement);
        // Replacing a state changes neither the number of set calls nor their order.
        EXPECT_EQ(device.order, "pbdrs");
        EXPECT_EQ(device.lastBlend->srcBlend[0], c.blend ? 7 : 1);
        EXPECT_EQ(device.lastDepth->depthFunc, c.depth ? 2 : 4);
        EXPECT_EQ(device.lastRaster->cullMode, c.raster ? 0 : 2);
        EXPECT_EQ(device.lastStencil->func, c.stencil ? 6 : 3);
        EXPECT_EQ(device.lastStencilRef, c.stencil ? 9 : 3);
    }
    // The pass's cached entry keeps its own states.
    ASSERT_EQ(pass.state.stateCache.size(), 1u);
    EXPECT_NE(pass.state.stateCache[0].stencil, replacement.stencil);

    // The stencil reference alone: the pass's, or the override's with the stencil bit.
    const struct
    {
        uint32_t mask;
        int ref;
    } kRefOnly[] = {{0, 3}, {kRenderStateOverrideStencil, 9}};
    for (const auto& c : kRefOnly)
    {
        SCOPED_TRACE(c.mask);
        replacement.mask = c.mask;
        device.order.clear();
        // Reset so that a null pointer after the application proves that no stencil state was set
        // in between.
        device.lastStencil = nullptr;
        PassApply(device, pass, 0, nullptr, ShaderKeywordSet(), sheet, nullptr, &replacement,
                  PassStencilSetting::kReferenceOnly);
        // The last letter is f and not s: the reference went through SetStencilRef.
        EXPECT_EQ(device.order, "pbdrf");
        EXPECT_EQ(device.lastStencil, nullptr);
        EXPECT_EQ(device.lastStencilRef, c.ref);
    }
    // An override naming no stencil state still sets its reference.
    replacement.mask = kRenderStateOverrideStencil;
    // The stencil bit stays set while the handle is null, so the application is expected to end
    // with the reference call alone and the override's 4.
    replacement.stencil = nullptr;
    replacement.stencilRef = 4;
    device.order.clear();
    PassApply(device, pass, 0, nullptr, ShaderKeywordSet(), sheet, nullptr, &replacement);
    EXPECT_EQ(device.order, "pbdrf");
    EXPECT_EQ(device.lastStencilRef, 4);
}

// A matrix no sheet and no built-in holds is written as zeros, as its lookup answers.
TEST_F(PassStateTest, AMissingMatrixIsWrittenAsZero)
{
    Pass& pass = MakePass(
        [](GpuParameterLayout& layout)
        { AddMatrixParameterDefault(layout, "_SomeMatrix", 0, 0, 0, 4, 4, -1, -1, nullptr); });
    // The matrix is not symmetric, as 1, 2, 3 stand at indices 12 to 14, so writing it transposed
    // would fail the comparison.
    const float local[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    // The case without the property runs first and the other after it on the same pass, so the
    // bytes have to follow the sheet given at each application.
    for (const bool held : {false, true})
    {
        SCOPED_TRACE(held);
        ShaderPropertySheet sheet;
        if (held)
            sheet.SetMatrix(ID("_SomeMatrix"), local);
        PropertyLookupResult lookup;
        PropertyLookupMatrix(lookup, &sheet, nullptr, ID("_SomeMatrix"));
        EXPECT_EQ(lookup.source, held ? kParameterSourceFirstSheet : kParameterSourceNotFound);
        Apply(pass, sheet);
        ASSERT_EQ(device.boundCount, 2);
        const std::vector<uint8_t>& values = device.bound[1];
        // Array size 1 in the high half and position 0 in the low half, the same header form as
        // for single values.
        EXPECT_EQ(WordAt(values, 0), (1u << 16) | 0u);
        for (int i = 0; i < 16; ++i)
        {
            // The sixteen floats follow the 4-byte header, so element i lies at 4 + 4i and the
            // last one at 64.
            EXPECT_EQ(FloatAt(values, 4 + 4 * size_t(i)), held ? local[i] : 0.0f) << i;
            float looked = 0;
            std::memcpy(&looked, lookup.value + i, 4);
            EXPECT_EQ(FloatAt(values, 4 + 4 * size_t(i)), looked) << i; // the writer agrees with the lookup
        }
        // The end word comes right after the 4 header bytes and the 64 matrix bytes.
        EXPECT_EQ(WordAt(values, 68), 0xFFFFu);
    }
}
} // namespace
