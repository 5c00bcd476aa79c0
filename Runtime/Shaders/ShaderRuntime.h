#pragma once
// The runtime form of a shader (the compiled ShaderScript shader): its sub-shaders, each a list of
// passes, each pass with the programs of its stages whose variants the current device can run. It is
// built from a read shader's parsed form and platform blob (ShaderCreateRuntimeForm) when the shader
// is awoken; the parsed form is let go afterwards.
//
// What is dropped while building: variants of another hardware tier, of unmet requirements or of a
// program type the device cannot run, and variants past the device's texture or random-write limits
// (logged once per text); passes of the deferred light mode without deferred shading; a sub-shader
// whose use-pass names no pass (so the next sub-shader or the error shader is used). A blob entry
// that is missing or cannot be read is logged with the shader's name.
//
// Each pass keeps its fixed-function state as property-bound values; each variant's constant buffers
// are registered with the device under their size rounded up to 16 bytes while it is built.
//
// Ownership: the Shader owns its runtime form (IntShaderDestroy frees it); passes hold their stage
// programs by reference. Threads: built and destroyed on the main thread; the programs' variant
// selection may run on others (ShaderProgram.h).

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/ShaderFormGeneration.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class Shader;
struct SerializedShader;
struct SerializedSubShader;
struct SerializedPass;
class SerializedSubProgramList;
struct SerializedShaderState;

namespace ShaderScript
{
enum class PassKind : int32_t
{
    kNormal = 0,
    kUsePass = 1,
    kGrabPass = 2,
};

struct Pass
{
    ShaderPassPrograms programs;
    core::string name{kMemShader};
    ShaderTagMap tags;
    PassKind kind = PassKind::kNormal;
    ShaderPassType passType = ShaderPassType::Always;
    int32_t grabTextureName = -1;
    bool hasInstancingVariant = false;
    bool hasProceduralInstancingVariant = false;
    int32_t refCount = 1;
    // The render state with its property-bound values and the device states made from them (a shadow
    // caster's constant depth offset 1, 1 is converted to 0, 0).
    PassState state;
    // Bits from the tags (kPassFlagSoftVegetation, kPassFlagOnlyDirectional; PassParseTags).
    uint32_t flags = 0;
    // Whether the device can blend as the state asks (its literal blend values; ShaderSelection.h).
    bool blendSupported = true;
    // The property IDs the pass's fixed-function state reads, ascending.
    dynamic_array<int32_t> stateProperties{kMemShader};
};

struct SubShader
{
    dynamic_array<Pass*> passes{kMemShader};
    ShaderTagMap tags;
    int32_t lod = 0;
    int32_t shadowCasterPass = -1;
    int32_t queue = -1;
    bool fromFallback = false; // a copy of the fallback shader's sub-shader (its passes are shared)
    // Filled by SubShaderAnalyse: the rendering paths served (bit per path) and what the passes hold.
    uint32_t pathMask = 0;
    bool hasForwardAdd = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddShadows = false;
    bool hasLightingPasses = false;
    bool castsShadows = true;
};

struct IntShader
{
    dynamic_array<SubShader*> subShaders{kMemShader};
    int32_t activeSubShader = 0;
    int32_t maximumLOD = -1; // -1: the global maximum applies
    int32_t renderQueue = 2000;
    // Per rendering path the sub-shader used, -1 when none (IntShaderSelectSubShaders).
    int32_t pathSubShader[6] = {-1, -1, -1, -1, -1, -1};
    bool ignoreProjector = false;
    int32_t disableBatching = 0; // 1 "true", 2 "LodFading"
    bool hasLightingPasses = false;
    // The named dependencies (dependency name, shader name), checked when loading finishes.
    dynamic_array<std::pair<core::string, core::string>> dependencyNames{kMemShader};
    core::string name{kMemShader};
    core::string customEditorName{kMemShader};
    core::string fallbackName{kMemShader};
    // The declared properties with their defaults (the sheet a material starts from; textures with
    // their tiling companions), and the property IDs the passes' render states read, ascending.
    ShaderPropertySheet defaultProperties{kMemShader};
    dynamic_array<int32_t> stateProperties{kMemShader};
    ShaderConstantLayout constantLayout;
};
} // namespace ShaderScript

