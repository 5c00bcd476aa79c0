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
// Ownership: the shader owns its parsed form and platform blob until its runtime form is built.
// Threads: the reads run where the persistent manager loads objects; everything else on the main
// thread.

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderPlatformBlob.h"
#include "Runtime/Utilities/CoreString.h"

struct SerializedShader;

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

    // Null once the runtime form is built (or after a write found none).
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    // Takes ownership; null frees the held one.
    void SetParsedForm(SerializedShader* parsedForm);

    const ShaderPlatformBlob& GetPlatformBlob() const { return m_PlatformBlob; }
    ShaderPlatformBlob& GetPlatformBlob() { return m_PlatformBlob; }

    dynamic_array<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    const dynamic_array<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    std::map<core::string, PPtr<Texture>>& GetNonModifiableTextures() { return m_NonModifiableTextures; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }

private:
    template <class TransferFunction>
    void TransferBlobTable(TransferFunction& transfer);

    core::string m_KeptName{kMemShader};
    ShaderPlatformBlob m_PlatformBlob;
    dynamic_array<PPtr<Shader>> m_Dependencies{kMemShader};
    bool m_ShaderIsBaked = false;
    SerializedShader* m_ParsedForm = nullptr;
    std::map<core::string, PPtr<Texture>> m_NonModifiableTextures;
};

// The bytes of the shader's blob entry index: false (null data, zero length) without a shader or a
// platform blob, for an index not below the entry count, and for a damaged entry table (logged
// once per shader).
bool ShaderGetSubProgramBlob(const Shader* shader, uint32_t index, const uint8_t** data, uint32_t* length);
