// The JSON save kit on a scene: a 1,000-object hierarchy (a root, 10 branches of 99 leaves) with
// transforms, saved by reference and value into memory and loaded back into the same objects by
// reference id, against RapidJSON doing the same work:
//   SaveScene   Engine: SaveKit3Writer with the engine types' serializers (ByRefAndValue);
//               RapidJsonWriter: the same keys and values, read through the same engine accessors,
//               through rapidjson::Writer
//   LoadScene   Engine: the reader's game object read (objects found by id, members applied);
//               RapidJsonDocument: a document parse, then the same values assigned to the same
//               objects found by the same ids
// Both sides call the engine's accessors for every value, so the difference is the format's own.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using ManagedGameObject = RazezAraruz::GameObject;
using ManagedTransform = RazezAraruz::Transform;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

// Builds a three-level object hierarchy once, saves it to JSON, and times saving it and loading it
// back into the same live objects, through the save kit and through direct RapidJSON code.
// TheScene starts the engine, creates the objects and keeps the engine's text; the cases call it
// before their timed loop and give up if ok is false. The load cases start from that text, so
// AssignGameObject depends on the key names and nesting the save kit wrote. Reference ids tie text
// and objects together, so the objects and the reference manager must live as long as the text is
// used.
constexpr int kBranches = 10;
// 1 root + 10 branches + 10 * 99 leaves = 1,001 game objects.
constexpr int kLeaves = 99;

// T supplies both the runtime type to create and the cast, so the two cannot disagree. TheScene
// treats a null result as a failed start.
template <class T>
T* Produce()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

struct Scene
{
    ManagedGameObject* root = nullptr;
    SaveKit3References manager;
    std::vector<std::uint8_t> text;
    // Set last, after the earlier steps have succeeded; root and text are usable only when it is
    // true.
    bool ok = false;
};

ManagedGameObject* NewObject(const char* name, ManagedGameObject* parent, float x)
{
    // The Transform is the only component named, which is why the RapidJSON side writes and reads
    // a single entry in components; the null ends the list of names.
    GameObject* native = CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", nullptr);
    auto* object = static_cast<ManagedGameObject*>(ManagedObjectForNative(native));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    // Set after parenting, so the values are local to the parent: x = 1 gives (1, 0.5, -1).
    object->get_transform()->set_localPosition(Vector3{x, x * 0.5f, -x});
    return object;
}

SaveKit3Settings MemorySettings()
{
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kMemory;
    settings.referenceMode = SaveKit3ReferenceMode::kByRefAndValue;
    return settings;
}

std::vector<std::uint8_t> SaveWithEngine(ManagedGameObject* root)
{
    std::unique_ptr<SaveKit3Writer> writer =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), MemorySettings(), true, false);
    writer->Write("scene", root);
    writer->Save(false);
    // std::move hands the bytes over because the writer is destroyed on return.
    return std::move(writer->Stream().Bytes());
}

Scene& TheScene()
{
    // A failed start is cached like a successful one: later calls return the same Scene with ok
    // false instead of trying again. The object is never deleted, so its destructor does not run
    // at exit.
    static Scene* scene = []
    {
        auto* made = new Scene();
        if (!StartManagedBenchmarkScene())
            return made;
        TagManager* tags = Produce<TagManager>();
        if (tags == nullptr)
            return made;
        tags->Reset();
        // In place before the first object is created, because saving and loading read and set
        // object tags.
        SetManagerInContext(kManagerTagManager, tags);
        SaveKit3RegisterEngineTypes();
        // The serializers and the reference manager have to be ready before SaveWithEngine below,
        // which writes engine types by reference.
        if (!SaveKit3References::Start(made->manager))
            return made;

        made->root = NewObject("root", nullptr, 0);
        for (int b = 0; b < kBranches; ++b)
        {
            ManagedGameObject* branch = NewObject("branch", made->root, static_cast<float>(b));
            // Leaf x runs from 0 to 98 * 0.25 = 24.5. The coordinates are multiples of 1/8, so
            // floats hold them exactly.
            for (int l = 0; l < kLeaves; ++l)
                NewObject("leaf", branch, static_cast<float>(l) * 0.25f);
        }
        made->text = SaveWithEngine(made->root);
        made->ok = true;
        return made;
    }();
    return *scene;
}

std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Each float is widened to double, and RapidJSON prints a short text that reads back as that
// double: 0.125 stays 0.125, but 0.1f would come out as 0.10000000149011612.
void WriteVector(JsonWriter& writer, const char* key, Vector3 value)
{
    writer.Key(key);
    writer.StartObject();
    writer.Key("x");
    writer.Double(value.x);
    writer.Key("y");
    writer.Double(value.y);
    writer.Key("z");
    writer.Double(value.z);
    writer.EndObject();
}

