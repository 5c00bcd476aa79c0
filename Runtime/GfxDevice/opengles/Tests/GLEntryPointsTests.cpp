// The entry-point table: the load order and the aliasing rules over a scripted resolver, the
// extension query and list at level 1 and above, the device-type suffixes, the recording table,
// and the table loaded over the driver in a real context.
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The scripted context: its extensions, as level 1's string and as the indexed list.
std::vector<std::string> g_Extensions;
std::string g_ExtensionString;
// Makes both string queries answer null, as if the context had no text to give.
bool g_NullStrings = false;
// Read only while g_UseCountOverride is true, so SetUp resets that flag alone and a count left by
// an earlier test does no harm.
GLint g_CountOverride = 0;
bool g_UseCountOverride = false;

// Writes a value only for GL_NUM_EXTENSIONS. For another name the caller's variable keeps what it
// held before the call.
void GL_APIENTRY FakeGetIntegerv(GLenum name, GLint* value)
{
    if (name == GL_NUM_EXTENSIONS)
        *value = g_UseCountOverride ? g_CountOverride : GLint(g_Extensions.size());
}
// Serves the single-string form and knows GL_EXTENSIONS alone. The pointer leads into
// g_ExtensionString, so it holds only until that string is next changed.
const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    if (g_NullStrings || name != GL_EXTENSIONS)
        return nullptr;
    return reinterpret_cast<const GLubyte*>(g_ExtensionString.c_str());
}
// An index at or past the end of the list answers null. With an overridden count this is how a
// test produces extension slots without a name.
const GLubyte* GL_APIENTRY FakeGetStringi(GLenum name, GLuint index)
{
    if (g_NullStrings || name != GL_EXTENSIONS || index >= g_Extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(g_Extensions[index].c_str());
}

// Answers a distinct address for every name it "has" and records every look-up in order.
struct ScriptedResolver
{
    // The names the scripted driver "has"; a name outside this set resolves to null, apart from
    // the three query functions Resolve answers itself.
    std::set<std::string> known;
    std::vector<std::string> lookups;
    std::map<std::string, int> addresses;
    // The elements' addresses stand in for function pointers and are compared, never called. Each
    // new name takes one element, so one resolver can serve at most 512 names, and it must stay in
    // place while its addresses are in use.
    int markers[512] = {};

    void* AddressOf(const std::string& name)
    {
        auto it = addresses.find(name);
        // The size is read before the insertion, so the first name gets marker 0, the second
        // marker 1 and so on. A name asked for again keeps its marker, which lets a test work out
        // the expected address before or after the load.
        if (it == addresses.end())
            it = addresses.emplace(name, int(addresses.size())).first;
        return &markers[it->second];
    }

    // Static so that it fits a plain function pointer; the object comes back through user, which
    // SetUp fills with the fixture's resolver.
    static void* Resolve(void* user, const char* name)
    {
        auto* self = static_cast<ScriptedResolver*>(user);
        // Recorded before the answer is known, so failed look-ups appear in the order too.
        self->lookups.emplace_back(name);
        // The three query functions resolve whether or not known lists them, because the extension
        // checks call through them and need working code behind the slot, not a marker.
        if (std::strcmp(name, "glGetIntegerv") == 0)
            return reinterpret_cast<void*>(&FakeGetIntegerv);
        if (std::strcmp(name, "glGetString") == 0)
            return reinterpret_cast<void*>(&FakeGetString);
        if (std::strcmp(name, "glGetStringi") == 0)
            return reinterpret_cast<void*>(&FakeGetStringi);
        return self->known.count(name) != 0 ? self->AddressOf(name) : nullptr;
    }
};

// Holds a command line for the length of a block and stores an empty one at its end, so the
// options of one test do not reach the next.
class CommandLineScope
{
public:
    explicit CommandLineScope(std::vector<const char*> args)
        : m_Args(std::move(args))
    {
        // The program's name takes the first place, as in argv, so {"-no-extensions"} is stored as
        // two arguments with the option at index 1.
        m_Args.insert(m_Args.begin(), "opengles_tests");
        StoreCommandLine(int(m_Args.size()), m_Args.data());
    }
    ~CommandLineScope() { StoreCommandLine(0, nullptr); }

private:
    // A member, so the pointer array handed to StoreCommandLine exists until the destructor has
    // replaced the command line.
    std::vector<const char*> m_Args;
};

// Runs the loader against the scripted context. A test fills resolver.known and the extensions,
// calls Load, then compares Slot, what the table holds, with Address, the marker of the name that
// should have won.
class ScriptedEntryPoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scripted context lives in globals, so whatever the previous test left there is
        // cleared first.
        g_Extensions.clear();
        g_ExtensionString.clear();
        g_NullStrings = false;
        g_UseCountOverride = false;
        // Load replaces api.gl only, so the resolver set here serves each Load of the test.
        api.resolver = &ScriptedResolver::Resolve;
        api.resolverUserData = &resolver;
    }
    // The scripted lists are the test's: nothing of them outlives it.
    void TearDown() override
    {
        // Swapping with an empty temporary gives the memory back, where clear() could keep the
        // vector's allocation past the test.
        std::vector<std::string>().swap(g_Extensions);
        std::string().swap(g_ExtensionString);
    }
    // Keeps both forms in step: {"GL_A", "GL_B"} becomes the indexed list and the string "GL_A
    // GL_B", with no space before the first name. Aliases that depend on an extension need this
    // call before Load.
    void SetExtensions(std::vector<std::string> names)
    {
        g_Extensions = names;
        g_ExtensionString.clear();
        for (const std::string& n : names)
            g_ExtensionString += (g_ExtensionString.empty() ? "" : " ") + n;
    }
    void Load(GLContextLevel level)
    {
        // Each load is judged alone. The look-up record starts empty, and so does the table, since
        // a slot filled by an earlier load would otherwise keep an alias from being taken.
        resolver.lookups.clear();
        api.gl = GLEntryPoints();
        LoadGLEntryPoints(api, level);
    }
    void* Slot(GLEntryPointId id) const { return GetGLEntryPoint(api.gl, id); }
    void* Address(const char* name) { return resolver.AddressOf(name); }

    ScriptedResolver resolver;
    GLEntryPointSet api;
};
}  // namespace

