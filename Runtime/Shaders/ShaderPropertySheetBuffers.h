#pragma once
// Buffer values of a property sheet set from a buffer object: the sheet keeps the object's native
// block as the buffer's graphics handle.
#include <cstdint>

#include "Runtime/Shaders/ShaderPropertySheet.h"

// Stores under nameId the graphics handle of buffer (the address of its native block), or 0 when
// no buffer is given, with no flags.
inline void ShaderPropertySheetSetBufferObject(ShaderPropertySheet& sheet, int32_t nameId, const void* buffer)
{
    sheet.SetBuffer(nameId, reinterpret_cast<intptr_t>(buffer), kShaderPropertyNoFlags);
}
