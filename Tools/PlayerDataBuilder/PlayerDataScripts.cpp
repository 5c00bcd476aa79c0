/*
 * Turns a description of game data into managed script state: it picks the assemblies the
 * description needs, finds script classes in them, attaches scripts to behaviours and writes
 * described values into the instances' serialized fields. AssembliesForDescription gives the list,
 * PrepareScriptingManager loads a manager's assemblies, FindScriptClass searches its images, and
 * then InitScriptAsset, AttachScript and SetScriptFields run for a script in that order, since
 * fields can be set only on an instance that exists. SetScriptFields builds the class's
 * serialization commands, matches names against them and hands each value to ValueSetter, which
 * recurses through arrays, lists and nested classes. Failures return false or null with a message
 * in the caller's error string that starts with the path of the bad value. The registry of
 * per-class field checks is the one piece of state kept between calls.
 */
#include "Tools/PlayerDataBuilder/PlayerDataScripts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Managed/RazezAraruz.VideoModule/VideoModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/RazezAraruz.XRModule/XRModule.h"
#include "Managed/Samples/Samples.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Modules/Director/PlayableDirector.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/ManagedArrayAccess.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tools/PlayerDataBuilder/PlayerDataComponents.h"

namespace
{
// The field types a description can give a value for.
enum class FieldShape
{
    // ShapeOf answers this for a class outside its table. SetScalar refuses it, and SetArrayOrList
    // refuses elements of it unless they are nested classes, engine objects, curves or enums,
    // which have setters of their own.
    kUnsupported,
    kBoolean,
    kByte,
    kInt32,
    kUInt32,
    kInt64,
    kSingle,
    kDouble,
    kString,
    kVector2,
    kVector3,
    kVector4,
    kQuaternion,
    kColor,
    kRect, // x, y, width, height
};

// Matches by class identity, not by name or inheritance. An enum is therefore not taken for its
// underlying integer: SetValue asks for enums before it comes here. To support a new plain type,
// add it to FieldShape and to this table, and give it a case in SetScalar or SetNumber.
FieldShape ShapeOf(ScriptingClassPtr klass)
{
    using namespace RazezAraruz;
    // The table is local and not static, so the classes are asked of the runtime at each call and
    // no class pointer is kept from one call to the next.
    const std::pair<ScriptingClassPtr, FieldShape> kShapes[] = {
        {scripting::BooleanClass(), FieldShape::kBoolean},
        {scripting::ByteClass(), FieldShape::kByte},
        {scripting::Int32Class(), FieldShape::kInt32},
        {scripting::UInt32Class(), FieldShape::kUInt32},
        {scripting::Int64Class(), FieldShape::kInt64},
        {scripting::SingleClass(), FieldShape::kSingle},
        {scripting::DoubleClass(), FieldShape::kDouble},
        {scripting::StringClass(), FieldShape::kString},
        {scripting::ManagedClassOf<Vector2>::Get(), FieldShape::kVector2},
        {scripting::ManagedClassOf<Vector3>::Get(), FieldShape::kVector3},
        {scripting::ManagedClassOf<Vector4>::Get(), FieldShape::kVector4},
        {scripting::ManagedClassOf<Quaternion>::Get(), FieldShape::kQuaternion},
        {scripting::ManagedClassOf<Color>::Get(), FieldShape::kColor},
        {scripting::ManagedClassOf<Rect>::Get(), FieldShape::kRect},
    };
    for (const auto& [shapeClass, shape] : kShapes)
    {
        if (klass == shapeClass)
            return shape;
    }
    return FieldShape::kUnsupported;
}

// The number of floats in a value of the shape, which is both the length the described array must
// have and the size of the copy in SetScalar. Shapes that are not made of floats give 0.
size_t VectorLength(FieldShape shape)
{
    switch (shape)
    {
        case FieldShape::kVector2:
            return 2;
        case FieldShape::kVector3:
            return 3;
        case FieldShape::kVector4:
        case FieldShape::kQuaternion:
        case FieldShape::kColor:
        case FieldShape::kRect:
            return 4;
        default:
            return 0;
    }
}

const char* KindName(const DescribedValue& value)
{
    return DescribedKindName(value);
}

// One field of the description being set: where it is and what it is, for the messages.
struct FieldTarget
{
    std::string where;   // "scene.objects[4].scripts[0].fields.speed"
    std::string subject; // "the field \"speed\" (System.Single) of Samples.LapRunner on \"Runner\""
    // The caller's string. Targets made for members and elements refer to the same one, so a
    // failure deep in a nested value reaches the caller without being passed up level by level.
    std::string& error;

