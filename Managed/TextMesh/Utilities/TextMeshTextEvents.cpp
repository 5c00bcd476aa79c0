/*
 * Keeps the text package's event channels in one registry and gives each an accessor and a raise
 * function. Accessors return a reference to the stored list, so callbacks added through one are
 * those the matching raise function runs. Raising passes its arguments on unchanged and returns
 * after the callbacks have run; with none registered it does nothing.
 */
#include "Managed/TextMesh/Utilities/TextMeshTextEvents.h"

namespace TextMesh::TMP_TextEvents
{
namespace
{
// Members are made in declaration order, which is the channels' order.
struct Registry
{
    PairChannelList pair;
    FlagPairChannelList flagPair1;
    FlagPairChannelList flagPair2;
    FlagPairChannelList flagPair3;
    FlagPairChannelList flagPair4;
    TripleChannelList triple;
    FlagChannelList flag;
    ObjectChannelList object;
    PlainChannelList plain1;
    PlainChannelList plain2;
    // Numbers count channels of one type, not positions: this fifth flag pair channel comes after
    // the second plain one. Moving a member changes the construction order.
    FlagPairChannelList flagPair5;
    PlainChannelList plain3;
    // Has the same list type as object but is a separate list, so a callback on one doesn't hear
    // the other.
    ObjectChannelList textChanged;
};

Registry& Channels()
{
    // Built on the first call, so even a static initializer elsewhere that registers a callback
    // finds constructed lists. Touching one channel makes them all.
    static Registry registry;
    return registry;
}
} // namespace

PairChannelList& PairChannel()
{
    return Channels().pair;
}
FlagPairChannelList& FlagPairChannel1()
{
    return Channels().flagPair1;
}
FlagPairChannelList& FlagPairChannel2()
{
    return Channels().flagPair2;
}
FlagPairChannelList& FlagPairChannel3()
{
    return Channels().flagPair3;
}
FlagPairChannelList& FlagPairChannel4()
{
    return Channels().flagPair4;
}
TripleChannelList& TripleChannel()
{
    return Channels().triple;
}
FlagChannelList& FlagChannel()
{
    return Channels().flag;
}
ObjectChannelList& ObjectChannel()
{
    return Channels().object;
}
PlainChannelList& PlainChannel1()
{
    return Channels().plain1;
}
PlainChannelList& PlainChannel2()
{
    return Channels().plain2;
}
FlagPairChannelList& FlagPairChannel5()
{
    return Channels().flagPair5;
}
PlainChannelList& PlainChannel3()
{
    return Channels().plain3;
}
ObjectChannelList& TextChanged()
{
    return Channels().textChanged;
}

// Takes plain scripting objects, unlike the other raise functions with object arguments, which
// take RazezAraruz::Object.
void RaisePairChannel(scripting::Object* sender, scripting::Object* args)
{
    PairChannel().Call(sender, args);
}
void RaiseFlagPairChannel1(bool flag, RazezAraruz::Object* object)
{
    FlagPairChannel1().Call(flag, object);
}
void RaiseFlagPairChannel2(bool flag, RazezAraruz::Object* object)
{
    FlagPairChannel2().Call(flag, object);
}
void RaiseFlagPairChannel3(bool flag, RazezAraruz::Object* object)
{
    FlagPairChannel3().Call(flag, object);
}
void RaiseFlagPairChannel4(bool flag, RazezAraruz::Object* object)
{
    FlagPairChannel4().Call(flag, object);
}
void RaiseTripleChannel(RazezAraruz::Object* first, RazezAraruz::Object* second, RazezAraruz::Object* third)
{
    TripleChannel().Call(first, second, third);
}
void RaiseFlagChannel(bool flag)
{
    FlagChannel().Call(flag);
}
void RaiseObjectChannel(RazezAraruz::Object* object)
{
    ObjectChannel().Call(object);
}
void RaisePlainChannel1()
{
    PlainChannel1().Call();
}
void RaisePlainChannel2()
{
    PlainChannel2().Call();
}
void RaiseFlagPairChannel5(bool flag, RazezAraruz::Object* object)
{
    FlagPairChannel5().Call(flag, object);
}
void RaisePlainChannel3()
{
    PlainChannel3().Call();
}
void RaiseTextChanged(RazezAraruz::Object* text)
{
    TextChanged().Call(text);
}
} // namespace TextMesh::TMP_TextEvents
