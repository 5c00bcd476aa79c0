// The serializers of meshes and of the components that draw them: the mesh asset (its channels,
// index lists and sub-meshes), the mesh filter, and the mesh, skinned mesh and sprite renderers,
// which share one block of renderer settings stored after their own members.

#include "Game/Save/Json/EngineTypes/SaveKit3EngineObjectType.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Keys.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

#include <unordered_map>
#include <vector>

using namespace RazezAraruz;
namespace keys = savekit3_keys;

namespace
{
constexpr const char* kCoreModule = "RazezAraruz.CoreModule";
// A stored sub-mesh count from the data sizes the mesh's sub-mesh table: anything above is refused.
constexpr std::int32_t kMaxSubMeshCount = 4096;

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
std::vector<T*> ReferencesOf(scripting::Array* array)
{
    std::vector<T*> out(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<T*>(scripting::ArrayGetReference(array, i));
    return out;
}

template <typename T>
scripting::Array* ManagedReferences(const std::vector<T*>& references)
{
    scripting::Array* array =
        scripting::ArrayNew(T::ManagedClass(), static_cast<std::intptr_t>(references.size()), nullptr);
    if (array == nullptr)
        SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a loaded array.");
    for (std::size_t i = 0; i < references.size(); ++i)
        scripting::ArraySetReference(array, i, references[i]);
    return array;
}

template <typename T>
T ReadMemberValue(SaveKit3Reader& reader)
{
    T value{};
    reader.ReadTyped(value);
    return value;
}

Mesh* MeshIn(Object* object)
{
    return static_cast<Mesh*>(scripting::ObjectIsInstance(object, Mesh::ManagedClass()));
}

// ---- the mesh ----

class MeshSerializer final : public SaveKit3EngineObjectType<Mesh>
{
public:
    MeshSerializer() : SaveKit3EngineObjectType<Mesh>("RazezAraruz.Mesh", kCoreModule) {}

    Mesh* CreateNew(SaveKit3Reader&) const override
    {
        auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        if (mesh == nullptr)
            SaveKit3Raise(SaveKit3ErrorKind::kIO, "No memory for a loaded mesh.");
        mesh->Construct();
        return mesh;
    }

    void WriteDurezObject(Mesh* const& value, SaveKit3Writer& writer) const override
    {
        Mesh& mesh = *value;
        writer.WriteProperty(keys::kVertices, ValuesOf<Vector3>(mesh.GetVertexArray()));
        writer.WriteProperty(keys::kTriangles, ValuesOf<std::int32_t>(mesh.get_triangles()));
        writer.WriteProperty(keys::kBounds, mesh.get_bounds());
        writer.WriteProperty(keys::kBoneWeights, ValuesOf<BoneWeight>(mesh.get_boneWeights()));
        writer.WriteProperty(keys::kBindposes, ValuesOf<Matrix4x4>(mesh.get_bindposes()));
        writer.WriteProperty(keys::kNormals, ValuesOf<Vector3>(mesh.GetNormalArray()));
        writer.WriteProperty(keys::kTangents, ValuesOf<Vector4>(mesh.GetTangentArray()));
        writer.WriteProperty(keys::kUv, ValuesOf<Vector2>(mesh.GetUVArray0()));
        writer.WriteProperty(keys::kUv2, ValuesOf<Vector2>(mesh.GetUVArray1()));
        writer.WriteProperty(keys::kUv3, ValuesOf<Vector2>(mesh.GetUVArray2()));
        writer.WriteProperty(keys::kUv4, ValuesOf<Vector2>(mesh.GetUVArray3()));
        writer.WriteProperty(keys::kColors32, ValuesOf<Color32>(mesh.GetColorArray()));
        writer.WriteProperty(keys::kSubMeshCount, mesh.get_subMeshCount());
        // The count is asked again before every step, as a read does.
        for (std::int32_t i = 0; i < mesh.get_subMeshCount(); ++i)
            writer.WriteProperty(SubMeshKey(i), ValuesOf<std::int32_t>(mesh.GetTriangles(i)));
    }

    // The stored members are applied in stored order, so the vertices come before the index lists
    // and the sub-meshes last; the sub-mesh lists are taken by position right after their count.
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Mesh*& target) const override
    {
        const auto row = Rows().find(key);
        if (row == Rows().end())
            return false;
        Mesh& mesh = *target;
        switch (row->second)
        {
            case Row::kBounds:
            {
                const Bounds bounds = ReadMemberValue<Bounds>(reader);
                Apply([&] { mesh.set_bounds(bounds); });
                break;
            }
            case Row::kBoneWeights:
                SetArray<BoneWeight>(reader, [&](scripting::Array* a) { mesh.set_boneWeights(a); });
                break;
            case Row::kBindposes:
                SetArray<Matrix4x4>(reader, [&](scripting::Array* a) { mesh.set_bindposes(a); });
                break;
            case Row::kVertices:
                SetArray<Vector3>(reader, [&](scripting::Array* a) { mesh.SetVertexList(a); });
                break;
            case Row::kNormals:
                SetArray<Vector3>(reader, [&](scripting::Array* a) { mesh.SetNormalList(a); });
                break;
            case Row::kTangents:
                SetArray<Vector4>(reader, [&](scripting::Array* a) { mesh.SetTangentList(a); });
                break;
            case Row::kUv:
                SetArray<Vector2>(reader, [&](scripting::Array* a) { mesh.SetUVList0(a); });
                break;
            case Row::kUv2:
                SetArray<Vector2>(reader, [&](scripting::Array* a) { mesh.SetUVList1(a); });
                break;
            case Row::kUv3:
                SetArray<Vector2>(reader, [&](scripting::Array* a) { mesh.SetUVList2(a); });
                break;
            case Row::kUv4:
                SetArray<Vector2>(reader, [&](scripting::Array* a) { mesh.SetUVList3(a); });
                break;
            case Row::kColors32:
                SetArray<Color32>(reader, [&](scripting::Array* a) { mesh.SetColorList(a); });
                break;
            case Row::kTriangles:
                SetArray<std::int32_t>(reader, [&](scripting::Array* a) { mesh.set_triangles(a); });
                break;
            case Row::kSubMeshCount:
                ReadSubMeshes(reader, mesh);
                break;
        }
        return true;
    }

    static std::string SubMeshKey(std::int32_t index) { return keys::kSubMeshPrefix + std::to_string(index); }

private:
    enum class Row
    {
        kBounds,
        kBoneWeights,
        kBindposes,
        kVertices,
        kNormals,
        kTangents,
        kUv,
        kUv2,
        kUv3,
        kUv4,
        kColors32,
        kTriangles,
        kSubMeshCount,
    };

    // Built on the first read and kept for the process.
    static const std::unordered_map<std::string, Row>& Rows()
    {
        static const std::unordered_map<std::string, Row> rows = {
            {keys::kBounds, Row::kBounds},
            {keys::kBoneWeights, Row::kBoneWeights},
            {keys::kBindposes, Row::kBindposes},
            {keys::kVertices, Row::kVertices},
            {keys::kNormals, Row::kNormals},
            {keys::kTangents, Row::kTangents},
            {keys::kUv, Row::kUv},
            {keys::kUv2, Row::kUv2},
            {keys::kUv3, Row::kUv3},
            {keys::kUv4, Row::kUv4},
            {keys::kColors32, Row::kColors32},
            {keys::kTriangles, Row::kTriangles},
            {keys::kSubMeshCount, Row::kSubMeshCount},
        };
        return rows;
    }

    template <typename Call>
    static void Apply(Call&& call)
    {
        SaveKit3EngineCall("apply", "a stored mesh", std::forward<Call>(call));
    }
    template <typename T, typename Set>
    static void SetArray(SaveKit3Reader& reader, Set&& set)
    {
        scripting::Array* values = ManagedValues(ReadMemberValue<std::vector<T>>(reader));
        Apply([&] { set(values); });
    }

    static void ReadSubMeshes(SaveKit3Reader& reader, Mesh& mesh)
    {
        const std::int32_t count = ReadMemberValue<std::int32_t>(reader);
        if (count < 0 || count > kMaxSubMeshCount)
            SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A stored mesh has " + std::to_string(count) +
                                                          " sub-meshes, outside 0 to " +
                                                          std::to_string(kMaxSubMeshCount) + ".");
        Apply([&] { mesh.set_subMeshCount(count); });
        for (std::int32_t i = 0; i < mesh.get_subMeshCount(); ++i)
        {
            if (!reader.ReadPropertyName().has_value())
                SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                              "A stored mesh ends before the index list of its sub-mesh " +
                                  std::to_string(i) + ".");
            scripting::Array* indices = ManagedValues(ReadMemberValue<std::vector<std::int32_t>>(reader));
            Apply([&] { mesh.SetTriangles(indices, i); });
        }
    }
};

