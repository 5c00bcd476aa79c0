/*
 * Decides which sub-shaders and passes of a built shader form can be used, and which sub-shader
 * serves each rendering path. IntShaderAddFallback first appends copies of the fallback's
 * sub-shaders that share its passes by reference count; IntShaderFinish then drops what the device
 * cannot run and gathers the surviving passes' state properties. IntShaderSelectSubShaders works
 * on that result: it analyses each sub-shader from its tags and pass types, then picks by LOD
 * limit and render pipeline name. Earlier sub-shaders win, so list order is priority. The pipeline
 * name is the one piece of state shared by all forms.
 */
#include "Runtime/Shaders/ShaderSelection.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
using namespace ShaderScript;

core::string& RenderPipelineName()
{
    // A function-local static is built on the first call, so the name does not depend on the order
    // in which other globals are initialised.
    static core::string name{kMemShader};
    return name;
}

// The path each pass type serves: ALWAYS none, VERTEX 0, VERTEXLM 1, VERTEXLMRGBM 1, FORWARDBASE 2,
// FORWARDADD 2, PREPASSBASE 3, PREPASSFINAL 3, the shadow, meta and never-executed types none,
// DEFERRED 4, MOTIONVECTORS 5, SRPDEFAULTUNLIT none.
constexpr int kPathOfPassType[kShaderPassTypeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5, -1, -1};

bool Contributes(ShaderPassType type)
{
    // The range test comes before the shift, since shifting by a negative or too large count is
    // undefined.
    const int index = int(type);
    return index >= 0 && index < kShaderPassTypeCount && (kContributingPassTypes & (1u << index)) != 0;
}

// The path as a single bit for SubShader::pathMask, 0 when the type has no path or does not
// contribute. Types sharing a path share a bit: FORWARDBASE and FORWARDADD both map to path 2, bit
// value 4.
uint32_t PathBit(ShaderPassType type)
{
    const int path = ShaderRenderingPathOfPassType(type);
    return Contributes(type) && path >= 0 ? 1u << path : 0u;
}

ShaderTagID TagValue(const ShaderTagMap& tags, ShaderTagID name)
{
    const auto found = tags.find(name);
    return found != tags.end() ? found->second : kShaderTagNone;
}

core::string UpperTagText(const ShaderTagMap& tags, ShaderTagID name)
{
    core::string text = ShaderTagToString(TagValue(tags, name));
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// With a passName the format must take two strings, shader then pass; without one it must take
// just the shader's name.
void PrintUnsupported(const char* format, const char* shaderName, const char* passName = nullptr)
{
    // Two writes that form one line.
    PrintConsole("%s", "WARNING: Shader ");
    if (passName != nullptr)
        PrintConsole(format, shaderName, passName);
    else
        PrintConsole(format, shaderName);
}

// "Unknown" stands in when selection runs without a shader object, as it does from
// IntShaderSetMaximumLOD.
const char* ShaderNameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "Unknown";
}

// Leaves queue untouched when the tag is absent or cannot be parsed, so the caller sets its
// default beforehand: -1 in SubShaderAnalyse, 2000 in IntShaderSelectSubShaders.
void ParseQueueTag(const ShaderTagMap& tags, const Shader* shader, int32_t& queue)
{
    const ShaderTagID value = TagValue(tags, kShaderTagQueue);
    if (value == kShaderTagNone)
        return;
    const core::string text = ShaderTagToString(value);
    if (!ParseRenderQueue(text.c_str(), queue))
        ErrorStringObject(shader != nullptr ? shader->GetInstanceID() : 0,
                          "Shader %s uses undefined Queue: '%s'", ShaderNameOf(shader), text.c_str());
}

// Index of the first pass whose LightMode tag is the shadow caster's, or -1. The index is a
// position in passes, so it must be found again after any pass is removed.
int32_t FindShadowCasterPass(const SubShader& subShader)
{
    for (size_t i = 0; i < subShader.passes.size(); ++i)
        if (TagValue(subShader.passes[i]->tags, kShaderTagLightMode) == kShaderTagShadowCaster)
            return int32_t(i);
    return -1;
}

bool IsVertexLit(ShaderTagID lightMode)
{
    return lightMode == kShaderTagVertex || lightMode == kShaderTagVertexLM ||
           lightMode == kShaderTagVertexLMRGBM;
}

