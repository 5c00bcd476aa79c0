#pragma once
// ThreadedDisplayList: a recorded command stream that can be run again and again: the bytes a device
// client recorded between BeginRecording and EndRecording, ending with the end-of-stream command.
// The worker runs them through a read-only stream over the bytes (on the render thread when the
// client is threaded, on the calling thread otherwise).
//
// Patches: the shader property values the recording carried are placeholders. Each patch says where
// its bytes lie in the recorded commands, which property (or built-in) they come from and how many
// elements they hold. A call carries the values current at the call as five blocks in kind order
// (floats, vectors, matrices, textures, buffers), each patch taking its placeholder's bytes; the
// worker copies them over the placeholders just before the run, so calls patch and run in stream
// order.
//
// Ownership: reference counted. The creator holds one reference; each queued call adds one that
// the worker drops after the run, so a list released while a call is queued lives until that call
// has run. AddRef and Release may come from any thread; only the thread that runs the list writes
// its bytes after creation.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"

class ShaderPropertySheet;
struct BuiltinShaderParamValues;

// Patch kinds, in the order of a call's value blocks.
enum class GfxPatchKind : uint8_t
{
    Float,
    Vector,
    Matrix,
    Texture,
    Buffer,
};
inline constexpr int kGfxPatchKindCount = 5;
// Bytes per element of a kind's placeholder: a texture is its ID and dimension, a buffer its
// 8-byte handle.
inline constexpr size_t kGfxPatchElementBytes[kGfxPatchKindCount] = {4, 16, 64, 8, 8};

class ThreadedDisplayList
{
public:
    // Copies size bytes of recorded commands and the patches recorded with them (null: none); one
    // reference held by the caller. The values the placeholders hold now are kept as the list's
    // recorded values. Patches that do not lie inside the bytes are dropped with an error.
    static ThreadedDisplayList* Create(const void* bytes, size_t size,
                                       const ParameterPatchRecorder* patches = nullptr);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the list.
    void Release();
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Bytes of one call's value blocks.
    size_t GetPatchBytes() const { return m_PatchBytes; }
    size_t GetPatchCount(GfxPatchKind kind) const;
    // The value blocks for a call, into out (GetPatchBytes bytes). With a sheet: each ordinary
    // property looked up by name and kind, min(found, placeholder) elements copied and the rest
    // defaulted (0, zero vector, identity matrix, empty texture, null buffer); built-in vectors and
    // matrices copied from builtins. Without a sheet: the values recorded.
    void FillPatchValues(const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins,
                         uint8_t* out) const;
    // Copies value blocks over the placeholders. False, nothing copied, when size is not
    // GetPatchBytes. Only the thread that runs the list.
    bool ApplyPatchValues(const void* blocks, size_t size);

    // The last display-list state value the recording set, which a call leaves on the client.
    void SetStateValue(int32_t value)
    {
        m_HasStateValue = true;
        m_StateValue = value;
    }
    bool HasStateValue() const { return m_HasStateValue; }
    int32_t GetStateValue() const { return m_StateValue; }
    // The stage activity the recording's last program binding left (one byte per GfxProgramStage),
    // with the program that supplied each active stage (compared, never used).
    void SetProgramFlags(const uint8_t (&flags)[kGfxProgramStageSlots],
                         const GpuProgram* const (&programs)[kGfxProgramStageSlots])
    {
        m_HasProgramFlags = true;
        std::memcpy(m_ProgramFlags, flags, sizeof(m_ProgramFlags));
        std::memcpy(m_StagePrograms, programs, sizeof(m_StagePrograms));
    }
    bool HasProgramFlags() const { return m_HasProgramFlags; }
    const uint8_t* GetProgramFlags() const { return m_ProgramFlags; }
    const GpuProgram* const* GetStagePrograms() const { return m_StagePrograms; }
    // The stencil state object the recording set last (null after a recorded InvalidateState), which
    // a call leaves current on the client. Opaque here: the recording client's own state object.
    void SetStencilState(const void* state)
    {
        m_HasStencilState = true;
        m_StencilState = state;
    }
    bool HasStencilState() const { return m_HasStencilState; }
    const void* GetStencilState() const { return m_StencilState; }

private:
    struct Patch
    {
        uint32_t bufferOffset = 0;
        int32_t nameId = -1;
        uint16_t arraySize = 1;
        bool builtin = false;
    };

    ThreadedDisplayList() = default;
    ~ThreadedDisplayList();
    void AddPatch(GfxPatchKind kind, uint32_t bufferOffset, int32_t nameId, int arraySize);
    size_t PatchBytes(GfxPatchKind kind, const Patch& patch) const
    {
        return kGfxPatchElementBytes[int(kind)] * patch.arraySize;
    }

    std::atomic<int> m_RefCount{1};
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    dynamic_array<Patch> m_Patches[kGfxPatchKindCount] = {
        dynamic_array<Patch>(kMemGfxThread), dynamic_array<Patch>(kMemGfxThread),
        dynamic_array<Patch>(kMemGfxThread), dynamic_array<Patch>(kMemGfxThread),
        dynamic_array<Patch>(kMemGfxThread)};
    size_t m_PatchBytes = 0;
    dynamic_array<uint8_t> m_RecordedValues{kMemGfxThread};
    bool m_HasStateValue = false;
    int32_t m_StateValue = 0;
    bool m_HasProgramFlags = false;
    uint8_t m_ProgramFlags[kGfxProgramStageSlots] = {};
    const GpuProgram* m_StagePrograms[kGfxProgramStageSlots] = {};
    bool m_HasStencilState = false;
    const void* m_StencilState = nullptr;
};
