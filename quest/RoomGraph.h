#pragma once
// The room map as a graph for Graphviz: every room a box, every call with a
// literal location an arrow from the room that holds it to the room it names.
// Locations that name no room get a red box and red arrows; rooms nothing
// reaches are grey. Plain C++; the DOT text is UTF-8, as Graphviz reads it.

#include <string>
#include <vector>

#include "quest/QuestIndex.h"

struct TRoomGraph {
    std::string dot;  // the graph in the DOT language
    // What each node of the graph stands for: node "n<k>" is nodes[k].
    struct TNode {
        int room = -1;         // index into the index's rooms; -1: a location that names no room
        std::string location;  // for such a location: its text (code page)
    };
    std::vector<TNode> nodes;
    std::size_t arrows = 0;  // how many arrows it has
};

TRoomGraph MakeRoomGraph(const TQuestIndex& index);

// dot draws the clearest map, but its time grows steeply with the arrows:
// 240 arrows between random rooms take 1 s, 300 1.3 s, 360 6 s, 400 20 s,
// 900 (300 rooms, three exits each) more than ten minutes. Beyond this many
// arrows the map is laid out by sfdp instead (3,000 rooms, 9,000 arrows: 2 s).
inline constexpr std::size_t kDotLargestMap = 300;
// Whether a graph is laid out by the simpler engine.
inline bool NeedsSimpleLayout(const TRoomGraph& graph) { return graph.arrows > kDotLargestMap; }
// The arguments of the "dot" program for one or the other engine; the output
// is always "plain".
std::vector<std::string> LayoutArguments(bool simple);

// A text as a DOT quoted string, quotes included.
std::string DotQuoted(std::string_view utf8);

// A room's or location's name (code page) as the map shows it, in UTF-8:
// control characters (NUL among them) as blanks, a name longer than a box
// can show cut, so that one odd name never breaks the layout of the whole map.
inline constexpr std::size_t kMapLabelLength = 200;
std::string MapLabel(std::string_view name);

// One node or edge of Graphviz's "plain" output, in points (1/72 inch), with
// y growing downwards.
struct TPlainNode {
    std::string name;
    double x = 0, y = 0, width = 0, height = 0;  // centre and size
};
struct TPlainEdge {
    std::string tail, head;
    std::vector<std::pair<double, double>> points;  // B-spline control points
};
struct TPlainLayout {
    double width = 0, height = 0;
    std::vector<TPlainNode> nodes;
    std::vector<TPlainEdge> edges;
};
// Reads `dot -Tplain` output; false when it is not that format, or when a
// number is not finite or lies beyond any layout's reach.
bool ParsePlainLayout(std::string_view text, TPlainLayout& layout);
