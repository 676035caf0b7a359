#pragma once
// The completion vocabulary and the module scan that feeds it. The vocabulary
// is two lists read row by row together (the item list: what is matched and
// inserted; the insert list: what the pop-up draws) plus the shared
// highlighter's keyword list, so that declared names are shown as keywords.
//
// Plain C++: the Qt side (letting window messages run, the project tree, the
// editor windows) comes in through hooks, see Vocabulary.h.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/SynHighlighterGeneral.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

// The tokens of one line, as the scan cuts it.
using TTokens = std::vector<std::string>;

// A line that SplitTokens cannot cut to its end.
class EParserError : public Exception {
public:
    using Exception::Exception;
};

// Lines this long or longer are refused by SplitTokens: the scan has always
// read lines through a buffer of this size, and such lines declare nothing.
inline constexpr std::size_t kMaxSplitLine = 4096;

// Cuts one line into tokens; throws EParserError for an unclosed quoted part
// or a line of kMaxSplitLine bytes or more.
TTokens SplitTokens(std::string_view line);
// The same without the exception: false where SplitTokens would throw.
bool TrySplitTokens(std::string_view line, TTokens& tokens);

// The fixed vocabulary's display texts, in row order (117 rows).
const std::vector<std::string_view>& FixedDisplayTexts();
// A display text's item text: everything before its first "(".
std::string ItemText(std::string_view display);
// What a room's display text starts with: code 15, then the colour (0, 0,
// 128) that the pop-up draws the room's name in.
std::string RoomDisplayPrefix();
// Whether a display text is a room's.
bool IsRoomDisplay(std::string_view display);

// A declaration a scan found: the index of its line and its row.
struct TDeclaration {
    std::size_t line = 0;
    std::string item;    // the item list's text
    std::string insert;  // the insert list's text
};
using TDeclarations = std::vector<TDeclaration>;

class TModuleScan {
public:
    explicit TModuleScan(TSynGeneralSyn& keywords);
    TModuleScan(const TModuleScan&) = delete;
    TModuleScan& operator=(const TModuleScan&) = delete;
    virtual ~TModuleScan() = default;

    const TStringList& Items() const { return items_; }
    const TStringList& Inserts() const { return inserts_; }
    TSynGeneralSyn& Keywords() { return keywords_; }
    // Changes with every change of the lists made here.
    std::uint64_t Revision() const { return revision_; }

    // The three lists become the fixed vocabulary.
    void LoadFixedVocabulary();
    // The three lists become copies of these (items and inserts as long as
    // each other; a mismatch is cut to the shorter, so rows stay paired).
    void Assign(const TStringList& items, const TStringList& inserts, const TStringList& keywords);
    // One row to both lists; the item text to the keyword list.
    void AddEntry(std::string item, std::string insert);

    // Adds the function a line's tokens declare, if they declare one.
    void AddDeclaration(const TTokens& tokens);
    // Adds the functions and rooms the lines declare, then has the project
    // tree sorted again (sortTree).
    void ParseModuleText(const TStringList& lines);

    // True while a scan runs. Waiting window messages are handled then, and
    // whatever they start must not touch the lists or the projects: handlers
    // that could check this and do nothing.
    bool Scanning() const { return scanning_ > 0; }

    // Lets waiting window messages run; called during a scan at most once per
    // messageInterval (the clock is read once per kPaceBytes of text, not per
    // line, so the check itself costs nothing measurable).
    std::function<void()> processMessages;
    std::chrono::steady_clock::duration messageInterval = std::chrono::milliseconds(10);
    static constexpr std::ptrdiff_t kPaceBytes = 16 * 1024;
    // Sorts the project tree again; called at the end of ParseModuleText.
    std::function<void()> sortTree;

protected:
    // Marks a scan for its lifetime; scans may nest.
    class TScanGuard {
    public:
        explicit TScanGuard(TModuleScan& scan);
        ~TScanGuard();
        TScanGuard(const TScanGuard&) = delete;
        TScanGuard& operator=(const TScanGuard&) = delete;

    private:
        TModuleScan& scan_;
    };
    // Scans without sorting the tree afterwards (a refresh sorts once).
    void ScanLines(const TStringList& lines);
    // The declarations of lines [from, to) appended to `out`, the lists
    // left alone; paced like a scan.
    void CollectDeclarations(const TStringList& lines, std::size_t from, std::size_t to, TDeclarations& out);
    // Accounts for `bytes` scanned; lets messages run when it is time.
    void Pace(std::size_t bytes);

private:
    // Calls found(line index, item, insert) for each declaration of lines
    // [from, to), in order.
    template <class Found>
    void EachDeclaration(const TStringList& lines, std::size_t from, std::size_t to, Found&& found);

    TStringList items_;                                // item list: matched against the typed word, inserted
    TStringList inserts_;                              // insert list: the display text of each row
    TSynGeneralSyn& keywords_;                         // the shared highlighter, owner of the keyword list
    int scanning_ = 0;                                 // scans running (nested ones included)
    std::uint64_t revision_ = 0;                       // counts the changes of the lists
    std::ptrdiff_t paceBudget_ = kPaceBytes;           // bytes left before the next clock check
    std::chrono::steady_clock::time_point lastPaced_;  // when messages last ran (or the scan began)
};
