#pragma once
// A recording entry-point table: while a recorder lives, every slot of the table it was given calls
// a wrapper that logs the call (its slot and, when asked, its arguments as text:
// "glClearColor(0.1, 0.2, 0.4, 1)") and then, when passing through, calls the entry the slot held
// before (a slot that held nothing answers zero). The table is restored when the recorder ends.
// For tests and benchmarks; one recorder at a time, on the thread that makes the GL calls.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct GLRecordedCall
{
    GLEntryPointId id;
    core::string text;  // empty when the recorder keeps counts only
};

class GLCallRecorder
{
public:
    enum class Mode
    {
        Record,       // log the call only
        PassThrough,  // log it, then call the previous entry
    };
    GLCallRecorder(GLEntryPoints& table, Mode mode, bool keepText = true);
    ~GLCallRecorder();
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    const dynamic_array<GLRecordedCall>& Calls() const { return m_Calls; }
    size_t Count() const { return m_Total; }
    size_t Count(GLEntryPointId id) const { return m_PerSlot[size_t(id)]; }
    // The recorded texts joined with "\n" (one call a line).
    core::string Joined() const;
    void Clear();

    // The recorder the wrappers report to (null when none lives).
    static GLCallRecorder* Active();
    void Record(GLEntryPointId id, const char* arguments);
    bool KeepsText() const { return m_KeepText; }
    bool PassesThrough() const { return m_Mode == Mode::PassThrough; }
    void* Previous(GLEntryPointId id) const { return GetGLEntryPoint(m_Previous.gl, id); }

private:
    GLEntryPoints& m_Table;
    GLEntryPointSet m_Previous;
    Mode m_Mode;
    bool m_KeepText;
    size_t m_Total = 0;
    size_t m_PerSlot[kGLEntryPointCount] = {};
    dynamic_array<GLRecordedCall> m_Calls;
};
