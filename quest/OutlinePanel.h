#pragma once
// The "Структура" panel: the current project's rooms and functions grouped by
// module, with a filter, and the calls whose location names no room.
// Activating an entry opens its module at its line.

#include <QDockWidget>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "quest/QuestIndex.h"
#include "quest/QuestNavigation.h"

class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TEditorWindow;
struct TProjectItem;

class TOutlinePanel : public QDockWidget {
    Q_OBJECT
public:
    TOutlinePanel(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent = nullptr);

    // Gathers the current project again and shows it. After a pause in
    // typing (`afterTyping`) an index nothing changed in stays as it is.
    void Refresh(bool afterTyping = false);
    // A Refresh from the event loop, once, however often asked for meanwhile.
    void RefreshSoon();
    // After an Enter: a Refresh once typing pauses, so that Enter pressed
    // line after line in a long module does not rescan the project each time.
    void RefreshAfterTyping();
    // Whether a Refresh is still to come.
    bool RefreshPending() const;
    static constexpr int kTypingPauseMs = 300;
    // A project whose refresh is slow waits longer for the pause: ten times
    // the last refresh, up to this, so that the outline of a quest of
    // hundreds of thousands of entries does not cost each Enter its rebuild.
    static constexpr int kLongestPauseMs = 2000;
    // Shows the entries the filter lets through.
    void ShowEntries();
    // Opens the module of an entry of the panel's list at its line.
    void ActivateItem(QTreeWidgetItem* item);
    // A long list shows its modules folded; a module's entries are made when
    // it is unfolded.
    static constexpr std::size_t kUnfoldedEntries = 2000;

    const TQuestIndex& Index() const { return index_; }
    int ProjectNumber() const { return number_; }

    // True while the module texts must not be read (a scan is running).
    std::function<bool()> busy;
    // Called after every Refresh (the room map follows the same moments).
    std::function<void()> refreshed;

    QLineEdit* filterEdit;   // the filter: a part of the names, letter case ignored
    QTreeWidget* entryTree;  // modules, their rooms and functions; the warnings

private:
    // Makes the entry items of a module group that has none yet.
    void FillGroup(QTreeWidgetItem* group);
    // What a module's text declares and calls, brought up to date from the
    // lines changed since the last refresh.
    const TModuleFacts& FactsOf(const TProjectItem& module, bool& changed);
    // The facts of a window's text, from its module's `facts`.
    static void FromEditor(TEditorWindow& window, const TProjectItem& module, TModuleFacts& facts);

    TWorkspace& workspace_;
    TEditorWindows& windows_;
    int number_ = 0;  // the project the index was built from
    // What each module's text held at a revision: a refresh after an Enter
    // in a 10 MB module rescans a line, not the module.
    struct TKeptFacts {
        std::uint64_t revision = 0;
        TModuleFacts facts;
    };
    std::unordered_map<const TProjectItem*, TKeptFacts> kept_;
    // What the index was last built from: each module, its window, and
    // whether the window's text was used; the facts of those texts; the
    // project's files.
    struct TSource {
        const TProjectItem* module = nullptr;
        const TEditorWindow* window = nullptr;
        bool unkept = false;
        bool operator==(const TSource&) const = default;
    };
    std::vector<TSource> lastSources_;
    std::unordered_map<const TProjectItem*, TModuleFacts> lastEdited_;
    std::vector<std::string> lastFiles_;
    TQuestIndex index_;         // the current project's rooms, functions and calls
    std::vector<int> shown_;    // declarations the filter lets through, by module
    bool refreshDue_ = false;   // a RefreshSoon is waiting for the event loop
    QTimer* typingPause_;       // runs from an Enter until typing pauses
    qint64 lastRefreshMs_ = 0;  // how long the last Refresh took
};
