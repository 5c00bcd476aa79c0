#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"

#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSave.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2UserTypes.h"

#include "Game/Save/Binary/SaveKit2CoreTypes.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <cstring>

using namespace RazezAraruz;

namespace
{
// A record of N floats in member order: arrays of it move as one block.
template <typename T, std::size_t N>
class FloatsType : public SaveKit2TypeOf<T>
{
    static_assert(sizeof(T) == N * sizeof(float), "a float record has no padding");

protected:
    FloatsType(const char* text, std::uint8_t key = kSaveKit2NoKeyByte)
        : SaveKit2TypeOf<T>(typeid(T), text, key)
    {
    }

public:
    void WriteValue(const T& value, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteBytes(reinterpret_cast<const std::uint8_t*>(&value), sizeof(T));
    }
    T ReadValue(SaveKit2Reader& reader) const override
    {
        T value;
        reader.Binary().ReadExactly(reinterpret_cast<std::uint8_t*>(&value), sizeof(T));
        return value;
    }
    void WriteValues(const T* values, std::size_t count, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteBytes(reinterpret_cast<const std::uint8_t*>(values), count * sizeof(T));
    }
    void ReadValues(T* out, std::size_t count, SaveKit2Reader& reader) const override
    {
        reader.Binary().ReadExactly(reinterpret_cast<std::uint8_t*>(out), count * sizeof(T));
    }
};

// The float records, one class per type.
class SaveKit2ColorType final : public FloatsType<Color, 4>
{
public:
    SaveKit2ColorType() : FloatsType("RazezAraruz.Color", 13) {}
};

class SaveKit2GradientAlphaKeyType final : public FloatsType<GradientAlphaKey, 2>
{
public:
    SaveKit2GradientAlphaKeyType() : FloatsType("RazezAraruz.GradientAlphaKey") {}
};

class SaveKit2GradientColorKeyType final : public FloatsType<GradientColorKey, 5>
{
public:
    SaveKit2GradientColorKeyType() : FloatsType("RazezAraruz.GradientColorKey") {}
};

class SaveKit2Matrix4x4Type final : public FloatsType<Matrix4x4, 16>
{
public:
    SaveKit2Matrix4x4Type() : FloatsType("RazezAraruz.Matrix4x4", 32) {}
};

class SaveKit2QuaternionType final : public FloatsType<Quaternion, 4>
{
public:
    SaveKit2QuaternionType() : FloatsType("RazezAraruz.Quaternion", 14) {}
};

class SaveKit2RectType final : public FloatsType<Rect, 4>
{
public:
    SaveKit2RectType() : FloatsType("RazezAraruz.Rect", 29) {}
};

class SaveKit2Vector2Type final : public FloatsType<Vector2, 2>
{
public:
    SaveKit2Vector2Type() : FloatsType("RazezAraruz.Vector2", 10) {}
};

class SaveKit2Vector3Type final : public FloatsType<Vector3, 3>
{
public:
    SaveKit2Vector3Type() : FloatsType("RazezAraruz.Vector3", 11) {}
};

class SaveKit2Vector4Type final : public FloatsType<Vector4, 4>
{
public:
    SaveKit2Vector4Type() : FloatsType("RazezAraruz.Vector4", 12) {}
};

class SaveKit2Color32Type final : public SaveKit2TypeOf<Color32>
{
public:
    SaveKit2Color32Type() : SaveKit2TypeOf<Color32>(typeid(Color32), "RazezAraruz.Color32", 26) {}
    void WriteValue(const Color32& value, SaveKit2Writer& writer) const override
    {
        for (std::uint8_t channel : {value.r, value.g, value.b, value.a})
            writer.WriteValue(channel);
    }
    Color32 ReadValue(SaveKit2Reader& reader) const override
    {
        Color32 value;
        value.r = reader.Binary().ReadByte();
        value.g = reader.Binary().ReadByte();
        value.b = reader.Binary().ReadByte();
        value.a = reader.Binary().ReadByte();
        return value;
    }
};

class SaveKit2BoundsType final : public SaveKit2TypeOf<Bounds>
{
public:
    SaveKit2BoundsType() : SaveKit2TypeOf<Bounds>(typeid(Bounds), "RazezAraruz.Bounds", 30) {}
    void WriteValue(const Bounds& value, SaveKit2Writer& writer) const override
    {
        Vector3 size{value.m_Extents.x * 2.0f, value.m_Extents.y * 2.0f, value.m_Extents.z * 2.0f};
        writer.WriteValue(value.m_Center);
        writer.WriteValue(size);
    }
    Bounds ReadValue(SaveKit2Reader& reader) const override
    {
        Vector3 center = reader.ReadValue<Vector3>();
        Vector3 size = reader.ReadValue<Vector3>();
        return Bounds{center, Vector3{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f}};
    }
};

class SaveKit2BoneWeightType final : public SaveKit2TypeOf<BoneWeight>
{
public:
    SaveKit2BoneWeightType() : SaveKit2TypeOf<BoneWeight>(typeid(BoneWeight), "RazezAraruz.BoneWeight", 33) {}
    void WriteValue(const BoneWeight& value, SaveKit2Writer& writer) const override
    {
        for (std::int32_t index :
             {value.m_BoneIndex0, value.m_BoneIndex1, value.m_BoneIndex2, value.m_BoneIndex3})
            writer.WriteValue(index);
        for (float weight : {value.m_Weight0, value.m_Weight1, value.m_Weight2, value.m_Weight3})
            writer.WriteValue(weight);
    }
    BoneWeight ReadValue(SaveKit2Reader& reader) const override
    {
        BoneWeight value{};
        SaveKit2BinaryReader& in = reader.Binary();
        value.m_BoneIndex0 = in.ReadInt32();
        value.m_BoneIndex1 = in.ReadInt32();
        value.m_BoneIndex2 = in.ReadInt32();
        value.m_BoneIndex3 = in.ReadInt32();
        value.m_Weight0 = in.ReadFloat();
        value.m_Weight1 = in.ReadFloat();
        value.m_Weight2 = in.ReadFloat();
        value.m_Weight3 = in.ReadFloat();
        return value;
    }
};

template <typename Key>
std::vector<Key> KeysOf(scripting::Array* array)
{
    std::size_t count = scripting::ArrayLength(array);
    std::vector<Key> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = *static_cast<const Key*>(scripting::ArrayElementAddress(array, i));
    return keys;
}

template <typename Key>
scripting::Array* ManagedKeys(const std::vector<Key>& keys)
{
    scripting::Exception* exception = nullptr;
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<Key>::Get(),
                                                  static_cast<std::intptr_t>(keys.size()), &exception);
    if (exception != nullptr)
        scripting::Raise(exception);
    for (std::size_t i = 0; i < keys.size(); ++i)
        *static_cast<Key*>(scripting::ArrayElementAddress(array, i)) = keys[i];
    return array;
}

