#include "Runtime/Shaders/ShaderRuntime.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Shaders/SubProgramBlob.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
using namespace ShaderScript;

int32_t g_GlobalMaximumLOD = INT_MAX;
constexpr int32_t kEveryTier = 3;
constexpr int32_t kMaxShaderNameLength = 255;

const char* NameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "<unknown shader>";
}

int32_t InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

ShaderTagMap TagIDs(const SerializedTagMap& tags)
{
    ShaderTagMap ids;
    for (const auto& [name, value] : tags.tags)
        ids.emplace(ShaderTagFromString(name), ShaderTagFromString(value));
    return ids;
}

// The constant of a state value: its number, or 0 when a property supplies it.
float Constant(const SerializedShaderFloatValue& value)
{
    return value.name.IsValid() && value.name.index != 0 ? 0.0f : value.val;
}

bool IsConstant(const SerializedShaderFloatValue& value, float constant)
{
    return !(value.name.IsValid() && value.name.index != 0) && value.val == constant;
}

Pass* NewPass()
{
    return NEW_WITH_LABEL(Pass, kMemShader)();
}

void DestroySubShader(SubShader* subShader)
{
    if (subShader == nullptr)
        return;
    for (Pass* pass : subShader->passes)
        PassRelease(pass);
    DeleteWithLabel(subShader, kMemShader);
}

// The vertex input slots and the source-channel mask; sources outside the 14 channel slots are
// refused (their bit would shift past the mask and index past the slots).
bool ApplyChannels(const SerializedSubProgram& source, SubProgram& program, const Shader* shader)
{
    int32_t mask = 0;
    for (int i = 0; i < kSubProgramVertexAttributeSlots; ++i)
        program.vertexAttributeSlots[i] = -1;
    for (const ShaderBindChannel& channel : source.m_Channels.m_Channels)
    {
        if (channel.source == -1)
            continue;
        if (channel.source < 0 || channel.source >= kSubProgramVertexAttributeSlots)
        {
            ErrorStringObject(InstanceIDOf(shader), "Invalid channel binding (%d to %d)", channel.source,
                              channel.target);
            return false;
        }
        mask |= 1 << channel.source;
        if (channel.target >= 0 && channel.target < 16)
            program.vertexAttributeSlots[channel.source] = channel.target;
    }
    program.vertexInputChannels = (source.m_Channels.m_SourceMap & ((1 << kSubProgramVertexAttributeSlots) - 1)) | mask;
    return true;
}

SubProgram* CreateFromRecord(const SerializedSubProgram& record, Shader* shader)
{
    if (IsGpuProgramTypeSkipped(record.m_GpuProgramType))
        return nullptr;
    SubProgram* program = SubProgram::FromSerialized(record, NameOf(shader));
    if (program == nullptr)
        return nullptr;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!ApplyChannels(record, *program, shader) || int(record.m_TextureParams.size()) > caps.maxTexUnits)
    {
        if (int(record.m_TextureParams.size()) > caps.maxTexUnits)
        {
            char message[512];
            std::snprintf(message, sizeof(message),
                          "Shader '%s' uses %d texture parameters, more than the %d supported by the current "
                          "graphics device.",
                          NameOf(shader), int(record.m_TextureParams.size()), caps.maxTexUnits);
            LogMessageOnce(core::string(message), kLogModeError, InstanceIDOf(shader));
        }
        DeleteWithLabel(program, kMemShader);
        return nullptr;
    }
    return program;
}
} // namespace

int32_t ShaderScriptGetGlobalMaximumLOD()
{
    return g_GlobalMaximumLOD;
}

void ShaderScriptSetGlobalMaximumLOD(int32_t lod)
{
    g_GlobalMaximumLOD = lod;
}

