// The serializers of the particle system, its modules and the curve and gradient values they hold.
// A module is a handle on one live system: every stored setting is read through the module's getter
// call at the moment it is stored, and every stored key is applied at once through its setter. Each
// module lists its settings once (key, then how it is stored and applied); the write walks the list
// in order and the read looks keys up in a table built with the serializer. Curves and gradients
// are plain records read by key; the curve and gradient objects they hold go through the
// AnimationCurve and Gradient serializers.

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
// The assembly name for the serializers of the curves, the gradients, the modules and the system
// itself.
constexpr const char* kParticleModule = "RazezAraruz.ParticleSystemModule";
// The label that module settings share in engine calls. It does not say which module or which
// setting was being handled.
constexpr const char* kWhat = "a particle module";

using System = ParticleSystem*;

// Runs the calls of one setting on the module's system; a module of no live system is refused
// before any call.
template <typename Call>
void OnSystem(System system, const char* step, Call&& call)
{
    // Tested for each setting rather than once for each module, so a system that is destroyed
    // partway through is noticed at the next setting.
    if (!Object::IsAlive(system))
        SaveKit3Raise(SaveKit3ErrorKind::kNullReference,
                      "A particle module that belongs to no particle system cannot be saved or loaded.");
    // Callers capture their locals by reference and use the results right after this returns, so
    // the call has to be finished by then.
    SaveKit3EngineCall(step, kWhat, std::forward<Call>(call));
}

// One stored member of a value: its key, how it is stored from the value's subject and applied to it
// (the subject of a module is its system, that of a plain record the record itself).
template <typename Subject>
struct Keyed
{
    // Held as a bare pointer and also viewed by the key table of KeyedSerializer, so the text must
    // outlive the serializer. Literals and the shared key constants do.
    const char* key;
    // Writes the whole property, key and value, whereas `read` starts at the value, its key having
    // been consumed by the loop in ReadInto.
    std::function<void(Subject, SaveKit3Writer&)> write;
    std::function<void(Subject, SaveKit3Reader&)> read;
};

using Setting = Keyed<System>;

// Enumerations are stored as their number.
template <typename T>
using StoredAs = std::conditional_t<std::is_enum_v<T>, std::int32_t, T>;

// A setting whose getter answers the value (bool, int, float, an enumeration).
template <typename T>
Setting Plain(const char* key, T (*get)(System), void (*set)(System, T))
{
    // Both lambdas capture by value, since they are kept in the serializer long after this
    // function has returned. The accessors are plain functions that take the system as their first
    // argument, not methods called on the module object.
    return Setting{key,
                   [key, get](System system, SaveKit3Writer& writer)
                   {
                       // Lives outside the engine call so that the getter's result can be written
                       // once that call is over.
                       T value{};
                       OnSystem(system, "read", [&] { value = get(system); });
                       // An enumeration goes out as a 32-bit integer; a bool, an integer or a
                       // float keeps its type.
                       writer.WriteProperty(key, static_cast<StoredAs<T>>(value));
                   },
                   [set](System system, SaveKit3Reader& reader)
                   {
                       // Has the same stored type as the write side, so an enumeration is read as
                       // an integer and cast back only when it is handed to the setter.
                       StoredAs<T> stored{};
                       reader.ReadTyped(stored);
                       // Reached only when the value was read in full. Until then the live system
                       // keeps its current setting.
                       OnSystem(system, "apply", [&] { set(system, static_cast<T>(stored)); });
                   }};
}

// A setting exchanged through a value the call fills or reads (curves, gradients, vectors).
template <typename T>
Setting Filled(const char* key, void (*get)(System, T*), void (*set)(System, T*))
{
    // The counterpart of Plain for accessors that exchange their value through a pointer. The
    // value is stored through the serializer of its own type T, so a curve becomes a nested object
    // under the key. Which helper a setting takes follows from the signatures of its accessors:
    // the wrong one does not compile.
    return Setting{key,
                   [key, get](System system, SaveKit3Writer& writer)
                   {
                       // A new value for each write, so nothing from an earlier setting can show
                       // through where the getter leaves a part unset.
                       T value{};
                       OnSystem(system, "read", [&] { get(system, &value); });
                       writer.WriteProperty(key, value);
                   },
                   [set](System system, SaveKit3Reader& reader)
                   {
                       T value{};
                       reader.ReadTyped(value);
                       // The pointer leads to a local that is gone when this lambda returns, so
                       // the setter must take what it needs during the call.
                       OnSystem(system, "apply", [&] { set(system, &value); });
                   }};
}

// A world-space flag stored as the simulation space it stands for (local or world); any stored
// space but world reads back as local.
Setting WorldSpaceFlag(const char* key, bool (*get)(System), void (*set)(System, bool))
{
    // Adapts a module whose accessors speak bool to a stored form that uses an enumeration's
    // numbers. A true flag is stored as the number of World and compares equal to it on reading,
    // so both flag values survive a round trip. Changing those enumeration numbers would change
    // what existing data means.
    return Setting{key,
                   [key, get](System system, SaveKit3Writer& writer)
                   {
                       bool world = false;
                       OnSystem(system, "read", [&] { world = get(system); });
                       writer.WriteProperty(
                           key, static_cast<std::int32_t>(world ? ParticleSystemSimulationSpace::World
                                                                : ParticleSystemSimulationSpace::Local));
                   },
                   [set](System system, SaveKit3Reader& reader)
                   {
                       // Read as a plain number and never cast to the enumeration, so a number
                       // that names no space does no harm to the comparison that follows.
                       std::int32_t space = 0;
                       reader.ReadTyped(space);
                       const bool world =
                           space == static_cast<std::int32_t>(ParticleSystemSimulationSpace::World);
                       OnSystem(system, "apply", [&] { set(system, world); });
                   }};
}

// An engine object the module only points to: stored by reference, read back as the live object
// the reference manager knows (none otherwise).
template <typename T>
Setting Reference(const char* key, T* (*get)(System), void (*set)(System, T*))
{
    // T comes from the getter's pointer type, which fixes the kind of object the read side looks
    // up. The object's own contents are not stored with the module, only what SaveKit3IdOf gives
    // for it.
    return Setting{key,
                   [key, get](System system, SaveKit3Writer& writer)
                   {
                       T* object = nullptr;
                       OnSystem(system, "read", [&] { object = get(system); });
                       writer.WritePropertyByRef(key, SaveKit3IdOf(object));
                   },
                   [set](System system, SaveKit3Reader& reader)
                   {
                       // May be null, and the setter is called all the same. A reference that
                       // cannot be resolved therefore replaces the one the module held instead of
                       // leaving it in place.
                       T* object = SaveKit3ReadReferenced<T>(reader);
                       OnSystem(system, "apply", [&] { set(system, object); });
                   }};
}

// A value stored as an object of its members in order and read by key: a key no member has is
// skipped, one stored twice is applied twice. The key table is built with the serializer.
template <typename T, typename Subject>
class KeyedSerializer : public SaveKit3TypeOf<T>
{
public:
    // Takes the members in the order in which they are to be stored. `subjectOf` turns the value
    // being handled into what the member functions work on: the system for a module, the record
    // itself for a record.
    KeyedSerializer(std::string fullName, std::vector<Keyed<Subject>> members, Subject (*subjectOf)(T&))
        : SaveKit3TypeOf<T>(std::move(fullName), kParticleModule), m_Members(std::move(members)),
          m_SubjectOf(subjectOf)
    {
        // Runs over m_Members, because the parameter has been moved from by now. The table maps
        // each key to a position in that vector. Should two members have the same key, emplace
        // keeps the first: both would still be stored, but only the first would be read.
        for (std::size_t i = 0; i < m_Members.size(); ++i)
            m_Keys.emplace(m_Members[i].key, i);
    }

