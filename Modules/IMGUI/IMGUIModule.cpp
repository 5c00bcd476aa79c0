/*
 * Ties the GUI's native parts to the engine and to the managed GUI. A static registration hands
 * the module's start and stop to the engine; starting makes the GUI states, the manager and the
 * IIMGUI object, then fills function tables, player-loop slots and global callbacks, and stopping
 * takes them back. For one OnGUI, DoGUI picks the display's state and gives RunGUIPass the
 * behaviour with InvokeOnGUI as the body; the pass reaches managed code through the installed
 * wrappers. The state shared by all of this is g_Module, the saved outer converter hooks and the
 * bindings' cache reset.
 */
#include "Modules/IMGUI/IMGUIModule.h"

#include "Modules/IMGUI/GUIControls.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/ManagedException.h"

namespace
{
// Constant-initialised, so the bindings may install it from any static initialiser.
GUIBindingCacheReset g_BindingCacheReset = nullptr;

void ResetGUIBindingCache()
{
    // The pointer stays null until the bindings install a reset, so a stop or an unload before
    // that does nothing here.
    if (g_BindingCacheReset != nullptr)
        g_BindingCacheReset();
}

// A method of the managed GUI, null while its assembly is not loaded (the table's rows would all be
// reported missing if it were built without it).
ScriptingMethodPtr ManagedGUIMethod(ScriptingMethodPtr IMGUIScriptingClasses::*row)
{
    if (FindManagedClassSilent("RazezAraruz.IMGUIModule.dll", "RazezAraruz", "GUIUtility") == nullptr)
        return nullptr;
    // A pointer to member lets callers name a row without touching the table, which is fetched
    // after the class check has passed.
    return GetIMGUIScriptingClasses().*row;
}

// The style field row of the serializer: the converter tables hold it only while the managed style
// class is given, so the module's create hook finds the class (once a domain's classes are built, just
// before the tables are made) and the destroy hook takes it back. The hooks wrap the ones installed
// before the module started.
ScriptingConverterTableHooks g_OuterConverterHooks;

void GiveManagedStyleClass()
{
    SetGUIStyleScriptingClass(
        FindManagedClassSilent("RazezAraruz.IMGUIModule.dll", "RazezAraruz", "GUIStyle"));
}
// The class has to be given before the outer hook builds the tables, since a build without it
// leaves the style row out.
void CreateConverterTablesWithStyles()
{
    GiveManagedStyleClass();
    if (g_OuterConverterHooks.create != nullptr)
        g_OuterConverterHooks.create();
}
// The reverse order of the create hook: the outer hook takes the tables down while the style class
// is still given, and the class is dropped afterwards.
void DestroyConverterTablesWithStyles()
{
    if (g_OuterConverterHooks.destroy != nullptr)
        g_OuterConverterHooks.destroy();
    SetGUIStyleScriptingClass(nullptr);
}
bool ConverterTablesMade()
{
    // One table, the streamed read, stands for the whole set: if it exists, the tables are taken
    // as made.
    return GetConverterTable(MakeTransferKindKey(ManagedTransferKind::kStreamedRead, false)) != nullptr;
}
void InstallStyleConverterHooks()
{
    // The installed hooks are saved before they are replaced; read afterwards, the outer create
    // would be this module's own function and would call itself without end.
    g_OuterConverterHooks = GetScriptingConverterTableHooks();
    ScriptingConverterTableHooks hooks;
    hooks.create = &CreateConverterTablesWithStyles;
    hooks.destroy = &DestroyConverterTablesWithStyles;
    SetScriptingConverterTableHooks(hooks);
    // A domain loaded before the module started has its tables already: they are made again with the row.
    if (ConverterTablesMade())
        CreateConverterTablesWithStyles();
}
void RemoveStyleConverterHooks()
{
    // The outer hooks go back only while this module's create hook is still the installed one, so
    // hooks that somebody set later are not overwritten.
    if (GetScriptingConverterTableHooks().create == &CreateConverterTablesWithStyles)
        SetScriptingConverterTableHooks(g_OuterConverterHooks);
    // Read before the class is cleared on the next line, because it decides whether existing
    // tables may hold the style row and need making again.
    const bool hadStyles = GetGUIStyleScriptingClass() != nullptr;
    SetGUIStyleScriptingClass(nullptr);
    // The outer create is called directly. Going through CreateConverterTablesWithStyles would
    // look the class up again and put the row back.
    if (hadStyles && ConverterTablesMade() && g_OuterConverterHooks.create != nullptr)
        g_OuterConverterHooks.create();
    g_OuterConverterHooks = ScriptingConverterTableHooks();
}

// The OnGUI of one behaviour as a pass body.
void* InvokeOnGUI(void* context)
{
    // The context is the behaviour DoGUI passed along. The result is the exception OnGUI threw, or
    // null when it ran through or when there was no method or instance to call.
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(context);
    ScriptingMethodPtr method = behaviour.GetMethod(ScriptMethodSlot::kGUI);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, instance, method);
    invocation.contextInstanceID = behaviour.GetInstanceID();
    // Logging is off because the exception is returned to the pass, which has its own calls for
    // ending the GUI after an exception and for logging one.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
    return exception;
}