Shader* ShaderFindByNameForDependency(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies,
                                      bool shaderIsBaked)
{
    if (shaderIsBaked)
    {
        const char* legacy = ShaderLegacyNameLookup(name.c_str());
        for (const PPtr<Shader>& dependency : dependencies)
        {
            Shader* shader = dependency.Get();
            if (shader == nullptr)
                continue;
            const char* dependencyName = shader->GetName();
            if (name == dependencyName || (legacy != nullptr && std::strcmp(legacy, dependencyName) == 0))
                return shader;
        }
        return nullptr;
    }
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), name);
    if (shader == nullptr)
        return nullptr;
    for (const PPtr<Shader>& dependency : dependencies)
        if (dependency.GetInstanceID() == shader->GetInstanceID())
            return shader;
    dependencies.push_back(PPtr<Shader>(shader));
    return shader;
}

SubProgram* SubProgramCreate(const SerializedSubProgram& source, Shader* shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (source.m_ShaderHardwareTier < kEveryTier && source.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    if ((uint32_t(source.m_ShaderRequirements) & ~caps.shaderCaps) != 0)
        return nullptr;
    if (source.m_BlobIndex != kSerializedSubProgramNoBlob)
    {
        if (source.m_GpuProgramType != 0 && IsGpuProgramTypeSkipped(source.m_GpuProgramType))
            return nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        // An empty entry holds no program for this platform: the variant belongs to another one
        // (every platform's chunk has an entry per index), which only the null device still visits.
        if (!ShaderGetSubProgramBlob(shader, source.m_BlobIndex, &data, &length) || length == 0)
        {
            const GfxDevice* device = GetGfxDevicePtr();
            if (device != nullptr && device->GetRenderer() != GfxDeviceRenderer::Null)
                ErrorStringObject(InstanceIDOf(shader), "Failed to find expected binary shader data in '%s'.",
                                  NameOf(shader));
            return CreateFromRecord(source, shader);
        }
        const uint32_t blobType = GpuProgramTypeOfBlob(data, data + length);
        if (blobType != 0 && IsGpuProgramTypeSkipped(int(blobType)))
            return nullptr;
        SerializedSubProgram* record = SubProgramFromBlob(data, data + length, nullptr);
        if (record != nullptr)
        {
            // The stored variant's channel bindings and tier go with the entry's code.
            record->m_Channels = source.m_Channels;
            SubProgram* program = CreateFromRecord(*record, shader);
            DestroySerializedSubProgram(record);
            return program;
        }
        ErrorStringObject(InstanceIDOf(shader), "Failed to load GpuProgram from binary shader data in '%s'.",
                          NameOf(shader));
    }
    return CreateFromRecord(source, shader);
}

Program* ProgramCreate(const dynamic_array<SerializedSubProgram>& subPrograms, int32_t stage, Shader* shader)
{
    Program* program = Program::Create(kMemShader, subPrograms.size(), stage);
    if (program == nullptr)
        return nullptr;
    bool first = true;
    for (const SerializedSubProgram& source : subPrograms)
    {
        SubProgram* variant = SubProgramCreate(source, shader);
        if (variant == nullptr)
            continue;
        if (first)
            SubProgramEnsureGpuProgram(*variant);
        first = false;
        program->AddSubProgram(variant);
    }
    return program;
}

Pass* GrabPassCreate(const SerializedPass& source)
{
    Pass* pass = NewPass();
    pass->kind = PassKind::kGrabPass;
    pass->name = source.m_Name;
    pass->tags = TagIDs(source.m_Tags);
    if (!source.m_TextureName.empty())
        pass->grabTextureName = FastPropertyNameFromString(source.m_TextureName.c_str());
    return pass;
}

Pass* PassCreate(const SerializedPass& source, Shader* shader)
{
    ShaderTagMap tags = TagIDs(source.m_State.m_Tags);
    for (const auto& tag : TagIDs(source.m_Tags))
        tags.emplace(tag.first, tag.second);
    const auto lightMode = tags.find(kShaderTagLightMode);
    if (!GetGraphicsCaps().hasDeferredRenderLoop && lightMode != tags.end() &&
        lightMode->second == GetLightModeTagID(ShaderPassType::Deferred))
        return nullptr;
    if (source.m_State.lighting && lightMode == tags.end())
        tags.emplace(kShaderTagLightMode, kShaderTagVertex);

    Pass* pass = NewPass();
    pass->tags = tags;
    pass->passType = PassTypeFromTags(tags);
    pass->name = source.m_State.m_Name.empty() ? source.m_Name : source.m_State.m_Name;
    pass->hasInstancingVariant = source.m_HasInstancingVariant;
    pass->hasProceduralInstancingVariant = source.m_HasProceduralInstancingVariant;
    const SerializedShaderState& state = source.m_State;
    pass->blendSupported = ShaderStateBlendIsSupported(state);
    ShaderCollectStateProperties(state, pass->stateProperties);
    pass->offsetFactor = Constant(state.offsetFactor);
    pass->offsetUnits = Constant(state.offsetUnits);
    if (pass->passType == ShaderPassType::ShadowCaster && IsConstant(state.offsetFactor, 1.0f) &&
        IsConstant(state.offsetUnits, 1.0f))
    {
        pass->offsetFactor = 0.0f;
        pass->offsetUnits = 0.0f;
    }
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (source.HasProgram(stage))
            pass->programs.programs[stage] = ProgramCreate(source.m_Programs[stage].m_SubPrograms, stage, shader);
    }
    return pass;
}