    void Write(const T& value, SaveKit3Writer& writer) const override
    {
        // The copy is needed because m_SubjectOf takes a non-const reference while the value
        // arrives const. The copy of a module still points to the same system, so the getters read
        // live settings.
        T copy = value; // a plain record or module handle
        writer.StartWriteObject();
        // Each member writes its own key and value, so this order is the order in the stored
        // object.
        for (const Keyed<Subject>& member : m_Members)
            member.write(m_SubjectOf(copy), writer);
        writer.EndWriteObject();
    }

    // Reads the object key by key into an existing value. Members whose keys are absent keep what
    // they had, and each member found is applied at once, so a failure partway leaves the earlier
    // ones applied.
    void ReadInto(SaveKit3Reader& reader, T& target) const override
    {
        // Lasts until the method is left, and so spans the nested reads that the members start.
        savekit3_detail::NestingScope nesting(reader);
        // A true answer means that a null was stored in place of the object. A module or a record
        // is a value and has no null state to take it.
        if (reader.ReadObjectStart())
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + this->FullName() + " is null.");
        // Ends when the reader answers with an empty optional, which marks the end of the
        // properties.
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            // The lookup views the text of `key`, which lives for this round of the loop; the
            // table's own views point to the members' key texts.
            auto found = m_Keys.find(*key);
            // The value has to be consumed even when nobody wants it, since the next step of the
            // loop expects a property name.
            if (found == m_Keys.end())
                reader.SkipValue();
            else
                m_Members[found->second].read(m_SubjectOf(target), reader);
        }
        reader.ReadObjectEnd();
    }

private:
    // Not changed after construction, as the positions held in m_Keys depend on it.
    std::vector<Keyed<Subject>> m_Members;
    // For a module this gives its m_ParticleSystem pointer, for a record a reference to the record
    // itself.
    Subject (*m_SubjectOf)(T&);
    // Views of the members' key texts, not copies, each with its position in m_Members.
    std::unordered_map<std::string_view, std::size_t> m_Keys;
};

// A module's serializer: the module is reached through its system.
template <typename Module>
class ModuleSerializer : public KeyedSerializer<Module, System>
{
protected:
    // Builds the nested type's name with a plus sign, so "NoiseModule" becomes
    // "RazezAraruz.ParticleSystem+NoiseModule". The lambda captures nothing and can therefore be
    // passed as a plain function pointer.
    ModuleSerializer(const char* nestedName, std::vector<Setting> settings)
        : KeyedSerializer<Module, System>(std::string("RazezAraruz.ParticleSystem+") + nestedName,
                                          std::move(settings),
                                          [](Module& module) { return module.m_ParticleSystem; })
    {
    }
};

// ---- curves and gradients ----

constexpr const char* kCurveMultiplier = "curveMultiplier";
// The curve record stores its upper curve under this key and again under `curve`.
constexpr const char* kCurveMax = "curveMax";
constexpr const char* kCurveMin = "curveMin";
constexpr const char* kConstantMax = "constantMax";
constexpr const char* kConstantMin = "constantMin";
// A second name for the `constantMax` member of the curve record, not a member of its own.
constexpr const char* kConstant = "constant";
// Serves two owners: in the curve record it is a second name for the upper curve, in the
// inherit-velocity module it is the module's own curve setting.
constexpr const char* kCurve = "curve";
constexpr const char* kGradientMax = "gradientMax";
constexpr const char* kGradientMin = "gradientMin";
constexpr const char* kColorMax = "colorMax";
constexpr const char* kColorMin = "colorMin";
// A second name for the `gradientMax` member of the gradient record.
constexpr const char* kGradient = "gradient";

// A record member: its key and where it lives; two keys may name one member (the later stored wins).
template <typename Record, typename M>
Keyed<Record&> MemberOf(const char* key, M Record::*field)
{
    // Works through a pointer to member, so one pair of lambdas serves a field of whatever type
    // the record has. The record arrives by reference, which lets the read side change the
    // caller's object directly without any engine call.
    return Keyed<Record&>{key,
                          [key, field](Record& value, SaveKit3Writer& writer)
                          { writer.WriteProperty(key, static_cast<StoredAs<M>>(value.*field)); },
                          [field](Record& target, SaveKit3Reader& reader)
                          {
                              // A stored curve or gradient is read as a new object, never into one the
                              // record shares.
                              StoredAs<M> stored{};
                              // Starts as a default value, which for a pointer field is null, so
                              // the reader is given no existing object to fill.
                              reader.ReadTyped(stored);
                              // Assigned only after the read has finished. The cast restores an
                              // enumeration such as the mode and leaves the other field types as
                              // they are.
                              target.*field = static_cast<M>(stored);
                          }};
}

// A plain record's serializer: the record is its own subject.
template <typename Record>
class RecordSerializer : public KeyedSerializer<Record, Record&>
{
protected:
    // The lambda names its return type because a plain `return record` would otherwise yield a
    // copy. It would then neither match the expected function pointer nor let a read reach the
    // caller's record.
    RecordSerializer(const char* fullName, std::vector<Keyed<Record&>> members)
        : KeyedSerializer<Record, Record&>(fullName, std::move(members),
                                           [](Record& record) -> Record& { return record; })
    {
    }
};

// ---- the sub-emitters module ----

constexpr const char* kProperties = "properties";
// Holds references, so its items are written and read one at a time, while the two number arrays
// go through the ordinary serializer for vectors.
constexpr const char* kSystems = "systems";
constexpr const char* kTypes = "types";

using SubEmitters = ParticleSystemSubEmittersModule;

// The sub-emitters as three parallel arrays: properties, systems (by reference) and types. A read
// replaces the module's sub-emitters by the stored ones, in order; the three arrays must be of one
// length, else nothing is changed (a format error). Without stored properties only the enabled flag
// is applied.
class SubEmittersModuleSerializer final : public SaveKit3TypeOf<SubEmitters>
{
public:
    // Spells out the full nested name itself, since this class derives from the general value type
    // and not from ModuleSerializer.
    SubEmittersModuleSerializer()
        : SaveKit3TypeOf<SubEmitters>("RazezAraruz.ParticleSystem+SubEmittersModule", kParticleModule)
    {
    }

