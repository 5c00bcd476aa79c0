#pragma once
// SingletonBehaviour<T>: the base of a behaviour class that exists once ("SingletonBehaviour`1" closed
// over T, T deriving from it).
//
// - get_Instance finds the live instance or makes one: a new game object named after T's class,
//   carrying a T, whose creation step (Initialize) runs once; null only when the component could not
//   be added (logged). FindInstance answers the live instance (looking through the loaded scenes when
//   none is held) and never makes one.
// - Awake claims the instance for the first copy that wakes; a later copy logs a warning and destroys
//   its game object (a second copy never survives). A kept singleton (KeepAcrossScenes) survives scene
//   loads.
// - Initialize runs T's OnInitialize once and sets IsInitialized; Deinitialize runs OnDeinitialize
//   once after it and clears the flag. ForgetInstance lets go of the held instance when it is this one
//   (on its destruction).
//
// T's hooks are found at compile time: a KeepAcrossScenes, OnInitialize or OnDeinitialize that T
// declares hides the base's (true, nothing, nothing). The class-wide instance lives in the closed
// class's managed statics, so the collector sees it; a destroyed instance reads as missing.
//
// SceneSingleton: a singleton over itself that declares nothing more; a scene holding one has exactly
// one. (Registry, a singleton with a behaviour list, is the game flow's: Game/Flow/Registry.h.)
//
// Threads: main thread only.

#include <string>

#include "Game/Core/GameAssembly.h"
#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Game
{
// The open definition, "SingletonBehaviour`1".
struct SingletonBehaviourDefinition : GameBehaviour
{
    SCRIPTING_OBJECT(SingletonBehaviourDefinition, GameBehaviour)
};

namespace singletondetail
{
inline bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}
} // namespace singletondetail

template <class T>
struct SingletonStatics
{
    T* s_Instance;
};

template <class T>
struct SingletonBehaviour : GameBehaviour
{
    SCRIPTING_GENERIC_INSTANCE(SingletonBehaviour, GameBehaviour, SingletonBehaviourDefinition)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Core/SingletonBehaviour.members.inc"

    // Whether this is the held instance.
    bool IsTheInstance()
    {
        return Statics()->s_Instance == static_cast<T*>(this);
    }
    // Lets go of the held instance when it is this one.
    void ForgetInstance()
    {
        if (IsTheInstance())
            Statics()->s_Instance = nullptr;
    }

    void OnInitialize() {}
    void OnDeinitialize() {}

    static void Describe(scripting::ClassBuilder<SingletonBehaviour>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Core/SingletonBehaviour.members.inc"
    }

private:
    static SingletonStatics<T>* Statics()
    {
        return scripting::StaticsOf<SingletonBehaviour, SingletonStatics<T>>();
    }
};

template <class T>
T* SingletonBehaviour<T>::get_Instance()
{
    if (T* found = FindInstance())
        return found;
    auto* holder = NewObject<RazezAraruz::GameObject>();
    holder->ConstructWithName(scripting::StringNew(scripting::ClassGetName(T::ManagedClass())));
    T* made = holder->AddComponent<T>();
    if (!singletondetail::Alive(made))
    {
        RazezAraruz::Debug::LogError(scripting::StringNew(
            (std::string(scripting::ClassGetName(T::ManagedClass())) + ": the instance could not be created.")
                .c_str()));
        RazezAraruz::Object::Destroy(holder);
        return nullptr;
    }
    // Awake has claimed it when the object woke; an inactive holder cannot wake, so claim it here.
    Statics()->s_Instance = made;
    if (made->KeepAcrossScenes())
        RazezAraruz::Object::DontDestroyOnLoad(holder);
    made->Initialize();
    return made;
}

template <class T>
T* SingletonBehaviour<T>::FindInstance()
{
    SingletonStatics<T>* statics = Statics();
    if (singletondetail::Alive(statics->s_Instance))
        return statics->s_Instance;
    T* found = RazezAraruz::Object::FindObjectOfType<T>();
    statics->s_Instance = singletondetail::Alive(found) ? found : nullptr;
    return statics->s_Instance;
}

template <class T>
void SingletonBehaviour<T>::Awake()
{
    T* self = static_cast<T*>(this);
    SingletonStatics<T>* statics = Statics();
    if (singletondetail::Alive(statics->s_Instance) && statics->s_Instance != self)
    {
        RazezAraruz::Debug::LogWarning(
            scripting::StringNew((std::string(scripting::ClassGetName(T::ManagedClass())) +
                                  ": an instance exists already; the second one is destroyed.")
                                     .c_str()));
        RazezAraruz::Object::Destroy(this->get_gameObject());
        return;
    }
    statics->s_Instance = self;
    if (self->KeepAcrossScenes())
        RazezAraruz::Object::DontDestroyOnLoad(this->get_gameObject());
}

template <class T>
bool SingletonBehaviour<T>::KeepAcrossScenes()
{
    return true;
}

template <class T>
void SingletonBehaviour<T>::Initialize()
{
    if (m_Initialized)
        return;
    static_cast<T*>(this)->OnInitialize();
    m_Initialized = true;
}

template <class T>
void SingletonBehaviour<T>::Deinitialize()
{
    if (!m_Initialized)
        return;
    static_cast<T*>(this)->OnDeinitialize();
    m_Initialized = false;
}

template <class T>
bool SingletonBehaviour<T>::get_IsInitialized()
{
    return m_Initialized;
}

template <class T>
void SingletonBehaviour<T>::set_IsInitialized(bool value)
{
    m_Initialized = value;
}

template <class T>
scripting::ClassRecord* SingletonBehaviour<T>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<SingletonBehaviour>::RegisterObjectClass(
            kGameNamespace, "SingletonBehaviour`1", kGameImageName, nullptr, scripting::ClassKind::kClass,
            &scripting::ClassBuilder<SingletonBehaviour>::template DescribeThunk<
                &SingletonBehaviour::Describe>);
    return record;
}

struct SceneSingleton : SingletonBehaviour<SceneSingleton>
{
    SCRIPTING_OBJECT(SceneSingleton, SingletonBehaviour<SceneSingleton>)
};

} // namespace Game
