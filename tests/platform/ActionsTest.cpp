/*
 * Tests the command registry and the key list built from it. Each command carries needs flags, and
 * Run checks them against the registry's hasProject and busy callbacks before it calls the
 * handler. A successful Run then calls afterCommand, and a thrown exception goes to the dialogs
 * instead of reaching the caller. Check items are driven through their checked and set callbacks.
 * KeyRows and KeyClashes merge the registry's keys with a separate editor list.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Actions.h"
#include "platform/Exception.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

TEST(Actions, RunsGuardedAndOnlyWhenItsNeedsAreMet) {
    TActionRegistry registry;
    TScriptedDialogs dialogs;
    registry.SetDialogs(&dialogs);
    bool project = false, busy = false;
    int ran = 0, after = 0;
    registry.hasProject = [&] { return project; };
    registry.busy = [&] { return busy; };
    registry.afterCommand = [&] { ++after; };
    // "save" needs both idle and project, so each of the two gates can refuse it. "fail" needs
    // nothing, so its only way to fail is its handler throwing.
    registry.Add({.id = "save", .text = "&Сохранить", .needs = kNeedsIdle | kNeedsProject, .run = [&] { ++ran; }});
    registry.Add({.id = "fail", .text = "Сбой", .needs = kNeedsNothing, .run = [] { throw Exception("нет"); }});

    EXPECT_FALSE(registry.Run("save"));  // no project
    project = true;
    busy = true;
    EXPECT_FALSE(registry.Run("save"));                     // a scan runs
    // Enabled honours the project need but not the idle need. A busy state refuses Run without
    // greying the item.
    EXPECT_TRUE(registry.Enabled(*registry.Find("save")));  // but it is not greyed for that
    busy = false;
    EXPECT_TRUE(registry.Run("save"));
    EXPECT_EQ(ran, 1);
    // afterCommand ran once: the two refused Runs did not call it.
    EXPECT_EQ(after, 1);
    // A handler's exception is shown, not passed on.
    EXPECT_FALSE(registry.Run("fail"));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].find("нет"), std::string::npos);
    // An unknown id makes Run return false instead of throwing.
    EXPECT_FALSE(registry.Run("nothing"));
    // Ids are unique: a second "save" throws logic_error.
    EXPECT_THROW(registry.Add({.id = "save"}), std::logic_error);
}

TEST(Actions, CheckItemsAreSetToAState) {
    TActionRegistry registry;
    bool on = false;
    // A check item has no run handler, only a checked reader and a set writer.
    registry.Add({.id = "tabs", .text = "&Вкладки", .checked = [&] { return on; }, .set = [&](bool v) { on = v; }});
    // Run on a check item writes the opposite of what checked reads: false becomes true here.
    EXPECT_TRUE(registry.Run("tabs"));  // Run turns it over
    EXPECT_TRUE(on);
    EXPECT_TRUE(registry.Set("tabs", true));
    EXPECT_TRUE(on);
    EXPECT_TRUE(registry.Set("tabs", false));
    EXPECT_FALSE(on);
}

TEST(Actions, TheKeyListFollowsTheMenusAndFindsClashes) {
    TActionRegistry registry;
    registry.AddMenu({"edit", "П&равка", 20});
    registry.AddMenu({"project", "&Проект", 10});
    registry.Add({.id = "find", .text = "&Поиск", .keys = {"Ctrl+F"}, .place = "edit", .position = 10});
    registry.Add({.id = "save", .text = "Сохранить &как", .keys = {"Ctrl+Shift+S"}, .place = "project"});
    registry.Add({.id = "pane", .keys = {"F6"}, .help = "панели"});
    registry.Add({.id = "zoom", .text = "&Обычный размер", .keys = {"Ctrl+0"}, .place = "view"});
    registry.AddKey({"F2 в дереве", "переименовать", "tree", {"F2"}});
    registry.AddKey({"Ctrl+щелчок", "перейти", "editor", {""}});
    const std::vector<TKeyHelp> editor = {{"Ctrl+0…9", "закладка", "editor", {"Ctrl+0", "Ctrl+1"}},
                                          {"Ctrl+C, Ctrl+Insert", "копировать", "editor", {}}};

    // There are eight rows: four commands, two AddKey entries and two editor entries. Commands are
    // sorted by their menu's number, so "project" (10) comes before "edit" (20), and each row's
    // help is the text with its mnemonic removed.
    const std::vector<TKeyRow> rows = KeyRows(registry, editor);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].keys, "Ctrl+Shift+S");  // "Проект" comes first
    EXPECT_EQ(rows[0].help, "Сохранить как");
    EXPECT_EQ(rows[1].keys, "Ctrl+F");
    EXPECT_EQ(rows[7].keys, "Ctrl+C, Ctrl+Insert");

    const auto same = [](std::string_view key) { return std::string(key); };
    // The normaliser leaves keys unchanged. Ctrl+0 is used by both the editor list and "zoom", and
    // the empty key of the Ctrl+click entry makes no clash.
    std::vector<TKeyClash> clashes = KeyClashes(registry, editor, same);
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0].key, "Ctrl+0");
    EXPECT_EQ(clashes[0].first, "editor: закладка");
    EXPECT_EQ(clashes[0].second, "zoom");
    registry.Add({.id = "copy", .keys = {"Ctrl+Insert"}});
    // The second clash is on Ctrl+Insert. That key appears only in the editor entry's label,
    // because its key list is empty.
    EXPECT_EQ(KeyClashes(registry, editor, same).size(), 2u);
}

TEST(Actions, MnemonicsAreLeftOutOfTheKeyList) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Сохранить", "Сохранить"}, {"Сохранить &как", "Сохранить как"}, {"A && B", "A & B"}, {"", ""}, {"x&", "x&"}};
    // "&&" becomes a single "&". A trailing lone "&" and the empty string stay unchanged.
    for (const auto& [text, plain] : cases) EXPECT_EQ(WithoutMnemonic(text), plain) << text;
}

}  // namespace
