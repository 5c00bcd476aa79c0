/*
 * Turns a JSON shader description into a parsed shader form and the program entries of each
 * platform. ParseShaderDescription hands the document to a Reader, which descends through
 * properties, sub-shaders, passes and variants and fills the caller's asset as it goes. Each
 * variant loads its program files, and AddStage records them per stage under a running blob index;
 * FinishPrograms lays the gathered entries out once that index is final. A reading method returns
 * false at the first fault with the error text set, and its callers pass that up. GLSL texts are
 * queued while reading and checked together afterwards.
 */
#include "Tools/ShaderWriter/ShaderDescription.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <limits>
#include <map>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tools/ShaderWriter/DescriptionChecks.h"
#include "Tools/ShaderWriter/GlslProgramCheck.h"
#include "Tools/ShaderWriter/ShaderBlobEntry.h"

namespace
{
using Value = rapidjson::Value;
using SerializedShaderTypes::BufferBinding;

// Ties a description key to the platform number and the program types stored for its two stages.
// The GLES rows use one type for both stages, while Metal has one for each.
struct Platform
{
    const char* key;
    uint32_t platform;
    int32_t vertexType;
    int32_t fragmentType;
};
// The order of the rows matters: VariantWith hands out blob indexes in this order and
// FinishPrograms lists the platforms in it, so moving a row changes the stored output.
constexpr Platform kPlatforms[] = {
    {"gles20", kShaderCompPlatformGLES20, kGpuProgramTypeGLES2, kGpuProgramTypeGLES2},
    {"gles30", kShaderCompPlatformGLES3Plus, kGpuProgramTypeGLES3, kGpuProgramTypeGLES3},
    {"metal", kShaderCompPlatformMetal, kGpuProgramTypeMetalVertex, kGpuProgramTypeMetalFragment},
};

constexpr uint32_t kMetalHeaderMagic = 0xF00DCAFEu;
// Covers the nine 4-byte words that MetalCode writes, 9 * 4 = 36; the two have to change together.
constexpr uint32_t kMetalHeaderSize = 36;

} // namespace

// Puts one #define line per keyword after every #version line, since GLSL wants #version ahead of
// other directives and a text may hold several. With keyword A, "#version 300 es\nX" becomes
// "#version 300 es\n#define A 1\nX".
std::string InsertGlslKeywordDefines(const std::string& text, const std::vector<std::string>& keywords)
{
    std::string lines;
    for (const std::string& keyword : keywords)
        lines += "#define " + keyword + " 1\n";
    // Without keywords the text comes back unchanged.
    if (lines.empty())
        return text;
    std::string out;
    size_t from = 0;
    bool versioned = false;
    for (size_t at = text.find("#version"); at != std::string::npos; at = text.find("#version", at + 1))
    {
        // Counts only at the very start of a line, so a mention inside a comment or after an
        // indent is passed over.
        if (at != 0 && text[at - 1] != '\n')
            continue;
        const size_t end = text.find('\n', at);
        // The copy runs to just past the line's newline. If the #version line ends the text
        // without one, a newline is added so that the first #define gets a line of its own.
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        out.append(text, from, next - from);
        if (end == std::string::npos)
            out += '\n';
        out += lines;
        // Marks the start of the text not copied yet, so each stretch is copied once even with
        // several #version lines.
        from = next;
        versioned = true;
    }
    // With no #version line to stay behind, the defines can go first.
    if (!versioned)
        return lines + text;
    // Copies what follows the last #version line; this is empty when that line ended the text.
    out.append(text, from, std::string::npos);
    return out;
}

namespace
{
// Reads one description. It collects the error, the queued GLSL texts and the blob entries over
// its lifetime, so it serves a single call of Shader followed by a single call of CheckPrograms.
class Reader
{
public:
    // The loader and the asset are kept by reference and must outlive the reader.
    Reader(const ShaderFileLoader& load, bool checkGlsl, DescribedShaderAsset& out)
        : m_Load(load), m_CheckGlsl(checkGlsl), m_Out(out)
    {
    }

    bool Fail(const std::string& where, const std::string& what) { return DescriptionFail(m_Error, where, what); }
    const std::string& Error() const { return m_Error; }

    // The GLSL programs met so far, checked together (the validator compiles many stages a run).
    // Each was met before whatever failed the reading, so the first of them that fails is the
    // description's first fault: its error replaces the reading's.
    bool CheckPrograms()
    {
        if (m_ToCheck.empty())
            return true;
        std::vector<GlslProgramToCheck> programs;
        programs.reserve(m_ToCheck.size());
        // The program text is moved out to avoid a copy, while where and file stay behind for the
        // error message. The queue cannot be checked a second time after this.
        for (ProgramToCheck& p : m_ToCheck)
            programs.push_back(std::move(p.program));
        std::string checkError;
        const int failed = CheckGlslProgramTexts(programs, checkError);
        // A negative result means that no program failed; otherwise it is an index into programs,
        // which has the same order as m_ToCheck.
        if (failed < 0)
            return true;
        const ProgramToCheck& p = m_ToCheck[size_t(failed)];
        m_Error = p.where + ": " + p.file + ": " + checkError;
        return false;
    }

