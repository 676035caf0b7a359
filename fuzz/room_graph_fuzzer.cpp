// libFuzzer target: arbitrary bytes either as a quest's module (first byte
// even) or as the layout program's output (odd). A quest gives a graph whose
// every node and arrow is accounted for and whose DOT text holds no control
// character but line breaks; a layout either is refused or holds nothing but
// finite numbers within a map's reach.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "quest/QuestIndex.h"
#include "quest/RoomGraph.h"

namespace {

void Finite(double v) { fuzz::Check(std::isfinite(v) && std::fabs(v) < 1e12, "a number beyond any map"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    if (Size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    if (Data[0] % 2 == 0) {
        const TStringList lines = fuzz::Lines(rest);
        const TQuestIndex index = BuildQuestIndex({{"m.pua", &lines}});
        fuzz::Check(index.reached.size() == index.rooms.size(), "reached per room");
        const TRoomGraph graph = MakeRoomGraph(index);
        std::size_t broken = 0, arrows = 0;
        for (const TRoomCall& call : index.calls) {
            fuzz::Check(call.target < int(index.rooms.size()) && call.from < int(index.rooms.size()), "a call's room");
            if (call.from >= 0) ++arrows;
            if (call.target < 0) ++broken;
        }
        fuzz::Check(graph.arrows == arrows, "arrows counted apart");
        fuzz::Check(graph.nodes.size() >= index.rooms.size() && graph.nodes.size() <= index.rooms.size() + broken,
                    "a node for every room and missing location");
        for (unsigned char c : graph.dot) fuzz::Check(c >= 0x20 || c == '\n', "a control character in the DOT text");
        return 0;
    }
    TPlainLayout layout;
    if (!ParsePlainLayout(rest, layout)) return 0;
    Finite(layout.width);
    Finite(layout.height);
    for (const TPlainNode& n : layout.nodes) {
        Finite(n.x);
        Finite(n.y);
        Finite(n.width);
        Finite(n.height);
    }
    for (const TPlainEdge& e : layout.edges)
        for (const auto& [x, y] : e.points) {
            Finite(x);
            Finite(y);
        }
    return 0;
}