    // Returns false so that a setter can refuse and leave in one statement. The text given
    // completes a sentence whose subject is already there: "takes a number, not ..." follows "the
    // field \"speed\" (System.Single) of ...". Keep new messages in that form.
    bool Fail(const std::string& what)
    {
        error = where + ": " + subject + " " + what;
        return false;
    }
};

// Checks the range before writing, then stores exactly as many bytes as the shape has. The address
// must be storage of that very type, because a wider write would spill into the next field or
// array element. Nothing is clamped or rounded to a whole number: 300 for a byte and 2.5 for an
// Int32 are refused, and the old value stays.
bool SetNumber(FieldTarget& target, FieldShape shape, const DescribedValue& value, void* address)
{
    if (value.kind != DescribedValue::Kind::kNumber)
        return target.Fail(std::string("takes a number, not ") + KindName(value));
    switch (shape)
    {
        case FieldShape::kInt32:
            if (!value.integral || value.integer < INT32_MIN || value.integer > INT32_MAX)
                return target.Fail("takes a whole number from -2147483648 to 2147483647");
            *static_cast<int32_t*>(address) = static_cast<int32_t>(value.integer);
            return true;
        case FieldShape::kByte:
            if (!value.integral || value.integer < 0 || value.integer > UINT8_MAX)
                return target.Fail("takes a whole number from 0 to 255");
            *static_cast<uint8_t*>(address) = static_cast<uint8_t>(value.integer);
            return true;
        case FieldShape::kUInt32:
            if (!value.integral || value.integer < 0 || value.integer > UINT32_MAX)
                return target.Fail("takes a whole number from 0 to 4294967295");
            *static_cast<uint32_t*>(address) = static_cast<uint32_t>(value.integer);
            return true;
        case FieldShape::kInt64:
            // Being whole is the only condition here, as the field is as wide as the widest
            // integer a description gives.
            if (!value.integral)
                return target.Fail("takes a whole number of 64 bits");
            *static_cast<int64_t*>(address) = value.integer;
            return true;
        case FieldShape::kSingle:
            // The test comes before the cast because converting a double outside the float range
            // is undefined. 1e39 is refused, as FLT_MAX is about 3.4e38; a value such as 0.1
            // passes and is rounded to the nearest float.
            if (std::fabs(value.number) > FLT_MAX)
                return target.Fail("takes a number within the range of a float");
            *static_cast<float*>(address) = static_cast<float>(value.number);
            return true;
        case FieldShape::kDouble:
            *static_cast<double*>(address) = value.number;
            return true;
        default:
            return target.Fail("cannot be given in a description");
    }
}

// A single value of the shape at the address (a field, or an array element).
bool SetScalar(FieldTarget& target, FieldShape shape, const DescribedValue& value, void* address)
{
    switch (shape)
    {
        case FieldShape::kUnsupported:
            return target.Fail("has a type a description cannot give");
        case FieldShape::kBoolean:
            // Numbers are not accepted in place of booleans, so 1 is refused where true is meant.
            // The value is stored as one byte, 0 or 1.
            if (value.kind != DescribedValue::Kind::kBoolean)
                return target.Fail(std::string("takes a boolean, not ") + KindName(value));
            *static_cast<uint8_t*>(address) = value.boolean ? 1 : 0;
            return true;
        case FieldShape::kString:
        {
            scripting::String* text = nullptr;
            if (value.kind == DescribedValue::Kind::kString)
                text = scripting::StringNewWithLength(value.text.data(), value.text.size());
            else if (value.kind != DescribedValue::Kind::kNull)
                return target.Fail(std::string("takes a string or null, not ") + KindName(value));
            // A null pointer has two meanings here. For a described null it is the value to store;
            // for a described string it means that making the managed string failed. The kind
            // tells them apart, so a failed string is reported and not stored as null.
            if (value.kind == DescribedValue::Kind::kString && text == nullptr)
                return target.Fail("could not hold the string (not valid UTF-8, or out of memory)");
            *static_cast<scripting::String**>(address) = text;
            return true;
        }
        case FieldShape::kVector2:
        case FieldShape::kVector3:
        case FieldShape::kVector4:
        case FieldShape::kQuaternion:
        case FieldShape::kColor:
        case FieldShape::kRect:
        {
            const size_t length = VectorLength(shape);
            // The length must match exactly: three numbers for a Color are refused, and no alpha
            // is filled in. The message names the element count for an array of the wrong length
            // and the kind for anything else.
            if (value.kind != DescribedValue::Kind::kArray || value.elements.size() != length)
                return target.Fail("takes an array of " + std::to_string(length) + " numbers, not " +
                                   (value.kind == DescribedValue::Kind::kArray
                                        ? "one of " + std::to_string(value.elements.size()) + " elements"
                                        : std::string(KindName(value))));
            // The components are collected here first and copied together at the end, so a bad
            // third element leaves the field as it was and not half changed.
            float components[4] = {};
            for (size_t i = 0; i < length; ++i)
            {
                const DescribedValue& element = value.elements[i];
                if (element.kind != DescribedValue::Kind::kNumber || std::fabs(element.number) > FLT_MAX)
                    return target.Fail("takes numbers within the range of a float; element " +
                                       std::to_string(i) + " is " + KindName(element));
                components[i] = static_cast<float>(element.number);
            }
            // Copies only the floats the type has, in the order given: 2 * 4 = 8 bytes for a
            // Vector2 and 4 * 4 = 16 for a Rect. Copying the whole buffer for a Vector2 would
            // overwrite what follows it.
            std::memcpy(address, components, length * sizeof(float));
            return true;
        }
        default:
            return SetNumber(target, shape, value, address);
    }
}

// A null or empty namespace gives the bare name, without a leading dot. The result has the form
// SplitClassName takes apart, and it is also the key under which SetScriptFields looks up a field
// check.
std::string ClassFullName(ScriptingClassPtr klass)
{
    const char* nameSpace = scripting::ClassGetNamespace(klass);
    const std::string name = scripting::ClassGetName(klass);
    return nameSpace != nullptr && nameSpace[0] != '\0' ? std::string(nameSpace) + "." + name : name;
}

// The commands of one class level: siblings step over their children.
struct CommandSpan
{
    const SerializationCommand* begin = nullptr;
    const SerializationCommand* end = nullptr;
};

// A serialized field: its description and the commands of its nested class or array elements.
struct SerializedField
{
    // Points into the command list the span came from and owns nothing, so that list must stay
    // alive and unchanged while the field is in use.
    const SerializationFieldDesc* body;
    CommandSpan children;
};

// Lists the fields of one level only. The commands are a flattened tree in which a command is
// followed by its childCommandCount descendants. With five commands where the first has 2
// children, the children are at 1 and 2 and the next sibling is at 0 + 1 + 2 = 3. The children's
// span is kept with the field, and SetNested calls this again on it.
std::vector<SerializedField> FieldsIn(CommandSpan span)
{
    std::vector<SerializedField> fields;
    for (const SerializationCommand* command = span.begin; command < span.end;
         command += 1 + command->body.childCommandCount)
    {
        const SerializationFieldDesc& body = command->body;
        // The commands left after this one. The child count is clamped to it so that the
        // children's span cannot reach past the end of the list.
        const size_t left = size_t(span.end - command - 1);
        const SerializationCommand* childrenEnd =
            command + 1 + std::min<size_t>(body.childCommandCount, left);
        // A command without a field or a name cannot be matched to a described name, so it is left
        // out. The loop still steps over its children, which keeps the position right for the
        // sibling after it.
        if (body.field != nullptr && body.fieldName != nullptr)
            fields.push_back({&body, {command + 1, childrenEnd}});
        // Stops before the loop's step would move the pointer beyond the end of the span. A count
        // equal to what is left is fine, as the step then lands exactly on the end.
        if (body.childCommandCount > left)
            break;
    }
    return fields;
}

// Gives the names quoted and separated by commas, such as "speed", "laps", or the word none, for
// messages that tell the user what could have been written.
std::string FieldNamesOf(const std::vector<SerializedField>& fields)
{
    std::string known;
    for (const SerializedField& field : fields)
        known += (known.empty() ? "\"" : ", \"") + std::string(field.body->fieldName) + "\"";
    return known.empty() ? "none" : known;
}

// The declared type of a value being set: its class, and for nested classes (and class-array
// elements) the commands of its fields.
struct ValueType
{
    ScriptingClassPtr klass;
    CommandSpan children;
    bool nested; // a nested serializable class or structure, set member by member
};

// A number for a field with an inspector range (FieldRangeAttribute) must lie within it: values
// outside are refused, naming the range.
bool WithinInspectorRange(FieldTarget& target, const SerializationFieldDesc& body,
                          const DescribedValue& value)
{
    // True here means only that the range has nothing to say. A value of the wrong kind passes on
    // to the setter, whose message names the kind that was expected.
    if (value.kind != DescribedValue::Kind::kNumber || body.field == nullptr)
        return true;
    scripting::Array* ranges =
        scripting::FieldGetCustomAttributes(body.field, RazezAraruz::FieldRangeAttribute::ManagedClass());
    if (ranges == nullptr || scripting::ArrayLength(ranges) == 0)
        return true;
    // Only the first attribute of the class is looked at.
    const auto* range =
        static_cast<const RazezAraruz::FieldRangeAttribute*>(scripting::ArrayGetReference(ranges, 0));
    // Both ends belong to the range: with 0 to 10, the value 10 is accepted and 10.5 is refused.
    if (range == nullptr || (value.number >= range->min && value.number <= range->max))
        return true;
    // A stream prints numbers in short form, 0.5 where std::to_string would give 0.500000, which
    // keeps the message readable.
    const auto text = [](double number)
    {
        std::ostringstream out;
        out << number;
        return out.str();
    };
    return target.Fail("takes a number from " + text(range->min) + " to " + text(range->max) +
                       " (its inspector range), not " + text(value.number));
}

// Writes one described value into managed storage. SetField is the way in; it leads to
// SetArrayOrList or SetValue, and those come back through SetValue for elements and SetField for
// members, so nesting may go to any depth. An address is the storage itself: the slot holding a
// pointer for classes, the bytes of the value for numbers and structures. Work stops at the first
// refusal, and what was set before it stays set. The scope is held by reference and must outlive
// the setter.
struct ValueSetter
{
    const ScriptReferenceScope& scope;