    bool Keys(const Value& object, const std::string& where, std::initializer_list<const char*> allowed)
    {
        return DescriptionKeys(m_Error, object, where, allowed);
    }
    bool String(const Value& object, const char* key, const std::string& where, core::string& out)
    {
        // A missing key counts as success and leaves out untouched. Callers rely on this by
        // setting the default before the call; Int and Bool work the same way.
        if (!object.HasMember(key))
            return true;
        const Value& v = object[key];
        if (!v.IsString())
            return Fail(where + "." + key, "must be a string");
        // The length is passed along, so a text with an embedded null character is not cut short.
        out = core::string(v.GetString(), v.GetStringLength());
        return true;
    }
    bool Int(const Value& object, const char* key, const std::string& where, int32_t& out)
    {
        if (!object.HasMember(key))
            return true;
        const Value& v = object[key];
        // A number written with a fraction, such as 1.0, is refused here, as is one outside the
        // 32-bit signed range.
        if (!v.IsInt())
            return Fail(where + "." + key, "must be a whole number");
        out = v.GetInt();
        return true;
    }
    bool Bool(const Value& object, const char* key, const std::string& where, bool& out)
    {
        if (!object.HasMember(key))
            return true;
        const Value& v = object[key];
        if (!v.IsBool())
            return Fail(where + "." + key, "must be true or false");
        out = v.GetBool();
        return true;
    }
    bool Array(const Value& object, const char* key, const std::string& where, const Value*& out)
    {
        // Reset first because Parameters reuses one pointer for three keys. Otherwise a missing
        // "matrices" would leave the list of vectors in place and read it again.
        out = nullptr;
        if (!object.HasMember(key))
            return true;
        const Value& v = object[key];
        if (!v.IsArray())
            return Fail(where + "." + key, "must be an array");
        // The limit holds for each array by itself, not for the description as a whole.
        if (v.Size() > kShaderDescriptionMaxItems)
            return Fail(where + "." + key, "has too many entries");
        // Points into the parsed document and is valid only as long as that lives. An absent key
        // leaves null, which the callers' loops test for before asking for the size.
        out = &v;
        return true;
    }
    bool Tags(const Value& object, const std::string& where, SerializedTagMap& tags)
    {
        if (!object.HasMember("tags"))
            return true;
        const Value& v = object["tags"];
        if (!v.IsObject())
            return Fail(where + ".tags", "must be an object of texts");
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
        {
            if (!it->value.IsString())
                return Fail(where + ".tags." + it->name.GetString(), "must be a string");
            tags.tags.emplace(core::string(it->name.GetString()), core::string(it->value.GetString()));
        }
        return true;
    }

    // Reads the root object. Properties and sub-shaders are optional here, but a name is not.
    bool Shader(const Value& root)
    {
        if (!Keys(root, "shader", {"name", "fallback", "customEditor", "disableNoSubshadersMessage", "properties",
                                   "subShaders"}))
            return false;
        SerializedShader& parsed = m_Out.parsed;
        // Tested directly because String would accept a missing name.
        if (!root.HasMember("name") || !root["name"].IsString() || root["name"].GetStringLength() == 0)
            return Fail("shader.name", "a non-empty string is required");
        if (!String(root, "name", "shader", parsed.m_Name) || !String(root, "fallback", "shader", parsed.m_FallbackName) ||
            !String(root, "customEditor", "shader", parsed.m_CustomEditorName) ||
            !Bool(root, "disableNoSubshadersMessage", "shader", parsed.m_DisableNoSubshadersMessage))
            return false;
        const Value* properties = nullptr;
        if (!Array(root, "properties", "shader", properties))
            return false;
        for (rapidjson::SizeType i = 0; properties != nullptr && i < properties->Size(); ++i)
            if (!Property((*properties)[i], "shader.properties[" + std::to_string(i) + "]"))
                return false;
        const Value* subShaders = nullptr;
        if (!Array(root, "subShaders", "shader", subShaders))
            return false;
        for (rapidjson::SizeType i = 0; subShaders != nullptr && i < subShaders->Size(); ++i)
            if (!SubShader((*subShaders)[i], "shader.subShaders[" + std::to_string(i) + "]"))
                return false;
        // Has to come after the last sub-shader, since the number of entries in each platform's
        // list is the final blob index count.
        FinishPrograms();
        return true;
    }

