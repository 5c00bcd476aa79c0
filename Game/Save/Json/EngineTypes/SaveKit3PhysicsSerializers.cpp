// The serializers of the physics components and materials: the box, capsule, sphere and mesh
// colliders, the 2D box and polygon colliders, and both physics materials. Each is a table of rows
// (key, how the member is stored, how it is applied); a stored key no row names is skipped, a
// missing one leaves the member as it is. Colliders are components, read into their game object's
// collider of the class (never made alone); materials are engine objects, a read as a new object
// making an unnamed material of the kind.
//
// The physics material of the box, capsule and sphere colliders and the 2D box collider's shared
// material are stored by reference and read back as the live material the reference manager knows
// (none for a stored null); the mesh collider and the 2D polygon collider store theirs with its
// content (a material read as a new one when the manager knows none). The 2D colliders store their
// density only when their attached body computes its mass itself. The polygon collider stores its
// path count followed directly by each path under SaveKit3PathKey(i); a read gives the collider the
// stored count and then every stored path.

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
constexpr const char* kPhysicsModule = "RazezAraruz.PhysicsModule";
constexpr const char* kPhysics2DModule = "RazezAraruz.Physics2DModule";
constexpr const char* kPathKeyPrefix = "path";

template <typename T>
std::vector<T> ValuesOf(scripting::Array* array)
{
    std::vector<T> out(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = *static_cast<const T*>(scripting::ArrayElementAddress(array, i));
    return out;
}

template <typename T>
scripting::Array* ManagedValues(const std::vector<T>& values)
{
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<T>::Get(),
                                                  static_cast<std::intptr_t>(values.size()), nullptr);
    if (array == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a loaded array.");
    for (std::size_t i = 0; i < values.size(); ++i)
        *static_cast<T*>(scripting::ArrayElementAddress(array, i)) = values[i];
    return array;
}

template <typename T>
T ReadValue(SaveKit3Reader& reader)
{
    T value{};
    reader.ReadTyped(value);
    return value;
}

template <typename Managed>
struct Row
{
    const char* key;
    std::function<void(Managed&, SaveKit3Writer&)> write;
    std::function<void(Managed&, SaveKit3Reader&)> read;
    // A row stored only when this says so (null: always).
    std::function<bool(Managed&)> stored;
};

// A member read by the engine getter and applied through the setter, stored as T.
template <typename Managed, typename T>
Row<Managed> Plain(const char* key, T (Managed::*get)(), void (Managed::*set)(T))
{
    return Row<Managed>{
        key,
        [key, get](Managed& m, SaveKit3Writer& writer)
        {
            T value{};
            SaveKit3EngineCall("read", key, [&] { value = (m.*get)(); });
            writer.WriteProperty(key, value);
        },
        [key, set](Managed& m, SaveKit3Reader& reader)
        {
            const T value = ReadValue<T>(reader);
            SaveKit3EngineCall("apply", key, [&] { (m.*set)(value); });
        },
        nullptr,
    };
}

// An enumeration stored as its number (the getter may answer the number itself).
template <typename Managed, typename Get, typename Set>
Row<Managed> Number(const char* key, Get (Managed::*get)(), void (Managed::*set)(Set))
{
    return Row<Managed>{
        key,
        [key, get](Managed& m, SaveKit3Writer& writer)
        {
            std::int32_t value = 0;
            SaveKit3EngineCall("read", key, [&] { value = static_cast<std::int32_t>((m.*get)()); });
            writer.WriteProperty(key, value);
        },
        [key, set](Managed& m, SaveKit3Reader& reader)
        {
            const auto value = static_cast<Set>(ReadValue<std::int32_t>(reader));
            SaveKit3EngineCall("apply", key, [&] { (m.*set)(value); });
        },
        nullptr,
    };
}

// A material member stored by reference: `{"_ref":id}`, or null for none.
template <typename Managed, typename Material>
Row<Managed> MaterialByReference(const char* key, Material* (Managed::*get)(), void (Managed::*set)(Material*))
{
    return Row<Managed>{
        key,
        [key, get](Managed& m, SaveKit3Writer& writer)
        {
            Material* material = nullptr;
            SaveKit3EngineCall("read", key, [&] { material = (m.*get)(); });
            writer.WritePropertyByRef(key, SaveKit3IdOf(material));
        },
        [key, set](Managed& m, SaveKit3Reader& reader)
        {
            Material* material = SaveKit3ReadReferenced<Material>(reader);
            SaveKit3EngineCall("apply", key, [&] { (m.*set)(material); });
        },
        nullptr,
    };
}

// The rows' serializer over an engine object or component of class Managed.
template <typename Managed>
class TableSerializer : public SaveKit3EngineObjectType<Managed>
{
public:
    TableSerializer(const char* fullName, const char* module, std::vector<Row<Managed>> rows)
        : SaveKit3EngineObjectType<Managed>(fullName, module), m_Rows(std::move(rows))
    {
    }

    void WriteDurezObject(Managed* const& value, SaveKit3Writer& writer) const override
    {
        for (const Row<Managed>& row : m_Rows)
            if (!row.stored || row.stored(*value))
                row.write(*value, writer);
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Managed*& target) const override
    {
        for (const Row<Managed>& row : m_Rows)
            if (key == row.key)
            {
                row.read(*target, reader);
                return true;
            }
        return false;
    }

protected:
    std::vector<Row<Managed>> m_Rows;
};

template <typename Managed>
class ComponentTable : public TableSerializer<Managed>
{
public:
    using TableSerializer<Managed>::TableSerializer;

    Managed* CreateNew(SaveKit3Reader&) const override
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored " + this->FullName() + " names no component of the scene to be read into.");
    }
};