// A gradient: its colour keys, then its alpha keys, each a counted array of key records. The key
// arrays travel through native vectors, so no managed reference is held outside the collector.
class SaveKit2GradientType final : public SaveKit2TypeOf<Gradient*>
{
public:
    SaveKit2GradientType() : SaveKit2TypeOf<Gradient*>(typeid(Gradient*), "RazezAraruz.Gradient") {}
    void WriteValue(Gradient* const& value, SaveKit2Writer& writer) const override
    {
        if (value == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A null gradient cannot be written.");
        writer.WriteCollectionPlain(KeysOf<GradientColorKey>(value->get_colorKeys()),
                                    SaveKit2Type::TypeFor<GradientColorKey>(), nullptr);
        writer.WriteCollectionPlain(KeysOf<GradientAlphaKey>(value->get_alphaKeys()),
                                    SaveKit2Type::TypeFor<GradientAlphaKey>(), nullptr);
    }
    Gradient* ReadValue(SaveKit2Reader& reader) const override
    {
        auto colorKeys = reader.ReadCollectionPlain<std::vector<GradientColorKey>>(
            SaveKit2Type::TypeFor<GradientColorKey>(), nullptr);
        auto alphaKeys = reader.ReadCollectionPlain<std::vector<GradientAlphaKey>>(
            SaveKit2Type::TypeFor<GradientAlphaKey>(), nullptr);
        auto* gradient = static_cast<Gradient*>(scripting::ObjectNew(Gradient::ManagedClass()));
        if (gradient == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for a loaded gradient.");
        gradient->Construct();
        gradient->SetKeys(ManagedKeys(colorKeys), ManagedKeys(alphaKeys));
        return gradient;
    }
};

// The texture base: the hash of the value's own handler, then its record through that handler.
class SaveKit2TextureType final : public SaveKit2TypeOf<Texture*>
{
public:
    SaveKit2TextureType() : SaveKit2TypeOf<Texture*>(typeid(Texture*), "RazezAraruz.Texture") {}
    void Write(const std::any& value, SaveKit2Writer& writer) const override
    {
        const SaveKit2Type* handler = SaveKit2Type::TypeFor(value.type());
        if (handler == nullptr || handler == this)
        {
            SaveKit2LogUnsupported(value.type().name());
            return;
        }
        writer.WriteValue(handler->Hash());
        handler->Write(value, writer);
    }
    void WriteValue(Texture* const& value, SaveKit2Writer& writer) const override
    {
        Write(std::any(value), writer);
    }
    std::any Read(SaveKit2Reader& reader) const override
    {
        const SaveKit2Type* handler = Named(reader);
        if (handler == nullptr)
            return std::any();
        reader.EnterNested();
        std::any value = handler->Read(reader);
        reader.LeaveNested();
        return value;
    }
    Texture* ReadValue(SaveKit2Reader& reader) const override
    {
        std::any value = Read(reader);
        if (Texture* const* texture = std::any_cast<Texture*>(&value))
            return *texture;
        if (Texture2D* const* texture = std::any_cast<Texture2D*>(&value))
            return *texture;
        return nullptr;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        const SaveKit2Type* handler = Named(reader);
        if (handler == nullptr)
            return;
        reader.EnterNested();
        handler->Fill(reader, target);
        reader.LeaveNested();
    }

private:
    const SaveKit2Type* Named(SaveKit2Reader& reader) const
    {
        const SaveKit2Type* handler = SaveKit2Type::TypeForHash(reader.ReadValue<std::int32_t>());
        if (handler == nullptr || handler == this)
        {
            SaveKit2LogError("a record of " + TypeText() + " names a type hash no handler has");
            return nullptr;
        }
        return handler;
    }
};

// A mesh by value: the packed mesh options of the writer's settings (8 raw bytes), the vertex positions
// and every triangle index, then the parts the options ask for in the record's order: the sub-meshes'
// triangles, bind poses and bone weights, normals, the first two UV sets, tangents and 4-byte colours.
// The flags the record carries decide what follows, so a reader needs no settings of its own; a fill
// leaves the options it read in the reader's settings. Only a value of exactly the Mesh class is served.
class SaveKit2MeshType final : public SaveKit2TypeOf<Mesh*>
{
public:
    SaveKit2MeshType() : SaveKit2TypeOf<Mesh*>(typeid(Mesh*), "RazezAraruz.Mesh", 15) {}

    void WriteValue(Mesh* const& value, SaveKit2Writer& writer) const override
    {
        Mesh& mesh = Exact(value);
        writer.WriteRaw(writer.Settings().PackMeshOptions());
        const auto& options = writer.Settings().meshOptions;
        WriteArray<Vector3>(mesh.GetVertexArray(), writer);
        WriteArray<std::int32_t>(mesh.get_triangles(), writer);
        if (options[kSubMeshes])
        {
            writer.WriteValue(mesh.get_subMeshCount());
            // The count is asked again before every step, as the record's reader does.
            for (std::int32_t i = 0; i < mesh.get_subMeshCount(); ++i)
                WriteArray<std::int32_t>(mesh.GetTriangles(i), writer);
        }
        if (options[kSkin])
        {
            WriteArray<Matrix4x4>(mesh.get_bindposes(), writer);
            WriteArray<BoneWeight>(mesh.get_boneWeights(), writer);
        }
        if (options[kNormals])
            WriteArray<Vector3>(mesh.GetNormalArray(), writer);
        if (options[kUv0])
            WriteArray<Vector2>(mesh.GetUVArray0(), writer);
        if (options[kUv1])
            WriteArray<Vector2>(mesh.GetUVArray1(), writer);
        if (options[kTangents])
            WriteArray<Vector4>(mesh.GetTangentArray(), writer);
        if (options[kColors])
            WriteArray<Color32>(mesh.GetColorArray(), writer);
    }
    Mesh* ReadValue(SaveKit2Reader& reader) const override
    {
        auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        if (mesh == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for a loaded mesh.");
        mesh->Construct();
        FillMesh(reader, *mesh);
        return mesh;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        Mesh* const* mesh = std::any_cast<Mesh*>(&target);
        if (mesh == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          std::string("A ") + target.type().name() + " is not a RazezAraruz.Mesh.");
        FillMesh(reader, Exact(*mesh));
    }

private:
    // The seven flags in the settings' order.
    enum Flag : std::size_t
    {
        kNormals = 0,
        kUv0 = 1,
        kUv1 = 2,
        kTangents = 3,
        kSubMeshes = 4,
        kSkin = 5,
        kColors = 6,
    };

    static Mesh& Exact(Mesh* mesh)
    {
        if (mesh == nullptr || !RazezAraruz::Object::IsAlive(mesh))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A missing mesh cannot be stored or filled.");
        if (scripting::ObjectGetClass(mesh) != Mesh::ManagedClass())
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          "Only a RazezAraruz.Mesh itself is stored as a mesh.");
        return *mesh;
    }
    template <typename T>
    static void WriteArray(scripting::Array* array, SaveKit2Writer& writer)
    {
        writer.WriteCollectionPlain(array != nullptr ? KeysOf<T>(array) : std::vector<T>(),
                                    SaveKit2Type::TypeFor<T>(), nullptr);
    }
    template <typename T>
    static scripting::Array* ReadArray(SaveKit2Reader& reader)
    {
        return ManagedKeys(reader.ReadCollectionPlain<std::vector<T>>(SaveKit2Type::TypeFor<T>(), nullptr));
    }

    static void FillMesh(SaveKit2Reader& reader, Mesh& mesh)
    {
        // The options the record carries: a count byte, then that many flag bytes.
        std::vector<std::uint8_t> packed(1, reader.Binary().ReadByte());
        packed.resize(1 + std::size_t(packed[0]));
        if (packed[0] != 0)
            reader.Binary().ReadExactly(packed.data() + 1, packed[0]);
        reader.Settings().UnpackMeshOptions(packed);
        const auto& options = reader.Settings().meshOptions;
        mesh.SetVertexList(ReadArray<Vector3>(reader));
        mesh.set_triangles(ReadArray<std::int32_t>(reader));
        if (options[kSubMeshes])
        {
            // Every sub-mesh's list is at least its 4-byte count, so the count is checked against the
            // bytes left before the mesh sizes its sub-mesh table.
            mesh.set_subMeshCount(reader.ReadCount(4));
            for (std::int32_t i = 0; i < mesh.get_subMeshCount(); ++i)
                mesh.SetTriangles(ReadArray<std::int32_t>(reader), i, true);
        }
        if (options[kSkin])
        {
            mesh.set_bindposes(ReadArray<Matrix4x4>(reader));
            mesh.set_boneWeights(ReadArray<BoneWeight>(reader));
        }
        if (options[kNormals])
            mesh.SetNormalList(ReadArray<Vector3>(reader));
        else
            mesh.RecalculateNormals();
        if (options[kUv0])
            mesh.SetUVList0(ReadArray<Vector2>(reader));
        if (options[kUv1])
            mesh.SetUVList1(ReadArray<Vector2>(reader));
        if (options[kTangents])
            mesh.SetTangentList(ReadArray<Vector4>(reader));
        if (options[kColors])
            mesh.SetColorList(ReadArray<Color32>(reader));
    }
};

// The engine object of class T (or a subclass) that a value holds, checked before any member runs so a
// missing or destroyed object is the kit's null-reference failure, never a managed exception.
template <typename T>
T& LiveOfClass(scripting::Object* object, const char* what)
{
    if (object == nullptr || !RazezAraruz::Object::IsAlive(static_cast<RazezAraruz::Object*>(object)))
        SaveKit2Raise(SaveKit2ErrorKind::kNullReference,
                      std::string("A missing ") + what + " cannot be stored or filled.");
    if (scripting::ObjectIsInstance(object, T::ManagedClass()) == nullptr)
        SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                      std::string("The object is not a ") + what + " (or a subclass of it).");
    return *static_cast<T*>(object);
}

// The engine object a fill target holds: a pointer of the served class, of one of its subclasses the
// table serves, or of the component or object base.
template <typename T, typename... Subclasses>
scripting::Object* TargetObject(const std::any& target, const char* what)
{
    if (T* const* typed = std::any_cast<T*>(&target))
        return *typed;
    scripting::Object* found = nullptr;
    bool matched = ((std::any_cast<Subclasses*>(&target) != nullptr
                         ? (found = *std::any_cast<Subclasses*>(&target), true)
                         : false) ||
                    ...);
    if (matched)
        return found;
    if (Component* const* component = std::any_cast<Component*>(&target))
        return *component;
    if (RazezAraruz::Object* const* object = std::any_cast<RazezAraruz::Object*>(&target))
        return *object;
    SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                  std::string("A ") + target.type().name() + " is not a " + what + ".");
}