    bool Property(const Value& object, const std::string& where)
    {
        if (!Keys(object, where, {"name", "description", "type", "value", "range", "texture", "dimension", "flags",
                                  "attributes"}))
            return false;
        SerializedProperty property;
        // A missing name stays empty, so absent, empty and non-string names all end in the same
        // error.
        if (!String(object, "name", where, property.m_Name) || property.m_Name.empty())
            return Fail(where + ".name", "a non-empty string is required");
        if (!String(object, "description", where, property.m_Description))
            return false;
        static const char* const kTypes[] = {"color", "vector", "float", "range", "texture"};
        core::string type;
        if (!String(object, "type", where, type))
            return false;
        // The position in kTypes is the stored type: "color" gives 0 and "texture" gives 4. A
        // missing or unknown type leaves -1, which is refused below.
        property.m_Type = -1;
        for (int32_t t = 0; t < 5; ++t)
            if (type == kTypes[t])
                property.m_Type = t;
        if (property.m_Type < 0)
            return Fail(where + ".type", "must be color, vector, float, range or texture");
        if (object.HasMember("value"))
        {
            const Value& v = object["value"];
            // A single number sets just the first component. An array sets as many as it has, up
            // to four, and the rest keep their initial values.
            if (v.IsNumber())
                property.m_DefValue[0] = float(v.GetDouble());
            else if (v.IsArray() && v.Size() <= 4)
            {
                for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
                {
                    if (!v[i].IsNumber())
                        return Fail(where + ".value", "must hold numbers");
                    property.m_DefValue[i] = float(v[i].GetDouble());
                }
            }
            else
                return Fail(where + ".value", "must be a number or up to four numbers");
        }
        if (object.HasMember("range"))
        {
            const Value& v = object["range"];
            if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber())
                return Fail(where + ".range", "must be [min, max]");
            // The limits share the array with the default value, in slots 1 and 2, and are written
            // after it. A value of 0.5 with range [0, 2] gives 0.5, 0, 2 in the first three slots.
            property.m_DefValue[1] = float(v[0].GetDouble());
            property.m_DefValue[2] = float(v[1].GetDouble());
        }
        int32_t flags = 0;
        if (!String(object, "texture", where, property.m_DefTexture.m_DefaultName) ||
            !Int(object, "dimension", where, property.m_DefTexture.m_TexDim) || !Int(object, "flags", where, flags))
            return false;
        // Read as a signed number and stored with the same bits, so -1 sets all 32 flags.
        property.m_Flags = uint32_t(flags);
        const Value* attributes = nullptr;
        if (!Array(object, "attributes", where, attributes))
            return false;
        for (rapidjson::SizeType i = 0; attributes != nullptr && i < attributes->Size(); ++i)
        {
            if (!(*attributes)[i].IsString())
                return Fail(where + ".attributes", "must hold strings");
            property.m_Attributes.push_back(core::string((*attributes)[i].GetString()));
        }
        // Added only once every field has been read, so a faulty property does not reach the list.
        m_Out.parsed.m_PropInfo.m_Props.push_back(property);
        return true;
    }

    bool SubShader(const Value& object, const std::string& where)
    {
        if (!Keys(object, where, {"lod", "tags", "passes"}))
            return false;
        SerializedSubShader subShader;
        if (!Int(object, "lod", where, subShader.m_LOD) || !Tags(object, where, subShader.m_Tags))
            return false;
        const Value* passes = nullptr;
        if (!Array(object, "passes", where, passes))
            return false;
        // Added before its passes are read, and each finished pass then goes into the last
        // element. A faulty pass leaves a partly filled sub-shader behind, which
        // ParseShaderDescription discards with the whole asset.
        m_Out.parsed.m_SubShaders.push_back(subShader);
        for (rapidjson::SizeType i = 0; passes != nullptr && i < passes->Size(); ++i)
        {
            SerializedPass pass;
            if (!Pass((*passes)[i], where + ".passes[" + std::to_string(i) + "]", pass))
                return false;
            m_Out.parsed.m_SubShaders.back().m_Passes.push_back(pass);
        }
        return true;
    }

    // A state value is either a fixed number or the name of a property. A number sets val and a
    // string sets name, each leaving the other as it was; an absent key changes neither, so values
    // set beforehand act as defaults.
    bool StateValue(const Value& state, const char* key, const std::string& where, SerializedShaderFloatValue& value)
    {
        if (!state.HasMember(key))
            return true;
        const Value& v = state[key];
        if (v.IsNumber())
            value.val = float(v.GetDouble());
        else if (v.IsString())
            FastPropertyNameInit(&value.name, v.GetString());
        else
            return Fail(where + "." + key, "must be a number or a property name");
        return true;
    }

