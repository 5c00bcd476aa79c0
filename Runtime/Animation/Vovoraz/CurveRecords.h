#pragma once
// The curve records of an animation clip: rotation curves of quaternions, position, scale and Euler
// curves of 3-vectors, float curves bound to a property of a component (or script), and
// object-reference curves. Each record holds the path of the animated transform relative to the
// clip's root and, for property curves, the attribute and the component type. The compressed
// rotation record lives in CompressedAnimationCurve.h.
//
// A component type is stored as "Type*" (TransferTypeReference): the persistent class ID, -1 for
// none; an ID no registered class has reads as the registry's placeholder record for it.
//
// Ownership: a clip owns its lists; each list's storage is 16-byte aligned under the animation label.
// Threads: a record is transferred and edited by the thread that transfers or edits its clip.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct QuaternionCurve
{
    // User-provided, so that a default element `T t{}` constructs the curve (whose default
    // constructor is explicit); the same holds for the records below.
    QuaternionCurve() {}
    core::string path{kMemAnimation};
    AnimationCurveQuaternion curve;
    // The legacy binding's key hash of this record, 0 until computed (not stored).
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        if constexpr (TransferFunction::IsReading())
            hash = 0;
    }
};

struct Vector3Curve
{
    Vector3Curve() {}
    core::string path{kMemAnimation};
    AnimationCurveVector3 curve;
    // The legacy binding's key hash of this record, 0 until computed (not stored).
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        if constexpr (TransferFunction::IsReading())
            hash = 0;
    }
};

struct FloatCurve
{
    FloatCurve() {}
    core::string path{kMemAnimation};
    core::string attribute{kMemAnimation};
    const RuntimeTypeRecord* classID = nullptr;
    MonoScriptReference script;
    AnimationCurve curve;
    // The legacy binding's key hash of this record, 0 until computed (not stored).
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        TransferTypeReference(transfer, classID, "classID");
        transfer.Transfer(script, "script");
        if constexpr (TransferFunction::IsReading())
            hash = 0;
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

using PPtrKeyframes = dynamic_array<PPtrKeyframe, 16>;

struct PPtrCurve
{
    PPtrCurve() {}
    core::string path{kMemAnimation};
    core::string attribute{kMemAnimation};
    const RuntimeTypeRecord* classID = nullptr;
    MonoScriptReference script;
    PPtrKeyframes curve{kMemAnimation};

    static const char* GetTypeString() { return "PPtrCurve"; }
    // References are visited key values first, then the script.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Align();
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        TransferTypeReference(transfer, classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// The clip's curve lists.
using QuaternionCurves = dynamic_array<QuaternionCurve, 16>;
using Vector3Curves = dynamic_array<Vector3Curve, 16>;
using FloatCurves = dynamic_array<FloatCurve, 16>;
using PPtrCurves = dynamic_array<PPtrCurve, 16>;

// Appends a default record (empty path, a curve of the defaults) and returns it; null when the list
// cannot grow (logged by the array).
template <class Record>
Record* AddCurveRecord(dynamic_array<Record, 16>& list)
{
    const size_t at = list.size();
    if (!list.resize(at + 1))
        return nullptr;
    return &list[at];
}

// The first record with this path (and, for property curves, attribute and type); null when none.
QuaternionCurve* FindQuaternionCurve(QuaternionCurves& list, const char* path);
Vector3Curve* FindVector3Curve(Vector3Curves& list, const char* path);
FloatCurve* FindFloatCurve(FloatCurves& list, const char* path, const char* attribute,
                           const RuntimeTypeRecord* type);
PPtrCurve* FindPPtrCurve(PPtrCurves& list, const char* path, const char* attribute,
                         const RuntimeTypeRecord* type);