// Writes the object's own fields, then its children by recursion, and its components last. The
// transform's id is asked for under transformRef, again in components and once more by each child,
// so Add has to return the same id for an instance each time; for a branch that is 2 + 99 = 101
// calls.
void WriteGameObject(JsonWriter& writer, ManagedGameObject* object, SaveKit3References& manager)
{
    ManagedTransform* transform = object->get_transform();
    writer.StartObject();
    writer.Key("_ref");
    writer.Int64(manager.Add(object->GetInstanceID()));
    writer.Key("transformRef");
    writer.Int64(manager.Add(transform->GetInstanceID()));
    writer.Key("layer");
    writer.Int(object->get_layer());
    std::string tag = Utf8(object->get_tag());
    writer.Key("tag");
    writer.String(tag.c_str(), static_cast<rapidjson::SizeType>(tag.size()));
    std::string name = Utf8(object->get_name());
    writer.Key("name");
    writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    writer.Key("hideFlags");
    writer.Int(static_cast<int>(object->get_hideFlags()));
    writer.Key("children");
    writer.StartArray();
    for (std::int32_t i = 0, count = transform->get_childCount(); i < count; ++i)
        WriteGameObject(writer, transform->GetChild(i)->get_gameObject(), manager);
    writer.EndArray();
    writer.Key("components");
    writer.StartArray();
    writer.StartObject();
    writer.Key("__type");
    writer.String("RazezAraruz.Transform,RazezAraruz.CoreModule");
    writer.Key("_ref");
    writer.Int64(manager.Add(transform->GetInstanceID()));
    WriteVector(writer, "localPosition", transform->get_localPosition());
    Quaternion rotation = transform->get_localRotation();
    writer.Key("localRotation");
    writer.StartObject();
    writer.Key("x");
    writer.Double(rotation.x);
    writer.Key("y");
    writer.Double(rotation.y);
    writer.Key("z");
    writer.Double(rotation.z);
    writer.Key("w");
    writer.Double(rotation.w);
    writer.EndObject();
    WriteVector(writer, "localScale", transform->get_localScale());
    writer.Key("parent");
    // The parent is written as an id alone; writing it by value would lead back to this object and
    // recurse without end.
    ManagedTransform* parent = transform->get_parent();
    if (parent == nullptr)
        writer.Null();
    else
    {
        writer.StartObject();
        writer.Key("_ref");
        writer.Int64(manager.Add(parent->GetInstanceID()));
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndArray();
    writer.EndObject();
}

// Goes from the stored id to an instance id and from there to the live object. The cast is
// unchecked, so T must match the object's class and the reference must resolve.
template <typename T>
T* ObjectOf(const rapidjson::Value& reference, SaveKit3References& manager)
{
    SaveKit3ObjectId id = manager.GetObject(reference.GetInt64());
    return static_cast<T*>(RazezAraruz::Object::FindObjectFromInstanceID(id));
}

// GetFloat also accepts a number stored as an integer, so 1 and 1.0 both load; a missing member
// fails RapidJSON's assertion.
Vector3 VectorOf(const rapidjson::Value& value)
{
    return Vector3{value["x"].GetFloat(), value["y"].GetFloat(), value["z"].GetFloat()};
}

// Applies one stored object to the live object with its id. The recursion finishes the children
// before this object's own transform is set.
void AssignGameObject(const rapidjson::Value& stored, SaveKit3References& manager)
{
    auto* object = ObjectOf<ManagedGameObject>(stored["_ref"], manager);
    object->set_layer(stored["layer"].GetInt());
    // New managed strings are allocated for the tag and the name of each object, and that cost is
    // part of the timing.
    object->set_tag(scripting::StringNew(stored["tag"].GetString()));
    object->set_name(scripting::StringNew(stored["name"].GetString()));
    object->set_hideFlags(static_cast<RazezAraruz::HideFlags>(stored["hideFlags"].GetInt()));
    const rapidjson::Value& children = stored["children"];
    for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
        AssignGameObject(children[i], manager);
    const rapidjson::Value& component = stored["components"][0];
    ManagedTransform* transform = object->get_transform();
    transform->set_localPosition(VectorOf(component["localPosition"]));
    const rapidjson::Value& rotation = component["localRotation"];
    transform->set_localRotation(Quaternion{rotation["x"].GetFloat(), rotation["y"].GetFloat(),
                                            rotation["z"].GetFloat(), rotation["w"].GetFloat()});
    transform->set_localScale(VectorOf(component["localScale"]));
    const rapidjson::Value& parent = component["parent"];
    // The objects still hang under the parents they had when saved, so this assigns the same
    // parent again; the root's stored null keeps it at the top.
    transform->SetParent(parent.IsNull() ? nullptr : ObjectOf<ManagedTransform>(parent["_ref"], manager),
                         true);
}

void BM_SaveScene_Engine(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ok)
        return state.SkipWithError("the engine did not start");
    for (auto _ : state)
    {
        std::vector<std::uint8_t> text = SaveWithEngine(scene.root);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scene.text.size()));
}

void BM_SaveScene_RapidJsonWriter(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ok)
        return state.SkipWithError("the engine did not start");
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        JsonWriter writer(buffer);
        writer.StartObject();
        writer.Key("scene");
        writer.StartObject();
        writer.Key("__type");
        writer.String("RazezAraruz.GameObject,RazezAraruz.CoreModule");
        writer.Key("value");
        WriteGameObject(writer, scene.root, scene.manager);
        writer.EndObject();
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    // Uses the size of the engine's text, not of this buffer, so the rates of all four cases share
    // one denominator.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scene.text.size()));
}

void BM_LoadScene_Engine(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ok)
        return state.SkipWithError("the engine did not start");
    for (auto _ : state)
    {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(scene.text, MemorySettings());
        // Starts at null each time, so equality with scene.root below shows that the read arrived
        // at the existing object and not at a new one.
        ManagedGameObject* root = nullptr;
        reader->ReadInto("scene", root);
        if (root != scene.root)
            return state.SkipWithError("the scene was not found by its ids");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scene.text.size()));
}

void BM_LoadScene_RapidJsonDocument(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ok)
        return state.SkipWithError("the engine did not start");
    std::string text(scene.text.begin(), scene.text.end());
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        AssignGameObject(document["scene"]["value"], scene.manager);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scene.text.size()));
}
} // namespace

// The first case to run, this one unless a filter leaves it out, starts the engine and builds the
// scene through TheScene; the others reuse them.
BENCHMARK(BM_SaveScene_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveScene_RapidJsonWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene_RapidJsonDocument)->Unit(benchmark::kMillisecond);
