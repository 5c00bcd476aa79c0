#pragma once
// The interface through which the animation system reads and writes an animated property of a
// component that has no serialized-field path. A component class builds one binding object and
// registers it for its class with the animation module (IAnimation::RegisterBindingInterface); the module
// then resolves curve attributes through it once and reads or writes floats each evaluation.
//
// Ownership: the registering class owns its binding object; the module only points at it.
// Threads: bindings are immutable once registered; their operations may run on the animation jobs.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"

class Component;
class Object;

// The animation system's value-type records; bindings answer one of these (by address) from
// BindAttribute.
struct AnimationValueType
{
    const char* name;
};
inline constexpr AnimationValueType kAnimationFloatType{"float"};
inline constexpr AnimationValueType kAnimationBoolType{"bool"};
inline constexpr AnimationValueType kAnimationIntType{"int"};

// The persistent class ID of a type, -1 for none.
int32_t TypeReferenceClassID(const RuntimeTypeRecord* type);
// Null for -1; the registered type of the ID, else the registry's placeholder record for it (which
// keeps the ID, so a reference read and written back stores it unchanged).
const RuntimeTypeRecord* TypeReferenceFromClassID(int32_t classID);

// A "Type*" field: the class ID in the stream, the type record in memory. A field the stored tree
// lacks keeps its type (the ID read back is the one it started from).
template <class TransferFunction>
void TransferTypeReference(TransferFunction& transfer, const RuntimeTypeRecord*& type, const char* name)
{
    int32_t classID = TypeReferenceClassID(type);
    transfer.TransferWithTypeString(classID, name, "Type*");
    if constexpr (TransferFunction::IsReading())
        type = TypeReferenceFromClassID(classID);
}

// A curve's binding as the animation system stores it: the attribute is the binding's own key
// (a name hash for generic bindings).
//
// Stored form (version 2): "path", "attribute" ("unsigned int"), "script" ("PPtr<Object>"),
// "typeID" ("int"), "customType", "isPPtrCurve" ("UInt8"), then alignment. Version 1 stored the
// bound class as "classID" ("Type*") in place of "typeID". isDiscreteCurve is not stored.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;         // the script of a script property, null for engine properties
    int32_t typeID = -1;         // persistent class ID of the bound component's type, -1 for none
    uint8_t customType = 0;      // code of a special binding kind
    uint8_t isPPtrCurve = 0;     // an object-reference curve
    uint8_t isDiscreteCurve = 0; // animated in whole steps

    static const char* GetTypeString() { return "GenericBinding"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            const RuntimeTypeRecord* type = TypeReferenceFromClassID(typeID);
            TransferTypeReference(transfer, type, "classID");
            typeID = TypeReferenceClassID(type);
        }
        else
            transfer.Transfer(typeID, "typeID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};

// A bound property: the index the binding answered and the component it acts on.
struct BoundCurve
{
    int32_t bindingIndex = -1;
    Component* targetObject = nullptr;
};

class IAnimationBinding
{
public:
    virtual float GetValue(const BoundCurve& bound) const = 0;
    virtual void SetValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetObjectValue(const BoundCurve& bound) const = 0;
    // Turns a property name into a binding (its attribute and discrete flag); false when the name is
    // unknown or cannot be animated as asked (what it wrote into out is then not used). It answers for
    // the class, not for an object: clips are compiled before anything they animate exists.
    virtual bool ResolveAttribute(const char* propertyName, bool objectReference,
                                  GenericBinding& out) const = 0;
    // The value type of the binding's property, with its index in out; null when there is none.
    virtual const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                                    BoundCurve& out) const = 0;
    virtual core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const = 0;
    virtual core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                                const GenericBinding& binding) const = 0;

protected:
    ~IAnimationBinding() = default;
};