// Gives up the sub-shader's reference and closes the gap. Passes may be shared with another form,
// so they are released here rather than deleted. Later passes move down by one, which callers
// allow for in their loops.
void RemovePassAt(SubShader& subShader, size_t index)
{
    PassRelease(subShader.passes[index]);
    subShader.passes.erase(subShader.passes.begin() + ptrdiff_t(index));
}

// A sub-shader without a pipeline tag fits every pipeline; one with the tag needs an exact,
// case-sensitive match. The LOD limit is inclusive: with limit 200, LOD 200 passes and LOD 300
// does not.
bool Eligible(const SubShader& subShader, int32_t limit)
{
    if (subShader.passes.empty() || subShader.lod > limit)
        return false;
    const auto pipeline = subShader.tags.find(kShaderTagRenderPipeline);
    return pipeline == subShader.tags.end() || ShaderTagToString(pipeline->second) == RenderPipelineName();
}

} // namespace

int ShaderRenderingPathOfPassType(ShaderPassType type)
{
    const int index = int(type);
    return index >= 0 && index < kShaderPassTypeCount ? kPathOfPassType[index] : -1;
}

// Reads a queue name in any letter case with an optional offset: "Geometry" gives 2000,
// "Transparent-10" gives 2990. Answers false and leaves queue unchanged for null, an unknown name,
// a missing number after the name or a result outside int32_t.
bool ParseRenderQueue(const char* text, int32_t& queue)
{
    struct Name
    {
        const char* name;
        int32_t value;
    };
    static constexpr Name kNames[] = {{"BACKGROUND", 1000},
                                      {"GEOMETRY", 2000},
                                      {"ALPHATEST", 2450},
                                      {"TRANSPARENT", 3000},
                                      {"OVERLAY", 4000}};
    if (text == nullptr)
        return false;
    for (const Name& entry : kNames)
    {
        const size_t length = std::strlen(entry.name);
        size_t i = 0;
        // Only the text is upper-cased, so the names in the table must stay in capitals.
        while (i < length && text[i] != '\0' &&
               std::toupper(static_cast<unsigned char>(text[i])) == entry.name[i])
            ++i;
        // No name in the table is a prefix of another, so at most one entry matches and the
        // table's order does not matter.
        if (i != length)
            continue;
        const char* rest = text + length;
        if (*rest == '\0')
        {
            queue = entry.value;
            return true;
        }
        // A decimal offset: leading blanks, an optional sign, digits; what follows is ignored.
        while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r' || *rest == '\f' ||
               *rest == '\v')
            ++rest;
        bool negative = false;
        if (*rest == '+' || *rest == '-')
            negative = *rest++ == '-';
        // Something other than a number follows the name, as in "GeometryX" or "Geometry+ 5" (a
        // blank after the sign); the whole text is refused.
        if (!std::isdigit(static_cast<unsigned char>(*rest)))
            return false;
        int64_t offset = 0;
        while (std::isdigit(static_cast<unsigned char>(*rest)))
        {
            offset = offset * 10 + (*rest++ - '0');
            // Checked at each digit, so a long run of digits cannot overflow the 64-bit value. The
            // bound is one above INT_MAX because a negative offset may have the magnitude of
            // INT_MIN; the final range is checked on the sum.
            if (offset > int64_t(INT_MAX) + 1)
                return false;
        }
        const int64_t result = int64_t(entry.value) + (negative ? -offset : offset);
        if (result < INT_MIN || result > INT_MAX)
            return false;
        queue = int32_t(result);
        return true;
    }
    return false;
}

bool ShaderStateBlendIsSupported(const SerializedShaderState& state)
{
    // A property-bound operation counts as its stored literal.
    PassBlendOps ops[kPassStateRenderTargets];
    // Without separate blending only target 0 is read. The loop below is bounded by both array
    // sizes, and entries it does not reach keep their default operations.
    const int targets = state.rtSeparateBlend ? kPassStateRenderTargets : 1;
    for (int target = 0; target < targets && target < kShaderRenderTargetCount; ++target)
        ops[target] = {PassStateTruncate(state.rtBlend[target].blendOp.val, -1, 255),
                       PassStateTruncate(state.rtBlend[target].blendOpAlpha.val, -1, 255)};
    return BlendOpsAreSupported(state.rtSeparateBlend, ops, targets);
}

