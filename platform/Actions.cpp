/*
 * Keeps the program's commands, menus, listed keys and menu lists in one registry, runs a command
 * only when its needs and its own condition hold, and derives the key list and the key clashes
 * from what was registered. Run and Set find the action, then Guarded checks readiness, runs the
 * handler inside the error guard when dialogs are set, and calls afterCommand. KeyRows and
 * KeyClashes only read the registry's vectors; InMenuOrder sorts the actions for the key list.
 */
#include "platform/Actions.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

#include "platform/ErrorGuard.h"

TActionRegistry::TActionRegistry() = default;
TActionRegistry::~TActionRegistry() = default;

const TAction& TActionRegistry::Add(TAction action) {
    // An empty id is refused like a duplicate. The lookup is linear, so registering n commands
    // costs about n² comparisons.
    if (action.id.empty() || Find(action.id)) throw std::logic_error("command registered twice: " + action.id);
    // Each action lives in its own heap block, so the returned reference and the pointers from
    // Find stay valid as the vector grows.
    actions_.push_back(std::make_unique<TAction>(std::move(action)));
    return *actions_.back();
}

void TActionRegistry::AddMenu(TMenuPlace menu) { menus_.push_back(std::move(menu)); }
void TActionRegistry::AddKey(TKeyHelp key) { keys_.push_back(std::move(key)); }
void TActionRegistry::AddList(TMenuList list) { lists_.push_back(std::move(list)); }

const TAction* TActionRegistry::Find(std::string_view id) const {
    for (const auto& a : actions_)
        if (a->id == id) return a.get();
    return nullptr;
}

bool TActionRegistry::Ready(unsigned needs) const {
    // A predicate that is not set counts as met: with hasProject empty, a command that needs a
    // project is ready.
    if ((needs & kNeedsProject) && hasProject && !hasProject()) return false;
    if ((needs & kNeedsFrontWindow) && hasFrontWindow && !hasFrontWindow()) return false;
    if ((needs & kNeedsIdle) && busy && busy()) return false;
    return true;
}

bool TActionRegistry::Enabled(const TAction& action) const {
    // The idle need holds a command back only while it would run: a scan is
    // over long before anyone could see a greyed item.
    if (!Ready(action.needs & ~kNeedsIdle)) return false;
    return !action.enabled || action.enabled();
}

bool TActionRegistry::Guarded(const TAction& action, const std::function<void()>& f) {
    // A running scan holds user input back; this covers what slips through.
    if (!Ready(action.needs) || (action.enabled && !action.enabled())) return false;
    // ran turns true only after f returns, so a handler whose exception the guard catches reports
    // false.
    bool ran = false;
    auto body = [&] {
        f();
        ran = true;
    };
    if (dialogs_)
        Guard(*dialogs_, body);
    else
        body();
    // When dialogs are set, afterCommand runs even after a failed handler, inside a guard of its
    // own so its exception cannot change the result.
    if (afterCommand) {
        if (dialogs_)
            Guard(*dialogs_, [&] { afterCommand(); });
        else
            afterCommand();
    }
    return ran;
}

bool TActionRegistry::Run(std::string_view id) {
    const TAction* a = Find(id);
    if (!a) return false;
    // A check item toggles. A missing checked predicate reads as off, so the first Run sets it on.
    if (a->set) return Set(id, !(a->checked && a->checked()));
    if (!a->run) return false;
    return Guarded(*a, a->run);
}

bool TActionRegistry::Set(std::string_view id, bool on) {
    const TAction* a = Find(id);
    if (!a || !a->set) return false;
    return Guarded(*a, [a, on] { a->set(on); });
}

std::string WithoutMnemonic(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a&&b" gives "a&b" and "&Save" gives "Save"; a lone "&" at the very end is kept, since
        // no character follows it.
        if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&&" is one "&", "&x" is "x"
        out += text[i];
    }
    return out;
}

namespace {

std::string JoinKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += (out.empty() ? "" : ", ") + k;
    return out;
}

