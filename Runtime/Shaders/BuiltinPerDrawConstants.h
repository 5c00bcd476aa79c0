#pragma once
// The built-in per-draw constant layout check: for each compiled shader program the shader system
// asks whether the constant buffer carrying the renderer's built-in per-draw values can be filled in
// fixed blocks. The nine blocks below list the built-in constants with their row counts; a buffer is
// accepted when every built-in constant is an unarrayed constant of an accepted kind with the
// expected rows at a 16-byte-aligned offset, the constants of one block keep their relative spacing
// and no two claim one row differently. The answer is the mask of blocks present and each block's
// starting byte offset.
//
// A plain state per check, owned by the caller; no shared state, any thread.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kBuiltinPerDrawBlockCount = 9;
inline constexpr int32_t kBuiltinPerDrawRowCount = 64; // rows of 16 bytes: buffers up to 1024 bytes
inline constexpr int32_t kBuiltinPerDrawRowSize = 16;

enum class BuiltinPerDrawError : int32_t
{
    kNone = 0,
    kWrongKindOrRows = 1,
    kDeclaredAsArray = 2,
    kMisalignedOffset = 3,
    kPastBufferEnd = 4,
    kConflictingRow = 5,
    kConflictingBufferSize = 6,
    kFoundInOtherBuffer = 7, // set by the caller
};

// The two constant kinds the check accepts (of the shader system's numbering).
inline constexpr uint8_t kBuiltinPerDrawAcceptedKindA = 3;
inline constexpr uint8_t kBuiltinPerDrawAcceptedKindB = 4;

struct BuiltinPerDrawConstant
{
    const char* name = nullptr;
    int32_t offset = 0;    // bytes from the buffer start
    int32_t arraySize = 0; // 0: not an array
    uint8_t rowCount = 0;
    uint8_t kind = 0;
};

struct BuiltinPerDrawRow
{
    int32_t block = 0;
    int32_t constantIndex = -1; // -1: the row is free
    int32_t offsetInBlock = -1;
};

struct BuiltinPerDrawLayout
{
    uint32_t blockMask = 0;
    BuiltinPerDrawError error = BuiltinPerDrawError::kNone;
    int32_t bufferSize = 0; // 0: not yet set
    BuiltinPerDrawRow rows[kBuiltinPerDrawRowCount];
};

struct BuiltinPerDrawFinishResult
{
    bool consistent = false;
    int32_t position = 0; // 1024 on success, else the byte position of the failing row
};

// True when the name equals a built-in per-draw name, ignoring ASCII case (null: false).
bool IsBuiltinPerDrawConstantName(const char* name);
void BuiltinPerDrawLayoutReset(BuiltinPerDrawLayout& layout);
// The first call stores the size; another size later sets kConflictingBufferSize.
void BuiltinPerDrawLayoutSetBufferSize(BuiltinPerDrawLayout& layout, int32_t size);
void BuiltinPerDrawLayoutAddConstant(BuiltinPerDrawLayout& layout, const BuiltinPerDrawConstant& constant);
// Fills the nine block starts (-1 for absent blocks).
BuiltinPerDrawFinishResult BuiltinPerDrawLayoutFinish(const BuiltinPerDrawLayout& layout,
                                                      int32_t (&blockStarts)[kBuiltinPerDrawBlockCount]);
