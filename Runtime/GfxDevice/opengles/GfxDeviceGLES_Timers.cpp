// GPU timer queries of the OpenGL ES device: elapsed-time queries of the context, one measurement
// at a time, their results read back without waiting.
#include <cstdint>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

// Guards the other methods against foreign handles. The sign test comes before the cast because a
// negative number would turn into a large unsigned name; zero is what BeginTimerQuery returns on
// failure, so it is refused too.
bool GfxDeviceGLES::KnownTimerQuery(TimerQuery query, const char* what) const
{
    if (query > 0 && m_TimerQueries.count(GLuint(query)) != 0)
        return true;
    ErrorStringMsg("OPENGL: %s timer query %d, which is not one of this device's", what, int(query));
    return false;
}

TimerQuery GfxDeviceGLES::BeginTimerQuery()
{
    if (!GetGraphicsCaps().hasTimerQuery)
    {
        ErrorString("OPENGL: this context has no timer queries");
        return 0;
    }
    // GL permits one active query per target, so a second glBeginQuery on GL_TIME_ELAPSED_EXT
    // would be an error.
    if (m_RunningTimerQuery != 0)
    {
        ErrorStringMsg("OPENGL: timer query %u is still measuring; end it before beginning another",
                       m_RunningTimerQuery);
        return 0;
    }
    const GLEntryPoints& gl = m_Api.GL();
    GLuint name = 0;
    gl.glGenQueries(1, &name);
    // A name outside TimerQuery's range cannot be handed out.
    if (name == 0 || name > GLuint(INT32_MAX))
    {
        ErrorString("OPENGL: the context gave no usable timer query name");
        if (name != 0)
            gl.glDeleteQueries(1, &name);
        return 0;
    }
    gl.glBeginQuery(GL_TIME_ELAPSED_EXT, name);
    m_TimerQueries.insert(name);
    m_RunningTimerQuery = name;
    return TimerQuery(name);
}

void GfxDeviceGLES::EndTimerQuery()
{
    if (m_RunningTimerQuery == 0)
    {
        ErrorString("OPENGL: no timer query is measuring");
        return;
    }
    m_Api.GL().glEndQuery(GL_TIME_ELAPSED_EXT);
    // The name stays in m_TimerQueries, since its result is read after the measurement has ended.
    m_RunningTimerQuery = 0;
}

bool GfxDeviceGLES::IsTimerQueryReady(TimerQuery query)
{
    if (!KnownTimerQuery(query, "readiness asked of"))
        return false;
    // GL reports an error when the result of an active query is asked for, so a running query
    // simply counts as not ready.
    if (GLuint(query) == m_RunningTimerQuery)
        return false;
    GLuint64 available = 0;
    m_Api.GL().glGetQueryObjectui64v(GLuint(query), GL_QUERY_RESULT_AVAILABLE_EXT, &available);
    return available != 0;
}

bool GfxDeviceGLES::GetTimerQueryResult(TimerQuery query, uint64_t* nanoseconds)
{
    if (nanoseconds == nullptr)
    {
        ErrorString("OPENGL: a timer query result needs somewhere to go");
        return false;
    }
    // Covers unknown and running queries as well, and keeps the GL_QUERY_RESULT_EXT read below
    // from blocking until the GPU has finished.
    if (!IsTimerQueryReady(query))
        return false;
    const GLEntryPoints& gl = m_Api.GL();
    GLuint64 elapsed = 0;
    gl.glGetQueryObjectui64v(GLuint(query), GL_QUERY_RESULT_EXT, &elapsed);
    // Reading the flag clears it; a disturbed measurement is not reported as a time.
    GLint disjoint = 0;
    if (m_Api.Caps().hasDisjointTimerQuery)
        gl.glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint);
    // On this and the other false returns the caller's value is left untouched.
    if (disjoint != 0)
        return false;
    *nanoseconds = elapsed;
    return true;
}

void GfxDeviceGLES::DeleteTimerQuery(TimerQuery query)
{
    if (!KnownTimerQuery(query, "deletion asked of"))
        return;
    GLuint name = GLuint(query);
    // Ending it first resets m_RunningTimerQuery; otherwise the next BeginTimerQuery would be
    // refused on account of a deleted name.
    if (name == m_RunningTimerQuery)
        EndTimerQuery();
    m_Api.GL().glDeleteQueries(1, &name);
    m_TimerQueries.erase(name);
}

void GfxDeviceGLES::ReleaseTimerQueries(bool contextGone)
{
    // The query names died with a lost context, so in that case just the bookkeeping is reset.
    if (!contextGone)
    {
        if (m_RunningTimerQuery != 0)
            EndTimerQuery();
        for (GLuint name : m_TimerQueries)
            m_Api.GL().glDeleteQueries(1, &name);
    }
    m_TimerQueries.clear();
    m_RunningTimerQuery = 0;
}
