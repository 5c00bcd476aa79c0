// The cached save file: filling, editing, bytes and synchronisation with its target.

#include "Game/Save/Json/SaveKit3File.h"
#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

namespace
{
// Type names are spelled out as literals, not asked from the serializers, so a change of a stored
// name shows up here as a text mismatch.
const std::string kInt = "System.Int32,mscorlib";

// Joins the parts as they are, with no spaces and no escaping, so a string value must bring its
// own quotes: type System.String,mscorlib goes with "\"x\"", an integer with plain "7".
std::string Entry(const std::string& key, const std::string& type, const std::string& value)
{
    return "\"" + key + "\":{\"__type\":\"" + type + "\",\"value\":" + value + "}";
}
} // namespace

// Opening a target that does not exist gives an empty file object, not null. From there each edit
// stays in memory until Sync, which is why the target is looked for both before and after the two
// saves.
TEST_F(SaveKit3Test, CachedFileEditsInMemoryOnly)
{
    SaveKit3Settings target = Target("cache.json");
    std::unique_ptr<SaveKit3File> file = SaveKit3File::Open(target);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->GetKeys().empty());
    EXPECT_TRUE(file->GetBytes().empty());
    EXPECT_EQ(file->LoadRawString(), "");
    EXPECT_EQ(file->LoadOr("missing", -1), -1);
    EXPECT_TRUE(file->Sync()); // nothing to write
    EXPECT_FALSE(Exists(Persistent("cache.json")));

    ASSERT_TRUE(file->Save("b", 7));
    ASSERT_TRUE(file->Save("a", std::string("x")));
    // Size adds up value bytes only; key names, type names and braces do not count.
    EXPECT_EQ(file->Size(), 1u + 3u); // "7" and "\"x\""
    EXPECT_EQ(file->GetKeys(), (std::vector<std::string>{"a", "b"}));
    // Compares addresses, so the lookup has to return the one shared serializer of the type and
    // not an equal copy.
    EXPECT_EQ(file->GetKeyType("b"), &SaveKit3Serializer<std::int32_t>());
    EXPECT_EQ(file->GetKeyType("zzz"), nullptr);
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kKeyNotFound);
    int b = 0;
    EXPECT_TRUE(file->Load("b", b));
    EXPECT_EQ(b, 7);
    std::string wrong;
    // The stored type of "b" is an integer, so asking for a string fails as a cast and does not
    // convert 7 to text.
    EXPECT_FALSE(file->Load("b", wrong));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kInvalidCast);
    EXPECT_FALSE(Exists(Persistent("cache.json")));

    ASSERT_TRUE(file->Sync());
    EXPECT_EQ(ReadFile(Persistent("cache.json")),
              "{" + Entry("a", "System.String,mscorlib", "\"x\"") + "," + Entry("b", kInt, "7") + "}");

    // Bytes read back give the same keys, types and value bytes.
    std::unique_ptr<SaveKit3File> copy = SaveKit3File::FromBytes(file->GetBytes(), target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBytes(), file->GetBytes());
    EXPECT_EQ(copy->GetKeyType("a"), &SaveKit3Serializer<std::string>());
}

