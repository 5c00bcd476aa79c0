/*
 * Builds a document tree from JSON text with a loop over an explicit state and a stack of open
 * containers, so nesting never uses the call stack. Both entry functions go through Parse, which
 * clears the document, cuts the text at its first NUL, checks its size and hands a Parser to
 * JSONDocument::Populate. Run then reads token by token: the string, number and word methods pass
 * one value to the document's handler calls, and Complete counts it in the innermost container and
 * picks the next state. The first error code recorded ends the loop, and the read position at that
 * moment becomes the reported offset.
 */
#include "Runtime/Serialize/JSONParser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The tree library's parse-error codes.
enum JSONParseErrorCode : int
{
    kNone = 0,
    kDocumentEmpty = 1,
    kDocumentRootNotSingular = 2,
    kValueInvalid = 3,
    kObjectMissName = 4,
    kObjectMissColon = 5,
    kObjectMissCommaOrCurlyBracket = 6,
    kArrayMissCommaOrSquareBracket = 7,
    kStringUnicodeEscapeInvalidHex = 8,
    kStringUnicodeSurrogateInvalid = 9,
    kStringEscapeInvalid = 10,
    kStringMissQuotationMark = 11,
    kStringInvalidEncoding = 12,
    kNumberTooBig = 13,
    kNumberMissFraction = 14,
    kNumberMissExponent = 15,
    kTermination = 16,
};

// Indexed by parse-error code, so the order must follow the enumerators above. The last entry, 17,
// has no enumerator here.
constexpr const char* kMessages[kMaxJSONParseErrorCode + 1] = {
    "No error.",
    "The document is empty.",
    "The document root must not follow by other values.",
    "Invalid value.",
    "Missing a name for object member.",
    "Missing a colon after a name of object member.",
    "Missing a comma or '}' after an object member.",
    "Missing a comma or ']' after an array element.",
    "Incorrect hex digit after \\u escape in string.",
    "The surrogate pair in string is invalid.",
    "Invalid escape character in string.",
    "Missing a closing quotation mark in string.",
    "Invalid encoding in string.",
    "Number too big to be stored in double.",
    "Miss fraction part in number.",
    "Miss exponent in number.",
    "Terminate parsing due to Handler error.",
    "Unspecific syntax error.",
};