// A new game object left in the scene, named for the records that make one.
GameObject* NewLoadedGameObject()
{
    auto* object = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    if (object == nullptr)
        SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for a loaded game object.");
    object->ConstructWithName(scripting::StringNew(kSaveKit2LoadedObjectName));
    return object;
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// A transform's settings as a property-count record: the count 4, then the local position, rotation
// and scale (value records) and the tag of its game object (a direct string). A fill applies the
// fields in index order, as many as the record's count names, and stops at the first index it does
// not know: the bytes after it stay unread. A read makes a new game object and fills its transform.
class SaveKit2TransformType final : public SaveKit2TypeOf<Transform*>
{
public:
    SaveKit2TransformType() : SaveKit2TypeOf<Transform*>(typeid(Transform*), "RazezAraruz.Transform", 16) {}

    void WriteValue(Transform* const& value, SaveKit2Writer& writer) const override
    {
        Transform& transform = LiveOfClass<Transform>(value, "RazezAraruz.Transform");
        writer.Binary().WriteByte(kFieldCount);
        writer.WriteValue(transform.get_localPosition());
        writer.WriteValue(transform.get_localRotation());
        writer.WriteValue(transform.get_localScale());
        writer.Binary().WriteString(Utf8(transform.get_tag()));
    }
    Transform* ReadValue(SaveKit2Reader& reader) const override
    {
        const std::uint8_t count = reader.Binary().ReadByte();
        Transform* transform = NewLoadedGameObject()->get_transform();
        ApplyFields(reader, *transform, count);
        return transform;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        FillTransform(reader, LiveOfClass<Transform>(
                                  TargetObject<Transform, RectTransform>(target, "RazezAraruz.Transform"),
                                  "RazezAraruz.Transform"));
    }

private:
    static constexpr std::uint8_t kFieldCount = 4;

    static void FillTransform(SaveKit2Reader& reader, Transform& transform)
    {
        ApplyFields(reader, transform, reader.Binary().ReadByte());
    }

public:
    // The fields 0 to count - 1 after a record's count byte.
    static void ApplyFields(SaveKit2Reader& reader, Transform& transform, std::uint8_t count)
    {
        for (std::uint8_t index = 0; index < count; ++index)
            switch (index)
            {
                case 0:
                    transform.set_localPosition(reader.ReadValue<Vector3>());
                    break;
                case 1:
                    transform.set_localRotation(reader.ReadValue<Quaternion>());
                    break;
                case 2:
                    transform.set_localScale(reader.ReadValue<Vector3>());
                    break;
                case 3:
                    transform.set_tag(scripting::StringNew(reader.Binary().ReadString().c_str()));
                    break;
                default:
                    return;
            }
    }
};

} // namespace

void SaveKit2WriteOptionalTransform(SaveKit2Writer& writer, Transform* transform)
{
    if (transform == nullptr || !RazezAraruz::Object::IsAlive(transform))
        writer.Binary().WriteByte(0);
    else
        writer.WriteValue(transform);
}

Transform* SaveKit2ReadOptionalTransform(SaveKit2Reader& reader)
{
    const std::uint8_t count = reader.Binary().ReadByte();
    if (count == 0)
        return nullptr;
    Transform* transform = NewLoadedGameObject()->get_transform();
    SaveKit2TransformType::ApplyFields(reader, *transform, count);
    return transform;
}