TEST_F(SaveKit3Test, CachedFileSyncReplacesOrMerges)
{
    SaveKit3Settings target = Target("sync.json");
    ASSERT_TRUE(SaveKit3::Save("keep", 1, target));
    ASSERT_TRUE(SaveKit3::Save("drop", 2, target));
    // The text on disk now starts with an entry whose type name has no serializer. Its value
    // {"q":1} has to come back unchanged from the syncs below.
    WriteFile(Persistent("sync.json"), "{" + Entry("gone", "Gone.Type,Old", "{\"q\":1}") + "," +
                                           Entry("keep", kInt, "1") + "," + Entry("drop", kInt, "2") + "}");

    // From its whole target: a deleted key leaves the target at Sync; unknown types keep their bytes.
    std::unique_ptr<SaveKit3File> whole = SaveKit3File::Open(target);
    ASSERT_NE(whole, nullptr);
    // The key is present and still gives null, because its type name resolves to nothing. A null
    // type alone therefore does not prove that a key is missing.
    EXPECT_EQ(whole->GetKeyType("gone"), nullptr);
    whole->DeleteKey("drop");
    ASSERT_TRUE(whole->Sync());
    EXPECT_EQ(ReadFile(Persistent("sync.json")),
              "{" + Entry("gone", "Gone.Type,Old", "{\"q\":1}") + "," + Entry("keep", kInt, "1") + "}");

    // From bytes: the target's other keys stay, after the file's own.
    std::unique_ptr<SaveKit3File> partial =
        SaveKit3File::FromBytes(AsBytes("{" + Entry("new", kInt, "5") + "}"), target);
    ASSERT_NE(partial, nullptr);
    // This file was not opened from the target, so it cannot tell which of the target's keys were
    // deleted on purpose. Sync puts "new" first and carries "gone" and "keep" over behind it.
    ASSERT_TRUE(partial->Sync());
    EXPECT_EQ(*SaveKit3::GetKeys(target), (std::vector<std::string>{"new", "gone", "keep"}));

    // Emptied and synchronised, a whole-target file clears its target.
    std::unique_ptr<SaveKit3File> emptied = SaveKit3File::Open(target);
    emptied->Clear();
    // Unlike the never-filled file of the first test, whose Sync creates nothing, this one must
    // write although it holds no keys; otherwise the three old entries would survive.
    ASSERT_TRUE(emptied->Sync());
    EXPECT_EQ(ReadFile(Persistent("sync.json")), "{}");
}

TEST_F(SaveKit3Test, CachedFileRefusesDamagedText)
{
    // The array is opened with [ but the next closing sign is }, so the value never ends properly.
    WriteFile(Persistent("bad.json"), "{\"k\":{\"value\":[1,2}");
    EXPECT_EQ(SaveKit3File::Open(Target("bad.json")), nullptr);
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
    // No bytes at all are refused too: only a missing target counts as an empty file, not an empty
    // text.
    EXPECT_EQ(SaveKit3File::FromBytes(AsBytes("")), nullptr);

    std::unique_ptr<SaveKit3File> file = SaveKit3File::FromBytes(AsBytes("{" + Entry("a", kInt, "1") + "}"));
    ASSERT_NE(file, nullptr);
    // Entry "b" is complete and only "c" is cut off. Taking entries over while still parsing would
    // leave "b" in the file, so the whole text must be read before the old content is replaced.
    EXPECT_FALSE(file->LoadFromBytes(AsBytes("{" + Entry("b", kInt, "2") + ",\"c\":")));
    EXPECT_EQ(file->GetKeys(), (std::vector<std::string>{"a"})); // nothing of the damaged text was taken
    EXPECT_TRUE(file->LoadFromBytes(AsBytes("{" + Entry("a", kInt, "3") + "}")));
    EXPECT_EQ(file->LoadOr("a", 0), 3);
}

TEST_F(SaveKit3Test, CachedFileKeepsValuesThroughManyReplacements)
{
    std::unique_ptr<SaveKit3File> file = SaveKit3File::FromBytes(AsBytes("{" + Entry("fixed", kInt, "42") + "}"));
    ASSERT_NE(file, nullptr);
    // "churn" grows by one character each round, from 100 to 399, so its new value never fits in
    // the room of the old one. "fixed" is not touched and must survive all the moves.
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_TRUE(file->Save("churn", std::string(static_cast<std::size_t>(100 + i), 'a' + static_cast<char>(i % 26))));
        // Round 0 deletes "gone" before it was ever saved, so deleting an absent key must do no
        // harm. The last round is 299, and 299 % 7 is 5, so the loop ends with the key saved.
        if (i % 7 == 0)
            file->DeleteKey("gone");
        else
            ASSERT_TRUE(file->Save("gone", i));
    }
    EXPECT_EQ(file->LoadOr("fixed", 0), 42);
    EXPECT_EQ(file->LoadOr("churn", std::string()), std::string(399, 'a' + 299 % 26));
    EXPECT_EQ(file->LoadOr("gone", 0), 299);
    // "42" takes 2 bytes, the 399 letters with their two quotes 401, and "299" takes 3: 406 in
    // all, with nothing left over from the replaced values.
    EXPECT_EQ(file->Size(), 2u + 401u + 3u);
}
