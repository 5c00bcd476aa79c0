/*
 * Works out, for one shader's runtime form, how its variants bind textures and constant buffers,
 * so that draws of many materials can be batched. ShaderAnalyzeConstantLayout hands the form to
 * IntShaderAnalyzeConstantLayout, which resets the form's layout and walks passes and variant
 * indices. For each index, the stages' parameters are gathered into one shared per-draw check,
 * while the material textures and constants accumulate in form.constantLayout. A single
 * incompatible variant clears perMaterialCompatible for the whole shader, and nothing in the walk
 * sets it again.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// The position in this array is the slot in SubProgramBatching::builtinTextures, so reordering the
// names changes what each slot means to its readers.
const char* const kBatchBuiltinTextures[kShaderBuiltinBatchTextureCount] = {
    "durez_DynamicLightmap", "durez_DynamicDirectionality", "durez_Lightmap", "durez_LightmapInd",
    "durez_ProbeVolumeSH",   "durez_SpecCube0",             "durez_SpecCube1"};
constexpr char kPerMaterialBuffer[] = "DurezPerMaterial";
constexpr char kPerDrawBuffer[] = "DurezPerDraw";
constexpr int kStageCount = 6;

int BuiltinTextureSlot(const char* name)
{
    for (int i = 0; i < kShaderBuiltinBatchTextureCount; ++i)
        if (std::strcmp(name, kBatchBuiltinTextures[i]) == 0)
            return i;
    return -1;
}

const char* NameOf(int32_t id)
{
    // An id without a name becomes an empty string, so the strcmp calls on the result never get
    // null.
    const char* name = FastPropertyNameGetName(FastPropertyName{id});
    return name != nullptr ? name : "";
}

bool Declares(const ShaderPropertySheet& sheet, int32_t id, ShaderPropertyKind kind)
{
    return sheet.Find(id, kind) >= 0;
}

bool DeclaresAny(const ShaderPropertySheet& sheet, int32_t id)
{
    return sheet.HasProperty(id);
}

PerMaterialConstant MaterialConstantOf(const ValueParameter& value)
{
    PerMaterialConstant constant;
    constant.name = value.nameId;
    constant.kind = (value.flags & kValueParameterMatrix) != 0 ? 2 : (value.rowCount >= 2 ? 1 : 0);
    constant.offset = value.index;
    constant.size = value.arraySize >= 1 ? value.arraySize * value.columnCount * 4 : value.columnCount * value.rowCount;
    constant.floatTyped = (value.type == 1 || value.type == 2 || value.type == 5) ? 1 : 0;
    return constant;
}

BuiltinPerDrawConstant PerDrawConstantOf(const char* name, const ValueParameter& value)
{
    BuiltinPerDrawConstant constant;
    constant.name = name;
    constant.offset = value.index;
    constant.arraySize = value.arraySize;
    constant.rowCount = value.rowCount;
    // A matrix is recognised by its flag before the column count is looked at. A value that is
    // neither a matrix nor four columns wide gets kind 0.
    constant.kind = (value.flags & kValueParameterMatrix) != 0
                        ? kBuiltinPerDrawAcceptedKindB
                        : (value.columnCount == 4 ? kBuiltinPerDrawAcceptedKindA : uint8_t(0));
    return constant;
}

// State for the analysis of one form. It lives across all passes and variants, which is what gives
// a material texture the same table index everywhere. The two buffer names are turned into ids
// once, so that buffers are compared by id.
struct Analysis
{
    IntShader& form;
    const ShaderPropertySheet& sheet;
    dynamic_array<int32_t> textureNames{kMemTempAlloc};
    int32_t perMaterialID = FastPropertyNameFromString(kPerMaterialBuffer);
    int32_t perDrawID = FastPropertyNameFromString(kPerDrawBuffer);

    // The table index of a material texture, added when new; -1 past the table's limit.
    int32_t MaterialTextureIndex(const TextureParameter& texture)
    {
        // The search comes before the limit test, so a texture already in the table is still found
        // when the table is full.
        for (size_t i = 0; i < textureNames.size(); ++i)
            if (textureNames[i] == texture.nameId)
                return int32_t(i);
        ShaderConstantLayout& layout = form.constantLayout;
        if (layout.textureCount >= kShaderMaterialTextureLimit)
            return -1;
        // textureNames and layout.textures grow together, so an index into one is valid for the
        // other. The dimension stored is that of the first parameter seen with the name.
        textureNames.push_back(texture.nameId);
        layout.textures[layout.textureCount++] = MaterialTextureEntry{texture.nameId, texture.dimension};
        return int32_t(textureNames.size() - 1);
    }

    void AddMaterialConstant(const ValueParameter& value)
    {
        dynamic_array<PerMaterialConstant>& constants = form.constantLayout.constants;
        // Stages and variants usually repeat the same constants; the first one seen under a name
        // is kept.
        for (const PerMaterialConstant& existing : constants)
            if (existing.name == value.nameId)
                return;
        constants.push_back(MaterialConstantOf(value));
    }

    // One stage's variant; false marks the variant incompatible.
    bool Stage(ShaderScript::SubProgram& variant, BuiltinPerDrawLayout& check, int& firstBuiltinStage, int stage)
    {
        // An incompatibility is only noted and the loops run on, so the variant's bindings are
        // recorded either way. The reset drops what an earlier analysis left, because the loops
        // below append and count.
        bool compatible = true;
        SubProgramBatching& batching = variant.batching;
        batching.Reset();
        const GpuParameterLayout& params = variant.parameters;
        for (const TextureParameter& texture : params.textures)
        {
            const int slot = BuiltinTextureSlot(NameOf(texture.nameId));
            if (slot >= 0)
            {
                // Sampler 2 with texture 5 gives 0x00020005. The mask keeps a texture index from
                // spilling into the sampler half, and the unsigned casts keep a sampler of -1 from
                // being shifted as a negative number.
                batching.builtinTextures[slot] = int32_t((uint32_t(texture.samplerIndex) << 16) |
                                                         (uint32_t(texture.index) & 0xFFFFu));
                ++batching.builtinTextureCount;
                // firstBuiltinStage is shared by the stages of one variant: built-in textures may
                // appear in one stage only. If stage 1 uses a lightmap and stage 2 a reflection
                // cube, the variant is incompatible.
                if (firstBuiltinStage < 0)
                    firstBuiltinStage = stage;
                else if (firstBuiltinStage != stage)
                    compatible = false;
                continue;
            }
            // A texture that the shader doesn't declare as a texture property is not the
            // material's. It is left out without making the variant incompatible.
            if (!Declares(sheet, texture.nameId, ShaderPropertyKind::Texture))
                continue;
            const int32_t index = MaterialTextureIndex(texture);
            if (index < 0 || batching.materialTextures.size() >= size_t(kShaderMaterialTextureLimit))
            {
                compatible = false; // past the tables' limits: nothing more is added
                continue;
            }
            batching.materialTextures.push_back(MaterialTextureBinding{index, texture.index, texture.samplerIndex});
        }
        for (const ConstantBufferLayout& buffer : params.constantBuffers)
        {
            // Each buffer goes through both tests, this one and the per-draw one below. A declared
            // property found outside the per-material buffer, the per-draw buffer included, makes
            // the variant incompatible.
            if (buffer.nameId != perMaterialID)
            {
                for (const ValueParameter& value : buffer.values)
                    if (DeclaresAny(sheet, value.nameId))
                        compatible = false;
            }
            else
            {
                // The first per-material buffer met in the whole form sets the size; the binding
                // is kept per variant and stage.
                if (form.constantLayout.bufferSize == -1)
                    form.constantLayout.bufferSize = buffer.size;
                if (batching.perMaterialBinding == -1)
                    batching.perMaterialBinding = buffer.bindIndex;
                for (const ValueParameter& value : buffer.values)
                    AddMaterialConstant(value);
            }
            if (buffer.nameId != perDrawID)
            {
                for (const ValueParameter& value : buffer.values)
                    if (IsBuiltinPerDrawConstantName(NameOf(value.nameId)))
                        compatible = false;
            }
            else
            {
                // check is shared by all stages of the variant, so their per-draw buffers are
                // merged into one layout and conflicts show up in its error.
                BuiltinPerDrawLayoutSetBufferSize(check, buffer.size);
                for (const ValueParameter& value : buffer.values)
                    BuiltinPerDrawLayoutAddConstant(check, PerDrawConstantOf(NameOf(value.nameId), value));
                static const char* const kMatrices[2] = {"durez_ObjectToWorld", "durez_WorldToObject"};
                for (int m = 0; m < 2; ++m)
                {
                    // The two object matrices are held apart from buffer.values, so they are
                    // wrapped as matrix-flagged values to pass through the same check. kMatrices
                    // must keep the order of params.builtinMatrices; a negative index means the
                    // matrix isn't used.
                    const BuiltinMatrixSlot& slot = params.builtinMatrices[m];
                    if (slot.index < 0)
                        continue;
                    ValueParameter matrix;
                    matrix.index = slot.index;
                    matrix.rowCount = uint8_t(slot.rowCount);
                    matrix.columnCount = uint8_t(slot.columnCount);
                    matrix.flags = kValueParameterMatrix;
                    BuiltinPerDrawLayoutAddConstant(check, PerDrawConstantOf(kMatrices[m], matrix));
                }
                if (batching.perDrawBinding == -1)
                    batching.perDrawBinding = buffer.bindIndex;
            }
        }
        // Material properties bound as buffers or random-write textures can't live in the
        // per-material constant buffer, so they rule the variant out.
        for (const BufferParameter& buffer : params.buffers)
            if (DeclaresAny(sheet, buffer.nameId))
                compatible = false;
        for (const RandomWriteParameter& texture : params.randomWriteTextures)
            if (DeclaresAny(sheet, texture.nameId))
                compatible = false;
        return compatible;
    }

    void Variant(ShaderScript::Pass& pass, size_t v)
    {
        BuiltinPerDrawLayout check;
        BuiltinPerDrawLayoutReset(check);
        int firstBuiltinStage = -1;
        bool compatible = true;
        ShaderScript::SubProgram* stages[kStageCount] = {};
        for (int stage = 0; stage < kStageCount; ++stage)
        {
            ShaderScript::Program* program = pass.programs.programs[stage];
            // Stages can hold different numbers of variants; one that has no variant v is left
            // null and skipped again below.
            if (program == nullptr || program->GetSubProgramCount() <= v)
                continue;
            stages[stage] = program->GetSubProgram(v);
            // Stage stands left of the && so that it runs for every stage, even after an earlier
            // one returned false.
            if (stages[stage] != nullptr)
                compatible = Stage(*stages[stage], check, firstBuiltinStage, stage) && compatible;
        }
        ShaderConstantLayout& layout = form.constantLayout;
        // Once the shader is incompatible, later variants still get their bindings from Stage but
        // no per-draw layout.
        if (!layout.perMaterialCompatible)
            return;
        if (!compatible || check.error != BuiltinPerDrawError::kNone)
        {
            layout.perMaterialCompatible = false;
            return;
        }
        int32_t offsets[kBuiltinPerDrawBlockCount];
        // When the layout can't be finished consistently, the stages keep hasPerDrawLayout false
        // from their reset, and the shader's flag is left alone.
        if (!BuiltinPerDrawLayoutFinish(check, offsets).consistent)
            return;
        // All stages of the variant receive the same merged layout, including those that declare
        // no per-draw buffer themselves.
        for (ShaderScript::SubProgram* variant : stages)
        {
            if (variant == nullptr)
                continue;
            variant->batching.hasPerDrawLayout = true;
            variant->batching.perDrawSize = check.bufferSize;
            variant->batching.perDrawMask = check.blockMask;
            std::memcpy(variant->batching.perDrawOffsets, offsets, sizeof(offsets));
        }
    }
};
} // namespace

void IntShaderAnalyzeConstantLayout(IntShader& form)
{
    ShaderConstantLayout& layout = form.constantLayout;
    layout.perMaterialCompatible = true;
    layout.constants.clear();
    layout.textureCount = 0;
    layout.bufferSize = -1;
    Analysis analysis{form, form.defaultProperties};
    for (ShaderScript::SubShader* subShader : form.subShaders)
    {
        // Sub-shaders marked as coming from a fallback have no say in this form's layout, and
        // their variants' batching data isn't touched.
        if (subShader->fromFallback)
            continue;
        for (ShaderScript::Pass* pass : subShader->passes)
        {
            // The smallest positive variant count over the vertex to domain stages.
            size_t variants = 0;
            // A count of 0 means the stage is absent and doesn't lower the result: counts of 6, 4
            // and 0 give 4.
            for (int stage = 1; stage < kStageCount; ++stage)
            {
                const ShaderScript::Program* program = pass->programs.programs[stage];
                const size_t count = program != nullptr ? program->GetSubProgramCount() : 0;
                if (count > 0 && (variants == 0 || count < variants))
                    variants = count;
            }
            for (size_t v = 0; v < variants; ++v)
                analysis.Variant(*pass, v);
        }
    }
    // Constants were added in the order they were met. The stable sort keeps that order between
    // equal offsets, so the result doesn't vary from run to run.
    std::stable_sort(layout.constants.begin(), layout.constants.end(),
                     [](const PerMaterialConstant& a, const PerMaterialConstant& b) { return a.offset < b.offset; });
}

// True means that the analysis ran, not that the shader is compatible; the verdict is in the
// form's constantLayout. False is returned for a null shader or one without a runtime form.
bool ShaderAnalyzeConstantLayout(Shader* shader)
{
    IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    if (form == nullptr)
        return false;
    IntShaderAnalyzeConstantLayout(*form);
    return true;
}