    bool SetValue(FieldTarget& target, const ValueType& type, const DescribedValue& value, void* address);
    bool SetArrayOrList(FieldTarget& target, const SerializedField& field, const DescribedValue& value,
                        void* address);
    bool SetNested(FieldTarget& target, const ValueType& type, const DescribedValue& value, void* address);
    bool SetEnum(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value, void* address);
    bool SetCurve(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value, void* address);
    bool SetRectOffset(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value,
                       void* address);
    bool SetReference(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value,
                      void* address);
    bool SetAssetReference(FieldTarget& target, ScriptingClassPtr klass, const std::string& path,
                           scripting::Object*& slot);
    bool SetField(FieldTarget& target, const SerializedField& field, const DescribedValue& value,
                  void* address);
};

// A null class counts as no curve. The test is for the exact class, which is the one SetCurve
// builds.
bool IsCurveClass(ScriptingClassPtr klass)
{
    return klass != nullptr && klass == RazezAraruz::AnimationCurve::ManagedClass();
}

bool IsRectOffsetClass(ScriptingClassPtr klass)
{
    return klass != nullptr && klass == RazezAraruz::RectOffset::ManagedClass();
}

// Tells the fields that hold a reference to an engine object, set by name or path, from those
// whose contents are given in place. The common base class counts too, since a field may be
// declared as it; null does not.
bool IsEngineObjectClass(ScriptingClassPtr klass)
{
    return klass != nullptr &&
           (klass == RazezAraruz::Object::ManagedClass() ||
            scripting::ClassIsSubclassOf(klass, RazezAraruz::Object::ManagedClass(), false));
}

// The camera package's enums are modes and styles, each stored value one of the named constants (a
// value between them would reach a switch that has no case for it); other assemblies' enums may hold
// combined flags and keep the width check alone.
bool HoldsOnlyNamedValues(ScriptingClassPtr klass)
{
    scripting::ImageRecord* image = scripting::ClassGetImage(klass);
    return image != nullptr && image == scripting::ImageFind(Vevazuraduz::kVevazuraduzFileName);
}

bool IsNamedEnumValue(ScriptingClassPtr klass, int64_t value)
{
    // For an enum outside that package any value passes here, and the width check SetEnum has
    // already made is the only limit.
    if (!HoldsOnlyNamedValues(klass))
        return true;
    for (size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        const scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        // Only the constants count. An enum also has an instance field that holds its value; it is
        // not a literal, and the flag test keeps it out.
        if (field != nullptr && (field->m_Flags & scripting::kFieldLiteral) != 0 &&
            field->m_LiteralValue == value)
            return true;
    }
    return false;
}

// "FixedUpdate = 0, LateUpdate = 1, SmartUpdate = 2"
std::string EnumValuesOf(ScriptingClassPtr klass)
{
    std::string values;
    for (size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        const scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        if (field != nullptr && (field->m_Flags & scripting::kFieldLiteral) != 0)
            values +=
                (values.empty() ? "" : ", ") + field->m_Name + " = " + std::to_string(field->m_LiteralValue);
    }
    return values.empty() ? "none" : values;
}

// Takes the stored number and not the constant's name. The checks run from the kind to the width
// to the named constants, and the bytes are written only after all of them pass.
bool ValueSetter::SetEnum(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value,
                          void* address)
{
    if (value.kind != DescribedValue::Kind::kNumber || !value.integral)
        return target.Fail(std::string("takes the whole number of an enum value, not ") + KindName(value));
    // The size of an element in an array of the enum is the width of its underlying integer, and
    // so the number of bytes a field of it takes up.
    const size_t size = scripting::ClassArrayElementSize(klass);
    int64_t low = INT32_MIN, high = INT32_MAX;
    switch (size)
    {
        case 1:
            // The lower limit is that of the signed type and the upper that of the unsigned one,
            // since whether the enum is signed is not asked. For one byte both -1 and 200 fit,
            // while 256 and -129 do not.
            low = INT8_MIN, high = UINT8_MAX;
            break;
        case 2:
            low = INT16_MIN, high = UINT16_MAX;
            break;
        case 4:
            low = INT32_MIN, high = UINT32_MAX;
            break;
        case 8:
            low = INT64_MIN, high = INT64_MAX;
            break;
        default:
            return target.Fail("has an enum type a description cannot give");
    }
    if (value.integer < low || value.integer > high)
        return target.Fail("takes a whole number that fits the enum's " + std::to_string(size * 8) + " bits");
    if (!IsNamedEnumValue(klass, value.integer))
        return target.Fail("takes one of the values of " + ClassFullName(klass) + " (" + EnumValuesOf(klass) +
                           "), not " + std::to_string(value.integer));
    // The conversion keeps the two's complement pattern, so negative values survive the cut to the
    // enum's width: -2 in a two-byte enum is stored as 0xFFFE, as the bytes FE FF.
    const uint64_t bits = static_cast<uint64_t>(value.integer);
    std::memcpy(address, &bits, size); // little-endian: the low bytes
    return true;
}

// Stores the managed instance of a described asset. The slot is written only when the asset exists
// and its instance fits the field's class, so a refusal leaves the old reference.
bool ValueSetter::SetAssetReference(FieldTarget& target, ScriptingClassPtr klass, const std::string& path,
                                    scripting::Object*& slot)
{
    const auto found = scope.assets != nullptr ? scope.assets->find(path)
                                               : std::map<std::string, MonoBehaviour*>::const_iterator();
    // The null test must come first: without a map the iterator is default-made and may not be
    // compared with anything.
    if (scope.assets == nullptr || found == scope.assets->end())
        return target.Fail("names no asset \"" + path + "\"");
    ScriptingObjectPtr instance = found->second->GetInstance();
    // The instance may be of the field's class or of one derived from it. An asset without an
    // instance is refused as well, and the message then says that it is no script.
    if (instance == nullptr || scripting::ObjectIsInstance(instance, klass) == nullptr)
    {
        ScriptingClassPtr assetClass = instance != nullptr ? scripting::ObjectGetClass(instance) : nullptr;
        return target.Fail(
            "cannot hold the asset \"" + path + "\": it is " +
            (assetClass != nullptr ? "a " + ClassFullName(assetClass) : std::string("no script")) +
            ", not a " + ClassFullName(klass));
    }
    slot = instance;
    return true;
}

// Resolves a reference by name in the maps of the scope. A null map means there is nothing to
// find, not an error of its own. The slot changes only for a described null or once a fitting
// object is found.
bool ValueSetter::SetReference(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value,
                               void* address)
{
    auto& slot = *static_cast<scripting::Object**>(address);
    if (value.kind == DescribedValue::Kind::kNull)
    {
        slot = nullptr;
        return true;
    }
    const bool isObject = value.kind == DescribedValue::Kind::kObject;
    const DescribedValue* objectName = isObject ? value.Member("object") : nullptr;
    const DescribedValue* resourcePath = isObject ? value.Member("resource") : nullptr;
    const DescribedValue* assetPath = isObject ? value.Member("asset") : nullptr;
    // The order of the tests matters. The value must be an object with exactly one member before
    // its first element is read, which keeps an empty {} from being indexed. With one member, the
    // first element is the text whichever of the three names was used. Giving both "object" and
    // "resource" is refused, as neither would have precedence.
    if (!isObject || value.memberNames.size() != 1 ||
        (objectName == nullptr && resourcePath == nullptr && assetPath == nullptr) ||
        value.elements[0].kind != DescribedValue::Kind::kString)
        return target.Fail(
            "takes a reference, {\"object\": name}, {\"resource\": path} or {\"asset\": path}, "
            "or null");
    const std::string& name = value.elements[0].text;
    if (assetPath != nullptr)
        return SetAssetReference(target, klass, name, slot);
    // Objects and resources share the rest of the method and differ only in the map searched and
    // in the message when nothing is found.
    const std::map<std::string, GameObject*>* names = objectName != nullptr ? scope.objects : scope.resources;
    const auto found =
        names != nullptr ? names->find(name) : std::map<std::string, GameObject*>::const_iterator();
    // A resource path is looked up among the resource hierarchies first and among the plain assets
    // only when no hierarchy has it. If both hold the same path, the hierarchy is taken.
    if (resourcePath != nullptr && (names == nullptr || found == names->end()) &&
        scope.resourceAssets != nullptr)
    {
        const auto asset = scope.resourceAssets->find(name);
        if (asset != scope.resourceAssets->end())
        {
            ScriptingObjectPtr wrapper = ManagedObjectForNative(asset->second);
            // Such an asset has no components to search, so its own managed object must fit the
            // field's class.
            if (wrapper == nullptr || scripting::ObjectIsInstance(wrapper, klass) == nullptr)
                return target.Fail("cannot hold \"" + name + "\": it is a " + asset->second->GetClassName() +
                                   ", not a " + ClassFullName(klass));
            slot = wrapper;
            return true;
        }
    }
    if (names == nullptr || found == names->end())
        return target.Fail(objectName != nullptr ? "names no object \"" + name + "\" of its own hierarchy"
                                                 : "names no resource \"" + name + "\"");
    GameObject& go = *found->second;
    ScriptingObjectPtr wrapper = nullptr;
    // A field of one of these two classes takes the game object itself. With any other class the
    // name stands for one of the object's components.
    if (klass == RazezAraruz::GameObject::ManagedClass() || klass == RazezAraruz::Object::ManagedClass())
        wrapper = ManagedObjectForNative(&go);
    else
    {
        // The first component of the field's type, as a reference dropped on the field picks it.
        for (const ComponentPair& pair : go.GetComponentList())
        {
            ScriptingObjectPtr candidate = nullptr;
            // A script component is represented by its own script instance, whose class is what
            // the field's type must be compared with; other components are represented by the
            // managed object for the native one.
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(pair.component))
                candidate = behaviour->GetInstance();
            else
                candidate = ManagedObjectForNative(pair.component);
            // Derived classes fit as well, and the order of the component list decides: if the
            // second and third components both fit, the second is stored.
            if (candidate != nullptr && scripting::ObjectIsInstance(candidate, klass) != nullptr)
            {
                wrapper = candidate;
                break;
            }
        }
    }
    // Covers both branches: no component fitted, or the game object has no managed object that
    // fits the field.
    if (wrapper == nullptr || scripting::ObjectIsInstance(wrapper, klass) == nullptr)
        return target.Fail("cannot hold \"" + name + "\": it has no " + ClassFullName(klass));
    slot = wrapper;
    return true;
}

