#include "quest/QuestIndex.h"

#include <algorithm>
#include <unordered_map>

#include "completion/ModuleScan.h"
#include "platform/CodePage.h"
#include "platform/LineNumbers.h"
#include "quest/QuestChecks.h"

namespace {

inline bool Blank(unsigned char c) { return c <= 32; }
inline bool IdStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IdPart(unsigned char c) { return IdStart(c) || (c >= '0' && c <= '9'); }
// A character of a name under the caret: rooms and words may be Cyrillic.
inline bool NamePart(unsigned char c) { return IdPart(c) || c >= 128; }

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && Blank(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && Blank(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Reads a Lua string literal that opens at `at` (a quote); `end` gets the
// offset after its closing quote. False when it is not closed on the line.
bool ReadLiteral(std::string_view s, std::size_t at, std::string& text, std::size_t& end) {
    const char quote = s[at];
    text.clear();
    for (std::size_t j = at + 1; j < s.size(); ++j) {
        if (s[j] == '\\' && j + 1 < s.size()) {
            text.push_back(s[++j]);
            continue;
        }
        if (s[j] == quote) {
            end = j + 1;
            return true;
        }
        text.push_back(s[j]);
    }
    return false;
}

// What a call of a literal is about: a location (btn, btnl, proc) or a file
// of the project (include, cfile, dfile).
enum class TCallKind { None, Location, File };
TCallKind CallKind(std::string_view word) {
    if (word == "btn" || word == "btnl" || word == "proc") return TCallKind::Location;
    if (word == "include" || word == "cfile" || word == "dfile") return TCallKind::File;
    return TCallKind::None;
}

// A call with a literal first argument.
struct TLiteralCall {
    TCallKind kind = TCallKind::Location;
    std::string text;                    // the literal's text
    std::size_t column = 0, length = 0;  // the literal in its line, quotes included
};

// The calls of one line with a literal first argument, outside strings and
// comments. `inBrace`: the line starts inside a { } comment (as the
// highlighter shows it); what it is at the line's end.
void CollectCalls(std::string_view s, bool& inBrace, std::vector<TLiteralCall>& calls) {
    std::string literal;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (inBrace) {
            const std::size_t close = s.find('}', i);
            if (close == std::string_view::npos) return;
            inBrace = false;
            i = close + 1;
        } else if (c == '{') {
            inBrace = true;
            ++i;
        } else if (c == '"' || c == '\'') {
            std::size_t end = 0;
            if (!ReadLiteral(s, i, literal, end)) return;
            i = end;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            return;  // the rest of the line is a comment
        } else if (IdStart(c)) {
            std::size_t j = i + 1;
            while (j < s.size() && IdPart(static_cast<unsigned char>(s[j]))) ++j;
            const std::string_view word = s.substr(i, j - i);
            const bool member = i > 0 && (s[i - 1] == '.' || s[i - 1] == ':');
            i = j;
            const TCallKind kind = member ? TCallKind::None : CallKind(word);
            if (kind == TCallKind::None) continue;
            while (j < s.size() && Blank(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || s[j] != '(') continue;
            ++j;
            while (j < s.size() && Blank(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || (s[j] != '"' && s[j] != '\'')) continue;
            std::size_t end = 0;
            if (!ReadLiteral(s, j, literal, end)) return;
            calls.push_back({kind, literal, j, end - j});
            i = end;
        } else {
            ++i;
        }
    }
}

// The function a line declares, as the vocabulary's scan finds it.
bool FunctionOf(std::string_view line, std::string& item, std::string& display) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || line.size() >= kMaxSplitLine) return false;
    const char first = trimmed.front();
    if (first != '\'' && first != '#') {
        // Only a line whose first token is "function" can declare anything.
        if (trimmed.substr(0, 8) != "function") return false;
        if (trimmed.size() > 8 && IdPart(static_cast<unsigned char>(trimmed[8]))) return false;
    }
    TTokens tokens;
    if (!TrySplitTokens(line, tokens) || tokens.size() < 2 || tokens[0] != "function") return false;
    item = tokens[1];
    display.clear();
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        display += tokens[k];
        if (tokens[k] == ")") break;
    }
    return true;
}

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);  // А-Я
    if (c == 0xA8) return 0xB8;                                             // Ё
    return c;
}

}  // namespace

