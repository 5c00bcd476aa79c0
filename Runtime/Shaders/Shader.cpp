#include "Runtime/Shaders/Shader.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/SerializedTransferHelpers.h"

IMPLEMENT_OBJECT_CLASS(Shader, kShaderClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(Shader)

namespace
{
SerializedShader* NewParsedForm()
{
    return NEW_WITH_LABEL(SerializedShader, kMemShader)();
}

GfxDeviceRenderer CurrentRenderer()
{
    const GfxDevice* device = RealGfxDevicePtr();
    return device != nullptr ? device->GetRenderer() : GfxDeviceRenderer::Null;
}
} // namespace

Shader::Shader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_ParsedForm(NewParsedForm())
{
}

Shader::~Shader()
{
    SetParsedForm(nullptr);
}

bool Shader::RegisterShaderClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void Shader::SetParsedForm(SerializedShader* parsedForm)
{
    if (m_ParsedForm == parsedForm)
        return;
    if (m_ParsedForm != nullptr)
        DeleteWithLabel(m_ParsedForm, kMemShader);
    m_ParsedForm = parsedForm;
}

const core::string& Shader::GetNameString() const
{
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        return m_ParsedForm->m_Name;
    return m_KeptName;
}

const char* Shader::GetName() const
{
    const core::string& name = GetNameString();
    return name.empty() ? NamedObject::GetName() : name.c_str();
}

void Shader::SetName(const char* name)
{
    m_KeptName = name != nullptr ? name : "";
    NamedObject::SetName(name);
}

template <class TransferFunction>
void Shader::TransferBlobTable(TransferFunction& transfer)
{
    ShaderBlobTable table;
    table.Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        ShaderKeepPlatformBlob(table, CurrentRenderer(), m_PlatformBlob, GetName());
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        TransferMapAsPairs(transfer, m_NonModifiableTextures, "m_NonModifiableTextures");
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsWriting())
        {
            if (m_ParsedForm == nullptr)
            {
                ErrorStringObject(GetInstanceID(),
                                  "Trying to clone shader (%s) at runtime.\nAs we unload shader source data after "
                                  "loading it, we cannot create a copy, so error shader will be used instead.",
                                  GetName());
                m_ParsedForm = NewParsedForm();
            }
        }
        if (m_ParsedForm == nullptr)
            m_ParsedForm = NewParsedForm();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        TransferBlobTable(transfer);
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Align();
        TransferMapAsPairs(transfer, m_NonModifiableTextures, "m_NonModifiableTextures");
        bool baked = m_ShaderIsBaked;
        if constexpr (TransferFunction::IsWriting())
            baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            m_ShaderIsBaked = baked;
    }
}

bool ShaderGetSubProgramBlob(const Shader* shader, uint32_t index, const uint8_t** data, uint32_t* length)
{
    if (shader == nullptr)
    {
        *data = nullptr;
        *length = 0;
        return false;
    }
    return ShaderGetSubProgramBlob(shader->GetPlatformBlob(), index, data, length, shader->GetName());
}
