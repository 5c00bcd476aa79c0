#pragma once
// Vevazuraduz.ScreenTextLayout: the on-screen status text of brains and manager cameras. Each client
// object owns one line: GetScreenRect adds the client to the client set (made on first use),
// measures the text with the style (the GUI's own size calculation) and places the line below the
// lines of the clients the set yields before it, every line measured with the current text's
// height. ReleaseScreenRect drops a client; later clients move up a line. Text builders are pooled:
// TakeTextBuilder answers the last pooled builder emptied (a new one when the pool is empty or was
// never made), ReturnTextBuilder pools one again.
//
// ScreenTextHandlers is the list of text drawers (parameterless callbacks) that components add when
// they are enabled (removing first, so never twice) and remove when disabled; DrawScreenTexts calls
// each once. The first handler added makes the host that draws them: a ScreenTextHost behaviour on
// a hidden game object (hide flags 61: hidden in the hierarchy, never saved, not editable, kept
// when unused assets unload), whose OnGUI calls DrawScreenTexts once per GUI pass. Removing the last
// handler destroys the host, so nothing of it outlives its handlers.
//
// A missing client or style, or a measure outside a GUI pass, logs an error and answers an empty
// rectangle; null handlers and builders are ignored.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/StringBuilder.h"

namespace Vevazuraduz
{
using ScreenTextClientSet = scripting::List<RazezAraruz::Object*>;
using ScreenTextHandlerList = scripting::List<scripting::Action*>;
using TextBuilderPool = scripting::List<scripting::StringBuilder*>;

struct ScreenTextHost;

// The host's game object name and hide flags.
inline constexpr const char* kScreenTextHostName = "Vevazuraduz status text";
inline constexpr std::int32_t kScreenTextHostHideFlags = 61;

struct ScreenTextLayoutStatics
{
    ScreenTextClientSet* s_Clients;
    ScreenTextHandlerList* s_ScreenTextHandlers;
    TextBuilderPool* s_BuilderPool;
    ScreenTextHost* s_Host;
};

// The behaviour whose GUI pass draws the status texts.
struct ScreenTextHost : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ScreenTextHost, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Utilities/ScreenTextHost.members.inc"
};

struct ScreenTextLayout : scripting::Object
{
    SCRIPTING_OBJECT(ScreenTextLayout, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.members.inc"

    // The number of clients holding a line.
    static std::int32_t ClientCount();
    // The host drawing the handlers, or null while there is none (or it was destroyed).
    static ScreenTextHost* Host();
};
} // namespace Vevazuraduz
