#pragma once
// The binding constant of a set of clips played together without an animator's own bindings: one value
// for every value any clip animates (the clips' merged bindings), zero defaults (identity rotations,
// unit scales), and each clip's curves bound onto those values. Tools and tests evaluate playable graphs
// against it; object references become int values holding the clip's object index.
//
// Ownership: the record owns everything it hands out; the clips must outlive it. Threads: made and read
// by one thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Director/AnimationPlayable.h"

struct AnimationSetBindings;

// What one merged value is, for reports.
struct AnimationSetBindingValue
{
    uint32_t m_Path = 0;      // path hash
    uint32_t m_Attribute = 0; // attribute hash, 0 for the transform kinds
    uint32_t m_Type = 0;      // value type code (1 float, 3 int, 6 position, 7 rotation, 8 scale)
    uint32_t m_Index = 0;     // among the values of its type
};

class AnimationSetBindingConstant
{
public:
    AnimationSetBindingConstant();
    ~AnimationSetBindingConstant();
    AnimationSetBindingConstant(const AnimationSetBindingConstant&) = delete;
    AnimationSetBindingConstant& operator=(const AnimationSetBindingConstant&) = delete;

    // False (logged) when memory runs out or a clip's values lie past what a binding can index; the
    // record is then empty.
    bool Build(AnimationClip* const* clips, size_t count);

    const AnimatorBindingConstant& Get() const { return m_Constant; }
    size_t GetValueCount() const { return m_Info.size(); }
    const AnimationSetBindingValue& GetValue(size_t index) const { return m_Info[index]; }

private:
    void Release();

    vovoraz::memory::HeapAllocator m_Allocator;
    AnimationSetBindings* m_Set = nullptr;
    vovoraz::ValueArrayConstant* m_Values = nullptr;
    vovoraz::ValueArray* m_Defaults = nullptr;
    dynamic_array<AnimatorClipEntry> m_Entries;
    dynamic_array<int16_t> m_Curves; // every clip's binding arrays, back to back
    dynamic_array<AnimationSetBindingValue> m_Info;
    AnimatorBindingConstant m_Constant;
};
