// What a linked GLSL program contains, read back from GL into the engine's parameter layout, with
// the naming conventions of cross-compiled GLSL translated (vectorized matrices, comparison-sampler
// prefixes, counter buffers, the instancing block and struct members inside blocks). Every refusal
// is logged and skips only that uniform.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderSourceText.h"
#include "Runtime/GfxDevice/opengles/GLProgramTables.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Size of the buffer handed to GL for each name. GL writes at most this many bytes including the
// terminator, so a longer name arrives cut to 1023 characters.
constexpr int kNameBuffer = 1024;

// Gives -1, the id for "no name", while the property name registry does not exist, so reflection
// can run without it.
int32_t PropertyId(const std::string& name)
{
    if (!IsPropertyNameRegistryCreated())
        return -1;
    return FastPropertyNameFromString(name.c_str());
}

// No length check is needed: compare() clamps the count to the string's end, so "gl" against "gl_"
// is simply unequal.
bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The length test must come first. For a string shorter than the suffix, s.size() - n would wrap
// around and compare() would throw on the position.
bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

struct ValueType
{
    // Kind 0 is also what samplers, images and atomic counters get, which sends them on to the
    // later branches of the uniform loop.
    int kind = 0;  // 0 none, 1 value, 2 matrix
    // 0 float, 1 int, 2 bool, 5 unsigned int, as ClassifyValue assigns them.
    int baseType = 0;
    int rows = 1;
    int columns = 1;
};

// A vector counts as one row with its components as columns. GL names matrices columns first, the
// reverse of the fields here: GL_FLOAT_MAT2x3 has 2 columns of 3 rows and becomes rows 3, columns
// 2.
ValueType ClassifyValue(GLenum type)
{
    switch (type)
    {
        case GL_FLOAT: return {1, 0, 1, 1};
        case GL_FLOAT_VEC2: return {1, 0, 1, 2};
        case GL_FLOAT_VEC3: return {1, 0, 1, 3};
        case GL_FLOAT_VEC4: return {1, 0, 1, 4};
        case GL_INT: return {1, 1, 1, 1};
        case GL_INT_VEC2: return {1, 1, 1, 2};
        case GL_INT_VEC3: return {1, 1, 1, 3};
        case GL_INT_VEC4: return {1, 1, 1, 4};
        case GL_BOOL: return {1, 2, 1, 1};
        case GL_BOOL_VEC2: return {1, 2, 1, 2};
        case GL_BOOL_VEC3: return {1, 2, 1, 3};
        case GL_BOOL_VEC4: return {1, 2, 1, 4};
        case GL_UNSIGNED_INT: return {1, 5, 1, 1};
        case GL_UNSIGNED_INT_VEC2: return {1, 5, 1, 2};
        case GL_UNSIGNED_INT_VEC3: return {1, 5, 1, 3};
        case GL_UNSIGNED_INT_VEC4: return {1, 5, 1, 4};
        case GL_FLOAT_MAT2: return {2, 0, 2, 2};
        case GL_FLOAT_MAT3: return {2, 0, 3, 3};
        case GL_FLOAT_MAT4: return {2, 0, 4, 4};
        case GL_FLOAT_MAT2x3: return {2, 0, 3, 2};
        case GL_FLOAT_MAT2x4: return {2, 0, 4, 2};
        case GL_FLOAT_MAT3x2: return {2, 0, 2, 3};
        case GL_FLOAT_MAT3x4: return {2, 0, 4, 3};
        case GL_FLOAT_MAT4x2: return {2, 0, 2, 4};
        case GL_FLOAT_MAT4x3: return {2, 0, 3, 4};
        default: return {};
    }
}

