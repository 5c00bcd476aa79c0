// Feeds arbitrary bytes to the JSON save reader with the engine types' serializers: every key read
// as each value type, a curve, a gradient, an audio clip, a mesh, a transform and a rect transform of
// a fixed scene, its mesh filter and skinned mesh renderer, and a game object (found by id, made
// anew, or made again from the scene's prefab) with a reference manager in place. The same bytes go
// to the binary save kit as a mesh record (read anew and into the scene's mesh), a transform record
// and a skinned-mesh-renderer record (each read anew and into the scene's own). None may crash, hang
// or allocate past the input; every failure is the kit's own error. Game objects, meshes and clips a
// read made are destroyed after each input, so the scene stays the fixed one.
//
// Seeds are made by our own writer: with SAVE_ENGINE_SEED_DIR set, the target writes its seed files
// into that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_save_engine_types).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Fuzz/SaveKit3FuzzSupport.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

using RazezAraruz::AnimationCurve;
using RazezAraruz::AudioClip;
using RazezAraruz::Color32;
using RazezAraruz::Gradient;
using RazezAraruz::GradientAlphaKey;
using RazezAraruz::Keyframe;
using RazezAraruz::LayerMask;
using RazezAraruz::Matrix4x4;
using RazezAraruz::Mesh;
using RazezAraruz::MeshFilter;
using RazezAraruz::Rect;
using RazezAraruz::RectTransform;
using RazezAraruz::SkinnedMeshRenderer;
using RazezAraruz::Vector3;
using ManagedObject = RazezAraruz::Object;

namespace
{
struct Scene
{
    RazezAraruz::GameObject* root = nullptr;
    RazezAraruz::GameObject* leaf = nullptr;
    RectTransform* panel = nullptr;
    SaveKit3Prefab* prefab = nullptr; // the prefab "tile" with its child "gem", known as prefab 31
    Mesh* mesh = nullptr;             // a two-bone quad drawn by "body"
    MeshFilter* filter = nullptr;
    SkinnedMeshRenderer* skinned = nullptr; // on "body", its bones the root and the leaf
    SaveKit3References manager;
    std::set<std::int32_t> fixed;
};
Scene* g_Scene = nullptr;

using savekit3fuzz::MemorySettings;

RazezAraruz::GameObject* Wrap(::GameObject* native)
{
    return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
}

void MakePrefab()
{
    ::GameObject* tile = levelfuzz::NewGameObject("tile", false);
    ::GameObject* gem = levelfuzz::NewGameObject("gem", true);
    MonoBehaviour* behaviour =
        tile != nullptr ? levelfuzz::AddScript(*tile, SaveKit3Prefab::ManagedClass()) : nullptr;
    if (gem == nullptr || behaviour == nullptr)
        levelfuzz::Fail("fuzz_save_engine_types", "no prefab");
    Wrap(gem)->get_transform()->SetParent(Wrap(tile)->get_transform(), false);
    auto* marker = static_cast<SaveKit3Prefab*>(behaviour->GetInstance());
    marker->prefabId = 31;
    marker->AddLocalReference(Wrap(tile), 1);
    marker->AddLocalReference(Wrap(tile)->get_transform(), 2);
    marker->AddLocalReference(Wrap(gem), 3);
    marker->AddLocalReference(Wrap(gem)->get_transform(), 4);
    g_Scene->prefab = marker;
}

template <typename T>
scripting::Array* ArrayOf(std::initializer_list<T> values)
{
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<T>::Get(),
                                                  static_cast<std::intptr_t>(values.size()), nullptr);
    std::size_t i = 0;
    for (const T& value : values)
        *static_cast<T*>(scripting::ArrayElementAddress(array, i++)) = value;
    return array;
}

// "body" under the root: a mesh filter and a skinned mesh renderer over one two-bone quad.
void MakeBody()
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    mesh->set_subMeshCount(2);
    mesh->SetTriangles(ArrayOf<std::int32_t>({0, 1, 2}), 0, true);
    mesh->SetTriangles(ArrayOf<std::int32_t>({0, 2, 3}), 1, true);
    Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1;
    mesh->set_bindposes(ArrayOf<Matrix4x4>({identity, identity}));
    mesh->set_boneWeights(ArrayOf<RazezAraruz::BoneWeight>({{1, 0, 0, 0, 0, 0, 0, 0},
                                                            {1, 0, 0, 0, 1, 0, 0, 0},
                                                            {1, 0, 0, 0, 1, 0, 0, 0},
                                                            {1, 0, 0, 0, 0, 0, 0, 0}}));
    g_Scene->mesh = mesh;
    RazezAraruz::GameObject* body = Wrap(levelfuzz::NewGameObject("body", true));
    body->get_transform()->SetParent(g_Scene->root->get_transform(), false);
    g_Scene->filter = body->AddComponent<MeshFilter>();
    g_Scene->skinned = body->AddComponent<SkinnedMeshRenderer>();
    if (g_Scene->filter == nullptr || g_Scene->skinned == nullptr)
        levelfuzz::Fail("fuzz_save_engine_types", "no renderer");
    g_Scene->filter->set_sharedMesh(mesh);
    g_Scene->skinned->set_sharedMesh(mesh);
    scripting::Array* bones = scripting::ArrayNew(RazezAraruz::Transform::ManagedClass(), 2, nullptr);
    scripting::ArraySetReference(bones, 0, g_Scene->root->get_transform());
    scripting::ArraySetReference(bones, 1, g_Scene->leaf->get_transform());
    g_Scene->skinned->set_bones(bones);
}