// Materials read as new objects are made by their managed constructor.
template <typename Material>
class MaterialTable : public TableSerializer<Material>
{
public:
    using TableSerializer<Material>::TableSerializer;

    Material* CreateNew(SaveKit3Reader&) const override
    {
        auto* material = static_cast<Material*>(scripting::ObjectNew(Material::ManagedClass()));
        if (material == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a loaded " + this->FullName() + ".");
        SaveKit3EngineCall("make", "a physics material", [&] { material->Construct(); });
        return material;
    }
};

// The members every 3D collider stores after its own: enabled, is trigger, contact offset.
template <typename Managed>
void AddColliderRows(std::vector<Row<Managed>>& rows)
{
    rows.push_back(Plain<Managed, bool>(keys::kEnabled, &Managed::get_enabled, &Managed::set_enabled));
    rows.push_back(Plain<Managed, bool>("isTrigger", &Managed::get_isTrigger, &Managed::set_isTrigger));
    rows.push_back(
        Plain<Managed, float>("contactOffset", &Managed::get_contactOffset, &Managed::set_contactOffset));
}

// Whether a 2D collider's density is stored: its attached body computes its mass itself.
template <typename Managed>
bool DensityStored(Managed& collider)
{
    bool stored = false;
    SaveKit3EngineCall("read", "a 2D collider's body",
                       [&]
                       {
                           Rigidbody2D* body = collider.get_attachedRigidbody();
                           stored = RazezAraruz::Object::IsAlive(body) && body->get_useAutoMass();
                       });
    return stored;
}

template <typename Managed>
Row<Managed> DensityRow()
{
    Row<Managed> row = Plain<Managed, float>("density", &Managed::get_density, &Managed::set_density);
    row.stored = [](Managed& collider) { return DensityStored(collider); };
    return row;
}

// ---- 3D colliders ----

std::vector<Row<BoxCollider>> BoxRows()
{
    std::vector<Row<BoxCollider>> rows;
    rows.push_back(Plain<BoxCollider, Vector3>(keys::kCenter, &BoxCollider::get_center, &BoxCollider::set_center));
    rows.push_back(Plain<BoxCollider, Vector3>(keys::kSize, &BoxCollider::get_size, &BoxCollider::set_size));
    AddColliderRows(rows);
    rows.push_back(
        MaterialByReference<BoxCollider, PhysicMaterial>(keys::kMaterial, &BoxCollider::get_material,
                                                         &BoxCollider::set_material));
    return rows;
}

std::vector<Row<CapsuleCollider>> CapsuleRows()
{
    using C = CapsuleCollider;
    std::vector<Row<C>> rows;
    rows.push_back(Plain<C, Vector3>(keys::kCenter, &C::get_center, &C::set_center));
    rows.push_back(Plain<C, float>("radius", &C::get_radius, &C::set_radius));
    rows.push_back(Plain<C, float>("height", &C::get_height, &C::set_height));
    rows.push_back(Plain<C, std::int32_t>("direction", &C::get_direction, &C::set_direction));
    AddColliderRows(rows);
    rows.push_back(MaterialByReference<C, PhysicMaterial>(keys::kMaterial, &C::get_material, &C::set_material));
    return rows;
}

std::vector<Row<SphereCollider>> SphereRows()
{
    using C = SphereCollider;
    std::vector<Row<C>> rows;
    rows.push_back(Plain<C, Vector3>(keys::kCenter, &C::get_center, &C::set_center));
    rows.push_back(Plain<C, float>("radius", &C::get_radius, &C::set_radius));
    AddColliderRows(rows);
    rows.push_back(MaterialByReference<C, PhysicMaterial>(keys::kMaterial, &C::get_material, &C::set_material));
    return rows;
}

std::vector<Row<MeshCollider>> MeshColliderRows()
{
    using C = MeshCollider;
    std::vector<Row<C>> rows;
    rows.push_back(Row<C>{
        keys::kSharedMesh,
        [](C& collider, SaveKit3Writer& writer)
        {
            Mesh* mesh = nullptr;
            SaveKit3EngineCall("read", "a mesh collider's mesh", [&] { mesh = collider.get_sharedMesh(); });
            writer.WriteProperty(keys::kSharedMesh, RazezAraruz::Object::IsAlive(mesh) ? mesh : nullptr);
        },
        [](C& collider, SaveKit3Reader& reader)
        {
            Mesh* mesh = ReadValue<Mesh*>(reader);
            SaveKit3EngineCall("apply", "a mesh collider's mesh", [&] { collider.set_sharedMesh(mesh); });
        },
        nullptr,
    });
    rows.push_back(Plain<C, bool>("convex", &C::get_convex, &C::set_convex));
    rows.push_back(Plain<C, bool>("inflateMesh", &C::get_inflateMesh, &C::set_inflateMesh));
    rows.push_back(Plain<C, float>("skinWidth", &C::get_skinWidth, &C::set_skinWidth));
    AddColliderRows(rows);
    rows.push_back(Plain<C, PhysicMaterial*>(keys::kMaterial, &C::get_material, &C::set_material));
    return rows;
}

// ---- 2D colliders ----

std::vector<Row<BoxCollider2D>> Box2DRows()
{
    using C = BoxCollider2D;
    std::vector<Row<C>> rows;
    rows.push_back(Plain<C, Vector2>(keys::kSize, &C::get_size, &C::set_size));
    rows.push_back(DensityRow<C>());
    rows.push_back(Plain<C, bool>("isTrigger", &C::get_isTrigger, &C::set_isTrigger));
    rows.push_back(Plain<C, bool>("usedByEffector", &C::get_usedByEffector, &C::set_usedByEffector));
    rows.push_back(Plain<C, Vector2>("offset", &C::get_offset, &C::set_offset));
    rows.push_back(
        MaterialByReference<C, PhysicsMaterial2D>("sharedMaterial", &C::get_sharedMaterial, &C::set_sharedMaterial));
    rows.push_back(Plain<C, bool>(keys::kEnabled, &C::get_enabled, &C::set_enabled));
    return rows;
}

class PolygonCollider2DSerializer final : public ComponentTable<PolygonCollider2D>
{
    using C = PolygonCollider2D;

public:
    PolygonCollider2DSerializer() : ComponentTable<C>("RazezAraruz.PolygonCollider2D", kPhysics2DModule, Rows()) {}