// ---- components ----

// Components are stored in their game object's record and read into its component of the class;
// none can be made apart from a game object.
template <typename Managed>
class ComponentSerializer : public SaveKit3EngineObjectType<Managed>
{
public:
    using SaveKit3EngineObjectType<Managed>::SaveKit3EngineObjectType;

    Managed* CreateNew(SaveKit3Reader&) const override
    {
        SaveKit3Raise(SaveKit3ErrorKind::kFormat,
                      "A stored " + this->FullName() + " names no component of the scene to be read into.");
    }

protected:
    template <typename Call>
    static void Apply(const char* what, Call&& call)
    {
        SaveKit3EngineCall("apply", what, std::forward<Call>(call));
    }

    // A mesh member: its record through the mesh serializer (null for none).
    static void ReadMesh(SaveKit3Reader& reader, const char* what, void (*set)(Managed&, Mesh*),
                         Managed& target)
    {
        Mesh* mesh = nullptr;
        reader.ReadTyped(mesh);
        Apply(what, [&] { set(target, mesh); });
    }
};

std::string TextOf(scripting::String* text)
{
    std::string out;
    if (text != nullptr && !scripting::StringToUtf8(text, out))
        SaveKit3Raise(SaveKit3ErrorKind::kFormat, "A sorting layer name is not valid text.");
    return out;
}

