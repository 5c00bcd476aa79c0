#pragma once
// The binding constant of a set of clips played together without an animator's own bindings: one value
// for every value any clip animates (the clips' merged bindings), zero defaults (identity rotations,
// unit scales), and each clip's curves bound onto those values. Tools, tests and the animator evaluate
// playable graphs against it; an object-reference curve becomes an int value holding the instance ID
// of the object its clip's key names (through each clip's own reference table; 0 for a key past it).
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
    // What a property binding needs besides the path and attribute (transform kinds leave them).
    int32_t m_TypeID = -1;          // persistent class ID of the bound component
    int32_t m_Script = 0;           // instance ID of the script of a script field, 0 for none
    uint8_t m_CustomType = 0;       // the special binding kind
    bool m_ObjectReference = false; // an int value holding an object reference's instance ID
    bool m_Discrete = false;        // an int value of an enumeration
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
    dynamic_array<int32_t> m_References; // every clip's object-reference instance IDs, back to back
    dynamic_array<AnimationSetBindingValue> m_Info;
    AnimatorBindingConstant m_Constant;
};