TEST_F(ScriptedEntryPoints, LooksUpTheUnconditionalNamesFirstInListOrder)
{
    Load(kGLContextLevelES30);
    EXPECT_EQ(api.level, kGLContextLevelES30);
    // The expected order is built from the same list header the table uses, so a new entry needs
    // no change here.
    std::vector<std::string> expected;
// Turns each entry into its name as text, while the alias-only slots expand to nothing and are not
// expected among the first look-ups.
#define GL_ENTRY(slot, ret, params) expected.push_back(#slot);
#define GL_ALIAS_SLOT(slot, ret, params)
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT
    // Strictly greater, because alias look-ups must follow the plain ones. Being fatal, it also
    // keeps the iterator range below inside the recorded vector.
    ASSERT_GT(resolver.lookups.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(resolver.lookups.begin(), resolver.lookups.begin() + expected.size()),
              expected);
    EXPECT_EQ(expected.front(), "glActiveTexture");
    EXPECT_EQ(expected.back(), "glColorMaski");
    // Nothing resolved: every other slot stays null, the compressed 3D one among them.
    EXPECT_EQ(api.gl.glClear, nullptr);
    EXPECT_EQ(api.gl.glCompressedTexImage3D, nullptr);
    // Not null although known is empty, since Resolve answers glGetString itself.
    EXPECT_NE(api.gl.glGetString, nullptr);
}