// The commands in the order the menus show them: the menu bar's menus by
// position, a submenu's items where the submenu stands; keys without a menu
// last.
std::vector<const TAction*> InMenuOrder(const TActionRegistry& registry) {
    std::map<std::string, int, std::less<>> position;
    for (const TMenuPlace& m : registry.Menus()) position.emplace(m.place, m.position);
    // A sort key above any real position, putting keys without a menu, or under an unknown top
    // menu, after every menu.
    constexpr int kLast = 1 << 30;
    auto key = [&](const TAction* a) {
        const std::string& place = a->place;
        const std::size_t slash = place.find('/');
        const auto top = position.find(place.substr(0, slash));
        if (place.empty() || top == position.end()) return std::array<int, 3>{kLast, 0, 0};
        // An item of a top menu puts its own position in the second slot. A submenu's items put
        // the submenu's position there, so they sort where the submenu stands: with "project" at
        // 100 and "project/module" at 300, an item at 5 in the submenu gets {100, 300, 5}, after a
        // project item at 200 ({100, 200, 0}).
        if (slash == std::string::npos) return std::array<int, 3>{top->second, a->position, 0};
        const auto sub = position.find(place);
        return std::array<int, 3>{top->second, sub == position.end() ? kLast : sub->second, a->position};
    };
    std::vector<const TAction*> order;
    for (const auto& a : registry.Actions()) order.push_back(a.get());
    // Stable, so commands with equal keys keep the order they were added in.
    std::stable_sort(order.begin(), order.end(), [&](const TAction* x, const TAction* y) { return key(x) < key(y); });
    return order;
}

}  // namespace

std::vector<TKeyRow> KeyRows(const TActionRegistry& registry, const std::vector<TKeyHelp>& editorKeys) {
    std::vector<TKeyRow> rows;
    for (const TAction* a : InMenuOrder(registry))
        if (!a->keys.empty()) rows.push_back({JoinKeys(a->keys), a->help.empty() ? WithoutMnemonic(a->text) : a->help});
    for (const TKeyHelp& k : registry.Keys()) rows.push_back({k.keys, k.help});
    for (const TKeyHelp& k : editorKeys) rows.push_back({k.keys, k.help});
    return rows;
}

std::vector<TKeyClash> KeyClashes(const TActionRegistry& registry, const std::vector<TKeyHelp>& editorKeys,
                                  const std::function<std::string(std::string_view)>& normalize) {
    // "Ctrl+A, Ctrl+B" splits into "Ctrl+A" and "Ctrl+B"; empty keys give one empty entry, which
    // the empty check below skips.
    auto split = [](const TKeyHelp& help) {
        if (!help.each.empty()) return help.each;
        const std::string& keys = help.keys;
        std::vector<std::string> out;
        std::size_t from = 0;
        while (from <= keys.size()) {
            const std::size_t comma = keys.find(", ", from);
            out.push_back(keys.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 2;
        }
        return out;
    };
    std::vector<TKeyClash> clashes;
    // A command's key works wherever the keyboard is in the window, so it
    // must be free everywhere; a widget's own key (the editor's, the tree's)
    // only within that widget.
    std::map<std::string, std::string> command;
    for (const auto& a : registry.Actions())
        for (const std::string& key : a->keys) {
            const std::string k = normalize(key);
            if (k.empty()) continue;
            const auto [it, fresh] = command.emplace(k, a->id);
            // One action naming a key twice (two layouts that normalize alike) is not a clash.
            if (!fresh && it->second != a->id) clashes.push_back({k, it->second, a->id});
        }
    std::map<std::pair<std::string, std::string>, std::string> widget;  // (owner, key) → who
    auto take = [&](const TKeyHelp& help) {
        const std::string who = help.owner + ": " + help.help;
        for (const std::string& key : split(help)) {
            const std::string k = normalize(key);
            if (k.empty()) continue;
            // A widget's key clashes with any command key, whatever its owner.
            if (const auto it = command.find(k); it != command.end()) clashes.push_back({k, who, it->second});
            // Widget keys are kept per owner, so two owners may share a key; within one owner, a
            // different "owner: help" clashes.
            const auto [it, fresh] = widget.emplace(std::pair(help.owner, k), who);
            if (!fresh && it->second != who) clashes.push_back({k, it->second, who});
        }
    };
    for (const TKeyHelp& k : editorKeys) take(k);
    for (const TKeyHelp& k : registry.Keys()) take(k);
    return clashes;
}
