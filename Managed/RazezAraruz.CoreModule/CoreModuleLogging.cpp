// Debug, Logger, DebugLogHandler, DurezLogWriter, ClassLibraryInitializer and StackTraceUtility.

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StackFrames.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz
{
namespace
{

// A typed view of Debug's static fields, obtained through StaticsOf. Its layout has to agree with
// the static fields registered for the class.
struct DebugStatics
{
    Logger* s_Logger;
};
struct DurezLogWriterStatics
{
    DurezLogWriter* s_ConsoleOut;
};
// The folder is kept as a managed string with forward slashes, and may be null; GetProjectFolder
// turns null into an empty string.
struct StackTraceUtilityStatics
{
    scripting::String* projectFolder;
};

// Any thread may log: one the runtime does not know attaches before it touches a managed object.
inline void EnsureAttached()
{
    // Attaching happens only on a thread's first contact with the runtime, so the common case
    // costs one test.
    if (!scripting::ThreadIsAttached()) [[unlikely]]
        scripting::ThreadAttach(scripting::DomainGet());
}

template <class T>
T LoadRelaxed(T& field)
{
    // The logger's settings can be read on one thread while another changes them. The atomic
    // access rules out a data race; relaxed order means it promises nothing about when other
    // memory becomes visible.
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <class T>
void StoreRelaxed(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// Raises OutOfMemoryException when no string can be made, so callers use the result without a null
// test.
scripting::String* NewText(const char* text)
{
    scripting::String* string = scripting::StringNew(text);
    if (string == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return string;
}

scripting::Array* NewObjectArray(std::initializer_list<scripting::Object*> items)
{
    // Items keep their list order, so {tag, text} puts the tag at index 0 and the text at index 1,
    // where a composite format finds them as {0} and {1}.
    scripting::Array* array =
        scripting::ArrayNew(scripting::ObjectClass(), static_cast<std::intptr_t>(items.size()), nullptr);
    std::size_t i = 0;
    for (scripting::Object* item : items)
        scripting::ArrayData<scripting::Object*>(array)[i++] = item;
    return array;
}

scripting::MethodRecord* HandlerMethod(const char* name, int parameterCount)
{
    // Finds the interface's own method by name and parameter count. It is not yet what will run:
    // the callers pass it to ObjectGetVirtualMethod to get the implementation of the handler at
    // hand.
    return scripting::ClassGetMethodFromName(ILogHandler::ManagedClass(), name, parameterCount);
}

// The two ILogHandler operations on any handler: the engine's own is called directly, others
// through their override. A null handler raises NullReferenceException.
void HandlerLogFormat(ILogHandler* handler, LogType type, RazezAraruz::Object* context,
                      scripting::String* format, scripting::Array* args)
{
    if (handler == nullptr)
        scripting::RaiseNullReference();
    // This compares for the exact class, so an object of any other class, even a derived one,
    // takes the invoke route below.
    if (handler->m_Class == DebugLogHandler::ManagedClass())
        return reinterpret_cast<DebugLogHandler*>(handler)->LogFormat(type, context, format, args);
    scripting::MethodRecord* method =
        scripting::ObjectGetVirtualMethod(handler, HandlerMethod("LogFormat", 4));
    // The enum is a value type and is passed by address; the three references are passed as the
    // pointers themselves. The order and the count of 4 must match the interface method.
    void* arguments[] = {&type, context, format, args};
    scripting::RuntimeInvoke(method, handler, arguments, 4, nullptr);
}

void HandlerLogException(ILogHandler* handler, scripting::Exception* exception, RazezAraruz::Object* context)
{
    if (handler == nullptr)
        scripting::RaiseNullReference();
    if (handler->m_Class == DebugLogHandler::ManagedClass())
        return reinterpret_cast<DebugLogHandler*>(handler)->LogException(exception, context);
    scripting::MethodRecord* method =
        scripting::ObjectGetVirtualMethod(handler, HandlerMethod("LogException", 2));
    // Both arguments are references, so neither needs its address taken.
    void* arguments[] = {exception, context};
    scripting::RuntimeInvoke(method, handler, arguments, 2, nullptr);
}

Logger* DefaultLogger()
{
    // Attaching must come before the statics are read, since the logger is a managed object. The
    // logging members of Debug all come through here, and a logger that is still null raises
    // NullReferenceException instead of returning null to them.
    EnsureAttached();
    Logger* logger = scripting::StaticsOf<Debug, DebugStatics>()->s_Logger;
    if (logger == nullptr)
        scripting::RaiseNullReference();
    return logger;
}

std::string Utf8Of(const scripting::String* text)
{
    return scripting::StringToUtf8(text);
}
} // namespace

void Debug::StaticConstructor()
{
    // The handler is made first because the logger is built around it. The static field is written
    // last, when the logger already has its handler and default settings.
    auto* handler = static_cast<DebugLogHandler*>(scripting::ObjectNew(DebugLogHandler::ManagedClass()));
    if (handler == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    scripting::StaticsOf<Debug, DebugStatics>()->s_Logger =
        Logger::New(reinterpret_cast<ILogHandler*>(handler));
}

// ---- DebugLogHandler ----

void DebugLogHandler::LogFormat(LogType logType, RazezAraruz::Object* context, scripting::String* format,
                                scripting::Array* args)
{
    // The format is applied here and not in Logger, so a message that the logger filters out is
    // never formatted. A direct call to the handler passes no filter at all.
    Internal_Log(logType, scripting::StringFormat(format, args), context);
}
void DebugLogHandler::LogException(scripting::Exception* exception, RazezAraruz::Object* context)
{
    // The exception object is handed on as it is; no text is made from it here.
    Internal_LogException(exception, context);
}
void DebugLogHandler::Internal_Log(LogType type, scripting::String* message, RazezAraruz::Object* context)
{
    // Takes finished text. Logger::LogWithContext calls this directly, so braces in an ordinary
    // message are not read as format items.
    RazezAraruz::DebugLogHandler::s_Internal_Log(type, message, context);
}
void DebugLogHandler::Internal_LogException(scripting::Exception* exception, RazezAraruz::Object* context)
{
    RazezAraruz::DebugLogHandler::s_Internal_LogException(exception, context);
}

// ---- Logger ----

void Logger::Construct(ILogHandler* logHandler)
{
    // A new logger is enabled and its filter is Log, which lets every type through. The handler is
    // stored without a test: a null one shows up as NullReferenceException at the first message
    // that passes the filter.
    StoreRelaxed(m_LogHandler, logHandler);
    StoreRelaxed(m_LogEnabled, true);
    StoreRelaxed(m_FilterLogType, LogType::Log);
}
Logger* Logger::New(ILogHandler* logHandler)
{
    auto* logger = static_cast<Logger*>(scripting::ObjectNew(ManagedClass()));
    if (logger == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // Construct is called explicitly after allocation; without it the logger would lack its
    // handler and its default settings.
    logger->Construct(logHandler);
    return logger;
}
ILogHandler* Logger::get_logHandler()
{
    return LoadRelaxed(m_LogHandler);
}
void Logger::set_logHandler(ILogHandler* value)
{
    StoreRelaxed(m_LogHandler, value);
}
bool Logger::get_logEnabled()
{
    return LoadRelaxed(m_LogEnabled);
}
void Logger::set_logEnabled(bool value)
{
    StoreRelaxed(m_LogEnabled, value);
}
LogType Logger::get_filterLogType()
{
    return LoadRelaxed(m_FilterLogType);
}
void Logger::set_filterLogType(LogType value)
{
    StoreRelaxed(m_FilterLogType, value);
}

bool Logger::IsLogTypeAllowed(LogType logType)
{
    // The enabled switch outranks everything, exceptions included. After that a lower number is
    // more severe: with the filter at Warning (2), Error (0), Assert (1) and Warning pass and Log
    // (3) does not. Exception (4) needs its own two tests, because by number alone it would be
    // blocked by the other filters and, as a filter, would let everything through. As a filter it
    // admits exceptions only.
    if (!get_logEnabled())
        return false;
    if (logType == LogType::Exception)
        return true;
    const LogType filter = get_filterLogType();
    return filter != LogType::Exception &&
           static_cast<std::int32_t>(logType) <= static_cast<std::int32_t>(filter);
}

scripting::String* Logger::GetString(scripting::Object* message)
{
    // A null message becomes a fixed text instead of failing, so logging a null reference is
    // allowed.
    if (message == nullptr)
        return NewText(kLogNullMessageText);
    // A string is its own text (the common message), without the general conversion.
    if (message->m_Class == scripting::StringClass())
        return static_cast<scripting::String*>(message);
    // Other objects are converted through their general text conversion. Callers test the filter
    // first, so a blocked message does not pay for it.
    return scripting::ObjectToString(message);
}

void Logger::Log(LogType logType, scripting::Object* message)
{
    // Shares the path with context; null means that no object is linked to the message.
    LogWithContext(logType, message, nullptr);
}
void Logger::LogWithContext(LogType logType, scripting::Object* message, RazezAraruz::Object* context)
{
    // The order matters: attach before touching managed objects, then filter, and only then
    // convert the message to text.
    EnsureAttached();
    if (!IsLogTypeAllowed(logType))
        return;
    // The handler is read once into a local, so the class test and the call below concern the same
    // object even if another thread replaces the handler in between.
    ILogHandler* handler = get_logHandler();
    scripting::String* text = GetString(message);
    // "{0}" of one text is the text itself: the engine's handler takes it without formatting.
    if (handler != nullptr && handler->m_Class == DebugLogHandler::ManagedClass())
        return DebugLogHandler::Internal_Log(logType, text, context);
    // Other handlers expect the interface's form, a format and an argument array, so the text is
    // wrapped in a one-element array. A null handler also comes this way and raises
    // NullReferenceException in HandlerLogFormat.
    HandlerLogFormat(handler, logType, context, NewText(kLogSingleMessageFormat), NewObjectArray({text}));
}
void Logger::LogTagged(scripting::String* tag, scripting::Object* message)
{
    // The filter is tested before the format string, the array and the message text are created,
    // so a blocked call allocates none of them.
    if (!IsLogTypeAllowed(LogType::Log))
        return;
    // The tag goes in unconverted as argument 0, and the message text follows as argument 1. There
    // is no context object in the tagged forms.
    HandlerLogFormat(get_logHandler(), LogType::Log, nullptr, NewText(kLogTagMessageFormat),
                     NewObjectArray({tag, GetString(message)}));
}
void Logger::LogWarning(scripting::String* tag, scripting::Object* message)
{
    // Works as LogTagged does, but is tested and sent as Warning, so it still passes when the
    // filter is set to Warning.
    if (!IsLogTypeAllowed(LogType::Warning))
        return;
    HandlerLogFormat(get_logHandler(), LogType::Warning, nullptr, NewText(kLogTagMessageFormat),
                     NewObjectArray({tag, GetString(message)}));
}
void Logger::LogError(scripting::String* tag, scripting::Object* message)
{
    // Error has the lowest number, so with logging enabled only a filter of Exception blocks this.
    if (!IsLogTypeAllowed(LogType::Error))
        return;
    HandlerLogFormat(get_logHandler(), LogType::Error, nullptr, NewText(kLogTagMessageFormat),
                     NewObjectArray({tag, GetString(message)}));
}
void Logger::LogFormat(LogType logType, scripting::String* format, scripting::Array* args)
{
    LogFormatWithContext(logType, nullptr, format, args);
}
void Logger::LogFormatWithContext(LogType logType, RazezAraruz::Object* context, scripting::String* format,
                                  scripting::Array* args)
{
    // Format and arguments travel on unformatted, and the handler decides what to do with them.
    // Attaching comes first because the filter test already reads the managed logger.
    EnsureAttached();
    if (IsLogTypeAllowed(logType))
        HandlerLogFormat(get_logHandler(), logType, context, format, args);
}
void Logger::LogException(scripting::Exception* exception, RazezAraruz::Object* context)
{
    EnsureAttached();
    // Only the enabled switch counts here, which agrees with IsLogTypeAllowed: exceptions pass
    // every filter type.
    if (get_logEnabled())
        HandlerLogException(get_logHandler(), exception, context);
}

// ---- Debug ----

Logger* Debug::get_defaultLogger()
{
    return DefaultLogger();
}
void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    // The vectors and the colour cross by address, the plain numbers by value. The addresses are
    // those of this call's own parameters and end with it.
    RazezAraruz::Debug::s_DrawLine_Injected(&start, &end, &color, duration, depthTest);
}
void Debug::DrawLine(Vector3 start, Vector3 end, Color color)
{
    // The short forms fill in a duration of 0 and depth testing on, then join the full overload.
    DrawLine(start, end, color, 0.0f, true);
}
void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration)
{
    DrawLine(start, end, color, duration, true);
}
void Debug::Log(scripting::Object* message)
{
    // Debug keeps no rules of its own: the default logger's switch, filter and handler decide what
    // happens to the message.
    DefaultLogger()->Log(LogType::Log, message);
}
void Debug::LogFormat(scripting::String* format, scripting::Array* args)
{
    DefaultLogger()->LogFormat(LogType::Log, format, args);
}
void Debug::LogWarning(scripting::Object* message)
{
    DefaultLogger()->Log(LogType::Warning, message);
}
void Debug::LogWarningWithContext(scripting::Object* message, RazezAraruz::Object* context)
{
    // The context object is passed through untouched to the handler; it plays no part in
    // filtering.
    DefaultLogger()->LogWithContext(LogType::Warning, message, context);
}
void Debug::LogWarningFormat(scripting::String* format, scripting::Array* args)
{
    DefaultLogger()->LogFormat(LogType::Warning, format, args);
}
void Debug::LogWarningFormatWithContext(RazezAraruz::Object* context, scripting::String* format,
                                        scripting::Array* args)
{
    // In the format members the context comes before the format, while in LogWarningWithContext
    // and LogErrorWithContext it comes after the message. Mind the order when forwarding.
    DefaultLogger()->LogFormatWithContext(LogType::Warning, context, format, args);
}
void Debug::LogError(scripting::Object* message)
{
    DefaultLogger()->Log(LogType::Error, message);
}
void Debug::LogErrorWithContext(scripting::Object* message, RazezAraruz::Object* context)
{
    DefaultLogger()->LogWithContext(LogType::Error, message, context);
}
void Debug::LogErrorFormat(scripting::String* format, scripting::Array* args)
{
    DefaultLogger()->LogFormat(LogType::Error, format, args);
}
void Debug::LogErrorFormatWithContext(RazezAraruz::Object* context, scripting::String* format,
                                      scripting::Array* args)
{
    DefaultLogger()->LogFormatWithContext(LogType::Error, context, format, args);
}
void Debug::LogException(scripting::Exception* exception)
{
    // Exceptions use the logger's separate exception path, so the handler receives the object
    // itself and not a text.
    DefaultLogger()->LogException(exception, nullptr);
}
void Debug::LogExceptionWithContext(scripting::Exception* exception, RazezAraruz::Object* context)
{
    DefaultLogger()->LogException(exception, context);
}

// ---- DurezLogWriter and ClassLibraryInitializer ----

void DurezLogWriter::WriteStringToDurezLog(scripting::String* text)
{
    // Every write of this class ends here, and null text writes nothing.
    if (text != nullptr)
        RazezAraruz::DurezLogWriter::s_WriteStringToDurezLogImpl(text);
}
void DurezLogWriter::WriteChar(char16_t value)
{
    // One UTF-16 unit becomes one string, so a character made of a surrogate pair arrives as two
    // separate writes.
    WriteStringToDurezLog(scripting::StringNewUtf16(&value, 1));
}
void DurezLogWriter::WriteString(scripting::String* value)
{
    WriteStringToDurezLog(value);
}
void DurezLogWriter::WriteRange(scripting::Array* buffer, std::int32_t index, std::int32_t count)
{
    if (buffer == nullptr)
        scripting::RaiseArgumentNull("buffer");
    const std::size_t length = scripting::ArrayLength(buffer);
    // Index is tested against length first, so the unsigned subtraction cannot wrap; comparing
    // count with the remainder avoids an overflowing index + count. With length 10 and index 8, a
    // count of 2 passes and 3 raises. Index 10 with count 0 is allowed and gives an empty range.
    if (index < 0 || count < 0 || static_cast<std::size_t>(index) > length ||
        static_cast<std::size_t>(count) > length - static_cast<std::size_t>(index))
        scripting::Raise(
            scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(),
                                    "Index and count must refer to a location within the buffer."));
    // The elements are read as UTF-16 units, and index and count are in units, not bytes.
    WriteStringToDurezLog(scripting::StringNewUtf16(scripting::ArrayData<char16_t>(buffer) + index,
                                                    static_cast<std::size_t>(count)));
}
void DurezLogWriter::Init()
{
    auto* writer = static_cast<DurezLogWriter*>(scripting::ObjectNew(ManagedClass()));
    if (writer == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // The static field holds the writer for GetConsoleOut. A second Init would replace it with a
    // new object.
    scripting::StaticsOf<DurezLogWriter, DurezLogWriterStatics>()->s_ConsoleOut = writer;
}
DurezLogWriter* DurezLogWriter::GetConsoleOut()
{
    return scripting::StaticsOf<DurezLogWriter, DurezLogWriterStatics>()->s_ConsoleOut;
}

void ClassLibraryInitializer::Init()
{
    DurezLogWriter::Init();
}

// ---- StackTraceUtility ----

namespace
{
// Frames of these classes (namespace, name) print no location, nor does this one method.
struct QualifiedName
{
    const char* nameSpace;
    const char* className;
};
// Both parts must match exactly. Frames of these classes are still printed; they lose only the
// file and line.
constexpr QualifiedName kNoLocationClasses[] = {
    {"RazezAraruz", "Debug"},
    {"RazezAraruz", "Logger"},
    {"RazezAraruz", "DebugLogHandler"},
    {"RazezAraruz", "StackTraceUtility"},
};
constexpr const char* kNoLocationMethodClassNamespace = "RazezAraruz";
constexpr const char* kNoLocationMethodClass = "Application";
constexpr const char* kNoLocationMethod = "CallLogCallback";

// A plain character pointer and not a view like the texts below, because it begins a + expression
// with a std::string.
constexpr const char* kRethrowPrefix = "Rethrow as ";
// PostprocessStacktrace's texts.
constexpr std::string_view kSkipPrefix = "(wrapper managed-to-native) RazezAraruz.Debug:";
// Ends the whole output when internals are stripped, whereas the prefix above drops a single line
// in either mode.
constexpr std::string_view kStopPrefix = "RazezAraruz.Application:CallLogCallback";
constexpr std::string_view kSystemCutMarker = " (at";
// A line containing one of these anywhere is dropped, whether or not internals are stripped.
constexpr std::string_view kSkipMarkers[] = {"DebugLogHandler:Internal_Log", "Logger:LogFormat",
                                             "StackTraceUtility:ExtractStackTrace"};
constexpr std::string_view kInternalPrefix = "RazezAraruz.StackTraceUtility:";
constexpr std::string_view kTerminator = "]";
constexpr std::string_view kAtPrefix = "at ";
constexpr std::string_view kOffsetMarker = "[0x";
constexpr std::string_view kWrapperMarker = "(wrapper delegate-invoke) ";
// Two spaces stand before "in" because removing a bracketed offset leaves the space from each side
// of it.
constexpr std::string_view kFileMarker = "  in "; // 5 characters
constexpr std::string_view kLocationOpen = " (at ";
constexpr std::string_view kLocationClose = ")";
constexpr std::string_view kSystemPrefixes[] = {"System.",
                                                "Mono.",
                                                "RazezAraruz.Debug:",
                                                "RazezAraruz.Logger:",
                                                "RazezAraruz.DebugLogHandler:",
                                                "RazezAraruz.StackTraceUtility:"};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first; otherwise the unsigned subtraction would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty search text would be found at every position, and the loop would not end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so the loop ends even when the replacement
    // contains what is searched for.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
std::string Trim(std::string_view text)
{
    // Text of white space only gives an empty string. The set includes the carriage return, so
    // lines ending in CR LF lose it too.
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

std::string ProjectFolder()
{
    return Utf8Of(scripting::StaticsOf<StackTraceUtility, StackTraceUtilityStatics>()->projectFolder);
}

bool PrintsNoLocation(const scripting::ManagedFrame& frame)
{
    // The class must not be null here; FormatFrames skips such frames before it asks. Names are
    // compared by content, not by pointer.
    const char* nameSpace = scripting::ClassGetNamespace(frame.klass);
    const char* className = scripting::ClassGetName(frame.klass);
    for (const QualifiedName& entry : kNoLocationClasses)
        if (std::string_view(entry.nameSpace) == nameSpace && std::string_view(entry.className) == className)
            return true;
    return frame.method != nullptr &&
           std::string_view(kNoLocationMethod) == scripting::MethodGetName(frame.method) &&
           std::string_view(kNoLocationMethodClass) == className &&
           std::string_view(kNoLocationMethodClassNamespace) == nameSpace;
}

std::string ParameterList(scripting::MethodRecord* method)
{
    std::string text;
    // Parameter types appear by simple class name, without namespace and separated by commas. A
    // type that has no class shows as "?" so that the count stays right.
    for (std::size_t i = 0; i < scripting::MethodGetParamCount(method); ++i)
    {
        if (i != 0)
            text += ", ";
        scripting::ClassRecord* klass = scripting::TypeGetClass(scripting::MethodGetParamType(method, i));
        text += klass != nullptr ? scripting::ClassGetName(klass) : "?";
    }
    return text;
}

std::string FormatFrames(const std::vector<scripting::ManagedFrame>& frames)
{
    std::string out;
    out.reserve(255);
    const std::string folder = ProjectFolder();
    for (const scripting::ManagedFrame& frame : frames)
    {
        // A frame without a method or a class has no name to print and leaves no line at all.
        if (frame.method == nullptr || frame.klass == nullptr)
            continue;
        const char* nameSpace = scripting::ClassGetNamespace(frame.klass);
        // A class in the global namespace is printed without a leading dot.
        if (nameSpace[0] != '\0')
            out.append(nameSpace).append(".");
        out.append(scripting::ClassGetName(frame.klass)).append(":");
        out.append(scripting::MethodGetName(frame.method)).append("(");
        out.append(ParameterList(frame.method)).append(")");
        if (frame.fileName != nullptr && !PrintsNoLocation(frame))
        {
            std::string file = frame.fileName;
            ReplaceAll(file, "\\", "/");
            if (!folder.empty() && StartsWith(file, folder))
                file.erase(0, folder.size());
            out.append(kLocationOpen).append(file).append(":").append(std::to_string(frame.line));
            out.append(kLocationClose);
        }
        out.append("\n");
    }
    return out;
}

// The calling thread's frames without this class's own innermost ones (whether the engine invoked
// the member, which records its frame, or managed code called it directly, which does not).
std::vector<scripting::ManagedFrame> CallerFrames()
{
    std::vector<scripting::ManagedFrame> frames = scripting::ThreadCaptureFrames(0);
    std::size_t own = 0;
    // Only the unbroken run at the front is counted; a frame of this class further out stays. If
    // every frame belongs to the class, the result is empty.
    while (own < frames.size() && frames[own].klass == StackTraceUtility::ManagedClass())
        ++own;
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(own));
    return frames;
}

bool IsSystemFrameText(std::string_view text)
{
    // The prefix must stand at the very start and match in case, so the text should carry no
    // leading white space.
    for (std::string_view prefix : kSystemPrefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

// One line of PostprocessStacktrace after the skip tests: the clean-ups of steps 5 to 8.
void CleanLine(std::string& line, const std::string& folder)
{
    // The 3 is the length of "at ".
    if (StartsWith(line, kAtPrefix))
        line.erase(0, 3);
    // Traced with "at A.B:C () [0x00012] in D:/p/f.cs:7": losing "at " and the offset leaves
    // "A.B:C ()  in D:/p/f.cs:7", and the file marker then turns it into "A.B:C () (at
    // D:/p/f.cs:7)". An offset without its closing bracket is left alone.
    const std::size_t offset = line.find(kOffsetMarker);
    if (offset != std::string::npos)
    {
        const std::size_t end = line.find(kTerminator, offset);
        if (end != std::string::npos)
            line.erase(offset, end - offset + kTerminator.size());
    }
    ReplaceAll(line, kWrapperMarker, "");
    // Doubled backslashes are replaced first; the loop below works on single ones and would make
    // two slashes of each pair.
    ReplaceAll(line, "\\\\", "/");
    if (!folder.empty())
        ReplaceAll(line, folder, "");
    for (char& c : line)
        if (c == '\\')
            c = '/';
    // The last marker is taken, since the location ends the line. The closing bracket is added
    // only when a location was opened.
    const std::size_t file = line.rfind(kFileMarker);
    if (file != std::string::npos)
    {
        line.replace(file, kFileMarker.size(), kLocationOpen);
        line.append(kLocationClose);
    }
}
} // namespace

void StackTraceUtility::SetProjectFolder(scripting::String* folder)
{
    scripting::String* stored = folder;
    // Slashes are unified once on storing, so FormatFrames can compare paths directly. When the
    // length is zero there is nothing to convert, and the argument is stored as given.
    if (StringLength(folder) > 0)
    {
        std::string text = Utf8Of(folder);
        ReplaceAll(text, "\\", "/");
        stored = NewText(text.c_str());
    }
    scripting::StaticsOf<StackTraceUtility, StackTraceUtilityStatics>()->projectFolder = stored;
}
scripting::String* StackTraceUtility::GetProjectFolder()
{
    scripting::String* folder =
        scripting::StaticsOf<StackTraceUtility, StackTraceUtilityStatics>()->projectFolder;
    // Callers get a string in every case, never null.
    return folder != nullptr ? folder : NewText("");
}

scripting::String* StackTraceUtility::ExtractFormattedStackTrace(std::int32_t skip)
{
    // A negative skip counts as 0. This class's own frames are not removed here as in
    // ExtractStackTrace, so the caller chooses how many to leave out.
    return NewText(
        FormatFrames(scripting::ThreadCaptureFrames(skip > 0 ? static_cast<std::size_t>(skip) : 0)).c_str());
}

scripting::String* StackTraceUtility::ExtractStackTrace()
{
    return NewText(FormatFrames(CallerFrames()).c_str());
}

void StackTraceUtility::ExtractStringFromExceptionInternal(scripting::Object* exceptionObject,
                                                           scripting::String** message,
                                                           scripting::String** stackTrace)
{
    // Both argument checks raise before either output is written.
    if (exceptionObject == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument(
            "ExtractStringFromException called with null exception", nullptr));
    auto* exception = static_cast<scripting::Exception*>(
        scripting::ObjectIsInstance(exceptionObject, scripting::Exception::ManagedClass()));
    if (exception == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument(
            "ExtractStringFromException called with an object that is not an exception", nullptr));

    const std::int32_t traceLength = scripting::StringLength(exception->m_StackTrace);
    std::string out;
    out.reserve(exception->m_StackTrace != nullptr ? static_cast<std::size_t>(traceLength) * 2 : 512);
    std::string messageText;
    std::string trace;
    // The walk goes from the outermost exception inward and puts each inner trace in front. For A
    // caused by B, the first pass gives "Rethrow as A: ..." above A's trace, and the second puts
    // B's trace above that. The message is overwritten on each pass, so it ends as that of the
    // innermost exception, here B.
    for (scripting::Exception* current = exception; current != nullptr; current = current->m_InnerException)
    {
        const std::string currentTrace = Utf8Of(current->m_StackTrace);
        trace = trace.empty() ? currentTrace : currentTrace + "\n" + trace;
        std::string errorText = scripting::ClassGetName(scripting::ObjectGetClass(current));
        const std::string detail = Utf8Of(scripting::ExceptionGetMessage(current));
        // Trimming only decides whether there is a message worth adding; the text itself is added
        // untrimmed. Without one, the class name stands alone.
        if (!Trim(detail).empty())
            errorText += ": " + detail;
        messageText = errorText;
        if (current->m_InnerException != nullptr)
            trace = kRethrowPrefix + errorText + "\n" + trace;
    }
    // An exception chain without traces has no trace at all (not a lone line break and the
    // extractor's callers).
    // A chain in which no exception carries a trace has none (no lone rethrow lines).
    bool anyTrace = false;
    // The chain is walked again because the text cannot tell: two exceptions without traces still
    // leave a line break and "Rethrow as ..." in it.
    for (scripting::Exception* current = exception; current != nullptr; current = current->m_InnerException)
        anyTrace = anyTrace || scripting::StringLength(current->m_StackTrace) > 0;
    if (!anyTrace)
        trace.clear();
    // The frames that led to this call are added below the exception's own trace. Without a trace
    // the result is an empty string, not null.
    if (!trace.empty())
    {
        out.append(trace).append("\n");
        out.append(FormatFrames(CallerFrames()));
    }
    *message = NewText(messageText.c_str());
    *stackTrace = NewText(out.c_str());
}

bool StackTraceUtility::IsSystemStacktraceType(scripting::Object* name)
{
    // Null is answered before the cast, so it counts as not being a system type.
    if (name == nullptr)
        return false;
    auto* text = static_cast<scripting::String*>(
        scripting::ObjectCastChecked(name, scripting::StringClass(), nullptr));
    return IsSystemFrameText(Utf8Of(text));
}

scripting::String* StackTraceUtility::PostprocessStacktrace(scripting::String* oldString,
                                                            bool stripEngineInternalInformation)
{
    if (oldString == nullptr)
        return NewText("");
    const std::string input = Utf8Of(oldString);
    std::vector<std::string> lines;
    // All lines are split and trimmed before any is judged, because the stripping below looks one
    // line ahead. Text ending in a line break yields a final empty line, which is skipped later.
    for (std::size_t start = 0;;)
    {
        const std::size_t end = input.find('\n', start);
        lines.push_back(
            Trim(std::string_view(input).substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = ProjectFolder();
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        if (stripEngineInternalInformation)
        {
            // This ends the loop, so the line and everything after it are left out.
            if (StartsWith(line, kStopPrefix))
                break;
            // Of a run of system frames only the last is kept, without its location. From
            // "System.A:X()", "System.B:Y() (at f.cs:3)" and "Game:Z()" remain "System.B:Y()" and
            // "Game:Z()". A system frame on the very last line has no successor and is kept whole;
            // after a trailing line break it has an empty one and is cut.
            if (i + 1 < lines.size() && IsSystemFrameText(line))
            {
                if (IsSystemFrameText(lines[i + 1]))
                    continue;
                const std::size_t cut = line.find(kSystemCutMarker);
                if (cut != std::string::npos)
                    line.erase(cut);
            }
        }
        bool marked = false;
        for (std::string_view marker : kSkipMarkers)
            marked = marked || line.find(marker) != std::string::npos;
        if (marked)
            continue;
        // This must be tested before CleanLine, which can remove the closing bracket together with
        // the offset.
        if (stripEngineInternalInformation && StartsWith(line, kInternalPrefix) &&
            EndsWith(line, kTerminator))
            continue;
        // Cleaning comes last, so the tests above see the trimmed line as it arrived, with any
        // leading "at " still on it.
        CleanLine(line, folder);
        out.append(line).append("\n");
    }
    return NewText(out.c_str());
}
} // namespace RazezAraruz

using namespace RazezAraruz;

// IsLogTypeAllowed compares these numbers as severities, so their order is part of the filter's
// behaviour and not just a set of labels.
SCRIPTING_VALUE_TYPE(RazezAraruz::LogType, "RazezAraruz", "LogType", kCoreModuleFileName)
{
    builder.Value("Error", 0);
    builder.Value("Assert", 1);
    builder.Value("Warning", 2);
    builder.Value("Log", 3);
    builder.Value("Exception", 4);
}

namespace RazezAraruz
{
// From here on, each type's member list is included twice: inside the namespace to define its
// members, then in the registration body to register them. A change to a member belongs in the
// list, so that both stay in step.
#define SCRIPTING_MEMBERS_DEFINE ILogHandler
#include "Managed/RazezAraruz.CoreModule/CoreModuleILogHandler.members.inc"
} // namespace RazezAraruz

SCRIPTING_INTERFACE(RazezAraruz::ILogHandler, "RazezAraruz", "ILogHandler", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleILogHandler.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ILogger
#include "Managed/RazezAraruz.CoreModule/CoreModuleILogger.members.inc"
} // namespace RazezAraruz

SCRIPTING_INTERFACE(RazezAraruz::ILogger, "RazezAraruz", "ILogger", kCoreModuleFileName)
{
    // A logger is thus also a log handler and can be used wherever one is expected.
    builder.Implements<ILogHandler>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleILogger.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE DebugLogHandler
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebugLogHandler.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::DebugLogHandler, "RazezAraruz", "DebugLogHandler", kCoreModuleFileName)
{
    // Debug's static constructor hands an object of this class to the logger as an ILogHandler, so
    // the interface has to be declared here.
    builder.Implements<ILogHandler>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebugLogHandler.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Logger
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogger.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Logger, "RazezAraruz", "Logger", kCoreModuleFileName)
{
    // Both interfaces are declared, so one Logger can serve as the handler of another. Its class
    // is not DebugLogHandler, so such a call goes through the runtime's method lookup.
    builder.Implements<ILogger>();
    builder.Implements<ILogHandler>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogger.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Debug
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebug.members.inc"
} // namespace RazezAraruz

// The stack-trace tables above match this name, and those of Logger, DebugLogHandler and
// StackTraceUtility, as text. Renaming a class here means changing those tables too.
SCRIPTING_CLASS(RazezAraruz::Debug, "RazezAraruz", "Debug", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebug.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE DurezLogWriter
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezLogWriter.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::DurezLogWriter, "RazezAraruz", "DurezLogWriter", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezLogWriter.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ClassLibraryInitializer
#include "Managed/RazezAraruz.CoreModule/CoreModuleClassLibraryInitializer.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::ClassLibraryInitializer, "RazezAraruz", "ClassLibraryInitializer",
                kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleClassLibraryInitializer.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE StackTraceUtility
#include "Managed/RazezAraruz.CoreModule/CoreModuleStackTraceUtility.members.inc"
} // namespace RazezAraruz

// CallerFrames recognises its own frames by this class record, so helpers moved to another class
// would start to appear in extracted traces.
SCRIPTING_CLASS(RazezAraruz::StackTraceUtility, "RazezAraruz", "StackTraceUtility", kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleStackTraceUtility.members.inc"
}
