/*
 * Swaps every entry of a GL function table for a generated wrapper and puts the old entries back
 * when the recorder is destroyed. The wrappers are static functions with no object of their own,
 * so they find the recorder through one file-wide pointer. A call runs from wrapper to Record and
 * then, when passing through, to the saved entry. The table is held by reference and must outlive
 * the recorder.
 */
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"

#include <array>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "Runtime/Logging/LogAssert.h"

namespace
{
GLCallRecorder* g_Active = nullptr;

// Pointers become "ptr" or "null" instead of addresses, so recorded text can be compared between
// runs. Enums and booleans appear as plain decimal numbers.
template <typename T>
void AppendArgument(core::string& out, T value)
{
    char buffer[48];
    if constexpr (std::is_pointer_v<T>)
        std::snprintf(buffer, sizeof(buffer), "%s", value != nullptr ? "ptr" : "null");
    else if constexpr (std::is_floating_point_v<T>)
        std::snprintf(buffer, sizeof(buffer), "%g", double(value));
    else if constexpr (std::is_signed_v<T>)
        std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value));
    else
        std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(value));
    out += buffer;
}

template <typename... A>
core::string FormatArguments(A... args)
{
    core::string out;
    // The comma fold below runs left to right, so arguments 1 and 2.5 give "1, 2.5". With no
    // arguments the flag goes unused.
    [[maybe_unused]] bool first = true;
    ((out += first ? "" : ", ", first = false, AppendArgument(out, args)), ...);
    return out;
}

template <GLEntryPointId Id, typename Fn>
struct Wrapper;

// Takes the slot's pointer type apart so that Call has exactly its signature and calling
// convention.
template <GLEntryPointId Id, typename R, typename... A>
struct Wrapper<Id, R(GL_APIENTRY*)(A...)>
{
    static R GL_APIENTRY Call(A... args)
    {
        GLCallRecorder* recorder = GLCallRecorder::Active();
        // Reached through a copy of the table that outlived the recorder; the call then answers
        // zero.
        if (recorder == nullptr)
        {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        if (recorder->KeepsText())
            recorder->Record(Id, FormatArguments(args...).c_str());
        else
            recorder->Record(Id, nullptr);
        auto previous = reinterpret_cast<R(GL_APIENTRY*)(A...)>(recorder->Previous(Id));
        if (recorder->PassesThrough() && previous != nullptr)
            return previous(args...);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

template <size_t I>
void* WrapperAt()
{
    constexpr GLEntryPointId id = GLEntryPointId(I);
    return reinterpret_cast<void*>(&Wrapper<id, typename GLEntryPointTraits<id>::Type>::Call);
}

// Stores functions that return the wrappers, since the cast to void* is not allowed in a constant
// expression.
template <size_t... I>
constexpr auto MakeWrappers(std::index_sequence<I...>)
{
    return std::array<void* (*)(), sizeof...(I)>{&WrapperAt<I>...};
}
}  // namespace

GLCallRecorder::GLCallRecorder(GLEntryPoints& table, Mode mode, bool keepText)
    : m_Table(table), m_Mode(mode), m_KeepText(keepText)
{
    AssertMsg(g_Active == nullptr, "one GL call recorder at a time");
    // Must come before the loop: a copy taken later would hold the wrappers, and passing through
    // would call itself without end.
    m_Previous.gl = table;
    static const auto wrappers = MakeWrappers(std::make_index_sequence<kGLEntryPointCount>());
    for (size_t i = 0; i < kGLEntryPointCount; ++i)
        SetGLEntryPoint(table, GLEntryPointId(i), wrappers[i]());
    g_Active = this;
}

GLCallRecorder::~GLCallRecorder()
{
    m_Table = m_Previous.gl;
    if (g_Active == this)
        g_Active = nullptr;
}

GLCallRecorder* GLCallRecorder::Active()
{
    return g_Active;
}

void GLCallRecorder::Record(GLEntryPointId id, const char* arguments)
{
    ++m_Total;
    ++m_PerSlot[size_t(id)];
    // Without text only the counters move, and Calls() stays empty.
    if (!m_KeepText)
        return;
    GLRecordedCall call{id, core::string(GetGLEntryPointName(id))};
    call.text += "(";
    call.text += arguments != nullptr ? arguments : "";
    call.text += ")";
    m_Calls.push_back(std::move(call));
}

core::string GLCallRecorder::Joined() const
{
    core::string out;
    for (size_t i = 0; i < m_Calls.size(); ++i)
    {
        if (i != 0)
            out += "\n";
        out += m_Calls[i].text;
    }
    return out;
}

void GLCallRecorder::Clear()
{
    m_Total = 0;
    for (size_t& count : m_PerSlot)
        count = 0;
    m_Calls.clear();
}
