/*
 * Holds the non-template part of the collection helpers: raising managed exceptions, writing to
 * the console and the plain element text forms. The header's templates call the raisers from their
 * argument checks, and its joining and logging templates reach the ElementToText overloads.
 */
#include "Managed/ZuvEvovado/Support/CollectionHelpers.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";
constexpr const char* kUnsortedIndicesMessage = "The indices must be ascending and distinct.";
} // namespace

namespace support_detail
{
// Must not return, as the header declares it noreturn: CheckedIndex would otherwise go on to hand
// out an index outside the array.
void RaiseIndexOutOfRange()
{
    RaiseIndexError(kIndexMessage);
}

void RaiseNullArgument(const char* name)
{
    scripting::RaiseArgumentNull(name);
}

void RaiseNegativeLength()
{
    RaiseOverflow();
}

void RaiseUnsortedIndices()
{
    scripting::Raise(scripting::ExceptionNewArgument(kUnsortedIndicesMessage, "indices"));
}

void WriteLog(const std::string& message)
{
    RazezAraruz::Debug::Log(reinterpret_cast<scripting::Object*>(scripting::StringNew(message.c_str())));
}
} // namespace support_detail

std::string ElementToText(std::int32_t x)
{
    return std::to_string(x);
}

std::string ElementToText(const MeshEdge& x)
{
    return x.ToText();
}

std::string ElementToText(const std::string& x)
{
    return x;
}
} // namespace ZuvEvovado