    bool State(const Value& object, const std::string& where, SerializedShaderState& state)
    {
        if (!Keys(object, where,
                  {"zTest",           "zWrite",           "zClip",        "culling",     "offsetFactor",
                   "offsetUnits",     "alphaToMask",      "srcBlend",     "destBlend",   "srcBlendAlpha",
                   "destBlendAlpha",  "blendOp",          "blendOpAlpha", "colMask",     "stencilRef",
                   "stencilReadMask", "stencilWriteMask", "stencilComp",  "stencilPass", "stencilFail",
                   "stencilZFail",    "fogMode",          "lighting",     "lod"}))
            return false;
        // A pass that names any stencil value tests and writes the stencil on both faces; the
        // values it leaves out are the pass-through ones (always, keep, full masks).
        for (const char* key : {"stencilRef", "stencilReadMask", "stencilWriteMask", "stencilComp",
                                "stencilPass", "stencilFail", "stencilZFail"})
        {
            // One stencil key is enough to set the defaults, hence the break after the first hit.
            // They must be in place before the reads below, which overwrite what the description
            // names: with only "stencilRef": 1, the reference is 1, the comparison 8 and both
            // masks 255.
            if (!object.HasMember(key))
                continue;
            state.stencilOp.comp.val = 8.0f;
            state.stencilReadMask.val = 255.0f;
            state.stencilWriteMask.val = 255.0f;
            break;
        }
        if (!StateValue(object, "stencilRef", where, state.stencilRef) ||
            !StateValue(object, "stencilReadMask", where, state.stencilReadMask) ||
            !StateValue(object, "stencilWriteMask", where, state.stencilWriteMask) ||
            !StateValue(object, "stencilComp", where, state.stencilOp.comp) ||
            !StateValue(object, "stencilPass", where, state.stencilOp.pass) ||
            !StateValue(object, "stencilFail", where, state.stencilOp.fail) ||
            !StateValue(object, "stencilZFail", where, state.stencilOp.zFail))
            return false;
        // The description covers the first render target's blending; the other elements of rtBlend
        // are not touched here.
        SerializedShaderRTBlendState& blend = state.rtBlend[0];
        if (!StateValue(object, "srcBlend", where, blend.srcBlend) ||
            !StateValue(object, "destBlend", where, blend.destBlend) ||
            !StateValue(object, "blendOp", where, blend.blendOp))
            return false;
        // Alpha blends as colour unless the description says otherwise.
        blend.srcBlendAlpha = blend.srcBlend;
        // These copies have to sit between the colour reads and the alpha reads. Earlier they
        // would copy unset values, and later they would overwrite the alpha the description gives.
        // They carry property names along with numbers.
        blend.destBlendAlpha = blend.destBlend;
        blend.blendOpAlpha = blend.blendOp;
        // The chain stops at the first bad value, so the error names that one.
        return StateValue(object, "zTest", where, state.zTest) && StateValue(object, "zWrite", where, state.zWrite) &&
               StateValue(object, "zClip", where, state.zClip) && StateValue(object, "culling", where, state.culling) &&
               StateValue(object, "offsetFactor", where, state.offsetFactor) &&
               StateValue(object, "offsetUnits", where, state.offsetUnits) &&
               StateValue(object, "alphaToMask", where, state.alphaToMask) &&
               StateValue(object, "srcBlendAlpha", where, blend.srcBlendAlpha) &&
               StateValue(object, "destBlendAlpha", where, blend.destBlendAlpha) &&
               StateValue(object, "blendOpAlpha", where, blend.blendOpAlpha) &&
               StateValue(object, "colMask", where, blend.colMask) && Int(object, "fogMode", where, state.fogMode) &&
               Bool(object, "lighting", where, state.lighting) && Int(object, "lod", where, state.m_LOD);
    }

    // Fills pass from one object. Which of "use", "grab" or neither is present decides the kind of
    // pass, and "use" is looked at first.
    bool Pass(const Value& object, const std::string& where, SerializedPass& pass)
    {
        if (!Keys(object, where, {"name", "tags", "state", "variants", "use", "grab"}))
            return false;
        if (!String(object, "name", where, pass.m_Name) || !Tags(object, where, pass.m_Tags))
            return false;
        // The state carries its own copy of the pass name, so this must follow the reading of the
        // name.
        pass.m_State.m_Name = pass.m_Name;
        if (object.HasMember("use"))
        {
            // Such a pass is complete with the name it refers to; its state and variants are not
            // read.
            pass.m_Type = 1;
            return String(object, "use", where, pass.m_UseName);
        }
        if (object.HasMember("grab"))
        {
            // Likewise complete with its texture name, and without programs.
            pass.m_Type = 2;
            return String(object, "grab", where, pass.m_TextureName);
        }
        if (object.HasMember("state") && !State(object["state"], where + ".state", pass.m_State))
            return false;
        const Value* variants = nullptr;
        if (!Array(object, "variants", where, variants))
            return false;
        for (rapidjson::SizeType i = 0; variants != nullptr && i < variants->Size(); ++i)
            if (!Variant((*variants)[i], where + ".variants[" + std::to_string(i) + "]", pass))
                return false;
        return true;
    }

