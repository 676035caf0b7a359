// Long random sequences of the workspace commands over the scripted host,
// with real files in a temporary folder: typing, saving with every answer
// (a write failing now and then), another program writing files (also while
// a question is on screen), reading changed files again, renaming and
// deleting modules, and ending the program with every answer and starting it
// again. After every step the files and
// the texts are checked against what the user typed and answered and what the
// other program wrote:
// - a file changes on disk only in a save, and then holds the program's text;
// - another program's bytes are replaced only after a «Да» naming the file;
// - typed text is always in its window, its module or its file;
// - nothing outside the project's folder is touched.
// KESTRUN_RANDOM_SEED and KESTRUN_RANDOM_STEPS choose a longer run
// (tools/random-commands.sh runs many seeds).

#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "CommandFixture.h"
#include "platform/Files.h"
#include "workspace/ProjectFile.h"

namespace {

// Answers every question at random and writes down what it answered.
class TRandomDialogs : public TDialogs {
public:
    explicit TRandomDialogs(std::mt19937& random) : random_(random) {}

    // Runs while a question is on screen: another program may act then.
    std::function<void()> meanwhile;
    // Told of every «Да».
    std::function<void(std::string_view question)> said;
    // The questions answered «Да» since the last Clear(), and everything shown.
    std::vector<std::string> yes, shown;
    // Every question with its answer.
    std::vector<std::pair<std::string, TAnswer>> given;
    void Clear() {
        yes.clear();
        shown.clear();
    }

    TAnswer Confirm(std::string_view text) override {
        if (meanwhile) meanwhile();
        const int roll = int(random_() % 100);
        const TAnswer a = roll < 45 ? TAnswer::Yes : roll < 90 ? TAnswer::No : TAnswer::Cancel;
        if (a == TAnswer::Yes) yes.emplace_back(text);
        given.emplace_back(text, a);
        if (a == TAnswer::Yes && said) said(text);
        shown.push_back("confirm: " + std::string(text) +
                        (a == TAnswer::Yes  ? " - yes"
                         : a == TAnswer::No ? " - no"
                                            : " - cancel"));
        return a;
    }
    void ShowMessage(std::string_view text) override { shown.push_back("message: " + std::string(text)); }
    void ShowError(std::string_view text) override { shown.push_back("error: " + std::string(text)); }
    bool InputQuery(std::string_view, std::string_view, std::string&) override { return false; }
    bool Execute(TFileDialog&) override { return false; }
    std::optional<std::string> BrowseFolder() override { return std::nullopt; }
    void Beep() override {}

private:
    std::mt19937& random_;
};

// The save's writes that still succeed before one fails (the hook is a plain
// function).
int writesBeforeFault = 0;

using TSnapshot = std::map<std::string, std::string>;  // a folder's files: path → bytes

TSnapshot Snap(const fs::path& folder) {
    TSnapshot out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out[entry.path().string()] = Slurp(entry.path());
    return out;
}

class Randomized : public CommandTest {
protected:
    std::mt19937 random{1};
    TRandomDialogs answers{random};
    fs::path folder, outside;
    std::int32_t number = 0;
    // What the user typed into each module, by the module, while it may be
    // unsaved.
    std::map<const TProjectItem*, TStringList> typed;
    // The bytes another program wrote to a file since this program last
    // read or wrote it.
    std::map<std::string, std::string> otherWrote;
    // Files whose other bytes the user agreed to replace (a «Да» naming the
    // file after the other program wrote it).
    std::set<std::string> agreed;
    int steps = 0;
    std::vector<std::string> trail;
    std::string lastStep;  // what each step did, shown on a failure

    void SetUp() override {
        folder = dir / "квест";
        outside = dir / "рядом";
        Spit(outside / "чужой.pua", "не трогать\r\n");
        Spit(folder / "main.pua", ":начало\r\npln(\"привет\")\r\n");
        Spit(folder / "a.pua", "a\r\n");
        Spit(folder / "lib" / "b.pua", "b\nLF only");
        Spit(folder / "p.xml", Cp("<project title=\"Квест\"><file flag=\"main\">main.pua</file>"
                                  "<file flag=\"module\">a.pua</file><file flag=\"module\">lib\\b.pua</file>"
                                  "</project>"_cp));
        host.dialogs = &answers;
        answers.said = [this](std::string_view question) {
            for (const auto& [path, bytes] : otherWrote)
                if (question.find("\"" + NameOf(path) + "\"") != std::string_view::npos) agreed.insert(path);
        };
        ReadProjectFile(host, (folder / "p.xml").string(), true);
        number = Ws().CurrentNumber();
    }