    void WriteDurezObject(C* const& value, SaveKit3Writer& writer) const override
    {
        C& collider = *value;
        std::vector<Vector2> points;
        SaveKit3EngineCall("read", "a polygon's points", [&] { points = ValuesOf<Vector2>(collider.get_points()); });
        writer.WriteProperty("points", points);
        std::int32_t count = 0;
        SaveKit3EngineCall("read", "a polygon's paths", [&] { count = collider.get_pathCount(); });
        writer.WriteProperty("pathCount", count);
        // The count is asked again before every path.
        for (std::int32_t i = 0;; ++i)
        {
            std::vector<Vector2> path;
            bool more = false;
            SaveKit3EngineCall("read", "a polygon's paths",
                               [&]
                               {
                                   more = i < collider.get_pathCount();
                                   if (more)
                                       path = ValuesOf<Vector2>(collider.GetPath(i));
                               });
            if (!more)
                break;
            writer.WriteProperty(SaveKit3PathKey(i), path);
        }
        TableSerializer<C>::WriteDurezObject(value, writer);
    }

    bool ReadMember(SaveKit3Reader& reader, const std::string& key, C*& target) const override
    {
        if (key == "points")
        {
            const std::vector<Vector2> points = ReadValue<std::vector<Vector2>>(reader);
            SaveKit3EngineCall("apply", "a polygon's points", [&] { target->set_points(ManagedValues(points)); });
            return true;
        }
        if (key == "pathCount")
        {
            ReadPaths(reader, *target);
            return true;
        }
        return TableSerializer<C>::ReadMember(reader, key, target);
    }

private:
    static std::vector<Row<C>> Rows()
    {
        std::vector<Row<C>> rows;
        rows.push_back(DensityRow<C>());
        rows.push_back(Plain<C, bool>("isTrigger", &C::get_isTrigger, &C::set_isTrigger));
        rows.push_back(Plain<C, bool>("usedByEffector", &C::get_usedByEffector, &C::set_usedByEffector));
        rows.push_back(Plain<C, Vector2>("offset", &C::get_offset, &C::set_offset));
        rows.push_back(Plain<C, PhysicsMaterial2D*>("sharedMaterial", &C::get_sharedMaterial, &C::set_sharedMaterial));
        rows.push_back(Plain<C, bool>(keys::kEnabled, &C::get_enabled, &C::set_enabled));
        return rows;
    }