    // Gathers the three lists completely before the first output, so a read that fails leaves no
    // half-written object. A module without a live system is refused by OnSystem at the same
    // point.
    void Write(const SubEmitters& module, SaveKit3Writer& writer) const override
    {
        const System system = module.m_ParticleSystem;
        std::vector<std::int32_t> properties;
        std::vector<ParticleSystem*> systems;
        std::vector<std::int32_t> types;
        OnSystem(system, "read",
                 [&]
                 {
                     // One pass fills the three lists together, so entry i of each describes the
                     // same sub-emitter. ReadInto relies on this pairing.
                     for (std::int32_t i = 0; i < SubEmitters::GetSubEmittersCount(system); ++i)
                     {
                         properties.push_back(SubEmitters::GetSubEmitterProperties(system, i));
                         systems.push_back(SubEmitters::GetSubEmitterSystem(system, i));
                         types.push_back(SubEmitters::GetSubEmitterType(system, i));
                     }
                 });
        writer.StartWriteObject();
        writer.WriteProperty(kProperties, properties);
        // The property, the collection and each item are opened and closed by hand, because each
        // item is a reference value rather than something an ordinary serializer writes.
        writer.StartWriteProperty(kSystems);
        writer.StartWriteCollection(systems.size());
        for (std::size_t i = 0; i < systems.size(); ++i)
        {
            // Start and end calls must enclose each item and carry the same index.
            writer.StartWriteCollectionItem(i);
            SaveKit3WriteRefValue(writer, SaveKit3IdOf(systems[i]));
            writer.EndWriteCollectionItem(i);
        }
        writer.EndWriteCollection();
        writer.EndWriteProperty();
        writer.WriteProperty(kTypes, types);
        writer.EndWriteObject();
    }

    // Reads the whole object before touching the list of sub-emitters, because the three arrays
    // may be stored in a different order and mean something only together. The enabled flag needs
    // no partner and is applied as soon as it is met.
    void ReadInto(SaveKit3Reader& reader, SubEmitters& module) const override
    {
        const System system = module.m_ParticleSystem;
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadObjectStart())
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored " + FullName() + " is null.");
        // An optional, so that a missing list can be told from an empty one. An empty stored list
        // has a value of size 0 and, if the other two are empty as well, removes the module's
        // sub-emitters; a missing one leaves them alone.
        std::optional<std::vector<std::int32_t>> properties;
        std::vector<std::int32_t> systems; // instance ids, 0 for none
        std::vector<std::int32_t> types;
        while (std::optional<std::string> key = reader.ReadPropertyName())
        {
            if (*key == keys::kEnabled)
            {
                bool enabled = false;
                reader.ReadTyped(enabled);
                // Needs a live system, so a module without one is refused here, before the lists
                // are looked at.
                OnSystem(system, "apply", [&] { SubEmitters::SetEnabled(system, enabled); });
            }
            else if (*key == kProperties)
                reader.ReadTyped(properties.emplace());
            else if (*key == kSystems)
                systems = ReadSystems(reader);
            else if (*key == kTypes)
                reader.ReadTyped(types);
            else
                reader.SkipValue();
        }
        reader.ReadObjectEnd();
        // Systems or types that were stored without properties are read and then dropped.
        if (!properties)
            return;
        // Checked before the first removal. Two properties, two systems and one type, for example,
        // raise here while the module still has its old sub-emitters.
        if (systems.size() != properties->size() || types.size() != properties->size())
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored " + FullName() + " has sub-emitter lists of unequal length.");
        // Removal and adding share one engine call, so nothing is read from the stored data
        // between emptying the list and filling it again.
        OnSystem(system, "apply",
                 [&]
                 {
                     // Removes from the end, so the positions still to be removed do not shift.
                     // The count is taken once: with three sub-emitters i runs 3, 2, 1 and the
                     // positions removed are 2, 1, 0.
                     for (std::int32_t i = SubEmitters::GetSubEmittersCount(system); i > 0; --i)
                         SubEmitters::RemoveSubEmitter(system, i - 1);
                     for (std::size_t k = 0; k < properties->size(); ++k)
                     {
                         // The id becomes an object again only at the moment of use. The static
                         // cast relies on ReadSystems, which takes its non-zero ids from particle
                         // systems only.
                         auto* sub =
                             static_cast<ParticleSystem*>(Object::FindObjectFromInstanceID(systems[k]));
                         // The type comes before the properties here, the reverse of the order in
                         // which the two lists are stored.
                         SubEmitters::AddSubEmitter(system, sub, types[k], (*properties)[k]);
                     }
                 });
    }

private:
    // The stored systems as instance ids (0 for a null or unknown reference), so no managed reference
    // is held where the collector does not look.
    static std::vector<std::int32_t> ReadSystems(SaveKit3Reader& reader)
    {
        // The array is a nesting level of its own, inside the one ReadInto has opened for the
        // module.
        savekit3_detail::NestingScope nesting(reader);
        std::vector<std::int32_t> ids;
        // A stored null counts as an empty list. The length check in ReadInto then accepts it only
        // if properties and types are empty too.
        if (reader.ReadArrayStart())
            return ids;
        // False for an empty array. When it is true the first item has already been opened, so the
        // loop reads before it asks whether that item was the last.
        if (reader.ReadArrayItemStart())
        {
            do
            {
                ParticleSystem* sub = SaveKit3ReadReferenced<ParticleSystem>(reader);
                // An entry is added for each item, even when the reference leads nowhere. Leaving
                // one out would shift the later systems against their types and properties.
                ids.push_back(sub != nullptr ? sub->GetInstanceID() : 0);
            } while (!reader.ReadArrayItemEnd());
        }
        reader.ReadArrayEnd();
        return ids;
    }
};
} // namespace