namespace
{
// A skinned mesh renderer's settings: a present byte 1, the bones as a counted array of transform
// records, the local bounds, the quality (an int), the mesh record and one direct float per blend
// shape of that mesh. A fill makes one new game object per stored bone, sets them as the renderer's
// bones and parents each under the renderer (keeping its world placement), then applies the bounds
// and quality and fills the renderer's current mesh in place; the weights follow for every blend
// shape the filled mesh has. A read makes a new game object with a new renderer and fills it.
class SaveKit2SkinnedMeshRendererType final : public SaveKit2TypeOf<SkinnedMeshRenderer*>
{
public:
    SaveKit2SkinnedMeshRendererType()
        : SaveKit2TypeOf<SkinnedMeshRenderer*>(typeid(SkinnedMeshRenderer*),
                                               "RazezAraruz.SkinnedMeshRenderer", 34)
    {
    }

    void WriteValue(SkinnedMeshRenderer* const& value, SaveKit2Writer& writer) const override
    {
        SkinnedMeshRenderer& renderer = Renderer(value);
        const SaveKit2Type* bone = Bones();
        writer.Binary().WriteByte(1);
        scripting::Array* bones = renderer.get_bones();
        const std::size_t count = scripting::ArrayLength(bones);
        writer.Binary().WriteInt32(static_cast<std::int32_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            writer.WritePlain(static_cast<Transform*>(scripting::ArrayGetReference(bones, i)), bone);
        writer.WriteValue(renderer.get_localBounds());
        writer.WriteValue(static_cast<std::int32_t>(renderer.get_quality()));
        writer.WriteValue(MeshOf(renderer));
        // The mesh is asked again before every weight, as a fill reads them.
        for (std::int32_t i = 0;; ++i)
        {
            Mesh* mesh = MeshOf(renderer);
            if (mesh == nullptr || i >= mesh->get_blendShapeCount())
                break;
            writer.Binary().WriteFloat(renderer.GetBlendShapeWeight(i));
        }
    }
    SkinnedMeshRenderer* ReadValue(SaveKit2Reader& reader) const override
    {
        auto* renderer = NewLoadedGameObject()->AddComponent<SkinnedMeshRenderer>();
        if (renderer == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "A loaded game object refused a skinned mesh renderer.");
        FillRenderer(reader, *renderer);
        return renderer;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        FillRenderer(reader,
                     Renderer(TargetObject<SkinnedMeshRenderer>(target, "RazezAraruz.SkinnedMeshRenderer")));
    }

private:
    static SkinnedMeshRenderer& Renderer(scripting::Object* object)
    {
        return LiveOfClass<SkinnedMeshRenderer>(object, "RazezAraruz.SkinnedMeshRenderer");
    }
    static const SaveKit2Type* Bones()
    {
        const SaveKit2Type* handler = SaveKit2Type::TypeFor<Transform*>();
        if (handler == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kArgument, "No handler stores transforms.");
        return handler;
    }
    // The renderer's mesh, or null when it has none (or holds another kind of object).
    static Mesh* MeshOf(SkinnedMeshRenderer& renderer)
    {
        return static_cast<Mesh*>(
            scripting::ObjectIsInstance(renderer.get_sharedMesh(), Mesh::ManagedClass()));
    }

    static void FillRenderer(SaveKit2Reader& reader, SkinnedMeshRenderer& renderer)
    {
        if (reader.Binary().ReadByte() == 0)
            return;
        const SaveKit2Type* bone = Bones();
        // Every bone record is at least its count byte, so the count is checked against that.
        const std::int32_t count = reader.ReadCount(1);
        scripting::Array* bones = scripting::ArrayNew(Transform::ManagedClass(), count, nullptr);
        if (bones == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for the bones of a skinned mesh renderer.");
        for (std::int32_t i = 0; i < count; ++i)
            scripting::ArraySetReference(bones, static_cast<std::size_t>(i),
                                         reader.ReadPlain<Transform*>(bone));
        renderer.set_bones(bones);
        Transform* own = renderer.get_transform();
        scripting::Array* set = renderer.get_bones();
        for (std::size_t i = 0; i < scripting::ArrayLength(set); ++i)
            if (auto* each = static_cast<Transform*>(scripting::ArrayGetReference(set, i));
                each != nullptr && RazezAraruz::Object::IsAlive(each))
                each->set_parent(own);
        renderer.set_localBounds(reader.ReadValue<Bounds>());
        renderer.set_quality(static_cast<SkinQuality>(reader.Binary().ReadInt32()));
        Mesh* mesh = MeshOf(renderer);
        if (mesh == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference,
                          "The skinned mesh renderer has no mesh to fill from the record.");
        std::any into(mesh);
        SaveKit2Type::TypeFor<Mesh*>()->Fill(reader, into);
        for (std::int32_t i = 0;; ++i)
        {
            Mesh* current = MeshOf(renderer);
            if (current == nullptr || i >= current->get_blendShapeCount())
                break;
            renderer.SetBlendShapeWeight(i, reader.Binary().ReadFloat());
        }
    }
};

// The 3D colliders' settings as property-count records: a count byte, then the fields in index order
// (value vectors, direct floats, ints and bools; the mesh collider's mesh as a mesh record). A fill
// applies as many fields as the count names and stops at the first index it does not know, leaving
// the bytes after it unread. A read makes a new game object named kSaveKit2LoadedObjectName with a new
// collider of the served class and fills it. A value of the served class or a subclass is served.
template <typename T>
class ColliderRecordType : public SaveKit2TypeOf<T*>
{
public:
    ColliderRecordType(const char* text, std::uint8_t key) : SaveKit2TypeOf<T*>(typeid(T*), text, key) {}

    void WriteValue(T* const& value, SaveKit2Writer& writer) const override
    {
        T& collider = LiveOfClass<T>(value, this->TypeText().c_str());
        writer.Binary().WriteByte(FieldCount());
        WriteFields(collider, writer);
    }
    T* ReadValue(SaveKit2Reader& reader) const override
    {
        T* collider = NewLoadedGameObject()->template AddComponent<T>();
        if (collider == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "A loaded game object refused a " + this->TypeText() + ".");
        ApplyRecord(reader, *collider);
        return collider;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        const char* what = this->TypeText().c_str();
        ApplyRecord(reader, LiveOfClass<T>(TargetObject<T>(target, what), what));
    }

protected:
    virtual std::uint8_t FieldCount() const = 0;
    virtual void WriteFields(T& collider, SaveKit2Writer& writer) const = 0;
    // False for an index the record does not know: the fill ends there.
    virtual bool ApplyField(std::uint8_t index, SaveKit2Reader& reader, T& collider) const = 0;

private:
    void ApplyRecord(SaveKit2Reader& reader, T& collider) const
    {
        const std::uint8_t count = reader.Binary().ReadByte();
        for (std::uint8_t index = 0; index < count; ++index)
            if (!ApplyField(index, reader, collider))
                return;
    }
};

// Centre (value Vector3), size (value Vector3), is trigger (direct bool): 26 bytes with the count.
class SaveKit2BoxColliderType final : public ColliderRecordType<BoxCollider>
{
public:
    SaveKit2BoxColliderType() : ColliderRecordType<BoxCollider>("RazezAraruz.BoxCollider", 22) {}

protected:
    std::uint8_t FieldCount() const override { return 3; }
    void WriteFields(BoxCollider& collider, SaveKit2Writer& writer) const override
    {
        writer.WriteValue(collider.get_center());
        writer.WriteValue(collider.get_size());
        writer.Binary().WriteBool(collider.get_isTrigger());
    }
    bool ApplyField(std::uint8_t index, SaveKit2Reader& reader, BoxCollider& collider) const override
    {
        switch (index)
        {
            case 0:
                collider.set_center(reader.ReadValue<Vector3>());
                return true;
            case 1:
                collider.set_size(reader.ReadValue<Vector3>());
                return true;
            case 2:
                collider.set_isTrigger(reader.Binary().ReadBool());
                return true;
            default:
                return false;
        }
    }
};

// Centre (value Vector3), radius and height (direct floats), direction (direct int, the axis index),
// is trigger (direct bool): 26 bytes with the count.
class SaveKit2CapsuleColliderType final : public ColliderRecordType<CapsuleCollider>
{
public:
    SaveKit2CapsuleColliderType() : ColliderRecordType<CapsuleCollider>("RazezAraruz.CapsuleCollider", 23) {}

protected:
    std::uint8_t FieldCount() const override { return 5; }
    void WriteFields(CapsuleCollider& collider, SaveKit2Writer& writer) const override
    {
        writer.WriteValue(collider.get_center());
        writer.Binary().WriteFloat(collider.get_radius());
        writer.Binary().WriteFloat(collider.get_height());
        writer.Binary().WriteInt32(collider.get_direction());
        writer.Binary().WriteBool(collider.get_isTrigger());
    }
    bool ApplyField(std::uint8_t index, SaveKit2Reader& reader, CapsuleCollider& collider) const override
    {
        switch (index)
        {
            case 0:
                collider.set_center(reader.ReadValue<Vector3>());
                return true;
            case 1:
                collider.set_radius(reader.Binary().ReadFloat());
                return true;
            case 2:
                collider.set_height(reader.Binary().ReadFloat());
                return true;
            case 3:
                collider.set_direction(reader.Binary().ReadInt32());
                return true;
            case 4:
                collider.set_isTrigger(reader.Binary().ReadBool());
                return true;
            default:
                return false;
        }
    }
};

// Centre (value Vector3), radius (direct float), is trigger (direct bool): 18 bytes with the count.
class SaveKit2SphereColliderType final : public ColliderRecordType<SphereCollider>
{
public:
    SaveKit2SphereColliderType() : ColliderRecordType<SphereCollider>("RazezAraruz.SphereCollider", 21) {}

protected:
    std::uint8_t FieldCount() const override { return 3; }
    void WriteFields(SphereCollider& collider, SaveKit2Writer& writer) const override
    {
        writer.WriteValue(collider.get_center());
        writer.Binary().WriteFloat(collider.get_radius());
        writer.Binary().WriteBool(collider.get_isTrigger());
    }
    bool ApplyField(std::uint8_t index, SaveKit2Reader& reader, SphereCollider& collider) const override
    {
        switch (index)
        {
            case 0:
                collider.set_center(reader.ReadValue<Vector3>());
                return true;
            case 1:
                collider.set_radius(reader.Binary().ReadFloat());
                return true;
            case 2:
                collider.set_isTrigger(reader.Binary().ReadBool());
                return true;
            default:
                return false;
        }
    }
};

// The mesh (a mesh record, always without tangents), convex (direct bool), a reserved bool (written
// false, read and dropped) and is trigger. Writing one turns the writer's tangents option off, for
// this record and every later mesh the writer stores. A collider without a mesh cannot be stored (the
// mesh record's null-reference failure). A fill of field 0 clears the collider's mesh, then sets the
// mesh the record makes.
class SaveKit2MeshColliderType final : public ColliderRecordType<MeshCollider>
{
public:
    SaveKit2MeshColliderType() : ColliderRecordType<MeshCollider>("RazezAraruz.MeshCollider", 24) {}

    // The tangents' place among the writer's mesh options.
    static constexpr std::size_t kTangentsOption = 3;

protected:
    std::uint8_t FieldCount() const override { return 4; }
    void WriteFields(MeshCollider& collider, SaveKit2Writer& writer) const override
    {
        writer.Settings().meshOptions[kTangentsOption] = false;
        writer.WriteValue(collider.get_sharedMesh());
        writer.Binary().WriteBool(collider.get_convex());
        writer.Binary().WriteBool(false);
        writer.Binary().WriteBool(collider.get_isTrigger());
    }
    bool ApplyField(std::uint8_t index, SaveKit2Reader& reader, MeshCollider& collider) const override
    {
        switch (index)
        {
            case 0:
                collider.set_sharedMesh(nullptr);
                collider.set_sharedMesh(reader.ReadValue<Mesh*>());
                return true;
            case 1:
                collider.set_convex(reader.Binary().ReadBool());
                return true;
            case 2:
                (void)reader.Binary().ReadBool();
                return true;
            case 3:
                collider.set_isTrigger(reader.Binary().ReadBool());
                return true;
            default:
                return false;
        }
    }
};

// A 2D polygon collider: a present byte 1, then is trigger (value bool), the offset (value Vector2),
// used by effector (value bool), the path count (value int) and each path as a counted array of
// Vector2 records. A fill of a record whose present byte is 0 changes nothing. A fill reads every
// stored path first, then gives the collider the stored path count and each path in turn. Only a
// collider of exactly the PolygonCollider2D class is served.
class SaveKit2PolygonCollider2DType final : public SaveKit2TypeOf<PolygonCollider2D*>
{
public:
    SaveKit2PolygonCollider2DType()
        : SaveKit2TypeOf<PolygonCollider2D*>(typeid(PolygonCollider2D*), "RazezAraruz.PolygonCollider2D", 21)
    {
    }

    void WriteValue(PolygonCollider2D* const& value, SaveKit2Writer& writer) const override
    {
        PolygonCollider2D& collider = Exact(value);
        writer.Binary().WriteByte(1);
        writer.WriteValue(collider.get_isTrigger());
        writer.WriteValue(collider.get_offset());
        writer.WriteValue(collider.get_usedByEffector());
        const std::int32_t paths = collider.get_pathCount();
        writer.WriteValue(paths);
        for (std::int32_t i = 0; i < paths; ++i)
            writer.WriteCollectionPlain(KeysOf<Vector2>(collider.GetPath(i)), SaveKit2Type::TypeFor<Vector2>(),
                                        nullptr);
    }
    PolygonCollider2D* ReadValue(SaveKit2Reader& reader) const override
    {
        auto* collider = NewLoadedGameObject()->AddComponent<PolygonCollider2D>();
        if (collider == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "A loaded game object refused a 2D polygon collider.");
        FillCollider(reader, *collider);
        return collider;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        FillCollider(reader, Exact(TargetObject<PolygonCollider2D>(target, "RazezAraruz.PolygonCollider2D")));
    }

private:
    static PolygonCollider2D& Exact(scripting::Object* object)
    {
        if (object == nullptr || !RazezAraruz::Object::IsAlive(static_cast<RazezAraruz::Object*>(object)))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference,
                          "A missing 2D polygon collider cannot be stored or filled.");
        if (scripting::ObjectGetClass(object) != PolygonCollider2D::ManagedClass())
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          "Only a RazezAraruz.PolygonCollider2D itself is stored as a 2D polygon collider.");
        return *static_cast<PolygonCollider2D*>(object);
    }