// The inverse of ClassifyValue for float matrices. Both arguments must lie in 2..4, which the
// caller checks, since they index the table directly: rows 3, columns 4 reads kTypes[1][2],
// GL_FLOAT_MAT4x3.
GLenum MatrixType(int rows, int columns)
{
    static const GLenum kTypes[3][3] = {
        {GL_FLOAT_MAT2, GL_FLOAT_MAT3x2, GL_FLOAT_MAT4x2},
        {GL_FLOAT_MAT2x3, GL_FLOAT_MAT3, GL_FLOAT_MAT4x3},
        {GL_FLOAT_MAT2x4, GL_FLOAT_MAT3x4, GL_FLOAT_MAT4},
    };
    return kTypes[rows - 2][columns - 2];
}

// An atomic counter uniform, held under its name without "_counter" until the storage blocks are
// read and the block of the same name can claim it.
struct Counter
{
    std::string name;
    int binding = -1;
    int offset = -1;
};

struct StorageBlock
{
    std::string name;
    int binding = -1;
    int counterBinding = -1;
    int counterOffset = -1;
    // Tells a slot that holds a block from a gap left when the list is resized up to a higher
    // binding.
    bool filled = false;
};

std::string ReadName(const char* buffer, GLsizei length)
{
    return std::string(buffer, size_t(std::clamp<GLsizei>(length, 0, kNameBuffer - 1)));
}
}  // namespace