TEST_F(ScriptedEntryPoints, AliasesFillOnlyEmptySlotsAndTheExtMultisampleStorageWins)
{
    // Which names are left out matters as much as which are in: glDeleteVertexArraysOES is
    // missing, and both the core and the EXT multisample storage resolve.
    resolver.known = {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT",
                      "glRenderbufferStorageMultisampleIMG", "glFramebufferTexture2DMultisampleIMG",
                      "glTexImage3D", "glTexImage3DOES", "glTexSubImage3DOES", "glBindVertexArrayOES",
                      "glGenVertexArraysOES", "glDrawBuffersNV", "glDrawBuffersEXT", "glDiscardFramebufferEXT"};
    // GL_EXT_draw_buffers is not listed although glDrawBuffersEXT resolves, so the draw-buffers
    // check below shows that the extension decides and not the address alone.
    SetExtensions({"GL_OES_texture_3D", "GL_OES_vertex_array_object", "GL_NV_draw_buffers",
                   "GL_EXT_discard_framebuffer"});
    Load(kGLContextLevelES20);
    // The core name resolves as well, yet the EXT address must end up in the slot. This differs
    // from glTexImage3D below, where a filled core slot is kept.
    EXPECT_EQ(Slot(GLEntryPointId::glRenderbufferStorageMultisample), Address("glRenderbufferStorageMultisampleEXT"));
    // No core or EXT name for this entry is known here, so the IMG one fills the empty slot.
    EXPECT_EQ(Slot(GLEntryPointId::glFramebufferTexture2DMultisample),
              Address("glFramebufferTexture2DMultisampleIMG"));
    // The core 3D entry stays; the empty sub-image slot takes the OES one.
    EXPECT_EQ(Slot(GLEntryPointId::glTexImage3D), Address("glTexImage3D"));
    EXPECT_EQ(Slot(GLEntryPointId::glTexSubImage3D), Address("glTexSubImage3DOES"));
    EXPECT_EQ(Slot(GLEntryPointId::glBindVertexArray), Address("glBindVertexArrayOES"));
    // The extension is present but the resolver has no glDeleteVertexArraysOES. An extension alone
    // does not fill a slot.
    EXPECT_EQ(Slot(GLEntryPointId::glDeleteVertexArrays), nullptr);
    // GL_EXT_draw_buffers is absent, so the NV name serves.
    EXPECT_EQ(Slot(GLEntryPointId::glDrawBuffers), Address("glDrawBuffersNV"));
    EXPECT_EQ(Slot(GLEntryPointId::glInvalidateFramebuffer), Address("glDiscardFramebufferEXT"));
}

TEST_F(ScriptedEntryPoints, NoExtensionsKeepsOnlyTheUnconditionalAliases)
{
    // Mixes aliases that need an extension with aliases tried regardless, and has both the core
    // and the KHR debug name so that the level has to choose.
    resolver.known = {"glTexImage3DOES",          "glTexSubImage3DOES",        "glRenderbufferStorageMultisampleIMG",
                      "glResolveMultisampleFramebufferAPPLE", "glDebugMessageControlKHR", "glDebugMessageControl",
                      "glPushGroupMarkerEXT",     "glGenQueriesEXT",           "glGetQueryObjectui64vNV",
                      "glTexBufferEXT",           "glTextureView",             "glTextureViewOES",
                      "glBlendBarrierKHR"};
    SetExtensions({"GL_OES_texture_3D", "GL_OES_texture_view", "GL_KHR_blend_equation_advanced"});
    // Must be alive during the load, since the option is what hides the extensions listed above.
    // It covers the second load as well.
    CommandLineScope options({"-no-extensions"});
    Load(kGLContextLevelES31);
    EXPECT_FALSE(HasGLExtension(api, "GL_OES_texture_3D"));
    // glTexImage3DOES resolves and its extension is scripted, yet the slot stays empty because the
    // option makes the extension read as absent. The next two slots follow the same rule.
    EXPECT_EQ(Slot(GLEntryPointId::glTexImage3D), nullptr);
    EXPECT_EQ(Slot(GLEntryPointId::glTextureView), nullptr);
    EXPECT_EQ(Slot(GLEntryPointId::glBlendBarrier), nullptr);
    // From here on the aliases do not ask for an extension, so they are filled even with the
    // option set.
    EXPECT_EQ(Slot(GLEntryPointId::glRenderbufferStorageMultisample), Address("glRenderbufferStorageMultisampleIMG"));
    EXPECT_EQ(Slot(GLEntryPointId::glResolveMultisampleFramebuffer), Address("glResolveMultisampleFramebufferAPPLE"));
    // Both debug names resolve; at an ES level the KHR one is taken, at the desktop level below
    // the core one.
    EXPECT_EQ(Slot(GLEntryPointId::glDebugMessageControl), Address("glDebugMessageControlKHR"));
    EXPECT_EQ(Slot(GLEntryPointId::glPushGroupMarker), Address("glPushGroupMarkerEXT"));
    EXPECT_EQ(Slot(GLEntryPointId::glGenQueries), Address("glGenQueriesEXT"));
    EXPECT_EQ(Slot(GLEntryPointId::glGetQueryObjectui64v), Address("glGetQueryObjectui64vNV"));
    EXPECT_EQ(Slot(GLEntryPointId::glTexBuffer), Address("glTexBufferEXT"));

    // At a desktop level the core debug names and, at 4.3 and later, the core view serve.
    Load(kGLContextLevelCore43);
    EXPECT_EQ(Slot(GLEntryPointId::glDebugMessageControl), Address("glDebugMessageControl"));
    EXPECT_EQ(Slot(GLEntryPointId::glTextureView), Address("glTextureView"));
    // glTexBufferEXT still resolves and filled this slot at ES 3.1, but that alias is not taken at
    // the desktop level.
    EXPECT_EQ(Slot(GLEntryPointId::glTexBuffer), nullptr);
}