// The settings every renderer stores after its own members.
void WriteRendererBlock(Renderer& renderer, SaveKit3Writer& writer)
{
    writer.WriteProperty(keys::kEnabled, renderer.get_enabled());
    writer.WriteProperty(keys::kShadowCastingMode,
                         static_cast<std::int32_t>(renderer.get_shadowCastingMode()));
    writer.WriteProperty(keys::kReceiveShadows, renderer.get_receiveShadows());
    writer.WriteProperty(keys::kSharedMaterials, ReferencesOf<Material>(renderer.get_sharedMaterials()));
    writer.WriteProperty(keys::kLightmapIndex, renderer.get_lightmapIndex());
    writer.WriteProperty(keys::kRealtimeLightmapIndex, renderer.get_realtimeLightmapIndex());
    writer.WriteProperty(keys::kLightmapScaleOffset, renderer.GetLightmapST(LightmapType::StaticLightmap));
    writer.WriteProperty(keys::kMotionVectorGenerationMode,
                         static_cast<std::int32_t>(renderer.get_motionVectorGenerationMode()));
    writer.WriteProperty(keys::kRealtimeLightmapScaleOffset,
                         renderer.GetLightmapST(LightmapType::DynamicLightmap));
    writer.WriteProperty(keys::kLightProbeUsage, static_cast<std::int32_t>(renderer.get_lightProbeUsage()));
    writer.WritePropertyByRef(keys::kLightProbeProxyVolumeOverride,
                              SaveKit3IdOf(renderer.get_lightProbeProxyVolumeOverride()));
    writer.WritePropertyByRef(keys::kProbeAnchor, SaveKit3IdOf(renderer.get_probeAnchor()));
    writer.WriteProperty(keys::kReflectionProbeUsage,
                         static_cast<std::int32_t>(renderer.get_reflectionProbeUsage()));
    writer.WriteProperty(keys::kSortingLayerName, TextOf(renderer.get_sortingLayerName()));
    writer.WriteProperty(keys::kSortingLayerID, renderer.get_sortingLayerID());
    writer.WriteProperty(keys::kSortingOrder, renderer.get_sortingOrder());
}

enum class BlockRow
{
    kEnabled,
    kShadowCastingMode,
    kReceiveShadows,
    kSharedMaterials,
    kLightmapIndex,
    kRealtimeLightmapIndex,
    kLightmapScaleOffset,
    kMotionVectorGenerationMode,
    kRealtimeLightmapScaleOffset,
    kLightProbeUsage,
    kLightProbeProxyVolumeOverride,
    kProbeAnchor,
    kReflectionProbeUsage,
    kSortingLayerName,
    kSortingLayerID,
    kSortingOrder,
};