    // A file's name as the project and its questions write it: "lib\\b.pua".
    std::string NameOf(const std::string& path) {
        std::string name = codepage::FromUtf8(fs::relative(path, folder).string());
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    }

    const TProject& P() { return *Ws().Find(number); }
    std::string Pick(const std::vector<std::string>& from) { return from[random() % from.size()]; }
    std::vector<const TProjectItem*> Modules() { return P().Modules(); }
    const TProjectItem* AnyModule() {
        const auto modules = Modules();
        return modules[random() % modules.size()];
    }
    TStringList RandomText() {
        static const std::vector<std::string> words = {Cp("кухня"_cp), "btn(\"a\")",  "",       Cp("ёж"_cp),
                                                       "x = 1",        Cp(":зал"_cp), "-- note"};
        TStringList lines;
        for (int n = int(random() % 4) + 1; n > 0; --n) lines.push_back(Pick(words) + Pick(words));
        return lines;
    }
    std::string HostPathOf(const TProjectItem& m) { return fs::path(m.disk.path).string(); }

    // Another program writes a module file of the project.
    void OtherWrites() {
        if (lastStep.empty()) lastStep = "";
        const auto files = Snap(folder);
        std::vector<std::string> modules;
        for (const auto& [path, bytes] : files)
            if (fs::path(path).extension() == ".pua") modules.push_back(path);
        if (modules.empty()) return;
        const std::string path = Pick(modules);
        const std::string bytes = "other " + std::to_string(steps) + (random() % 2 ? "\r\n" : "\n");
        Spit(path, bytes);
        otherWrote[path] = bytes;
        agreed.erase(path);
        lastStep += " other wrote " + fs::path(path).filename().string();
    }

    void Type() {
        const TProjectItem* m = AnyModule();
        TStringList text = RandomText();
        scripted.Type(m->name, number, text);
        lastStep = "typed into " + m->name;
        // Typing that ends where the module's text stands changes nothing:
        // a save leaves the file to whoever wrote it last.
        if (text == m->lines)
            typed.erase(m);
        else
            typed[m] = std::move(text);
    }

    void Save() {
        const TSnapshot before = Snap(folder);
        // Sometimes another program writes while a question is on screen.
        answers.meanwhile = [this] {
            if (random() % 3 == 0) OtherWrites();
        };
        answers.Clear();
        lastStep = "save";
        const std::map<std::string, std::string> otherBefore = otherWrote;
        // Sometimes the disk fails one write of the save (full, read-only):
        // what was not written stays as it was, and nothing typed is lost.
        if (random() % 6 == 0) {
            writesBeforeFault = int(random() % 3);
            lastStep += " (a write fails)";
            SetWriteFaultHook([](const char* step) {
                if (std::string_view(step) == "rename" && writesBeforeFault-- == 0) throw Exception("disk full");
            });
        }
        Run([&] { SaveProject(host, number, P().filename); });
        SetWriteFaultHook(nullptr);
        answers.meanwhile = nullptr;
        // Typed text that reached its file is saved: what happens to the
        // file later is the other program's doing.
        for (auto it = typed.begin(); it != typed.end();)
            it = it->first->HoldsDiskText() && it->first->lines == it->second ? typed.erase(it) : std::next(it);
        const TSnapshot after = Snap(folder);
        for (const auto& [path, bytes] : after) {
            const auto was = before.find(path);
            const bool changed = was == before.end() || was->second != bytes;
            const auto other = otherWrote.find(path);
            const bool othersNow = other != otherWrote.end() && other->second == bytes;
            if (!changed || othersNow) continue;
            // The save wrote it: the program's text of the module it belongs to.
            const TProjectItem* owner = nullptr;
            for (const TProjectItem* m : Modules())
                if (m->disk.known && fs::path(m->disk.path) == fs::path(path)) owner = m;
            if (fs::path(path).extension() == ".pua") {
                ASSERT_NE(owner, nullptr) << "step " << steps << ": a file no module owns was written: " << path;
                EXPECT_EQ(LoadLinesFromFile(path), owner->lines) << "step " << steps << ": " << path;
            }
            // Another program's bytes go only after a «Да» naming the file.
            if (other != otherWrote.end()) {
                EXPECT_TRUE(agreed.count(path))
                    << "step " << steps << ": another program's " << path << " was replaced unasked (it wrote "
                    << (otherBefore.count(path) ? "before the save" : "during a question") << ")";
                otherWrote.erase(other);
                agreed.erase(path);
            }
        }
    }