    // Adds the loose values and textures of a variant to program. They are shared by all its
    // platforms; for Metal, VariantWith moves the vectors and matrices into a constant buffer
    // later.
    bool Parameters(const Value& object, const std::string& where, SerializedSubProgram& program)
    {
        const Value* list = nullptr;
        if (!Array(object, "vectors", where, list))
            return false;
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const Value& p = (*list)[i];
            const std::string at = where + ".vectors[" + std::to_string(i) + "]";
            core::string name;
            // The defaults describe a four-component vector that is not an array: an array size of
            // 0 means a single value, which counts when the Metal buffer is measured.
            int32_t index = 0, dimension = 4, arraySize = 0, type = 0;
            if (!Keys(p, at, {"name", "index", "dimension", "arraySize", "type"}) || !String(p, "name", at, name) ||
                !Int(p, "index", at, index) || !Int(p, "dimension", at, dimension) ||
                !Int(p, "arraySize", at, arraySize) || !Int(p, "type", at, type))
                return false;
            program.AddVectorParam(name, index, arraySize, type, dimension);
        }
        if (!Array(object, "matrices", where, list))
            return false;
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const Value& p = (*list)[i];
            const std::string at = where + ".matrices[" + std::to_string(i) + "]";
            core::string name;
            // Four rows unless the description says otherwise.
            int32_t index = 0, rows = 4, arraySize = 0, type = 0;
            if (!Keys(p, at, {"name", "index", "rows", "arraySize", "type"}) || !String(p, "name", at, name) ||
                !Int(p, "index", at, index) || !Int(p, "rows", at, rows) || !Int(p, "arraySize", at, arraySize) ||
                !Int(p, "type", at, type))
                return false;
            program.AddMatrixParam(name, index, arraySize, type, rows);
        }
        if (!Array(object, "textures", where, list))
            return false;
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const Value& p = (*list)[i];
            const std::string at = where + ".textures[" + std::to_string(i) + "]";
            core::string name;
            int32_t index = 0, dimension = 2, sampler = 0;
            bool multisampled = false;
            if (!Keys(p, at, {"name", "index", "dimension", "sampler", "multisampled"}) ||
                !String(p, "name", at, name) || !Int(p, "index", at, index) || !Int(p, "dimension", at, dimension) ||
                !Int(p, "sampler", at, sampler) || !Bool(p, "multisampled", at, multisampled))
                return false;
            // Argument order differs from the order of the keys: the sampler and the multisample
            // flag come before the dimension.
            program.AddTextureParam(name, index, sampler, multisampled, dimension);
        }
        return true;
    }

    // "keywordSets": [["", "A"], ["B", "C"]]: one variant per choice of one entry from each list
    // ("" chooses none), in order with the last list changing fastest, each with the chosen keywords
    // after its "keywords" and compiled with their #define lines.
    bool Variant(const Value& object, const std::string& where, SerializedPass& pass)
    {
        if (!Keys(object, where,
                  {"keywords", "keywordSets", "channels", "vectors", "matrices", "textures", "tier", "gles20",
                   "gles30", "metal", "metalVertexEntry", "metalFragmentEntry", "metalBuffers", "defineKeywords"}))
            return false;
        const Value* sets = nullptr;
        if (!Array(object, "keywordSets", where, sets))
            return false;
        // Without the key there is one variant, and the null tells VariantWith that
        // "defineKeywords" decides about the #define lines.
        if (sets == nullptr)
            return VariantWith(object, where, pass, nullptr);
        std::vector<std::vector<std::string>> lists;
        // Starts at 1, so an empty "keywordSets" array still gives one variant, with no chosen
        // keywords.
        size_t combinations = 1;
        for (rapidjson::SizeType i = 0; i < sets->Size(); ++i)
        {
            const std::string at = where + ".keywordSets[" + std::to_string(i) + "]";
            const Value& list = (*sets)[i];
            if (!list.IsArray() || list.Empty())
                return Fail(at, "must be a list of one or more keywords (\"\" for none)");
            std::vector<std::string> names;
            for (rapidjson::SizeType k = 0; k < list.Size(); ++k)
            {
                if (!list[k].IsString())
                    return Fail(at, "must hold strings");
                names.emplace_back(list[k].GetString(), list[k].GetStringLength());
            }
            combinations *= names.size();
            // Tested after each list, so the product is stopped as soon as it passes the limit
            // instead of growing with every further list.
            if (combinations > kShaderDescriptionMaxItems)
                return Fail(where + ".keywordSets",
                            "gives more than " + std::to_string(kShaderDescriptionMaxItems) + " variants");
            lists.push_back(std::move(names));
        }
        for (size_t combination = 0; combination < combinations; ++combination)
        {
            std::vector<std::string> chosen;
            // Treats the combination number as digits, one per list, with the last list as the
            // lowest digit. For [["", "A"], ["B", "C"]], number 2 gives 2 % 2 = 0, so B, then 2 /
            // 2 = 1, so A. The four numbers yield B, C, A B and A C.
            size_t rest = combination;
            // Counts down to list 0 with an unsigned index: the test happens before the decrement
            // takes effect in the body.
            for (size_t list = lists.size(); list-- > 0;)
            {
                const std::string& name = lists[list][rest % lists[list].size()];
                rest /= lists[list].size();
                // The lists are walked backwards, so each name goes in at the front to restore
                // their order.
                if (!name.empty())
                    chosen.insert(chosen.begin(), name);
            }
            // Names the combination in error messages, as in keywordSets(A B), since all
            // combinations share one place in the description.
            std::string label;
            for (const std::string& name : chosen)
                label += (label.empty() ? "" : " ") + name;
            // The address is passed even when nothing was chosen, and it is the pointer, not the
            // contents, that turns the #define lines on.
            if (!VariantWith(object, where + ".keywordSets(" + label + ")", pass, &chosen))
                return false;
        }
        return true;
    }

    // One variant; `chosen` (from keywordSets) adds keywords after "keywords", with their #defines.
    bool VariantWith(const Value& object, const std::string& where, SerializedPass& pass,
                     const std::vector<std::string>* chosen)
    {
        // Holds what the platforms have in common; each platform and each stage below works on its
        // own copy.
        SerializedSubProgram program;
        const Value* keywords = nullptr;
        if (!Array(object, "keywords", where, keywords))
            return false;
        std::vector<std::string> names;
        for (rapidjson::SizeType i = 0; keywords != nullptr && i < keywords->Size(); ++i)
        {
            if (!(*keywords)[i].IsString())
                return Fail(where + ".keywords", "must hold strings");
            names.emplace_back((*keywords)[i].GetString(), (*keywords)[i].GetStringLength());
        }
        if (chosen != nullptr)
            names.insert(names.end(), chosen->begin(), chosen->end());
        for (const std::string& name : names)
        {
            // The name is looked up or registered on the spot, so a description may use keywords
            // nobody has declared yet.
            ShaderKeywordSetEnable(program.m_KeywordSet, ShaderKeywordGetOrCreate(name.c_str()));
            // A pass with an instancing variant says so: renderers that draw instanced look for it.
            if (name == kInstancingKeywordName)
                pass.m_HasInstancingVariant = true;
            else if (name == kProceduralInstancingKeywordName)
                pass.m_HasProceduralInstancingVariant = true;
        }
        bool defineKeywords = false;
        if (!Bool(object, "defineKeywords", where, defineKeywords))
            return false;
        // A combination's keywords are always defined: that is how one text serves them all.
        if (chosen != nullptr)
            defineKeywords = true;
        const Value* channels = nullptr;
        if (!Array(object, "channels", where, channels))
            return false;
        for (rapidjson::SizeType i = 0; channels != nullptr && i < channels->Size(); ++i)
        {
            const Value& c = (*channels)[i];
            // The order of the tests matters: the array and its size before the elements, and the
            // integer type before each value is fetched. A target of -1 is accepted, and AddStage
            // leaves it as it is.
            if (!c.IsArray() || c.Size() != 2 || !c[0].IsInt() || !c[1].IsInt() || c[0].GetInt() < 0 ||
                c[0].GetInt() > 13 || c[1].GetInt() < -1 || c[1].GetInt() > 127)
                return Fail(where + ".channels[" + std::to_string(i) + "]",
                            "must be [source 0-13, target -1-127]");
            program.BindChannel(c[0].GetInt(), c[1].GetInt());
        }
        if (!Parameters(object, where, program) || !Int(object, "tier", where, program.m_ShaderHardwareTier))
            return false;
        // Entry point names used when the description gives none. Only the Metal program uses
        // them.
        core::string vertexEntry("vertexMain"), fragmentEntry("fragmentMain");
        if (!String(object, "metalVertexEntry", where, vertexEntry) ||
            !String(object, "metalFragmentEntry", where, fragmentEntry))
            return false;
        std::vector<BufferBinding> metalBuffers;
        if (!MetalBuffers(object, where, metalBuffers))
            return false;
        // The buffers are applied to the Metal program alone, so naming them without one is
        // reported instead of ignored.
        if (!metalBuffers.empty() && !object.HasMember("metal"))
            return Fail(where + ".metalBuffers", "the variant has no metal program");
        bool any = false;
        // Follows the table's order, not the description's. A first variant with gles20 and gles30
        // gets blob indexes 0 and 1 for gles20 and 2 and 3 for gles30.
        for (const Platform& platform : kPlatforms)
        {
            if (!object.HasMember(platform.key))
                continue;
            core::string file;
            if (!String(object, platform.key, where, file))
                return false;
            std::string text, loadError;
            if (!m_Load(file.c_str(), text, loadError))
                return Fail(where + "." + platform.key, loadError);
            any = true;
            const bool metal = platform.platform == kShaderCompPlatformMetal;
            // Done before the text is queued and stored, so the text that gets checked is the one
            // that goes into the blob. Metal source gets no #define lines; its keywords still
            // count in the keyword set.
            if (defineKeywords && !metal && !names.empty())
                text = InsertGlslKeywordDefines(text, names);
            // GLES 2.0 programs are checked at their own level, the remaining GLSL ones as ES 3.
            const GlslProgramLevel level =
                platform.platform == kShaderCompPlatformGLES20 ? GlslProgramLevel::kES2 : GlslProgramLevel::kES3;
            // The text is copied into the queue because both stages below still need it.
            if (m_CheckGlsl && !metal)
                m_ToCheck.push_back({where + "." + platform.key, file.c_str(), {text, level}});
            // Metal functions take their buffers at the slots the description names; GLSL programs
            // declare their storage blocks' bindings themselves (read back from the linked program).
            SerializedSubProgram staged = program;
            if (metal)
            {
                // Works on the staged copy, so the GLSL platforms keep their values as loose
                // parameters.
                MoveValuesIntoMetalGlobals(staged);
                for (const BufferBinding& b : metalBuffers)
                    staged.AddBufferParam(b.m_Name, b.m_Index);
            }
            // Both stages are given the same file and the same bindings. For GLSL even the code is
            // identical; for Metal the entry name in front of the source differs.
            AddStage(pass, kShaderStageVertex, staged, platform, platform.vertexType,
                     metal ? MetalCode(vertexEntry, text) : text);
            AddStage(pass, kShaderStageFragment, staged, platform, platform.fragmentType,
                     metal ? MetalCode(fragmentEntry, text) : text);
        }
        // A variant without any program file would add nothing to the pass, so it is refused.
        if (!any)
            return Fail(where, "names no program file (gles20, gles30 or metal)");
        return true;
    }

    // A Metal function reads its values from one constant buffer at slot 0, the struct "Globals"
    // with each value at its index as a byte offset; the device applies values through constant
    // buffers only, so the variant's values become the members of that buffer.
    static void MoveValuesIntoMetalGlobals(SerializedSubProgram& program)
    {
        // Without values there is neither a buffer nor a binding, and slot 0 stays unused.
        if (program.m_VectorParams.empty() && program.m_MatrixParams.empty())
            return;
        SerializedSubProgram::ConstantBuffer globals;
        globals.m_Name = kMetalGlobalsBufferName;
        // Kept in 64 bits, since an index and an array size near the 32-bit limit would overflow
        // when multiplied and added.
        int64_t size = 0;
        for (const SerializedSubProgram::VectorParameter& v : program.m_VectorParams)
        {
            // Array elements take 16 bytes each; a single value its components.
            const int64_t bytes = v.m_ArraySize > 0 ? int64_t(v.m_ArraySize) * 16 : int64_t(std::max(v.m_Dim, 1)) * 4;
            // The size is the furthest end of any value, so the order of the values and gaps
            // between them do not matter. A four-component vector at 64 ends at 80, and a single
            // float at 84 ends at 88.
            size = std::max(size, int64_t(v.m_Index) + bytes);
        }
        // Each matrix takes 64 bytes whatever its row count, and an array size of 0 counts as one
        // matrix.
        for (const SerializedSubProgram::MatrixParameter& m : program.m_MatrixParams)
            size = std::max(size, int64_t(m.m_Index) + int64_t(std::max(m.m_ArraySize, 1)) * 64);
        // Rounded up to a multiple of 16, so 88 becomes (88 + 15) / 16 * 16 = 96, and capped at
        // what the 32-bit field holds.
        globals.m_Size = int32_t(std::min<int64_t>((size + 15) / 16 * 16, std::numeric_limits<int32_t>::max()));
        // Swapping with the new buffer's empty lists also clears the program's own, so
        // BuildShaderBlobEntry writes the values in this buffer and not a second time under
        // "$Globals".
        globals.m_VectorParams.swap(program.m_VectorParams);
        globals.m_MatrixParams.swap(program.m_MatrixParams);
        program.m_ConstantBuffers.push_back(std::move(globals));
        // The binding is what ties the buffer to slot 0; MetalBuffers keeps that slot out of the
        // description's reach.
        program.AddConstantBufferBinding(core::string(kMetalGlobalsBufferName), 0);
    }

    // "metalBuffers": [ { "name": ..., "index": slot } ]: the buffers the variant's Metal functions
    // read, each at its own slot of the stage's 31-entry buffer table after the values' slot 0.
    bool MetalBuffers(const Value& object, const std::string& where, std::vector<BufferBinding>& out)
    {
        const Value* list = nullptr;
        if (!Array(object, "metalBuffers", where, list))
            return false;
        for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
        {
            const Value& p = (*list)[i];
            const std::string at = where + ".metalBuffers[" + std::to_string(i) + "]";
            core::string name;
            // Starts out of range, so a missing index fails the range test below.
            int32_t index = -1;
            if (!Keys(p, at, {"name", "index"}) || !String(p, "name", at, name) || !Int(p, "index", at, index))
                return false;
            if (name.empty())
                return Fail(at + ".name", "must not be empty");
            // Slot 0 holds the variant's values ("Globals").
            if (index < 1 || index >= kShaderMetalBufferSlots)
                return Fail(at + ".index", "must be 1 to " + std::to_string(kShaderMetalBufferSlots - 1));
            // Compares with the buffers accepted so far, so the later of two clashing entries is
            // the one reported. Both slot and name must be unique within the variant.
            for (const BufferBinding& b : out)
            {
                if (b.m_Index == index)
                    return Fail(at + ".index", std::to_string(index) + " is taken by " + b.m_Name.c_str());
                if (b.m_Name == name)
                    return Fail(at + ".name", std::string(name.c_str()) + " is named twice");
            }
            BufferBinding binding;
            binding.m_Name = name;
            binding.m_Index = index;
            out.push_back(binding);
        }
        return true;
    }

    // Lays out a Metal program as the header, the entry point's name with its terminating null,
    // and then the source text.
    static std::string MetalCode(const core::string& entry, const std::string& source)
    {
        // The + 1 is the null after the name. For "vertexMain" the source starts at 36 + 10 + 1 =
        // 47.
        const uint32_t sourceOffset = kMetalHeaderSize + uint32_t(entry.size()) + 1;
        std::string code;
        const uint32_t header[9] = {kMetalHeaderMagic, kMetalHeaderSize, 2, sourceOffset, 0, 0, 0, 0, 0};
        // Written byte by byte, low byte first, so the result does not depend on the host's byte
        // order.
        for (uint32_t word : header)
            for (int shift = 0; shift < 32; shift += 8)
                code.push_back(char(word >> shift));
        code.append(entry.c_str(), entry.size());
        code.push_back('\0');
        code += source;
        return code;
    }

    // Stores one stage of one platform in two places under the same blob index: the code in that
    // platform's entries, and the description of it in the pass.
    void AddStage(SerializedPass& pass, int32_t stage, const SerializedSubProgram& program, const Platform& platform,
                  int32_t type, const std::string& code)
    {
        // A copy of its own, because the shift of the channel targets below must not add up when
        // the other stage is built from the same program.
        SerializedSubProgram record = program;
        record.m_GpuProgramType = type;
        // Metal bindings name their attributes from the first Metal vertex attribute on.
        if (platform.platform == kShaderCompPlatformMetal)
            for (ShaderBindChannel& channel : record.m_Channels.m_Channels)
                if (channel.target >= 0)
                    channel.target += kShaderMetalFirstVertexAttribute;
        // The index runs across all passes, variants, platforms and stages, so no two records
        // share one.
        record.m_BlobIndex = m_NextBlobIndex++;
        // The record has to be complete by now: the entry takes its channels and parameters from
        // it, and the pass keeps the same values.
        m_Entries[platform.platform].emplace_back(record.m_BlobIndex, BuildShaderBlobEntry(record, type, code));
        // Sets the bit whose position is the stage number, marking the stage as present; repeating
        // it for later variants changes nothing.
        pass.m_ProgramMask |= 1u << stage;
        pass.m_Programs[stage].m_SubPrograms.push_back(record);
    }

    // Every platform's blob has an entry for every blob index; those of other platforms are empty.
    void FinishPrograms()
    {
        for (const Platform& platform : kPlatforms)
        {
            auto found = m_Entries.find(platform.platform);
            // A platform that no variant names is left out of the asset entirely.
            if (found == m_Entries.end())
                continue;
            ShaderPlatformPrograms programs;
            programs.platform = platform.platform;
            // Sized by the overall index count, not by the platform's own. With one variant for
            // gles30 and metal, gles30 fills entries 0 and 1 and metal 2 and 3, yet both lists
            // have four entries.
            programs.entries.resize(m_NextBlobIndex);
            for (auto& entry : found->second)
                programs.entries[entry.first] = std::move(entry.second);
            m_Out.programs.push_back(std::move(programs));
        }
    }

