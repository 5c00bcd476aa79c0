// The writer's reference modes, references of engine objects and named-member writes, over a small
// stand-in engine object type (an id, a liveness flag and one stored member).

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "Game/Save/Json/SaveKit3DurezObjectType.h"
#include "Game/Save/Json/SaveKit3Stream.h"

#include <map>

namespace
{
struct Piece
{
    SaveKit3ObjectId id = 0;
    bool alive = true;
    std::int32_t score = 0;
};

// The live pieces by instance id; the liveness seam and the serializer's look-up read it.
std::map<SaveKit3ObjectId, Piece*>& Pieces()
{
    static std::map<SaveKit3ObjectId, Piece*> pieces;
    return pieces;
}
std::vector<std::unique_ptr<Piece>>& Made()
{
    static std::vector<std::unique_ptr<Piece>> made;
    return made;
}

bool PieceIsAlive(SaveKit3ObjectId id)
{
    auto it = Pieces().find(id);
    return it != Pieces().end() && it->second->alive;
}

struct Scored
{
    std::int32_t points = 0;
};

struct Holder
{
    Piece* piece = nullptr;
    std::int32_t points = 0;
};

class PieceSerializer final : public SaveKit3DurezObjectType<Piece*>
{
public:
    PieceSerializer() : SaveKit3DurezObjectType<Piece*>("Game.Piece", "Game") {}
    SaveKit3ObjectId InstanceIdOf(Piece* const& value) const override { return value->alive ? value->id : 0; }
    Piece* ObjectOfInstanceId(SaveKit3ObjectId id) const override
    {
        return PieceIsAlive(id) ? Pieces()[id] : nullptr;
    }
    Piece* CreateNew(SaveKit3Reader&) const override
    {
        Made().push_back(std::make_unique<Piece>());
        Piece* piece = Made().back().get();
        piece->id = 1000 + static_cast<SaveKit3ObjectId>(Made().size());
        Pieces()[piece->id] = piece;
        return piece;
    }
    void WriteDurezObject(Piece* const& value, SaveKit3Writer& writer) const override
    {
        writer.WriteProperty("score", value->score);
    }
    bool ReadMember(SaveKit3Reader& reader, const std::string& key, Piece*& target) const override
    {
        if (key != "score")
            return false;
        reader.ReadTyped(target->score);
        return true;
    }
};
} // namespace

template <>
struct SaveKit3SerializerFactory<Piece*>
{
    static std::unique_ptr<SaveKit3Type> Make() { return std::make_unique<PieceSerializer>(); }
};

template <>
struct SaveKit3Members<Scored>
{
    static constexpr const char* kFullName = "Game.Scored";
    static constexpr const char* kAssembly = "Game";
    static constexpr auto kMembers =
        std::make_tuple(SaveKit3StaticMember<Scored, std::int32_t>{"points", &Scored::points});
};

template <>
struct SaveKit3Members<Holder>
{
    static constexpr const char* kFullName = "Game.Holder";
    static constexpr const char* kAssembly = "Game";
    static constexpr auto kMembers =
        std::make_tuple(SaveKit3StaticMember<Holder, Piece*>{"piece", &Holder::piece},
                        SaveKit3StaticMember<Holder, std::int32_t>{"points", &Holder::points});
};

namespace
{
class SaveKit3WriterTest : public SaveKit3Test
{
protected:
    void SetUp() override
    {
        SaveKit3Test::SetUp();
        SetSaveKit3ObjectLiveness(&PieceIsAlive);
        Pieces().clear();
        Made().clear();
        m_Red = {7, true, 5};
        Pieces()[m_Red.id] = &m_Red;
    }
    void TearDown() override
    {
        m_Manager.Stop();
        SetSaveKit3ObjectLiveness(nullptr);
        Pieces().clear();
        std::vector<std::unique_ptr<Piece>>().swap(Made());
        SaveKit3Test::TearDown();
    }

    // The text one object's members make, written through `write`.
    template <typename Write>
    std::string Text(Write&& write, SaveKit3ReferenceMode memberMode = SaveKit3ReferenceMode::kByRef)
    {
        SaveKit3Settings settings = Target("m", SaveKit3Location::kMemory);
        settings.memberReferenceMode = memberMode;
        std::unique_ptr<SaveKit3Writer> writer =
            SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), settings, true, false);
        write(*writer);
        writer->Save(false);
        return AsText(writer->Stream().Bytes());
    }

    std::string Id(const Piece& piece) const { return m_Manager.Id(piece.id); }

    Piece m_Red;
    ScopedReferenceManager m_Manager;
};