TEST_F(ScriptedEntryPoints, LevelRulesForViewsBuffersAndMultiview)
{
    // Both texture-view names resolve, so only the listed extension can decide which of them is
    // used.
    resolver.known = {"glTextureViewOES", "glTextureViewEXT", "glTexBufferEXT", "glFramebufferTextureMultiviewOVR",
                      "glFramebufferTextureMultisampleMultiviewOVR"};
    SetExtensions({"GL_OVR_multiview"});
    Load(kGLContextLevelES30);
    EXPECT_EQ(Slot(GLEntryPointId::glTextureView), nullptr);
    // The name resolves, but ES 3.0 is too low for it. The ES 3.1 AEP load below fills the slot
    // without a buffer extension being listed, so the level is the rule here.
    EXPECT_EQ(Slot(GLEntryPointId::glTexBuffer), nullptr);
    EXPECT_EQ(Slot(GLEntryPointId::glFramebufferTextureMultiview), Address("glFramebufferTextureMultiviewOVR"));
    // The multisampled form has an extension of its own; GL_OVR_multiview by itself does not bring
    // it in.
    EXPECT_EQ(Slot(GLEntryPointId::glFramebufferTextureMultisampleMultiview), nullptr);

    SetExtensions({"GL_EXT_texture_view", "GL_OVR_multiview", "GL_OVR_multiview_multisampled_render_to_texture"});
    Load(kGLContextLevelES31AEP);
    // GL_EXT_texture_view is listed and the OES extension is not, so the EXT address is taken
    // although glTextureViewOES resolves too.
    EXPECT_EQ(Slot(GLEntryPointId::glTextureView), Address("glTextureViewEXT"));
    EXPECT_EQ(Slot(GLEntryPointId::glTexBuffer), Address("glTexBufferEXT"));
    EXPECT_EQ(Slot(GLEntryPointId::glFramebufferTextureMultisampleMultiview),
              Address("glFramebufferTextureMultisampleMultiviewOVR"));

    // Multiview belongs to the ES 3 levels only.
    Load(kGLContextLevelES20);
    // The extensions are still listed and the name still resolves, so the level alone keeps the
    // slot empty.
    EXPECT_EQ(Slot(GLEntryPointId::glFramebufferTextureMultiview), nullptr);
}