    static void FillCollider(SaveKit2Reader& reader, PolygonCollider2D& collider)
    {
        if (reader.Binary().ReadByte() == 0)
            return;
        collider.set_isTrigger(reader.ReadValue<bool>());
        collider.set_offset(reader.ReadValue<Vector2>());
        collider.set_usedByEffector(reader.ReadValue<bool>());
        // The path count (a value int is its four bytes); every stored path is at least its 4-byte count.
        const std::int32_t paths = reader.ReadCount(4);
        std::vector<std::vector<Vector2>> stored;
        for (std::int32_t i = 0; i < paths; ++i)
            stored.push_back(
                reader.ReadCollectionPlain<std::vector<Vector2>>(SaveKit2Type::TypeFor<Vector2>(), nullptr));
        collider.set_pathCount(paths);
        for (std::int32_t i = 0; i < paths; ++i)
            collider.SetPath(i, ManagedKeys(stored[static_cast<std::size_t>(i)]));
    }
};

// A texture by value, as a property-count record: the count 6 (five fields follow), the texture's
// PNG bytes (a direct length and the raw bytes, from ImageConversion.EncodeToPNG), then the filter
// mode, anisotropic level and wrap mode (direct ints) and the mip-map bias (a direct float). A fill
// applies the fields in index order up to the record's count and stops at the first index it does
// not know; the PNG bytes go through ImageConversion.LoadImage (the texture takes their size; bytes
// that do not decode leave the question-mark placeholder, and an empty image field logs a warning
// naming the record's key), then the texture is uploaded. A read fills a new 0 x 0 texture. Only a
// value of exactly the Texture2D class is served.
class SaveKit2Texture2DType final : public SaveKit2TypeOf<Texture2D*>
{
public:
    static constexpr std::uint8_t kKey = 17;
    SaveKit2Texture2DType() : SaveKit2TypeOf<Texture2D*>(typeid(Texture2D*), "RazezAraruz.Texture2D", kKey) {}