SubShader* SubShaderCreate(const SerializedSubShader& source, dynamic_array<PPtr<Shader>>& dependencies,
                           bool shaderIsBaked, Shader* shader)
{
    SubShader* subShader = NEW_WITH_LABEL(SubShader, kMemShader)();
    for (const SerializedPass& serialized : source.m_Passes)
    {
        if (serialized.m_Type == int32_t(PassKind::kGrabPass))
        {
            subShader->passes.push_back(GrabPassCreate(serialized));
            continue;
        }
        if (serialized.m_Type == int32_t(PassKind::kUsePass))
        {
            const core::string& use = serialized.m_UseName;
            const size_t slash = use.rfind('/');
            bool added = false;
            if (slash != core::string::npos && slash != 0 && slash <= size_t(kMaxShaderNameLength))
            {
                Shader* other = ShaderFindByNameForDependency(use.substr(0, slash), dependencies, shaderIsBaked);
                const IntShader* compiled = other != nullptr && other != shader ? other->EnsureParsed() : nullptr;
                const size_t before = subShader->passes.size();
                if (compiled != nullptr && !compiled->subShaders.empty())
                    SubShaderFindPassesByName(*compiled->subShaders[0], use.substr(slash + 1).c_str(),
                                              subShader->passes);
                added = subShader->passes.size() != before;
            }
            if (!added)
            {
                DestroySubShader(subShader);
                return nullptr;
            }
            continue;
        }
        if (Pass* pass = PassCreate(serialized, shader))
            subShader->passes.push_back(pass);
    }
    subShader->tags = TagIDs(source.m_Tags);
    subShader->lod = source.m_LOD;
    for (size_t i = 0; i < subShader->passes.size(); ++i)
    {
        if (subShader->passes[i]->passType == ShaderPassType::ShadowCaster)
        {
            subShader->shadowCasterPass = int32_t(i);
            break;
        }
    }
    return subShader;
}

IntShader* ShaderCreateRuntimeForm(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                                   bool shaderIsBaked, Shader* shader)
{
    if (!shaderIsBaked)
        dependencies.clear();
    IntShader* compiled = NEW_WITH_LABEL(IntShader, kMemShader)();
    if (!parsed.m_FallbackName.empty() && parsed.m_FallbackName != parsed.m_Name)
        compiled->fallbackName = parsed.m_FallbackName;
    compiled->name = parsed.m_Name;
    compiled->customEditorName = parsed.m_CustomEditorName;
    ShaderBuildDefaultProperties(parsed, compiled->defaultProperties);
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        compiled->dependencyNames.emplace_back(dependency.from, dependency.to);
    for (const SerializedSubShader& source : parsed.m_SubShaders)
    {
        if (SubShader* subShader = SubShaderCreate(source, dependencies, shaderIsBaked, shader))
            compiled->subShaders.push_back(subShader);
    }
    IntShaderAddFallback(*compiled, dependencies, shaderIsBaked);
    if (compiled->subShaders.empty())
    {
        if (!parsed.m_DisableNoSubshadersMessage)
        {
            PrintConsole("%s", "ERROR: Shader ");
            PrintConsole("%s", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)\n");
        }
        IntShaderDestroy(compiled);
        return nullptr;
    }
    // Left without sub-shaders, the form goes back to the loader (which takes the default form); the
    // shader selects among what stays when it is awoken.
    IntShaderFinish(*compiled, dependencies, shaderIsBaked);
    return compiled;
}