TEST_F(ScriptedEntryPoints, LevelOneMatchesWholeEntriesOfTheString)
{
    // At this level the extensions are read as one string, so the cases below change
    // g_ExtensionString directly and leave the indexed list alone.
    Load(kGLContextLevelES20);
    struct Case
    {
        const char* list;
        const char* name;
        bool present;
    };
    // A match counts only between spaces or the string's ends. In "GL_A_long GL_A" the first hit,
    // at 0, is followed by an underscore, so the search must go on to the hit at 10, which ends
    // the string.
    const Case cases[] = {
        {"GL_OES_texture_3D_extra GL_EXT_foo", "GL_OES_texture_3D", false},  // a prefix of a longer name
        {"GL_OES_texture_3D_extra GL_EXT_foo", "GL_EXT_foo", true},          // the last entry
        {"GL_EXT_foo GL_EXT_bar", "GL_EXT_foo", true},                       // the first entry
        {"GL_EXT_foo GL_EXT_bar", "GL_EXT_fo", false},
        {"XGL_EXT_bar", "GL_EXT_bar", false},                                 // the end of a longer name
        {"GL_A_long GL_A", "GL_A", true},                                     // a later whole entry counts
        {"", "GL_EXT_foo", false},
        {"GL_EXT_foo", "", false},
    };
    for (const Case& c : cases)
    {
        g_ExtensionString = c.list;
        EXPECT_EQ(HasGLExtension(api, c.name), c.present) << c.list << " / " << c.name;
    }
    // At level 1 the list is handed back as the driver wrote it, without the leading space the
    // indexed levels add.
    g_ExtensionString = "GL_A GL_B";
    EXPECT_EQ(std::string(GetGLExtensionsString(api).c_str()), "GL_A GL_B");
    // A null answer from the driver reads as no extensions, both for the single query and for the
    // list.
    g_NullStrings = true;
    EXPECT_FALSE(HasGLExtension(api, "GL_A"));
    EXPECT_TRUE(GetGLExtensionsString(api).empty());
}

TEST_F(ScriptedEntryPoints, IndexedLevelsCompareExactNamesAndListWithLeadingSpaces)
{
    // Loaded before the names are set: the checks below still find them, so the queries ask the
    // context at the time of the call and not at load time.
    Load(kGLContextLevelES30);
    // The longer name comes first, so a comparison by prefix would be caught out by "GL_EXT_fo"
    // and could not tell the two names apart.
    SetExtensions({"GL_EXT_foo_bar", "GL_EXT_foo"});
    EXPECT_TRUE(HasGLExtension(api, "GL_EXT_foo"));
    EXPECT_TRUE(HasGLExtension(api, "GL_EXT_foo_bar"));
    EXPECT_FALSE(HasGLExtension(api, "GL_EXT_fo"));
    EXPECT_FALSE(HasGLExtension(api, nullptr));
    // Each indexed name is put after a space, so the list starts with one.
    EXPECT_EQ(std::string(GetGLExtensionsString(api).c_str()), " GL_EXT_foo_bar GL_EXT_foo");

    // A count beyond the list reads null names (skipped); a negative count reads as none.
    g_UseCountOverride = true;
    // Two names exist, so indexes 2 and 3 answer null. Their text is left out but the space before
    // each remains, hence the two spaces at the end.
    g_CountOverride = 4;
    EXPECT_EQ(std::string(GetGLExtensionsString(api).c_str()), " GL_EXT_foo_bar GL_EXT_foo  ");
    // The count has to be treated as signed: taken as unsigned, -7 would become 4294967289 names
    // to walk through.
    g_CountOverride = -7;
    EXPECT_FALSE(HasGLExtension(api, "GL_EXT_foo"));
    EXPECT_TRUE(GetGLExtensionsString(api).empty());

    // Without the query entry points nothing is reported.
    GLEntryPointSet empty;
    // The level picks the kind of query, so the empty table is tried both with the indexed form
    // and with the single string.
    empty.level = kGLContextLevelES30;
    EXPECT_FALSE(HasGLExtension(empty, "GL_EXT_foo"));
    empty.level = kGLContextLevelES20;
    EXPECT_FALSE(HasGLExtension(empty, "GL_EXT_foo"));
}

