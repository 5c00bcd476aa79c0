#pragma once
// CGProgram: a shader program's source kept as an asset. It is a TextAsset with one engine string of
// its own (the program text, not stored) and no stored fields beyond TextAsset's, so it reads and
// writes exactly a TextAsset's form. It sits beside TextAsset because its base does; the shader code
// above reaches it only through this header.
//
// Threads: like every object.

#include <cstdint>

#include "Runtime/Scripting/TextAsset.h"

inline constexpr int32_t kCGProgramClassID = 109;

class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset)
public:
    CGProgram(MemLabelId label, ObjectCreationMode mode);
    ~CGProgram() override = default;

    static bool RegisterCGProgramClass(const char* moduleName = "Core");

    virtual const core::string& GetCGProgram() const { return m_CGProgram; }
    void SetCGProgram(const core::string& text) { m_CGProgram = text; }

private:
    core::string m_CGProgram;
};