namespace {

// What one line declares and calls, appended to `facts`; `inBrace` is the
// { } comment state at its start, and becomes the state at its end.
void ScanLine(std::string_view line, int n, bool& inBrace, TModuleFacts& facts, std::vector<TLiteralCall>& calls,
              std::string& item, std::string& display) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty()) return;
    if (trimmed.front() == ':') {
        facts.declarations.push_back({TDeclarationKind::Room, std::string(trimmed.substr(1)), std::string(trimmed), 0,
                                      n, std::size_t(trimmed.data() - line.data()), trimmed.size()});
        return;
    }
    if (FunctionOf(line, item, display))
        facts.declarations.push_back({TDeclarationKind::Function, item, display, 0, n});
    calls.clear();
    CollectCalls(line, inBrace, calls);
    for (TLiteralCall& call : calls) {
        if (call.kind == TCallKind::File)
            facts.fileCalls.push_back({0, n, call.column, call.length, std::move(call.text)});
        else
            facts.calls.push_back({0, n, -1, std::move(call.text), -1, call.column, call.length});
    }
}

// Keeps the items of lines before `head`, then `fresh`, then those of old
// lines from `keepFrom` on, moved by `shift` lines. Whether the items
// changed.
template <class T>
bool Splice(std::vector<T>& items, std::vector<T>& fresh, long head, long keepFrom, long shift) {
    auto byLine = [](const T& t, long line) { return t.line < line; };
    const auto from = std::lower_bound(items.begin(), items.end(), head, byLine);
    const auto to = std::lower_bound(from, items.end(), keepFrom, byLine);
    const bool changed = (shift != 0 && to != items.end()) || !std::equal(from, to, fresh.begin(), fresh.end());
    for (auto it = to; it != items.end(); ++it) it->line = int(it->line + shift);
    const std::size_t at = std::size_t(from - items.begin()), gone = std::size_t(to - from);
    // What follows moves at most once: a big module has thousands of rooms.
    const std::size_t common = std::min(gone, fresh.size());
    std::move(fresh.begin(), fresh.begin() + std::ptrdiff_t(common), items.begin() + std::ptrdiff_t(at));
    if (fresh.size() > gone)
        items.insert(items.begin() + std::ptrdiff_t(at + common),
                     std::make_move_iterator(fresh.begin() + std::ptrdiff_t(common)),
                     std::make_move_iterator(fresh.end()));
    else
        items.erase(items.begin() + std::ptrdiff_t(at + common), items.begin() + std::ptrdiff_t(at + gone));
    return changed;
}

}  // namespace

TModuleFacts ScanModuleFacts(const TStringList& lines) {
    TModuleFacts facts;
    facts.brace.assign(1, false);
    UpdateModuleFacts(facts, 0, 0, lines.size(), [&](std::size_t n) { return std::string_view(lines[n]); });
    return facts;
}

bool UpdateModuleFacts(TModuleFacts& facts, std::size_t head, std::size_t tail, std::size_t count,
                       const TLineSource& line) {
    if (facts.brace.empty()) facts.brace.assign(1, false);
    const std::size_t oldCount = facts.brace.size() - 1;
    head = std::min({head, oldCount, count});
    tail = std::min({tail, oldCount - head, count - head});
    const std::size_t oldEnd = oldCount - tail, newEnd = count - tail;
    // An old line's state at its start, by its new number (from newEnd on).
    auto oldState = [&](std::size_t n) { return bool(facts.brace[n - newEnd + oldEnd]); };
    std::vector<bool> brace(facts.brace.begin(), facts.brace.begin() + std::ptrdiff_t(head) + 1);
    brace.reserve(count + 1);
    TModuleFacts fresh;
    std::vector<TLiteralCall> locations;
    std::string item, display;
    bool inBrace = brace.back();
    std::size_t n = head;
    // The changed lines, then on while a { } comment opened or closed there
    // changes what the lines after it are.
    for (; n < count; ++n) {
        if (n >= newEnd && inBrace == oldState(n)) break;
        ScanLine(line(n), int(n), inBrace, fresh, locations, item, display);
        brace.push_back(inBrace);
    }
    if (n < count)
        brace.insert(brace.end(), facts.brace.begin() + std::ptrdiff_t(n - newEnd + oldEnd) + 1, facts.brace.end());
    const long shift = long(newEnd) - long(oldEnd);
    // Each of the three is spliced, whatever the others found.
    bool changed = Splice(facts.declarations, fresh.declarations, long(head), long(n) - shift, shift);
    changed = Splice(facts.calls, fresh.calls, long(head), long(n) - shift, shift) || changed;
    changed = Splice(facts.fileCalls, fresh.fileCalls, long(head), long(n) - shift, shift) || changed;
    facts.brace = std::move(brace);
    return changed;
}