    void ReadAgain() {
        const TSnapshot before = Snap(folder);
        lastStep = "read again";
        Run([&] { ReloadChangedFiles(host); });
        EXPECT_EQ(Snap(folder), before) << "step " << steps << ": reading changed a file";
        // What the program has read again is no longer another's change.
        for (auto it = otherWrote.begin(); it != otherWrote.end();) {
            bool read = false;
            for (const TProjectItem* m : Modules())
                read = read || (fs::path(m->disk.path) == fs::path(it->first) && m->HoldsDiskText());
            it = read ? otherWrote.erase(it) : std::next(it);
        }
    }

    // Was a question naming `name` answered «Да» since `from`?
    bool SaidYes(const std::string& name, std::size_t from) {
        for (std::size_t k = from; k < answers.yes.size(); ++k)
            if (answers.yes[k].find("\"" + name + "\"") != std::string::npos) return true;
        return false;
    }

    // Delete on a module of the tree: typed text goes only after a «Да»
    // naming it.
    void Delete() {
        const auto& group = P().groups[std::size_t(TGroup::Modules)];
        if (group.empty()) return;
        const TProjectItem* m = group[random() % group.size()].get();
        const std::string name = m->name;
        const bool unsaved = typed.count(m) != 0;
        lastStep = "delete " + name;
        const std::size_t from = answers.yes.size();
        Run([&] { RemoveNode(host, FileOf(P(), name)); });
        bool listed = false;
        for (const TProjectItem* x : Modules()) listed = listed || x == m;
        if (!listed && unsaved)
            EXPECT_TRUE(SaidYes(name, from)) << "step " << steps << ": " << name << " went with its typed text unasked";
        if (!listed) typed.erase(m);
    }

    // The program ends (every answer at random) and starts again: the text a
    // window's «Да» kept is in its file, or the user was told.
    void ExitAndStart() {
        lastStep = "exit";
        scripted.windowsAsk = true;
        const std::size_t from = answers.yes.size(), shownFrom = answers.shown.size(), givenFrom = answers.given.size();
        bool ends = false;
        Run([&] { ends = ConfirmExit(host); });
        scripted.windowsAsk = false;
        if (!ends) return;
        std::string told;
        for (std::size_t k = shownFrom; k < answers.shown.size(); ++k)
            if (answers.shown[k].rfind("confirm: ", 0) != 0) told += answers.shown[k];
        for (const auto& [m, text] : typed) {
            // «Нет» to its window's question: the user let it go.
            bool kept = false;
            for (std::size_t k = givenFrom; k < answers.given.size(); ++k)
                if (answers.given[k].first == FillIn("Текст \"%s\" изменен. Сохранить?"_cp, m->name))
                    kept = answers.given[k].second == TAnswer::Yes;
            if (!kept) continue;
            // Nor when he kept another program's version of its file.
            bool keptTheirs = false;
            for (std::size_t k = givenFrom; k < answers.given.size(); ++k)
                if (answers.given[k].first.find("\"" + m->name + "\"") != std::string::npos &&
                    answers.given[k].first.find(Cp("Заменить"_cp)) != std::string::npos)
                    keptTheirs = answers.given[k].second != TAnswer::Yes;
            if (keptTheirs) continue;
            const bool onDisk = m->disk.known && fs::exists(m->disk.path) && LoadLinesFromFile(m->disk.path) == text;
            EXPECT_TRUE(onDisk || told.find("\"" + m->name + "\"") != std::string::npos)
                << "step " << steps << ": «Да» to " << m->name << " at exit, and its text is neither saved nor named";
        }
        typed.clear();
        otherWrote.clear();
        agreed.clear();
        scripted.windows.clear();
        while (!Ws().Projects().empty()) Ws().RemoveProject(Ws().Projects().back()->number);
        lastStep += ", start";
        Run([&] { ReadProjectFile(host, (folder / "p.xml").string(), true); });
        ASSERT_FALSE(Ws().Projects().empty()) << "step " << steps << ": the project does not open again";
        number = Ws().CurrentNumber();
    }

