#pragma once
// The fixture of the engine-object save tests: the engine of EngineTest with a tag manager, the
// save kit's services over a temporary folder, the engine types registered, a reference manager to
// start and stop, and the scene file `scene.json` to read and write directly.

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

// The UTF-8 text of a managed string.
inline std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// A component of class T added to the object through the managed AddComponent.
template <typename T>
T* Add(RazezAraruz::GameObject* object)
{
    return static_cast<T*>(object->AddComponent(RazezAraruz::Object::TypeOf(T::ManagedClass())));
}

// The kit's services over the folder with the built-in defaults, the engine types registered and
// the (new) tag manager in use.
inline void UseSaveKit3EngineServices(TestServices& services, const TemporaryDirectory& directory,
                                      TagManager* tags)
{
    ASSERT_FALSE(directory.Path().empty());
    ASSERT_NE(tags, nullptr);
    services.root = directory.Path();
    services.defaults = SaveKit3Settings::BuiltInDefaults();
    SetSaveKit3Services(&services);
    SaveKit3RegisterEngineTypes();
    tags->Reset();
    SetManagerInContext(kManagerTagManager, tags);
}

class SaveKit3EngineTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        UseSaveKit3EngineServices(m_Services, m_Directory, NewManagerObject<TagManager>());
    }
    void TearDown() override
    {
        m_Manager.Stop();
        SetSaveKit3ObjectLiveness(nullptr);
        SetSaveKit3Services(nullptr);
        EngineTest::TearDown();
    }

    RazezAraruz::GameObject* NewObject(const char* name)
    {
        return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject(name)));
    }
    RazezAraruz::RectTransform* NewRect(const char* name)
    {
        GameObject* native = NewGameObject(name);
        core::string error(kMemString);
        Component* added = AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<RazezAraruz::RectTransform*>(ManagedObjectForNative(added));
    }
    std::string Id(RazezAraruz::Object* object) const { return m_Manager.Id(object->GetInstanceID()); }

    static SaveKit3Settings File() { return SaveKit3Settings("scene.json"); }
    std::string Stored() const
    {
        std::ifstream in(m_Directory.Path() + "/persistent/scene.json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Store(const std::string& text) const
    {
        GetSaveKit3FileSystem().CreateDirectories(m_Directory.Path() + "/persistent");
        std::ofstream(m_Directory.Path() + "/persistent/scene.json", std::ios::binary | std::ios::trunc)
            << text;
    }

    TemporaryDirectory m_Directory{"savekit3"};
    TestServices m_Services;
    ScopedReferenceManager m_Manager;
};

// Game objects made and loaded by a test are destroyed after it.
class SaveKit3SceneTest : public SaveKit3EngineTest
{
protected:
    void TearDown() override
    {
        m_Manager.Stop();
        // Every game object a load made, also those of loads that failed part of the way (the sweep
        // does not see hidden objects, so the loaded ones are named too).
        for (std::int32_t id : m_Loaded)
            if (RazezAraruz::Object* loaded = RazezAraruz::Object::FindObjectFromInstanceID(id))
                RazezAraruz::Object::DestroyImmediate(loaded);
        scripting::Array* objects = RazezAraruz::Object::FindObjectsOfType<RazezAraruz::GameObject>();
        for (std::size_t i = 0; i < scripting::ArrayLength(objects); ++i)
            RazezAraruz::Object::DestroyImmediate(
                static_cast<RazezAraruz::Object*>(scripting::ArrayGetReference(objects, i)));
        SaveKit3EngineTest::TearDown();
    }
    RazezAraruz::GameObject* NewObject(const char* name, RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* object = SaveKit3EngineTest::NewObject(name);
        if (parent != nullptr)
            object->get_transform()->SetParent(parent->get_transform(), false);
        return object;
    }
    RazezAraruz::GameObject* NewRectObject(const char* name, RazezAraruz::GameObject* parent)
    {
        RazezAraruz::RectTransform* rect = NewRect(name);
        rect->SetParent(parent->get_transform(), false);
        return rect->get_gameObject();
    }
    // Loads `key` into `target`; the error kind (kNone when it loaded).
    SaveKit3ErrorKind Load(const char* key, RazezAraruz::GameObject*& target)
    {
        SaveKit3Settings file = File();
        bool loaded = SaveKit3::LoadInto(key, target, &file);
        if (target != nullptr)
            m_Loaded.push_back(target->GetInstanceID());
        return loaded ? SaveKit3ErrorKind::kNone : SaveKit3LastError().kind;
    }

    std::vector<std::int32_t> m_Loaded;
};