    void WriteValue(Texture2D* const& value, SaveKit2Writer& writer) const override
    {
        Texture2D& texture = Exact(value);
        scripting::Array* png = ImageConversion::EncodeToPNG(&texture);
        if (png == nullptr || scripting::ArrayLength(png) == 0)
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "The texture gave no PNG bytes to store.");
        const std::size_t length = scripting::ArrayLength(png);
        writer.Binary().WriteByte(kFieldCount);
        writer.Binary().WriteInt32(static_cast<std::int32_t>(length));
        writer.Binary().WriteBytes(scripting::ArrayData<std::uint8_t>(png), length);
        writer.Binary().WriteInt32(texture.get_filterMode());
        writer.Binary().WriteInt32(texture.get_anisoLevel());
        writer.Binary().WriteInt32(texture.get_wrapMode());
        writer.Binary().WriteFloat(texture.get_mipMapBias());
    }
    Texture2D* ReadValue(SaveKit2Reader& reader) const override
    {
        auto* texture = static_cast<Texture2D*>(scripting::ObjectNew(Texture2D::ManagedClass()));
        if (texture == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for a loaded texture.");
        texture->Construct(0, 0);
        FillTexture(reader, Exact(texture));
        return texture;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        FillTexture(reader,
                    Exact(static_cast<Texture2D*>(TargetObject<Texture2D>(target, "RazezAraruz.Texture2D"))));
    }

    static Texture2D& Exact(Texture2D* texture)
    {
        if (texture == nullptr || !RazezAraruz::Object::IsAlive(texture))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A missing texture cannot be stored or filled.");
        if (scripting::ObjectGetClass(texture) != Texture2D::ManagedClass())
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          "Only a RazezAraruz.Texture2D itself is stored as a texture.");
        return *texture;
    }

private:
    static constexpr std::uint8_t kFieldCount = 6;

    static void FillTexture(SaveKit2Reader& reader, Texture2D& texture)
    {
        const std::uint8_t count = reader.Binary().ReadByte();
        for (std::uint8_t index = 0; index < count; ++index)
            switch (index)
            {
                case 0:
                    LoadImageField(reader, texture);
                    break;
                case 1:
                    texture.set_filterMode(reader.Binary().ReadInt32());
                    break;
                case 2:
                    texture.set_anisoLevel(reader.Binary().ReadInt32());
                    break;
                case 3:
                    texture.set_wrapMode(reader.Binary().ReadInt32());
                    break;
                case 4:
                    texture.set_mipMapBias(reader.Binary().ReadFloat());
                    break;
                default:
                    return;
            }
    }
    // The PNG bytes, checked against what is left before any array is made.
    static void LoadImageField(SaveKit2Reader& reader, Texture2D& texture)
    {
        const std::int32_t length = reader.ReadCount(1);
        scripting::Array* bytes = scripting::ArrayNew(scripting::ByteClass(), length, nullptr);
        if (bytes == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for a stored texture's image.");
        if (length != 0)
            reader.Binary().ReadExactly(scripting::ArrayData<std::uint8_t>(bytes), std::size_t(length));
        else
            WarningStringMsg("Binary save: a record of RazezAraruz.Texture2D (key %d) holds no image: the "
                             "texture shows the placeholder",
                             int(kKey));
        // A refused image leaves the placeholder, which is uploaded like any image.
        ImageConversion::LoadImage(&texture, bytes);
        texture.ApplyAll();
    }
};

scripting::String* Text(const char* text)
{
    return scripting::StringNew(text);
}

// A sprite by value: its texture's record, its rectangle, the pivot and pixels per unit computed from
// its bounds (the pivot (0.5 - c / e * 0.5) per axis for the bounds' centre c and extents e; the
// texture rectangle's width over the bounds' x size), and its name. A read makes the texture, then
// the sprite from it (Sprite.Create) and names it. Only a value of exactly the Sprite class is
// served; a sprite has no fill.
class SaveKit2SpriteType final : public SaveKit2TypeOf<Sprite*>
{
public:
    SaveKit2SpriteType() : SaveKit2TypeOf<Sprite*>(typeid(Sprite*), "RazezAraruz.Sprite", 31) {}