void MakeScene()
{
    // Tags are read and written by name: the player's tag manager with the built-in tags.
    auto* tags = static_cast<TagManager*>(ProduceObjectFromType(nullptr, TagManager::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    if (tags == nullptr)
        levelfuzz::Fail("fuzz_save_engine_types", "no tag manager");
    tags->Reset();
    SetManagerInContext(kManagerTagManager, tags);
    g_Scene = new Scene();
    g_Scene->root = Wrap(levelfuzz::NewGameObject("root", true));
    g_Scene->leaf = Wrap(levelfuzz::NewGameObject("leaf", true));
    g_Scene->leaf->get_transform()->SetParent(g_Scene->root->get_transform(), false);
    ::GameObject* panel = levelfuzz::NewGameObject("panel", true);
    core::string error(kMemString);
    ::Component* rect = AddComponent(*panel, UI::RectTransform::GetClassRuntimeType(), nullptr, &error);
    if (rect == nullptr)
        levelfuzz::Fail("fuzz_save_engine_types", "no rect transform");
    g_Scene->panel = static_cast<RectTransform*>(ManagedObjectForNative(rect));
    g_Scene->panel->SetParent(g_Scene->root->get_transform(), false);
    MakePrefab();
    MakeBody();
    if (!SaveKit3References::Start(g_Scene->manager))
        levelfuzz::Fail("fuzz_save_engine_types", "no reference manager");
    g_Scene->manager.AddPrefab(g_Scene->prefab->GetInstanceID(), 31);
    SaveKit3RegisterEngineTypes();
    SaveKit2TypeRegistry::Init();
}

// The game objects (inactive ones too) and audio clips of the scene now.
std::vector<std::int32_t> SceneObjects()
{
    std::vector<std::int32_t> ids;
    for (scripting::ClassRecord* klass :
         {RazezAraruz::GameObject::ManagedClass(), AudioClip::ManagedClass(), Mesh::ManagedClass()})
    {
        scripting::Array* objects =
            RazezAraruz::Resources::FindObjectsOfTypeAll(ManagedObject::TypeOf(klass));
        for (std::size_t i = 0; i < scripting::ArrayLength(objects); ++i)
            ids.push_back(
                static_cast<ManagedObject*>(scripting::ArrayGetReference(objects, i))->GetInstanceID());
    }
    return ids;
}

void DestroyMadeObjects()
{
    for (std::int32_t id : SceneObjects())
        if (g_Scene->fixed.count(id) == 0)
            if (ManagedObject* made = ManagedObject::FindObjectFromInstanceID(id))
                ManagedObject::DestroyImmediate(made);
}

// Curves and gradients a read made own native blocks, freed at once (the collector's finalizers
// may not run before the process ends).
template <typename T>
void Release(T&)
{
}
void Release(AnimationCurve*& curve)
{
    if (curve != nullptr)
        curve->Finalize();
}
void Release(Gradient*& gradient)
{
    if (gradient != nullptr)
        gradient->Finalize();
}

template <typename T>
void TryRead(const std::vector<std::uint8_t>& bytes, const std::string& key, T value)
{
    try
    {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(bytes, MemorySettings());
        reader->ReadInto(key, value);
    }
    catch (const SaveKit3Exception&)
    {
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // An engine refusal of a value the serializer passed on (the engine's own checks).
    }
    Release(value);
}

template <typename Body>
void TryBinary(Body&& body)
{
    try
    {
        body();
    }
    catch (const SaveKit2Exception&)
    {
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

// The bytes as one binary record of type T, read as a new value and filled into the scene's own.
template <typename T>
void ReadBinaryRecord(const std::vector<std::uint8_t>& bytes, T* fixed)
{
    TryBinary([&] { SaveKit2Reader{bytes, SaveKit2Settings(SaveKit2Location::kMemory)}.ReadValue<T*>(); });
    TryBinary(
        [&]
        {
            SaveKit2Reader reader{bytes, SaveKit2Settings(SaveKit2Location::kMemory)};
            std::any target(fixed);
            SaveKit2Type::TypeFor<T*>()->Fill(reader, target);
        });
}

void ReadBinaryRecords(const std::vector<std::uint8_t>& bytes)
{
    ReadBinaryRecord<Mesh>(bytes, g_Scene->mesh);
    ReadBinaryRecord<RazezAraruz::Transform>(bytes, g_Scene->leaf->get_transform());
    ReadBinaryRecord<SkinnedMeshRenderer>(bytes, g_Scene->skinned);
}

void ReadEveryWay(const std::vector<std::uint8_t>& bytes)
{
    for (const std::string& key : savekit3fuzz::KeysOf(bytes))
    {
        TryRead(bytes, key, Vector3{});
        TryRead(bytes, key, Rect{});
        TryRead(bytes, key, Color32{});
        TryRead(bytes, key, LayerMask{});
        TryRead(bytes, key, GradientAlphaKey{});
        TryRead(bytes, key, Matrix4x4{});
        TryRead(bytes, key, scripting::DateTime{});
        TryRead(bytes, key, std::vector<Keyframe>{});
        TryRead(bytes, key, static_cast<AnimationCurve*>(nullptr));
        TryRead(bytes, key, static_cast<Gradient*>(nullptr));
        TryRead(bytes, key, static_cast<AudioClip*>(nullptr));
        TryRead(bytes, key, g_Scene->leaf->get_transform());
        TryRead(bytes, key, g_Scene->panel);
        TryRead(bytes, key, static_cast<RazezAraruz::GameObject*>(nullptr));
        TryRead(bytes, key, static_cast<Mesh*>(nullptr));
        TryRead(bytes, key, g_Scene->filter);
        TryRead(bytes, key, g_Scene->skinned);
    }
    ReadBinaryRecords(bytes);
    DestroyMadeObjects();
}

void WriteSeeds(const char* folder)
{
    auto save = [&](const char* name, const std::function<void(SaveKit3Writer&)>& body)
    { savekit3fuzz::WriteSeed(folder, name, body); };
    save("scene", [](SaveKit3Writer& w) { w.Write("k", g_Scene->root); });
    save("rect", [](SaveKit3Writer& w) { w.Write("k", g_Scene->panel); });
    save("values",
         [](SaveKit3Writer& w)
         {
             w.Write("k", Vector3{1, -2, 0.5f});
             w.Write("rect", Rect{0, 1, 2, 3});
             w.Write("color", Color32{1, 2, 3, 4});
             w.Write("mask", LayerMask{8});
             w.Write("alpha", GradientAlphaKey{0.5f, 0.25f});
             Matrix4x4 identity{};
             identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1;
             w.Write("matrix", identity);
             w.Write("date", scripting::DateTime{637000000000000000ull});
             w.Write("keys", std::vector<Keyframe>{{0, 0, 0, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0}});
         });
    save("curves",
         [](SaveKit3Writer& w)
         {
             AnimationCurve* curve = AnimationCurve::Linear(0, 0, 1, 1);
             w.Write("k", curve);
             curve->Finalize();
             auto* gradient = static_cast<Gradient*>(scripting::ObjectNew(Gradient::ManagedClass()));
             gradient->Construct();
             w.Write("gradient", gradient);
             gradient->Finalize();
         });
    save("clip",
         [](SaveKit3Writer& w)
         {
             AudioClip* clip = AudioClip::Create(scripting::StringNew("beep"), 4, 2, 8000, false);
             scripting::Array* samples = scripting::ArrayNew(scripting::SingleClass(), 8, nullptr);
             for (std::size_t i = 0; i < 8; ++i)
                 scripting::ArrayData<float>(samples)[i] = static_cast<float>(i) / 8.0f - 0.5f;
             clip->SetData(samples, 0);
             w.Write("k", clip);
             ManagedObject::DestroyImmediate(clip);
         });
    save("mesh", [](SaveKit3Writer& w) { w.Write("k", g_Scene->mesh); });
    save("renderers", [](SaveKit3Writer& w) { w.Write("k", g_Scene->skinned->get_gameObject()); });
    auto binary = [&](const char* name, const std::function<void(SaveKit2Writer&)>& body)
    {
        SaveKit2Writer writer{SaveKit2Settings(SaveKit2Location::kMemory)};
        body(writer);
        const std::vector<std::uint8_t> bytes = writer.Bytes();
        const std::string path = std::string(folder) + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            levelfuzz::Fail("fuzz_save_engine_types", "a seed could not be written");
        std::fclose(file);
    };
    binary("binary-mesh", [](SaveKit2Writer& w) { w.WriteValue(g_Scene->mesh); });
    binary("binary-transform", [](SaveKit2Writer& w) { w.WriteValue(g_Scene->leaf->get_transform()); });
    binary("binary-skinned", [](SaveKit2Writer& w) { w.WriteValue(g_Scene->skinned); });
    save("prefab",
         [](SaveKit3Writer& w)
         {
             auto* instance = ManagedObject::Instantiate<RazezAraruz::GameObject>(
                 g_Scene->prefab->get_gameObject(), g_Scene->root->get_transform());
             instance->SetActive(true);
             w.Write("k", instance);
             ManagedObject::DestroyImmediate(instance);
         });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    levelfuzz::StartGameEngine("fuzz_save_engine_types");
    MakeScene();
    for (std::int32_t id : SceneObjects())
        g_Scene->fixed.insert(id);
    FuzzWriteSeedsIfAsked("SAVE_ENGINE_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadEveryWay(std::vector<std::uint8_t>(data, data + size));
    // Reads of components make curves and gradients inside their modules, whose native blocks only
    // their finalizers give back: collected and finalized after each input, as the engine does
    // between frames, so the leak check at exit sees only what an input really kept.
    scripting::CollectGarbage();
    scripting::FinalizersRun();
    return 0;
}