const std::unordered_map<std::string, BlockRow>& BlockRows()
{
    static const std::unordered_map<std::string, BlockRow> rows = {
        {keys::kEnabled, BlockRow::kEnabled},
        {keys::kShadowCastingMode, BlockRow::kShadowCastingMode},
        {keys::kReceiveShadows, BlockRow::kReceiveShadows},
        {keys::kSharedMaterials, BlockRow::kSharedMaterials},
        {keys::kLightmapIndex, BlockRow::kLightmapIndex},
        {keys::kRealtimeLightmapIndex, BlockRow::kRealtimeLightmapIndex},
        {keys::kLightmapScaleOffset, BlockRow::kLightmapScaleOffset},
        {keys::kMotionVectorGenerationMode, BlockRow::kMotionVectorGenerationMode},
        {keys::kRealtimeLightmapScaleOffset, BlockRow::kRealtimeLightmapScaleOffset},
        {keys::kLightProbeUsage, BlockRow::kLightProbeUsage},
        {keys::kLightProbeProxyVolumeOverride, BlockRow::kLightProbeProxyVolumeOverride},
        {keys::kProbeAnchor, BlockRow::kProbeAnchor},
        {keys::kReflectionProbeUsage, BlockRow::kReflectionProbeUsage},
        {keys::kSortingLayerName, BlockRow::kSortingLayerName},
        {keys::kSortingLayerID, BlockRow::kSortingLayerID},
        {keys::kSortingOrder, BlockRow::kSortingOrder},
    };
    return rows;
}

// True for a key of the renderer block, applied to the renderer.
bool ReadRendererBlock(SaveKit3Reader& reader, const std::string& key, Renderer& renderer)
{
    const auto row = BlockRows().find(key);
    if (row == BlockRows().end())
        return false;
    auto apply = [](auto&& call) { SaveKit3EngineCall("apply", "a stored renderer setting", call); };
    switch (row->second)
    {
        case BlockRow::kEnabled:
        {
            const bool value = ReadMemberValue<bool>(reader);
            apply([&] { renderer.set_enabled(value); });
            break;
        }
        case BlockRow::kShadowCastingMode:
        {
            const auto value =
                static_cast<Rendering::ShadowCastingMode>(ReadMemberValue<std::int32_t>(reader));
            apply([&] { renderer.set_shadowCastingMode(value); });
            break;
        }
        case BlockRow::kReceiveShadows:
        {
            const bool value = ReadMemberValue<bool>(reader);
            apply([&] { renderer.set_receiveShadows(value); });
            break;
        }
        case BlockRow::kSharedMaterials:
        {
            scripting::Array* materials = ManagedReferences(ReadMemberValue<std::vector<Material*>>(reader));
            apply([&] { renderer.set_sharedMaterials(materials); });
            break;
        }
        case BlockRow::kLightmapIndex:
        {
            const std::int32_t value = ReadMemberValue<std::int32_t>(reader);
            apply([&] { renderer.set_lightmapIndex(value); });
            break;
        }
        case BlockRow::kRealtimeLightmapIndex:
        {
            const std::int32_t value = ReadMemberValue<std::int32_t>(reader);
            apply([&] { renderer.set_realtimeLightmapIndex(value); });
            break;
        }
        case BlockRow::kLightmapScaleOffset:
        {
            const Vector4 value = ReadMemberValue<Vector4>(reader);
            apply([&] { renderer.SetStaticLightmapST(value); });
            break;
        }
        case BlockRow::kMotionVectorGenerationMode:
        {
            const auto value = static_cast<MotionVectorGenerationMode>(ReadMemberValue<std::int32_t>(reader));
            apply([&] { renderer.set_motionVectorGenerationMode(value); });
            break;
        }
        case BlockRow::kRealtimeLightmapScaleOffset:
        {
            const Vector4 value = ReadMemberValue<Vector4>(reader);
            apply([&] { renderer.SetLightmapST(value, LightmapType::DynamicLightmap); });
            break;
        }
        case BlockRow::kLightProbeUsage:
        {
            const auto value = static_cast<Rendering::LightProbeUsage>(ReadMemberValue<std::int32_t>(reader));
            apply([&] { renderer.set_lightProbeUsage(value); });
            break;
        }
        case BlockRow::kLightProbeProxyVolumeOverride:
        {
            GameObject* value = SaveKit3ReadReferenced<GameObject>(reader);
            apply([&] { renderer.set_lightProbeProxyVolumeOverride(value); });
            break;
        }
        case BlockRow::kProbeAnchor:
        {
            Transform* value = SaveKit3ReadReferenced<Transform>(reader);
            apply([&] { renderer.set_probeAnchor(value); });
            break;
        }
        case BlockRow::kReflectionProbeUsage:
        {
            const auto value =
                static_cast<Rendering::ReflectionProbeUsage>(ReadMemberValue<std::int32_t>(reader));
            apply([&] { renderer.set_reflectionProbeUsage(value); });
            break;
        }
        case BlockRow::kSortingLayerName:
        {
            const std::string value = ReadMemberValue<std::string>(reader);
            apply([&] { renderer.set_sortingLayerName(scripting::StringNew(value.c_str())); });
            break;
        }
        case BlockRow::kSortingLayerID:
        {
            const std::int32_t value = ReadMemberValue<std::int32_t>(reader);
            apply([&] { renderer.set_sortingLayerID(value); });
            break;
        }
        case BlockRow::kSortingOrder:
        {
            const std::int32_t value = ReadMemberValue<std::int32_t>(reader);
            apply([&] { renderer.set_sortingOrder(value); });
            break;
        }
    }
    return true;
}