TEST(GLDeviceTypeSuffix, EveryLevelPlainAndClamped)
{
    const char* const plain[] = {" <OpenGL>",    " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>",
                                 " <OpenGL ES 3.1 AEP>", " <OpenGL 3.2>", " <OpenGL 3.3>", " <OpenGL 4.0>",
                                 " <OpenGL 4.1>", " <OpenGL 4.2>",    " <OpenGL 4.3>",    " <OpenGL 4.4>",
                                 " <OpenGL 4.5>"};
    // The table's index is the numeric level: 0 is the plain desktop text, 1 to 4 are the ES
    // levels and 5 to 12 run from OpenGL 3.2 to 4.5.
    for (int level = 0; level <= 12; ++level)
        EXPECT_STREQ(GetGLDeviceTypeSuffix(level), plain[level]) << level;
    // Just below and just above the range, both of which fall back to the text of level 0.
    EXPECT_STREQ(GetGLDeviceTypeSuffix(-1), " <OpenGL>");
    EXPECT_STREQ(GetGLDeviceTypeSuffix(13), " <OpenGL>");

    // Starts only after the plain checks, since the option changes the text from here to the end
    // of the test.
    CommandLineScope options({"-force-clamped"});
    // Level 0 gets no addition even when clamped; the levels checked after it do.
    EXPECT_STREQ(GetGLDeviceTypeSuffix(0), " <OpenGL>");
    EXPECT_STREQ(GetGLDeviceTypeSuffix(2), " <OpenGL ES 3.0 (no extensions)>");
    EXPECT_STREQ(GetGLDeviceTypeSuffix(4), " <OpenGL ES 3.1 AEP (no extensions)>");
    EXPECT_STREQ(GetGLDeviceTypeSuffix(12), " <OpenGL 4.5 (no extensions)>");
}

TEST(GLEntryPointTable, NamesAndUntypedAccess)
{
    EXPECT_STREQ(GetGLEntryPointName(GLEntryPointId::glActiveTexture), "glActiveTexture");
    EXPECT_STREQ(GetGLEntryPointName(GLEntryPointId::glCompressedTexImage3D), "glCompressedTexImage3D");
    // Count is one past the last slot, so it has no name.
    EXPECT_EQ(GetGLEntryPointName(GLEntryPointId::Count), nullptr);
    GLEntryPoints table;
    int marker = 0;
    // The address of a local serves as a value to recognise and is never called through the slot.
    SetGLEntryPoint(table, GLEntryPointId::glClear, &marker);
    EXPECT_EQ(reinterpret_cast<void*>(table.glClear), &marker);
    EXPECT_EQ(GetGLEntryPoint(table, GLEntryPointId::glClear), &marker);
    EXPECT_EQ(GetGLEntryPoint(table, GLEntryPointId::glFlush), nullptr);
    SetGLEntryPoint(table, GLEntryPointId::Count, &marker);  // ignored
    EXPECT_EQ(GetGLEntryPoint(table, GLEntryPointId::Count), nullptr);
}

TEST(GLCallRecorder, RecordsCallsAndRestoresTheTable)
{
    // Only glGetString is filled. The other slots are null until the recorder puts its own
    // functions in, which is what makes the calls below possible.
    GLEntryPoints table;
    table.glGetString = &FakeGetString;
    {
        // The inner block sets the recorder's lifetime: its end must give the table back, and the
        // checks after the block look at that.
        GLCallRecorder recorder(table, GLCallRecorder::Mode::Record);
        EXPECT_EQ(GLCallRecorder::Active(), &recorder);
        table.glClearColor(0.5f, 0.25f, 1.0f, 1.0f);
        table.glClear(GL_COLOR_BUFFER_BIT);
        table.glViewport(-4, 0, 64, 32);
        // With nothing passed on, a function that returns a number answers 0.
        EXPECT_EQ(table.glCreateProgram(), 0u);
        EXPECT_EQ(table.glGetString(GL_EXTENSIONS), nullptr);  // recording only: nothing passes
        EXPECT_EQ(recorder.Count(), 5u);
        EXPECT_EQ(recorder.Count(GLEntryPointId::glClear), 1u);
        // Calls are joined by line breaks with none at the end. Floats print in short form and
        // enums as decimals: GL_COLOR_BUFFER_BIT is 0x4000, or 16384, and GL_EXTENSIONS is 0x1F03,
        // or 7939.
        EXPECT_EQ(std::string(recorder.Joined().c_str()),
                  "glClearColor(0.5, 0.25, 1, 1)\nglClear(16384)\nglViewport(-4, 0, 64, 32)\nglCreateProgram()\n"
                  "glGetString(7939)");
        recorder.Clear();
        EXPECT_EQ(recorder.Count(), 0u);
        EXPECT_TRUE(recorder.Calls().empty());
    }
    EXPECT_EQ(GLCallRecorder::Active(), nullptr);
    EXPECT_EQ(table.glGetString, &FakeGetString);
    // Slots that were null before the recorder go back to null, so a restored table shows again
    // which functions are absent.
    EXPECT_EQ(table.glClear, nullptr);
}