    // The count, then that many properties taken by position, whatever their keys. Every path is read
    // before the collider changes, so a damaged record leaves it as it was; the collider then takes the
    // stored count (its other paths go, missing ones are made) and each path in turn.
    static void ReadPaths(SaveKit3Reader& reader, C& collider)
    {
        const std::int32_t count = ReadValue<std::int32_t>(reader);
        if (count < 0)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                          "A stored polygon names " + std::to_string(count) + " paths.");
        std::vector<std::vector<Vector2>> paths;
        for (std::int32_t k = 0; k < count; ++k)
        {
            if (!reader.ReadPropertyName())
                SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                              "A stored polygon names " + std::to_string(count) + " paths but holds " +
                                  std::to_string(k) + ".");
            paths.push_back(ReadValue<std::vector<Vector2>>(reader));
        }
        SaveKit3EngineCall("apply", "a polygon's path count", [&] { collider.set_pathCount(count); });
        for (std::int32_t k = 0; k < count; ++k)
            SaveKit3EngineCall("apply", "a polygon's path",
                               [&] { collider.SetPath(k, ManagedValues(paths[static_cast<std::size_t>(k)])); });
    }
};

// ---- materials ----

std::vector<Row<PhysicMaterial>> PhysicMaterialRows()
{
    using M = PhysicMaterial;
    std::vector<Row<M>> rows;
    rows.push_back(Plain<M, float>("dynamicFriction", &M::get_dynamicFriction, &M::set_dynamicFriction));
    rows.push_back(Plain<M, float>("staticFriction", &M::get_staticFriction, &M::set_staticFriction));
    rows.push_back(Plain<M, float>("bounciness", &M::get_bounciness, &M::set_bounciness));
    rows.push_back(Number<M>("frictionCombine", &M::get_frictionCombine, &M::set_frictionCombine));
    rows.push_back(Number<M>("bounceCombine", &M::get_bounceCombine, &M::set_bounceCombine));
    return rows;
}