// Derives the pass type and flags from the tags. It must run before PassIsSupported, the removal
// of related passes and SubShaderAnalyse, which read these fields. The options are looked for as
// substrings of the upper-cased tag text, so a tag may list several.
void PassParseTags(Pass& pass)
{
    pass.passType = PassTypeFromTags(pass.tags);
    pass.flags = 0;
    if (UpperTagText(pass.tags, kShaderTagRequireOptions).find("SOFTVEGETATION") != core::string::npos)
        pass.flags |= kPassFlagSoftVegetation;
    if (UpperTagText(pass.tags, kShaderTagPassFlags).find("ONLYDIRECTIONAL") != core::string::npos)
        pass.flags |= kPassFlagOnlyDirectional;
}

bool PassIsSupported(const Pass& pass, const char* shaderName)
{
    if (pass.kind == PassKind::kUsePass)
        return false;
    if (pass.kind == PassKind::kGrabPass)
        return GetGraphicsCaps().maxRenderTargets >= 1;
    // Accepted before the program checks, since a pass that is never executed needs no stages.
    if (pass.passType == ShaderPassType::NeverExecuted)
        return true;
    if (pass.programs.programs[kShaderStageVertex] == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName,
                         pass.name.c_str());
        return false;
    }
    if (pass.programs.programs[kShaderStageFragment] == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName,
                         pass.name.c_str());
        return false;
    }
    // These two rejections print nothing; only a missing stage is reported by pass name.
    return !pass.programs.unusable && pass.blendSupported;
}