    void WriteValue(Sprite* const& value, SaveKit2Writer& writer) const override
    {
        if (value == nullptr || !RazezAraruz::Object::IsAlive(value))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A missing sprite cannot be stored.");
        if (scripting::ObjectGetClass(value) != Sprite::ManagedClass())
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          "Only a RazezAraruz.Sprite itself is stored as a sprite.");
        Sprite& sprite = *value;
        Texture2D* texture = sprite.get_texture();
        if (texture == nullptr || !RazezAraruz::Object::IsAlive(texture))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A sprite without a texture cannot be stored.");
        writer.WriteValue(texture);
        writer.WriteValue(sprite.get_rect());
        const Bounds bounds = sprite.get_bounds();
        const Vector3& c = bounds.m_Center;
        const Vector3& e = bounds.m_Extents;
        writer.WriteValue(Vector2{0.5f - c.x / e.x * 0.5f, 0.5f - c.y / e.y * 0.5f});
        writer.WriteValue(sprite.get_textureRect().m_Width / (e.x * 2.0f));
        writer.WriteValue(Utf8(sprite.get_name()));
    }
    Sprite* ReadValue(SaveKit2Reader& reader) const override
    {
        Texture2D* texture = reader.ReadValue<Texture2D*>();
        const Rect rect = reader.ReadValue<Rect>();
        const Vector2 pivot = reader.ReadValue<Vector2>();
        const float pixelsPerUnit = reader.ReadValue<float>();
        Sprite* sprite = Sprite::Create(texture, rect, pivot, pixelsPerUnit);
        const std::string name = reader.ReadValue<std::string>();
        if (sprite != nullptr && RazezAraruz::Object::IsAlive(sprite))
            sprite->set_name(Text(name.c_str()));
        return sprite;
    }
};

// The shader properties a material's record names, in stored order. The last colour name is also the
// 26th texture name: a property of that name is stored by the reading its shader's type gives it (a
// texture property has no colour to store, a colour property no texture).
constexpr const char* kMaterialTextureProperties[27] = {
    "_MainTex",     "_BumpMap",     "_DetailTex",       "_EmissionMap",     "_ParallaxMap",
    "_OcclusionMap", "_MetallicGlossMap", "_SpecGlossMap", "_DetailMask",     "_DetailAlbedoMap",
    "_DetailNormalMap", "_Cube",    "_ReflectionTex",   "_LightMap",        "_MaskTex",
    "_NoiseTex",    "_AlphaTex",    "_SecondTex",       "_ThirdTex",        "_FaceTex",
    "_OutlineTex",  "_Splat0",      "_Splat1",          "_Splat2",          "_Splat3",
    "_TintColor",   "_Control"};
constexpr const char* kMaterialColorProperties[4] = {"_SpecColor", "_EmissionColor", "_ReflectColor",
                                                     "_TintColor"};
constexpr const char* kMaterialFloatProperties[2] = {"_Shininess", "_Cutoff"};
// The shader a material made by a read starts on, before its record names its own.
constexpr const char* kMaterialDefaultShader = "Unlit/Color";

// A material by value: its shader's name (a value string), the section count 3 (a value byte), then
// section 0, the main colour (a present flag and the colour), section 1, the textures (a count, then
// per stored property its name, its texture's record, the texture offset and scale: only properties
// the material has whose texture is exactly a Texture2D are stored, in the table's order), and
// section 2, the four colours and two floats of the tables, each a present flag and its value. A fill
// sets the shader that Shader.Find gives for the stored name (null when none has it: the material
// then draws with the error shader), then the sections in index order up to the record's count,
// stopping at an index it does not know; each stored texture is read as a new texture. A read makes
// a new material on kMaterialDefaultShader and fills it.
//
// No material, where a record's field may hold none (a renderer without one), is stored as the empty
// record: an empty shader name and a section count of 0, which a fill reads as "nothing follows" and
// a read as null. A real material's record always carries the count 3, so the two never meet. A
// plain write of a missing material stays a null-reference failure.
class SaveKit2MaterialType final : public SaveKit2TypeOf<Material*>
{
public:
    static constexpr std::uint8_t kKey = 27;
    SaveKit2MaterialType() : SaveKit2TypeOf<Material*>(typeid(Material*), "RazezAraruz.Material", kKey) {}

    void WriteValue(Material* const& value, SaveKit2Writer& writer) const override
    {
        Material& material = Live(value);
        Shader* shader = material.get_shader();
        if (shader == nullptr || !RazezAraruz::Object::IsAlive(shader))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A material without a shader cannot be stored.");
        scripting::String* shaderName = shader->get_name();
        if (shaderName == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference,
                          "A material whose shader has no name cannot be stored.");
        writer.WriteValue(Utf8(shaderName));
        writer.WriteValue(kSectionCount);

        const bool hasMainColor = material.HasProperty(Text(kMainColorProperty));
        writer.WriteValue(hasMainColor);
        if (hasMainColor)
            writer.WriteValue(material.get_color());

        // The properties are chosen first and their textures asked for again as each is written, so
        // no managed reference is held across the texture records' allocations.
        std::vector<const char*> stored;
        for (const char* property : kMaterialTextureProperties)
            if (StoredTexture(material, property) != nullptr)
                stored.push_back(property);
        writer.WriteValue(static_cast<std::int32_t>(stored.size()));
        for (const char* property : stored)
        {
            Texture2D* texture = StoredTexture(material, property);
            if (texture == nullptr)
                SaveKit2Raise(SaveKit2ErrorKind::kNullReference,
                              std::string("The texture of the material's ") + property + " went away.");
            writer.WriteValue(std::string(property));
            writer.WriteValue(texture);
            const Vector4 scaleAndOffset =
                material.GetTextureScaleAndOffsetImpl(Shader::PropertyToID(Text(property)));
            writer.WriteValue(Vector2{scaleAndOffset.z, scaleAndOffset.w});
            writer.WriteValue(Vector2{scaleAndOffset.x, scaleAndOffset.y});
        }

        for (const char* property : kMaterialColorProperties)
        {
            const bool has = material.HasProperty(Text(property));
            writer.WriteValue(has);
            if (has)
                writer.WriteValue(material.GetColor(Text(property)));
        }
        for (const char* property : kMaterialFloatProperties)
        {
            const bool has = material.HasProperty(Text(property));
            writer.WriteValue(has);
            if (has)
                writer.WriteValue(material.GetFloat(Text(property)));
        }
    }
    Material* ReadValue(SaveKit2Reader& reader) const override
    {
        const std::string shaderName = reader.Binary().ReadString();
        const std::uint8_t count = reader.Binary().ReadByte();
        if (shaderName.empty() && count == 0)
            return nullptr;
        Shader* fallback = Shader::Find(Text(kMaterialDefaultShader));
        if (fallback == nullptr || !RazezAraruz::Object::IsAlive(fallback))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference,
                          std::string("A stored material cannot be made: no shader is named \"") +
                              kMaterialDefaultShader + "\".");
        Material* material = Material::New(fallback);
        if (material == nullptr || !RazezAraruz::Object::IsAlive(material))
            SaveKit2Raise(SaveKit2ErrorKind::kIO, "No memory for a loaded material.");
        FillSections(reader, *material, shaderName, count);
        return material;
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override
    {
        Material& material = Live(static_cast<Material*>(TargetObject<Material>(target, "RazezAraruz.Material")));
        const std::string shaderName = reader.Binary().ReadString();
        const std::uint8_t count = reader.Binary().ReadByte();
        if (shaderName.empty() && count == 0)
            return;
        FillSections(reader, material, shaderName, count);
    }