namespace
{
// Stores eight keys over six fields: `constant` repeats m_ConstantMax and `curve` repeats
// m_CurveMax. Both names carry the same value when written here. In data where they differ, the
// later key decides: `constantMax` 5 followed by `constant` 7 leaves 7.
class MinMaxCurveSerializer final : public RecordSerializer<ParticleSystemMinMaxCurve>
{
    using C = ParticleSystemMinMaxCurve;

public:
    // The two second names stand last, so for data written in this order they are the ones that
    // settle the shared fields.
    MinMaxCurveSerializer()
        : RecordSerializer<C>(
              "RazezAraruz.ParticleSystem+MinMaxCurve",
              {MemberOf(keys::kMode, &C::m_Mode), MemberOf(kCurveMultiplier, &C::m_CurveMultiplier),
               MemberOf(kCurveMax, &C::m_CurveMax), MemberOf(kCurveMin, &C::m_CurveMin),
               MemberOf(kConstantMax, &C::m_ConstantMax), MemberOf(kConstantMin, &C::m_ConstantMin),
               MemberOf(kConstant, &C::m_ConstantMax), MemberOf(kCurve, &C::m_CurveMax)})
    {
    }
};

// Stores seven keys over five fields: `color` is a second name for m_ColorMax and `gradient` for
// m_GradientMax.
class MinMaxGradientSerializer final : public RecordSerializer<ParticleSystemMinMaxGradient>
{
    using G = ParticleSystemMinMaxGradient;

public:
    // The colours are stored as plain values, the gradients through the serializer of the gradient
    // object. Mode comes first, but the reading does not depend on it: each member is taken as
    // stored, whatever the mode says.
    MinMaxGradientSerializer()
        : RecordSerializer<G>("RazezAraruz.ParticleSystem+MinMaxGradient",
                              {MemberOf(keys::kMode, &G::m_Mode), MemberOf(kGradientMax, &G::m_GradientMax),
                               MemberOf(kGradientMin, &G::m_GradientMin), MemberOf(kColorMax, &G::m_ColorMax),
                               MemberOf(kColorMin, &G::m_ColorMin), MemberOf(keys::kColor, &G::m_ColorMax),
                               MemberOf(kGradient, &G::m_GradientMax)})
    {
    }
};
} // namespace

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<ParticleSystemMinMaxCurve>::Make()
{
    // The only way to the class from other code, since the class itself is local to this source.
    return std::make_unique<MinMaxCurveSerializer>();
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<ParticleSystemMinMaxGradient>::Make()
{
    // Returned as the base type; the caller owns the serializer.
    return std::make_unique<MinMaxGradientSerializer>();
}

// A module's serializer class (named `Nested` followed by Serializer), the module it handles, the
// module's nested type name, its settings in order; and the module's factory.
#define SAVEKIT3_PARTICLE_MODULE(Serializer, Module, Nested, ...)                                            \
    namespace                                                                                                \
    {                                                                                                        \
    class Serializer final : public ModuleSerializer<Module>                                                 \
    {                                                                                                        \
        using M = Module;                                                                                    \
                                                                                                             \
    public:                                                                                                  \
        Serializer() : ModuleSerializer<Module>(#Nested, {__VA_ARGS__}) {}                                   \
    };                                                                                                       \
    }                                                                                                        \
    std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Module>::Make()                                  \
    {                                                                                                        \
        return std::make_unique<Serializer>();                                                               \
    }

// In each of these lists M stands for the module, and the helper follows the accessor signatures.
// Several keys may share accessors: main's `startSize` and `startSizeX` both use the X size,
// `startRotation` uses the Z rotation, and noise's `strength` and `remap` use the X axis. Such
// settings are stored twice and applied twice, the later one last. In stored order a curve comes
// before its multiplier, so the multiplier's setter runs after the curve's. A new setting belongs
// at the place where it should be stored and applied.
SAVEKIT3_PARTICLE_MODULE(
    CollisionModuleSerializer, ParticleSystemCollisionModule, CollisionModule,
    Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled), Plain("type", &M::GetType, &M::SetType),
    Plain(keys::kMode, &M::GetMode, &M::SetMode), Filled("dampen", &M::GetDampen, &M::SetDampen),
    Plain("dampenMultiplier", &M::GetDampenMultiplier, &M::SetDampenMultiplier),
    Filled("bounce", &M::GetBounce, &M::SetBounce),
    Plain("bounceMultiplier", &M::GetBounceMultiplier, &M::SetBounceMultiplier),
    Filled("lifetimeLoss", &M::GetLifetimeLoss, &M::SetLifetimeLoss),
    Plain("lifetimeLossMultiplier", &M::GetLifetimeLossMultiplier, &M::SetLifetimeLossMultiplier),
    Plain("minKillSpeed", &M::GetMinKillSpeed, &M::SetMinKillSpeed),
    Plain("maxKillSpeed", &M::GetMaxKillSpeed, &M::SetMaxKillSpeed),
    Plain("collidesWith", &M::GetCollidesWith, &M::SetCollidesWith),
    Plain("enableDynamicColliders", &M::GetEnableDynamicColliders, &M::SetEnableDynamicColliders),
    Plain("maxCollisionShapes", &M::GetMaxCollisionShapes, &M::SetMaxCollisionShapes),
    Plain("quality", &M::GetQuality, &M::SetQuality), Plain("voxelSize", &M::GetVoxelSize, &M::SetVoxelSize),
    Plain("radiusScale", &M::GetRadiusScale, &M::SetRadiusScale),
    Plain("sendCollisionMessages", &M::GetUsesCollisionMessages, &M::SetUsesCollisionMessages))

SAVEKIT3_PARTICLE_MODULE(ColorBySpeedModuleSerializer, ParticleSystemColorBySpeedModule, ColorBySpeedModule,
                         Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Filled(keys::kColor, &M::GetColor, &M::SetColor),
                         Filled("range", &M::INTERNAL_CALL_GetRange, &M::INTERNAL_CALL_SetRange))

SAVEKIT3_PARTICLE_MODULE(ColorOverLifetimeModuleSerializer, ParticleSystemColorOverLifetimeModule,
                         ColorOverLifetimeModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Filled(keys::kColor, &M::GetColor, &M::SetColor))

SAVEKIT3_PARTICLE_MODULE(EmissionModuleSerializer, ParticleSystemEmissionModule, EmissionModule,
                         Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Filled("rateOverTime", &M::GetRateOverTime, &M::SetRateOverTime),
                         Plain("rateOverTimeMultiplier", &M::GetRateOverTimeMultiplier,
                               &M::SetRateOverTimeMultiplier),
                         Filled("rateOverDistance", &M::GetRateOverDistance, &M::SetRateOverDistance),
                         Plain("rateOverDistanceMultiplier", &M::GetRateOverDistanceMultiplier,
                               &M::SetRateOverDistanceMultiplier))

SAVEKIT3_PARTICLE_MODULE(ExternalForcesModuleSerializer, ParticleSystemExternalForcesModule,
                         ExternalForcesModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Plain("multiplier", &M::GetMultiplier, &M::SetMultiplier))

SAVEKIT3_PARTICLE_MODULE(ForceOverLifetimeModuleSerializer, ParticleSystemForceOverLifetimeModule,
                         ForceOverLifetimeModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Filled(keys::kX, &M::GetX, &M::SetX), Filled(keys::kY, &M::GetY, &M::SetY),
                         Filled(keys::kZ, &M::GetZ, &M::SetZ),
                         Plain("xMultiplier", &M::GetXMultiplier, &M::SetXMultiplier),
                         Plain("yMultiplier", &M::GetYMultiplier, &M::SetYMultiplier),
                         Plain("zMultiplier", &M::GetZMultiplier, &M::SetZMultiplier),
                         WorldSpaceFlag("space", &M::GetWorldSpace, &M::SetWorldSpace),
                         Plain("randomized", &M::GetRandomized, &M::SetRandomized))

SAVEKIT3_PARTICLE_MODULE(InheritVelocityModuleSerializer, ParticleSystemInheritVelocityModule,
                         InheritVelocityModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Plain(keys::kMode, &M::GetMode, &M::SetMode),
                         Filled(kCurve, &M::GetCurve, &M::SetCurve),
                         Plain(kCurveMultiplier, &M::GetCurveMultiplier, &M::SetCurveMultiplier))

SAVEKIT3_PARTICLE_MODULE(
    LightsModuleSerializer, ParticleSystemLightsModule, LightsModule,
    Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled), Plain("ratio", &M::GetRatio, &M::SetRatio),
    Plain("useRandomDistribution", &M::GetUseRandomDistribution, &M::SetUseRandomDistribution),
    Reference("light", &M::GetLightPrefab, &M::SetLightPrefab),
    Plain("useParticleColor", &M::GetUseParticleColor, &M::SetUseParticleColor),
    Plain("sizeAffectsRange", &M::GetSizeAffectsRange, &M::SetSizeAffectsRange),
    Plain("alphaAffectsIntensity", &M::GetAlphaAffectsIntensity, &M::SetAlphaAffectsIntensity),
    Filled("range", &M::GetRange, &M::SetRange),
    Plain("rangeMultiplier", &M::GetRangeMultiplier, &M::SetRangeMultiplier),
    Filled("intensity", &M::GetIntensity, &M::SetIntensity),
    Plain("intensityMultiplier", &M::GetIntensityMultiplier, &M::SetIntensityMultiplier),
    Plain("maxLights", &M::GetMaxLights, &M::SetMaxLights))