class MeshFilterSerializer final : public ComponentSerializer<MeshFilter>
{
public:
    MeshFilterSerializer() : ComponentSerializer<MeshFilter>("RazezAraruz.MeshFilter", kCoreModule) {}

    void WriteDurezObject(MeshFilter* const& value, SaveKit3Writer& writer) const override
    {
        writer.WriteProperty(keys::kSharedMesh, MeshIn(value->get_sharedMesh()));
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, MeshFilter*& target) const override
    {
        if (key != keys::kSharedMesh)
            return false;
        ReadMesh(
            reader, "a mesh filter's mesh", [](MeshFilter& f, Mesh* m) { f.set_sharedMesh(m); }, *target);
        return true;
    }
};

class MeshRendererSerializer final : public ComponentSerializer<MeshRenderer>
{
public:
    MeshRendererSerializer() : ComponentSerializer<MeshRenderer>("RazezAraruz.MeshRenderer", kCoreModule) {}

    void WriteDurezObject(MeshRenderer* const& value, SaveKit3Writer& writer) const override
    {
        writer.WriteProperty(keys::kAdditionalVertexStreams, MeshIn(value->get_additionalVertexStreams()));
        WriteRendererBlock(*value, writer);
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, MeshRenderer*& target) const override
    {
        if (key == keys::kAdditionalVertexStreams)
        {
            ReadMesh(
                reader, "a renderer's vertex streams",
                [](MeshRenderer& r, Mesh* m) { r.set_additionalVertexStreams(m); }, *target);
            return true;
        }
        return ReadRendererBlock(reader, key, *target);
    }
};

class SkinnedMeshRendererSerializer final : public ComponentSerializer<SkinnedMeshRenderer>
{
public:
    SkinnedMeshRendererSerializer()
        : ComponentSerializer<SkinnedMeshRenderer>("RazezAraruz.SkinnedMeshRenderer", kCoreModule)
    {
    }

    void WriteDurezObject(SkinnedMeshRenderer* const& value, SaveKit3Writer& writer) const override
    {
        SkinnedMeshRenderer& renderer = *value;
        // The bones are transforms of the scene: each is stored by reference, in order.
        const std::vector<Transform*> bones = ReferencesOf<Transform>(renderer.get_bones());
        writer.StartWriteProperty(keys::kBones);
        writer.StartWriteCollection(bones.size());
        for (std::size_t i = 0; i < bones.size(); ++i)
        {
            writer.StartWriteCollectionItem(i);
            SaveKit3WriteRefValue(writer, SaveKit3IdOf(bones[i]));
            writer.EndWriteCollectionItem(i);
        }
        writer.EndWriteCollection();
        writer.EndWriteProperty();
        writer.WritePropertyByRef(keys::kRootBone, SaveKit3IdOf(renderer.get_rootBone()));
        writer.WriteProperty(keys::kQuality, static_cast<std::int32_t>(renderer.get_quality()));
        writer.WriteProperty(keys::kSharedMesh, MeshIn(renderer.get_sharedMesh()));
        writer.WriteProperty(keys::kUpdateWhenOffscreen, renderer.get_updateWhenOffscreen());
        writer.WriteProperty(keys::kSkinnedMotionVectors, renderer.get_skinnedMotionVectors());
        writer.WriteProperty(keys::kLocalBounds, renderer.GetLocalAABB());
        WriteRendererBlock(renderer, writer);
    }