TEST(GLCallRecorder, PassesThroughAndCountsWithoutText)
{
    GLEntryPoints table;
    table.glGetString = &FakeGetString;
    // This test has no fixture to reset the globals, and an earlier one may have left the strings
    // switched off, so it sets what it needs.
    g_NullStrings = false;
    g_ExtensionString = "GL_X";
    // The last argument turns the text off: calls are still counted, in total and by entry, but
    // Calls() stays empty.
    GLCallRecorder recorder(table, GLCallRecorder::Mode::PassThrough, false);
    EXPECT_STREQ(reinterpret_cast<const char*>(table.glGetString(GL_EXTENSIONS)), "GL_X");
    table.glFlush();  // nothing behind it: recorded, not called
    EXPECT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Count(GLEntryPointId::glGetString), 1u);
    EXPECT_TRUE(recorder.Calls().empty());
}

namespace
{
struct ContextDeleter
{
    void operator()(EAGLContext* c) const { delete c; }
};

// Only the first character is looked at, so "2.0" gives false, while "3.0" or an unset variable
// gives true.
bool DriverAtEs3()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override == nullptr || override[0] != '2';
}
}  // namespace

TEST(GLEntryPointsOnDriver, LoadsTheTableAndReadsTheContextsExtensions)
{
    // The driver's C++ parts allocate through the global operator new and keep caches.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    const bool es3 = DriverAtEs3();
    // The context's version follows the driver's, and the level passed to the loader below has to
    // agree with it.
    std::unique_ptr<EAGLContext, ContextDeleter> context(
        EAGLContext::Create(es3 ? EAGLRenderingAPI::OpenGLES3 : EAGLRenderingAPI::OpenGLES2));
    ASSERT_NE(context, nullptr);
    // GL calls act on the current context, so this comes before the loader, which may already
    // query the driver.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    GLEntryPointSet api;
    LoadGLEntryPoints(api, es3 ? kGLContextLevelES30 : kGLContextLevelES20);
    ASSERT_NE(api.gl.glClear, nullptr);
    ASSERT_NE(api.gl.glGetString, nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // version text begins with "OpenGL ES".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(api.gl.glGetString(GL_VERSION))).rfind("OpenGL ES", 0), 0u);

    const core::string list = GetGLExtensionsString(api);
    ASSERT_FALSE(list.empty());
    // The leading space comes only from the indexed form, so it shows which of the two queries
    // built the list.
    EXPECT_EQ(list.c_str()[0] == ' ', es3);
    EXPECT_NE(std::strstr(list.c_str(), "GL_KHR_debug"), nullptr);
    EXPECT_TRUE(HasGLExtension(api, "GL_KHR_debug"));
    // One letter short of a name the driver has, which shows on a real list too that a prefix is
    // not enough.
    EXPECT_FALSE(HasGLExtension(api, "GL_KHR_debu"));
    EXPECT_NE(api.gl.glDebugMessageControl, nullptr);

    // The recording table passes calls on to the driver.
    GLCallRecorder recorder(api.gl, GLCallRecorder::Mode::PassThrough);
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.gl.glGenRenderbuffers(1, &renderbuffer);
    api.gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // ES 2.0 does not have RGBA8 renderbuffers in its core, so RGBA4 is used there. The clear uses
    // only 0 and 1, which four bits hold exactly: 15 of 15 reads back as 255.
    api.gl.glRenderbufferStorage(GL_RENDERBUFFER, es3 ? GL_RGBA8 : GL_RGBA4, 4, 4);
    api.gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    api.gl.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    api.gl.glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    api.gl.glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    // The pixels show that the clear reached the driver, this count that it was recorded on the
    // way.
    EXPECT_EQ(recorder.Count(GLEntryPointId::glClear), 1u);
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    api.gl.glDeleteFramebuffers(1, &framebuffer);
    api.gl.glDeleteRenderbuffers(1, &renderbuffer);
}