// Sets a nested class or structure member by member. Members that are not named keep the values
// they have: those of the instance already in the slot or those its constructor gives.
bool ValueSetter::SetNested(FieldTarget& target, const ValueType& type, const DescribedValue& value,
                            void* address)
{
    const bool valueType = scripting::ClassIsValueType(type.klass);
    // Only a class can be null. For a structure there is no pointer to clear, so null falls
    // through to the next test and is refused.
    if (value.kind == DescribedValue::Kind::kNull && !valueType)
    {
        // The reader makes an instance again on load: a stored null comes back as defaults.
        *static_cast<scripting::Object**>(address) = nullptr;
        return true;
    }
    if (value.kind != DescribedValue::Kind::kObject)
        return target.Fail(std::string("takes an object of its fields, not ") + KindName(value));
    bool isObject = true;
    void* base = nullptr;
    if (valueType)
    {
        isObject = false;
        base = address;
    }
    else
    {
        auto& slot = *static_cast<scripting::Object**>(address);
        // An instance the owner's constructor has already put in the slot is reused, so its
        // defaults survive for the members left out. Array elements start with an empty slot, so
        // each of them gets an instance of its own.
        if (slot == nullptr)
        {
            scripting::Exception* exception = nullptr;
            slot = scripting::ObjectNewConstructed(type.klass, &exception);
            if (slot == nullptr || exception != nullptr)
            {
                // The constructor may have failed after the object was made. The slot is cleared
                // so that no half-constructed instance stays in the field.
                slot = nullptr;
                return target.Fail("could not be made (its constructor failed, or out of memory)");
            }
        }
        base = slot;
    }
    const std::vector<SerializedField> fields = FieldsIn(type.children);
    for (size_t m = 0; m < value.memberNames.size(); ++m)
    {
        const std::string& name = value.memberNames[m];
        const SerializedField* field = nullptr;
        // The loop does not stop at a match, so if two serialized fields have the same name the
        // later one in command order is set.
        for (const SerializedField& candidate : fields)
        {
            if (name == candidate.body->fieldName)
                field = &candidate;
        }
        const std::string memberWhere = target.where + "." + name;
        if (field == nullptr)
        {
            // Written directly and not through Fail, because the message is about the class that
            // lacks the member and not about the field being set. The path already ends in the
            // unknown name.
            target.error = memberWhere + ": " + ClassFullName(type.klass) + " has no serialized field \"" +
                           name + "\" (its serialized fields: " + FieldNamesOf(fields) + ")";
            return false;
        }
        const std::string typeName = field->body->typeClass != nullptr ? ClassFullName(field->body->typeClass)
                                                                       : std::string("unknown type");
        // Both texts grow with the depth: the path becomes "....fields.engine.power", and the
        // subject reads "the field \"power\" (...) of the field \"engine\" (...) of ...".
        FieldTarget member{memberWhere, "the field \"" + name + "\" (" + typeName + ") of " + target.subject,
                           target.error};
        // The flag says what base points to: an object for a class, or the bare storage of a
        // structure inside its owner. The address has to be worked out differently for the two, so
        // it must match the branch taken above.
        void* memberAddress = ManagedFieldAddressIn(isObject, base, 0, field->body->fieldOffset);
        if (!SetField(member, *field, value.elements[m], memberAddress))
            return false;
    }
    return true;
}