TEST_F(SaveKit3WriterTest, ReferenceModesChooseReferenceContentOrBoth)
{
    Piece* red = &m_Red;
    auto property = [&](SaveKit3ReferenceMode mode)
    { return Text([&](SaveKit3Writer& w) { w.WriteProperty("p", red, mode); }); };
    // Without a manager every mode writes the content: nothing else could name the piece.
    for (SaveKit3ReferenceMode mode : {SaveKit3ReferenceMode::kByRef, SaveKit3ReferenceMode::kByValue,
                                       SaveKit3ReferenceMode::kByRefAndValue})
        EXPECT_EQ(property(mode), "{\"p\":{\"score\":5}}") << static_cast<int>(mode);

    m_Manager.Start();
    std::string byRef = property(SaveKit3ReferenceMode::kByRef);
    EXPECT_EQ(byRef, "{\"p\":{\"_ref\":" + Id(m_Red) + "}}");
    EXPECT_EQ(property(SaveKit3ReferenceMode::kByRefAndValue),
              "{\"p\":{\"_ref\":" + Id(m_Red) + ",\"score\":5}}");
    EXPECT_EQ(property(SaveKit3ReferenceMode::kByValue), "{\"p\":{\"score\":5}}");
    // The settings' member mode applies when the call names none.
    EXPECT_EQ(Text([&](SaveKit3Writer& w) { w.WriteProperty("p", red); }, SaveKit3ReferenceMode::kByValue),
              "{\"p\":{\"score\":5}}");
}

TEST_F(SaveKit3WriterTest, WriteRefGivesOneIdPerObject)
{
    m_Manager.Start();
    EXPECT_FALSE(m_Manager->Contains(m_Red.id));
    std::string text = Text(
        [&](SaveKit3Writer& w)
        {
            w.WritePropertyByRef("a", m_Red.id);
            w.WritePropertyByRef("b", m_Red.id);
        });
    ASSERT_TRUE(m_Manager->Contains(m_Red.id));
    EXPECT_EQ(text, "{\"a\":{\"_ref\":" + Id(m_Red) + "},\"b\":{\"_ref\":" + Id(m_Red) + "}}");
    EXPECT_EQ(m_Manager->HasReferences(), true);
}

TEST_F(SaveKit3WriterTest, MissingObjectsWriteNullAndRaiseNothing)
{
    m_Manager.Start();
    Piece* none = nullptr;
    m_Red.alive = false;
    EXPECT_EQ(Text(
                  [&](SaveKit3Writer& w)
                  {
                      w.WritePropertyByRef("gone", m_Red.id);
                      w.WritePropertyByRef("never", 0);
                      w.WriteProperty("null", none);
                      w.WriteProperty("nullByValue", none, SaveKit3ReferenceMode::kByValue);
                  }),
              "{\"gone\":null,\"never\":null,\"null\":null,\"nullByValue\":null}");
    EXPECT_FALSE(m_Manager->HasReferences());

    // A destroyed object written by value cannot be stored; the message ends with its type.
    Piece* gone = &m_Red;
    try
    {
        Text([&](SaveKit3Writer& w) { w.WriteProperty("p", gone); });
        ADD_FAILURE() << "a destroyed object was written";
    }
    catch (const SaveKit3Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kArgument);
        EXPECT_TRUE(error.Message().ends_with("Game.Piece")) << error.Message();
    }
}

TEST_F(SaveKit3WriterTest, NamedMemberWritesFindTheMemberOrNameBoth)
{
    Scored scored{42};
    EXPECT_EQ(Text([&](SaveKit3Writer& w) { w.WritePrivateField("points", scored); }), "{\"points\":42}");
    EXPECT_EQ(Text([&](SaveKit3Writer& w) { w.WriteProperty("whole", scored); }),
              "{\"whole\":{\"points\":42}}");
    EXPECT_EQ(SaveKit3Serializer<Scored>().TypeName(), "Game.Scored,Game");
    try
    {
        Text([&](SaveKit3Writer& w) { w.WritePrivateProperty("bonus", scored); });
        ADD_FAILURE() << "a missing member was written";
    }
    catch (const SaveKit3Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kMissingMember);
        EXPECT_NE(error.Message().find("bonus"), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find("Game.Scored"), std::string::npos) << error.Message();
    }
}

