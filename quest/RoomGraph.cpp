/*
 * Turns a quest index into a Graphviz DOT text of rooms and the calls between them, and reads back
 * Graphviz's plain output as coordinates. MakeRoomGraph writes room nodes first, so a room's index
 * is its node number, then red nodes for locations that name no room, then one arrow per call made
 * inside a room. graph.nodes says what each node number stands for, which lets the names in a
 * parsed layout map back to rooms. ParsePlainLayout converts Graphviz's inches to points, flips y
 * so it grows downward, and rejects malformed or huge numbers rather than producing unbounded
 * coordinates.
 */
#include "quest/RoomGraph.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/CodePage.h"

// Wraps text in double quotes and puts a backslash before every quote and backslash: a"b becomes
// "a\"b". Line breaks become spaces, so the label stays on one line.
std::string DotQuoted(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        // A backslash would start an escape of Graphviz's own (\n, \N, \l).
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '\n' || c == '\r') c = ' ';
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string MapLabel(std::string_view name) {
    // The cut is made on code-page bytes, one per character, before the conversion to UTF-8, so it
    // never splits a multi-byte UTF-8 sequence.
    std::string shown(name.substr(0, kMapLabelLength));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (name.size() > kMapLabelLength) shown += "...";
    return codepage::ToUtf8(shown);
}

TRoomGraph MakeRoomGraph(const TQuestIndex& index) {
    TRoomGraph graph;
    std::string& d = graph.dot;
    d = "digraph rooms {\n  node [shape=box, fontname=\"DejaVu Sans\", fontsize=10];\n";
    for (std::size_t r = 0; r < index.rooms.size(); ++r) {
        const std::string& name = index.declarations[std::size_t(index.rooms[r])].name;
        // Rooms are written before any other node, so the node number here is always r, which the
        // arrows below rely on.
        d += "  n" + std::to_string(graph.nodes.size()) + " [label=" + DotQuoted(MapLabel(name));
        if (!index.reached[r]) d += ", style=filled, fillcolor=lightgrey, color=grey40";
        d += "];\n";
        graph.nodes.push_back({int(r), {}});
    }
    // Several calls naming the same absent location share one red node.
    std::map<std::string, std::size_t> missing;  // location -> node
    for (const TRoomCall& call : index.calls) {
        if (call.target >= 0 || missing.count(call.location)) continue;
        missing.emplace(call.location, graph.nodes.size());
        d += "  n" + std::to_string(graph.nodes.size()) + " [label=" + DotQuoted(MapLabel(call.location)) +
             ", color=red, fontcolor=red];\n";
        graph.nodes.push_back({-1, call.location});
    }
    for (const TRoomCall& call : index.calls) {
        // Such calls are still listed in index.calls, but no arrow is drawn for them, and `arrows`
        // counts only the arrows written.
        if (call.from < 0) continue;  // above every room: no room holds it
        ++graph.arrows;
        d += "  n" + std::to_string(call.from) + " -> n";
        if (call.target >= 0)
            d += std::to_string(call.target) + ";\n";
        else
            d += std::to_string(missing[call.location]) + " [color=red];\n";
    }
    d += "}\n";
    return graph;
}

// Without -K, Graphviz uses the layout engine it chooses by default; -Tplain asks for the text
// that ParsePlainLayout reads.
std::vector<std::string> LayoutArguments(bool simple) {
    // sfdp alone lets boxes overlap; "prism" moves them apart at little cost.
    if (simple) return {"-Ksfdp", "-Goverlap=prism", "-Tplain"};
    return {"-Tplain"};
}

namespace {

// The words of one line of plain output; quoted words without their quotes.
std::vector<std::string> Words(std::string_view line) {
    // Words are split on spaces. Inside quotes, a backslash keeps the character after it, and a
    // quote left open runs to the end of the line.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word.push_back(line[i++]);
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ') word.push_back(line[i++]);
        }
        out.push_back(std::move(word));
    }
    return out;
}

// Far beyond any map (inches, as Graphviz counts): whatever lies there is
// not a layout, and its products must stay finite and fit a coordinate.
constexpr double kFarthest = 1e5;
// With kFarthest, the largest product is 1e5 * 72 * 100 = 7.2e8 points, which still fits a 32-bit
// int.
constexpr double kLargestScale = 100;

// The whole string must be read as a number: "12px", an empty string, inf, nan and 2e5 all fail.
bool Number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(v) && std::fabs(v) <= kFarthest;
}

}  // namespace

// The "graph" line must come before any node or edge, and input with no "stop" line fails. Lines
// starting with any other word are skipped.
bool ParsePlainLayout(std::string_view text, TPlainLayout& layout) {
    layout = {};
    double scale = 1;
    bool graph = false;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "graph") {
            if (w.size() < 4 || !Number(w[1], scale) || !Number(w[2], layout.width) || !Number(w[3], layout.height) ||
                !(scale > 0 && scale <= kLargestScale) || layout.width < 0 || layout.height < 0)
                return false;
            // 72 points to the inch: a width of 2.5 at scale 1 becomes 180.
            layout.width *= 72 * scale;
            layout.height *= 72 * scale;
            graph = true;
        } else if (w[0] == "node") {
            TPlainNode n;
            if (!graph || w.size() < 6 || !Number(w[2], n.x) || !Number(w[3], n.y) || !Number(w[4], n.width) ||
                !Number(w[5], n.height))
                return false;
            n.name = w[1];
            n.x *= 72 * scale;
            // Graphviz's y grows upward: a node at y 0.5 in a graph 3 inches high (216 points)
            // lands at 216 - 36 = 180.
            n.y = layout.height - n.y * 72 * scale;
            n.width *= 72 * scale;
            n.height *= 72 * scale;
            layout.nodes.push_back(std::move(n));
        } else if (w[0] == "edge") {
            TPlainEdge e;
            double count = 0;
            // The count is checked as a number before it becomes one.
            if (!graph || w.size() < 4 || !Number(w[3], count) || count < 0 || count != std::floor(count) ||
                count > double((w.size() - 4) / 2))
                return false;
            e.tail = w[1];
            e.head = w[2];
            for (std::size_t k = 0; k < std::size_t(count); ++k) {
                double x = 0, y = 0;
                if (!Number(w[4 + 2 * k], x) || !Number(w[5 + 2 * k], y)) return false;
                // Control points are scaled and flipped like node centres.
                e.points.emplace_back(x * 72 * scale, layout.height - y * 72 * scale);
            }
            layout.edges.push_back(std::move(e));
        } else if (w[0] == "stop") {
            // "stop" ends the output; whatever follows it is not read.
            return graph;
        }
    }
    return false;
}
