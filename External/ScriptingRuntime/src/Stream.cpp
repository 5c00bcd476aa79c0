// System.IO.Stream's abstract members and their virtual calls.

#include "ScriptingRuntime/Stream.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

#include <string>

namespace scripting
{
namespace
{
// Finds the declaration on Stream itself; Override then turns it into the method of the actual
// object.
MethodRecord* StreamMethod(const char* name, int parameterCount)
{
    return ClassGetMethodFromName(Stream::ManagedClass(), name, parameterCount);
}

// The body the stream's class uses for an abstract member, raising when it has none.
MethodRecord* Override(Stream* stream, MethodRecord* baseMethod)
{
    // Checked first, since both the virtual lookup and the error message need an object to take
    // the class from.
    if (stream == nullptr)
        RaiseNullReference();
    MethodRecord* method = ObjectGetVirtualMethod(stream, baseMethod);
    // An abstract member that the class does not override has no invoker, so there is nothing to
    // call.
    if (method == nullptr || method->m_Invoker == nullptr)
    {
        // For a class Foo without a Read body the message is "Foo.Read".
        const std::string message = std::string(ClassGetName(ObjectGetClass(stream))) + "." +
                                    (baseMethod != nullptr ? MethodGetName(baseMethod) : "?");
        Raise(ExceptionNew(MissingMethodException::ManagedClass(), message.c_str()));
    }
    return method;
}

// A null box gives T{}, which is false or 0. The box's type is not checked, so T must match the
// return type declared for the member.
template <class T>
T Unboxed(Object* box)
{
    return box != nullptr ? *static_cast<T*>(ObjectUnbox(box)) : T{};
}
} // namespace

bool StreamCanRead(Stream* stream)
{
    // Looked up once, at the first call, and shared by all streams; the override is resolved again
    // on each call because it depends on the object's class. The wrappers below follow the same
    // pattern.
    static MethodRecord* const baseMethod = StreamMethod("get_CanRead", 0);
    return Unboxed<bool>(RuntimeInvoke(Override(stream, baseMethod), stream, nullptr, 0, nullptr));
}

bool StreamCanSeek(Stream* stream)
{
    static MethodRecord* const baseMethod = StreamMethod("get_CanSeek", 0);
    return Unboxed<bool>(RuntimeInvoke(Override(stream, baseMethod), stream, nullptr, 0, nullptr));
}

std::int64_t StreamGetLength(Stream* stream)
{
    static MethodRecord* const baseMethod = StreamMethod("get_Length", 0);
    return Unboxed<std::int64_t>(RuntimeInvoke(Override(stream, baseMethod), stream, nullptr, 0, nullptr));
}

std::int32_t StreamRead(Stream* stream, Array* buffer, std::int32_t offset, std::int32_t count)
{
    static MethodRecord* const baseMethod = StreamMethod("Read", 3);
    MethodRecord* method = Override(stream, baseMethod);
    // An array is passed as the reference itself, while numbers are passed by address; the order
    // is that of the declared parameters. The addresses point at this function's own parameters,
    // which live until the invoke returns.
    void* arguments[] = {buffer, &offset, &count};
    return Unboxed<std::int32_t>(RuntimeInvoke(method, stream, arguments, 3, nullptr));
}

std::int64_t StreamSeek(Stream* stream, std::int64_t offset, SeekOrigin origin)
{
    static MethodRecord* const baseMethod = StreamMethod("Seek", 2);
    MethodRecord* method = Override(stream, baseMethod);
    // The enum goes by address like a number, so the method receives the native SeekOrigin value
    // unconverted.
    void* arguments[] = {&offset, &origin};
    return Unboxed<std::int64_t>(RuntimeInvoke(method, stream, arguments, 2, nullptr));
}

bool StreamCanWrite(Stream* stream)
{
    static MethodRecord* const baseMethod = StreamMethod("get_CanWrite", 0);
    return Unboxed<bool>(RuntimeInvoke(Override(stream, baseMethod), stream, nullptr, 0, nullptr));
}

std::int64_t StreamGetPosition(Stream* stream)
{
    static MethodRecord* const baseMethod = StreamMethod("get_Position", 0);
    return Unboxed<std::int64_t>(RuntimeInvoke(Override(stream, baseMethod), stream, nullptr, 0, nullptr));
}

void StreamSetPosition(Stream* stream, std::int64_t position)
{
    static MethodRecord* const baseMethod = StreamMethod("set_Position", 1);
    void* arguments[] = {&position};
    // The member returns nothing, so the invoke's result is dropped, as it is for Write, Flush and
    // Dispose.
    RuntimeInvoke(Override(stream, baseMethod), stream, arguments, 1, nullptr);
}

void StreamWrite(Stream* stream, Array* buffer, std::int32_t offset, std::int32_t count)
{
    static MethodRecord* const baseMethod = StreamMethod("Write", 3);
    void* arguments[] = {buffer, &offset, &count};
    RuntimeInvoke(Override(stream, baseMethod), stream, arguments, 3, nullptr);
}

void StreamFlush(Stream* stream)
{
    static MethodRecord* const baseMethod = StreamMethod("Flush", 0);
    RuntimeInvoke(Override(stream, baseMethod), stream, nullptr, 0, nullptr);
}

// Keeps no record of earlier calls: each one is forwarded to the stream's class, and a null stream
// raises as in the other wrappers.
void StreamDispose(Stream* stream)
{
    static MethodRecord* const baseMethod = StreamMethod("Dispose", 0);
    RuntimeInvoke(Override(stream, baseMethod), stream, nullptr, 0, nullptr);
}
} // namespace scripting

// StreamSeek hands over the native value as it is, so these numbers have to agree with the native
// enum.
SCRIPTING_VALUE_TYPE(scripting::SeekOrigin, "System.IO", "SeekOrigin", scripting::kCorlibFileName)
{
    builder.Value("Begin", 0);
    builder.Value("Current", 1);
    builder.Value("End", 2);
}
// Names and parameter counts must match the StreamMethod lookups above: with "Read" renamed here
// or given two parameters, the lookup for "Read" with 3 would no longer find it.
SCRIPTING_CLASS(scripting::Stream, "System.IO", "Stream", scripting::kCorlibFileName)
{
    using scripting::Array;
    using scripting::SeekOrigin;
    // Abstract because none of the members below has a body; derived classes supply them, and
    // Override raises for those they leave out.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    builder.AbstractMethod<bool()>("get_CanRead");
    builder.AbstractMethod<bool()>("get_CanSeek");
    builder.AbstractMethod<std::int64_t()>("get_Length");
    builder.AbstractMethod<std::int32_t(Array*, std::int32_t, std::int32_t)>("Read");
    builder.AbstractMethod<std::int64_t(std::int64_t, SeekOrigin)>("Seek");
    builder.AbstractMethod<bool()>("get_CanWrite");
    builder.AbstractMethod<std::int64_t()>("get_Position");
    builder.AbstractMethod<void(std::int64_t)>("set_Position");
    builder.AbstractMethod<void(Array*, std::int32_t, std::int32_t)>("Write");
    builder.AbstractMethod<void()>("Flush");
    builder.AbstractMethod<void()>("Dispose");
}