using IntShader = ShaderScript::IntShader;

// The largest constant buffer a variant may declare; larger ones refuse the variant.
inline constexpr int32_t kMaxShaderConstantBufferBytes = 1 << 20;
// A constant buffer's size as the device registers it: rounded up to 16 bytes.
int32_t ShaderConstantBufferRegisteredSize(int32_t storedSize);

// The runtime form of the parsed form, or null when no sub-shader survives (printed unless the
// shader asks for silence). dependencies is the shader's list (emptied first unless baked).
IntShader* ShaderCreateRuntimeForm(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies,
                                   bool shaderIsBaked, Shader* shader);
ShaderScript::SubShader* SubShaderCreate(const SerializedSubShader& source,
                                         dynamic_array<PPtr<Shader>>& dependencies, bool shaderIsBaked,
                                         Shader* shader);
ShaderScript::Pass* PassCreate(const SerializedPass& source, Shader* shader);
ShaderScript::Pass* GrabPassCreate(const SerializedPass& source);
ShaderScript::Program* ProgramCreate(const SerializedSubProgramList& subPrograms, int32_t stage,
                                     Shader* shader);
// A variant the device can run, or null; always built from the record (never left pending).
ShaderScript::SubProgram* SubProgramCreate(const SerializedSubProgram& source, Shader* shader);
// True: a load builds every variant from its blob entry at once instead of leaving the ones it need
// not examine pending (for comparing the two). Main thread, between loads.
void ShaderSetBuildVariantsAtLoad(bool atLoad);

// The shader named (or its legacy name's shader): among the dependencies when baked, else through
// the shader name map (appended to the dependencies). Null when none.
Shader* ShaderFindByNameForDependency(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies,
                                      bool shaderIsBaked);

// The declared properties of the parsed form as a sheet of defaults (colours and vectors as
// vectors, floats and ranges as floats, textures with their dimension and default texture name).
void ShaderBuildDefaultProperties(const SerializedShader& parsed, ShaderPropertySheet& sheet);
// The property IDs a pass's state values name, added to ids (kept ascending, each once).
void ShaderCollectStateProperties(const SerializedShaderState& state, dynamic_array<int32_t>& ids);
bool IntShaderIsStateProperty(const IntShader& shader, int32_t nameID);
// The value ID of tag nameID: in the active sub-shader's tags only when onlyActive, else in the first
// sub-shader carrying it; 0 when none does.
ShaderTagID IntShaderGetTag(const IntShader& shader, ShaderTagID nameID, bool onlyActive);
// The converted render state of a stored pass state (the shadow-caster rule aside).
void PassConvertRenderState(const SerializedShaderState& source, PassState& state);

// Examines the variants of the shader's own sub-shaders (not its fallback's) and fills the
// constant layout and each variant's batching data. False without a runtime form (nothing changes).
bool ShaderAnalyzeConstantLayout(Shader* shader);
void IntShaderAnalyzeConstantLayout(IntShader& form);

void IntShaderDestroy(IntShader* shader);
void PassRelease(ShaderScript::Pass* pass);
// Analyses every sub-shader and selects, for the maximum LOD (the shader's, or the global one) and
// the render pipeline, the active sub-shader, the sub-shader of each rendering path, the render
// queue and the batching and projector flags (ShaderSelection.h). shader names the messages.
// Answers the active index; 0 without sub-shaders.
int32_t IntShaderSelectSubShaders(IntShader& shader, const Shader* shaderObject = nullptr);
// Stores the level and selects again when it differs from the stored one.
void IntShaderSetMaximumLOD(IntShader& shader, int32_t lod);

// The global maximum LOD, the largest int until set.
int32_t ShaderScriptGetGlobalMaximumLOD();
void ShaderScriptSetGlobalMaximumLOD(int32_t lod);