TQuestIndex LinkQuestIndex(std::vector<std::string> names, const std::vector<const TModuleFacts*>& facts,
                           const std::vector<std::string>* projectFiles) {
    TQuestIndex index;
    index.modules = std::move(names);
    for (std::size_t m = 0; m < facts.size() && m < index.modules.size(); ++m) {
        if (!facts[m]) continue;
        const std::size_t firstRoom = index.rooms.size();
        for (const TQuestDeclaration& d : facts[m]->declarations) {
            if (d.kind == TDeclarationKind::Room) index.rooms.push_back(int(index.declarations.size()));
            index.declarations.push_back(d);
            index.declarations.back().module = int(m);
        }
        // Each call stands in the last room declared above it in its module.
        std::size_t room = firstRoom;
        for (const TRoomCall& c : facts[m]->calls) {
            while (room < index.rooms.size() && index.declarations[std::size_t(index.rooms[room])].line < c.line)
                ++room;
            index.calls.push_back(
                {int(m), c.line, room > firstRoom ? int(room - 1) : -1, c.location, -1, c.column, c.length});
        }
        for (const TFileCall& c : facts[m]->fileCalls) {
            index.fileCalls.push_back(c);
            index.fileCalls.back().module = int(m);
        }
    }

    std::unordered_map<std::string_view, int> roomByName;
    for (std::size_t r = 0; r < index.rooms.size(); ++r)
        roomByName.emplace(index.declarations[std::size_t(index.rooms[r])].name, int(r));
    index.reached.assign(index.rooms.size(), false);
    // The quest starts in the first room of the main module.
    if (!index.rooms.empty() && index.declarations[std::size_t(index.rooms[0])].module == 0) index.reached[0] = true;
    for (TRoomCall& call : index.calls) {
        auto found = roomByName.find(call.location);
        if (found != roomByName.end()) {
            call.target = found->second;
            index.reached[std::size_t(found->second)] = true;
        } else {
            index.warnings.push_back({call.module, call.line, std::string("Нет комнаты \""_cp) + call.location + "\"",
                                      call.column, call.length});
        }
    }
    AddQuestChecks(index, projectFiles);
    return index;
}

TQuestIndex BuildQuestIndex(const std::vector<TQuestModule>& modules, const std::vector<std::string>* projectFiles) {
    std::vector<std::string> names;
    std::vector<TModuleFacts> facts(modules.size());
    std::vector<const TModuleFacts*> known;
    for (std::size_t m = 0; m < modules.size(); ++m) {
        names.push_back(modules[m].name);
        if (modules[m].lines) facts[m] = ScanModuleFacts(*modules[m].lines);
        known.push_back(modules[m].lines ? &facts[m] : nullptr);
    }
    return LinkQuestIndex(std::move(names), known, projectFiles);
}

const TQuestDeclaration* TQuestIndex::FindDeclaration(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (int r : rooms)
        if (declarations[std::size_t(r)].name == name) return &declarations[std::size_t(r)];
    for (const TQuestDeclaration& d : declarations)
        if (d.kind == TDeclarationKind::Function && d.name == name) return &d;
    return nullptr;
}

std::string TQuestIndex::WarningLine(const TQuestWarning& warning) const {
    return modules[std::size_t(warning.module)] + ":" + std::to_string(warning.line + FirstLineNumber()) + ": " +
           warning.text;
}

bool MatchesFilter(std::string_view name, std::string_view filter) {
    if (filter.empty()) return true;
    if (filter.size() > name.size()) return false;
    for (std::size_t at = 0; at + filter.size() <= name.size(); ++at) {
        std::size_t k = 0;
        while (k < filter.size() &&
               FoldCase(static_cast<unsigned char>(name[at + k])) == FoldCase(static_cast<unsigned char>(filter[k])))
            ++k;
        if (k == filter.size()) return true;
    }
    return false;
}

std::string NameAt(std::string_view line, std::size_t column) {
    // Inside a string literal: its text (a room named in btn("кухня", …)).
    std::string literal;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') break;
        if (c != '"' && c != '\'') {
            ++i;
            continue;
        }
        std::size_t end = 0;
        if (!ReadLiteral(line, i, literal, end)) break;
        if (column > i && column < end) return literal;
        i = end;
    }
    // Otherwise the word the caret touches (also just behind its end).
    std::size_t at = std::min(column, line.size());
    if ((at == line.size() || !NamePart(static_cast<unsigned char>(line[at]))) && at > 0 &&
        NamePart(static_cast<unsigned char>(line[at - 1])))
        --at;
    if (at >= line.size() || !NamePart(static_cast<unsigned char>(line[at]))) return {};
    std::size_t b = at, e = at;
    while (b > 0 && NamePart(static_cast<unsigned char>(line[b - 1]))) --b;
    while (e < line.size() && NamePart(static_cast<unsigned char>(line[e]))) ++e;
    return std::string(line.substr(b, e - b));
}

std::vector<TLineHit> FindInLines(const TStringList& lines, std::string_view find) {
    std::vector<TLineHit> hits;
    if (find.empty()) return hits;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::size_t at = lines[n].find(find);
        if (at != std::string::npos) hits.push_back({int(n), at});
    }
    return hits;
}