// Reads the described curve into a native one, then makes the managed curve from it. The slot is
// left alone while the description is being read, so a bad key does not disturb the curve already
// there.
bool ValueSetter::SetCurve(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value,
                           void* address)
{
    auto& slot = *static_cast<scripting::Object**>(address);
    if (value.kind == DescribedValue::Kind::kNull)
    {
        slot = nullptr;
        return true;
    }
    ::AnimationCurve curve;
    std::string problem;
    // The reader's text goes straight into Fail, so it has to complete a sentence that begins with
    // the field.
    if (!ReadDescribedCurve(value, curve, problem))
        return target.Fail(problem);
    AnimationCurveNativeToWrapper(klass, curve, &slot);
    // A managed curve is of use only with its native part, so both are tested; a wrapper without
    // one counts as a failure.
    if (slot == nullptr || ManagedWrapperNativePtr(slot) == nullptr)
        return target.Fail("could not be made (out of memory)");
    return true;
}

// An offset is given as [left, right, top, bottom], whole numbers of 32 bits; null keeps the offset a
// new one has (all 0).
bool ValueSetter::SetRectOffset(FieldTarget& target, ScriptingClassPtr klass, const DescribedValue& value,
                                void* address)
{
    // Used as it stands for null, so null makes a new zero offset and does not store a null
    // reference, unlike SetCurve.
    RectOffsetValues offset;
    if (value.kind != DescribedValue::Kind::kNull)
    {
        if (value.kind != DescribedValue::Kind::kArray || value.elements.size() != 4)
            return target.Fail("takes an array of 4 whole numbers (left, right, top, bottom), not " +
                               (value.kind == DescribedValue::Kind::kArray
                                    ? "one of " + std::to_string(value.elements.size()) + " elements"
                                    : std::string(KindName(value))));
        // The order of this table is the order of the described array: [1, 2, 3, 4] sets left to
        // 1, right to 2, top to 3 and bottom to 4.
        int32_t* sides[4] = {&offset.m_Left, &offset.m_Right, &offset.m_Top, &offset.m_Bottom};
        for (size_t i = 0; i < 4; ++i)
        {
            const DescribedValue& element = value.elements[i];
            // One test covers three failures, which the message tells apart: "abc" is named by its
            // kind, 1.5 is not whole and 3000000000 is out of range.
            if (element.kind != DescribedValue::Kind::kNumber || !element.integral ||
                element.integer < INT32_MIN || element.integer > INT32_MAX)
                return target.Fail("takes whole numbers of 32 bits; element " + std::to_string(i) + " is " +
                                   (element.kind != DescribedValue::Kind::kNumber
                                        ? std::string(KindName(element))
                                    : element.integral ? std::string("out of range")
                                                       : std::string("not whole")));
            *sides[i] = static_cast<int32_t>(element.integer);
        }
    }
    auto& slot = *static_cast<scripting::Object**>(address);
    RectOffsetNativeToWrapper(klass, offset, &slot);
    if (slot == nullptr)
        return target.Fail("could not be made (out of memory)");
    return true;
}

// Picks the setter by the declared class, and the order of the tests is part of the rule. Curves,
// offsets and property names come before the nested test, so they are built whole even if they
// have commands for their members. What matches none of the tests is a plain value or is refused
// in SetScalar.
bool ValueSetter::SetValue(FieldTarget& target, const ValueType& type, const DescribedValue& value,
                           void* address)
{
    if (IsCurveClass(type.klass))
        return SetCurve(target, type.klass, value, address);
    if (IsRectOffsetClass(type.klass))
        return SetRectOffset(target, type.klass, value, address);
    if (type.klass == scripting::ManagedClassOf<RazezAraruz::PropertyName>::Get())
    {
        // A property name is given as its text and stored as the identifier the text has.
        if (value.kind != DescribedValue::Kind::kString)
            return target.Fail(std::string("takes a name (a string), not ") + KindName(value));
        const RazezAraruz::PropertyName name =
            RazezAraruz::PropertyName::op_Implicit(scripting::StringNew(value.text.c_str()));
        // The structure's bytes are copied into the field; no object is made for it.
        std::memcpy(address, &name, sizeof name);
        return true;
    }
    if (type.nested)
        return SetNested(target, type, value, address);
    if (IsEngineObjectClass(type.klass))
        return SetReference(target, type.klass, value, address);
    if (type.klass != nullptr && scripting::ClassIsEnum(type.klass))
        return SetEnum(target, type.klass, value, address);
    return SetScalar(target, ShapeOf(type.klass), value, address);
}

// Builds the managed array first. For an array field that is the result; for a list it becomes the
// storage of a new list object. The field is written last, so a refused element leaves the old
// array or list in place. An empty described array gives an array or list of length 0, which is
// not the same as null.
bool ValueSetter::SetArrayOrList(FieldTarget& target, const SerializedField& field,
                                 const DescribedValue& value, void* address)
{
    const SerializationFieldDesc& body = *field.body;
    // SetField sends only arrays and generic lists here, so what is not an array is a list.
    const bool isList = body.typeKind != kManagedKindSzArray;
    if (value.kind == DescribedValue::Kind::kNull)
    {
        *static_cast<scripting::Object**>(address) = nullptr;
        return true;
    }
    if (value.kind != DescribedValue::Kind::kArray)
        return target.Fail(std::string("takes an array or null, not ") + KindName(value));
    ScriptingClassPtr elementClass = body.elementClass;
    const bool nested = body.childCommandCount > 0 && body.elementClassName != nullptr;
    // Says whether an element is a pointer to an object or the value itself, which decides how it
    // is stored below. Nested structures, numbers and enums lie in the array; nested classes,
    // engine objects, curves and strings are pointers.
    const bool references = nested ? !scripting::ClassIsValueType(elementClass)
                                   : (IsEngineObjectClass(elementClass) || IsCurveClass(elementClass) ||
                                      ShapeOf(elementClass) == FieldShape::kString);
    // Asked before anything is allocated, so a type that cannot be given is refused even when the
    // described array is empty.
    if (!nested && !IsEngineObjectClass(elementClass) && !IsCurveClass(elementClass) &&
        ShapeOf(elementClass) == FieldShape::kUnsupported &&
        !(elementClass != nullptr && scripting::ClassIsEnum(elementClass)))
        return target.Fail("holds elements of a type a description cannot give");
    scripting::Exception* exception = nullptr;
    scripting::Array* array =
        scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(value.elements.size()), &exception);
    if (array == nullptr || exception != nullptr)
        return target.Fail("could not hold the array (out of memory)");
    const ValueType elementType{elementClass, field.children, nested};
    for (size_t i = 0; i < value.elements.size(); ++i)
    {
        // Only the path gets the index, as in "fields.waypoints[2]"; the subject goes on naming
        // the whole field.
        FieldTarget element{target.where + "[" + std::to_string(i) + "]", target.subject, target.error};
        if (references)
        {
            // Starts as null for each element. SetNested would take an instance found here as one
            // to reuse, and elements would then share one object.
            scripting::Object* reference = nullptr;
            if (!SetValue(element, elementType, value.elements[i], &reference))
                return false;
            // The reference is built in a local first and stored through the runtime's own call,
            // while values are written straight into the element's storage.
            scripting::ArraySetReference(array, i, reference);
        }
        else if (!SetValue(element, elementType, value.elements[i], scripting::ArrayElementAddress(array, i)))
            return false;
    }
    if (!isList)
    {
        *static_cast<scripting::Array**>(address) = array;
        return true;
    }
    ScriptingFieldPtr itemsField = nullptr;
    int32_t sizeOffset = -1;
    // The list's fields are written directly, so the places of its item array and its count must
    // be known. Guessing them would damage the object, hence the refusal.
    if (!FindGenericListLayout(body.typeClass, &itemsField, &sizeOffset))
        return target.Fail("is a list whose layout is not known");
    scripting::Object* list = scripting::ObjectNew(body.typeClass);
    if (list == nullptr)
        return target.Fail("could not hold the list (out of memory)");
    char* bytes = reinterpret_cast<char*>(list);
    *reinterpret_cast<scripting::Array**>(bytes + ManagedFieldOffset(itemsField)) = array;
    // The count must agree with the array just stored: for 3 elements the array has length 3 and
    // the count is 3, so the list has no spare room. A smaller count would hide elements, a larger
    // one would run past the array.
    const int32_t count = static_cast<int32_t>(value.elements.size());
    std::memcpy(bytes + sizeOffset, &count, sizeof(count));
    *static_cast<scripting::Object**>(address) = list;
    return true;
}

