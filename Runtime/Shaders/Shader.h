#pragma once
// Shader: the engine object of one shader asset. Its stored form is the parsed form (a
// SerializedShader), the table of compressed program chunks of which it keeps the current
// platform's, decompressed (its platform blob), the shaders it names (m_Dependencies), named
// textures (m_NonModifiableTextures) and m_ShaderIsBaked.
//
// Transfers: a read fills the parsed form (a constructed shader holds an empty one), keeps the
// renderer's chunk and reads the rest; the write never carries compiled programs (the five blob
// arrays are written empty) and always writes m_ShaderIsBaked as true; a shader that already let
// its parsed form go logs the clone error and writes an empty one. Remapping visits the two
// reference fields only.
//
// Ownership: the shader owns its parsed form and platform blob until its runtime form is built; the
// blob then goes with the variants left to build from it (ShaderProgram.h), or is freed.
// Threads: the reads run where the persistent manager loads objects; everything else on the main
// thread.

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderPlatformBlob.h"
#include "Runtime/Utilities/CoreString.h"

struct SerializedShader;
namespace ShaderScript
{
struct IntShader;
struct Pass;
class SubProgramBlobSource;
} // namespace ShaderScript

inline constexpr int32_t kShaderClassID = 48;

class Shader : public NamedObject
{
    DECLARE_OBJECT_CLASS(Shader, NamedObject)
    DECLARE_OBJECT_TRANSFER(Shader)
public:
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    static bool RegisterShaderClass(const char* moduleName);

    // The parsed form's name while it has one, otherwise the kept name (then the object's name).
    const char* GetName() const override;
    void SetName(const char* name) override;
    const core::string& GetNameString() const;

    // Before the object goes: the immediate-mode pass record forgets this shader, the runtime form
    // is destroyed (the shared default form is never freed here: failed shaders keep drawing with it
    // after the error shader goes) and the parsed form freed; materials learn of it through the form
    // generation and fall back to the error shader.
    void MainThreadCleanup() override;
    // Right after a read: a shader standing on the shared default form lets go of it and is parsed
    // again at its next awake.
    void AwakeFromLoadThreaded() override;
    // Builds the runtime form when it is missing or the shader was read again (ShaderPostLoad), then
    // selects the sub-shaders.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The runtime form, built first when needed (a shader named as a fallback or use-pass).
    ShaderScript::IntShader* EnsureParsed();
    // Builds the runtime form from the parsed form and the platform blob, then lets both go. Without
    // a usable runtime form the shader takes the shared default form (the error shader's).
    void PostLoad();
    // The runtime form, or null before the first awake.
    ShaderScript::IntShader* GetCompiledForm() const { return m_RuntimeForm; }
    // Builds the form again when it was built before the graphics device existed and one exists now.
    void RebuildIfBuiltWithoutDevice();
    // The same runtime form, for callers outside the shader units.
    ShaderScript::IntShader* GetCompiledFormCopy() const { return GetCompiledForm(); }
    // False while the shader stands on the error shader's form.
    bool IsSupported() const;
    // The first shadow-caster pass over all sub-shaders, and its index; null and 0 when none.
    ShaderScript::Pass* GetShadowCasterPass(int32_t& passIndex) const
    {
        passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    int32_t GetMaximumLOD() const;
    void SetMaximumLOD(int32_t lod);

    // Null once the runtime form is built (or after a write found none).
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    // Takes ownership; null frees the held one.
    void SetParsedForm(SerializedShader* parsedForm);

    const ShaderPlatformBlob& GetPlatformBlob() const { return m_PlatformBlob; }
    ShaderPlatformBlob& GetPlatformBlob() { return m_PlatformBlob; }
    // While PostLoad builds the runtime form: the platform blob, moved where the variants left
    // pending keep it (null otherwise).
    ShaderScript::SubProgramBlobSource* GetVariantBlobSource() const { return m_VariantSource; }

    dynamic_array<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    const dynamic_array<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    std::map<core::string, PPtr<Texture>>& GetNonModifiableTextures() { return m_NonModifiableTextures; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }

private:
    template <class TransferFunction>
    void TransferBlobTable(TransferFunction& transfer);
    void SelectSubShaders();
    void ReleaseRuntimeForm();
    void ReleaseVariantSource();
    void LetGoOfDefaultForm();
    void LetGoOfOwnSharedForm();

    friend void ShaderCleanupBuiltins();
    friend void ShaderProcessPendingErrors();

    ShaderScript::IntShader* m_RuntimeForm = nullptr;
    bool m_UsesDefaultForm = false; // m_RuntimeForm is the shared default form, not owned
    ShaderScript::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    bool m_NeedsParse = false;

    core::string m_KeptName{kMemShader};
    ShaderPlatformBlob m_PlatformBlob;
    // A shader read before the graphics device exists (the managers' shaders) cannot know its
    // platform: it keeps every platform's programs, and the form it builds without a device is built
    // again, from the device's programs, on the first use once the device exists.
    std::unique_ptr<ShaderBlobTable> m_TableWithoutDevice;
    bool m_BuiltWithoutDevice = false;
    ShaderScript::SubProgramBlobSource* m_VariantSource = nullptr;
    dynamic_array<PPtr<Shader>> m_Dependencies{kMemShader};
    bool m_ShaderIsBaked = false;
    SerializedShader* m_ParsedForm = nullptr;
    std::map<core::string, PPtr<Texture>> m_NonModifiableTextures;
};

// The shared default form: the runtime form failed shaders use. SetShaderDefaultForm makes the given
// shader's form the default (the error shader, when it is loaded); null clears it.
ShaderScript::IntShader* GetShaderDefaultForm();
void SetErrorShader(Shader* errorShader);
Shader* GetCachedErrorShader();
// At shutdown: destroys the shared default form (the error shader lets go of it, or it outlived the
// error shader) and the default forms an error shader replaced, and forgets the error shader.
void ShaderCleanupBuiltins();

// The pending lists of shaders whose GPU programs failed: a demoted shader drops its runtime form for
// the default form; a rechecked one drops the sub-shaders whose passes can no longer be drawn (and is
// demoted when none is left). ShaderProcessPendingErrors works both lists off (recheck first), once
// per frame and after each camera's render. Main thread.
void ShaderQueueForDemotion(const Shader* shader);
void ShaderQueueForRecheck(const Shader* shader);
void ShaderProcessPendingErrors();

// The first pass, over all sub-shaders and their passes in order, of the shadow-caster light mode.
ShaderScript::Pass* ShaderFindShadowCasterPass(const ShaderScript::IntShader* form, int32_t& passIndex);
// The sub-shader the runtime form chose (per tier, within the maximum LOD); 0 without a shader or
// a runtime form.
int32_t ShaderGetActiveSubShaderIndex(const Shader* shader);
// The first sub-shader whose tags hold tag with value; -1 when none.
int32_t ShaderFindSubShaderWithTag(const Shader* shader, int32_t tag, int32_t value);

// The bytes of the shader's blob entry index: false (null data, zero length) without a shader or a
// platform blob, for an index not below the entry count, and for a damaged entry table (logged
// once per shader).
bool ShaderGetSubProgramBlob(const Shader* shader, uint32_t index, const uint8_t** data, uint32_t* length);
// The shader's variant blob source while its runtime form is being built; null without a shader.
ShaderScript::SubProgramBlobSource* ShaderGetVariantBlobSource(const Shader* shader);
