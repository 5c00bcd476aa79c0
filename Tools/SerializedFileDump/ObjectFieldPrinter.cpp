/*
 * Reads one object's bytes in step with its type tree and turns them into indented text. A
 * FieldWalker, made afresh for each object, holds one position that moves forward only; Field
 * picks a branch from the shape of a node and either consumes its bytes through Leaf, Reference or
 * Array, or recurses into its children. Fields that are not shown are still walked or skipped,
 * because the place of the next field depends on them. Any step that fails returns false up the
 * whole call chain, and the first reason is kept with the path it happened at. StoredTreeIndex
 * holds the tree links and minimum sizes the walk relies on, and can serve many objects of the
 * same type.
 */
#include "Tools/SerializedFileDump/ObjectFieldPrinter.h"

#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Either flag means padding may follow the node or something below it, so the bytes it takes
// depend on where it starts.
constexpr uint32_t kAlignFlags = kMetaAlignAfter | kMetaChildAligns;

bool Is(const char* text, const char* word)
{
    return std::strcmp(text, word) == 0;
}

// Reverses the bytes before they become a T, so a float is never held in its swapped form. The
// copy also lets bytes start at any alignment. With swap on a little-endian host, 00 00 01 02
// loads as the int 258.
template <class T>
T Load(const uint8_t* bytes, bool swap)
{
    uint8_t ordered[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        ordered[i] = swap ? bytes[sizeof(T) - 1 - i] : bytes[i];
    T value;
    std::memcpy(&value, ordered, sizeof(T));
    return value;
}

// to_chars without a precision gives the shortest text that reads back as the same value, whatever
// the locale: the float nearest 0.1 prints as 0.1. 64 characters are more than any integer or
// double needs in this form, so the error code is not consulted.
template <class T>
std::string Shortest(T value)
{
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

// Keeps the stored order, without any byte swap; zero bytes give just "0x".
std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text = "0x";
    char digits[3];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// Only the quote that encloses the text is escaped, so an apostrophe stays plain inside a string
// and a double quote stays plain inside a char. Bytes from 0x80 up pass through unchanged, which
// keeps UTF-8 text readable.
void AppendEscaped(std::string& out, uint8_t c, char quote)
{
    switch (c)
    {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    if (c == uint8_t(quote))
    {
        out += '\\';
        out += quote;
    }
    else if (c < 0x20 || c == 0x7F)
    {
        // Room for the backslash, the x, two digits and the terminator; c is one byte, so two
        // digits are enough.
        char escaped[5];
        std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
        out += escaped;
    }
    else
        out += char(c);
}

// The value of a leaf of a basic type, in the file's byte order; the stored bytes in hex for a type
// this tool does not know or a size that does not match the type.
std::string FormatLeaf(const char* type, const uint8_t* bytes, size_t size, bool swap)
{
    // The size is matched before the name, so a type called "int" that is stored in 8 bytes falls
    // through to the hex form instead of being read as 4.
    if (size == 1)
    {
        // Any value but 0 counts as true, and an unusual one stays visible: a stored 2 prints as
        // "true (stored as 2)".
        if (Is(type, "bool"))
            return bytes[0] == 0   ? "false"
                   : bytes[0] == 1 ? "true"
                                   : "true (stored as " + Shortest(int(bytes[0])) + ")";
        if (Is(type, "char"))
        {
            std::string text = "'";
            AppendEscaped(text, bytes[0], '\'');
            return text + "'";
        }
        if (Is(type, "SInt8"))
            return Shortest(int(int8_t(bytes[0])));
        if (Is(type, "UInt8"))
            return Shortest(int(bytes[0]));
    }
    if (size == 2)
    {
        if (Is(type, "short") || Is(type, "SInt16"))
            return Shortest(Load<int16_t>(bytes, swap));
        if (Is(type, "unsigned short") || Is(type, "UInt16"))
            return Shortest(Load<uint16_t>(bytes, swap));
    }
    if (size == 4)
    {
        // A "Type*" field stores the persistent class ID of a type.
        if (Is(type, "int") || Is(type, "SInt32") || Is(type, "Type*"))
            return Shortest(Load<int32_t>(bytes, swap));
        if (Is(type, "unsigned int") || Is(type, "UInt32"))
            return Shortest(Load<uint32_t>(bytes, swap));
        if (Is(type, "float"))
            return Shortest(Load<float>(bytes, swap));
    }
    if (size == 8)
    {
        if (Is(type, "long long") || Is(type, "SInt64"))
            return Shortest(Load<int64_t>(bytes, swap));
        if (Is(type, "unsigned long long") || Is(type, "UInt64") || Is(type, "FileSize"))
            return Shortest(Load<uint64_t>(bytes, swap));
        if (Is(type, "double"))
            return Shortest(Load<double>(bytes, swap));
    }
    return Hex(bytes, size);
}

// True when each element of this type takes exactly m_ByteSize bytes wherever it starts, which
// lets a run of them be skipped with one multiplication.
bool IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & kAlignFlags) == 0;
}

class FieldWalker
{
public:
    // The budget is held by reference, so visits made here are also taken from the objects that
    // follow. The stream and the index are references too and must outlive the walker.
    FieldWalker(FILE* out, CacheReaderBase& stream, const StoredTreeIndex& index, size_t start, size_t size,
                bool swap, int indent, size_t& budget)
        : m_Out(out), m_Stream(stream), m_Index(index), m_Tree(index.Tree()), m_Position(start),
          m_Start(start), m_End(start + size), m_Swap(swap), m_Indent(indent), m_Budget(budget)
    {
    }

    // The root gets no line of its own: its children are printed at depth 0. A root that is itself
    // an array goes through Field, which also applies the root's padding; in the other branch that
    // has to be done here.
    bool Walk()
    {
        if (m_Index.NodeCount() == 0)
            return Fail("the type tree is empty");
        const size_t root = 0;
        bool ok = true;
        if (NodeAt(root).m_IsArray != 0)
            ok = Field(root, 0, Name(root), true);
        else
        {
            for (size_t child = m_Index.FirstChild(root); ok && child != kNone; child = m_Index.Next(child))
            {
                PathScope step(m_Path, PathStep{Name(child), -1});
                ok = Field(child, 0, Name(child), true);
            }
            ok = ok && AlignAfter(root);
        }
        // Leftover bytes mean that tree and data disagree, even if every field could be read. An
        // object of 20 bytes whose fields take 16 fails with "the fields end after 16 of the
        // object's 20 bytes".
        if (ok && m_Position != m_End)
            return Fail("the fields end after " + std::to_string(m_Position - m_Start) + " of the object's " +
                        std::to_string(m_End - m_Start) + " bytes");
        return ok;
    }

    const std::string& Failure() const { return m_Failure; }

private:
    static constexpr size_t kNone = StoredTreeIndex::kNone;

    // An index step carries a null name, which PathText does not touch because it tests the index
    // first.
    struct PathStep
    {
        const char* name;
        int64_t index; // -1 for a named field
    };

    // Ties a path step to a C++ scope, so early returns also remove it and the path always matches
    // the field being read.
    class PathScope
    {
    public:
        PathScope(std::vector<PathStep>& path, PathStep step) : m_Path(path) { m_Path.push_back(step); }
        ~PathScope() { m_Path.pop_back(); }
        PathScope(const PathScope&) = delete;
        PathScope& operator=(const PathScope&) = delete;

    private:
        std::vector<PathStep>& m_Path;
    };

    // No range check: node must be a real index, so callers compare with kNone first.
    const TypeTreeNode& NodeAt(size_t node) const { return m_Tree.m_Nodes[node]; }
    const char* Name(size_t node) const { return TypeTreeIterator(&m_Tree, node).Name(); }
    const char* Type(size_t node) const { return TypeTreeIterator(&m_Tree, node).Type(); }
    bool IsLeaf(size_t node) const { return m_Index.FirstChild(node) == kNone; }
    size_t Remaining() const { return m_End - m_Position; }

    // Steps m_List, 2 and m_Name give "m_List[2].m_Name": a dot goes before a name unless it comes
    // first, and none before an index.
    std::string PathText() const
    {
        std::string text;
        for (const PathStep& step : m_Path)
        {
            if (step.index >= 0)
                text += "[" + std::to_string(step.index) + "]";
            else
            {
                if (!text.empty())
                    text += ".";
                text += step.name;
            }
        }
        return text;
    }

    // The path is turned into text at once, since the scopes drop their steps as the failure
    // returns. Later calls leave the first reason in place. The result is always false, so callers
    // can return it directly.
    bool Fail(const std::string& reason)
    {
        if (m_Failure.empty())
            m_Failure = m_Path.empty() ? reason : PathText() + ": " + reason;
        return false;
    }

    // Compares with the bytes left instead of adding count to the position, so a huge count cannot
    // wrap around. This relies on m_Position never passing m_End, which Read, Skip and AlignAfter
    // maintain.
    bool NeedBytes(uint64_t count, const char* what)
    {
        if (count <= Remaining())
            return true;
        return Fail(std::to_string(count) + " bytes for " + what + ", only " + std::to_string(Remaining()) +
                    " left in the object");
    }

    bool Read(void* dst, size_t count, const char* what)
    {
        if (!NeedBytes(count, what))
            return false;
        if (!ReadCachedRange(m_Stream, dst, m_Position, count))
            return Fail("the file could not be read at byte " + std::to_string(m_Position));
        // Moves only after a successful read, so the failure message above names the byte where
        // the read began.
        m_Position += count;
        return true;
    }

    bool Skip(uint64_t count, const char* what)
    {
        if (!NeedBytes(count, what))
            return false;
        m_Position += size_t(count);
        return true;
    }

    bool AlignAfter(size_t node)
    {
        if ((NodeAt(node).m_MetaFlag & kMetaAlignAfter) == 0)
            return true;
        // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays. Repeating it changes nothing,
        // so an array and the node that wraps it may both carry the flag.
        const size_t aligned = (m_Position + 3) & ~size_t(3);
        if (aligned > m_End)
            return Fail("the padding after it passes the object's end");
        m_Position = aligned;
        return true;
    }

    // Once the budget is used up it stays at 0, so every later object sharing it fails at its
    // first field visit.
    bool Spend()
    {
        if (m_Budget != 0)
        {
            --m_Budget;
            return true;
        }
        return Fail("the file takes more than " + std::to_string(kFieldVisitBudget) + " field visits");
    }

    // An empty value leaves out the colon, which is how structure lines are made. With indent 2,
    // depth 1 and value 5, a field x of type int prints as "x (int): 5" after four spaces.
    void Line(int depth, const std::string& label, const char* type, const std::string& value)
    {
        std::string text(size_t(m_Indent + depth * 2), ' ');
        text += label;
        text += " (";
        text += type;
        text += ")";
        if (!value.empty())
        {
            text += ": ";
            text += value;
        }
        text += "\n";
        std::fputs(text.c_str(), m_Out);
    }

    // The name prefix alone is not enough: the node must have exactly two children, both leaves
    // with the expected names. Anything else prints as an ordinary structure, and Reference can
    // then use both children unchecked.
    bool IsReference(size_t node) const
    {
        if (std::strncmp(Type(node), "PPtr<", 5) != 0)
            return false;
        const size_t file = m_Index.FirstChild(node);
        const size_t path = file == kNone ? kNone : m_Index.Next(file);
        return path != kNone && m_Index.Next(path) == kNone && Is(Name(file), "m_FileID") &&
               Is(Name(path), "m_PathID") && IsLeaf(file) && IsLeaf(path);
    }

    // The order of the cases matters. An array node is tested before a leaf, so one without
    // children fails in Array instead of printing as a value. A node whose only child is an array
    // is shown as that array under the outer node's type, and the inner node's padding is applied
    // before the outer one's.
    bool Field(size_t node, int depth, const std::string& label, bool print)
    {
        if (!Spend())
            return false;
        const size_t child = m_Index.FirstChild(node);
        bool ok;
        if (NodeAt(node).m_IsArray != 0)
            ok = Array(node, node, depth, label, print);
        else if (child == kNone)
        {
            std::string value;
            ok = Leaf(node, value);
            if (ok && print)
                Line(depth, label, Type(node), value);
        }
        else if (m_Index.Next(child) == kNone && NodeAt(child).m_IsArray != 0)
            ok = Array(node, child, depth, label, print) && AlignAfter(child);
        else if (IsReference(node))
            ok = Reference(node, depth, label, print);
        else
        {
            if (print)
                Line(depth, label, Type(node), std::string());
            ok = true;
            for (size_t c = child; ok && c != kNone; c = m_Index.Next(c))
            {
                PathScope step(m_Path, PathStep{Name(c), -1});
                ok = Field(c, depth + 1, Name(c), print);
            }
        }
        return ok && AlignAfter(node);
    }

    bool Leaf(size_t node, std::string& value)
    {
        const int32_t size = NodeAt(node).m_ByteSize;
        if (size < 0)
            return Fail("a field without children has no fixed size");
        // Checks the full size up front, so an oversized leaf fails before any of it is consumed.
        if (!NeedBytes(uint64_t(size), "the value"))
            return false;
        uint8_t bytes[16];
        const size_t shown = size_t(size) < sizeof(bytes) ? size_t(size) : sizeof(bytes);
        if (!Read(bytes, shown, "the value") || !Skip(uint64_t(size) - shown, "the value"))
            return false;
        // Gets the capped size, so a leaf of 20 bytes is formatted as 16, which matches no basic
        // type: it shows 16 bytes in hex and then "... (20 bytes)".
        value = FormatLeaf(Type(node), bytes, shown, m_Swap);
        if (shown < size_t(size))
            value += "... (" + std::to_string(size) + " bytes)";
        return true;
    }

    // Calls Leaf directly, so the whole reference costs the single visit already taken by Field.
    // The path steps let a failure name the half that could not be read.
    bool Reference(size_t node, int depth, const std::string& label, bool print)
    {
        const size_t file = m_Index.FirstChild(node);
        const size_t path = m_Index.Next(file);
        std::string fileID;
        std::string pathID;
        {
            PathScope step(m_Path, PathStep{"m_FileID", -1});
            if (!Leaf(file, fileID) || !AlignAfter(file))
                return false;
        }
        {
            PathScope step(m_Path, PathStep{"m_PathID", -1});
            if (!Leaf(path, pathID) || !AlignAfter(path))
                return false;
        }
        if (print)
            Line(depth, label, Type(node), "file " + fileID + ", path ID " + pathID);
        return true;
    }

    static std::string ElementCount(size_t count)
    {
        return std::to_string(count) + (count == 1 ? " element" : " elements");
    }

    // owner supplies the type to print and array the node to read; they are the same node when the
    // array has no wrapper. Padding after either is left to Field.
    bool Array(size_t owner, size_t array, int depth, const std::string& label, bool print)
    {
        // The size node serves only to reach the element node beside it; the count is read as 4
        // bytes whatever that node declares.
        const size_t size = m_Index.FirstChild(array);
        const size_t element = size == kNone ? kNone : m_Index.Next(size);
        if (element == kNone)
            return Fail("an array lacks its size and data nodes");
        uint8_t countBytes[4];
        if (!Read(countBytes, sizeof(countBytes), "the element count"))
            return false;
        const int32_t count = Load<int32_t>(countBytes, m_Swap);
        if (count < 0)
            return Fail("negative element count " + std::to_string(count));
        const char* type = Type(owner);
        const TypeTreeNode& e = NodeAt(element);
        if (IsLeaf(element) && e.m_ByteSize == 1 && Is(Type(element), "char"))
            return Characters(size_t(count), depth, label, type, print);
        const uint64_t minimum = m_Index.MinimumSize(element);
        // Rejects an impossible count before any element is visited: 1000 elements of at least 4
        // bytes with 100 bytes left fail, as 1000 is more than 25. Dividing avoids an overflowing
        // product, and a minimum of 0 has to be excluded first.
        if (minimum != 0 && uint64_t(count) > Remaining() / minimum)
            return Fail(std::to_string(count) + " elements of at least " + std::to_string(minimum) +
                        " bytes cannot fit the " + std::to_string(Remaining()) + " bytes left in the object");
        if (IsLeaf(element) && e.m_IsArray == 0)
            return LeafElements(element, size_t(count), depth, label, type, print);

        if (print)
            Line(depth, label, type, ElementCount(size_t(count)));
        for (size_t i = 0; i < size_t(count); ++i)
        {
            const bool shown = print && i < kShownElements;
            // With 100 printed elements of 12 bytes, the first 16 are walked, then at i = 16 the
            // other 84 are passed in one skip of 1008 bytes. Elements of varying size must each be
            // walked, without output, to find where the array ends.
            if (!shown && IsFixedSize(e))
            {
                if (!Skip(uint64_t(e.m_ByteSize) * (size_t(count) - i), "the elements"))
                    return false;
                break;
            }
            const size_t before = m_Position;
            PathScope step(m_Path, PathStep{nullptr, int64_t(i)});
            if (!Field(element, depth + 1, "[" + std::to_string(i) + "]", shown))
                return false;
            // An element that took no bytes has no array and no value below it: every further element
            // takes none either.
            if (!shown && m_Position == before)
                break;
        }
        // The width pads an empty string, putting this line at the same indentation as the element
        // lines.
        if (print && size_t(count) > kShownElements)
            std::fprintf(m_Out, "%*s... %zu more elements\n", m_Indent + (depth + 1) * 2, "",
                         size_t(count) - kShownElements);
        return true;
    }

    // Only the shown part is held in memory, in a fixed buffer; the rest is skipped. Without print
    // the position still moves past all the characters.
    bool Characters(size_t count, int depth, const std::string& label, const char* type, bool print)
    {
        uint8_t bytes[kShownStringBytes];
        const size_t shown = count < sizeof(bytes) ? count : sizeof(bytes);
        if (!NeedBytes(count, "the characters"))
            return false;
        if (!Read(bytes, shown, "the characters") || !Skip(count - shown, "the characters"))
            return false;
        if (!print)
            return true;
        std::string text = "\"";
        for (size_t i = 0; i < shown; ++i)
            AppendEscaped(text, bytes[i], '"');
        text += "\"";
        if (shown < count)
            text += "... (" + std::to_string(count) + " bytes)";
        Line(depth, label, type, text);
        return true;
    }

    // Elements that are plain values: on the array's own line, the first kShownElements of them.
    bool LeafElements(size_t element, size_t count, int depth, const std::string& label, const char* type,
                      bool print)
    {
        std::string values = ElementCount(count);
        bool ok = true;
        size_t i = 0;
        for (; ok && i < count && i < kShownElements; ++i)
        {
            PathScope step(m_Path, PathStep{nullptr, int64_t(i)});
            std::string value;
            ok = Spend() && Leaf(element, value) && AlignAfter(element);
            if (ok)
                values += (i == 0 ? ": " : ", ") + value;
        }
        // The remaining elements still have to be passed so that the next field starts at the
        // right place. Those that may be padded are read one by one, each taking a unit of the
        // budget.
        if (ok && i < count)
        {
            if (IsFixedSize(NodeAt(element)))
                ok = Skip(uint64_t(NodeAt(element).m_ByteSize) * (count - i), "the elements");
            else
                for (; ok && i < count; ++i)
                {
                    PathScope step(m_Path, PathStep{nullptr, int64_t(i)});
                    std::string value;
                    ok = Spend() && Leaf(element, value) && AlignAfter(element);
                }
            // Counts from kShownElements because i may have moved on in the loop above: 20
            // elements end with "(4 more)".
            values += ", ... (" + std::to_string(count - kShownElements) + " more)";
        }
        // The line is printed on failure too, so the values read before it are not lost.
        if (print)
            Line(depth, label, type, ok ? values : values + " - cannot be read further");
        return ok;
    }

    FILE* m_Out;
    CacheReaderBase& m_Stream;
    const StoredTreeIndex& m_Index;
    const TypeTree& m_Tree;
    size_t m_Position;
    size_t m_Start;
    size_t m_End;
    bool m_Swap;
    int m_Indent;
    size_t& m_Budget;
    std::vector<PathStep> m_Path;
    std::string m_Failure;
};
} // namespace

