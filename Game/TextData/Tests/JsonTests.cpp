// The JSON reader's leniencies and errors (trailing commas, nulls between commas, duplicate keys,
// trimmed strings, escapes, literals, the root rule, the end of input, the depth limit), the
// writer's compact and pretty forms, equality, and the data-store operations.

#include <gtest/gtest.h>

#include <string>

#include "Game/TextData/Json.h"

namespace
{
using Game::FromUtf8;
using Game::JsonError;
using Game::JsonObject;
using Game::JsonParseException;
using Game::JsonParser;
using Game::ToUtf8;

// Writes back what was read, in the form without line breaks. A text the reader refuses makes this
// throw, so it suits just texts expected to parse.
std::string Compact(const char* text)
{
    return ToUtf8(JsonParser::ParseText(FromUtf8(text))->ToString());
}

struct ReadCase
{
    const char* text;
    const char* compact;
};

TEST(Json, ReadsLenientTexts)
{
    // A gap between two commas reads as null, but a comma next to a bracket adds nothing, so [,1,]
    // holds just 1. A repeated name keeps its last value. A backslash makes the next character
    // literal, so \n in the JSON text gives the letter n. The writer escapes braces, square
    // brackets and commas inside strings but leaves a colon bare.
    const ReadCase cases[] = {
        {"{}", "{}"},
        {"{\"a\":[]}", "{\"a\":[]}"},
        {"{\"a\":\"x\",}", "{\"a\":\"x\"}"},
        {"{\"a\":[1,,2]}", "{\"a\":[1,null,2]}"},
        {"{\"a\":[,1,]}", "{\"a\":[1]}"},
        {"{\"a\":\"x\",\"a\":\"y\"}", "{\"a\":\"y\"}"},
        {"{\"a\":\"  padded  \"}", "{\"a\":\"padded\"}"},
        {"{\"a\":\"   \"}", "{\"a\":\"\"}"},
        {"{\"a\":\"q\\\"uote\"}", "{\"a\":\"q\\\"uote\"}"},
        {"{\"a\":\"b\\\\s\"}", "{\"a\":\"b\\\\s\"}"},
        {"{\"a\":\"x\\ny\"}", "{\"a\":\"xny\"}"},
        {"{\"a\":\"{[:,]}\"}", "{\"a\":\"\\{\\[:\\,\\]\\}\"}"},
        {"{\"t\":true,\"f\":FALSE,\"n\":NuLL}", "{\"t\":True,\"f\":False,\"n\":null}"},
        {"{\"i\":42,\"neg\":-3,\"frac\":1.5}", "{\"i\":42,\"neg\":-3,\"frac\":1.5}"},
        {" \n { \"a\" : { \"b\" : [ \"c\" ] } } trailing", "{\"a\":{\"b\":[\"c\"]}}"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(Compact(c.text), c.compact) << c.text;
}

struct ErrorCase
{
    const char* text;
    JsonError code;
};

TEST(Json, RefusesMalformedTextsWithTheirCodes)
{
    // Running out of text gives UnexpectedEnd, while a wrong token gives the code for its place:
    // {"a" ends too soon, but {"a",1} has a comma where the colon belongs. 99999999999 is refused
    // though it is all digits; it exceeds 2147483647, the largest 32-bit signed integer.
    const ErrorCase cases[] = {
        {"", JsonError::UnexpectedEnd},
        {"   ", JsonError::UnexpectedEnd},
        {"[1]", JsonError::RootNotObject},
        {"\"text\"", JsonError::RootNotObject},
        {"{\"a\":+1}", JsonError::UnexpectedToken},
        {"{\"a\":1e5}", JsonError::UnexpectedToken},
        {"{\"a\":99999999999}", JsonError::UnexpectedToken},
        {"{\"a\":word}", JsonError::UnexpectedToken},
        {"{\"a\":}", JsonError::UnexpectedToken},
        {"{\"a\"", JsonError::UnexpectedEnd},
        {"{\"a\":\"open", JsonError::UnexpectedEnd},
        {"{\"a\":[1,2", JsonError::UnexpectedEnd},
        {"{\"a\":", JsonError::UnexpectedEnd},
        {"{1:2}", JsonError::NameNotString},
        {"{\"a\",1}", JsonError::ColonExpected},
        {"{\"a\" x:1}", JsonError::ColonExpected},
        {"{\"a\":1 \"b\":2}", JsonError::CommaOrBraceExpected},
        {"{\"a\":1]", JsonError::CommaOrBraceExpected},
    };
    for (const ErrorCase& c : cases)
    {
        try
        {
            JsonParser::ParseText(FromUtf8(c.text));
            ADD_FAILURE() << "no error for " << c.text;
        }
        catch (const JsonParseException& error)
        {
            EXPECT_EQ(error.GetCode(), c.code) << c.text << ": " << error.what();
        }
    }
}

// Wraps one number in depth containers, objects at even levels and arrays at odd ones. Level 0 is
// an object because the root must be one: Nested(3) gives {"k":[{"k":1}]}.
std::u16string Nested(int depth)
{
    std::u16string text;
    for (int i = 0; i < depth; ++i)
        text += i % 2 == 0 ? u"{\"k\":" : u"[";
    text += u"1";
    // Closes from the innermost level outwards, with the same parity test, so each bracket matches
    // its opener.
    for (int i = depth - 1; i >= 0; --i)
        text += i % 2 == 0 ? u"}" : u"]";
    return text;
}

TEST(Json, NestingPastTheLimitIsRefused)
{
    // Exactly the limit must pass, root included, and one container more must fail; together they
    // pin the boundary.
    EXPECT_NO_THROW(JsonParser::ParseText(Nested(Game::kJsonMaxDepth)));
    try
    {
        JsonParser::ParseText(Nested(Game::kJsonMaxDepth + 1));
        ADD_FAILURE() << "no error at depth 257";
    }
    catch (const JsonParseException& error)
    {
        EXPECT_EQ(error.GetCode(), JsonError::TooDeep);
    }
    // Far deeper text fails the same way, without exhausting the stack.
    EXPECT_THROW(JsonParser::ParseText(std::u16string(200000, u'[').insert(0, u"{\"a\":")),
                 JsonParseException);
}

TEST(Json, WritesCompactAndPretty)
{
    std::unique_ptr<JsonObject> object = JsonParser::ParseText(u"{\"a\":\"x\",\"l\":[\"1\",2]}");
    EXPECT_EQ(ToUtf8(object->ToString()).find('\n'), std::string::npos);
    Game::JsonObjectValue wrapped(std::move(object));
    // The wrapper's ToString() gives the pretty form, with the line break before a comma or
    // closing bracket rather than after it.
    EXPECT_EQ(ToUtf8(wrapped.ToString()), "{\"a\": \"x\"\n,\"l\": [\"1\"\n,2\n]\n}");
    // Pretty text reads back to the same tree.
    std::unique_ptr<JsonObject> back = JsonParser::ParseText(wrapped.ToString());
    EXPECT_TRUE(back->Equals(wrapped.Object()));
}

TEST(Json, NamesWithSpecialCharactersReadBack)
{
    JsonObject object;
    // Left bare, the quotation marks would end the name early on reading.
    object.Set(u"say \"hi\", {now}", u"x");
    std::unique_ptr<JsonObject> back = JsonParser::ParseText(object.ToString());
    EXPECT_TRUE(back->Equals(object)) << ToUtf8(object.ToString());
}

TEST(Json, NumbersWithEscapedSeparatorsReadBack)
{
    // A bare value keeps the separators it read escaped; written back they must stay inside it.
    for (const char16_t* text : {u"{\"n\": 1\\,5.0}", u"{\"n\": [a\\:b.c, -x\\\"y\\}]}", u"{\"n\": 2.\\\\}"})
    {
        std::unique_ptr<JsonObject> object = JsonParser::ParseText(text);
        for (bool pretty : {false, true})
        {
            std::unique_ptr<JsonObject> back;
            // Fatal on a throw: back would still be null when the next check dereferences it.
            ASSERT_NO_THROW(back = JsonParser::ParseText(object->ToString(pretty)))
                << ToUtf8(object->ToString(pretty));
            EXPECT_TRUE(back->Equals(*object)) << ToUtf8(object->ToString(pretty));
        }
    }
    std::unique_ptr<JsonObject> object = JsonParser::ParseText(u"{\"n\": 1\\,5.0}");
    // Equality alone would not show the written form: the number keeps its text, so .0 stays, and
    // its comma goes out escaped.
    EXPECT_EQ(ToUtf8(object->ToString()), "{\"n\":1\\,5.0}");
}

TEST(Json, EqualityComparesKeysValuesAndKinds)
{
    auto parse = [](const char* text) { return JsonParser::ParseText(FromUtf8(text)); };
    // Names may come in another order, but array elements may not, as [1,2] against [2,1] shows
    // below.
    EXPECT_TRUE(parse("{\"a\":\"1\",\"b\":[1]}")->Equals(*parse("{\"b\":[1],\"a\":\"1\"}")));
    EXPECT_FALSE(parse("{\"a\":\"1\"}")->Equals(*parse("{\"b\":\"1\"}")));
    EXPECT_FALSE(parse("{\"a\":\"1\"}")->Equals(*parse("{\"a\":1}")));
    EXPECT_FALSE(parse("{\"a\":[1,2]}")->Equals(*parse("{\"a\":[2,1]}")));
    EXPECT_FALSE(parse("{\"a\":{}}")->Equals(*parse("{\"a\":[]}")));
    EXPECT_TRUE(parse("{\"a\":null}")->Equals(*parse("{\"a\":NULL}")));
}

TEST(Json, DataStoreOperations)
{
    JsonObject root;
    root.Set(u"name", u"value");
    // Set refuses a name already present, unlike Put at the end, which replaces the value.
    EXPECT_THROW(root.Set(u"name", u"again"), Game::DataAccessError);
    Game::DataList& list = root.AddList(u"entries");
    EXPECT_THROW(root.AddList(u"entries"), Game::DataAccessError);
    list.Add(u"one").Add(u"two \"quoted\"");
    Game::DataObject& child = list.AddObject();
    child.Set(u"k", u"v");
    // Counts name and entries: the refused calls added nothing, and the list's own elements are
    // not included.
    EXPECT_EQ(root.Count(), 2);

    std::unique_ptr<JsonObject> back = JsonParser::ParseText(root.ToString());
    EXPECT_TRUE(back->Equals(root));
    EXPECT_EQ(back->GetString(u"name"), u"value");
    Game::DataList* entries = back->TryGetList(u"entries");
    ASSERT_NE(entries, nullptr);
    // The ReadNext calls advance one shared position, so they must follow the order of the Add
    // calls; a fourth read finds nothing left.
    EXPECT_EQ(entries->ReadNextString(), u"one");
    EXPECT_EQ(entries->ReadNextString(), u"two \"quoted\"");
    EXPECT_EQ(entries->ReadNextObject().GetString(u"k"), u"v");
    EXPECT_THROW(entries->ReadNextString(), Game::DataAccessError);
    EXPECT_THROW(entries->GetObject(0), Game::DataAccessError); // a string, not an object
    // Null stands for both a wrong kind and a missing name, where GetString and Get throw.
    EXPECT_EQ(back->TryGetList(u"name"), nullptr);              // another kind
    EXPECT_EQ(back->TryGetList(u"missing"), nullptr);
    EXPECT_THROW(back->GetString(u"entries"), Game::DataAccessError);
    EXPECT_THROW(back->Get(u"missing"), Game::DataAccessError);
    back->Put(u"name", std::make_unique<Game::JsonNumber>(u"7"));
    EXPECT_EQ(back->Get(u"name").Kind(), Game::JsonValueKind::Number);
}
} // namespace
