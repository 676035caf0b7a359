#pragma once
// The program's commands, each registered once by the subsystem that owns
// it: its identity, its text with the mnemonic, its keys, where it is
// offered, what it needs and its handler. The main window builds its menus,
// the tree's and the editor's context menus and the key list from here and
// does nothing else with commands; a new command is one Add in its
// subsystem's function that adds its actions.
//
// Plain C++: keys are written as Qt's portable key text ("Ctrl+Shift+S",
// "F3"), texts in UTF-8 as the menus show them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDialogs;

// What a command needs before it can run; a command whose needs are not met
// is greyed out and does nothing.
enum TNeeds : unsigned {
    kNeedsNothing = 0,
    kNeedsProject = 1,      // a current project
    kNeedsFrontWindow = 2,  // an editor window in front
    kNeedsIdle = 4,         // no scan of the vocabulary running
};

struct TAction {
    std::string id;    // unique: "project.save"
    std::string text;  // as the menu shows it, with its mnemonic: "&Сохранить"; empty: no menu item
    // Keys, the first shown in the menu: "Ctrl+S"; more for other layouts
    // of one key ("Ctrl++", "Ctrl+=").
    std::vector<std::string> keys;
    // The menu it is offered in ("project", "project/module", "edit", "tree"
    // …; see AddMenu); empty: a key without a menu item.
    std::string place;
    // The order within its menu; a separator comes between items whose
    // positions differ in the hundreds.
    int position = 0;
    unsigned needs = kNeedsIdle;
    // The key list's words; empty: the text without its mnemonic.
    std::string help;
    // A key of the editor's key table that does the same, shown beside the
    // item but never taken from the editor.
    std::string editorKey;
    // What the status bar says while the item is highlighted.
    std::string tip;
    std::function<void()> run;
    // A check item: its state, and what sets it (instead of run).
    std::function<bool()> checked;
    std::function<void(bool)> set;
    // Greyed out when false, beside the needs.
    std::function<bool()> enabled;
    // Context menus: offered or not as the context is now; nothing keeps the
    // state of the last time it was asked.
    std::function<std::optional<bool>()> shown;
};

// A key the program answers to without a command of its own (a widget's
// key, the completion's, a mouse gesture): listed and kept free of clashes.
struct TKeyHelp {
    std::string keys;  // as listed: "F2", "Ctrl+0…9"; several keys separated by ", "
    std::string help;
    std::string owner;  // who answers: "editor", "tree" …
    // The keys one by one, where `keys` sums them up ("Ctrl+0" … "Ctrl+9");
    // empty: `keys` split at ", ". A mouse gesture has none: {""}.
    std::vector<std::string> each;
};

// A menu, or a submenu ("project/module") placed among its parent's items.
struct TMenuPlace {
    std::string place;
    std::string text;  // with its mnemonic
    int position = 0;
    unsigned needs = kNeedsNothing;
};

// A part of a menu made anew each time it opens (the list of open windows).
struct TMenuListItem {
    std::string text;  // shown as it is: "&" is the caller's to double
    bool checked = false;
    std::function<void()> run;
    bool checkable = true;  // a mark shows whether it is checked
};
struct TMenuList {
    std::string place;
    int position = 0;
    std::function<std::vector<TMenuListItem>()> items;
};

class TActionRegistry {
public:
    TActionRegistry();
    ~TActionRegistry();

    // Handlers run inside the error guard, which shows their exceptions here.
    void SetDialogs(TDialogs* dialogs) { dialogs_ = dialogs; }
    // What the needs are measured against.
    std::function<bool()> hasProject, hasFrontWindow, busy;
    // Runs after every command that ran (a save or a rename changes what the
    // status bar and the caption say).
    std::function<void()> afterCommand;
    // A passing word in the status bar (UTF-8), for commands that have
    // nothing to do ("Назад идти некуда").
    std::function<void(const std::string&)> showStatus;
    void ShowStatus(const std::string& text) const {
        if (showStatus) showStatus(text);
    }

    // Throws when the id is taken.
    const TAction& Add(TAction action);
    void AddMenu(TMenuPlace menu);
    void AddKey(TKeyHelp key);
    void AddList(TMenuList list);

    const TAction* Find(std::string_view id) const;
    const std::vector<std::unique_ptr<TAction>>& Actions() const { return actions_; }
    const std::vector<TMenuPlace>& Menus() const { return menus_; }
    const std::vector<TKeyHelp>& Keys() const { return keys_; }
    const std::vector<TMenuList>& Lists() const { return lists_; }

    // The needs and the action's own condition are met.
    bool Enabled(const TAction& action) const;
    bool Ready(unsigned needs) const;
    // Runs a command (a check item: sets it to `on`) inside the error guard,
    // when it is enabled; false when it did not run or failed.
    bool Run(std::string_view id);
    bool Set(std::string_view id, bool on);

private:
    bool Guarded(const TAction& action, const std::function<void()>& f);

    TDialogs* dialogs_ = nullptr;
    std::vector<std::unique_ptr<TAction>> actions_;
    std::vector<TMenuPlace> menus_;
    std::vector<TKeyHelp> keys_;
    std::vector<TMenuList> lists_;
};

// The text of a menu item without its mnemonic: "Сохранить &как" →
// "Сохранить как" ("&&" stays one "&").
std::string WithoutMnemonic(std::string_view text);

// One line of the key list.
struct TKeyRow {
    std::string keys;  // "Ctrl+S"; several keys of one command joined by ", "
    std::string help;
};
// Every key the program answers to: the commands' in the order of their
// menus, then the keys without commands, `editorKeys` (the editor's key
// table) last.
std::vector<TKeyRow> KeyRows(const TActionRegistry& registry, const std::vector<TKeyHelp>& editorKeys);

// Two owners of one key. Keys are compared as written, so the caller gives
// them in one spelling (Qt's portable text of a QKeySequence).
struct TKeyClash {
    std::string key, first, second;  // the key and who takes it (an action's id or a key's owner)
};
std::vector<TKeyClash> KeyClashes(const TActionRegistry& registry, const std::vector<TKeyHelp>& editorKeys,
                                  const std::function<std::string(std::string_view)>& normalize);
