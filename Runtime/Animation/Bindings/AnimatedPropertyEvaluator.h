#pragma once
// Plain script fields of one managed object driven by the float curves of a clip. At creation every
// float curve whose attribute names a float, double or bool field of the object's class (a dotted
// path through embedded value fields) keeps a copy of its curve and where to write; Evaluate then
// writes each such field from its curve at a time. Curve paths, target types and scripts are not
// read: only the attribute text matters.
//
// Field paths: each name is looked up in the current class and then its base classes, stopping
// before the playable behaviour and scriptable object bases; every name but the last must be an
// embedded value field. Static fields never bind, and neither does a field that would not lie
// inside an instance of the object's class.
//
// Evaluate writes into the object without checking its class: it must be of the class the
// evaluator was created for.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;

// The field types an evaluator writes, by their managed type codes.
enum class AnimatedFieldType : int32_t
{
    Bool = 2,
    Single = 12,
    Double = 13,
};

struct FieldPathBinding
{
    AnimatedFieldType type = AnimatedFieldType::Single;
    int32_t offset = 0; // from the start of the managed object, its header included
};

class IAnimatedPropertyEvaluator
{
public:
    virtual ~IAnimatedPropertyEvaluator() = default;
    virtual void Evaluate(float time, ScriptingObjectPtr object) = 0;
};

class AnimatedPropertyEvaluator final : public IAnimatedPropertyEvaluator
{
public:
    AnimatedPropertyEvaluator();
    ~AnimatedPropertyEvaluator() override;
    AnimatedPropertyEvaluator(const AnimatedPropertyEvaluator&) = delete;
    AnimatedPropertyEvaluator& operator=(const AnimatedPropertyEvaluator&) = delete;

    // Nothing for a null object. A curve of one key gives that key's value at every time.
    void Evaluate(float time, ScriptingObjectPtr object) override;

    // Binds the path against the object's class; false (nothing kept) when it does not bind.
    bool AddCurve(const char* path, ScriptingObjectPtr object, const AnimationCurve& curve);
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        FieldPathBinding binding;
        AnimationCurve curve{kMemAnimation};
    };
    dynamic_array<Entry*> m_Entries{kMemAnimation};
};

// Null for a null clip. Curves whose attribute does not bind are left out silently.
AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(AnimationClip* clip, ScriptingObjectPtr object);
void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator* evaluator);

// The field the dotted path names on the object's class, and its type; false when a name is
// missing, a name past the first follows a field that is not a value type, or the last field is
// not a float, double or bool.
bool BindFieldPath(const char* path, ScriptingObjectPtr object, FieldPathBinding& binding);
// A bool field gets 1 when the value lies outside [-0.001, 0.001], else 0.
void WriteField(const FieldPathBinding& binding, ScriptingObjectPtr object, float value);
