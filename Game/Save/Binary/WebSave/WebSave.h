#pragma once
// WebSave (a MonoBehaviour, in "Game.dll"): moves one image between the renderer of its game object
// and a save endpoint through the binary save format's web transfer. In upload mode, Run (called at
// Start) uploads the main texture of the renderer's material under `tag` of the save file
// `fileName`; in download mode it downloads that file, puts the texture stored under `tag` on the
// material as its main texture, then deletes the file on the server. Every request sends `webUser`
// and `webPassword`. Results are log lines only:
//   "WebSave: uploaded '<tag>' of '<file>'", "WebSave: downloaded '<tag>' of '<file>'",
//   "WebSave: <code> - <message>" for a failed request (a download answered with the endpoint's
//   no-such-file status ends silently), "WebSave: the renderer's material has no Texture2D main
//   texture to upload", "WebSave: the renderer has no material to put the texture on" and
//   "WebSave: '<file>' holds no texture under '<tag>': nothing is put back and the file is kept"
//   (a downloaded file without that texture changes nothing and is not deleted).
// Each routine makes its own transfer with its own settings (BuildSettings); the transfers live with
// the behaviour until it is destroyed, so a coroutine never outlives the object it waits on.
//
// Serialized fields, in stream order: downloadMode, url, fileName, tag, webUser, webPassword.
// Threads: the main thread (script code).

#include "Game/Save/Binary/SaveKit2Settings.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

class SaveKit2Web;

namespace Game
{
inline constexpr const char* kWebSaveClassName = "WebSave";
// What a failed request's log line puts between its code and its message.
inline constexpr const char* kWebSaveErrorSeparator = " - ";
// The constructor's settings: a local endpoint and a save file of this name.
inline constexpr const char* kWebSaveDefaultUrl = "http://127.0.0.1:8080/save";
inline constexpr const char* kWebSaveDefaultFileName = "websave.dat";
inline constexpr const char* kWebSaveDefaultTag = "image";
inline constexpr const char* kWebSaveDefaultUser = "player";
inline constexpr const char* kWebSaveDefaultPassword = "password";

struct WebSave : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(WebSave, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Binary/WebSave/WebSave.members.inc"

    // The defaults, then the file name, the path's tag, the user name and the password.
    SaveKit2Settings BuildSettings() const;
    // A new transfer for `url` with BuildSettings, kept until the behaviour is destroyed.
    SaveKit2Web& NewTransfer();
};
} // namespace Game
