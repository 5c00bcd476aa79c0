#pragma once
// ParticleSystemPropertyBinding: the animation binding of the ParticleSystem component. Clips address
// a particle property by a text path ("ClampVelocityModule.x.scalar", "NoiseModule.enabled", the
// three main settings "looping", "simulationSpeed" and "startDelay"); the binding turns the path into
// its CRC-32 once, when the animation system resolves its curves, and afterwards reads and writes
// values by that attribute: one binary search over the sorted entries and one call into the module
// binding that owns the property.
//
// One module binding per module class (all but the sub-emitter list) knows the module's property
// table: it registers one entry per row, reads a value (switches as 1 or 0) and writes one after
// completing the system's pending update job, with the range rules of the module's stored form.
//
// Ownership: one process-wide instance, made by the particle system class's start-up and registered
// with the animation module (binding kind 27) when one is present; destroyed by the class's
// clean-up. Threads: main thread (the animation evaluation); writes complete the system's job
// first, reads do not wait.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Interfaces/AnimationBinding.h"

class IParticleSystemModulePropertyBindings;
class ParticleSystem;

// The binding kind the animation module files particle systems under.
inline constexpr int32_t kParticleSystemBindingKind = 27;
inline constexpr size_t kParticleSystemPropertyCount = 323;
inline constexpr size_t kParticleSystemModuleBindingCount = 21;

// One animatable property: the CRC-32 of its path, the module binding that serves it, the value type
// (never null) and the property's index inside that binding.
struct ParticleSystemPropertyEntry
{
    uint32_t attribute;
    const IParticleSystemModulePropertyBindings* binding;
    const AnimationValueType* valueType;
    int32_t index;
};
using ParticleSystemPropertyList = std::vector<ParticleSystemPropertyEntry>;

// The attribute of a property path: the CRC-32 of its bytes without the terminator (0 for null).
uint32_t ParticlePropertyAttribute(const char* path);
// Appends {ParticlePropertyAttribute(path), binding, valueType, index}.
void ModulePropertyListAppend(ParticleSystemPropertyList& entries, const char* path,
                              const IParticleSystemModulePropertyBindings* binding,
                              const AnimationValueType* valueType, int32_t index);

// Sorts ascending by attribute compared as a signed 32-bit integer, keeping the registration order
// of equal attributes.
void SortParticlePropertyEntries(ParticleSystemPropertyList& entries);
// Lower bound over sorted entries: the first entry of the attribute, null when none has it.
const ParticleSystemPropertyEntry* FindParticlePropertyEntry(const ParticleSystemPropertyList& entries,
                                                             uint32_t attribute);

// The property table of one module class.
class IParticleSystemModulePropertyBindings
{
public:
    // Appends one entry per row of the table, indices counting up from 0.
    virtual void RegisterProperties(ParticleSystemPropertyList& entries) const = 0;
    // Switches read 1 or 0, numbers their current value; an unknown index reads 0. Never waits.
    virtual float GetPropertyValue(const ParticleSystem& system, int32_t index) const = 0;
    // Completes the system's pending job, then stores the value under the field's range rule (a
    // switch is on when |value| > 0.001; a curve constant rebuilds the curve's optimized flag). An
    // unknown index is ignored without waiting.
    virtual void SetPropertyValue(ParticleSystem& system, int32_t index, float value) const = 0;
    // The module class whose properties this binding serves ("ClampVelocityModule").
    virtual const char* GetModuleClassName() const = 0;

protected:
    ~IParticleSystemModulePropertyBindings() = default;
};

class ParticleSystemPropertyBinding final : public IAnimationBinding
{
public:
    // Registers every module binding's properties in the module order and sorts the entries by
    // attribute as a signed 32-bit integer (stable: of two equal attributes the first registered
    // stays first and is the one found).
    ParticleSystemPropertyBinding();
    ParticleSystemPropertyBinding(const ParticleSystemPropertyBinding&) = delete;
    ParticleSystemPropertyBinding& operator=(const ParticleSystemPropertyBinding&) = delete;

    // The entry of the attribute (the first registered of equal ones), null when there is none; the
    // same answer as FindParticlePropertyEntry over the entries.
    const ParticleSystemPropertyEntry* Find(uint32_t attribute) const;
    const ParticleSystemPropertyList& GetEntries() const { return m_Entries; }
    // The module bindings in registration order.
    static const IParticleSystemModulePropertyBindings* const* GetModuleBindings();

    // bound is one BindAttribute filled: its target is a particle system or null. 0 when the
    // attribute is unknown or there is no target.
    float GetValue(const BoundCurve& bound) const override;
    // Nothing when the attribute is unknown or there is no target.
    void SetValue(const BoundCurve& bound, float value) const override;
    // No particle property holds an object reference: nothing happens, reads give none.
    void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetObjectValue(const BoundCurve& bound) const override;
    // Stores the path's attribute in out (also when no property matches) and answers whether a
    // property has it; the reference flag is not consulted.
    bool ResolveAttribute(const char* propertyName, bool objectReference, GenericBinding& out) const override;
    // The property's value type with the attribute as the bound index; null for an object-reference
    // curve, an unknown attribute or a target that is not a particle system.
    const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                            BoundCurve& out) const override;
    // Both answer an empty string.
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                        const GenericBinding& binding) const override;

private:
    static constexpr size_t kAttributeBuckets = 1024;
    // Attributes by their top ten bits in signed order.
    static size_t AttributeBucket(uint32_t attribute) { return (attribute >> 22) ^ 0x200u; }

    ParticleSystemPropertyList m_Entries;
    // The first entry of each bucket; the last element is the entry count.
    uint16_t m_BucketStart[kAttributeBuckets + 1] = {};
};

// Makes the process-wide binding and registers it with the animation module when one is present;
// nothing when one exists already. True when a binding exists afterwards.
bool CreateParticleSystemPropertyBinding();
// Destroys it (the animation module must no longer use it); nothing when there is none.
void DestroyParticleSystemPropertyBinding();
// Null while none exists.
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