// Answers whether the sub-shader is still usable. On false it may still hold passes, and the
// caller must release them.
bool SubShaderRemoveUnsupportedPasses(SubShader& subShader, const char* shaderName)
{
    uint32_t removedTypes = 0;
    uint32_t removedPaths = 0;
    bool removed = false;
    for (size_t i = 0; i < subShader.passes.size();)
    {
        Pass& pass = *subShader.passes[i];
        PassParseTags(pass);
        if (PassIsSupported(pass, shaderName))
        {
            ++i;
            continue;
        }
        const auto lightMode = pass.tags.find(kShaderTagLightMode);
        // An unsupported pass with no LightMode tag or a vertex-lit one condemns the whole
        // sub-shader; other light modes lose only their own group of passes. Returning here leaves
        // the passes not yet visited in place.
        if (lightMode == pass.tags.end() || IsVertexLit(lightMode->second))
            return false;
        removedTypes |= 1u << int(pass.passType);
        removedPaths |= PathBit(pass.passType);
        removed = true;
        // The next pass moves into slot i, so i is not advanced.
        RemovePassAt(subShader, i);
    }
    if (removed)
    {
        // A path is kept or dropped as a whole: if a FORWARDADD pass failed, a supported
        // FORWARDBASE pass goes too when both contribute to path 2. Types without a path bit are
        // matched by type alone. Walking backwards keeps the unvisited indices valid while
        // erasing.
        for (size_t i = subShader.passes.size(); i-- > 0;)
        {
            const ShaderPassType type = subShader.passes[i]->passType;
            if ((removedTypes & (1u << int(type))) != 0 || (removedPaths & PathBit(type)) != 0)
                RemovePassAt(subShader, i);
        }
        if (subShader.shadowCasterPass != -1)
            subShader.shadowCasterPass = FindShadowCasterPass(subShader);
    }
    // A grab pass left alone has no other pass to use its texture, so it goes too and the
    // sub-shader counts as empty.
    if (subShader.passes.size() == 1 && subShader.passes[0]->kind == PassKind::kGrabPass)
        RemovePassAt(subShader, 0);
    if (!subShader.passes.empty())
        return true;
    PrintUnsupported("Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

// Fills the derived fields afresh, so it can be repeated for each selection. castsShadows is the
// exception: it is only ever cleared here, which keeps a false value copied from a fallback's
// sub-shader.
void SubShaderAnalyse(SubShader& subShader, const Shader* shader)
{
    subShader.pathMask = 0;
    subShader.hasForwardAdd = subShader.forwardBaseOnlyDirectional = subShader.forwardAddShadows = false;
    subShader.hasLightingPasses = false;
    bool hasAlways = false;
    for (const Pass* pass : subShader.passes)
    {
        subShader.pathMask |= PathBit(pass->passType);
        // 0xD is bits 0, 2 and 3: the vertex, forward and prepass paths. Paths 1, 4 and 5 do not
        // count as lighting here.
        if ((subShader.pathMask & 0xDu) != 0)
            subShader.hasLightingPasses = true;
        if (pass->passType == ShaderPassType::ForwardBase && (pass->flags & kPassFlagOnlyDirectional) != 0)
            subShader.forwardBaseOnlyDirectional = true;
        if (pass->passType == ShaderPassType::ForwardAdd)
        {
            subShader.hasForwardAdd = true;
            // The tag's presence is enough, whatever its value; otherwise any stage program with
            // shadow variants counts. Stages may be null.
            bool shadows = pass->tags.count(kShaderTagShadowSupport) != 0;
            for (const Program* program : pass->programs.programs)
                shadows = shadows || (program != nullptr && program->HasShadowVariants());
            subShader.forwardAddShadows = subShader.forwardAddShadows || shadows;
        }
        hasAlways = hasAlways || pass->passType == ShaderPassType::Always;
    }
    // With no pass bound to a path, an ALWAYS pass makes the sub-shader serve paths 0 and 2 (5 is
    // bits 1 and 4). This follows the loop, so hasLightingPasses stays false for such a
    // sub-shader.
    if (subShader.pathMask == 0 && hasAlways)
        subShader.pathMask = 5;
    subShader.shadowCasterPass = FindShadowCasterPass(subShader);
    if (TagValue(subShader.tags, kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        subShader.castsShadows = false;
    subShader.queue = -1;
    ParseQueueTag(subShader.tags, shader, subShader.queue);
}

// Appends every pass of that name, ignoring case, and takes a reference on each; whoever owns out
// must give them back with PassRelease.
void SubShaderFindPassesByName(const SubShader& subShader, const char* name, dynamic_array<Pass*>& out)
{
    for (Pass* pass : subShader.passes)
    {
        if (StrICmp(pass->name.c_str(), name) != 0)
            continue;
        ++pass->refCount;
        out.push_back(pass);
    }
}

// Appends the fallback's sub-shaders behind the form's own, so they are chosen only where no
// earlier one fits. It belongs before IntShaderFinish, as sub-shaders added later would miss both
// its pruning and its merge of state properties.
void IntShaderAddFallback(IntShader& form, dynamic_array<PPtr<Shader>>& dependencies, bool shaderIsBaked)
{
    if (form.fallbackName.empty())
        return;
    Shader* fallback = ShaderFindByNameForDependency(form.fallbackName, dependencies, shaderIsBaked);
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", form.name.c_str(),
                     form.fallbackName.c_str());
        return;
    }
    const IntShader* compiled = fallback->EnsureParsed();
    // A shader that names itself as fallback ends here; otherwise the loop below would append to
    // the very list it is walking.
    if (compiled == nullptr || compiled == &form)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", form.name.c_str(),
                     form.fallbackName.c_str());
        return;
    }
    for (const SubShader* source : compiled->subShaders)
    {
        // Only the stored fields are copied; path mask, queue and forward flags are filled when
        // SubShaderAnalyse runs on the copy.
        SubShader* copy = NEW_WITH_LABEL(SubShader, kMemShader)();
        copy->tags = source->tags;
        copy->lod = source->lod;
        copy->castsShadows = source->castsShadows;
        copy->shadowCasterPass = source->shadowCasterPass;
        copy->fromFallback = true;
        for (Pass* pass : source->passes)
        {
            // Each copy counts as an owner, so the passes outlive whichever of the two forms is
            // destroyed first.
            ++pass->refCount;
            copy->passes.push_back(pass);
        }
        form.subShaders.push_back(copy);
    }
}

void IntShaderFinish(IntShader& form, dynamic_array<PPtr<Shader>>& dependencies, bool shaderIsBaked)
{
    for (const auto& [dependency, shaderName] : form.dependencyNames)
        if (ShaderFindByNameForDependency(shaderName, dependencies, shaderIsBaked) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", form.name.c_str(),
                         dependency.c_str(), shaderName.c_str());
    dynamic_array<SubShader*> removedSubShaders{kMemShader};
    // Backwards, so that erasing does not shift the entries still to be visited.
    for (size_t i = form.subShaders.size(); i-- > 0;)
    {
        if (SubShaderRemoveUnsupportedPasses(*form.subShaders[i], form.name.c_str()))
            continue;
        removedSubShaders.push_back(form.subShaders[i]);
        form.subShaders.erase(form.subShaders.begin() + ptrdiff_t(i));
    }
    for (SubShader* subShader : removedSubShaders)
    {
        // The passes are released one by one before the sub-shader is deleted, because a
        // fallback's passes may still be in use by the shader they came from.
        for (Pass* pass : subShader->passes)
            PassRelease(pass);
        DeleteWithLabel(subShader, kMemShader);
    }
    // Gathered after the pruning, so properties read only by dropped passes are left out.
    form.stateProperties.clear();
    for (const SubShader* subShader : form.subShaders)
        for (const Pass* pass : subShader->passes)
            MergeStateProperties(pass->stateProperties, form.stateProperties);
}