class IMGUIModule final : public IIMGUI
{
public:
    bool DoGUI(MonoBehaviour& behaviour, int32_t displayIndex, bool useLayout, int32_t skinMode) override
    {
        // A display without a GUI state, or a behaviour without a managed instance, answers false
        // before any pass begins.
        GUIState* state = GetGUIStateForDisplay(displayIndex);
        if (state == nullptr || behaviour.GetInstance() == nullptr)
            return false;
        return RunGUIPass(*state, MonoBehaviourGetGUIState(behaviour), useLayout, skinMode,
                          behaviour.GetInstanceID(), &InvokeOnGUI, &behaviour);
    }
    void RegisterBehaviour(MonoBehaviourListNode& node) override
    {
        // Without a manager the node is left unregistered, with no error.
        if (GUIManager* manager = GetGUIManager())
            manager->RegisterBehaviour(node);
    }
    // Asks managed code for the target value of the class's "OnGUI" method. The answer falls back
    // to 1 in every case without a usable value: the managed GUI or the script class is missing,
    // the call threw, or it returned -1. A returned 4 is passed on as 4.
    int32_t GetGUITargetMask(MonoBehaviour& behaviour) override
    {
        ScriptingMethodPtr method =
            ManagedGUIMethod(&IMGUIScriptingClasses::guiTargetAttribute_GetGUITargetAttrValue);
        ScriptingClassPtr klass = MonoBehaviourGetScriptClass(behaviour);
        if (method == nullptr || klass == nullptr)
            return 1;
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, method);
        invocation.logException = false;
        ScriptingArgumentsAddManagedObject(invocation.arguments, ScriptingClassGetSystemType(klass));
        ScriptingArgumentsAddString(invocation.arguments, "OnGUI");
        ScriptingExceptionPtr exception = nullptr;
        const int32_t mask = ScriptingInvocationInvokeInt(invocation, &exception);
        return exception != nullptr || mask == -1 ? 1 : mask;
    }
};

// Both pointers are set by StartIMGUIModule and cleared together by StopIMGUIModule; a module that
// is not null is the test for "running".
struct IMGUIModuleState
{
    IMGUIModule* module = nullptr;
    GUIManager* manager = nullptr;
};
IMGUIModuleState g_Module;

// ---- The managed GUI's calls ----

