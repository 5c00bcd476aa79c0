/*
 * Decides which components may join a game object, creates them together with the components they
 * require, and answers queries about components, tags, hierarchy paths and the main camera. An add
 * by class goes through AddComponent in two phases: CollectComponentsToAdd checks the request and
 * its requirements recursively without touching the game object, then AttachNewComponent creates
 * and wakes the planned components one by one. The checks read requirement and conflict tables
 * that are built from class names on the first query and kept until they are released, so classes
 * and module requirements have to be registered before that. Script behaviours are resolved
 * through an installed table of callbacks; without it, script-related checks are skipped and
 * lookups find nothing. The game-object helpers further down walk the transform hierarchy or the
 * lists of active objects.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
using TypeList = dynamic_array<const RuntimeTypeRecord*>;

// Both list arrays are indexed by runtimeTypeIndex, so a lookup needs a class with an assigned
// index below kMaxRuntimeTypeCount. The lists already contain what a class takes over from its
// base classes, because RegisterPair spreads each pair over the derived classes while building.
struct ComponentRequirementTables
{
    TypeList required[kMaxRuntimeTypeCount];
    TypeList conflicting[kMaxRuntimeTypeCount];
    dynamic_array<uint32_t> allowedMoreThanOnce{kMemResource}; // sorted type indices
    // Set at the end of the build. GetTables tests it, since the object can exist before its lists
    // are filled.
    bool built = false;
};

// Created by the first Get and freed by ReleaseComponentRequirementTables.
RuntimeStatic<ComponentRequirementTables> gTables(kMemResource, "GameObjectUtility", "ComponentRequirements");

// A pair as a module gave it. Whether the two classes have a runtime type index is not looked at
// until RegisterPair runs during the build.
struct ModuleRequirement
{
    const RuntimeTypeRecord* type;
    const RuntimeTypeRecord* required;
};
// Kept apart from the tables: modules add to it at start-up, before the tables are first built.
RuntimeStatic<dynamic_array<ModuleRequirement>> gModuleRequirements(kMemResource, "GameObjectUtility",
                                                                    "ModuleComponentRequirements");

// Not owned. The caller's table is used in place, so it must stay alive while it is installed.
const AddComponentScriptServices* gScriptServices = nullptr;
// Returned by reference when there is no list to give, so callers can loop over the result without
// a null check.
const TypeList kEmptyTypeList(kMemResource);

// A plan or accepted entry: the class and, for a script behaviour, its script.
struct PlannedComponent
{
    const RuntimeTypeRecord* type;
    // Null for an engine class. All script behaviours share one engine type, so the script is what
    // tells two of them apart.
    Object* script;
};
using PlanList = dynamic_array<PlannedComponent>;

// Each row is a class and the class it requires. Rows are resolved by name during the build, and
// one that names an unregistered class is skipped. Repeated rows do no harm, because AddUnique
// drops the second.
const char* const kBuiltinRequirements[][2] = {
    {"Camera", "Transform"},         {"Light", "Transform"},
    {"Light", "Transform"},          {"TrailRenderer", "Transform"},
    {"LineRenderer", "Transform"},   {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},     {"SkinnedMeshRenderer", "Transform"},
    {"MeshRenderer", "Transform"},   {"GUIElement", "Transform"},
    {"GUILayer", "Camera"},          {"SpriteRenderer", "Transform"},
    {"SpriteRenderer", "Transform"},
};

// Each pair is written once and registered in both directions, so the order within a row does not
// matter.
const char* const kBuiltinConflicts[][2] = {
    {"MeshFilter", "SpriteRenderer"}, {"MeshRenderer", "SpriteRenderer"}, {"Rigidbody", "Rigidbody2D"},
    {"Rigidbody", "Collider2D"},      {"Collider", "Rigidbody2D"},        {"Collider", "Collider2D"},
};

// These names apply to exactly the listed classes. Unlike requirements and conflicts, the
// permission is not passed on to derived classes.
const char* const kAllowedMoreThanOnce[] = {
    "AudioSource",     "VideoPlayer",  "MonoBehaviour", "BoxCollider",       "SphereCollider",
    "CapsuleCollider", "MeshCollider", "BoxCollider2D", "PolygonCollider2D",
};

// Keeps the order of first insertion, which is also the order in which the required classes of a
// component are planned.
void AddUnique(TypeList& list, const RuntimeTypeRecord* type)
{
    for (const RuntimeTypeRecord* existing : list)
        if (existing == type)
            return;
    list.push_back(type);
}

// Adds other to the lists of type and every class derived from it; skipped when either class has no
// runtime type index.
void RegisterPair(TypeList* lists, const RuntimeTypeRecord* type, const RuntimeTypeRecord* other)
{
    if (type == nullptr || other == nullptr || !type->HasAssignedIndex() || !other->HasAssignedIndex())
        return;
    TypeList derived(kMemTempAlloc);
    // Abstract classes get lists too, so a query for an abstract base is answered like one for a
    // concrete class.
    FindAllDerivedTypes(type, derived, kFindDerivedTypesIncludeAbstract);
    for (const RuntimeTypeRecord* each : derived)
        if (each->runtimeTypeIndex < kMaxRuntimeTypeCount)
            AddUnique(lists[each->runtimeTypeIndex], other);
}

// Lists are cleared first, so a build always starts from empty tables. Built-in requirements go in
// before those of the modules and therefore come first in each list.
void BuildComponentRequirementTables(ComponentRequirementTables& tables)
{
    for (size_t i = 0; i < kMaxRuntimeTypeCount; ++i)
    {
        tables.required[i].clear();
        tables.conflicting[i].clear();
    }
    tables.allowedMoreThanOnce.clear();
    for (const auto& pair : kBuiltinRequirements)
        RegisterPair(tables.required, FindRuntimeTypeByName(pair[0]), FindRuntimeTypeByName(pair[1]));
    // GetIfCreated avoids creating the module list merely to find it empty.
    if (const dynamic_array<ModuleRequirement>* modules = gModuleRequirements.GetIfCreated())
        for (const ModuleRequirement& pair : *modules)
            RegisterPair(tables.required, pair.type, pair.required);
    for (const auto& pair : kBuiltinConflicts)
    {
        const RuntimeTypeRecord* a = FindRuntimeTypeByName(pair[0]);
        const RuntimeTypeRecord* b = FindRuntimeTypeByName(pair[1]);
        // Registered both ways so that the check works whichever class is added second. With
        // Rigidbody and Collider2D, a Rigidbody finds an existing Collider2D and a Collider2D
        // finds an existing Rigidbody.
        RegisterPair(tables.conflicting, a, b);
        RegisterPair(tables.conflicting, b, a);
    }
    for (const char* name : kAllowedMoreThanOnce)
    {
        const RuntimeTypeRecord* type = FindRuntimeTypeByName(name);
        if (type == nullptr || !type->HasAssignedIndex())
            continue;
        // Sorted insertion without duplicates. For the indices 40, 12, 40 the list becomes [40],
        // then [12, 40]; the last 40 stops at its equal and is not inserted.
        uint32_t* position = tables.allowedMoreThanOnce.begin();
        while (position != tables.allowedMoreThanOnce.end() && *position < type->runtimeTypeIndex)
            ++position;
        if (position == tables.allowedMoreThanOnce.end() || *position != type->runtimeTypeIndex)
            tables.allowedMoreThanOnce.insert(position, type->runtimeTypeIndex);
    }
    tables.built = true;
}

// Builds on first use rather than at start-up, which gives modules time to add their requirements.
// Once built, later additions stay without effect until the tables are released. The result can be
// null, and the callers check for it.
ComponentRequirementTables* GetTables()
{
    ComponentRequirementTables* tables = gTables.Get();
    if (tables != nullptr && !tables->built)
        BuildComponentRequirementTables(*tables);
    return tables;
}

// Shared lookup for both list arrays; select picks the array. A null class, one without an index
// or one beyond the array gets the empty list, which reads as no requirements or no conflicts.
const TypeList& ListFor(TypeList* (*select)(ComponentRequirementTables&), const RuntimeTypeRecord* type)
{
    ComponentRequirementTables* tables = GetTables();
    if (tables == nullptr || type == nullptr || !type->HasAssignedIndex() ||
        type->runtimeTypeIndex >= kMaxRuntimeTypeCount)
        return kEmptyTypeList;
    return select(*tables)[type->runtimeTypeIndex];
}

// Null when the class is not registered. Callers that compare against it go through IsExactType
// for that reason.
const RuntimeTypeRecord* MonoBehaviourType()
{
    return FindRuntimeTypeByID(kClassIDMonoBehaviour);
}

// Two nulls do not match. Otherwise a null class would be taken for a script behaviour or a
// transform whenever that type is not registered.
bool IsExactType(const RuntimeTypeRecord* type, const RuntimeTypeRecord* other)
{
    return type != nullptr && other != nullptr && type == other;
}

// ---- Script side (each query answers "nothing known" without the services) ----

const AddComponentScriptServices* Scripts()
{
    return gScriptServices;
}

// Null stands for unknown here: no services, no callback or no script. The callers treat an
// unknown class as having no attributes or requirements.
ScriptingClassPtr ScriptClassOf(Object* script)
{
    const AddComponentScriptServices* s = Scripts();
    return s != nullptr && s->getScriptClass != nullptr && script != nullptr ? s->getScriptClass(script)
                                                                             : nullptr;
}

// Gives an empty string instead of null, even when the callback itself returns null, so the result
// can go straight to strcmp or a %s.
const char* ClassNameOf(ScriptingClassPtr klass)
{
    const AddComponentScriptServices* s = Scripts();
    const char* name =
        s != nullptr && s->getClassName != nullptr && klass != nullptr ? s->getClassName(klass) : "";
    return name != nullptr ? name : "";
}

const char* ClassNamespaceOf(ScriptingClassPtr klass)
{
    const AddComponentScriptServices* s = Scripts();
    const char* name = s != nullptr && s->getClassNamespace != nullptr && klass != nullptr
                           ? s->getClassNamespace(klass)
                           : "";
    return name != nullptr ? name : "";
}

// An unknown class on either side counts as not derived, so it can neither meet a requirement nor
// cause a duplicate.
bool ClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    const AddComponentScriptServices* s = Scripts();
    return s != nullptr && s->classDerivesFrom != nullptr && klass != nullptr && base != nullptr &&
           s->classDerivesFrom(klass, base);
}

// The managed class a component stands for: a script behaviour's class, else the engine class's
// managed counterpart.
ScriptingClassPtr ManagedClassOfComponent(Component* component)
{
    const AddComponentScriptServices* s = Scripts();
    if (s == nullptr || component == nullptr)
        return nullptr;
    // A script behaviour's own class has to be asked for per component, because its runtime type
    // is the same for all scripts.
    if (component->IsScriptedBehaviour())
        return s->getBehaviourClass != nullptr ? s->getBehaviourClass(component) : nullptr;
    return s->getManagedCounterpart != nullptr ? s->getManagedCounterpart(component->GetRuntimeType())
                                               : nullptr;
}

// Counterpart of ManagedClassOfComponent for a component that does not exist yet, so the class
// comes from the plan's script or type.
ScriptingClassPtr ManagedClassOfPlanned(const PlannedComponent& planned)
{
    const AddComponentScriptServices* s = Scripts();
    if (s == nullptr)
        return nullptr;
    if (planned.script != nullptr)
        return ScriptClassOf(planned.script);
    return s->getManagedCounterpart != nullptr ? s->getManagedCounterpart(planned.type) : nullptr;
}

// The attribute lets the compiler check the arguments against the format: parameter 2 is the
// format and the values start at parameter 3.
void SetError(core::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetError(core::string* error, const char* format, ...)
{
    // Callers that do not want the text pass null, so no check has to test for it.
    if (error == nullptr)
        return;
    va_list args;
    va_start(args, format);
    VFormatToString(*error, format, args);
    va_end(args);
}

bool HoldsComponentDerivedFrom(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    return GameObjectQueryComponent(gameObject, type) != nullptr;
}

// The existing component deriving from one of type's conflicting classes, or null.
Component* FindExistingConflict(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    // The conflict lists name base classes, so the test is by derivation: a conflict with
    // Collider2D is also met by an existing BoxCollider2D if that class derives from it.
    const TypeList& conflicts = GetConflictingComponentClasses(type);
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        if (pair.component == nullptr)
            continue;
        for (const RuntimeTypeRecord* conflict : conflicts)
            if (pair.component->IsDerivedFrom(conflict))
                return pair.component;
    }
    return nullptr;
}

// An abstract requirement cannot be met by creating it, since there is no telling which concrete
// class is wanted. The add fails and the error lists the choices, for example 'BoxCollider' or
// 'SphereCollider'. The required class must not be null.
bool CheckRequiredClassAddable(const GameObject& gameObject, const RuntimeTypeRecord* required,
                               core::string* error)
{
    if (!required->isAbstract)
        return true;
    TypeList concrete(kMemTempAlloc);
    FindAllDerivedTypes(required, concrete, kFindDerivedTypesSkipAbstract);
    core::string list(kMemTempAlloc);
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list.append(" or ");
        list.append("'");
        list.append(concrete[i]->GetName());
        list.append("'");
    }
    SetError(error,
             "Adding component failed. Add required component of type %s to the game object '%s' first.",
             list.c_str(), gameObject.GetName());
    return false;
}

// Maps a validity code to its text; null means the script may be added. Codes without a case of
// their own, such as -2 or a positive value, get the last text. Each text must hold exactly one
// %s, because CheckScriptCanBeAdded searches for it and uses the position unchecked.
const char* ScriptValidityMessage(int32_t code)
{
    switch (code)
    {
        case 0:
            return nullptr;
        case -1:
            return "Script %s has not finished compilation yet. Please wait until compilation of the script "
                   "has "
                   "finished and try again.";
        case -3:
            return "Can't add script behaviour %s. The scripts file name does not match the name of the "
                   "class "
                   "defined in the script!";
        case -4:
            return "Can't add script behaviour %s. The script class can't be abstract!";
        case -5:
            return "Can't add script behaviour %s. The script can't be an interface!";
        case -6:
            return "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
        default:
            return "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    }
}

bool CheckScriptCanBeAdded(Object* script, core::string* error)
{
    const AddComponentScriptServices* s = Scripts();
    // Without a way to ask, the script is accepted.
    if (s == nullptr || s->getScriptValidityCode == nullptr)
        return true;
    const char* format = ScriptValidityMessage(s->getScriptValidityCode(script));
    if (format == nullptr)
        return true;
    const char* name = s->getScriptName != nullptr ? s->getScriptName(script) : nullptr;
    core::string text(kMemTempAlloc);
    // The table's texts carry one %s each; substitute it without handing a non-literal format on.
    const char* marker = std::strstr(format, "%s");
    // Joins the text before the marker, the name and the text after it; the 2 skips the characters
    // of %s. For a script Foo, "Script %s has" becomes "Script Foo has".
    text.append(format, size_t(marker - format));
    text.append(name != nullptr ? name : "");
    text.append(marker + 2);
    // The finished text is passed as a value, so a percent sign in the script's name is not read
    // as a format.
    SetError(error, "%s", text.c_str());
    return false;
}

// True means the add must be refused, the opposite of the Check functions above. The attribute may
// sit on a base class, and the test is against that class: if Base carries it and A and B derive
// from Base, an existing A blocks adding B.
bool FindDisallowMultipleConflict(const GameObject& gameObject, Object* script, core::string* error)
{
    const AddComponentScriptServices* s = Scripts();
    ScriptingClassPtr scriptClass = ScriptClassOf(script);
    if (s == nullptr || s->getDisallowMultipleClass == nullptr || scriptClass == nullptr)
        return false;
    ScriptingClassPtr attributed = s->getDisallowMultipleClass(scriptClass);
    if (attributed == nullptr)
        return false;
    for (const ComponentPair& pair : gameObject.GetComponentList())
    {
        if (pair.component == nullptr || !pair.component->IsScriptedBehaviour())
            continue;
        ScriptingClassPtr existing = ManagedClassOfComponent(pair.component);
        if (existing == nullptr || !ClassDerivesFrom(existing, attributed))
            continue;
        // When the existing component is of a class derived from the attributed one, the text also
        // names the attributed class, since the two class names alone would not explain the
        // refusal.
        if (existing == attributed)
            SetError(error, "Can't add '%s' to %s because a '%s' is already added to the game object!",
                     ClassNameOf(scriptClass), gameObject.GetName(), ClassNameOf(existing));
        else
            SetError(
                error,
                "Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can "
                "only contain one '%s' component.",
                ClassNameOf(scriptClass), gameObject.GetName(), ClassNameOf(existing),
                ClassNameOf(attributed));
        return true;
    }
    return false;
}

// Accepts the namespace itself or one nested in it. The compared prefix is 12 characters long
// including the dot, so a namespace that merely begins with the same letters does not match.
bool IsEngineNamespace(const char* nameSpace)
{
    return std::strcmp(nameSpace, "RazezAraruz") == 0 || std::strncmp(nameSpace, "RazezAraruz.", 12) == 0;
}

// Declared early because PlanScriptRequirements and CollectComponentsToAdd call each other.
bool CollectComponentsToAdd(GameObject& gameObject, const RuntimeTypeRecord* type, Object* script,
                            PlanList& plan, PlanList& accepted, core::string* error);

// Whether the game object or an accepted pair already stands for the managed class.
bool HasManagedClassAlready(const GameObject& gameObject, const PlanList& accepted,
                            ScriptingClassPtr required)
{
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (ClassDerivesFrom(ManagedClassOfComponent(pair.component), required))
            return true;
    for (const PlannedComponent& planned : accepted)
        if (ClassDerivesFrom(ManagedClassOfPlanned(planned), required))
            return true;
    return false;
}

// Plans what a script's class asks for. Each required class is resolved to an engine component
// class or to a script, and then goes through the same checks as a direct add. True also when
// there is nothing to plan or no way to ask.
bool PlanScriptRequirements(GameObject& gameObject, Object* script, PlanList& plan, PlanList& accepted,
                            core::string* error)
{
    const AddComponentScriptServices* s = Scripts();
    ScriptingClassPtr scriptClass = ScriptClassOf(script);
    if (s == nullptr || s->getRequiredComponentClasses == nullptr || scriptClass == nullptr)
        return true;
    dynamic_array<ScriptingClassPtr> requiredClasses(kMemTempAlloc);
    s->getRequiredComponentClasses(scriptClass, requiredClasses);
    for (ScriptingClassPtr required : requiredClasses)
    {
        if (required == nullptr || HasManagedClassAlready(gameObject, accepted, required))
            continue;
        const RuntimeTypeRecord* engineType = nullptr;
        Object* requiredScript = nullptr;
        // A lookup by name alone could pick an engine class that happens to share its name with a
        // user's class, so the namespace is tested first.
        if (IsEngineNamespace(ClassNamespaceOf(required)))
        {
            const RuntimeTypeRecord* found = FindRuntimeTypeByName(ClassNameOf(required));
            if (found != nullptr && found->IsDerivedFrom(Component::GetClassRuntimeType()))
                engineType = found;
        }
        // Not an engine component, so look for a script that defines the class. It is then planned
        // as a script behaviour with that script.
        if (engineType == nullptr && s->findScriptForClass != nullptr)
        {
            requiredScript = s->findScriptForClass(required);
            if (requiredScript != nullptr)
                engineType = MonoBehaviourType();
        }
        // Neither an engine class nor a script stands for the requirement; it is passed over and
        // the add goes on.
        if (engineType == nullptr)
            continue;
        // An engine component the object already holds (or one already planned) meets the
        // requirement even where its managed class is not known to stand for it.
        if (requiredScript == nullptr)
        {
            // This test is limited to engine components. For a script it would compare the shared
            // script behaviour type, and any other script on the object would seem to meet the
            // requirement.
            bool held = HoldsComponentDerivedFrom(gameObject, engineType);
            for (const PlannedComponent& each : accepted)
                held = held || each.type->IsDerivedFrom(engineType);
            if (held)
                continue;
        }
        if (!CheckRequiredClassAddable(gameObject, engineType, error) ||
            !CollectComponentsToAdd(gameObject, engineType, requiredScript, plan, accepted, error))
            return false;
    }
    return true;
}

// Checks one class and, recursively, what it requires. A class enters accepted before its
// requirements are examined and plan after them. So accepted shows deeper calls what is already on
// its way, while plan ends up in creation order. A false result is passed up through all levels,
// and as nothing has been created by then, the game object is unchanged. The type must not be
// null.
bool CollectComponentsToAdd(GameObject& gameObject, const RuntimeTypeRecord* type, Object* script,
                            PlanList& plan, PlanList& accepted, core::string* error)
{
    const char* className = type->GetName();
    if (gameObject.IsBeingDestroyed())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    // Activation walks the component list; a component joining it meanwhile would be skipped or
    // woken twice.
    if (gameObject.IsActivating())
    {
        SetError(error, "Can't add component to object that is being activated or deactivated.");
        return false;
    }
    if (!type->IsDerivedFrom(Component::GetClassRuntimeType()))
    {
        SetError(error, "Can't add component because '%s' is not derived from Component.", className);
        return false;
    }
    if (Component* existing = FindExistingConflict(gameObject, type))
    {
        SetError(
            error,
            "Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
            className, gameObject.GetName(), existing->GetClassName());
        return false;
    }
    // The components planned so far are not in the game object's list yet, so conflicts with them
    // need a separate pass.
    for (const RuntimeTypeRecord* conflict : GetConflictingComponentClasses(type))
        for (const PlannedComponent& planned : accepted)
            if (planned.type->IsDerivedFrom(conflict))
            {
                SetError(
                    error,
                    "Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                    className, gameObject.GetName(), conflict->GetName());
                return false;
            }
    // Conflicts with existing components were ruled out above, so a refusal at this point means a
    // duplicate.
    if (!CanAddComponentOfType(gameObject, type))
    {
        SetError(
            error,
            "Can't add component '%s' to %s because such a component is already added to the game object!",
            className, gameObject.GetName());
        return false;
    }
    // Compared with the whole mask: the object is refused when all of these bits are set, not when
    // just some are.
    if ((gameObject.GetObjectBits() & kGeneratedPrefabObjectBits) == kGeneratedPrefabObjectBits)
    {
        SetError(
            error,
            "Can't add component '%s' to %s because the game object is a generated prefab and can only be "
            "modified through an AssetPostprocessor.",
            className, gameObject.GetName());
        return false;
    }
    if (type->isAbstract)
    {
        SetError(
            error,
            "Cannot add component of type '%s' because it is abstract. Add component of type that is derived "
            "from '%s' instead.",
            className, className);
        return false;
    }
    // Must come before the requirements are followed. If two classes required each other, the
    // inner call would find the outer class here and stop instead of recursing without end.
    accepted.push_back(PlannedComponent{type, script});

    for (const RuntimeTypeRecord* required : GetRequiredComponentClasses(type))
    {
        // A component of a derived class meets the requirement as well, on the object or in the
        // plan.
        if (HoldsComponentDerivedFrom(gameObject, required))
            continue;
        bool planned = false;
        for (const PlannedComponent& each : accepted)
            planned = planned || each.type->IsDerivedFrom(required);
        if (planned)
            continue;
        if (!CheckRequiredClassAddable(gameObject, required, error) ||
            !CollectComponentsToAdd(gameObject, required, nullptr, plan, accepted, error))
            return false;
    }

    // Applies to script behaviours. With a null script none of the three checks finds anything to
    // object to, and the bare behaviour is planned.
    if (IsExactType(type, MonoBehaviourType()))
    {
        const AddComponentScriptServices* s = Scripts();
        // The validity code is asked for only when the services know the script; others skip this
        // check.
        if (script != nullptr && s != nullptr && s->isScriptKnown != nullptr && s->isScriptKnown(script) &&
            !CheckScriptCanBeAdded(script, error))
            return false;
        if (FindDisallowMultipleConflict(gameObject, script, error))
            return false;
        if (!PlanScriptRequirements(gameObject, script, plan, accepted, error))
            return false;
    }
    // Added after its requirements. For a GUILayer on an object without components the calls nest
    // GUILayer, Camera, Transform, and the plan reads Transform, Camera, GUILayer.
    plan.push_back(PlannedComponent{type, script});
    return true;
}

void ResetBoth(Object& object)
{
    object.Reset();
    object.PostReset();
}

// Attaches without waking: the list entry, the game-object pointer, hide flags and message mask.
bool AttachToList(GameObject& gameObject, Component* component, bool atFront)
{
    GameObjectComponentList& list = gameObject.GetComponentList();
    const ComponentPair pair = ComponentPair::FromComponent(component);
    // The list insertion is the step that can fail, so it comes first: on false the component has
    // not been linked to the game object and the caller can delete it.
    if (atFront ? list.insert(list.begin(), pair) == nullptr : !list.push_back(pair))
        return false;
    component->SetGameObjectInternal(&gameObject);
    // The component takes over the flags the game object has now, which is why CreateGameObjectV
    // sets them before it adds components.
    component->SetHideFlags(gameObject.GetHideFlags());
    GameObjectUpdateMessageMask(gameObject);
    return true;
}

// A new component of the type, produced through the type registry with Component as its base; null
// when the type is not a component type or cannot be created.
Component* CreateComponentOfType(const RuntimeTypeRecord* type)
{
    Object* produced = ProduceObjectFromType(Component::GetClassRuntimeType(), type, kInstanceIDNone,
                                             kMemBaseObject, kCreateObjectDefault);
    return static_cast<Component*>(produced);
}

// Creates one component, attaches it, resets it, announces it and wakes it, in that order. It
// checks neither requirements nor conflicts, which is the planning phase's work. Null means that
// the component was not created, could not be attached or was destroyed on the way; some of these
// cases leave no error text.
Component* AttachNewComponent(GameObject& gameObject, const RuntimeTypeRecord* type, Object* script,
                              ScriptingClassPtr scriptClass, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    const RuntimeTypeRecord* transformType = GetTransformRuntimeType();
    Component* existingTransform = GameObjectGetTransform(gameObject);
    // Refuses a Transform only where the object's own is exactly that class. If the existing one
    // is of a derived class, the new Transform goes on to replace it below.
    if (IsExactType(type, transformType) &&
        GameObjectQueryComponentExact(gameObject, transformType) != nullptr)
    {
        SetError(error, "Can't add a %s component because one is already added.", "Transform");
        return nullptr;
    }
    Component* component = CreateComponentOfType(type);
    if (component == nullptr)
    {
        SetError(error, "Failure to create component of type '%s' (0x%08X)", type->GetName(),
                 uint32_t(type->persistentTypeID));
        return nullptr;
    }
    component->Reset();
    // Kept because the steps below may destroy the component. Looking the ID up again tells
    // whether it still exists without touching a pointer that may be dangling.
    const int32_t instanceID = component->GetInstanceID();

    if (transformType != nullptr && type->IsDerivedFrom(transformType))
    {
        if (existingTransform == nullptr)
        {
            // The first transform goes to the front of the list, so it stays the first component
            // even if others were attached earlier.
            if (!AttachToList(gameObject, component, true))
            {
                DeleteObjectInternal(component);
                return nullptr;
            }
            ResetBoth(*component);
        }
        else if (!GameObjectReplaceTransform(gameObject, component))
        {
            // A component that could not be attached has no owner, so it is deleted here.
            DeleteObjectInternal(component);
            return nullptr;
        }
    }
    else
    {
        if (!AttachToList(gameObject, component, false))
        {
            DeleteObjectInternal(component);
            return nullptr;
        }
        if (component->IsScriptedBehaviour())
        {
            const AddComponentScriptServices* s = Scripts();
            // The script is bound before the reset and before the awake, so both already run on a
            // component that has its script.
            if (s != nullptr && s->bindScriptToNewComponent != nullptr)
                s->bindScriptToNewComponent(component, script, scriptClass);
            if (ObjectFromInstanceID(instanceID) != component)
                return nullptr;
        }
        ResetBoth(*component);
        if (ObjectFromInstanceID(instanceID) != component)
            return nullptr;
    }
    // Sent while the component is in the list but not yet awake; receivers can find it on the game
    // object.
    MessageData data(component, Component::GetClassRuntimeType());
    GameObjectSendMessage(gameObject, kDidAddComponent, data);
    if (ObjectFromInstanceID(instanceID) != component)
        return nullptr;
    // The last step, so the component wakes up attached, reset and, for a script behaviour, bound.
    component->AwakeFromLoad(kAwakeAfterAddOrClone);
    return component;
}

// The names must end with a null pointer, as the loop has no other way to find the end; a null
// first name adds nothing. A class that fails is logged against the game object and the remaining
// names are still tried.
void AddComponentsByNameV(GameObject& gameObject, const char* firstClassName, va_list args)
{
    for (const char* name = firstClassName; name != nullptr; name = va_arg(args, const char*))
    {
        core::string error(kMemTempAlloc);
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            ErrorStringObject(gameObject.GetInstanceID(), "%s", error.c_str());
    }
}

GameObject* CreateGameObjectV(const char* name, bool activate, uint32_t hideFlags, const char* firstClassName,
                              va_list args)
{
    Object* produced =
        ProduceObjectFromType(GameObject::GetClassRuntimeType(), GameObject::GetClassRuntimeType(),
                              kInstanceIDNone, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
    {
        ErrorString("A game object could not be created.");
        return nullptr;
    }
    GameObject* gameObject = static_cast<GameObject*>(produced);
    // Set before any component is attached, because AttachToList copies the game object's flags to
    // each new component.
    if (hideFlags != 0)
        gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name != nullptr ? name : "");
    gameObject->AwakeFromLoad(kAwakeAfterAddOrClone);
    // Activation is over before the first component is added, since CollectComponentsToAdd refuses
    // an object that is still activating.
    if (activate)
        GameObjectActivate(*gameObject);
    // Components that fail are logged, and the game object is returned without them.
    AddComponentsByNameV(*gameObject, firstClassName, args);
    return gameObject;
}
} // namespace

// Keeps the pointer, not a copy. Null uninstalls the services, after which script queries answer
// that nothing is known.
void InstallAddComponentScriptServices(const AddComponentScriptServices* services)
{
    gScriptServices = services;
}

const AddComponentScriptServices* GetAddComponentScriptServices()
{
    return gScriptServices;
}

// False when a class is null or the pair cannot be stored. Adding a pair twice is harmless, since
// the build drops duplicates.
bool AddModuleComponentRequirement(const RuntimeTypeRecord* type, const RuntimeTypeRecord* required)
{
    if (type == nullptr || required == nullptr)
    {
        ErrorString("A component requirement needs both classes.");
        return false;
    }
    dynamic_array<ModuleRequirement>* modules = gModuleRequirements.Get();
    return modules != nullptr && modules->push_back(ModuleRequirement{type, required});
}

// Clears the stored pairs, not the lists already built from them; those go with
// ReleaseComponentRequirementTables.
void ClearModuleComponentRequirements()
{
    gModuleRequirements.Release();
}

// The next query builds the tables again from the classes registered by then. References returned
// by the two list queries below point into the tables and must not be held across this call.
void ReleaseComponentRequirementTables()
{
    gTables.Release();
}

const dynamic_array<const RuntimeTypeRecord*>& GetRequiredComponentClasses(const RuntimeTypeRecord* type)
{
    // The lambda's return type decays to a pointer to the first list, which ListFor then indexes
    // by the class.
    return ListFor([](ComponentRequirementTables& t) { return t.required; }, type);
}

const dynamic_array<const RuntimeTypeRecord*>& GetConflictingComponentClasses(const RuntimeTypeRecord* type)
{
    return ListFor([](ComponentRequirementTables& t) { return t.conflicting; }, type);
}

// Compares the exact type index, so a class derived from BoxCollider is not covered by
// BoxCollider's entry. An unknown class is not allowed more than once.
bool IsComponentAllowedMoreThanOnce(const RuntimeTypeRecord* type)
{
    ComponentRequirementTables* tables = GetTables();
    if (tables == nullptr || type == nullptr || !type->HasAssignedIndex())
        return false;
    for (uint32_t index : tables->allowedMoreThanOnce)
        if (index == type->runtimeTypeIndex)
            return true;
    return false;
}

// Tells whether the class is a duplicate or conflicts with an existing component; requirements and
// the state of the game object are left to CollectComponentsToAdd. A second BoxCollider passes, a
// second Camera does not. The type must not be null.
bool CanAddComponentOfType(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    // A transform class replaces the game object's transform instead of joining it; only an exact
    // second Transform is refused, when it is attached.
    const RuntimeTypeRecord* transformType = GetTransformRuntimeType();
    const bool replacesTransform = transformType != nullptr && type->IsDerivedFrom(transformType);
    // The query also finds derived classes: an object holding a component of a subclass refuses
    // the base class as a duplicate.
    if (!replacesTransform && HoldsComponentDerivedFrom(gameObject, type) &&
        !IsComponentAllowedMoreThanOnce(type))
        return false;
    return FindExistingConflict(gameObject, type) == nullptr;
}

// Returns the component of the requested class, which is the last entry of the plan because its
// requirements precede it. If planning fails, nothing is added.
Component* AddComponent(GameObject& gameObject, const RuntimeTypeRecord* type, Object* script,
                        core::string* error)
{
    if (type == nullptr)
        return nullptr;
    PlanList plan(kMemTempAlloc);
    PlanList accepted(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, type, script, plan, accepted, error))
        return nullptr;
    Component* last = nullptr;
    for (const PlannedComponent& planned : plan)
    {
        core::string pairError(kMemTempAlloc);
        // A failed entry does not end the loop and does not undo earlier ones. The result is that
        // of the final entry, so it can be null although required components were added.
        last = AttachNewComponent(gameObject, planned.type, planned.script, ScriptClassOf(planned.script),
                                  &pairError);
        // Each entry reports into a string of its own, and the texts are joined, so the failure of
        // a required component is still in error when a later one succeeds.
        if (error != nullptr && !pairError.empty())
            error->append(pairError);
    }
    return last;
}

// Tries the name as an engine component class first and as a script's class second. A null or
// empty name matches neither and ends in the error about a missing class.
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error)
{
    const char* name = className != nullptr ? className : "";
    // The engine's namespace prefix is optional, so a full name and a bare class name find the
    // same class. The size is reduced by one to leave out the terminating zero.
    if (std::strncmp(name, kEngineNamespacePrefix, sizeof(kEngineNamespacePrefix) - 1) == 0)
        name += sizeof(kEngineNamespacePrefix) - 1;
    const RuntimeTypeRecord* type = name[0] != '\0' ? FindRuntimeTypeByName(name) : nullptr;
    // A registered class that is not a component does not end the search, as a script may have the
    // same name. It only decides which error is reported at the end.
    if (type != nullptr && type->IsDerivedFrom(Component::GetClassRuntimeType()))
        return AddComponent(gameObject, type, nullptr, error);
    const AddComponentScriptServices* s = Scripts();
    Object* script = name[0] != '\0' && s != nullptr && s->findScriptByClassName != nullptr
                         ? s->findScriptByClassName(name)
                         : nullptr;
    if (script != nullptr)
        return AddComponent(gameObject, MonoBehaviourType(), script, error);
    if (type == nullptr)
        SetError(error, "Can't add component because class '%s' doesn't exist!", name);
    else
        SetError(error, "Can't add component because '%s' is not derived from Component.", name);
    return nullptr;
}

// The list of names must end with a null pointer.
void AddComponentsByName(GameObject& gameObject, const char* firstClassName, ...)
{
    va_list args;
    va_start(args, firstClassName);
    AddComponentsByNameV(gameObject, firstClassName, args);
    va_end(args);
}

// Makes the game object active and without hide flags. The names must end with a null pointer, as
// in CreatePrimitiveWithName.
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstClassName, ...)
{
    va_list args;
    va_start(args, firstClassName);
    GameObject* gameObject = CreateGameObjectV(name, true, 0, firstClassName, args);
    va_end(args);
    return gameObject;
}

GameObject* CreateGameObjectWithComponentsFlags(const char* name, bool activate, uint32_t hideFlags,
                                                const char* firstClassName, ...)
{
    va_list args;
    va_start(args, firstClassName);
    GameObject* gameObject = CreateGameObjectV(name, activate, hideFlags, firstClassName, args);
    va_end(args);
    return gameObject;
}

// Skips the planning phase: required components are not added, and conflicts and duplicates are
// not looked for, apart from a second exact Transform. The null error drops any text, so a null
// result is the only sign of failure.
Component* AddComponentDirect(GameObject& gameObject, const RuntimeTypeRecord* type)
{
    return AttachNewComponent(gameObject, type, nullptr, nullptr, nullptr);
}

// For a component that already exists and is attached, such as the box and mesh colliders of the
// primitives once their mesh is set. The awake mode is the one for changes from code, not the one
// for a newly added component.
void ObjectResetAndAwake(Object& object)
{
    ResetBoth(object);
    object.AwakeFromLoad(kAwakeFromCode);
}

// ---- Game-object queries, tags and hierarchy paths ----

namespace
{
// Accepts a game object or one of its components. Other objects, and a component without an owner,
// give null.
GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object);
    if (object->Is<Component>())
        return static_cast<Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

// Null when the transform is missing or is not of the Transform class, so the hierarchy walks
// below end instead of making a wrong cast.
Transform* TransformOf(GameObject& gameObject)
{
    Component* transform = GameObjectGetTransform(gameObject);
    return transform != nullptr && transform->Is<Transform>() ? static_cast<Transform*>(transform) : nullptr;
}
} // namespace

Component* GetTransformOfObject(Object* object)
{
    GameObject* gameObject = GameObjectOf(object);
    return gameObject != nullptr ? GameObjectGetTransform(*gameObject) : nullptr;
}

// The search starts at the game object itself and goes up to the root, so the nearest match wins.
// Inactive objects are searched too.
Component* GameObjectGetComponentInParents(GameObject& gameObject, const RuntimeTypeRecord* type)
{
    for (Transform* each = TransformOf(gameObject); each != nullptr; each = each->GetParent())
    {
        GameObject* owner = each->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (Component* found = GameObjectQueryComponent(*owner, type))
            return found;
    }
    return nullptr;
}

Component* GetComponentByTypeOrScript(GameObject& gameObject, const RuntimeTypeRecord* type, Object* script)
{
    if (type == nullptr)
        return nullptr;
    // Engine classes are found by type alone. The script behaviour type says nothing about which
    // script is meant, so it needs a known script class and gives null without one.
    if (!IsExactType(type, MonoBehaviourType()))
        return GameObjectQueryComponent(gameObject, type);
    ScriptingClassPtr scriptClass = ScriptClassOf(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr && pair.component->IsScriptedBehaviour() &&
            ClassDerivesFrom(ManagedClassOfComponent(pair.component), scriptClass))
            return pair.component;
    return nullptr;
}

// Appends to out without clearing it, in depth-first order with each object before its children.
// The recursion is as deep as the hierarchy.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const RuntimeTypeRecord* type,
                             dynamic_array<Component*>& out)
{
    // The children of an inactive object are still visited; each is tested for itself in its own
    // call.
    if (includeInactive || GameObjectIsActiveInHierarchy(gameObject))
        for (const ComponentPair& pair : gameObject.GetComponentList())
            if (pair.component != nullptr && pair.component->IsDerivedFrom(type))
                out.push_back(pair.component);
    Transform* transform = TransformOf(gameObject);
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        if (child != nullptr && child->GetGameObjectPtr() != nullptr)
            GetComponentsInChildren(*child->GetGameObjectPtr(), includeInactive, type, out);
    }
}

// Counts components of derived classes as well, and disabled ones, since only the class is tested.
size_t CountComponentsOfType(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    size_t count = 0;
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr && pair.component->IsDerivedFrom(type))
            ++count;
    return count;
}

// Returns kUndefinedTag, with an error logged against the context object, for an empty name and
// for an unknown tag. A missing tag manager is reported like an unknown tag.
int32_t TagToID(const char* tagName, const Object* context)
{
    const int32_t contextID = context != nullptr ? context->GetInstanceID() : 0;
    if (tagName == nullptr || tagName[0] == '\0')
    {
        ErrorStringObject(contextID, "Tag: tag name is null or empty.");
        return kUndefinedTag;
    }
    Object* manager = GetManagerFromContext(kManagerTagManager);
    const int32_t tag = manager != nullptr && manager->Is<TagManager>()
                            ? static_cast<TagManager*>(manager)->StringToTag(core::string(tagName))
                            : kUndefinedTag;
    if (tag == kUndefinedTag)
        ErrorStringObject(contextID, "Tag: %s is not defined.", tagName);
    return tag;
}

// Empty when the object has no game object or the game object has no transform. Otherwise each
// level adds a slash and its name, as in /Root/Arm/Hand.
core::string GetHierarchyPath(Object* object)
{
    core::string path;
    GameObject* gameObject = GameObjectOf(object);
    if (gameObject == nullptr)
        return path;
    Transform* transform = TransformOf(*gameObject);
    if (transform == nullptr)
        return path;
    dynamic_array<Transform*> chain(kMemTempAlloc);
    for (Transform* each = transform; each != nullptr; each = each->GetParent())
        chain.push_back(each);
    // The chain was collected from the leaf up, for example Hand, Arm, Root, so it is read
    // backwards. Testing before the decrement lets the unsigned index reach 0 and then stop, and
    // an empty chain would run no pass.
    for (size_t i = chain.size(); i-- > 0;)
    {
        path.append("/");
        path.append(chain[i]->GetName());
    }
    return path;
}

// Stays empty for an object without a path rather than quoting an empty one.
core::string GetHierarchyPathDescription(Object* object)
{
    core::string path = GetHierarchyPath(object);
    core::string description;
    if (path.empty())
        return description;
    description.append("Scene hierarchy path \"");
    description.append(path);
    description.append("\"");
    return description;
}

core::string DescribeObject(Object* object)
{
    core::string description;
    if (object == nullptr)
    {
        description.assign("null");
        return description;
    }
    core::string className;
    ScriptingClassPtr scriptClass = object->IsScriptedBehaviour() && object->Is<Component>()
                                        ? ManagedClassOfComponent(static_cast<Component*>(object))
                                        : nullptr;
    // A script behaviour is shown under its own class name without a namespace. If that class is
    // unknown, it falls back to the engine class name like any other object.
    if (scriptClass != nullptr)
        className.assign(ClassNameOf(scriptClass));
    else
        FormatToString(className, "RazezAraruz.%s", object->GetClassName());
    FormatToString(description, "%s (%s)", object->GetName(), className.c_str());
    return description;
}

void SendMessageToActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    // The IDs are collected before the first message, because a receiver may destroy game objects.
    // Each ID is resolved again at its turn and skipped if its object is gone; objects created
    // meanwhile are not reached.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(GameObject::GetClassRuntimeType(), ids, ObjectSortMode::kUnsorted);
    for (int32_t id : ids)
    {
        Object* object = ObjectFromInstanceID(id);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        // Tested just before sending, so an object that an earlier receiver deactivated gets no
        // message.
        if (GameObjectIsActiveInHierarchy(gameObject))
            GameObjectSendMessage(gameObject, message, data);
    }
}

// Finds active game objects only and appends them to out without clearing it.
void FindGameObjectsWithTagValue(uint32_t tag, dynamic_array<GameObject*>& out)
{
    // Active list 0 holds the tagged objects, list 1 the untagged ones.
    GameObjectListNode* head = GameObject::GetActiveListHead(tag != 0 ? 0 : 1);
    if (head == nullptr || !head->IsLinked())
        return;
    // The list is circular and the head is a node without an object of its own, so the walk starts
    // behind it and ends on coming back to it.
    for (GameObjectListNode* node = head->next; node != head && node != nullptr; node = node->next)
    {
        GameObject* gameObject = node->owner;
        // Still needed after the list was chosen, because list 0 mixes all tags other than 0.
        if (gameObject != nullptr && gameObject->GetTag() == tag)
            out.push_back(gameObject);
    }
}

// Gives the first enabled camera on an active game object with the main camera tag, in list order.
// Null when the Camera class is not registered or no such object exists.
Component* FindMainCamera()
{
    const RuntimeTypeRecord* cameraType = FindRuntimeTypeByName("Camera");
    if (cameraType == nullptr)
        return nullptr;
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTagValue(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Component* camera = GameObjectQueryComponent(*gameObject, cameraType);
        // Only the first camera of each game object is looked at. If it is disabled, the search
        // moves on to the next tagged object.
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
