/*
 * Parses the XML form of a property list into a tree of PropertyListValue nodes by recursive
 * descent. ParsePropertyList checks the size, opens the plist element and hands its single value
 * to ReadValue, which calls ReadContainer for dictionaries and arrays, which in turn calls
 * ReadValue for each entry. All of them move one shared Reader forward and never back. The Reader
 * keeps the first error, so a failure deep in the tree reaches the caller with its original reason
 * and position.
 */
#include "PlatformDependent/iPhonePlayer/Information/PropertyList.h"

#include <cstring>

namespace
{
// A cursor over the text with a sticky failure: the first error is kept and every later step fails.
class Reader
{
public:
    // Keeps a view and a reference, so both the text and the error string must outlive the reader.
    Reader(std::string_view text, std::string& error) : m_Text(text), m_Error(error) {}

    bool Failed() const { return m_Failed; }
    // Returns false so that callers can fail and return in one statement. Later calls leave the
    // first message alone, since they are often just consequences of it.
    bool Fail(const std::string& reason)
    {
        if (!m_Failed)
            m_Error = reason + " at byte " + std::to_string(m_Position);
        m_Failed = true;
        return false;
    }

    void SkipSpace()
    {
        // strchr also finds the terminating zero of its set, so without the last test a zero byte
        // in the text would pass as white space.
        while (m_Position < m_Text.size() && std::strchr(" \t\r\n", m_Text[m_Position]) != nullptr &&
               m_Text[m_Position] != '\0')
            ++m_Position;
    }

    bool StartsWith(std::string_view prefix) const
    {
        // substr throws if the position is past the end. Each step moves the position only over
        // text it has found, so it is at most the size, where the result is empty.
        return m_Text.substr(m_Position).substr(0, prefix.size()) == prefix;
    }

    // Skips the declaration, comments and the document type before the root element.
    bool SkipProlog()
    {
        for (;;)
        {
            SkipSpace();
            if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    return false;
            }
            else if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    return false;
            }
            else if (StartsWith("<!DOCTYPE"))
            {
                if (!SkipPast(">"))
                    return false;
            }
            else
                return true;
        }
    }

    bool SkipPast(std::string_view end)
    {
        // On failure the position stays at the opening mark, so the error reports where the
        // unclosed part begins.
        const size_t found = m_Text.find(end, m_Position);
        if (found == std::string_view::npos)
            return Fail("an unterminated declaration or comment");
        m_Position = found + end.size();
        return true;
    }

    // Reads "<name ...>" or "<name .../>"; selfClosed tells which.
    bool OpenTag(std::string& name, bool& selfClosed)
    {
        SkipComments();
        // A closing tag is refused here, which is how an empty plist element or a missing value is
        // caught.
        if (m_Position >= m_Text.size() || m_Text[m_Position] != '<' || StartsWith("</"))
            return Fail("an element was expected");
        ++m_Position;
        const size_t start = m_Position;
        while (m_Position < m_Text.size() && IsNameChar(m_Text[m_Position]))
            ++m_Position;
        name.assign(m_Text.substr(start, m_Position - start));
        if (name.empty())
            return Fail("an element without a name");
        // Attributes are skipped unread: <plist version="1.0"> yields just "plist". In <true/> the
        // character before ">" is a slash, so selfClosed becomes true.
        const size_t close = m_Text.find('>', m_Position);
        if (close == std::string_view::npos)
            return Fail("an unterminated element");
        selfClosed = close > m_Position && m_Text[close - 1] == '/';
        m_Position = close + 1;
        return true;
    }

    // Reads "</name>".
    bool CloseTag(std::string_view name)
    {
        SkipComments();
        if (!StartsWith("</"))
            return Fail("</" + std::string(name) + "> was expected");
        m_Position += 2;
        // This only compares a prefix. The test for ">" below rejects a longer name: for "dict",
        // "</dictionary>" stops at the "i", while "</dict >" is accepted.
        if (!StartsWith(name))
            return Fail("</" + std::string(name) + "> was expected");
        m_Position += name.size();
        SkipSpace();
        if (m_Position >= m_Text.size() || m_Text[m_Position] != '>')
            return Fail("an unterminated closing element");
        ++m_Position;
        return true;
    }

    // Looks ahead without consuming the tag. After an unterminated comment it returns false, so
    // loops must also check Failed or take a step that fails.
    bool AtClose()
    {
        SkipComments();
        return StartsWith("</");
    }

    // The text up to the next "<", entities decoded.
    bool Text(std::string& out)
    {
        out.clear();
        while (m_Position < m_Text.size() && m_Text[m_Position] != '<')
        {
            const char c = m_Text[m_Position];
            if (c != '&')
            {
                out.push_back(c);
                ++m_Position;
                continue;
            }
            // Just these five names are decoded; a numeric reference such as "&#65;" is an error.
            static constexpr struct
            {
                const char* name;
                char value;
            } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& entity : kEntities)
                if (StartsWith(entity.name))
                {
                    out.push_back(entity.value);
                    // Moving past the whole entity means its result is not decoded again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    m_Position += std::strlen(entity.name);
                    known = true;
                    break;
                }
            if (!known)
                return Fail("an unknown entity");
        }
        // A value must be followed by a tag, so reaching the end means its closing element is
        // missing.
        if (m_Position >= m_Text.size())
            return Fail("text runs to the end");
        return true;
    }

    bool AtEnd()
    {
        SkipComments();
        return m_Position >= m_Text.size();
    }