void MakeMasterEventCurrent(int32_t displayIndex)
{
    // The wrappers here look their method up on each call, so one made while the managed GUI's
    // assembly is not loaded does nothing instead of invoking a null method.
    if (ManagedGUIMethod(&IMGUIScriptingClasses::event_Internal_MakeMasterEventCurrent) != nullptr)
        Event_Internal_MakeMasterEventCurrent(displayIndex);
}
void TakeCapture()
{
    if (ManagedGUIMethod(&IMGUIScriptingClasses::guiUtility_TakeCapture) != nullptr)
        GUIUtility_TakeCapture();
}
void RemoveCapture()
{
    if (ManagedGUIMethod(&IMGUIScriptingClasses::guiUtility_RemoveCapture) != nullptr)
        GUIUtility_RemoveCapture();
}
void BeginGUI(int32_t skinMode, int32_t instanceID, bool useLayout)
{
    if (ManagedGUIMethod(&IMGUIScriptingClasses::guiUtility_BeginGUI) != nullptr)
        GUIUtility_BeginGUI(skinMode, instanceID, useLayout ? 1 : 0);
}
void EndGUI(bool useLayout)
{
    if (ManagedGUIMethod(&IMGUIScriptingClasses::guiUtility_EndGUI) != nullptr)
        GUIUtility_EndGUI(useLayout ? 1 : 0);
}
bool EndGUIFromException(void* exception)
{
    // False when the managed GUI is absent; otherwise the managed method's own answer. The
    // exception travels as void* through the pass tables and gets its scripting type back here.
    if (ManagedGUIMethod(&IMGUIScriptingClasses::guiUtility_EndGUIFromException) == nullptr)
        return false;
    ScriptingExceptionPtr managed = static_cast<ScriptingExceptionPtr>(exception);
    return GUIUtility_EndGUIFromException(managed);
}
void LogException(void* exception, int32_t instanceID)
{
    LogManagedException(static_cast<ScriptingExceptionPtr>(exception), instanceID);
}
void SetMouseMoved()
{
    // This method belongs to the core classes, so it comes from their table and needs no check for
    // the IMGUI assembly. An exception it throws is received in the local and not passed on.
    ScriptingMethodPtr method = GetCoreScriptingClasses().sendMouseEvents_SetMouseMoved;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

void SkipOnGUI()
{
    // The flag lies in the state shared by the displays. It stays set from before the unload until
    // ResumeOnGUI runs for the newly loaded domain.
    if (GUIStateShared* shared = GetGUIStateShared())
        shared->skipOnGUI = true;
    ResetGUIBindingCache();
}
void ResumeOnGUI()
{
    if (GUIStateShared* shared = GetGUIStateShared())
        shared->skipOnGUI = false;
}

// The player stops (its clean-up's first step, the domain still loaded): the managed GUI lets go of
// what its statics hold, so the collection at shut-down takes the skins and styles and their
// finalisers free the style and event records. A process that starts the player again begins with
// a GUI as the first start had it.
void ReleaseManagedGUIStatics()
{
    if (ManagedGUIMethod(&IMGUIScriptingClasses::guiUtility_ReleaseStatics) == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    GUIUtility_ReleaseStatics(&exception);
    if (exception != nullptr)
        LogManagedException(exception, 0);
}

void ModuleStartup(void*)
{
    StartIMGUIModule();
}
void ModuleShutdown(void*)
{
    StopIMGUIModule();
}

// Its address is what RegisterModule receives as the module's interface; the value is not read
// here.
int g_ModuleInterface = 0;
void RegisterIMGUIModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleInterface, &ModuleStartup, nullptr, &ModuleShutdown);
}
ModuleRegistration g_Registration;
// Initialising this constant runs the lambda during static initialisation, which puts the
// registration in place without any explicit call.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterIMGUIModule);
    return true;
}();
} // namespace