// Bytes a string's plain run stops at: the quotation mark, the backslash and control bytes.
struct StopBytes
{
    // Indexed by the byte as unsigned. Bytes from 0x80 up stay false, so multi-byte UTF-8 text
    // passes through in the plain run without being looked at.
    bool table[256] = {};
    constexpr StopBytes()
    {
        for (int i = 0; i < 0x20; ++i)
            table[i] = true;
        table[static_cast<unsigned char>('"')] = true;
        table[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr StopBytes kStopBytes;

// An open container: its kind and how many elements (or members) it holds so far.
struct Frame
{
    bool isObject;
    // Handed to EndObject or EndArray, which takes that many finished members or elements off the
    // document's stack, so it must match exactly what was pushed since the container opened.
    rapidjson::SizeType count;
};

// Parses into the document's own value stack (its handler calls): each container is made at its
// final size when it closes, so no member table or array grows while the text is read.
class Parser
{
public:
    Parser(char* text, size_t length, bool inPlace) : m_Text(text), m_End(length), m_InPlace(inPlace) {}

    // The generator of JSONDocument::Populate: true when the text held one value, now on the stack.
    bool operator()(JSONDocument& handler) { return Run(handler); }
    // After success the offset is the end of the text. After a failure it is the byte the parser
    // was looking at, since the methods leave m_Pos there.
    JSONParseResult Result() const { return {m_Code, m_Pos}; }

private:
    // What the loop expects next. A closing bracket is accepted only in the two "after" states; an
    // empty container is closed by Open before either of the other states is entered.
    enum class State
    {
        kValue,
        kKey,
        kAfterElement,
        kAfterMember,
    };

    bool AtEnd() const { return m_Pos >= m_End; }
    // Gives NUL at the end of the text. No token starts with NUL, so callers can compare the
    // result directly and end-of-text falls into their error branch.
    char Peek() const { return AtEnd() ? '\0' : m_Text[m_Pos]; }
    void SkipBlanks()
    {
        while (!AtEnd())
        {
            const char c = m_Text[m_Pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_Pos;
        }
    }
    // Keeps the first code, so a later failure cannot hide the original cause. It returns false so
    // that callers can record an error and leave in one statement.
    bool Fail(int code)
    {
        if (m_Code == kNone)
            m_Code = code;
        return false;
    }
    // Moves past the word only on a full match and otherwise leaves m_Pos alone. It does not look
    // at the byte after the word: for "truex" it takes "true", and the stray x is then reported as
    // extra text after the root.
    bool Consume(const char* word)
    {
        const size_t n = std::strlen(word);
        if (m_End - m_Pos < n || std::memcmp(m_Text + m_Pos, word, n) != 0)
            return false;
        m_Pos += n;
        return true;
    }

    bool Run(JSONDocument& handler);
    // A string (value or key) given to the handler.
    bool ParseString(JSONDocument& handler, bool isKey);
    bool ParseEscapedString(JSONDocument& handler, bool isKey, size_t start, size_t plainEnd);
    bool ParseHex4(unsigned& out);
    bool ParseNumber(JSONDocument& handler);
    bool ParseWord(JSONDocument& handler);
    // A finished value: the root, or one more element or member of the innermost container.
    void Complete(State& state);
    bool Open(JSONDocument& handler, bool isObject, State& state);

    char* m_Text;
    size_t m_End;
    size_t m_Pos = 0;
    bool m_InPlace;
    int m_Code = kNone;
    // The open containers, outermost first. Living on the heap, it lets depth grow to the nesting
    // limit without using the thread's stack.
    std::vector<Frame> m_Stack;
    bool m_HaveRoot = false;
    // Decoded bytes of an escaped string in copying mode. It is cleared, not freed, between
    // strings, so its capacity is reused.
    std::vector<char> m_Scratch;
};

// Reads four digits, most significant first: "00e9" gives 0xE9. On a bad digit or the end of the
// text, m_Pos stays at that spot for the error offset.
bool Parser::ParseHex4(unsigned& out)
{
    out = 0;
    for (int i = 0; i < 4; ++i)
    {
        const char c = Peek();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return Fail(kStringUnicodeEscapeInvalidHex);
        out = out * 16 + digit;
        ++m_Pos;
    }
    return true;
}

// Expects m_Pos on the opening quotation mark. A string without escapes is handed over straight
// from the text; at the first backslash, control byte or missing end, ParseEscapedString takes
// over from that byte and also reports the errors.
bool Parser::ParseString(JSONDocument& handler, bool isKey)
{
    ++m_Pos; // the opening quotation mark
    const size_t start = m_Pos;
    // The plain run up to the first byte that needs a look.
    size_t end = start;
    while (end < m_End && !kStopBytes.table[static_cast<unsigned char>(m_Text[end])])
        ++end;
    if (end >= m_End || m_Text[end] != '"')
        return ParseEscapedString(handler, isKey, start, end);
    // No escape: the text as it stands.
    const rapidjson::SizeType length = static_cast<rapidjson::SizeType>(end - start);
    m_Pos = end + 1;
    if (m_InPlace)
    {
        // The handler gets a pointer into the text with copy set to false, so the terminator has
        // to be in the buffer itself. Overwriting the mark is harmless to parsing because m_Pos
        // was moved beyond it first.
        m_Text[end] = '\0'; // over the closing quotation mark, already passed
        return isKey ? handler.Key(m_Text + start, length, false)
                     : handler.String(m_Text + start, length, false);
    }
    const char* text = length != 0 ? m_Text + start : "";
    return isKey ? handler.Key(text, length, true) : handler.String(text, length, true);
}

bool Parser::ParseEscapedString(JSONDocument& handler, bool isKey, size_t start, size_t plainEnd)
{
    // Bytes before plainEnd need no decoding and are already where they belong, so writing starts
    // at the first special byte. An escape is longer than what it decodes to (2 bytes become 1, 6
    // become at most 3, 12 become 4), so this index never overtakes the read position.
    size_t write = plainEnd; // in place: where the next decoded byte goes
    m_Scratch.clear();
    if (!m_InPlace)
        m_Scratch.insert(m_Scratch.end(), m_Text + start, m_Text + plainEnd);
    m_Pos = plainEnd;
    auto emit = [&](char byte)
    {
        if (m_InPlace)
            m_Text[write++] = byte;
        else
            m_Scratch.push_back(byte);
    };
    for (;;)
    {
        if (AtEnd())
            return Fail(kStringMissQuotationMark);
        const char c = m_Text[m_Pos];
        if (c == '"')
            break;
        if (c == '\\')
        {
            ++m_Pos;
            const char e = Peek();
            ++m_Pos;
            switch (e)
            {
                case '"':
                    emit('"');
                    continue;
                case '\\':
                    emit('\\');
                    continue;
                case '/':
                    emit('/');
                    continue;
                case 'b':
                    emit('\b');
                    continue;
                case 'f':
                    emit('\f');
                    continue;
                case 'n':
                    emit('\n');
                    continue;
                case 'r':
                    emit('\r');
                    continue;
                case 't':
                    emit('\t');
                    continue;
                case 'u':
                    break;
                default:
                    // Back onto the offending letter, so the offset names it. If the backslash was
                    // the last byte, this also brings m_Pos back to the end of the text.
                    m_Pos -= 1;
                    return Fail(kStringEscapeInvalid);
            }
            unsigned code = 0;
            if (!ParseHex4(code))
                return false;
            if (code >= 0xD800 && code <= 0xDBFF)
            {
                if (!Consume("\\u"))
                    return Fail(kStringUnicodeSurrogateInvalid);
                unsigned low = 0;
                if (!ParseHex4(low))
                    return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return Fail(kStringUnicodeSurrogateInvalid);
                code = (((code - 0xD800) << 10) | (low - 0xDC00)) + 0x10000;
            }
            if (code < 0x80)
                emit(static_cast<char>(code));
            else if (code < 0x800)
            {
                // Two-byte UTF-8: the lead byte carries the top five bits, the second the low six.
                // U+00E9 becomes C3 A9.
                emit(static_cast<char>(0xC0 | (code >> 6)));
                emit(static_cast<char>(0x80 | (code & 0x3F)));
            }
            else if (code < 0x10000)
            {
                // Three-byte UTF-8 with 4, 6 and 6 bits. U+20AC becomes E2 82 AC.
                emit(static_cast<char>(0xE0 | (code >> 12)));
                emit(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                emit(static_cast<char>(0x80 | (code & 0x3F)));
            }
            else
            {
                // Four-byte UTF-8 with 3, 6, 6 and 6 bits, reached only through a joined surrogate
                // pair. U+1F600 becomes F0 9F 98 80.
                emit(static_cast<char>(0xF0 | (code >> 18)));
                emit(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                emit(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                emit(static_cast<char>(0x80 | (code & 0x3F)));
            }
            continue;
        }
        // JSON requires control bytes inside strings to be escaped, so a raw line feed or tab
        // stops the parse here.
        if (static_cast<unsigned char>(c) < 0x20)
            return Fail(kStringInvalidEncoding);
        // A run of plain bytes moves at once.
        size_t end = m_Pos + 1;
        while (end < m_End && !kStopBytes.table[static_cast<unsigned char>(m_Text[end])])
            ++end;
        const size_t run = end - m_Pos;
        if (m_InPlace)
        {
            // The source and destination overlap whenever the run is longer than the gap that
            // earlier escapes opened, hence memmove rather than memcpy.
            if (write != m_Pos)
                std::memmove(m_Text + write, m_Text + m_Pos, run);
            write += run;
        }
        else
            m_Scratch.insert(m_Scratch.end(), m_Text + m_Pos, m_Text + end);
        m_Pos = end;
    }
    // m_Pos is at the closing quotation mark, which the decoded text never passes.
    ++m_Pos;
    if (m_InPlace)
    {
        // Lands at or before the closing quotation mark, inside the string's own bytes. For "a\nb"
        // with the opening mark at offset 0, the decoded bytes fill offsets 1 to 3, the NUL goes
        // to 4, and the closing mark was at 6 minus 1, offset 5... the length is 3.
        m_Text[write] = '\0';
        const rapidjson::SizeType length = static_cast<rapidjson::SizeType>(write - start);
        return isKey ? handler.Key(m_Text + start, length, false)
                     : handler.String(m_Text + start, length, false);
    }
    const char* text = m_Scratch.empty() ? "" : m_Scratch.data();
    const rapidjson::SizeType length = static_cast<rapidjson::SizeType>(m_Scratch.size());
    return isKey ? handler.Key(text, length, true) : handler.String(text, length, true);
}

// Expects m_Pos on a minus sign or a digit. It scans the literal once, collecting the integer
// part, the fraction digits and the exponent, then stores it by the cheapest exact route: an
// integer kind, one multiplication or division of doubles, or the library conversion of the
// literal's text.
bool Parser::ParseNumber(JSONDocument& handler)
{
    const size_t start = m_Pos;
    const bool minus = Peek() == '-';
    if (minus)
    {
        ++m_Pos;
        if (Consume("Infinity"))
        {
            return handler.Double(-std::numeric_limits<double>::infinity());
        }
    }
    auto isDigit = [this]
    {
        const char c = Peek();
        return c >= '0' && c <= '9';
    };
    if (!isDigit())
        return Fail(kValueInvalid);
    uint64_t magnitude = 0;
    bool fits = true; // the integer part fits 64 bits unsigned
    int integerDigits = 0;
    // A leading zero stands alone, as JSON demands. In "01" the number ends after the 0, and the 1
    // is then reported by the caller as a missing comma or as extra text. The zero is not counted
    // in integerDigits, so "0.5" keeps its whole allowance of 19 digits.
    if (Peek() == '0')
        ++m_Pos;
    else
        while (isDigit())
        {
            const uint64_t digit = static_cast<uint64_t>(Peek() - '0');
            // Nineteen digits always fit; from the twentieth on each one is checked.
            if (integerDigits < 19)
                magnitude = magnitude * 10 + digit;
            else if (fits && magnitude <= (std::numeric_limits<uint64_t>::max() - digit) / 10)
                magnitude = magnitude * 10 + digit;
            else
                fits = false;
            ++integerDigits;
            ++m_Pos;
        }
    // The decimal digits as an integer significand and a count of fraction digits, for the exact
    // short form below.
    uint64_t significand = magnitude;
    int fractionDigits = 0;
    bool exactSignificand = fits && integerDigits <= 19;
    bool isDouble = false;
    if (Peek() == '.')
    {
        isDouble = true;
        ++m_Pos;
        if (!isDigit())
            return Fail(kNumberMissFraction);
        while (isDigit())
        {
            // The fraction's digits join the significand while it stays exact (19 digits in all).
            if (integerDigits + fractionDigits < 19)
            {
                // 12.5 becomes significand 125 with one fraction digit; 0.001 becomes 1 with
                // three.
                significand = significand * 10 + static_cast<uint64_t>(Peek() - '0');
                ++fractionDigits;
            }
            else
                exactSignificand = false;
            ++m_Pos;
        }
    }
    int64_t exponent = 0;
    if (Peek() == 'e' || Peek() == 'E')
    {
        isDouble = true;
        ++m_Pos;
        bool negativeExponent = false;
        if (Peek() == '+' || Peek() == '-')
        {
            negativeExponent = Peek() == '-';
            ++m_Pos;
        }
        if (!isDigit())
            return Fail(kNumberMissExponent);
        while (isDigit())
        {
            // Stops the exponent from growing beyond six digits, so an absurdly long one cannot
            // overflow. Its remaining digits are still consumed as part of the literal.
            if (exponent < 100000)
                exponent = exponent * 10 + (Peek() - '0');
            ++m_Pos;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (!isDouble && fits)
    {
        if (!minus)
        {
            // Tries the kinds from narrowest to widest: 5 is stored as Int, 3000000000 as Uint,
            // 5000000000 as Int64, and only values above the signed 64-bit range as Uint64.
            if (magnitude <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                handler.Int(static_cast<int32_t>(magnitude));
            else if (magnitude <= std::numeric_limits<uint32_t>::max())
                handler.Uint(static_cast<uint32_t>(magnitude));
            else if (magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                handler.Int64(static_cast<int64_t>(magnitude));
            else
                handler.Uint64(magnitude);
            return true;
        }
        if (magnitude <= 0x80000000ull)
        {
            // Negated in 64 bits because 2147483648 does not fit a 32-bit signed integer before
            // the sign is applied. The literal -0 arrives here and is stored as integer 0, while
            // -0.0 is a double and keeps its sign.
            handler.Int(static_cast<int32_t>(-static_cast<int64_t>(magnitude)));
            return true;
        }
        if (magnitude <= 0x8000000000000000ull)
        {
            // 2^63 has no positive signed 64-bit counterpart to negate, so the minimum is given
            // directly. Anything more negative falls through and becomes a double.
            handler.Int64(magnitude == 0x8000000000000000ull ? std::numeric_limits<int64_t>::min()
                                                             : -static_cast<int64_t>(magnitude));
            return true;
        }
    }
    // A significand below 2^53 and a power of ten up to 10^22 are both exact doubles, so one
    // multiplication or division gives the correctly rounded value, as the full conversion would.
    static constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int64_t scale = exponent - fractionDigits;
    if (exactSignificand && significand <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22)
    {
        double exact = static_cast<double>(significand);
        // 12.5 is 125 with scale -1, so 125 / 10; 1.5e3 is 15 with scale 2, so 15 * 100. Negative
        // scales divide because 0.1 and its powers are not exact doubles, and multiplying by them
        // would round twice.
        exact = scale < 0 ? exact / kExactPowersOfTen[-scale] : exact * kExactPowersOfTen[scale];
        return handler.Double(minus ? -exact : exact);
    }
    double value = 0.0;
    const char* first = m_Text + start;
    const char* last = m_Text + m_Pos;
    // The range starts at the minus sign, which from_chars accepts, so a converted value already
    // carries its sign. On an out-of-range result the function leaves value unchanged, so the
    // branch below has to set it, sign included.
    const std::from_chars_result parsed = std::from_chars(first, last, value);
    if (parsed.ec == std::errc::result_out_of_range)
    {
        // Past the double range when the first significant digit's decimal exponent is large;
        // otherwise below the smallest denormal.
        if (integerDigits > 0 && integerDigits - 1 + exponent > 0)
            return Fail(kNumberTooBig);
        value = minus ? -0.0 : 0.0;
    }
    else if (parsed.ec != std::errc() || parsed.ptr != last || std::isinf(value))
        return Fail(kNumberTooBig);
    return handler.Double(value);
}

// Any byte that starts no other kind of value ends up here, including a stray closing bracket and
// the end of the text. Thus "[1,]" fails as an invalid value at the bracket.
bool Parser::ParseWord(JSONDocument& handler)
{
    if (Consume("true"))
        handler.Bool(true);
    else if (Consume("false"))
        handler.Bool(false);
    else if (Consume("null"))
        handler.Null();
    else if (Consume("NaN"))
        handler.Double(std::numeric_limits<double>::quiet_NaN());
    else if (Consume("Infinity"))
        handler.Double(std::numeric_limits<double>::infinity());
    else
        return Fail(kValueInvalid);
    return true;
}

// A member is counted when its value is finished, not when its key is read. For the root, state is
// left as it was, because m_HaveRoot already ends the loop.
void Parser::Complete(State& state)
{
    if (m_Stack.empty())
    {
        m_HaveRoot = true;
        return;
    }
    Frame& top = m_Stack.back();
    ++top.count;
    state = top.isObject ? State::kAfterMember : State::kAfterElement;
}

bool Parser::Open(JSONDocument& handler, bool isObject, State& state)
{
    // Checked before anything is pushed, so m_Pos still points at the refused bracket. A container
    // may open while fewer than the limit are open, which makes the limit itself the deepest level
    // accepted.
    if (m_Stack.size() >= kMaxJSONNestingDepth)
    {
        ErrorStringMsg("JSON text nests deeper than %zu levels; it is not read", kMaxJSONNestingDepth);
        return Fail(kTermination);
    }
    ++m_Pos;
    if (isObject)
        handler.StartObject();
    else
        handler.StartArray();
    m_Stack.push_back(Frame{isObject, 0});
    SkipBlanks();
    const char close = isObject ? '}' : ']';
    // Empty containers must be closed here, because the key and value states treat a closing
    // bracket as an error. That same split is what refuses a trailing comma.
    if (Peek() == close)
    {
        ++m_Pos;
        // The frame goes before Complete runs, so that the finished container is counted in its
        // parent and not in itself.
        m_Stack.pop_back();
        if (isObject)
            handler.EndObject(0);
        else
            handler.EndArray(0);
        Complete(state);
        return true;
    }
    state = isObject ? State::kKey : State::kValue;
    return true;
}

// For {"a":[1,2]} the path is: open the object, read key a and the colon, open the array, count 1
// and 2, close it with EndArray(2), count it as the object's one member, then close with
// EndObject(1) and mark the root as found.
bool Parser::Run(JSONDocument& handler)
{
    SkipBlanks();
    if (AtEnd())
        return Fail(kDocumentEmpty);
    State state = State::kValue;
    while (!m_HaveRoot && m_Code == kNone)
    {
        switch (state)
        {
            case State::kValue:
            {
                SkipBlanks();
                const char c = Peek();
                if (c == '{' || c == '[')
                {
                    // The result needs no check: a refusal has set m_Code, which the loop
                    // condition tests.
                    Open(handler, c == '{', state);
                    break;
                }
                bool ok;
                if (c == '"')
                    ok = ParseString(handler, false);
                else if (c == '-' || (c >= '0' && c <= '9'))
                    ok = ParseNumber(handler);
                else
                    ok = ParseWord(handler);
                if (ok)
                    Complete(state);
                break;
            }
            case State::kKey:
                SkipBlanks();
                if (Peek() != '"')
                {
                    Fail(kObjectMissName);
                    break;
                }
                if (!ParseString(handler, true))
                    break;
                SkipBlanks();
                if (Peek() != ':')
                {
                    Fail(kObjectMissColon);
                    break;
                }
                ++m_Pos;
                state = State::kValue;
                break;
            case State::kAfterElement:
            case State::kAfterMember:
            {
                const bool inObject = state == State::kAfterMember;
                SkipBlanks();
                const char c = Peek();
                if (c == ',')
                {
                    ++m_Pos;
                    state = inObject ? State::kKey : State::kValue;
                }
                else if (c == (inObject ? '}' : ']'))
                {
                    ++m_Pos;
                    // Taken before the pop, which destroys the frame holding it.
                    const rapidjson::SizeType count = m_Stack.back().count;
                    m_Stack.pop_back();
                    if (inObject)
                        handler.EndObject(count);
                    else
                        handler.EndArray(count);
                    Complete(state);
                }
                else
                    Fail(inObject ? kObjectMissCommaOrCurlyBracket : kArrayMissCommaOrSquareBracket);
                break;
            }
        }
    }
    if (m_Code == kNone)
    {
        // The loop stops right after the root value, so whatever follows is examined here: blanks
        // are accepted, anything else is an error at its own offset.
        SkipBlanks();
        if (!AtEnd())
            Fail(kDocumentRootNotSingular);
    }
    return m_Code == kNone;
}

size_t TextLength(const char* text, size_t length)
{
    // A null text counts as empty and so ends as "The document is empty." rather than being
    // dereferenced.
    if (text == nullptr)
        return 0;
    const void* nul = std::memchr(text, '\0', length);
    return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;
}

JSONParseResult Parse(char* text, size_t length, bool inPlace, JSONDocument& document)
{
    // Cleared first so that the early return for an oversized text also leaves a null document,
    // whatever it held before.
    document.SetNull();
    // Measured before the limit is applied, so a large buffer with an early NUL is judged by its
    // text and not by its capacity.
    length = TextLength(text, length);
    if (length > kMaxJSONTextBytes)
    {
        ErrorStringMsg("JSON text of %zu bytes is longer than the %zu bytes read; it is not read", length,
                       kMaxJSONTextBytes);
        return {kTermination, 0};
    }
    // The document takes the root only when the whole text parsed; it stays null otherwise.
    Parser parser(text, length, inPlace);
    document.Populate(parser);
    return parser.Result();
}
} // namespace

JSONParseResult ParseJSONTextCopying(const char* text, size_t length, JSONDocument& document)
{
    // Nothing is written through the text when copying.
    return Parse(const_cast<char*>(text), length, false, document);
}

JSONParseResult ParseJSONTextInPlace(char* text, size_t length, JSONDocument& document)
{
    // The buffer is changed as the parse goes along, so after a failure it may already hold
    // decoded strings and terminators and cannot be parsed again as the original text.
    return Parse(text, length, true, document);
}

const char* JSONParseErrorMessage(int code)
{
    if (code < 0 || code > kMaxJSONParseErrorCode)
        return "Unknown error.";
    return kMessages[code];
}
