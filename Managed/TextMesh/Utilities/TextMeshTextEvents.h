#pragma once
// TMP_TextEvents: the package's static event channels, through which its parts tell each other
// about changes without holding each other. Thirteen channels are made, empty and in a fixed order,
// the first time any of them is touched, and live for the run. Only TextChanged carries traffic:
// the layout pass raises it with the text component each time a text has rebuilt its geometry, and
// the input field listens to follow its text. The other twelve keep their raise operations and have
// neither raisers nor listeners yet.
//
// A listener that adds a callback removes it again (the callback list's rules apply during a raise).
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Utilities/TextMeshCallbackList.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
namespace TMP_TextEvents
{
using PairChannelList = TMP_CallbackList<scripting::Object*, scripting::Object*>;
using FlagPairChannelList = TMP_CallbackList<bool, RazezAraruz::Object*>;
using TripleChannelList = TMP_CallbackList<RazezAraruz::Object*, RazezAraruz::Object*, RazezAraruz::Object*>;
using FlagChannelList = TMP_CallbackList<bool>;
using ObjectChannelList = TMP_CallbackList<RazezAraruz::Object*>;
using PlainChannelList = TMP_CallbackList<>;

// In the order of their creation.
PairChannelList& PairChannel();
FlagPairChannelList& FlagPairChannel1();
FlagPairChannelList& FlagPairChannel2();
FlagPairChannelList& FlagPairChannel3();
FlagPairChannelList& FlagPairChannel4();
TripleChannelList& TripleChannel();
FlagChannelList& FlagChannel();
ObjectChannelList& ObjectChannel();
PlainChannelList& PlainChannel1();
PlainChannelList& PlainChannel2();
FlagPairChannelList& FlagPairChannel5();
PlainChannelList& PlainChannel3();
// The text component that rebuilt its geometry.
ObjectChannelList& TextChanged();

void RaisePairChannel(scripting::Object* sender, scripting::Object* args);
void RaiseFlagPairChannel1(bool flag, RazezAraruz::Object* object);
void RaiseFlagPairChannel2(bool flag, RazezAraruz::Object* object);
void RaiseFlagPairChannel3(bool flag, RazezAraruz::Object* object);
void RaiseFlagPairChannel4(bool flag, RazezAraruz::Object* object);
void RaiseTripleChannel(RazezAraruz::Object* first, RazezAraruz::Object* second, RazezAraruz::Object* third);
void RaiseFlagChannel(bool flag);
void RaiseObjectChannel(RazezAraruz::Object* object);
void RaisePlainChannel1();
void RaisePlainChannel2();
void RaiseFlagPairChannel5(bool flag, RazezAraruz::Object* object);
void RaisePlainChannel3();
void RaiseTextChanged(RazezAraruz::Object* text);
} // namespace TMP_TextEvents
} // namespace TextMesh