// The entry for one serialized field, used for the script's own fields and again for members of
// nested classes. Arrays and lists leave before the range test, so an inspector range applies to a
// single number and not to elements.
bool ValueSetter::SetField(FieldTarget& target, const SerializedField& field, const DescribedValue& value,
                           void* address)
{
    const SerializationFieldDesc& body = *field.body;
    if (body.typeKind == kManagedKindSzArray || IsGenericListClass(body.typeClass))
        return SetArrayOrList(target, field, value, address);
    if (!WithinInspectorRange(target, body, value))
        return false;
    return SetValue(target, ValueType{body.typeClass, field.children, body.childCommandCount > 0}, value,
                    address);
}
} // namespace

const char* SampleScriptsAssemblyName()
{
    return Samples::kSamplesImageName;
}

const char* GameScriptsAssemblyName()
{
    return Game::kGameImageName;
}

namespace
{
// Whether the class named "Namespace.Class" (or "Class") is one of the image's.
// "Namespace.Class" (or "Class") as its namespace and class name.
std::pair<std::string, std::string> SplitClassName(const std::string& fullName)
{
    // The last dot is the one that separates, because a namespace may contain dots:
    // "RazezAraruz.UI.Text" gives "RazezAraruz.UI" and "Text". A name without a dot has an empty
    // namespace.
    const size_t dot = fullName.rfind('.');
    if (dot == std::string::npos)
        return {std::string(), fullName};
    return {fullName.substr(0, dot), fullName.substr(dot + 1)};
}

// The interface framework's text graphic.
constexpr char kFrameworkTextClassName[] = "RazezAraruz.UI.Text";

// A null image gives null, so callers may pass the result of an image search without testing it.
scripting::ClassRecord* ClassOfImage(scripting::ImageRecord* image, const std::string& fullName)
{
    const auto [nameSpace, name] = SplitClassName(fullName);
    return image != nullptr ? scripting::ClassFromName(image, nameSpace.c_str(), name.c_str()) : nullptr;
}

bool ImageHoldsClass(scripting::ImageRecord* image, const std::string& fullName)
{
    return ClassOfImage(image, fullName) != nullptr;
}

// Whether the class name of a script or asset of the description passes the test.
template <class Test>
bool AnyDescribedScriptClass(const PlayerDataDescription& description, const Test& test)
{
    // The search ends at the first class that passes. It covers scenes, resources and assets
    // alike, since an asset is of a script class too.
    auto inHierarchy = [&test](const DescribedHierarchy& hierarchy)
    {
        for (const DescribedObject& object : hierarchy.objects)
        {
            for (const DescribedScript& script : object.scripts)
            {
                if (test(script.className))
                    return true;
            }
        }
        return false;
    };
    for (const DescribedHierarchy* scene : DescribedSceneHierarchies(description))
        if (inHierarchy(*scene))
            return true;
    for (const DescribedResource& resource : description.resources)
    {
        if (inHierarchy(resource.hierarchy))
            return true;
    }
    for (const DescribedAsset& asset : description.assets)
    {
        if (test(asset.script.className))
            return true;
    }
    return false;
}

// Whether a script or asset of the description has a class of the named assembly.
bool DescriptionUsesClassesOf(const PlayerDataDescription& description, const char* imageName)
{
    // Class names can be resolved only in a running scripting runtime. Before it starts the answer
    // is no, and AssembliesForDescription then leaves out whatever depends on script classes, so
    // start the runtime first if those assemblies are wanted.
    if (!IsScriptingRuntimeStarted())
        return false;
    scripting::ImageRecord* image = scripting::ImageFind(imageName);
    if (image == nullptr)
        return false;
    return AnyDescribedScriptClass(description,
                                   [image](const std::string& name) { return ImageHoldsClass(image, name); });
}

// Whether a script class of the description, in one of the script assemblies the builder links,
// draws with the immediate-mode GUI (declares OnGUI).
bool DescriptionDrawsWithGUI(const PlayerDataDescription& description)
{
    if (!IsScriptingRuntimeStarted())
        return false;
    const char* const images[] = {SampleScriptsAssemblyName(), GameScriptsAssemblyName(),
                                  RazezAraruz::kUIFileName, TextMesh::kTextMeshFileName};
    return AnyDescribedScriptClass(
        description,
        [&images](const std::string& fullName)
        {
            for (const char* imageName : images)
            {
                scripting::ClassRecord* klass = ClassOfImage(scripting::ImageFind(imageName), fullName);
                // Looks for OnGUI without parameters. An image that is not loaded simply yields no
                // class here.
                if (klass != nullptr && scripting::ClassGetMethodFromName(klass, "OnGUI", 0) != nullptr)
                    return true;
            }
            return false;
        });
}

// Whether an object of the description names a native component whose type passes the test.
template <class Test>
bool DescriptionHasComponent(const PlayerDataDescription& description, const Test& test)
{
    // Objects have components and assets do not, so unlike the search for script classes this one
    // covers only scenes and resources.
    auto inHierarchy = [&test](const DescribedHierarchy& hierarchy)
    {
        for (const DescribedObject& object : hierarchy.objects)
        {
            for (const std::string& component : object.components)
            {
                const RuntimeTypeRecord* type = FindRuntimeTypeByName(component.c_str());
                // A component name the type registry does not know counts as not matching; it is
                // not reported here.
                if (type != nullptr && test(*type))
                    return true;
            }
        }
        return false;
    };
    for (const DescribedHierarchy* scene : DescribedSceneHierarchies(description))
        if (inHierarchy(*scene))
            return true;
    for (const DescribedResource& resource : description.resources)
    {
        if (inHierarchy(resource.hierarchy))
            return true;
    }
    return false;
}

// Whether a script of the description is the interface framework's text graphic or derives from it:
// its font settings hold a font, whose managed class the text module's assembly holds.
bool DescriptionUsesFrameworkText(const PlayerDataDescription& description)
{
    if (!IsScriptingRuntimeStarted())
        return false;
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kUIFileName);
    scripting::ClassRecord* text = image != nullptr ? ClassOfImage(image, kFrameworkTextClassName) : nullptr;
    if (text == nullptr)
        return false;
    return AnyDescribedScriptClass(description,
                                   [image, text](const std::string& name)
                                   {
                                       scripting::ClassRecord* klass = ClassOfImage(image, name);
                                       return klass != nullptr && ScriptingClassDerivesFrom(klass, text);
                                   });
}
} // namespace

