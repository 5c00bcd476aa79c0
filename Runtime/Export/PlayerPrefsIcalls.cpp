// Internal calls of RazezAraruz.PlayerPrefs, one to one over the player's preferences
// (PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h). A null key or value is the empty text.
// Save and DeleteAll end by writing the store to its file; DeleteAll tells the preference-deletion
// listeners (PlayerPrefsIcalls.h) before and after it deletes. None raises: the writes answer true, the
// reads their default when the key holds no value of their kind.
//
// Threads: any attached thread (the store has its own lock).

#include "Runtime/Export/PlayerPrefsIcalls.h"

#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ObjectTypes.h"

CallbackArray& GetPlayerPrefsDeleteAllListeners()
{
    static CallbackArray listeners;
    return listeners;
}

void PlayerPrefsDeleteAllNotified()
{
    GetPlayerPrefsDeleteAllListeners().InvokeAllWith<int32_t>(kPlayerPrefsBeforeDeleteAll);
    PlayerPrefsDeleteAll();
    GetPlayerPrefsDeleteAllListeners().InvokeAllWith<int32_t>(kPlayerPrefsAfterDeleteAll);
    PlayerPrefsSynchronize();
}

namespace
{
core::string Text(ScriptingStringPtr managed)
{
    MarshalledString text(managed);
    const size_t size = text.Size();
    return core::string(text.CStr(), size);
}

bool PlayerPrefs_TrySetInt(ScriptingStringPtr key, int32_t value)
{
    return PlayerPrefsSetInt(Text(key), value);
}
bool PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefsSetFloat(Text(key), value);
}
bool PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefsSetString(Text(key), Text(value));
}
int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    return PlayerPrefsGetInt(Text(key), defaultValue);
}
float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefsGetFloat(Text(key), defaultValue);
}
ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    const core::string value = PlayerPrefsGetString(Text(key), Text(defaultValue));
    return NewManagedStringWithLength(value.data(), value.size());
}
bool PlayerPrefs_HasKey(ScriptingStringPtr key)
{
    return PlayerPrefsHasKey(Text(key));
}
void PlayerPrefs_DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefsDeleteKey(Text(key));
}
void PlayerPrefs_DeleteAll()
{
    PlayerPrefsDeleteAllNotified();
}
void PlayerPrefs_Save()
{
    PlayerPrefsSynchronize();
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES PlayerPrefs
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerPrefs.members.inc"