std::vector<Row<PhysicsMaterial2D>> PhysicsMaterial2DRows()
{
    using M = PhysicsMaterial2D;
    std::vector<Row<M>> rows;
    rows.push_back(Plain<M, float>("bounciness", &M::get_bounciness, &M::set_bounciness));
    rows.push_back(Plain<M, float>("friction", &M::get_friction, &M::set_friction));
    return rows;
}
} // namespace

std::string SaveKit3PathKey(std::int32_t index)
{
    return kPathKeyPrefix + std::to_string(index);
}

namespace
{
// One class per stored component and material type, over its member table.
class BoxColliderSerializer final : public ComponentTable<BoxCollider>
{
public:
    BoxColliderSerializer()
        : ComponentTable<BoxCollider>("RazezAraruz.BoxCollider", kPhysicsModule, BoxRows())
    {
    }
};

class CapsuleColliderSerializer final : public ComponentTable<CapsuleCollider>
{
public:
    CapsuleColliderSerializer()
        : ComponentTable<CapsuleCollider>("RazezAraruz.CapsuleCollider", kPhysicsModule, CapsuleRows())
    {
    }
};

class SphereColliderSerializer final : public ComponentTable<SphereCollider>
{
public:
    SphereColliderSerializer()
        : ComponentTable<SphereCollider>("RazezAraruz.SphereCollider", kPhysicsModule, SphereRows())
    {
    }
};

class MeshColliderSerializer final : public ComponentTable<MeshCollider>
{
public:
    MeshColliderSerializer()
        : ComponentTable<MeshCollider>("RazezAraruz.MeshCollider", kPhysicsModule, MeshColliderRows())
    {
    }
};

class BoxCollider2DSerializer final : public ComponentTable<BoxCollider2D>
{
public:
    BoxCollider2DSerializer()
        : ComponentTable<BoxCollider2D>("RazezAraruz.BoxCollider2D", kPhysics2DModule, Box2DRows())
    {
    }
};

class PhysicMaterialSerializer final : public MaterialTable<PhysicMaterial>
{
public:
    PhysicMaterialSerializer()
        : MaterialTable<PhysicMaterial>("RazezAraruz.PhysicMaterial", kPhysicsModule, PhysicMaterialRows())
    {
    }
};

class PhysicsMaterial2DSerializer final : public MaterialTable<PhysicsMaterial2D>
{
public:
    PhysicsMaterial2DSerializer()
        : MaterialTable<PhysicsMaterial2D>("RazezAraruz.PhysicsMaterial2D", kPhysics2DModule,
                                           PhysicsMaterial2DRows())
    {
    }
};
} // namespace

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<BoxCollider*>::Make()
{
    return std::make_unique<BoxColliderSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<CapsuleCollider*>::Make()
{
    return std::make_unique<CapsuleColliderSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<SphereCollider*>::Make()
{
    return std::make_unique<SphereColliderSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<MeshCollider*>::Make()
{
    return std::make_unique<MeshColliderSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<BoxCollider2D*>::Make()
{
    return std::make_unique<BoxCollider2DSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<PolygonCollider2D*>::Make()
{
    return std::make_unique<PolygonCollider2DSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<PhysicMaterial*>::Make()
{
    return std::make_unique<PhysicMaterialSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<PhysicsMaterial2D*>::Make()
{
    return std::make_unique<PhysicsMaterial2DSerializer>();
}