// False also when the GUI states cannot be made. They come first, so that failure returns with
// nothing installed and nothing to undo.
bool StartIMGUIModule()
{
    if (g_Module.module != nullptr)
        return false;
    if (!CreateGUIStates())
        return false;
    // The manager exists before SetIMGUIModule publishes the module, because RegisterBehaviour
    // silently drops a node when there is no manager.
    g_Module.manager = NEW_WITH_LABEL(GUIManager, kMemEditorGui)(GetMonoBehaviourGUIAccess());
    g_Module.module = NEW_WITH_LABEL(IMGUIModule, kMemEditorGui)();
    SetIMGUIModule(g_Module.module);

    GUIStateManagedCalls stateCalls;
    stateCalls.takeCapture = &TakeCapture;
    stateCalls.removeCapture = &RemoveCapture;
    stateCalls.makeMasterEventCurrent = &MakeMasterEventCurrent;
    SetGUIStateManagedCalls(stateCalls);
    GUIPassManagedCalls passCalls;
    passCalls.beginGUI = &BeginGUI;
    passCalls.endGUI = &EndGUI;
    passCalls.endGUIFromException = &EndGUIFromException;
    passCalls.logException = &LogException;
    passCalls.setMouseMoved = &SetMouseMoved;
    SetGUIPassManagedCalls(passCalls);
    GUIControlDrawing drawing;
    drawing.draw = &DrawGUIStyle;
    drawing.drawForControl = &GUIStyleDrawWithControlID;
    SetGUIControlDrawing(drawing);

    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_IMGUISendQueuedEvents) = &IMGUISendQueuedEvents;
    GetPlayerLoopCallbacks().E15 = &IMGUIRepaintDisplay;
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].RegisterWith(&SkipOnGUI);
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].RegisterWith(&ResumeOnGUI);
    GlobalCallbacksGet()[kGlobalCallbackPlayerCleanup].RegisterWith(&ReleaseManagedGUIStatics);
    // May build the converter tables at once, when a domain is already loaded, rather than merely
    // setting hooks.
    InstallStyleConverterHooks();
    return true;
}

void StopIMGUIModule()
{
    // A second stop, or one without a start, returns here.
    if (g_Module.module == nullptr)
        return;
    RemoveStyleConverterHooks();
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].UnregisterWith(&SkipOnGUI);
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith(&ResumeOnGUI);
    GlobalCallbacksGet()[kGlobalCallbackPlayerCleanup].UnregisterWith(&ReleaseManagedGUIStatics);
    // Each slot is emptied only if it still holds this module's function, so a replacement
    // installed meanwhile survives the stop.
    if (PlayerLoopSlot(PlayerLoopSystem::PreUpdate_IMGUISendQueuedEvents) == &IMGUISendQueuedEvents)
        PlayerLoopSlot(PlayerLoopSystem::PreUpdate_IMGUISendQueuedEvents) = nullptr;
    if (GetPlayerLoopCallbacks().E15 == &IMGUIRepaintDisplay)
        GetPlayerLoopCallbacks().E15 = nullptr;
    // Default-constructed tables replace the wrappers before the objects go.
    SetGUIPassManagedCalls(GUIPassManagedCalls());
    SetGUIStateManagedCalls(GUIStateManagedCalls());
    SetGUIControlDrawing(GUIControlDrawing());
    ClearTempContents();
    ResetGUIBindingCache();
    // The engine's pointer is withdrawn before the object is deleted, and only if it still names
    // this module; otherwise it would dangle.
    if (GetIMGUIModule() == g_Module.module)
        SetIMGUIModule(nullptr);
    DeleteWithLabel(g_Module.module, kMemEditorGui);
    DeleteWithLabel(g_Module.manager, kMemEditorGui);
    g_Module = IMGUIModuleState();
    // The states were made first and go last, after the manager and the module.
    DestroyGUIStates();
}

void SetGUIBindingCacheReset(GUIBindingCacheReset reset)
{
    g_BindingCacheReset = reset;
}

GUIManager* GetGUIManager()
{
    return g_Module.manager;
}

void IMGUISendQueuedEvents()
{
    // A step that runs while the module is stopped finds no manager and does nothing.
    if (GUIManager* manager = GetGUIManager())
        manager->SendQueuedEvents();
}

void IMGUIRepaintDisplay(int displayIndex)
{
    if (GUIManager* manager = GetGUIManager())
        manager->RepaintDisplay(displayIndex);
}