    // The empty record of no material.
    static void WriteNone(SaveKit2Writer& writer)
    {
        writer.WriteValue(std::string());
        writer.WriteValue(std::uint8_t{0});
    }

private:
    static constexpr std::uint8_t kSectionCount = 3;

    static Material& Live(Material* material)
    {
        if (material == nullptr || !RazezAraruz::Object::IsAlive(material))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A missing material cannot be stored or filled.");
        if (scripting::ObjectIsInstance(material, Material::ManagedClass()) == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          "The object is not a RazezAraruz.Material (or a subclass of it).");
        return *material;
    }
    // The property's texture when the material has the property and its texture is a live texture of
    // exactly the Texture2D class; else null.
    static Texture2D* StoredTexture(Material& material, const char* property)
    {
        if (!material.HasProperty(Text(property)))
            return nullptr;
        Texture* texture = material.GetTexture(Text(property));
        if (texture == nullptr || !RazezAraruz::Object::IsAlive(texture) ||
            scripting::ObjectGetClass(texture) != Texture2D::ManagedClass())
            return nullptr;
        return static_cast<Texture2D*>(texture);
    }

    static void FillSections(SaveKit2Reader& reader, Material& material, const std::string& shaderName,
                             std::uint8_t count)
    {
        material.set_shader(Shader::Find(Text(shaderName.c_str())));
        for (std::uint8_t index = 0; index < count; ++index)
            switch (index)
            {
                case 0:
                    if (reader.Binary().ReadBool())
                        material.set_color(reader.ReadValue<Color>());
                    break;
                case 1:
                    ReadTextures(reader, material);
                    break;
                case 2:
                    for (const char* property : kMaterialColorProperties)
                        if (reader.Binary().ReadBool())
                            material.SetColor(Text(property), reader.ReadValue<Color>());
                    for (const char* property : kMaterialFloatProperties)
                        if (reader.Binary().ReadBool())
                            material.SetFloat(Text(property), reader.Binary().ReadFloat());
                    break;
                default:
                    return;
            }
    }
    // Every stored texture is at least its name's length byte, the texture record's count byte and
    // the two vectors, so the count is checked against that before anything is made.
    static void ReadTextures(SaveKit2Reader& reader, Material& material)
    {
        const std::int32_t count = reader.ReadCount(1 + 1 + 2 * sizeof(Vector2));
        for (std::int32_t i = 0; i < count; ++i)
        {
            const std::string property = reader.Binary().ReadString();
            Texture2D* texture = reader.ReadValue<Texture2D*>();
            const Vector2 offset = reader.ReadValue<Vector2>();
            const Vector2 scale = reader.ReadValue<Vector2>();
            scripting::String* name = Text(property.c_str());
            material.SetTexture(name, texture);
            material.SetTextureOffset(name, offset);
            material.SetTextureScale(name, scale);
        }
    }
};

class SaveKit2AutoSaveManagerType final : public SaveKit2Type
{
public:
    SaveKit2AutoSaveManagerType()
        : SaveKit2Type(typeid(SaveKit2AutoSaveManager*), "SaveKit2AutoSaveManager", kSaveKit2NoKeyByte)
    {
    }
    void Write(const std::any& value, SaveKit2Writer& writer) const override
    {
        Manager(value).WriteScene(writer);
    }
    // Without a manager to read into, the records stay in the entry; the reader goes on after it.
    std::any Read(SaveKit2Reader& reader) const override
    {
        reader.SkipEntry();
        return std::any();
    }
    void Fill(SaveKit2Reader& reader, std::any& target) const override { Manager(target).ReadScene(reader); }

private:
    static SaveKit2AutoSaveManager& Manager(const std::any& value)
    {
        SaveKit2AutoSaveManager* const* manager = std::any_cast<SaveKit2AutoSaveManager*>(&value);
        if (manager == nullptr)
            SaveKit2Raise(SaveKit2ErrorKind::kInvalidCast,
                          std::string("A ") + value.type().name() + " is not a SaveKit2AutoSaveManager.");
        if (!RazezAraruz::Object::IsAlive(*manager))
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "The scene's auto-save manager is missing.");
        return **manager;
    }
};

void RegisterAll()
{
    using Core = SaveKit2CoreType;
    SaveKit2Type::Register(std::make_unique<SaveKit2Texture2DType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2BoneWeightType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2BoundsType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2ColorType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2Color32Type>());
    SaveKit2RegisterCoreType(Core::kDateTime);
    SaveKit2Type::Register(std::make_unique<SaveKit2AutoSaveManagerType>());
    SaveKit2RegisterCoreType(Core::kEnum);
    SaveKit2Type::Register(std::make_unique<SaveKit2GradientType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2GradientAlphaKeyType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2GradientColorKeyType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2MaterialType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2Matrix4x4Type>());
    SaveKit2Type::Register(std::make_unique<SaveKit2MeshType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2QuaternionType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2RectType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2SpriteType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2TextureType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2Vector2Type>());
    SaveKit2Type::Register(std::make_unique<SaveKit2Vector3Type>());
    SaveKit2Type::Register(std::make_unique<SaveKit2Vector4Type>());
    SaveKit2Type::Register(std::make_unique<SaveKit2BoxColliderType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2CapsuleColliderType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2MeshColliderType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2PolygonCollider2DType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2SkinnedMeshRendererType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2SphereColliderType>());
    SaveKit2Type::Register(std::make_unique<SaveKit2TransformType>());
    for (Core type : {Core::kBool, Core::kByte, Core::kChar, Core::kDecimal, Core::kDouble, Core::kFloat,
                      Core::kInt, Core::kLong, Core::kObject, Core::kSbyte, Core::kShort, Core::kString,
                      Core::kUint, Core::kUlong, Core::kUshort})
        SaveKit2RegisterCoreType(type);
    SaveKit2RegisterUserTypes();
}

// Every program that links this area registers all the handlers.
const bool g_Installed = (SaveKit2SetRegistration(&RegisterAll), true);
} // namespace

void SaveKit2WriteOptionalMaterial(SaveKit2Writer& writer, Material* material)
{
    if (material == nullptr || !RazezAraruz::Object::IsAlive(material))
        SaveKit2MaterialType::WriteNone(writer);
    else
        writer.WriteValue(material);
}

void SaveKit2TypeRegistry::Init()
{
    (void)g_Installed;
    SaveKit2Type::ResetTable();
    SaveKit2SetRegistration(&RegisterAll);
    SaveKit2EnsureInitialised();
}