SAVEKIT3_PARTICLE_MODULE(
    LimitVelocityOverLifetimeModuleSerializer, ParticleSystemLimitVelocityOverLifetimeModule,
    LimitVelocityOverLifetimeModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
    Filled("limitX", &M::GetX, &M::SetX), Plain("limitXMultiplier", &M::GetXMultiplier, &M::SetXMultiplier),
    Filled("limitY", &M::GetY, &M::SetY), Plain("limitYMultiplier", &M::GetYMultiplier, &M::SetYMultiplier),
    Filled("limitZ", &M::GetZ, &M::SetZ), Plain("limitZMultiplier", &M::GetZMultiplier, &M::SetZMultiplier),
    Filled("limit", &M::GetMagnitude, &M::SetMagnitude),
    Plain("limitMultiplier", &M::GetMagnitudeMultiplier, &M::SetMagnitudeMultiplier),
    Plain("dampen", &M::GetDampen, &M::SetDampen),
    Plain("separateAxes", &M::GetSeparateAxes, &M::SetSeparateAxes),
    WorldSpaceFlag("space", &M::GetWorldSpace, &M::SetWorldSpace))

SAVEKIT3_PARTICLE_MODULE(
    MainModuleSerializer, ParticleSystemMainModule, MainModule,
    Plain("duration", &M::GetDuration, &M::SetDuration), Plain("loop", &M::GetLoop, &M::SetLoop),
    Plain("prewarm", &M::GetPrewarm, &M::SetPrewarm),
    Filled("startDelay", &M::GetStartDelay, &M::SetStartDelay),
    Plain("startDelayMultiplier", &M::GetStartDelayMultiplier, &M::SetStartDelayMultiplier),
    Filled("startLifetime", &M::GetStartLifetime, &M::SetStartLifetime),
    Plain("startLifetimeMultiplier", &M::GetStartLifetimeMultiplier, &M::SetStartLifetimeMultiplier),
    Filled("startSpeed", &M::GetStartSpeed, &M::SetStartSpeed),
    Plain("startSpeedMultiplier", &M::GetStartSpeedMultiplier, &M::SetStartSpeedMultiplier),
    Plain("startSize3D", &M::GetStartSize3D, &M::SetStartSize3D),
    Filled("startSize", &M::GetStartSizeX, &M::SetStartSizeX),
    Plain("startSizeMultiplier", &M::GetStartSizeXMultiplier, &M::SetStartSizeXMultiplier),
    Filled("startSizeX", &M::GetStartSizeX, &M::SetStartSizeX),
    Plain("startSizeXMultiplier", &M::GetStartSizeXMultiplier, &M::SetStartSizeXMultiplier),
    Filled("startSizeY", &M::GetStartSizeY, &M::SetStartSizeY),
    Plain("startSizeYMultiplier", &M::GetStartSizeYMultiplier, &M::SetStartSizeYMultiplier),
    Filled("startSizeZ", &M::GetStartSizeZ, &M::SetStartSizeZ),
    Plain("startSizeZMultiplier", &M::GetStartSizeZMultiplier, &M::SetStartSizeZMultiplier),
    Plain("startRotation3D", &M::GetStartRotation3D, &M::SetStartRotation3D),
    Filled("startRotation", &M::GetStartRotationZ, &M::SetStartRotationZ),
    Plain("startRotationMultiplier", &M::GetStartRotationZMultiplier, &M::SetStartRotationZMultiplier),
    Filled("startRotationX", &M::GetStartRotationX, &M::SetStartRotationX),
    Plain("startRotationXMultiplier", &M::GetStartRotationXMultiplier, &M::SetStartRotationXMultiplier),
    Filled("startRotationY", &M::GetStartRotationY, &M::SetStartRotationY),
    Plain("startRotationYMultiplier", &M::GetStartRotationYMultiplier, &M::SetStartRotationYMultiplier),
    Filled("startRotationZ", &M::GetStartRotationZ, &M::SetStartRotationZ),
    Plain("startRotationZMultiplier", &M::GetStartRotationZMultiplier, &M::SetStartRotationZMultiplier),
    Plain("randomizeRotationDirection", &M::GetFlipRotation, &M::SetFlipRotation),
    Filled("startColor", &M::GetStartColor, &M::SetStartColor),
    Filled("gravityModifier", &M::GetGravityModifier, &M::SetGravityModifier),
    Plain("gravityModifierMultiplier", &M::GetGravityModifierMultiplier, &M::SetGravityModifierMultiplier),
    Plain("simulationSpace", &M::GetSimulationSpace, &M::SetSimulationSpace),
    Reference("customSimulationSpace", &M::GetCustomSimulationSpace, &M::SetCustomSimulationSpace),
    Plain("simulationSpeed", &M::GetSimulationSpeed, &M::SetSimulationSpeed),
    Plain("scalingMode", &M::GetScalingMode, &M::SetScalingMode),
    Plain("playOnAwake", &M::GetPlayOnAwake, &M::SetPlayOnAwake),
    Plain("maxParticles", &M::GetMaxParticles, &M::SetMaxParticles))

SAVEKIT3_PARTICLE_MODULE(NoiseModuleSerializer, ParticleSystemNoiseModule, NoiseModule,
                         Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Plain("separateAxes", &M::GetSeparateAxes, &M::SetSeparateAxes),
                         Filled("strength", &M::GetStrengthX, &M::SetStrengthX),
                         Plain("strengthMultiplier", &M::GetStrengthXMultiplier, &M::SetStrengthXMultiplier),
                         Filled("strengthX", &M::GetStrengthX, &M::SetStrengthX),
                         Plain("strengthXMultiplier", &M::GetStrengthXMultiplier, &M::SetStrengthXMultiplier),
                         Filled("strengthY", &M::GetStrengthY, &M::SetStrengthY),
                         Plain("strengthYMultiplier", &M::GetStrengthYMultiplier, &M::SetStrengthYMultiplier),
                         Filled("strengthZ", &M::GetStrengthZ, &M::SetStrengthZ),
                         Plain("strengthZMultiplier", &M::GetStrengthZMultiplier, &M::SetStrengthZMultiplier),
                         Plain("frequency", &M::GetFrequency, &M::SetFrequency),
                         Plain("damping", &M::GetDamping, &M::SetDamping),
                         Plain("octaveCount", &M::GetOctaveCount, &M::SetOctaveCount),
                         Plain("octaveMultiplier", &M::GetOctaveMultiplier, &M::SetOctaveMultiplier),
                         Plain("octaveScale", &M::GetOctaveScale, &M::SetOctaveScale),
                         Plain("quality", &M::GetQuality, &M::SetQuality),
                         Filled("scrollSpeed", &M::GetScrollSpeed, &M::SetScrollSpeed),
                         Plain("scrollSpeedMultiplier", &M::GetScrollSpeedMultiplier,
                               &M::SetScrollSpeedMultiplier),
                         Plain("remapEnabled", &M::GetRemapEnabled, &M::SetRemapEnabled),
                         Filled("remap", &M::GetRemapX, &M::SetRemapX),
                         Plain("remapMultiplier", &M::GetRemapXMultiplier, &M::SetRemapXMultiplier),
                         Filled("remapX", &M::GetRemapX, &M::SetRemapX),
                         Plain("remapXMultiplier", &M::GetRemapXMultiplier, &M::SetRemapXMultiplier),
                         Filled("remapY", &M::GetRemapY, &M::SetRemapY),
                         Plain("remapYMultiplier", &M::GetRemapYMultiplier, &M::SetRemapYMultiplier),
                         Filled("remapZ", &M::GetRemapZ, &M::SetRemapZ),
                         Plain("remapZMultiplier", &M::GetRemapZMultiplier, &M::SetRemapZMultiplier))