    bool ReadMember(SaveKit3Reader& reader, const std::string& key,
                    SkinnedMeshRenderer*& target) const override
    {
        SkinnedMeshRenderer& renderer = *target;
        if (key == keys::kBones)
        {
            std::vector<Transform*> bones;
            ReadBones(reader, bones);
            scripting::Array* array = ManagedReferences(bones);
            Apply("a renderer's bones", [&] { renderer.set_bones(array); });
        }
        else if (key == keys::kRootBone)
        {
            Transform* root = SaveKit3ReadReferenced<Transform>(reader);
            Apply("a renderer's root bone", [&] { renderer.set_rootBone(root); });
        }
        else if (key == keys::kQuality)
        {
            const auto quality = static_cast<SkinQuality>(ReadMemberValue<std::int32_t>(reader));
            Apply("a renderer's quality", [&] { renderer.set_quality(quality); });
        }
        else if (key == keys::kSharedMesh)
            ReadMesh(
                reader, "a renderer's mesh", [](SkinnedMeshRenderer& r, Mesh* m) { r.set_sharedMesh(m); },
                renderer);
        else if (key == keys::kUpdateWhenOffscreen)
        {
            const bool value = ReadMemberValue<bool>(reader);
            Apply("a renderer setting", [&] { renderer.set_updateWhenOffscreen(value); });
        }
        else if (key == keys::kSkinnedMotionVectors)
        {
            const bool value = ReadMemberValue<bool>(reader);
            Apply("a renderer setting", [&] { renderer.set_skinnedMotionVectors(value); });
        }
        else if (key == keys::kLocalBounds)
        {
            const Bounds bounds = ReadMemberValue<Bounds>(reader);
            Apply("a renderer's bounds", [&] { renderer.SetLocalAABB(bounds); });
        }
        else
            return ReadRendererBlock(reader, key, renderer);
        return true;
    }

private:
    static void ReadBones(SaveKit3Reader& reader, std::vector<Transform*>& bones)
    {
        savekit3_detail::NestingScope nesting(reader);
        if (reader.ReadArrayStart() || !reader.ReadArrayItemStart())
        {
            reader.ReadArrayEnd();
            return;
        }
        do
            bones.push_back(SaveKit3ReadReferenced<Transform>(reader));
        while (!reader.ReadArrayItemEnd());
        reader.ReadArrayEnd();
    }
};

class SpriteRendererSerializer final : public ComponentSerializer<SpriteRenderer>
{
public:
    SpriteRendererSerializer()
        : ComponentSerializer<SpriteRenderer>("RazezAraruz.SpriteRenderer", kCoreModule)
    {
    }

    void WriteDurezObject(SpriteRenderer* const& value, SaveKit3Writer& writer) const override
    {
        SpriteRenderer& renderer = *value;
        writer.WriteProperty(keys::kSprite, renderer.get_sprite());
        writer.WriteProperty(keys::kColor, renderer.get_color());
        writer.WriteProperty(keys::kFlipX, renderer.get_flipX());
        writer.WriteProperty(keys::kFlipY, renderer.get_flipY());
        WriteRendererBlock(renderer, writer);
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, SpriteRenderer*& target) const override
    {
        SpriteRenderer& renderer = *target;
        if (key == keys::kSprite)
        {
            Sprite* sprite = nullptr;
            reader.ReadTyped(sprite);
            Apply("a renderer's sprite", [&] { renderer.set_sprite(sprite); });
        }
        else if (key == keys::kColor)
        {
            const Color color = ReadMemberValue<Color>(reader);
            Apply("a renderer's colour", [&] { renderer.set_color(color); });
        }
        else if (key == keys::kFlipX || key == keys::kFlipY)
        {
            const bool value = ReadMemberValue<bool>(reader);
            Apply("a renderer setting",
                  [&]
                  {
                      if (key == keys::kFlipX)
                          renderer.set_flipX(value);
                      else
                          renderer.set_flipY(value);
                  });
        }
        else
            return ReadRendererBlock(reader, key, renderer);
        return true;
    }
};
} // namespace

std::string SaveKit3SubMeshKey(std::int32_t index)
{
    return MeshSerializer::SubMeshKey(index);
}

std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<Mesh*>::Make()
{
    return std::make_unique<MeshSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<MeshFilter*>::Make()
{
    return std::make_unique<MeshFilterSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<MeshRenderer*>::Make()
{
    return std::make_unique<MeshRendererSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<SkinnedMeshRenderer*>::Make()
{
    return std::make_unique<SkinnedMeshRendererSerializer>();
}
std::unique_ptr<SaveKit3Type> SaveKit3SerializerFactory<SpriteRenderer*>::Make()
{
    return std::make_unique<SpriteRendererSerializer>();
}
