/*
 * Turns dotted field names into byte offsets inside a managed object and later stores curve values
 * at those offsets. Names are resolved once, when a curve is added; evaluation then walks the kept
 * entries and does no lookup. This makes the bounds and type checks in BindFieldPath the only
 * ones, since WriteField trusts the binding it is handed. The evaluator owns its entries and
 * copies of their curves, so it does not refer back to the clip.
 */
#include "Runtime/Animation/Bindings/AnimatedPropertyEvaluator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ClassRecord.h"

namespace
{
constexpr float kBoolThreshold = 0.001f;

// Zero stands for a value outside the enum. BindFieldPath asks only after IsAnimatedFieldType has
// accepted the kind, so it gets 1, 4 or 8.
int32_t FieldSize(AnimatedFieldType type)
{
    switch (type)
    {
        case AnimatedFieldType::Bool:
            return 1;
        case AnimatedFieldType::Single:
            return 4;
        case AnimatedFieldType::Double:
            return 8;
    }
    return 0;
}

bool IsAnimatedFieldType(uint8_t kind)
{
    return kind == static_cast<uint8_t>(AnimatedFieldType::Bool) ||
           kind == static_cast<uint8_t>(AnimatedFieldType::Single) ||
           kind == static_cast<uint8_t>(AnimatedFieldType::Double);
}

// The instance field of that name on the class or a base below the playable behaviour and
// scriptable object classes (own class first).
ScriptingFieldPtr FindAnimatableField(ScriptingClassPtr klass, const char* name, size_t length)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        // Tested before the fields are listed, so neither these two classes nor their bases
        // contribute a field.
        if (current == core.playableBehaviour || current == core.scriptableObject)
            break;
        fields.clear();
        ScriptingClassGetFields(current, fields);
        for (ScriptingFieldPtr field : fields)
        {
            // The name points into the dotted path and is not terminated at its end, hence the
            // length test: for "a.b" the first name is "a" with length 1.
            const char* fieldName = ScriptingFieldGetName(field);
            if (fieldName == nullptr || std::strlen(fieldName) != length ||
                std::strncmp(fieldName, name, length) != 0)
                continue;
            // Skipping rather than failing lets an instance field of the same name, here or in a
            // base, still be found.
            if ((ScriptingFieldGetFlags(field) & scripting::kFieldStatic) != 0)
                continue;
            return field;
        }
    }
    return nullptr;
}
} // namespace

bool BindFieldPath(const char* path, ScriptingObjectPtr object, FieldPathBinding& binding)
{
    if (path == nullptr || object == nullptr)
        return false;
    ScriptingClassPtr objectClass = ScriptingObjectGetClass(object);
    ScriptingClassPtr current = objectClass;
    int64_t offset = 0;
    bool embedded = false;
    const char* name = path;
    for (;;)
    {
        const char* dot = std::strchr(name, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
        ScriptingFieldPtr field = FindAnimatableField(current, name, length);
        if (field == nullptr)
            return false;
        // Suppose boxed values carry a 16-byte header: a struct field at 24 whose member reports
        // 20 puts that member at 24 + (20 - 16) = 28.
        const int32_t fieldOffset = ManagedFieldOffset(field);
        if (fieldOffset < 0)
            return false;
        // A value type's field offsets count the header its boxed form has; embedded, there is none.
        offset += fieldOffset - (embedded ? static_cast<int64_t>(kScriptingBoxedDataOffset) : 0);
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        if (dot == nullptr)
        {
            const uint8_t kind = ScriptingTypeGetKind(type);
            if (!IsAnimatedFieldType(kind))
                return false;
            const auto fieldType = static_cast<AnimatedFieldType>(kind);
            // The end may equal the instance size: in a 32-byte instance a float at 28 fits, while
            // a double at 28 would end at 36 and is refused. The binding is filled in only after
            // this test, so a failed call leaves it untouched.
            if (offset < static_cast<int64_t>(kScriptingFirstFieldOffset) ||
                offset + FieldSize(fieldType) > ScriptingClassInstanceSize(objectClass))
                return false;
            binding.type = fieldType;
            binding.offset = static_cast<int32_t>(offset);
            return true;
        }
        // Only value types are stored inline. A reference field's data lies in another object,
        // which one offset from this object's start cannot reach.
        ScriptingClassPtr fieldClass = ScriptingClassFromType(type);
        if (fieldClass == nullptr || !ScriptingClassIsValueType(fieldClass))
            return false;
        current = fieldClass;
        embedded = true;
        name = dot + 1;
    }
}

void WriteField(const FieldPathBinding& binding, ScriptingObjectPtr object, float value)
{
    unsigned char* address = reinterpret_cast<unsigned char*>(object) + binding.offset;
    switch (binding.type)
    {
        case AnimatedFieldType::Single:
            std::memcpy(address, &value, sizeof(value));
            break;
        case AnimatedFieldType::Double:
        {
            const double wide = value;
            std::memcpy(address, &wide, sizeof(wide));
            break;
        }
        // Both comparisons are strict, so exactly 0.001 stores 0 while -0.5 stores 1. A NaN fails
        // both and stores 0.
        case AnimatedFieldType::Bool:
            *address = (value < -kBoolThreshold || value > kBoolThreshold) ? 1 : 0;
            break;
    }
}

AnimatedPropertyEvaluator::AnimatedPropertyEvaluator() = default;

AnimatedPropertyEvaluator::~AnimatedPropertyEvaluator()
{
    for (Entry* entry : m_Entries)
        DeleteWithLabel(entry, kMemAnimation);
}

bool AnimatedPropertyEvaluator::AddCurve(const char* path, ScriptingObjectPtr object,
                                         const AnimationCurve& curve)
{
    FieldPathBinding binding;
    if (!BindFieldPath(path, object, binding))
        return false;
    // Allocated only after the path has bound, so a refused curve leaves no entry to free.
    Entry* entry = NEW_WITH_LABEL(Entry, kMemAnimation)();
    entry->binding = binding;
    entry->curve = curve;
    m_Entries.push_back(entry);
    return true;
}

void AnimatedPropertyEvaluator::Evaluate(float time, ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    for (Entry* entry : m_Entries)
    {
        AnimationCurve& curve = entry->curve;
        const float value =
            curve.GetKeyCount() == 1 ? curve.m_Curve[0].value : AnimationCurveEvaluate(curve, time);
        WriteField(entry->binding, object, value);
    }
}

AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(AnimationClip* clip, ScriptingObjectPtr object)
{
    if (clip == nullptr)
        return nullptr;
    auto* evaluator = NEW_WITH_LABEL(AnimatedPropertyEvaluator, kMemAnimation)();
    // The result of AddCurve is ignored on purpose of leaving unbound curves out: a clip with no
    // matching attribute, or a null object, still yields an evaluator, with zero entries.
    for (const FloatCurve& record : clip->GetFloatCurves())
        evaluator->AddCurve(record.attribute.c_str(), object, record.curve);
    return evaluator;
}

void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator* evaluator)
{
    // Deletes through the interface's virtual destructor, under the same label the evaluator was
    // created with.
    DeleteWithLabel(evaluator, kMemAnimation);
}