    void Rename() {
        const std::vector<const TProjectItem*> modules =
            P().groups[std::size_t(TGroup::Modules)].empty() ? std::vector<const TProjectItem*>{} : Modules();
        if (modules.empty()) return;
        const TProjectItem* m = modules[random() % modules.size()];
        if (m->group != TGroup::Modules) return;
        std::string label = Pick({"a.pua", "c.pua", Cp("зал.pua"_cp), "lib\\b.pua", "lib\\d.pua"});
        const TSnapshot before = Snap(folder);
        lastStep = "rename " + m->name + " to " + label;
        Run([&] { RenameNode(host, FileOf(P(), m->name), m->name, label); });
        EXPECT_EQ(Snap(folder), before) << "step " << steps << ": a rename wrote a file";
    }

    // Typed text is in its window, its module or its file.
    void CheckTyped() {
        for (auto it = typed.begin(); it != typed.end();) {
            const TProjectItem* m = it->first;
            bool listed = false;
            for (const TProjectItem* x : Modules()) listed = listed || x == m;
            if (!listed) {
                it = typed.erase(it);
                continue;
            }
            bool kept = m->lines == it->second;
            for (const TScriptedWindow& w : scripted.windows) kept = kept || (w.module == m && w.text == it->second);
            if (!kept && m->disk.known && fs::exists(m->disk.path))
                kept = LoadLinesFromFile(m->disk.path) == it->second;
            const TScriptedWindow* window = nullptr;
            for (const TScriptedWindow& w : scripted.windows)
                if (w.module == m) window = &w;
            EXPECT_TRUE(kept) << "step " << steps << ": the text typed into " << m->name << " is gone (file "
                              << m->disk.path << (m->HoldsDiskText() ? ", holds the module's text" : "")
                              << (window ? window->edited ? ", window edited" : ", window unedited" : ", no window")
                              << ")";
            it = kept ? std::next(it) : typed.erase(it);
        }
    }
};

TEST_F(Randomized, CommandsNeverLoseTextNorReplaceOthersBytes) {
    unsigned seed = 20261215;
    int count = 1500;
    if (const char* s = std::getenv("KESTRUN_RANDOM_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
    if (const char* s = std::getenv("KESTRUN_RANDOM_STEPS")) count = std::atoi(s);
    random.seed(seed);
    const TSnapshot untouched = Snap(outside);
    for (steps = 0; steps < count && !HasFailure(); ++steps) {
        const int roll = int(random() % 100);
        lastStep.clear();
        const std::size_t shown = answers.shown.size();
        if (roll < 35)
            Type();
        else if (roll < 52)
            Save();
        else if (roll < 66)
            OtherWrites();
        else if (roll < 80)
            ReadAgain();
        else if (roll < 90)
            Rename();
        else if (roll < 96)
            Delete();
        else
            ExitAndStart();
        std::string step = std::to_string(steps) + ": " + lastStep;
        if (const char* watch = std::getenv("KESTRUN_RANDOM_WATCH"))
            for (const TProjectItem* m : Modules())
                if (m->name == watch) {
                    const TScriptedWindow* w = nullptr;
                    for (const TScriptedWindow& x : scripted.windows)
                        if (x.module == m) w = &x;
                    step += " [" + std::string(watch) + ": text " + (m->lines.empty() ? "" : m->lines[0]) + ", file " +
                            (fs::exists(m->disk.path) ? Slurp(m->disk.path).substr(0, 12) : "-") +
                            (m->HoldsDiskText() ? ", holds" : "") + (w && w->edited ? ", edited" : "") +
                            (P().modified ? ", modified" : "") + "]";
                }
        for (std::size_t k = shown; k < answers.shown.size(); ++k) step += " | " + answers.shown[k];
        trail.push_back(step);
        CheckTyped();
    }
    EXPECT_EQ(Snap(outside), untouched);
    RecordProperty("steps", steps);
    if (HasFailure()) {
        std::string all;
        for (const std::string& t : trail) all += t + "\n";
        ADD_FAILURE() << "seed " << seed << ", " << steps << " steps:\n" << all;
    }
}

}  // namespace
