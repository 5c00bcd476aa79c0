// Internal calls of RazezAraruz.MaterialPropertyBlock: a block is a property sheet of its own (memory
// label 53, the renderers), kept in the managed holder's first field; CreateImpl makes it with
// one reference and DestroyImpl drops that reference. Every member checks the holder first (owner
// form: a disposed block raises ArgumentNullException for "_durez_self").

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheetBuffers.h"

namespace
{
ShaderPropertySheet& BlockSelf(ScriptingObjectPtr self)
{
    return *OwnerReceiverOrThrow<ShaderPropertySheet>(self);
}

void* MaterialPropertyBlock_CreateImpl()
{
    return ShaderPropertySheet::Create(kMemRenderer);
}
void MaterialPropertyBlock_DestroyImpl(void* block)
{
    if (block != nullptr)
        static_cast<ShaderPropertySheet*>(block)->Release();
}
void MaterialPropertyBlock_Clear(ScriptingObjectPtr self, bool keepMemory)
{
    BlockSelf(self).Clear(keepMemory);
}
void MaterialPropertyBlock_SetFloatImpl(ScriptingObjectPtr self, int32_t name, float value)
{
    BlockSelf(self).SetFloat(name, value, kShaderPropertyNoFlags);
}
void MaterialPropertyBlock_SetVectorImpl_Injected(ScriptingObjectPtr self, int32_t name,
                                                  const Vector4f* value)
{
    ShaderPropertySheet& sheet = BlockSelf(self);
    const float v[4] = {value->x, value->y, value->z, value->w};
    sheet.SetVector(name, v, kShaderPropertyNoFlags);
}
void MaterialPropertyBlock_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t name,
                                                 const ColorRGBAf* value)
{
    ShaderPropertySheet& sheet = BlockSelf(self);
    const float v[4] = {value->r, value->g, value->b, value->a};
    sheet.SetVector(name, v, kShaderPropertyGammaColor);
}
void MaterialPropertyBlock_SetMatrixImpl_Injected(ScriptingObjectPtr self, int32_t name,
                                                  const Matrix4x4f* value)
{
    BlockSelf(self).SetMatrix(name, value->m_Data, kShaderPropertyNoFlags);
}
// The buffer's native block stands for its graphics handle; no buffer stores 0.
void MaterialPropertyBlock_SetBufferImpl(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr buffer)
{
    ShaderPropertySheetSetBufferObject(BlockSelf(self), name, OwnedPtrOfManagedObject(buffer));
}
// The texture is required: null, or a wrapper whose texture is gone, raises ArgumentNullException
// for "value" and leaves the sheet as it was.
void MaterialPropertyBlock_SetTextureImpl(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr texture)
{
    ShaderPropertySheet& sheet = BlockSelf(self);
    const Texture* value = ObjectArgumentOfClass<Texture>(texture);
    if (value == nullptr)
        ThrowManagedException(NewArgumentNullException("value"));
    sheet.SetTextureObject(name, value);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES MaterialPropertyBlock
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterialPropertyBlock.members.inc"