TEST_F(SaveKit3WriterTest, SavedKeysUseTheTopLevelModeAndReadBackByReference)
{
    m_Manager.Start();
    SaveKit3Settings file = Target("pieces.json");
    file.referenceMode = SaveKit3ReferenceMode::kByRefAndValue;
    Piece* red = &m_Red;
    ASSERT_TRUE(SaveKit3::Save("red", red, file));
    const std::string id = Id(m_Red);
    EXPECT_EQ(ReadFile(Persistent("pieces.json")),
              "{\"red\":{\"__type\":\"Game.Piece,Game\",\"value\":{\"_ref\":" + id + ",\"score\":5}}}");

    // A known id gives back the same object with the stored content applied.
    m_Red.score = 1;
    Piece* back = nullptr;
    ASSERT_TRUE(SaveKit3::LoadInto("red", back, &file));
    EXPECT_EQ(back, &m_Red);
    EXPECT_EQ(m_Red.score, 5);

    // In another scene (a new manager) the id is unknown: a new piece is made and registered under it.
    m_Manager.Stop();
    m_Manager.Start();
    Piece* fresh = nullptr;
    ASSERT_TRUE(SaveKit3::LoadInto("red", fresh, &file));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, &m_Red);
    EXPECT_EQ(fresh->score, 5);
    EXPECT_EQ(std::to_string(m_Manager->GetId(fresh->id)), id);

    // A stored null clears the target.
    Piece* none = nullptr;
    ASSERT_TRUE(SaveKit3::Save("none", none, file));
    ASSERT_TRUE(SaveKit3::LoadInto("none", fresh, &file));
    EXPECT_EQ(fresh, nullptr);
}

TEST_F(SaveKit3WriterTest, AWriterReservesWhatTheLastSaveOfItsThreadWrote)
{
    auto save = [](const std::string& text)
    {
        std::unique_ptr<SaveKit3Writer> writer = SaveKit3Writer::Create(
            std::make_unique<SaveKit3Stream>(), Target("m", SaveKit3Location::kMemory), true, false);
        writer->Write("k", text);
        writer->Save(false);
        return writer->Stream().Bytes().size();
    };
    const std::size_t saved = save(std::string(100000, 'a'));
    std::unique_ptr<SaveKit3Writer> next = SaveKit3Writer::Create(
        std::make_unique<SaveKit3Stream>(), Target("m", SaveKit3Location::kMemory), true, false);
    EXPECT_GE(next->Stream().Bytes().capacity(), saved);
    // A stream that already holds bytes is left as it is.
    std::unique_ptr<SaveKit3Writer> holding =
        SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(std::vector<std::uint8_t>{'{'}),
                               Target("m", SaveKit3Location::kMemory), false, false);
    EXPECT_LT(holding->Stream().Bytes().capacity(), saved);
    // The hint follows the last save, small ones too.
    save("b");
    std::unique_ptr<SaveKit3Writer> after = SaveKit3Writer::Create(
        std::make_unique<SaveKit3Stream>(), Target("m", SaveKit3Location::kMemory), true, false);
    EXPECT_LT(after->Stream().Bytes().capacity(), saved);

    EXPECT_EQ(SaveKit3OutputReserve(0), 0u);
    EXPECT_EQ(SaveKit3OutputReserve(800), 900u);
    EXPECT_EQ(SaveKit3OutputReserve(kSaveKit3MaxOutputReserve - 1), kSaveKit3MaxOutputReserve);
    EXPECT_EQ(SaveKit3OutputReserve(~std::size_t(0)), kSaveKit3MaxOutputReserve);
}