// Adds to the default assemblies what the description's scripts, components and assets call for.
// The order of the steps is the order of the list: an assembly goes in before those whose classes
// build on it, so place a new one after what it depends on and before what uses it.
std::vector<DescribedAssembly> AssembliesForDescription(const PlayerDataDescription& description)
{
    // A list given in the description is taken exactly as it is, with nothing added, so whoever
    // writes one must name every assembly needed.
    if (description.assembliesListed)
        return description.assemblies;
    std::vector<DescribedAssembly> assemblies = DefaultDescribedAssemblies();
    // The interface module (an engine module, like the core module) maps the native canvas group to its
    // managed class; the interface framework's scripts need it too.
    const bool usesFramework = DescriptionUsesClassesOf(description, RazezAraruz::kUIFileName);
    // (The interface module maps its native components, the canvas group among them, to its classes.)
    const bool usesInterfaceComponents = DescriptionHasComponent(
        description, [](const RuntimeTypeRecord& type)
        { return type.moduleName != nullptr && std::strcmp(type.moduleName, "UI") == 0; });
    if (usesFramework || usesInterfaceComponents)
        assemblies.push_back({RazezAraruz::kUIModuleFileName, kAssemblyTypeEngine});
    // A script drawing in OnGUI needs the GUI module (whose skin's font is the text module's); the
    // screen text and the framework's text hold fonts, whose managed class is the text module's.
    const bool drawsWithGUI = DescriptionDrawsWithGUI(description);
    // Type records are compared by address, so this finds that exact native type and not one
    // derived from it.
    const bool usesScreenText = DescriptionHasComponent(description, [](const RuntimeTypeRecord& type)
                                                        { return &type == GUIText::GetClassRuntimeType(); });
    // The text module has three reasons to be listed but is added once, and it comes before the
    // GUI module that needs its font.
    if (drawsWithGUI || usesScreenText || DescriptionUsesFrameworkText(description))
        assemblies.push_back({RazezAraruz::kTextRenderingModuleFileName, kAssemblyTypeEngine});
    if (drawsWithGUI)
        assemblies.push_back({RazezAraruz::kIMGUIModuleFileName, kAssemblyTypeEngine});
    // Animators and their controllers are the animation module's (the state behaviours of the samples
    // derive from its classes), so it comes before the scripts; a director's wrapper and events are the
    // director module's, and the animation module holds the clips and animators its graphs play.
    const bool directs =
        DescriptionHasComponent(description, [](const RuntimeTypeRecord& type)
                                { return &type == PlayableDirector::GetClassRuntimeType(); });
    // Sequences are the timeline package's assets: their tracks and clip assets are its classes, and
    // its animation and audio tracks play the animation module's clips and animators.
    const bool sequences = DescriptionUsesClassesOf(description, RazezAraruz::Timeline::kTimelineFileName);
    // Any one of the four reasons is enough: a director, a sequence, a described controller or an
    // Animator component. Directors and sequences count even when no object has an Animator.
    const bool animates = directs || sequences || !description.animatorControllers.empty() ||
                          DescriptionHasComponent(description, [](const RuntimeTypeRecord& type)
                                                  { return &type == Animator::GetClassRuntimeType(); });
    if (animates)
        assemblies.push_back({RazezAraruz::kAnimationModuleFileName, kAssemblyTypeEngine});
    if (directs)
        assemblies.push_back({RazezAraruz::kDirectorModuleFileName, kAssemblyTypeEngine});
    // A video player's wrapper and events are the video module's.
    if (DescriptionHasComponent(description, [](const RuntimeTypeRecord& type)
                                { return &type == VideoPlayer::GetClassRuntimeType(); }))
        assemblies.push_back({RazezAraruz::kVideoModuleFileName, kAssemblyTypeEngine});
    // The XR plug-ins' subsystems and descriptors have their managed mirrors in the XR module, which
    // the engine looks up among the listed assemblies.
    if (!description.xrPlugins.empty())
        assemblies.push_back({RazezAraruz::kXRModuleFileName, kAssemblyTypeEngine});
    // The package's audio tracks and clip assets hold the audio module's clips and sources, and the
    // audio playables their graphs make are the module's classes: without it a sequence with an audio
    // track makes no graph at all. A script field holding a described clip or mixer (a world's
    // music) is stored and read back through the module's classes too.
    const bool hasAudioAssets = !description.audioClips.empty() || !description.audioMixers.empty();
    // A sequence needs the module in any case. Clips and mixers alone need it only if there are
    // scripts, as without them no managed field could hold one.
    if (sequences || (hasAudioAssets && DescriptionHasScripts(description)))
        assemblies.push_back({RazezAraruz::kAudioModuleFileName, kAssemblyTypeEngine});
    if (sequences)
        assemblies.push_back({RazezAraruz::Timeline::kTimelineFileName, 0});
    // The particle module maps the native particle system to its managed class: a script field that
    // holds a system (the game's effects) is stored and read back through it.
    const bool hasParticleSystems =
        DescriptionHasComponent(description, [](const RuntimeTypeRecord& type)
                                { return &type == ParticleSystem::GetClassRuntimeType(); });
    if (hasParticleSystems && DescriptionHasScripts(description))
        assemblies.push_back({RazezAraruz::kParticleSystemModuleFileName, kAssemblyTypeEngine});
    // The physics module maps the native colliders and bodies to their managed classes and holds the
    // Collision a script's collision handler takes; the wheel collider's class is the vehicles
    // module's, derived from the physics module's Collider.
    const bool hasWheels = DescriptionHasComponent(description, [](const RuntimeTypeRecord& type)
                                                   { return &type == WheelCollider::GetClassRuntimeType(); });
    // Wheels count as physics components on their own, so whenever the vehicles module is added
    // below, the physics module with the base class of its collider is already in the list.
    const bool hasPhysicsComponents =
        hasWheels || DescriptionHasComponent(description, [](const RuntimeTypeRecord& type)
                                             { return type.moduleName != nullptr &&
                                                      std::strcmp(type.moduleName, "Physics") == 0; });
    if (hasPhysicsComponents && DescriptionHasScripts(description))
        assemblies.push_back({RazezAraruz::kPhysicsModuleFileName, kAssemblyTypeEngine});
    if (hasWheels && DescriptionHasScripts(description))
        assemblies.push_back({RazezAraruz::kVehiclesModuleFileName, kAssemblyTypeEngine});
    // Likewise the 2D module for the 2D colliders and bodies and a 2D collision handler's Collision2D.
    const bool hasPhysics2DComponents = DescriptionHasComponent(
        description, [](const RuntimeTypeRecord& type)
        { return type.moduleName != nullptr && std::strcmp(type.moduleName, "Physics2D") == 0; });
    if (hasPhysics2DComponents && DescriptionHasScripts(description))
        assemblies.push_back({RazezAraruz::kPhysics2DModuleFileName, kAssemblyTypeEngine});
    // The camera package before the samples, whose camera cue names its cameras.
    if (DescriptionUsesClassesOf(description, Vevazuraduz::kVevazuraduzFileName))
        assemblies.push_back({Vevazuraduz::kVevazuraduzFileName, 0});
    // Added as soon as the description has any script, without asking whether a class of this
    // assembly is used, unlike the packages and the game around it.
    if (DescriptionHasScripts(description))
        assemblies.push_back({SampleScriptsAssemblyName(), 0});
    // The interface framework before the game, whose screens build on it.
    if (usesFramework)
        assemblies.push_back({RazezAraruz::kUIFileName, 0});
    if (DescriptionUsesClassesOf(description, TextMesh::kTextMeshFileName))
        assemblies.push_back({TextMesh::kTextMeshFileName, 0});
    if (DescriptionUsesClassesOf(description, GameScriptsAssemblyName()))
        assemblies.push_back({GameScriptsAssemblyName(), 0});
    return assemblies;
}

