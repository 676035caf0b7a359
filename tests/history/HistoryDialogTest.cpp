// The history's dialogs on the offscreen platform: a version compared with
// the text now and given back, a damaged one refused, the project at a time.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "history/HistoryDialog.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kProject = "/home/u/квест.xml";
const std::string kModule = std::string("главная.pua"_cp);
// Base time for every kept version; the offsets added to it order the versions.
constexpr THistoryTime kStart = 1'700'000'000;

class HistoryDialogTest : public ::testing::Test {
protected:
    fs::path dir;
    std::unique_ptr<THistory> history;
    // Each test gets a fresh folder from mkdtemp, which fills in the XXXXXX of the template in
    // place; that is why the template lives in a modifiable std::string.
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "kestrun-history-dialog-XXXXXX").string();
        dir = ::mkdtemp(t.data());
        history = std::make_unique<THistory>(dir / "history");
    }
    // The history is reset first, then the folder it used is removed.
    void TearDown() override {
        history.reset();
        fs::remove_all(dir);
    }
};

// The marked lines of a view: its text with each block's mark colour told apart.
int MarkedLines(QPlainTextEdit* view) { return int(view->extraSelections().size()); }

// Two versions are kept, the Reload one 60 seconds after the Save one. The list shows the newest
// first, with each event's caption in column 2. By default the old view shows a unified comparison
// of the selected version against the text as it is now.
TEST_F(HistoryDialogTest, ComparesAVersionAndGivesItBack) {
    const std::string older = std::string("room = \"дом\"\r\nx = 1\r\n"_cp);
    const std::string newer = std::string("room = \"сад\"\r\nx = 1\r\n"_cp);
    history->Keep(kProject, kModule, older, THistoryEvent::Save, kStart);
    history->Keep(kProject, kModule, newer, THistoryEvent::Reload, kStart + 60);
    const std::string now = std::string("room = \"сад\"\r\nx = 2\r\n"_cp);
    THistoryDialog dialog(*history, kProject, kModule, now);
    ASSERT_EQ(dialog.VersionList()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.VersionList()->topLevelItem(0)->text(2), ToQt(EventCaption(THistoryEvent::Reload)));
    EXPECT_EQ(dialog.VersionList()->topLevelItem(1)->text(2), ToQt(EventCaption(THistoryEvent::Save)));

    // The newest version is shown first: one line differs from the text now.
    const QString unified = dialog.OldView()->toPlainText();
    EXPECT_TRUE(unified.contains(QStringLiteral("- x = 1"))) << unified.toStdString();
    EXPECT_TRUE(unified.contains(QStringLiteral("+ x = 2")));
    EXPECT_TRUE(unified.contains(QStringLiteral("  room = \"сад\"")));
    // Only the "- x = 1" and "+ x = 2" lines are marked; the unchanged room line gets no mark.
    EXPECT_EQ(MarkedLines(dialog.OldView()), 2);

    // The older one, side by side: the old text left, the text now right, lines aligned.
    dialog.VersionList()->setCurrentItem(dialog.VersionList()->topLevelItem(1));
    // Selecting the older row and then checking side by side fills both views. The two views must
    // have equal line counts, with the old text on the left and the current text on the right.
    dialog.SideBySide()->setChecked(true);
    const QStringList left = dialog.OldView()->toPlainText().split(QLatin1Char('\n'));
    const QStringList right = dialog.NewView()->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(left.size(), right.size());
    EXPECT_TRUE(left.contains(QStringLiteral("room = \"дом\"")));
    EXPECT_TRUE(right.contains(QStringLiteral("x = 2")));
    EXPECT_FALSE(left.contains(QStringLiteral("x = 2")));

    ASSERT_TRUE(dialog.RestoreButton()->isEnabled());
    // Restore accepts the dialog and exposes the selected version's bytes, here the Save-event
    // text with its \r\n line ends intact.
    dialog.RestoreButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.RestoredText());
    EXPECT_EQ(*dialog.RestoredText(), older);
}

// 3000 lines make the text's object the biggest file, so it can be found by size. Inverting its
// second half spoils it. A new THistory reads the folder afresh, and the dialog still lists the
// version but shows no text, fills the note and disables Restore.
TEST_F(HistoryDialogTest, DamagedVersionIsNotShown) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
    history->Keep(kProject, kModule, text, THistoryEvent::Save, kStart);
    fs::path biggest;
    for (auto& f : fs::recursive_directory_iterator(history->RepositoryOf(kProject) / "objects"))
        if (f.is_regular_file() && (biggest.empty() || f.file_size() > fs::file_size(biggest))) biggest = f.path();
    std::string bytes = Slurp(biggest);
    for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = char(~bytes[i]);
    // Owner write permission is added first so Spit can overwrite the object file.
    fs::permissions(biggest, fs::perms::owner_write, fs::perm_options::add);
    Spit(biggest, bytes);

    THistory fresh(dir / "history");
    THistoryDialog dialog(fresh, kProject, kModule, "now");
    ASSERT_EQ(dialog.VersionList()->topLevelItemCount(), 1);
    EXPECT_TRUE(dialog.OldView()->toPlainText().isEmpty());
    EXPECT_FALSE(dialog.Note()->text().isEmpty());
    EXPECT_FALSE(dialog.RestoreButton()->isEnabled());
}

// "a.pua" is kept at +10. "b.pua"'s only keep is a Delete at +20, so by +100 only "a.pua" is
// listed. At +5, before both keeps, both files are listed, and Restore returns each with the bytes
// kept after that time.
TEST_F(HistoryDialogTest, ProjectAtATimeComesBackWhole) {
    history->Keep(kProject, "a.pua", "a1", THistoryEvent::Save, kStart + 10);
    history->Keep(kProject, "b.pua", "b1", THistoryEvent::Delete, kStart + 20);
    TProjectHistoryDialog dialog(*history, kProject, kStart + 100);
    EXPECT_EQ(dialog.FileList()->topLevelItemCount(), 1);  // b was deleted by then
    dialog.SetTime(kStart + 5);
    ASSERT_EQ(dialog.FileList()->topLevelItemCount(), 2);
    dialog.RestoreButton()->click();
    ASSERT_TRUE(dialog.Restored());
    ASSERT_EQ(dialog.Restored()->size(), 2u);
    EXPECT_EQ((*dialog.Restored())[0].name, "a.pua");
    EXPECT_EQ((*dialog.Restored())[0].bytes, std::optional<std::string>("a1"));
    EXPECT_EQ((*dialog.Restored())[1].bytes, std::optional<std::string>("b1"));
}

}  // namespace