void PassRelease(Pass* pass)
{
    if (pass == nullptr || --pass->refCount > 0)
        return;
    for (Program*& program : pass->programs.programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
    DeleteWithLabel(pass, kMemShader);
}

void ShaderBuildDefaultProperties(const SerializedShader& parsed, ShaderPropertySheet& sheet)
{
    sheet.Clear();
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        const int32_t id = FastPropertyNameFromString(property.m_Name.c_str());
        switch (property.m_Type)
        {
        case kSerializedPropertyColor:
        case kSerializedPropertyVector:
            sheet.SetVector(id, property.m_DefValue, kShaderPropertyNoFlags);
            break;
        case kSerializedPropertyFloat:
        case kSerializedPropertyRange:
            sheet.SetFloat(id, property.m_DefValue[0], kShaderPropertyNoFlags);
            break;
        case kSerializedPropertyTexture:
        {
            if (sheet.GetTexture(id) != nullptr)
                break;
            const ShaderDefaultTextureInfo info{property.m_DefTexture.m_TexDim,
                                                property.m_DefTexture.m_DefaultName.c_str()};
            sheet.AddTexture(TexturePropertyName{id, -1, -1, -1}, &info);
            break;
        }
        default:
            WarningStringMsg("Shader '%s': property '%s' has an unknown type %d and is left out",
                             parsed.m_Name.c_str(), property.m_Name.c_str(), int(property.m_Type));
            break;
        }
    }
}

namespace
{
void AddStateProperty(const FastPropertyName& name, dynamic_array<int32_t>& ids)
{
    if (!name.IsValid())
        return;
    int32_t* at = std::lower_bound(ids.begin(), ids.end(), name.index);
    if (at == ids.end() || *at != name.index)
        ids.insert(at, name.index);
}
void AddStateProperty(const SerializedShaderFloatValue& value, dynamic_array<int32_t>& ids)
{
    AddStateProperty(value.name, ids);
}
void AddStateProperty(const SerializedStencilOp& op, dynamic_array<int32_t>& ids)
{
    for (const SerializedShaderFloatValue* value : {&op.pass, &op.fail, &op.zFail, &op.comp})
        AddStateProperty(*value, ids);
}
} // namespace

void ShaderCollectStateProperties(const SerializedShaderState& state, dynamic_array<int32_t>& ids)
{
    for (const SerializedShaderRTBlendState& blend : state.rtBlend)
        for (const SerializedShaderFloatValue* value : {&blend.srcBlend, &blend.destBlend, &blend.srcBlendAlpha,
                                                       &blend.destBlendAlpha, &blend.blendOp, &blend.blendOpAlpha,
                                                       &blend.colMask})
            AddStateProperty(*value, ids);
    for (const SerializedShaderFloatValue* value :
         {&state.zClip, &state.zTest, &state.zWrite, &state.culling, &state.offsetFactor, &state.offsetUnits,
          &state.alphaToMask, &state.stencilReadMask, &state.stencilWriteMask, &state.stencilRef, &state.fogStart,
          &state.fogEnd, &state.fogDensity, &state.fogColor.x, &state.fogColor.y, &state.fogColor.z,
          &state.fogColor.w})
        AddStateProperty(*value, ids);
    AddStateProperty(state.fogColor.name, ids);
    for (const SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        AddStateProperty(*op, ids);
}

bool IntShaderIsStateProperty(const IntShader& shader, int32_t nameID)
{
    return std::binary_search(shader.stateProperties.begin(), shader.stateProperties.end(), nameID);
}

void IntShaderDestroy(IntShader* shader)
{
    if (shader == nullptr)
        return;
    for (SubShader* subShader : shader->subShaders)
        DestroySubShader(subShader);
    DeleteWithLabel(shader, kMemShader);
}