// Works in passes that depend on each other: uniform blocks first, because a uniform's block index
// is used to index that list; then the atomic counter buffers; then the active uniforms, each
// sorted into a value, matrix, counter, texture, buffer or image; then the storage blocks, which
// pick up the counters found on the way. The index table comes last, from the finished layout. The
// program must be current because glUniform1i, used to assign texture units, writes to the current
// program.
void ReflectGlslProgram(GLApi& api, uint32_t shaderCaps, GLuint program, GpuParameterLayout& layout,
                        UsedNameSet* usedNames, GlslUniformIndexTable* table)
{
    const GLEntryPoints& gl = api.GL();
    const GraphicsCapsGLES& gles = api.Caps();
    const bool compute = (shaderCaps & 0x4000) != 0;
    char buffer[kNameBuffer];
    std::map<GLint, GLint> locationToIndex;
    std::vector<Counter> counters;
    // Binding point of each active atomic counter buffer, by its index in the program. Uniforms
    // report that index, not the binding.
    std::vector<int> atomicBindings;

    if (gles.hasUniformBuffers)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        blocks = std::clamp<GLint>(blocks, 0, 4096);
        // The list has to start empty so that entry i is GL's block i; the uniform loop looks
        // blocks up by that index.
        layout.constantBuffers.clear();
        for (GLint i = 0; i < blocks; ++i)
        {
            // Block i is put on binding point i, which is what bindIndex records below.
            gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
            GLsizei length = 0;
            gl.glGetActiveUniformBlockName(program, GLuint(i), kNameBuffer, &length, buffer);
            const std::string name = ReadName(buffer, length);
            GLint size = 0;
            gl.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            ConstantBufferLayout cb;
            cb.nameId = PropertyId(name);
            cb.size = std::max(size, 0);
            cb.bindIndex = i;
            cb.kind = StartsWith(name, "DurezInstancing") ? kConstantBufferInstancing : kConstantBufferOrdinary;
            layout.constantBuffers.push_back(std::move(cb));
        }
    }
    if (compute && gl.glGetProgramInterfaceiv != nullptr)
    {
        GLint count = 0;
        gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < std::clamp<GLint>(count, 0, 64); ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &property, 1, nullptr, &binding);
            atomicBindings.push_back(binding);
            layout.counterBufferBindings.push_back(binding);
        }
    }

    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    uniforms = std::clamp<GLint>(uniforms, 0, 65536);
    // Samplers take texture units 0, 1, 2 and so on in the order GL lists the active uniforms.
    int nextUnit = 0;
    for (GLint u = 0; u < uniforms; ++u)
    {
        GLsizei length = 0;
        GLint glSize = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, GLuint(u), kNameBuffer, &length, &glSize, &type, buffer);
        std::string name = ReadName(buffer, length);
        if (StartsWith(name, "gl_"))
            continue;
        // GL gives -1 for a uniform that lives in a block and for an atomic counter. For those,
        // `location` is refilled below with the byte offset in the buffer, so its meaning from
        // here on depends on `block`.
        GLint location = gl.glGetUniformLocation(program, name.c_str());
        GLint block = -1;
        if (location == -1 && gles.hasUniformBuffers)
        {
            const GLuint index = GLuint(u);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            // An atomic counter belongs to no uniform block, so its counter buffer's index is
            // asked for instead. `block` >= 0 can therefore mean either kind of index, which is
            // why the struct tests below also check the type.
            if (block < 0 && compute && gl.glGetProgramResourceiv != nullptr)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                gl.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &block);
            }
        }
        // Uniforms inside blocks are left out: their `location` is an offset and could collide
        // with a real location.
        if (table != nullptr && block == -1 && location != -1)
            locationToIndex[location] = u;

        // Stays -1 for a uniform that is not a struct member; otherwise the struct's position in
        // its constant buffer's list.
        int structIndex = -1;
        {
            core::string structName, memberName, error;
            int element = 0;
            // Struct members are kept as struct parameters only where the device instances (as
            // the instancing layer's support flag says at device start).
            const bool structsAllowed = (shaderCaps & 0x800) != 0;
            if (!structsAllowed && type != GL_UNSIGNED_INT_ATOMIC_COUNTER &&
                (block >= 0 || (GetSamplerTypeDimension(type) < 0 && !IsGLImageType(type, nullptr))) &&
                ParseStructParameterName(name.c_str(), structName, memberName, element, error))
            {
                WarningStringMsg("GLSL: ignoring struct parameter '%s'.", name.c_str());
                continue;
            }
            if (block >= 0 && type != GL_UNSIGNED_INT_ATOMIC_COUNTER &&
                ParseStructParameterName(name.c_str(), structName, memberName, element, error))
            {
                if (!error.empty())
                {
                    WarningStringMsg("GLSL: %s. Ignoring.", error.c_str());
                    continue;
                }
                // The block count was clamped above, so an index past the list is possible and its
                // uniform is dropped.
                if (size_t(block) >= layout.constantBuffers.size())
                    continue;
                ConstantBufferLayout& cb = layout.constantBuffers[size_t(block)];
                const int32_t structId = PropertyId(std::string(structName.data(), structName.size()));
                auto found = std::find_if(cb.structs.begin(), cb.structs.end(),
                                          [&](const StructParameter& s) { return s.nameId == structId; });
                // Members are taken from element 0; later elements just raise the array size. A
                // member of element 3 makes it at least 4.
                if (element >= 1)
                {
                    if (found == cb.structs.end())
                        WarningStringMsg("GLSL: unexpected struct parameter '%s'.", name.c_str());
                    else
                        found->arraySize = std::max(found->arraySize, element + 1);
                    continue;
                }
                // The stride is the distance between the same member in elements 0 and 1: offsets
                // 16 and 80 give 64. If element 1 is not active there is nothing to measure, and
                // the member is skipped.
                const std::string next =
                    std::string(structName.data(), structName.size()) + "[1]." + std::string(memberName.data(), memberName.size());
                const GLchar* nextName = next.c_str();
                GLuint nextIndex = GL_INVALID_INDEX;
                gl.glGetUniformIndices(program, 1, &nextName, &nextIndex);
                if (nextIndex == GL_INVALID_INDEX)
                {
                    WarningStringMsg("GLSL: Cannot determine the struct size for '%s'.", structName.c_str());
                    continue;
                }
                GLint nextOffset = 0;
                gl.glGetActiveUniformsiv(program, 1, &nextIndex, GL_UNIFORM_OFFSET, &nextOffset);
                const int stride = nextOffset - location;
                if (found == cb.structs.end())
                {
                    StructParameter s;
                    s.nameId = structId;
                    s.baseOffset = location;
                    s.stride = stride;
                    s.arraySize = 1;
                    cb.structs.push_back(std::move(s));
                    found = cb.structs.end() - 1;
                }
                // Members can arrive in any offset order. When one lies below the current base,
                // the base moves down and the recorded members move up by the same amount: with
                // base 16, a member at offset 0 sets the base to 0 and turns an earlier relative
                // offset 0 into 16.
                if (location < found->baseOffset)
                {
                    const int shift = found->baseOffset - location;
                    for (StructMember& m : found->members)
                        m.offset += shift;
                    found->baseOffset = location;
                }
                // Taken after the possible push_back, when `found` is valid again. From here the
                // offset is relative to the struct and the name is the bare member name, so the
                // prefix and array handling below works for members too.
                structIndex = int(found - cb.structs.begin());
                location -= found->baseOffset;
                name.assign(memberName.data(), memberName.size());
            }
            else if (block == -1 &&
                     ParseStructParameterName(name.c_str(), structName, memberName, element, error) &&
                     type != GL_UNSIGNED_INT_ATOMIC_COUNTER && GetSamplerTypeDimension(type) < 0 &&
                     !IsGLImageType(type, nullptr))
            {
                WarningStringMsg("GLSL: struct parameter '%s' resides outside of a uniform block.", name.c_str());
                continue;
            }
        }

        int arraySize = glSize;
        int matrixFlags = 1;
        // The prefix is followed by rows, "x", columns and the real name, so the digits sit at
        // positions 10 and 12 and the name starts at 13. "hlslcc_mtx4x4Foo[0]" becomes a 4x4
        // matrix called "Foo[0]".
        if (StartsWith(name, "hlslcc_mtx"))
        {
            if (type != GL_FLOAT_VEC4)
            {
                WarningString("GLSL: Invalid type in hlslcc vectorized matrix");
                continue;
            }
            const int rows = name.size() > 12 ? name[10] - '0' : 0;
            const int columns = name.size() > 12 ? name[12] - '0' : 0;
            if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
            {
                WarningString("GLSL: Invalid matrix dimensions in shader!");
                continue;
            }
            type = MatrixType(rows, columns);
            // Each matrix takes one vec4 per column, so eight vec4s with 4 columns are an array of
            // two matrices.
            arraySize = glSize / columns;
            name.erase(0, 13);
            // A single matrix still carries the "[0]" of its vec4 array. It is removed here so
            // that the matrix is not taken for an array of matrices; a real array keeps it for the
            // check below.
            if (arraySize == 1 && name.size() >= 3 && EndsWith(name, "]") && name[name.size() - 3] == '[')
                name.erase(name.size() - 3);
            matrixFlags = 3;
        }
        bool endsWithZero = false;
        const bool isArray = IsArrayParameterName(name.c_str(), name.size(), arraySize, &endsWithZero);
        if (!isArray)
        {
            // An array size of 0 marks a non-array, although GL reports size 1 for it.
            arraySize = 0;
            if (StartsWith(name, "hlslcc_zcmp"))
                name.erase(0, 11);
        }
        else if (endsWithZero)
            name.erase(name.size() - 3);
        else
        {
            WarningStringMsg("GLSL: unsupported array parameter '%s'", name.c_str());
            continue;
        }

        const ValueType value = ClassifyValue(type);
        if (value.kind == 1)
        {
            AddValueParameter(layout, name.c_str(), location, arraySize, value.baseType, value.columns, block,
                              structIndex, usedNames);
            continue;
        }
        if (value.kind == 2)
        {
            AddMatrixParameter(layout, name.c_str(), location, arraySize, value.baseType, value.rows, value.columns,
                               block, structIndex, uint32_t(matrixFlags), usedNames);
            continue;
        }
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // The suffix has 8 characters, so requiring 9 leaves a name of at least one:
            // "Foo_counter" is stored as "Foo". Other counters are passed over without a log line.
            if (compute && name.size() >= 9 && EndsWith(name, "_counter"))
            {
                Counter c;
                c.name = name.substr(0, name.size() - 8);
                c.binding = block >= 0 && size_t(block) < atomicBindings.size() ? atomicBindings[size_t(block)] : -1;
                c.offset = location;
                counters.push_back(std::move(c));
            }
            continue;
        }
        const int dimension = GetSamplerTypeDimension(type);
        if (dimension >= 0)
        {
            // The unit is written into the program at once, so the number stored in the layout and
            // the one the shader samples from agree.
            const int unit = nextUnit++;
            gl.glUniform1i(location, unit);
            // A buffer texture joins the buffer list with the top bit set, which tells its texture
            // unit from a storage block's binding: unit 3 is stored as 0x80000003.
            if (dimension == kTextureDimensionBuffer)
                AddBufferParameter(layout, name.c_str(), int(uint32_t(unit) | 0x80000000u), usedNames);
            else
                AddTextureParameter(layout, name.c_str(), unit, -1, IsMultisampleSamplerType(type), dimension,
                                    usedNames);
            // Appended in the order units are handed out, so in a table that starts empty entry k
            // is the sampler on unit k.
            if (table != nullptr)
                table->samplerIndices.push_back(u);
            continue;
        }
        bool bufferImage = false;
        if (IsGLImageType(type, &bufferImage))
        {
            // Unlike a sampler's, an image's unit is read from the program rather than assigned.
            // Bit 0x40000000 marks a buffer image.
            GLint unit = 0;
            gl.glGetUniformiv(program, location, &unit);
            AddRandomWriteParameter(layout, name.c_str(), int(uint32_t(unit) | (bufferImage ? 0x40000000u : 0u)), 0,
                                    usedNames);
        }
    }

    if (compute && gl.glGetProgramInterfaceiv != nullptr)
    {
        GLint count = 0;
        gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        // Indexed by binding point, not by GL's block order, so the blocks are added to the layout
        // in ascending binding order.
        std::vector<StorageBlock> blocks;
        for (GLint i = 0; i < std::clamp<GLint>(count, 0, 64); ++i)
        {
            GLsizei length = 0;
            gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), kNameBuffer, &length, buffer);
            StorageBlock b;
            b.name = ReadName(buffer, length);
            const GLenum property = GL_BUFFER_BINDING;
            gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr, &b.binding);
            // The binding becomes a vector index, so it must be in 0..63. A block refused here
            // does not claim its counter, which is then added on its own below.
            if (b.binding < 0 || b.binding >= 64)
                continue;
            auto c = std::find_if(counters.begin(), counters.end(), [&](const Counter& k) { return k.name == b.name; });
            if (c != counters.end())
            {
                b.counterBinding = c->binding;
                b.counterOffset = c->offset;
                // A claimed counter leaves the list, or the last loop would add it a second time.
                counters.erase(c);
            }
            b.filled = true;
            if (blocks.size() <= size_t(b.binding))
                blocks.resize(size_t(b.binding) + 1);
            blocks[size_t(b.binding)] = b;
        }
        for (const StorageBlock& b : blocks)
        {
            if (b.filled)
                AddBufferParameter(layout, b.name.c_str(), b.binding, usedNames, b.counterBinding, b.counterOffset);
            else
                layout.buffers.push_back(BufferParameter{-1, -1, -1, -1});
        }
        // Counters that no storage block claimed become buffers with binding -1 and just their
        // counter's binding and offset.
        for (const Counter& c : counters)
            AddBufferParameter(layout, c.name.c_str(), -1, usedNames, c.binding, c.offset);
    }

    // Has to run before the table is filled, because valueIndices runs parallel to the finished
    // layout.values.
    FinishParameterLayout(layout);

    if (table != nullptr)
    {
        table->valueIndices.clear();
        for (const ValueParameter& p : layout.values)
        {
            // Turns the parameter's location back into GL's active-uniform index; -1 keeps the
            // entry's place when none was recorded.
            auto it = locationToIndex.find(p.index);
            table->valueIndices.push_back(it != locationToIndex.end() ? it->second : -1);
        }
        for (int i = 0; i < kGlslBuiltinMatrixCount; ++i)
        {
            auto it = locationToIndex.find(layout.builtinMatrices[i].index);
            table->builtinIndices[i] =
                layout.builtinMatrices[i].index >= 0 && it != locationToIndex.end() ? it->second : -1;
        }
    }
}