// The rotation and size modules share their axis rows; the by-speed ones add their speed range.
#define SAVEKIT3_AXIS_SETTINGS                                                                               \
    Filled(keys::kX, &M::GetX, &M::SetX), Plain("xMultiplier", &M::GetXMultiplier, &M::SetXMultiplier),      \
        Filled(keys::kY, &M::GetY, &M::SetY), Plain("yMultiplier", &M::GetYMultiplier, &M::SetYMultiplier),  \
        Filled(keys::kZ, &M::GetZ, &M::SetZ), Plain("zMultiplier", &M::GetZMultiplier, &M::SetZMultiplier),  \
        Plain("separateAxes", &M::GetSeparateAxes, &M::SetSeparateAxes)
#define SAVEKIT3_SIZE_SETTINGS                                                                               \
    Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled), Filled(keys::kSize, &M::GetX, &M::SetX),          \
        Plain("sizeMultiplier", &M::GetXMultiplier, &M::SetXMultiplier), SAVEKIT3_AXIS_SETTINGS

SAVEKIT3_PARTICLE_MODULE(RotationBySpeedModuleSerializer, ParticleSystemRotationBySpeedModule,
                         RotationBySpeedModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         SAVEKIT3_AXIS_SETTINGS,
                         Filled("range", &M::INTERNAL_CALL_GetRange, &M::INTERNAL_CALL_SetRange))
SAVEKIT3_PARTICLE_MODULE(RotationOverLifetimeModuleSerializer, ParticleSystemRotationOverLifetimeModule,
                         RotationOverLifetimeModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         SAVEKIT3_AXIS_SETTINGS)
SAVEKIT3_PARTICLE_MODULE(SizeBySpeedModuleSerializer, ParticleSystemSizeBySpeedModule, SizeBySpeedModule,
                         SAVEKIT3_SIZE_SETTINGS,
                         Filled("range", &M::INTERNAL_CALL_GetRange, &M::INTERNAL_CALL_SetRange))
SAVEKIT3_PARTICLE_MODULE(SizeOverLifetimeModuleSerializer, ParticleSystemSizeOverLifetimeModule,
                         SizeOverLifetimeModule, SAVEKIT3_SIZE_SETTINGS)

#undef SAVEKIT3_SIZE_SETTINGS
#undef SAVEKIT3_AXIS_SETTINGS

SAVEKIT3_PARTICLE_MODULE(
    ShapeModuleSerializer, ParticleSystemShapeModule, ShapeModule,
    Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
    Plain("shapeType", &M::GetShapeType, &M::SetShapeType),
    Plain("randomDirectionAmount", &M::GetRandomDirectionAmount, &M::SetRandomDirectionAmount),
    Plain("sphericalDirectionAmount", &M::GetSphericalDirectionAmount, &M::SetSphericalDirectionAmount),
    Plain("alignToDirection", &M::GetAlignToDirection, &M::SetAlignToDirection),
    Plain("radius", &M::GetRadius, &M::SetRadius), Plain("angle", &M::GetAngle, &M::SetAngle),
    Plain("length", &M::GetLength, &M::SetLength),
    Filled("box", &M::INTERNAL_CALL_GetScale, &M::INTERNAL_CALL_SetScale),
    Plain("meshShapeType", &M::GetMeshShapeType, &M::SetMeshShapeType),
    Reference("mesh", &M::GetMesh, &M::SetMesh),
    Reference("meshRenderer", &M::GetMeshRenderer, &M::SetMeshRenderer),
    Reference("skinnedMeshRenderer", &M::GetSkinnedMeshRenderer, &M::SetSkinnedMeshRenderer),
    Plain("useMeshMaterialIndex", &M::GetUseMeshMaterialIndex, &M::SetUseMeshMaterialIndex),
    Plain("meshMaterialIndex", &M::GetMeshMaterialIndex, &M::SetMeshMaterialIndex),
    Plain("useMeshColors", &M::GetUseMeshColors, &M::SetUseMeshColors),
    Plain("normalOffset", &M::GetNormalOffset, &M::SetNormalOffset), Plain("arc", &M::GetArc, &M::SetArc))

SAVEKIT3_PARTICLE_MODULE(
    TextureSheetAnimationModuleSerializer, ParticleSystemTextureSheetAnimationModule,
    TextureSheetAnimationModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
    Plain("numTilesX", &M::GetNumTilesX, &M::SetNumTilesX),
    Plain("numTilesY", &M::GetNumTilesY, &M::SetNumTilesY),
    Plain("animation", &M::GetAnimationType, &M::SetAnimationType),
    Plain("useRandomRow", &M::GetUseRandomRow, &M::SetUseRandomRow),
    Filled("frameOverTime", &M::GetFrameOverTime, &M::SetFrameOverTime),
    Plain("frameOverTimeMultiplier", &M::GetFrameOverTimeMultiplier, &M::SetFrameOverTimeMultiplier),
    Filled("startFrame", &M::GetStartFrame, &M::SetStartFrame),
    Plain("startFrameMultiplier", &M::GetStartFrameMultiplier, &M::SetStartFrameMultiplier),
    Plain("cycleCount", &M::GetCycleCount, &M::SetCycleCount),
    Plain("rowIndex", &M::GetRowIndex, &M::SetRowIndex),
    Plain("uvChannelMask", &M::GetUVChannelMask, &M::SetUVChannelMask),
    Plain("flipU", &M::GetFlipU, &M::SetFlipU), Plain("flipV", &M::GetFlipV, &M::SetFlipV))

SAVEKIT3_PARTICLE_MODULE(
    TrailModuleSerializer, ParticleSystemTrailModule, TrailModule,
    Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled), Plain("ratio", &M::GetRatio, &M::SetRatio),
    Filled("lifetime", &M::GetLifetime, &M::SetLifetime),
    Plain("lifetimeMultiplier", &M::GetLifetimeMultiplier, &M::SetLifetimeMultiplier),
    Plain("minVertexDistance", &M::GetMinVertexDistance, &M::SetMinVertexDistance),
    Plain("textureMode", &M::GetTextureMode, &M::SetTextureMode),
    Plain("worldSpace", &M::GetWorldSpace, &M::SetWorldSpace),
    Plain("dieWithParticles", &M::GetDieWithParticles, &M::SetDieWithParticles),
    Plain("sizeAffectsWidth", &M::GetSizeAffectsWidth, &M::SetSizeAffectsWidth),
    Plain("sizeAffectsLifetime", &M::GetSizeAffectsLifetime, &M::SetSizeAffectsLifetime),
    Plain("inheritParticleColor", &M::GetInheritParticleColor, &M::SetInheritParticleColor),
    Filled("colorOverLifetime", &M::GetColorOverLifetime, &M::SetColorOverLifetime),
    Filled("widthOverTrail", &M::GetWidthOverTrail, &M::SetWidthOverTrail),
    Plain("widthOverTrailMultiplier", &M::GetWidthOverTrailMultiplier, &M::SetWidthOverTrailMultiplier),
    Filled("colorOverTrail", &M::GetColorOverTrail, &M::SetColorOverTrail))

