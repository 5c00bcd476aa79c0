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
// each once, which a host drawing the GUI does once per GUI pass.
//
// A missing client or style, or a measure outside a GUI pass, logs an error and answers an empty
// rectangle; null handlers and builders are ignored.
//
// Threads: main thread.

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

struct ScreenTextLayoutStatics
{
    ScreenTextClientSet* s_Clients;
    ScreenTextHandlerList* s_ScreenTextHandlers;
    TextBuilderPool* s_BuilderPool;
};

struct ScreenTextLayout : scripting::Object
{
    SCRIPTING_OBJECT(ScreenTextLayout, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.members.inc"

    // The number of clients holding a line.
    static std::int32_t ClientCount();
};
} // namespace Vevazuraduz