private:
    const ShaderFileLoader& m_Load;
    bool m_CheckGlsl;
    DescribedShaderAsset& m_Out;
    std::string m_Error;
    // A queued GLSL text with the place and file name that its error message needs.
    struct ProgramToCheck
    {
        std::string where;
        std::string file;
        GlslProgramToCheck program;
    };
    std::vector<ProgramToCheck> m_ToCheck;
    // The next index to hand out, and so also the number of records made so far.
    uint32_t m_NextBlobIndex = 0;
    // For each platform number, the blob index and bytes of the programs it has. Indexes of other
    // platforms are absent here and become empty entries in FinishPrograms.
    std::map<uint32_t, std::vector<std::pair<uint32_t, ShaderBlobBytes>>> m_Entries;
};
} // namespace

// On success out holds the whole asset and error is not touched. On failure error says what was
// wrong and out is an empty asset.
bool ParseShaderDescription(const std::string& json, const ShaderFileLoader& load, DescribedShaderAsset& out,
                            std::string& error, bool checkGlsl)
{
    // Cleared up front because the reader appends to the asset's lists.
    out = DescribedShaderAsset();
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError())
    {
        error = "offset " + std::to_string(document.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    Reader reader(load, checkGlsl, out);
    const bool read = reader.Shader(document);
    // CheckPrograms stands first so that it runs even when the reading failed. With the operands
    // swapped, a failed reading would skip the check and could hide an earlier fault in a GLSL
    // program.
    if (!reader.CheckPrograms() || !read)
    {
        error = reader.Error();
        // The reader writes directly into out, so a failure can leave it half filled.
        out = DescribedShaderAsset();
        return false;
    }
    return true;
}

ShaderFileLoader ShaderFileLoaderBeside(const std::string& descriptionPath)
{
    const size_t slash = descriptionPath.rfind('/');
    // "shaders/lit.json" gives "shaders", and a bare file name gives the current folder. For a
    // file in the root the folder is empty, and the slash added later makes the path right again.
    const std::string folder = slash == std::string::npos ? std::string(".") : descriptionPath.substr(0, slash);
    // The folder is captured by value, so the loader stays usable after descriptionPath is gone.
    return [folder](const std::string& name, std::string& bytes, std::string& error) {
        // Subfolders are allowed, but absolute names and backslashes are not. Two dots in a row
        // are refused anywhere, even in a name like "a..b".
        if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos ||
            name.find('\\') != std::string::npos)
        {
            error = "\"" + name + "\" must name a file inside the description's folder";
            return false;
        }
        const std::string path = folder + "/" + name;
        // Binary mode keeps the bytes as stored, with no newline conversion.
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
        {
            error = "\"" + name + "\" cannot be read";
            return false;
        }
        bytes.clear();
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        {
            bytes.append(buffer, got);
            // Tested after each block, so reading stops at most one 64 KiB buffer past the limit
            // instead of loading the whole file. In that case bytes still holds what was read.
            if (bytes.size() > kShaderDescriptionMaxFileSize)
            {
                std::fclose(file);
                error = "\"" + name + "\" is larger than a program file may be";
                return false;
            }
        }
        std::fclose(file);
        return true;
    };
}