SAVEKIT3_PARTICLE_MODULE(TriggerModuleSerializer, ParticleSystemTriggerModule, TriggerModule,
                         Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Plain("inside", &M::GetInside, &M::SetInside),
                         Plain("outside", &M::GetOutside, &M::SetOutside),
                         Plain("enter", &M::GetEnter, &M::SetEnter), Plain("exit", &M::GetExit, &M::SetExit),
                         Plain("radiusScale", &M::GetRadiusScale, &M::SetRadiusScale))

SAVEKIT3_PARTICLE_MODULE(VelocityOverLifetimeModuleSerializer, ParticleSystemVelocityOverLifetimeModule,
                         VelocityOverLifetimeModule, Plain(keys::kEnabled, &M::GetEnabled, &M::SetEnabled),
                         Filled(keys::kX, &M::GetX, &M::SetX), Filled(keys::kY, &M::GetY, &M::SetY),
                         Filled(keys::kZ, &M::GetZ, &M::SetZ),
                         Plain("xMultiplier", &M::GetXMultiplier, &M::SetXMultiplier),
                         Plain("yMultiplier", &M::GetYMultiplier, &M::SetYMultiplier),
                         Plain("zMultiplier", &M::GetZMultiplier, &M::SetZMultiplier),
                         WorldSpaceFlag("space", &M::GetWorldSpace, &M::SetWorldSpace))

#undef SAVEKIT3_PARTICLE_MODULE

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<ParticleSystemSubEmittersModule>::Make()
{
    // Written out by hand because this module's serializer is not one of those the macro defines.
    return std::make_unique<SubEmittersModuleSerializer>();
}

// ---- the particle system ----

namespace
{
// The three play-state keys are named constants because SystemMembers and IsPlayState must both
// use them: a key spelled differently in one of the two would be treated as an ordinary setting
// and pause the system.
constexpr const char* kIsPaused = "isPaused";
constexpr const char* kIsPlaying = "isPlaying";
constexpr const char* kIsStopped = "isStopped";

// One stored member of a particle system; `read` is empty for the modules that are stored only.
struct SystemMember
{
    // Viewed by the table in SystemKeys, so it has to point to text that lives as long as the
    // program.
    const char* key;
    // A plain function pointer, which cannot carry captured data. The key is therefore passed in
    // on each call, and getters are supplied as template arguments.
    void (*write)(ParticleSystem&, const char* key, SaveKit3Writer&);
    // Null marks a member that is written but never applied; SystemKeys leaves such members out,
    // so this pointer is not called when it is null.
    void (*read)(ParticleSystem&, SaveKit3Reader&);
};

// The getter is a template argument, so each module gets a function of its own with a plain
// address that fits SystemMember. The getter's return type selects the module's serializer.
template <auto Get>
void WriteModule(ParticleSystem& system, const char* key, SaveKit3Writer& writer)
{
    writer.WriteProperty(key, (system.*Get)());
}

template <auto Get>
void ReadModule(ParticleSystem& system, SaveKit3Reader& reader)
{
    // A local handle that carries the pointer to the live system. Reading into it calls the
    // setters on that system, which is why the handle is not handed back afterwards.
    auto module = (system.*Get)();
    reader.ReadTyped(module);
}

// With `read` false, the member is stored without a read function. The system's table does this
// for `shape`, `sizeBySpeed` and `sizeOverLifetime`: their data is written, but on loading their
// keys count as unknown.
template <auto Get>
SystemMember Module(const char* key, bool read = true)
{
    return SystemMember{key, &WriteModule<Get>, read ? &ReadModule<Get> : nullptr};
}

// Shared by the play-state flags and `useAutoRandomSeed`; they differ only in what reading them
// does.
template <auto Get>
void WriteFlag(ParticleSystem& system, const char* key, SaveKit3Writer& writer)
{
    bool value = false;
    SaveKit3EngineCall("read", "a particle system", [&] { value = (system.*Get)(); });
    writer.WriteProperty(key, value);
}

// A stored play-state flag that is true pauses, plays or stops the system (children included).
template <auto Get, void (*Apply)(ParticleSystem&)>
SystemMember PlayState(const char* key)
{
    // The lambda can be stored as a plain function pointer because Apply is a template argument
    // and not a capture.
    return SystemMember{key, &WriteFlag<Get>,
                        [](ParticleSystem& system, SaveKit3Reader& reader)
                        {
                            bool value = false;
                            reader.ReadTyped(value);
                            // A false flag is read and then has no effect. With `isPaused` false,
                            // `isPlaying` true and `isStopped` false, the only call made is Play.
                            if (value)
                                SaveKit3EngineCall("apply", "a particle system", [&] { Apply(system); });
                        }};
}

// The three functions below give Pause, Play and Stop one common signature, so that PlayState can
// take them as template arguments.
void PauseAll(ParticleSystem& system)
{
    system.Pause(true);
}
void PlayAll(ParticleSystem& system)
{
    system.Play(true);
}
void StopAll(ParticleSystem& system)
{
    // The children are stopped as well, and the behaviour passed is StopEmitting for each stored
    // flag that asks for a stop.
    system.Stop(true, ParticleSystemStopBehavior::StopEmitting);
}

// Lists the system's members in stored order. Because keys are applied as they are met, it is also
// the order of application for data written here, and the play-state entries must stay last: a
// setting applied after them would pause the system again.
const std::vector<SystemMember>& SystemMembers()
{
    using PS = ParticleSystem;
    // Built on the first call and kept until the program ends. It is const and never resized, so
    // SystemKeys may hold pointers to its elements.
    static const std::vector<SystemMember> members = {
        {keys::kTime,
         [](PS& system, const char* key, SaveKit3Writer& writer)
         {
             float time = 0.0f;
             SaveKit3EngineCall("read", "a particle system", [&] { time = system.get_time(); });
             writer.WriteProperty(key, time);
         },
         [](PS& system, SaveKit3Reader& reader)
         {
             // Read before the engine call, so that only the setter itself runs inside it.
             float time = 0.0f;
             reader.ReadTyped(time);
             SaveKit3EngineCall("apply", "a particle system", [&] { system.set_time(time); });
         }},
        {keys::kHideFlags,
         [](PS& system, const char* key, SaveKit3Writer& writer)
         {
             HideFlags flags = HideFlags::None;
             SaveKit3EngineCall("read", "a particle system", [&] { flags = system.get_hideFlags(); });
             // Stored as a number, in the same form as the light and the camera use.
             writer.WriteProperty(key, static_cast<std::int32_t>(flags));
         },
         [](PS& system, SaveKit3Reader& reader)
         {
             std::int32_t flags = 0;
             reader.ReadTyped(flags);
             // The cast back accepts whatever number was stored; no range is checked here.
             SaveKit3EngineCall("apply", "a particle system",
                                [&] { system.set_hideFlags(static_cast<HideFlags>(flags)); });
         }},
        Module<&PS::get_collision>("collision"),
        Module<&PS::get_colorBySpeed>("colorBySpeed"),
        Module<&PS::get_colorOverLifetime>("colorOverLifetime"),
        Module<&PS::get_emission>("emission"),
        Module<&PS::get_externalForces>("externalForces"),
        Module<&PS::get_forceOverLifetime>("forceOverLifetime"),
        Module<&PS::get_inheritVelocity>("inheritVelocity"),
        Module<&PS::get_lights>("lights"),
        Module<&PS::get_limitVelocityOverLifetime>("limitVelocityOverLifetime"),
        Module<&PS::get_main>("main"),
        Module<&PS::get_noise>("noise"),
        // Spelled so in stored data.
        Module<&PS::get_rotationBySpeed>("rotatonBySpeed"),
        Module<&PS::get_rotationOverLifetime>("rotationOverLifetime"),
        Module<&PS::get_shape>("shape", false),
        Module<&PS::get_sizeBySpeed>("sizeBySpeed", false),
        Module<&PS::get_sizeOverLifetime>("sizeOverLifetime", false),
        Module<&PS::get_subEmitters>("subEmitters"),
        Module<&PS::get_textureSheetAnimation>("textureSheetAnimation"),
        Module<&PS::get_trails>("trails"),
        Module<&PS::get_trigger>("trigger"),
        {"useAutoRandomSeed", &WriteFlag<&PS::get_useAutoRandomSeed>,
         [](PS& system, SaveKit3Reader& reader)
         {
             // An ordinary setting as far as ReadMember is concerned, so the system has been
             // paused by the time this is applied.
             bool value = false;
             reader.ReadTyped(value);
             SaveKit3EngineCall("apply", "a particle system", [&] { system.set_useAutoRandomSeed(value); });
         }},
        Module<&PS::get_velocityOverLifetime>("velocityOverLifetime"),
        PlayState<&PS::get_isPaused, &PauseAll>(kIsPaused),
        PlayState<&PS::get_isPlaying, &PlayAll>(kIsPlaying),
        PlayState<&PS::get_isStopped, &StopAll>(kIsStopped),
    };
    return members;
}

// The lookup used for reading. It is derived from SystemMembers, so a new member needs an entry
// only there.
const std::unordered_map<std::string_view, const SystemMember*>& SystemKeys()
{
    static const std::unordered_map<std::string_view, const SystemMember*> table = []
    {
        std::unordered_map<std::string_view, const SystemMember*> keyTable;
        // The loop variable must be a reference: the table stores its address, which has to be
        // that of the element in the static list and not of a copy that ends with each round.
        for (const SystemMember& member : SystemMembers())
            if (member.read != nullptr)
                keyTable.emplace(member.key, &member);
        return keyTable;
    }();
    // Built once by the lambda on the first call; later calls return the same table.
    return table;
}

// Separates the keys that decide whether the system runs from the settings applied while it is
// paused. The view is compared with the constants by text.
bool IsPlayState(std::string_view key)
{
    return key == kIsPaused || key == kIsPlaying || key == kIsStopped;
}

// Keeps its own member list instead of the settings lists of the modules, because its members mix
// plain values, nested modules and play-state actions. Writing walks SystemMembers, reading goes
// through SystemKeys, and the two differ by the members that are stored only.
class ParticleSystemSerializer final : public SaveKit3EngineObjectType<ParticleSystem>
{
public:
    ParticleSystemSerializer()
        : SaveKit3EngineObjectType<ParticleSystem>("RazezAraruz.ParticleSystem", kParticleModule)
    {
    }