// Relies on nodes stored depth first, each parent directly before its subtree. Levels index a
// table of 256 entries and must stay below that.
StoredTreeIndex::StoredTreeIndex(const TypeTree& tree)
    : m_Tree(tree), m_Next(tree.NodeCount(), kNone), m_Minimum(tree.NodeCount(), 0)
{
    const size_t count = tree.NodeCount();
    // Next siblings: the last node seen at each level, forgotten below a node that comes back up.
    std::vector<size_t> lastAtLevel(256, kNone);
    size_t deepest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t level = tree.m_Nodes[i].m_Level;
        if (lastAtLevel[level] != kNone)
            m_Next[lastAtLevel[level]] = i;
        lastAtLevel[level] = i;
        // Without this, nodes under different parents would be linked. For levels 0, 1, 2, 1, 2,
        // the second level-1 node clears level 2, so the last node does not become the sibling of
        // the third.
        for (size_t deeper = level + 1; deeper <= deepest; ++deeper)
            lastAtLevel[deeper] = kNone;
        deepest = level;
    }
    // Minimum sizes, children before parents, as the type-checked read counts them.
    for (size_t i = count; i-- > 0;)
    {
        const TypeTreeNode& n = tree.m_Nodes[i];
        // A declared size is used only if nothing below the node is padded; otherwise the children
        // are added up. An array counts 4 bytes for its element count, as it may be empty. Padding
        // is not counted, so the result stays a lower bound.
        if (n.m_ByteSize >= 0 && (n.m_MetaFlag & kMetaChildAligns) == 0)
            m_Minimum[i] = uint64_t(n.m_ByteSize);
        else if (n.m_IsArray != 0)
            m_Minimum[i] = 4;
        else
        {
            uint64_t total = 0;
            for (size_t child = FirstChild(i); child != kNone; child = m_Next[child])
                total += m_Minimum[child];
            m_Minimum[i] = total;
        }
    }
}

// In depth-first order a first child can only be the very next node, one level deeper; a next node
// at the same or a higher level means there are no children.
size_t StoredTreeIndex::FirstChild(size_t node) const
{
    const size_t next = node + 1;
    if (next < m_Next.size() && m_Tree.m_Nodes[next].m_Level == m_Tree.m_Nodes[node].m_Level + 1)
        return next;
    return kNone;
}

// budget must not be null, while failure may be. bigEndian becomes the walker's swap flag, which
// fits a little-endian host.
bool PrintObjectFields(FILE* out, CacheReaderBase& stream, const StoredTreeIndex& tree, size_t start,
                       size_t size, bool bigEndian, int indent, size_t* budget, std::string* failure)
{
    FieldWalker walker(out, stream, tree, start, size, bigEndian, indent, *budget);
    const bool ok = walker.Walk();
    if (!ok && failure != nullptr)
        *failure = walker.Failure();
    return ok;
}
