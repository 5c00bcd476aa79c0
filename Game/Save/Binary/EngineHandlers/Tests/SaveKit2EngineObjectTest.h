/*
 * Sets up and takes down a scripted engine in which save records of engine objects can be written
 * and read, and supplies helpers that build such objects. Static state of the kit is cleared both
 * before and after a test, so instances from one test do not reach the next. Objects passed to
 * Made are remembered by instance id and destroyed first, then the remaining game objects, then
 * the script assets, and the engine itself goes last.
 */
#pragma once
// The fixture of the binary save tests over engine objects: the engine of ScriptedEngineTest with a
// tag manager, the save kit's services over a temporary folder and the full handler table. Game
// objects the test or the kit made, and the kit's script assets, are destroyed after each test.

#include "Game/Save/Binary/EngineHandlers/SaveKit2AutoSave.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2Components.h"
#include "Game/Save/Binary/EngineHandlers/SaveKit2EngineTypes.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

#include <string>
#include <vector>

using ManagedGameObject = RazezAraruz::GameObject;

inline std::string Utf8Of(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Evaluated during static initialization for its side effect of adding the assembly. Being inline,
// it is one variable however many test sources include this header.
[[maybe_unused]] inline const bool g_SaveKit2GameAssembly = enginetests::AddTestAssembly(kSaveKit2ImageName);

class SaveKit2EngineObjectTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        BeginSaveKit2TestState(m_Services, m_Directory.Path());
        SaveObjectId::ClearInstances();
        SaveKit2AutoSaveManager::ForgetInstance();
        SaveKit2TypeRegistry::Init();
        // A new manager is reset before it is put in the context, so code that asks for the tag
        // manager finds a filled one.
        auto* tags = NewManagerObject<TagManager>();
        tags->Reset();
        SetManagerInContext(kManagerTagManager, tags);
    }
    void TearDown() override
    {
        // Ids are kept rather than pointers because a test may already have destroyed an object,
        // or its parent; the look-up then gives null and the entry is skipped.
        for (std::int32_t id : m_Made)
            if (RazezAraruz::Object* made = RazezAraruz::Object::FindObjectFromInstanceID(id))
                RazezAraruz::Object::DestroyImmediate(made);
        // Every game object the kit made, hidden ones too.
        scripting::Array* objects = RazezAraruz::Resources::FindObjectsOfTypeAll(
            RazezAraruz::Object::TypeOf(ManagedGameObject::ManagedClass()));
        for (std::size_t i = 0; i < scripting::ArrayLength(objects); ++i)
            RazezAraruz::Object::DestroyImmediate(
                static_cast<RazezAraruz::Object*>(scripting::ArrayGetReference(objects, i)));
        // A script asset exists just for those classes a test made use of, so a null result is
        // normal here.
        for (scripting::ClassRecord* klass :
             {SaveObjectId::ManagedClass(), SaveKit2Init::ManagedClass(), SaveKit2AutoSave::ManagedClass(),
              SaveKit2AutoSaveManager::ManagedClass(), SaveKit2PrefabList::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        SaveObjectId::ClearInstances();
        SaveKit2AutoSaveManager::ForgetInstance();
        EndSaveKit2TestState();
        ScriptedEngineTest::TearDown();
    }

    ManagedGameObject* NewObject(const char* name)
    {
        return static_cast<ManagedGameObject*>(ManagedObjectForNative(NewGameObject(name)));
    }
    // Scripts are added on the native object, so the managed one is mapped to its native side and
    // the new component is mapped back.
    template <typename T>
    T* AddBehaviour(ManagedGameObject* object)
    {
        auto* native = static_cast<::GameObject*>(NativePtrFromManagedObject(object));
        return static_cast<T*>(ManagedObjectForNative(AddScript(*native, T::ManagedClass())));
    }
    SaveObjectId* AddId(ManagedGameObject* object) { return AddBehaviour<SaveObjectId>(object); }
    RazezAraruz::RectTransform* AddRect(ManagedGameObject* object)
    {
        return static_cast<RazezAraruz::RectTransform*>(
            object->AddComponent(RazezAraruz::Object::TypeOf(RazezAraruz::RectTransform::ManagedClass())));
    }
    // Null passes through unrecorded, so the result of a read can be wrapped directly. Objects
    // that are not game objects, such as textures and materials, need this because the sweep in
    // TearDown looks for game objects.
    template <typename T>
    T* Made(T* object)
    {
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // Reads a bare record as WriteValue writes it, without an entry name, so the type asked for
    // must be the one written.
    template <typename T>
    T Read(const Bytes& bytes)
    {
        SaveKit2Reader reader(bytes, MemorySettings());
        return reader.ReadValue<T>();
    }

    TemporaryDirectory m_Directory{"savekit2"};
    TestServices m_Services;
    std::vector<std::int32_t> m_Made;
};