    ParticleSystem* CreateNew(SaveKit3Reader&) const override
    {
        // A system can only be read into a component that already exists. The raise does not
        // return, so no value follows it.
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored RazezAraruz.ParticleSystem names no component of the scene to be read into.");
    }

    void WriteDurezObject(ParticleSystem* const& system, SaveKit3Writer& writer) const override
    {
        // Covers the stored-only modules too, so the written record holds more than ReadMember
        // takes back. The pointer is used without a null test.
        for (const SystemMember& member : SystemMembers())
            member.write(*system, member.key, writer);
    }

    // The system is paused before each setting is applied, so whatever it held it is paused while
    // its settings come back; the stored play state, last, then plays or stops it again.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, ParticleSystem*& target) const override
    {
        const auto& table = SystemKeys();
        auto found = table.find(key);
        // The answer for unknown keys and for modules that are stored only. The system has not
        // been paused and the reader has not moved.
        if (found == table.end())
            return false;
        // The children are paused too. For a module the pause comes before its object is read, so
        // the nested settings are applied to a paused system. Play-state keys skip it, because a
        // pause ahead of `isStopped` false would undo the Play that `isPlaying` true has just
        // made.
        if (!IsPlayState(key))
            SaveKit3EngineCall("apply", "a particle system", [&] { target->Pause(true); });
        // The function pointer needs no test, as SystemKeys admits only members that can be read.
        found->second->read(*target, reader);
        return true;
    }
};
} // namespace

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<ParticleSystem*>::Make()
{
    // Each call makes a new serializer, but the member list and the key table are shared statics.
    return std::make_unique<ParticleSystemSerializer>();
}

// Names each type served here once. The results are not used, so the calls are made for their
// effect alone. A module that gets a serializer above needs a line here as well.
void SaveKit3RegisterParticleTypes()
{
    // The curve and gradient records come first, ahead of the modules whose settings use them.
    SaveKit3Serializer<ParticleSystemMinMaxCurve>();
    SaveKit3Serializer<ParticleSystemMinMaxGradient>();
    SaveKit3Serializer<ParticleSystemCollisionModule>();
    SaveKit3Serializer<ParticleSystemColorBySpeedModule>();
    SaveKit3Serializer<ParticleSystemColorOverLifetimeModule>();
    SaveKit3Serializer<ParticleSystemEmissionModule>();
    SaveKit3Serializer<ParticleSystemExternalForcesModule>();
    SaveKit3Serializer<ParticleSystemForceOverLifetimeModule>();
    SaveKit3Serializer<ParticleSystemInheritVelocityModule>();
    SaveKit3Serializer<ParticleSystemLightsModule>();
    SaveKit3Serializer<ParticleSystemLimitVelocityOverLifetimeModule>();
    SaveKit3Serializer<ParticleSystemMainModule>();
    SaveKit3Serializer<ParticleSystemNoiseModule>();
    SaveKit3Serializer<ParticleSystemRotationBySpeedModule>();
    SaveKit3Serializer<ParticleSystemRotationOverLifetimeModule>();
    // Listed like the other modules, although the particle system only stores this one: storing it
    // needs the serializer too.
    SaveKit3Serializer<ParticleSystemShapeModule>();
    SaveKit3Serializer<ParticleSystemSizeBySpeedModule>();
    SaveKit3Serializer<ParticleSystemSizeOverLifetimeModule>();
    SaveKit3Serializer<ParticleSystemSubEmittersModule>();
    SaveKit3Serializer<ParticleSystemTextureSheetAnimationModule>();
    SaveKit3Serializer<ParticleSystemTrailModule>();
    SaveKit3Serializer<ParticleSystemTriggerModule>();
    SaveKit3Serializer<ParticleSystemVelocityOverLifetimeModule>();
    // The one entry for a pointer type: a system is a component and is handled as an object,
    // whereas the curves, gradients and modules are values. It comes after the modules it is made
    // of.
    SaveKit3Serializer<ParticleSystem*>();
}