// The sub-shader's own queue, or the form's when it has none (-1). Any index is accepted,
// including the -1 that pathSubShader holds for an unserved path.
int32_t IntShaderGetRenderQueue(const IntShader& form, int subShaderIndex)
{
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= form.subShaders.size())
        return form.renderQueue;
    const int32_t queue = form.subShaders[size_t(subShaderIndex)]->queue;
    return queue != -1 ? queue : form.renderQueue;
}

int32_t IntShaderSelectSubShaders(IntShader& form, const Shader* shader)
{
    ShaderNoteFormChanged();
    form.hasLightingPasses = false;
    for (SubShader* subShader : form.subShaders)
    {
        SubShaderAnalyse(*subShader, shader);
        form.hasLightingPasses = form.hasLightingPasses || subShader->hasLightingPasses;
    }
    const int32_t limit = form.maximumLOD != -1 ? form.maximumLOD : ShaderScriptGetGlobalMaximumLOD();
    form.activeSubShader = -1;
    for (int path = 0; path < kShaderRenderingPathCount; ++path)
    {
        form.pathSubShader[path] = -1;
        for (size_t i = 0; i < form.subShaders.size(); ++i)
        {
            const SubShader& subShader = *form.subShaders[i];
            if (!Eligible(subShader, limit))
                continue;
            // Set once, during the first path's walk, to the first eligible sub-shader, whether or
            // not it serves that path.
            if (form.activeSubShader == -1)
                form.activeSubShader = int32_t(i);
            if ((subShader.pathMask & (1u << path)) != 0)
            {
                form.pathSubShader[path] = int32_t(i);
                break;
            }
        }
        // Path 1 is exempt from the check below, but its choice still counts against the higher
        // paths.
        if (path == 1 || form.pathSubShader[path] == -1)
            continue;
        // A higher path may not reach past a sub-shader that a lower path already uses. If path 0
        // uses sub-shader 0 and path 2 first appears in sub-shader 1, path 2 is set to -1; if both
        // use the same sub-shader, path 2 keeps it.
        for (int lower = 0; lower < path; ++lower)
            if (form.pathSubShader[lower] != -1 && form.pathSubShader[lower] < form.pathSubShader[path])
            {
                form.pathSubShader[path] = -1;
                break;
            }
    }
    // When nothing is eligible, the first sub-shader becomes active anyway, so the index is valid
    // whenever the list is not empty.
    if (form.activeSubShader == -1)
        form.activeSubShader = 0;
    form.renderQueue = 2000;
    form.ignoreProjector = false;
    form.disableBatching = 0;
    if (form.subShaders.empty())
        return form.activeSubShader;
    const SubShader& active = *form.subShaders[size_t(form.activeSubShader)];
    ParseQueueTag(active.tags, shader, form.renderQueue);
    form.ignoreProjector = TagValue(active.tags, kShaderTagIgnoreProjector) == kShaderTagTrue;
    const ShaderTagID batching = TagValue(active.tags, kShaderTagDisableBatching);
    form.disableBatching = batching == kShaderTagTrue ? 1 : batching == kShaderTagLodFading ? 2 : 0;
    return form.activeSubShader;
}

void IntShaderSetMaximumLOD(IntShader& form, int32_t lod)
{
    if (form.maximumLOD == lod)
        return;
    form.maximumLOD = lod;
    IntShaderSelectSubShaders(form);
}

const core::string& ShaderScriptGetRenderPipelineName()
{
    return RenderPipelineName();
}

// Null clears the name. Only the name is stored; a form takes it into account the next time
// IntShaderSelectSubShaders runs on it.
void ShaderScriptSetRenderPipelineName(const char* name)
{
    RenderPipelineName() = name != nullptr ? name : "";
}
