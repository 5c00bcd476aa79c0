/*
 * Drives shader loading from hand-built parsed forms and checks what ends up in the compiled form:
 * which sub-shaders and passes survive, which sub-shader serves each rendering path, and which
 * queue, flags and fallbacks result. A test assembles serialized passes and sub-shaders with the
 * fixture's helpers, fills a shader's parsed form, and calls AwakeFromLoad; the expectations then
 * read the compiled form. Diagnostics are compared as text, gathered by a console hook into one
 * shared string that has to be cleared between cases. Capabilities, the pipeline name and the
 * maximum level of detail are process-wide, so a test that changes them affects later selections
 * until they are put back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// At namespace scope because the hook is a bare function with no context argument through which it
// could reach the fixture.
std::string g_Console;

// The plain console writes (logged errors reach the console too, with another severity).
int CaptureConsole(int severity, const char* format, va_list args)
{
    if (severity != kConsoleSeverityPlain)
        return 0;
    char line[1024];
    // Cuts a line to 1023 characters plus the terminator, so an expected message longer than that
    // could not match in full.
    std::vsnprintf(line, sizeof(line), format, args);
    g_Console += line;
    return 0;
}

// Gives a test a tag registry, a null device and known capabilities, and undoes them afterwards.
// Shaders must be loaded between SetUp and TearDown, since the helpers rely on that state being in
// place.
class ShaderSelection : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        // The copy must precede the two writes below, or TearDown would restore the test's own
        // values.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxRenderTargets = 4;
        // The rendering path table expects a Deferred pass to be chosen, so this must not depend
        // on what the capabilities held before.
        GetGraphicsCaps().hasDeferredRenderLoop = true;
        g_Console.clear();
        // Installed last, after the clear, so text printed during the set-up above cannot end up
        // in an exact comparison.
        SetConsoleHook(&CaptureConsole);
    }
    void TearDown() override
    {
        // Unhooked before the string gives up its memory; a line printed later in the teardown
        // would otherwise allocate a new block.
        SetConsoleHook(nullptr);
        // Calling clear() would keep the capacity. The swap hands the block to a temporary, which
        // frees it at the end of the statement.
        std::string().swap(g_Console); // the leak check counts the text's block
        // Also covers a test that stops early while a pipeline name is set.
        ShaderScriptSetRenderPipelineName("");
        GetGraphicsCaps() = m_SavedCaps;
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        // The device and then the registry go in the reverse order of SetUp, after the base
        // teardown and the builtin cleanup have run with both still present.
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }

    // Says which shader stages Pass() leaves without a program, to trigger the removal rules for
    // missing stages.
    enum Programs
    {
        kBoth,
        kNoVertex,
        kNoFragment,
        kNone,
    };
    // A pass of a light mode (null: no "LIGHTMODE" tag) with vertex and fragment variants unless told.
    static SerializedPass Pass(const char* name, const char* lightMode, Programs programs = kBoth)
    {
        SerializedPass pass;
        pass.m_Name = name;
        pass.m_State.m_Name = name;
        // Null leaves the tag out entirely instead of storing an empty value; the removal rules
        // have a case of their own for a pass without the tag.
        if (lightMode != nullptr)
            pass.m_Tags.tags.emplace(core::string("LIGHTMODE"), core::string(lightMode));
        for (int32_t stage : {kShaderStageVertex, kShaderStageFragment})
        {
            if ((stage == kShaderStageVertex && (programs == kNoVertex || programs == kNone)) ||
                (stage == kShaderStageFragment && (programs == kNoFragment || programs == kNone)))
                continue;
            // The mask bit and the variant list are kept in step: a skipped stage has neither.
            // With kNoFragment the mask is just 1u << kShaderStageVertex, and with kNone it stays
            // 0.
            pass.m_ProgramMask |= 1u << stage;
            pass.m_Programs[stage].m_SubPrograms.push_back(SerializedSubProgram());
        }
        return pass;
    }
    // Has neither programs nor a light mode, yet the removal test expects it to stay beside a kept
    // pass. It is expected to go when no other pass is left.
    static SerializedPass Grab()
    {
        SerializedPass pass;
        pass.m_Type = 2;
        pass.m_Name = "Grab";
        return pass;
    }
    static SerializedPass Tagged(SerializedPass pass, const char* tag, const char* value)
    {
        // The pass is a by-value copy, so the caller's object is unchanged, and assigning through
        // the index replaces an earlier value of the same tag.
        pass.m_Tags.tags[core::string(tag)] = value;
        return pass;
    }
    // These tags belong to the sub-shader, unlike those Tagged() puts on a pass. Elements of an
    // initializer list are const, so the passes are copied in, and their order becomes the pass
    // index that the tests check.
    static SerializedSubShader Sub(std::initializer_list<SerializedPass> passes, int32_t lod = 0,
                                   std::initializer_list<std::pair<const char*, const char*>> tags = {})
    {
        SerializedSubShader subShader;
        subShader.m_LOD = lod;
        for (const SerializedPass& pass : passes)
            subShader.m_Passes.push_back(pass);
        for (const auto& [name, value] : tags)
            subShader.m_Tags.tags.emplace(core::string(name), core::string(value));
        return subShader;
    }
    // Fills the whole parsed form before AwakeFromLoad, because the compiled form is built from it
    // there and later additions would come too late. The fallback name and the dependency are
    // separate inputs: the first is the text to look up, the second puts a shader object in the
    // dependency list. Passing a name alone is how a missing fallback is staged.
    Shader* Load(const char* name, std::initializer_list<SerializedSubShader> subShaders,
                 const char* fallback = nullptr, Shader* dependency = nullptr)
    {
        Shader* shader = MakeShader(name);
        shader->GetParsedForm()->m_Name = name;
        for (const SerializedSubShader& subShader : subShaders)
            shader->GetParsedForm()->m_SubShaders.push_back(subShader);
        if (fallback != nullptr)
            shader->GetParsedForm()->m_FallbackName = fallback;
        shader->SetShaderIsBaked(true);
        if (dependency != nullptr)
            shader->GetDependencies().push_back(PPtr<Shader>(dependency));
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }
    // Turns the names into standard strings so that whole lists can be compared, and printed when
    // they differ, in one expectation.
    static std::vector<std::string> PassNames(const ShaderScript::SubShader& subShader)
    {
        std::vector<std::string> names;
        for (const ShaderScript::Pass* pass : subShader.passes)
            names.push_back(pass->name.c_str());
        return names;
    }

    // A member, so it outlives TearDown, where the global device pointer is reset before this
    // object is destroyed.
    GfxDeviceNull device;

private:
    GraphicsCaps m_SavedCaps;
};

// Needs no fixture, as parsing takes only text. Names match in any letter case and must be
// complete, so "Geom" and "GeometryX" fail. A signed offset is added to the base: "transparent-10"
// gives 3000 - 10 = 2990. A space may precede the sign, and words after the number are ignored.
// "Transparent+2147483647" fails because the sum exceeds 32 bits, and "Background-99999999999"
// because the offset itself does.
TEST(RenderQueue, NamesWithAndWithoutOffsets)
{
    const struct
    {
        const char* text;
        bool parsed;
        int32_t queue;
    } cases[] = {
        {"Geometry+1", true, 2001},
        {"transparent-10", true, 2990},
        {"Overlay", true, 4000},
        {"Geometry +5", true, 2005},
        {"BACKGROUND", true, 1000},
        {"alphatest", true, 2450},
        {"Geometry+1 later", true, 2001},
        {"AlphaTest+abc", false, 0},
        {"2500", false, 0},
        {"", false, 0},
        {"Geom", false, 0},
        {"GeometryX", false, 0},
        {"Geometry+", false, 0},
        {"Transparent+2147483647", false, 0},
        {"Background-99999999999", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A value no row expects, which shows that a failed parse leaves the output untouched.
        int32_t queue = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.parsed);
        EXPECT_EQ(queue, c.parsed ? c.queue : -7);
    }
}

// Each removal rule, with the console text it prints and the passes that stay.
TEST_F(ShaderSelection, RemovalRulesAndTheirConsoleLines)
{
    // Makes the pass with blend operation 6 unsupported, which the fourth case depends on.
    GetGraphicsCaps().hasBlendLogicOps = false;
    SerializedPass logicBlend = Pass("Logic", "ForwardBase");
    logicBlend.m_State.rtBlend[0].blendOp.val = 6.0f;
    const struct
    {
        const char* name;
        SerializedSubShader subShader;
        // Tells whether the first sub-shader survives; passes then lists what is left in it. A
        // VertexLM pass or one without a light mode takes the whole sub-shader along, while a
        // failing ForwardBase pass takes the forward passes and leaves "Always" in place.
        bool kept;
        std::vector<std::string> passes;
        const char* console;
    } cases[] = {
        {"VertexLitPassRemovesTheSubShaderWhole",
         Sub({Pass("Lit", "VertexLM", kNoVertex), Pass("Other", "ForwardBase")}),
         false,
         {},
         "WARNING: Shader Unsupported: 'Tests/Rule' - Pass 'Lit' has no vertex shader\n"},
        {"APassWithoutLightModeRemovesTheSubShaderWhole",
         Sub({Pass("Plain", nullptr, kNoFragment), Pass("Other", "ForwardBase")}),
         false,
         {},
         "WARNING: Shader Unsupported: 'Tests/Rule' - Pass 'Plain' has no fragment shader\n"},
        {"ForwardBaseTakesTheForwardAddPassesOfItsPath",
         Sub({Pass("Base", "ForwardBase", kNoFragment), Pass("Add", "ForwardAdd"), Pass("Always", "Always")}),
         true,
         {"Always"},
         "WARNING: Shader Unsupported: 'Tests/Rule' - Pass 'Base' has no fragment shader\n"},
        {"AnUnsupportedBlendIsDroppedSilentlyWithItsType",
         Sub({logicBlend, Pass("Base2", "ForwardBase"), Pass("Caster", "ShadowCaster")}),
         true,
         {"Caster"},
         ""},
        {"AGrabPassLeftAloneGoesToo",
         Sub({Pass("Base", "ForwardBase", kNoVertex), Grab()}),
         false,
         {},
         "WARNING: Shader Unsupported: 'Tests/Rule' - Pass 'Base' has no vertex shader\n"
         "WARNING: Shader Unsupported: 'Tests/Rule' - All passes removed\n"},
        {"NeverExecutedPassesNeedNoPrograms",
         Sub({Pass("Never", "NeverExecuted", kNone), Grab()}),
         true,
         {"Never", "Grab"},
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Console.clear();
        // The spare sub-shader keeps the shader supported when the first is removed, so that the
        // rule is seen by itself and not the path for a shader with nothing left.
        Shader* shader = Load("Tests/Rule", {c.subShader, Sub({Pass("Spare", "Always")})});
        const IntShader* form = shader->GetCompiledForm();
        ASSERT_TRUE(shader->IsSupported());
        // An assertion, not an expectation, because the indexing below is valid only with the
        // right count.
        ASSERT_EQ(form->subShaders.size(), c.kept ? 2u : 1u);
        // With the first sub-shader gone, index 0 is already the spare one, so its passes are
        // compared only when it was kept.
        if (c.kept)
        {
            EXPECT_EQ(PassNames(*form->subShaders[0]), c.passes);
        }
        EXPECT_EQ(PassNames(*form->subShaders.back()), std::vector<std::string>{"Spare"});
        EXPECT_EQ(g_Console, c.console);
    }
}

// The single sub-shader loses its Vertex pass for want of a vertex program, and there is no spare
// to fall back on.
TEST_F(ShaderSelection, AShaderLeftWithoutSubShadersGoesToTheLoader)
{
    LogCapture log;
    Shader* shader = Load("Tests/Empty", {Sub({Pass("Lit", "Vertex", kNoVertex)})});
    EXPECT_FALSE(shader->IsSupported());
    // Searches instead of comparing the whole text, since the warnings about the removed pass are
    // printed as well.
    EXPECT_NE(g_Console.find("ERROR: Shader Tests/Empty - Has No SubShaders - Setting to default shader."),
              std::string::npos);
}

TEST_F(ShaderSelection, RenderingPathsAndTheirSubShaders)
{
    const struct
    {
        const char* name;
        std::vector<SerializedSubShader> subShaders;
        // Entry i is the index of the sub-shader used for path i, or -1 for none. In the first
        // case path 2 stays -1 although sub-shader 1 has forward passes, as the earlier sub-shader
        // 0 serves path 0. With the order reversed both entries remain. Path 1 is exempt: in the
        // second case it keeps sub-shader 1 while path 2 does not.
        int32_t paths[6];
        // Bit i is set when the first sub-shader can serve path i: 0x5 is paths 0 and 2, and 0x38
        // is paths 3, 4 and 5.
        uint32_t firstMask;
    } cases[] = {
        {"VertexLitThenForward",
         {Sub({Pass("V", "Vertex")}), Sub({Pass("B", "ForwardBase"), Pass("A", "ForwardAdd")})},
         {0, -1, -1, -1, -1, -1},
         0x1u},
        {"PathOneIsNeverCleared",
         {Sub({Pass("V", "Vertex")}), Sub({Pass("L", "VertexLM"), Pass("B", "ForwardBase")})},
         {0, 1, -1, -1, -1, -1},
         0x1u},
        {"ForwardThenVertexLit",
         {Sub({Pass("B", "ForwardBase")}), Sub({Pass("V", "Vertex")})},
         {1, -1, 0, -1, -1, -1},
         0x4u},
        {"AlwaysServesVertexLitAndForward", {Sub({Pass("X", "Always")})}, {0, -1, 0, -1, -1, -1}, 0x5u},
        {"DeferredAndMotionVectors",
         {Sub({Pass("D", "Deferred"), Pass("M", "MotionVectors"), Pass("P", "PrePassBase")})},
         {-1, -1, -1, 0, 0, 0},
         0x38u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built by hand because the rows hold vectors while Load() takes initializer lists. Unlike
        // Load(), this does not mark the shader as baked.
        Shader* shader = MakeShader(c.name);
        shader->GetParsedForm()->m_Name = c.name;
        for (const SerializedSubShader& subShader : c.subShaders)
            shader->GetParsedForm()->m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        const IntShader* form = shader->GetCompiledForm();
        ASSERT_TRUE(shader->IsSupported());
        for (int path = 0; path < 6; ++path)
            EXPECT_EQ(form->pathSubShader[path], c.paths[path]) << "path " << path;
        EXPECT_EQ(form->subShaders[0]->pathMask, c.firstMask);
        EXPECT_EQ(form->activeSubShader, 0);
    }
}

TEST_F(ShaderSelection, AnalysisFlagsFromPassesAndTags)
{
    // One sub-shader carries all the tags at once, some on passes and some on the sub-shader
    // itself, so the expectations below must tell the two levels apart.
    Shader* shader =
        Load("Tests/Flags", {Sub({Tagged(Pass("Base", "ForwardBase"), "PassFlags", "OnlyDirectional"),
                                  Tagged(Pass("Add", "ForwardAdd"), "ShadowSupport", "true"),
                                  Tagged(Pass("Soft", "Always"), "RequireOptions", "SoftVegetation"),
                                  Pass("Caster", "ShadowCaster")},
                                 0, {{"ForceNoShadowCasting", "true"}, {"IgnoreProjector", "true"}})});
    const ShaderScript::SubShader& sub = *shader->GetCompiledForm()->subShaders[0];
    EXPECT_TRUE(sub.forwardBaseOnlyDirectional);
    EXPECT_TRUE(sub.hasForwardAdd);
    EXPECT_TRUE(sub.forwardAddShadows);
    EXPECT_TRUE(sub.hasLightingPasses);
    EXPECT_TRUE(shader->GetCompiledForm()->hasLightingPasses);
    // The ForceNoShadowCasting tag wins over the ShadowCaster pass, whose index is still recorded
    // as 3, the fourth pass in the list.
    EXPECT_FALSE(sub.castsShadows);
    EXPECT_EQ(sub.shadowCasterPass, 3);
    EXPECT_EQ(sub.passes[0]->flags, kPassFlagOnlyDirectional);
    EXPECT_EQ(sub.passes[2]->flags, kPassFlagSoftVegetation);
    EXPECT_TRUE(shader->GetCompiledForm()->ignoreProjector);

    // The counterpart without tags: a ForwardAdd pass alone does not give additive shadows, and
    // shadow casting is on by default even though no caster pass exists.
    Shader* plain = Load("Tests/Plain", {Sub({Pass("Add", "ForwardAdd")})});
    const ShaderScript::SubShader& other = *plain->GetCompiledForm()->subShaders[0];
    EXPECT_FALSE(other.forwardAddShadows);
    EXPECT_TRUE(other.castsShadows);
    EXPECT_EQ(other.shadowCasterPass, -1);
    EXPECT_FALSE(plain->GetCompiledForm()->ignoreProjector);
}

// An unknown queue name falls back to 2000 and is reported in the log. Batching values map to 0, 1
// and 2 for "False", "true" and "LodFading", and a missing tag counts as 0.
TEST_F(ShaderSelection, QueuesBatchingAndUndefinedQueues)
{
    const struct
    {
        const char* queue;
        const char* batching;
        int32_t renderQueue;
        int32_t disableBatching;
        bool undefined;
    } cases[] = {
        {"Transparent+1", "true", 3001, 1, false},
        {"Geometry", "LodFading", 2000, 2, false},
        {"Overlay", "False", 4000, 0, false},
        {"Later", nullptr, 2000, 0, true},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.queue);
        LogCapture log;
        // A fresh name per row ties the expected message to the shader loaded in that row.
        const std::string name = "Tests/Queue" + std::to_string(index++);
        SerializedSubShader tagged = Sub({Pass("P", "Always")}, 0, {{"Queue", c.queue}});
        if (c.batching != nullptr)
            tagged.m_Tags.tags.emplace(core::string("DisableBatching"), core::string(c.batching));
        Shader* shader = Load(name.c_str(), {tagged, Sub({Pass("Q", "Always")})});
        const IntShader* form = shader->GetCompiledForm();
        EXPECT_EQ(form->renderQueue, c.renderQueue);
        EXPECT_EQ(form->disableBatching, c.disableBatching);
        EXPECT_EQ(IntShaderGetRenderQueue(*form, 0), c.undefined ? form->renderQueue : c.renderQueue);
        EXPECT_EQ(IntShaderGetRenderQueue(*form, 1), form->renderQueue); // no tag: the shader's
        // Built for all rows, including those with a valid queue, where it must not occur at all.
        const std::string message = "Shader " + name + " uses undefined Queue: 'Later'";
        // Analysis and selection each report the active sub-shader's queue.
        EXPECT_EQ(log.Count(message.c_str()), c.undefined ? 2u : 0u);
    }
}

TEST_F(ShaderSelection, LevelOfDetailAndRenderPipeline)
{
    // A sub-shader is eligible while its level does not exceed the maximum, and the first eligible
    // one wins. A limit of 150 therefore rules out 300 and selects the one at 100.
    Shader* lod = Load("Tests/Lod", {Sub({Pass("High", "Always")}, 300), Sub({Pass("Low", "Always")}, 100)});
    IntShader& form = *lod->GetCompiledForm();
    EXPECT_EQ(form.activeSubShader, 0);
    lod->SetMaximumLOD(150);
    EXPECT_EQ(form.activeSubShader, 1);
    lod->SetMaximumLOD(50); // nothing eligible: sub-shader 0 anyway
    EXPECT_EQ(form.activeSubShader, 0);
    // The last-resort choice is active without serving a path, which distinguishes it from a real
    // match: an "Always" pass would otherwise fill path 0.
    EXPECT_EQ(form.pathSubShader[0], -1);
    ShaderScriptSetGlobalMaximumLOD(200);
    lod->SetMaximumLOD(-1); // the global maximum applies
    EXPECT_EQ(form.activeSubShader, 1);
    // TearDown does not reset this limit, so the test lifts it here before loading more shaders.
    ShaderScriptSetGlobalMaximumLOD(INT_MAX);

    Shader* pipeline =
        Load("Tests/Pipeline", {Sub({Pass("Custom", "Always")}, 0, {{"RenderPipeline", "Custom"}}),
                                Sub({Pass("Builtin", "Always")})});
    IntShader& tagged = *pipeline->GetCompiledForm();
    EXPECT_EQ(tagged.activeSubShader, 1); // never eligible while the name is empty
    ShaderScriptSetRenderPipelineName("Custom");
    // Selection is run by hand after a change of name, and it updates the same compiled form in
    // place. The tagged sub-shader now wins because it comes first.
    EXPECT_EQ(IntShaderSelectSubShaders(tagged, pipeline), 0);
    // Extends the tag by one letter to show that the names must match in full, not just as a
    // prefix.
    ShaderScriptSetRenderPipelineName("CustomX");
    EXPECT_EQ(IntShaderSelectSubShaders(tagged, pipeline), 1);
    ShaderScriptSetRenderPipelineName("");
    // With no untagged sub-shader to turn to, the result is the same as for an exhausted level of
    // detail: sub-shader 0 is active and path 0 has none.
    Shader* alone = Load("Tests/Alone", {Sub({Pass("Custom", "Always")}, 0, {{"RenderPipeline", "Custom"}})});
    EXPECT_EQ(alone->GetCompiledForm()->activeSubShader, 0);
    EXPECT_EQ(alone->GetCompiledForm()->pathSubShader[0], -1);
}

TEST_F(ShaderSelection, FallbacksFoundAndNotFound)
{
    Shader* fallback = Load("Tests/Fallback", {Sub({Pass("F", "Always")}, 50, {{"Queue", "Overlay"}})});
    // Changed after loading, so finding false in the copy shows that the value came from the
    // fallback's compiled form and was not worked out again from its passes.
    fallback->GetCompiledForm()->subShaders[0]->castsShadows = false;
    Shader* shader = Load("Tests/Main", {Sub({Pass("M", "ForwardBase")}, 400)}, "Tests/Fallback", fallback);
    const IntShader& form = *shader->GetCompiledForm();
    ASSERT_EQ(form.subShaders.size(), 2u);
    const ShaderScript::SubShader& copy = *form.subShaders[1];
    EXPECT_TRUE(copy.fromFallback);
    EXPECT_EQ(copy.lod, 50);
    EXPECT_FALSE(copy.castsShadows);
    // The sub-shader is copied but its passes are shared. Both shaders hold a reference to the
    // same pass, hence the count of 2, and neither may free it alone.
    EXPECT_EQ(copy.passes[0], fallback->GetCompiledForm()->subShaders[0]->passes[0]);
    EXPECT_EQ(copy.passes[0]->refCount, 2);
    EXPECT_EQ(g_Console, "");
    // Excludes the shader's own sub-shader at 400 and leaves the copy at 50. The shader's queue
    // follows the new selection and becomes the fallback's Overlay, 4000.
    shader->SetMaximumLOD(100);
    EXPECT_EQ(form.activeSubShader, 1);
    EXPECT_EQ(form.renderQueue, 4000);

    // A missing fallback costs a printed line but not the shader, which keeps its own sub-shader.
    Shader* lonely = Load("Tests/Lonely", {Sub({Pass("L", "Always")})}, "Tests/Missing");
    EXPECT_EQ(lonely->GetCompiledForm()->subShaders.size(), 1u);
    EXPECT_EQ(g_Console, "Shader 'Tests/Lonely': fallback shader 'Tests/Missing' not found\n");
}

TEST_F(ShaderSelection, MissingDependenciesArePrinted)
{
    // Assembled without Load(), which has no parameter for this list. These entries are pairs of
    // names in the parsed form, not the shader objects that Load() puts in the dependency list.
    Shader* shader = MakeShader("Tests/Dependent");
    shader->GetParsedForm()->m_Name = "Tests/Dependent";
    shader->GetParsedForm()->m_SubShaders.push_back(Sub({Pass("P", "Always")}));
    SerializedShaderDependency dependency;
    dependency.from = "BaseMapShader";
    dependency.to = "Tests/Nowhere";
    shader->GetParsedForm()->m_Dependencies.push_back(dependency);
    shader->SetShaderIsBaked(true);
    shader->AwakeFromLoad(kAwakeFromCode);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(g_Console,
              "Shader 'Tests/Dependent': dependency 'BaseMapShader' shader 'Tests/Nowhere' not found\n");
}

TEST_F(ShaderSelection, BlendSupportFollowsTheCapabilities)
{
    const struct
    {
        const char* name;
        float color;
        float alpha;
        bool separate;
        // Rows that fail for lack of a capability turn off just that one, and rows that pass turn
        // on no more than they need, so each result hangs on a single flag. Advanced operations
        // also need a matching alpha operation: 21 with 21 passes, while 21 with 0 or 0 with 22
        // fails even with all four capabilities.
        bool minMax, logic, advanced, separateCaps;
        bool supported;
    } cases[] = {
        {"Add", 0, 0, false, false, false, false, false, true},
        {"MinWithoutCaps", 3, 0, false, false, true, true, true, false},
        {"MaxAlphaWithCaps", 0, 4, false, true, false, false, false, true},
        {"LogicalWithoutCaps", 5, 0, false, true, false, true, true, false},
        {"LogicalWithCaps", 20, 0, false, false, true, false, false, true},
        {"AdvancedWithPlainAlpha", 21, 0, false, true, true, true, true, false},
        {"AdvancedBothWithCaps", 21, 21, false, false, false, true, false, true},
        {"AdvancedBothWithoutCaps", 21, 21, false, true, true, false, true, false},
        {"AdvancedAlphaAlone", 0, 22, false, true, true, true, true, false},
        {"SeparateWithoutCaps", 0, 0, true, true, true, true, false, false},
        {"SeparateWithCaps", 0, 0, true, false, false, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendMinMax = c.minMax;
        caps.hasBlendLogicOps = c.logic;
        caps.hasBlendAdvanced = c.advanced;
        caps.hasSeparateMRTBlend = c.separateCaps;
        SerializedShaderState state;
        state.rtSeparateBlend = c.separate;
        const int target = c.separate ? 5 : 0;
        state.rtBlend[target].blendOp.val = c.color;
        state.rtBlend[target].blendOpAlpha.val = c.alpha;
        EXPECT_EQ(ShaderStateBlendIsSupported(state), c.supported);
    }
    // Without separate blending only target 0 counts.
    GetGraphicsCaps().hasBlendMinMax = false;
    SerializedShaderState unused;
    // Operation 3 needs the min/max capability just switched off, so the state would be refused if
    // target 3 were looked at.
    unused.rtBlend[3].blendOp.val = 3;
    EXPECT_TRUE(ShaderStateBlendIsSupported(unused));
}

// The search ignores letter case and returns all matches, so "outline" finds the first two passes
// but not "Fill".
TEST_F(ShaderSelection, PassesFoundByNameTakeAReference)
{
    Shader* shader = Load(
        "Tests/Named", {Sub({Pass("Outline", "Always"), Pass("OUTLINE", "Always"), Pass("Fill", "Always")})});
    dynamic_array<ShaderScript::Pass*> found{kMemTempAlloc};
    SubShaderFindPassesByName(*shader->GetCompiledForm()->subShaders[0], "outline", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->refCount, 2);
    // The lookup added a reference to each result, and the caller has to give it back; the count
    // then drops from 2 to the shader's own 1.
    for (ShaderScript::Pass* pass : found)
        PassRelease(pass);
    EXPECT_EQ(shader->GetCompiledForm()->subShaders[0]->passes[0]->refCount, 1);
}
} // namespace