TEST_F(SaveKit3WriterTest, OverwriteOffKeepsOnlyTheNewKeys)
{
    SaveKit3Settings file = Target("keys.json");
    ASSERT_TRUE(SaveKit3::Save("b", 1, file));
    ASSERT_TRUE(SaveKit3::Save("a", 1, file));
    {
        std::unique_ptr<SaveKit3Writer> writer = SaveKit3Writer::Create(file);
        ASSERT_NE(writer, nullptr);
        writer->Write("a", 2);
        writer->Save();
    }
    EXPECT_EQ(ReadFile(Persistent("keys.json")), "{\"a\":{\"__type\":\"System.Int32,mscorlib\",\"value\":2},"
                                                 "\"b\":{\"__type\":\"System.Int32,mscorlib\",\"value\":1}}");
    {
        std::unique_ptr<SaveKit3Writer> writer = SaveKit3Writer::Create(file);
        writer->Write("c", 3);
        writer->Save(false);
    }
    EXPECT_EQ(ReadFile(Persistent("keys.json")),
              "{\"c\":{\"__type\":\"System.Int32,mscorlib\",\"value\":3}}");
}
TEST_F(SaveKit3WriterTest, NamedMemberWritesByReferenceNameTheEngineObject)
{
    Holder holder{&m_Red, 3};
    EXPECT_EQ(SaveKit3Serializer<Holder>().TypeName(), "Game.Holder,Game");
    using Write = void (SaveKit3Writer::*)(std::string_view, const Holder&);
    for (Write write : {static_cast<Write>(&SaveKit3Writer::WritePrivateFieldByRef<Holder>),
                        static_cast<Write>(&SaveKit3Writer::WritePrivatePropertyByRef<Holder>)})
    {
        auto text = [&] { return Text([&](SaveKit3Writer& w) { (w.*write)("piece", holder); }); };
        // Without a manager nothing can name the piece; with one, its reference alone.
        EXPECT_EQ(text(), "{\"piece\":{}}");
        m_Manager.Start();
        // Written first: the write gives the piece its reference id.
        const std::string written = text();
        EXPECT_EQ(written, "{\"piece\":{\"_ref\":" + Id(m_Red) + "}}");
        m_Red.alive = false;
        EXPECT_EQ(text(), "{\"piece\":null}") << "a destroyed object counts as none";
        m_Red.alive = true;
        holder.piece = nullptr;
        EXPECT_EQ(text(), "{\"piece\":null}");
        holder.piece = &m_Red;
        m_Manager.Stop();

        struct Case
        {
            const char* member;
            SaveKit3ErrorKind kind;
        };
        for (const Case& row : {Case{"points", SaveKit3ErrorKind::kInvalidCast},
                                Case{"bonus", SaveKit3ErrorKind::kMissingMember}})
        {
            try
            {
                Text([&](SaveKit3Writer& w) { (w.*write)(row.member, holder); });
                ADD_FAILURE() << row.member << " was written by reference";
            }
            catch (const SaveKit3Exception& error)
            {
                EXPECT_EQ(error.Kind(), row.kind) << row.member;
                EXPECT_NE(error.Message().find(row.member), std::string::npos) << error.Message();
                EXPECT_NE(error.Message().find("Game.Holder"), std::string::npos) << error.Message();
            }
        }
    }
}

TEST_F(SaveKit3WriterTest, AnAppendingWriterAddsItsTextAfterTheStoredBytes)
{
    SaveKit3Settings target = Target("log.json");
    WriteFile(Persistent("log.json"), "{\"old\":1}");
    std::unique_ptr<SaveKit3Writer> writer = SaveKit3Writer::Create(target, false, true, true);
    ASSERT_NE(writer, nullptr);
    writer->Write("entry", std::int32_t(5));
    writer->Save();
    // Nothing merged, nothing replaced: the stored bytes, then the new entry.
    EXPECT_EQ(ReadFile(Persistent("log.json")),
              "{\"old\":1}\"entry\":{\"__type\":\"System.Int32,mscorlib\",\"value\":5}");
    EXPECT_FALSE(Exists(Persistent("log.json") + kSaveKit3TemporarySuffix));

    // A writer for a path takes the given settings for that path and replaces the target.
    SaveKit3Settings base = Target("unused.json");
    base.memberReferenceMode = SaveKit3ReferenceMode::kByValue;
    std::unique_ptr<SaveKit3Writer> byPath = SaveKit3Writer::Create("other.json", base);
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->Settings().path, "other.json");
    EXPECT_EQ(byPath->Settings().memberReferenceMode, SaveKit3ReferenceMode::kByValue);
    byPath->Write("k", std::int32_t(1));
    byPath->Save();
    EXPECT_EQ(ReadFile(Persistent("other.json")),
              "{\"k\":{\"__type\":\"System.Int32,mscorlib\",\"value\":1}}");
    EXPECT_FALSE(Exists(Persistent("unused.json")));
}
} // namespace
