#pragma once
// The "Структура" panel: the current project's rooms and functions grouped by
// module, with a filter, and the calls whose location names no room.
// Activating an entry opens its module at its line.

#include <QDockWidget>
#include <functional>

#include "quest/QuestIndex.h"
#include "quest/QuestNavigation.h"

class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TOutlinePanel : public QDockWidget {
    Q_OBJECT
public:
    TOutlinePanel(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent = nullptr);

    // Gathers the current project again and shows it.
    void Refresh();
    // A Refresh from the event loop, once, however often asked for meanwhile.
    void RefreshSoon();
    // After an Enter: a Refresh once typing pauses, so that Enter pressed
    // line after line in a long module does not rescan the project each time.
    void RefreshAfterTyping();
    // Whether a Refresh is still to come.
    bool RefreshPending() const;
    static constexpr int kTypingPauseMs = 300;
    // Shows the entries the filter lets through.
    void ShowEntries();
    // Opens the module of an entry of the panel's list at its line.
    void ActivateItem(QTreeWidgetItem* item);
    // A long list shows its modules folded; a module's entries are made when
    // it is unfolded.
    static constexpr std::size_t kUnfoldedEntries = 2000;

    const TQuestIndex& Index() const { return index_; }
    int ProjectNumber() const { return texts_.number; }

    // True while the module texts must not be read (a scan is running).
    std::function<bool()> busy;
    // Called after every Refresh (the room map follows the same moments).
    std::function<void()> refreshed;

    QLineEdit* filterEdit;   // the filter: a part of the names, letter case ignored
    QTreeWidget* entryTree;  // modules, their rooms and functions; the warnings

private:
    // Makes the entry items of a module group that has none yet.
    void FillGroup(QTreeWidgetItem* group);

    TWorkspace& workspace_;
    TEditorWindows& windows_;
    TProjectTexts texts_;      // what the index was built from
    TQuestIndex index_;        // the current project's rooms, functions and calls
    std::vector<int> shown_;   // declarations the filter lets through, by module
    bool refreshDue_ = false;  // a RefreshSoon is waiting for the event loop
    QTimer* typingPause_;      // runs from an Enter until typing pauses
};
