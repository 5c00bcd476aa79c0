#include "Runtime/Scripting/CGProgram.h"

IMPLEMENT_OBJECT_CLASS(CGProgram, kCGProgramClassID, "", kObjectClassNone)

CGProgram::CGProgram(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode), m_CGProgram(kMemString)
{
}

bool CGProgram::RegisterCGProgramClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}