private:
    static bool IsNameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    }

    // Returns nothing even when a comment is unterminated. The failure is recorded, and the reader
    // then stands at "<!--", where neither an opening nor a closing tag can be read.
    void SkipComments()
    {
        for (;;)
        {
            SkipSpace();
            if (!StartsWith("<!--"))
                return;
            if (!SkipPast("-->"))
                return;
        }
    }

    std::string_view m_Text;
    std::string& m_Error;
    size_t m_Position = 0;
    bool m_Failed = false;
};

// Declared ahead because ReadContainer and ReadValue call each other.
bool ReadValue(Reader& reader, PropertyListValue& out, int depth);

bool ReadContainer(Reader& reader, PropertyListValue& out, bool dictionary, int depth)
{
    // Bounds the recursion, so nested input cannot exhaust the call stack. The outermost container
    // has depth 1.
    if (depth > kMaxPropertyListDepth)
        return reader.Fail("containers nested deeper than " + std::to_string(kMaxPropertyListDepth));
    const char* name = dictionary ? "dict" : "array";
    // Text that ends early does not loop forever: AtClose is false there and the next OpenTag
    // fails.
    while (!reader.Failed() && !reader.AtClose())
    {
        if (dictionary)
        {
            std::string tag;
            bool selfClosed = false;
            if (!reader.OpenTag(tag, selfClosed))
                return false;
            if (tag != "key")
                return reader.Fail("a dictionary entry without its key");
            std::string key;
            // A self-closed key is taken as an empty string.
            if (!selfClosed && (!reader.Text(key) || !reader.CloseTag("key")))
                return false;
            // keys[i] belongs to items[i], so each key is pushed just before its value. Duplicate
            // keys are all kept.
            out.keys.push_back(std::move(key));
            if (reader.AtClose())
                return reader.Fail("a key without its value");
        }
        // The new entry is filled in place. The reference stays valid because nested reads add to
        // that entry's own lists, not to this one.
        out.items.emplace_back();
        if (!ReadValue(reader, out.items.back(), depth))
            return false;
    }
    return !reader.Failed() && reader.CloseTag(name);
}

bool ReadValue(Reader& reader, PropertyListValue& out, int depth)
{
    std::string tag;
    bool selfClosed = false;
    if (!reader.OpenTag(tag, selfClosed))
        return false;
    using Kind = PropertyListValue::Kind;
    if (tag == "true" || tag == "false")
    {
        out.kind = Kind::kBool;
        out.boolean = tag == "true";
        // Both <true/> and <true></true> are accepted.
        return selfClosed || reader.CloseTag(tag);
    }
    if (tag == "dict" || tag == "array")
    {
        out.kind = tag == "dict" ? Kind::kDictionary : Kind::kArray;
        return selfClosed || ReadContainer(reader, out, tag == "dict", depth + 1);
    }
    static constexpr struct
    {
        const char* name;
        Kind kind;
    } kScalars[] = {{"string", Kind::kString},
                    {"integer", Kind::kInteger},
                    {"real", Kind::kReal},
                    {"date", Kind::kDate},
                    {"data", Kind::kData}};
    for (const auto& scalar : kScalars)
        if (tag == scalar.name)
        {
            out.kind = scalar.kind;
            // Scalars stay as text and are not checked against their kind: <integer>12</integer>
            // gives kInteger with "12", and data is not decoded. A self-closed scalar has empty
            // text.
            return selfClosed || (reader.Text(out.text) && reader.CloseTag(tag));
        }
    return reader.Fail("an unknown element <" + tag + ">");
}
} // namespace

// Searches in order, so the first of several equal keys wins. Calling it on a value that is no
// dictionary gives null. The result points into this value and lasts only while its items are
// unchanged.
const PropertyListValue* PropertyListValue::Find(std::string_view key) const
{
    if (kind != Kind::kDictionary)
        return nullptr;
    // Both bounds are tested because a parse that failed after a key can leave one key more than
    // there are items.
    for (size_t i = 0; i < keys.size() && i < items.size(); ++i)
        if (keys[i] == key)
            return &items[i];
    return nullptr;
}

bool ParsePropertyList(std::string_view text, PropertyListValue& out, std::string& error)
{
    // Clears earlier content first. After a failure, out may still hold the part read so far, so
    // use it only when the result is true.
    out = PropertyListValue{};
    if (text.size() > kMaxPropertyListSize)
    {
        error = "larger than " + std::to_string(kMaxPropertyListSize) + " bytes";
        return false;
    }
    Reader reader(text, error);
    std::string tag;
    bool selfClosed = false;
    if (!reader.SkipProlog() || !reader.OpenTag(tag, selfClosed))
        return false;
    if (tag != "plist" || selfClosed)
        return reader.Fail("not a property list");
    // Exactly one value is allowed: none fails in ReadValue, and a second one fails in CloseTag.
    if (!ReadValue(reader, out, 0) || !reader.CloseTag("plist"))
        return false;
    // Trailing white space and comments are accepted; anything else after the root element is an
    // error.
    if (!reader.AtEnd())
        return reader.Fail("text after the property list");
    return true;
}