// Loads the assemblies and then makes the managed side callable, in that order. The second call is
// judged by asking the manager afterwards; if it did not work, the manager must not be used to run
// scripts.
bool PrepareScriptingManager(MonoManager& manager, std::string& error)
{
    manager.LoadAssemblies();
    manager.MakeManagedSideCallable();
    if (!manager.IsManagedSideCallable())
    {
        error = "the scripting manager could not make the managed side callable";
        return false;
    }
    return true;
}

// Searches the manager's images in list order and takes the first match, so with the same full
// name in two assemblies the earlier one wins. On failure it returns null, and the message lists
// the assemblies that were searched.
ScriptingClassPtr FindScriptClass(const MonoManager& manager, const std::string& fullName,
                                  const std::string& where, std::string& error)
{
    const auto [nameSpace, name] = SplitClassName(fullName);
    std::string searched;
    for (size_t i = 0; i < manager.m_AssemblyImages.size(); ++i)
    {
        scripting::ImageRecord* image = manager.m_AssemblyImages[i];
        // An entry without an image is passed over and not listed as searched. The names and
        // images run in parallel, so the same index serves both.
        if (image == nullptr)
            continue;
        if (ScriptingClassPtr klass = scripting::ClassFromName(image, nameSpace.c_str(), name.c_str()))
            return klass;
        searched += (searched.empty() ? "" : ", ") + std::string(manager.m_AssemblyNames[i].c_str());
    }
    error = where + ": unknown script class \"" + fullName + "\" (not in the assemblies " +
            (searched.empty() ? std::string("(none loaded)") : searched) + ")";
    return nullptr;
}

void InitScriptAsset(MonoScript& script, ScriptingClassPtr klass)
{
    MonoScriptInitFromClass(script, klass);
    // The script is named after the class alone, without its namespace: "LapRunner" for
    // Samples.LapRunner.
    script.SetName(scripting::ClassGetName(klass));
    MonoScriptRebuildForClass(script, klass);
}

// Links the behaviour to its script asset and makes sure that an instance came of it. The script
// must already have an instance ID and a class, so InitScriptAsset has to run first.
bool AttachScript(MonoBehaviour& behaviour, MonoScript& script, const DescribedScript& described,
                  const std::string& where, const std::string& objectName, std::string& error)
{
    PPtr<MonoScript> reference;
    reference.SetInstanceID(script.GetInstanceID());
    behaviour.SetScript(reference, nullptr);
    // Setting the script gives no result to test here, so success is read from the state
    // afterwards: the behaviour must have an instance and the script a class.
    if (behaviour.GetInstance() == nullptr || MonoScriptGetClass(script) == nullptr)
    {
        error = where + ": the script " + described.className + " on \"" + objectName +
                "\" could not be instantiated";
        return false;
    }
    return true;
}

namespace
{
std::map<std::string, ScriptFieldCheck>& FieldChecks()
{
    // A static inside the function is made at the first call, so a check can be registered while
    // other static objects are still being set up, whatever their order.
    static std::map<std::string, ScriptFieldCheck> checks;
    return checks;
}
} // namespace

// The name is the full class name with its namespace. Registering the same name again replaces the
// earlier check.
void RegisterScriptFieldCheck(const std::string& fullName, ScriptFieldCheck check)
{
    FieldChecks()[fullName] = check;
}

// Writes the described fields into the behaviour's instance and then lets the class's own check
// judge the result. Fields that are not described keep what the instance has. A failure leaves the
// fields already written as they are, so the instance should not be used after it.
bool SetScriptFields(MonoBehaviour& behaviour, const DescribedScript& described,
                     const ScriptReferenceScope& scope, const std::string& where,
                     const std::string& objectName, std::string& error)
{
    // AttachScript must have given the behaviour an instance. Its actual class is used from here
    // on, in the messages and in the search for a check.
    scripting::Object* instance = behaviour.GetInstance();
    ScriptingClassPtr klass = instance != nullptr ? scripting::ObjectGetClass(instance) : nullptr;
    if (klass == nullptr)
    {
        error = where + ": the script " + described.className + " on \"" + objectName + "\" has no instance";
        return false;
    }
    // The fields collected below point into this list, so it has to stay in place until the last
    // of them is set. Since it is built for writing, the names accepted are those of the fields
    // that get stored.
    SerializationCommandList list;
    BuildClassCommands(MakeCommandBuildContext(klass, kStreamedWriteKey), list, ClassCommandsMode::kClass,
                       nullptr);
    const SerializationCommand* commands = list.commands.data();
    const std::vector<SerializedField> fields = FieldsIn({commands, commands + list.commands.size()});
    const std::string className = ClassFullName(klass);
    ValueSetter setter{scope};
    // Fields are set in the order of the description, so if a name is given twice the later value
    // stays.
    for (const DescribedScriptField& given : described.fields)
    {
        const SerializedField* field = nullptr;
        for (const SerializedField& candidate : fields)
        {
            if (given.name == candidate.body->fieldName)
                field = &candidate;
        }
        const std::string fieldWhere = where + ".fields." + given.name;
        if (field == nullptr)
        {
            error = fieldWhere + ": " + className + " on \"" + objectName + "\" has no serialized field \"" +
                    given.name + "\" (its serialized fields: " + FieldNamesOf(fields) + ")";
            return false;
        }
        const std::string typeName = field->body->typeClass != nullptr ? ClassFullName(field->body->typeClass)
                                                                       : std::string("unknown type");
        FieldTarget target{fieldWhere,
                           "the field \"" + given.name + "\" (" + typeName + ") of " + className + " on \"" +
                               objectName + "\"",
                           error};
        // The top level is always an object, so the field's offset is simply added to the
        // instance's address.
        if (!setter.SetField(target, *field, given.value,
                             reinterpret_cast<char*>(instance) + field->body->fieldOffset))
            return false;
    }
    // Runs after all fields are set, so a check can compare fields with one another. The lookup
    // uses the exact class name: a check registered for a base class is not run for classes
    // derived from it.
    const auto check = FieldChecks().find(className);
    std::string refused;
    if (check != FieldChecks().end() && !check->second(*instance, refused))
    {
        error = where + ": " + className + " on \"" + objectName + "\": " + refused;
        return false;
    }
    return true;
}
