// Reading again a module another program wrote as no Windows-1251 text: the
// user chooses, once per version of the file, and the text in the program
// stays meanwhile.

#include "CommandFixture.h"

namespace {

class ReadAgain : public CommandTest {
protected:
    const TProject& Opened() {
        Spit(dir / "p" / "m.pua", "m\r\n");
        Spit(dir / "p" / "p.xml", "<project title=\"T\"><file flag=\"main\">m.pua</file></project>");
        Run([&] { OpenProjectFile(host, (dir / "p" / "p.xml").string()); });
        return *Ws().Projects().back();
    }
    // Another program's version, written beside and renamed over, as
    // editors save.
    void OtherProgramWrites(const std::string& bytes) {
        Spit(dir / "p" / "m.tmp", bytes);
        fs::rename(dir / "p" / "m.tmp", dir / "p" / "m.pua");
    }
};

TEST_F(ReadAgain, TextInAnotherEncodingIsReadOnlyWhenTheUserSays) {
    const TProject& p = Opened();
    const struct {
        const char* what;
        std::string bytes;
        const char* seenAs;  // nullptr: read without a question
    } cases[] = {
        {"UTF-8", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n", "UTF-8"},
        {"binary", std::string("PK\x03\x04\0\0\x01", 7), "двоичные данные"},
        {"Windows-1251", Cp("Привет\r\n"_cp), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TStringList before = Module(p, "m.pua")->lines;
        OtherProgramWrites(c.bytes);
        if (!c.seenAs) {
            Run([&] { ReloadChangedFiles(host); });
            EXPECT_TRUE(Asked().empty());
            EXPECT_EQ(Module(p, "m.pua")->lines, LoadLinesFromFile(dir / "p" / "m.pua"));
            continue;
        }
        dialogs.answers = {"no"};
        Run([&] { ReloadChangedFiles(host); });
        const std::vector<std::string> asked = Asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(Cp("не текст в кодировке Windows-1251"_cp)), std::string::npos);
        EXPECT_NE(asked[0].find(codepage::FromUtf8(c.seenAs)), std::string::npos);
        EXPECT_EQ(Module(p, "m.pua")->lines, before);
        // The same version is not asked about again.
        Run([&] { ReloadChangedFiles(host); });
        EXPECT_TRUE(Asked().empty());
        // A later version is; «Да» reads it as it is.
        OtherProgramWrites(c.bytes + "x");
        dialogs.answers = {"yes"};
        Run([&] { ReloadChangedFiles(host); });
        EXPECT_EQ(Asked().size(), 1u);
        EXPECT_EQ(Module(p, "m.pua")->lines, LoadLinesFromFile(dir / "p" / "m.pua"));
    }
}

}  // namespace
