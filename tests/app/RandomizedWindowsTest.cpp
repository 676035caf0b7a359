// Long random sequences through the main window with real editor windows and
// the unsaved-text journal: typing, saving, closing windows and the project,
// another program writing, the program killed (its journal flushed, nothing
// else) and started again with every answer to the recovery offer, and the
// program ended and started again with every answer. After every step the
// files and texts are checked against what the user typed and answered:
// - typed text is in its window, its module, its file, or (after «Отмена» to
//   the offer) in the journal; it goes only after a «Нет» naming its module
//   or its project;
// - after a crash and «Да», it is back in the program;
// - a file changes only when a save was asked for, and another program's
//   bytes are replaced only after a «Да» naming the file.
// KESTRUN_RANDOM_SEED and KESTRUN_RANDOM_STEPS choose a longer run;
// KESTRUN_RANDOM_TRAIL prints the steps of a run that passes too, and
// KESTRUN_RANDOM_JOURNAL the windows and the journal's copies at each crash.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "AppFixture.h"
#include "journal/Journal.h"
#include "platform/CodePageQt.h"
#include "platform/Files.h"
#include "workspace/ProjectFile.h"

namespace {

// Answers every question at random, from inside the event loop as a real
// message box does, and writes down what it answered.
class TRandomAnswers : public TDialogs {
public:
    explicit TRandomAnswers(std::mt19937& random) : random_(random) {}
    std::function<void()> meanwhile;  // another program, while a question is up
    std::function<void(std::string_view)> said;
    std::vector<std::pair<std::string, TAnswer>> given;
    std::vector<std::string> shown;  // messages and errors

    TAnswer Confirm(std::string_view text) override {
        QCoreApplication::processEvents();
        if (meanwhile) meanwhile();
        const int roll = int(random_() % 100);
        const TAnswer a = roll < 45 ? TAnswer::Yes : roll < 88 ? TAnswer::No : TAnswer::Cancel;
        given.emplace_back(text, a);
        if (a == TAnswer::Yes && said) said(text);
        return a;
    }
    void ShowMessage(std::string_view text) override { shown.push_back("message: " + std::string(text)); }
    void ShowError(std::string_view text) override { shown.push_back("error: " + std::string(text)); }
    // A name for a new module; none now and then.
    std::vector<std::string> names;
    bool InputQuery(std::string_view, std::string_view, std::string& value) override {
        if (names.empty() || random_() % 5 == 0) return false;
        value = names[random_() % names.size()];
        return true;
    }
    bool Execute(TFileDialog&) override { return false; }
    std::optional<std::string> BrowseFolder() override { return std::nullopt; }
    void Beep() override {}

private:
    std::mt19937& random_;
};

using TSnapshot = std::map<std::string, std::string>;  // path → bytes

TSnapshot Snap(const fs::path& folder) {
    TSnapshot out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out[entry.path().string()] = Slurp(entry.path());
    return out;
}

const char* AnswerName(TAnswer a) { return a == TAnswer::Yes ? "yes" : a == TAnswer::No ? "no" : "cancel"; }

class RandomizedWindows : public ::testing::Test {
protected:
    std::mt19937 random{1};
    TRandomAnswers answers{random};
    TempDir dir;
    fs::path folder, project, journal;
    std::unique_ptr<TMainWindow> main;
    const std::string title = Cp("Квест"_cp);
    // What the user last typed into each module (by name) while it may be
    // unsaved, and the copies a «Отмена» to the offer left in the journal.
    std::map<std::string, TStringList> typed;
    std::map<std::string, std::string> otherWrote;     // path → the other program's bytes
    std::set<std::string> agreed;                      // paths the user agreed to replace
    std::map<std::string, std::string> otherThisStep;  // what the other program wrote in this step
    int otherWrites = 0;                               // every write different bytes
    int steps = 0;
    std::string lastStep;
    std::vector<std::string> trail;

    void SetUp() override {
        folder = dir.path / "квест";
        project = folder / "p.xml";
        journal = dir.path / "journal";
        Spit(folder / "main.pua", ":начало\r\npln(\"привет\")\r\n");
        Spit(folder / "a.pua", "a\r\n");
        Spit(folder / "lib" / "b.pua", "b\nLF only");
        Spit(project, Cp("<project title=\"Квест\"><file flag=\"main\">main.pua</file>"
                         "<file flag=\"module\">a.pua</file><file flag=\"module\">lib\\b.pua</file>"
                         "</project>"_cp));
        answers.names = {"a.pua", "c.pua", Cp("зал.pua"_cp), "lib\\b.pua", "lib\\d.pua"};
        answers.said = [this](std::string_view question) {
            for (const auto& [path, bytes] : otherWrote)
                if (question.find("\"" + NameOf(path) + "\"") != std::string_view::npos) agreed.insert(path);
        };
        Start();
        Open();
    }
    void TearDown() override {
        if (!main) return;
        for (TEditorWindow* w : main->Editors().Windows()) w->MarkKept();
        main.reset();
    }

    // A program starting: the state file of the last clean exit, then the
    // offer of what a killed run left.
    void Start() {
        main = std::make_unique<TMainWindow>(&answers);
        main->Host().today = [] { return std::string("15.12.2026"); };
        main->SetStateFilePath((dir.path / "last.xml").string());
        main->Journal().SetRoot(journal);
        main->WindowActivated();
    }
    // Opens the project when it is closed: its files are read as they are.
    void Open() {
        if (P()) return;
        Guard(answers, [&] { ReadProjectFile(main->Host(), project.string(), true); });
        otherWrote.clear();
        agreed.clear();
    }
    const TProject* P() {
        for (const auto& p : main->Workspace().Projects())
            if (fs::path(p->filename) == project) return p.get();
        return nullptr;
    }
    std::string NameOf(const std::string& path) {
        std::string name = codepage::FromUtf8(fs::relative(path, folder).string());
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    }
    std::string Pick(const std::vector<std::string>& from) { return from[random() % from.size()]; }
    TStringList RandomText() {
        static const std::vector<std::string> words = {Cp("кухня"_cp), "btn(\"a\")",  "",       Cp("ёж"_cp),
                                                       "x = 1",        Cp(":зал"_cp), "-- note"};
        TStringList lines;
        for (int n = int(random() % 4) + 1; n > 0; --n) lines.push_back(Pick(words) + Pick(words));
        return lines;
    }
    // Was a question naming `what` in quotes answered `answer` since `from`?
    bool Answered(const std::string& what, TAnswer answer, std::size_t from) {
        for (std::size_t k = from; k < answers.given.size(); ++k)
            if (answers.given[k].second == answer &&
                answers.given[k].first.find("\"" + what + "\"") != std::string::npos)
                return true;
        return false;
    }
    bool Told(const std::string& what, std::size_t from, bool quoted = true) {
        for (std::size_t k = from; k < answers.shown.size(); ++k)
            if (answers.shown[k].find(quoted ? "\"" + what + "\"" : what) != std::string::npos) return true;
        return false;
    }
    // Is there a copy of `text` for the module in the journal?
    bool InJournal(const std::string& name, const TStringList& text) {
        for (const auto& e : fs::recursive_directory_iterator(journal))
            if (e.path().extension() == ".recovery") try {
                    const TRecoveryCopy c = ReadRecoveryCopy(e.path());
                    if (c.key.module == name && c.text == JoinLines(text)) return true;
                } catch (...) {
                }
        return false;
    }
    // Is `text` in the program (a window, the module) or in its file?
    bool InProgramOrFile(const std::string& name, const TStringList& text) {
        const TProject* p = P();
        const TProjectItem* m = p ? p->Module(name) : nullptr;
        if (m) {
            if (m->lines == text) return true;
            if (TEditorWindow* w = main->Editors().WindowOf(m); w && w->editor->Lines() == text) return true;
        }
        std::string path = codepage::ToUtf8(name);
        std::replace(path.begin(), path.end(), '\\', '/');
        const fs::path file = m && m->disk.known ? fs::path(m->disk.path) : folder / path;
        return fs::exists(file) && LoadLinesFromFile(file) == text;
    }
    // After a crash the module may have its name from before a rename: any
    // module of the project holding the text will do.
    bool InProgramAnywhere(const std::string& name, const TStringList& text) {
        if (InProgramOrFile(name, text)) return true;
        if (const TProject* p = P())
            for (const TProjectItem* m : p->Modules())
                if (InProgramOrFile(m->name, text)) return true;
        return false;
    }

    void Create() {
        Open();
        const TProject* p = P();
        if (!p) return;
        lastStep = "create";
        Guard(answers, [&] { CreateModule(main->Host()); });
    }
    // What the program shows of a module: its window's text, else its own.
    std::string Seen(const std::string& name) {
        const TProject* p = P();
        const TProjectItem* m = p ? p->Module(name) : nullptr;
        if (!m) return "(no module)";
        if (TEditorWindow* w = main->Editors().WindowOf(m)) return JoinLines(w->editor->Lines());
        return JoinLines(m->lines);
    }
    void Rename() {
        const TProject* p = P();
        if (!p || p->groups[std::size_t(TGroup::Modules)].empty()) return;
        const auto& group = p->groups[std::size_t(TGroup::Modules)];
        const TProjectItem* m = group[random() % group.size()].get();
        const std::string name = m->name;
        std::string label = Pick(answers.names);
        lastStep = "rename " + name + " to " + label;
        Guard(answers, [&] { RenameNode(main->Host(), {TNode::File, p->number, m->group, m}, name, label); });
        const TProject* after = P();
        if (after && !after->Module(name) && after->Module(label)) {
            if (auto it = typed.find(name); it != typed.end()) {
                auto text = std::move(it->second);
                typed.erase(it);
                typed[label] = std::move(text);
            }
        }
    }
    void Delete() {
        const TProject* p = P();
        if (!p || p->groups[std::size_t(TGroup::Modules)].empty()) return;
        const auto& group = p->groups[std::size_t(TGroup::Modules)];
        const TProjectItem* m = group[random() % group.size()].get();
        const std::string name = m->name;
        lastStep = "delete " + name;
        const std::size_t from = answers.given.size();
        Guard(answers, [&] { RemoveNode(main->Host(), {TNode::File, p->number, m->group, m}); });
        QCoreApplication::processEvents();
        const TProject* after = P();
        if (after && !after->Module(name) && typed.count(name)) {
            EXPECT_TRUE(Answered(name, TAnswer::Yes, from))
                << "step " << steps << ": " << name << " went with its typed text unasked";
            typed.erase(name);
        }
    }

    void Type() {
        Open();
        const TProject* p = P();
        if (!p) return;
        const auto modules = p->Modules();
        const TProjectItem* m = modules[random() % modules.size()];
        const std::string name = m->name;
        TEditorWindow* w = main->FindEditorWindow(name, p->number, true);
        if (!w || w->editor->isReadOnly()) return;
        w->editor->setText(ToQt(JoinLines(RandomText())));
        typed[name] = w->editor->Lines();
        lastStep = "typed into " + name;
    }
    void OtherWrites() {
        std::vector<std::string> files;
        for (const auto& [path, bytes] : Snap(folder))
            if (fs::path(path).extension() == ".pua") files.push_back(path);
        const std::string path = Pick(files);
        const std::string bytes =
            "other " + std::to_string(steps) + "." + std::to_string(++otherWrites) + (random() % 2 ? "\r\n" : "\n");
        Spit(path, bytes);
        otherWrote[path] = bytes;
        otherThisStep[path] = bytes;
        agreed.erase(path);
        lastStep += " other wrote " + NameOf(path);
    }
    void Save() {
        const TProject* p = P();
        if (!p) return;
        lastStep = "save";
        const std::int32_t number = p->number;
        Guard(answers, [&] { main->SaveProject(number, p->filename); });
    }
    void CloseWindow() {
        const auto windows = main->Editors().Windows();
        if (windows.empty()) return;
        TEditorWindow* w = windows[random() % windows.size()];
        const std::string name = w->Caption();
        lastStep = "close window " + name;
        const std::size_t from = answers.given.size();
        w->close();
        QCoreApplication::processEvents();
        if (Answered(name, TAnswer::No, from)) typed.erase(name);
    }
    void CloseProject() {
        const TProject* p = P();
        if (!p) return;
        lastStep = "close project";
        const std::size_t from = answers.given.size(), shownFrom = answers.shown.size();
        const std::int32_t number = p->number;
        Guard(answers, [&] { main->CloseProject(number); });  // as its menu item runs it
        QCoreApplication::processEvents();
        if (P()) {
            for (auto it = typed.begin(); it != typed.end();)
                it = Answered(it->first, TAnswer::No, from) ? typed.erase(it) : std::next(it);
            return;
        }
        ProjectGone(from, shownFrom);
    }
    // The project is closed or the program ended: every text typed is in
    // its file, or a «Нет» let it go, or a message named it.
    void ProjectGone(std::size_t from, std::size_t shownFrom) {
        for (const auto& [name, text] : typed) {
            if (Answered(name, TAnswer::No, from) || Told(name, shownFrom)) continue;
            // «Нет» to the project drops what no window's «Да» just kept.
            if (Answered(title, TAnswer::No, from) && !Answered(name, TAnswer::Yes, from)) continue;
            // «Нет» to replacing another program's file keeps theirs.
            bool theirs = false;
            for (std::size_t k = from; k < answers.given.size(); ++k)
                theirs = theirs || (answers.given[k].second != TAnswer::Yes &&
                                    answers.given[k].first.find("\"" + name + "\"") != std::string::npos &&
                                    answers.given[k].first.find(Cp("Заменить"_cp)) != std::string::npos);
            if (theirs) continue;
            EXPECT_TRUE(InProgramOrFile(name, text))
                << "step " << steps << ": the text typed into " << name << " is gone with its project, unasked";
        }
        typed.clear();
    }
    void ExitAndStart() {
        lastStep = "exit";
        const std::size_t from = answers.given.size(), shownFrom = answers.shown.size();
        if (!main->close()) return;
        ProjectGone(from, shownFrom);
        // What another program wrote so far, the next start reads.
        otherWrote.clear();
        agreed.clear();
        main.reset();
        lastStep += ", start";
        Start();
        Open();
    }
    // Killed a while after the last typing: the journal has its copies,
    // nothing else happens. At the next start «Да» brings the text back.
    void CrashAndStart() {
        lastStep = "crash";
        if (std::getenv("KESTRUN_RANDOM_JOURNAL"))
            for (TEditorWindow* w : main->Editors().Windows())
                std::printf("step %d window %s edited %d: %s\n", steps, w->Caption().c_str(), int(w->Edited()),
                            JoinLines(w->editor->Lines()).substr(0, 20).c_str());
        main->Journal().WriteChanges();
        main->Journal().Flush();
        for (TEditorWindow* w : main->Editors().Windows()) w->MarkKept();
        main.reset();
        if (std::getenv("KESTRUN_RANDOM_JOURNAL"))
            for (const auto& e : fs::recursive_directory_iterator(journal))
                if (e.path().extension() == ".recovery") try {
                        const TRecoveryCopy c = ReadRecoveryCopy(e.path());
                        const std::string raw = Slurp(e.path());
                        std::size_t patches = 0;
                        for (std::size_t at = 0; (at = raw.find("\npatch ", at)) != std::string::npos; ++at) ++patches;
                        std::printf("step %d copy %s: %s [%s] %zu bytes, %zu patches\n", steps, e.path().c_str(),
                                    c.key.module.c_str(), c.text.c_str(), raw.size(), patches);
                    } catch (...) {
                        std::printf("step %d copy %s unreadable\n", steps, e.path().c_str());
                    }
        std::fflush(stdout);
        otherWrote.clear();
        agreed.clear();
        const std::size_t from = answers.given.size(), shownFrom = answers.shown.size();
        lastStep += ", start";
        Start();
        // What another program wrote while the offer was up, the recovery
        // may have read when it opened the project after the question.
        if (const TProject* p = P())
            for (const TProjectItem* m : p->Modules())
                if (m->HoldsDiskText() && fs::exists(m->disk.path) && LoadLinesFromFile(m->disk.path) == m->lines)
                    otherWrote.erase(fs::path(m->disk.path).string());
        const std::string offer = Cp("Восстановить несохраненный текст проекта"_cp);
        TAnswer said = TAnswer::No;
        bool asked = false;
        for (std::size_t k = from; k < answers.given.size(); ++k)
            if (answers.given[k].first.starts_with(offer) &&
                answers.given[k].first.find(PathForMessage(project)) != std::string::npos) {
                asked = true;
                said = answers.given[k].second;
            }
        lastStep += std::string(" (offer: ") + (asked ? AnswerName(said) : "none") + ")";
        for (auto it = typed.begin(); it != typed.end();) {
            const auto& [name, text] = *it;
            if (!asked) {
                EXPECT_TRUE(InProgramAnywhere(name, text))
                    << "step " << steps << ": the text typed into " << name << " is not offered after a crash";
            } else if (said == TAnswer::Yes) {
                // Two copies that go back to one module (a new module named
                // as another was before its rename): the newer comes back,
                // the older stays in the journal, and the user is told.
                const bool kept = InProgramAnywhere(name, text) ||
                                  (InJournal(name, text) && Told(Cp("Более старые копии"_cp), shownFrom, false));
                EXPECT_TRUE(kept) << "step " << steps << ": «Да» to the offer, and the text typed into " << name
                                  << " is not back: typed \"" << JoinLines(text) << "\", the program has \""
                                  << Seen(name) << "\"";
            } else if (said == TAnswer::Cancel) {
                EXPECT_TRUE(InProgramAnywhere(name, text) || InJournal(name, text))
                    << "step " << steps << ": «Отмена» to the offer, and the copy of " << name << " is gone";
            }
            it = typed.erase(it);
        }
        Open();
    }
};

TEST_F(RandomizedWindows, TypingSurvivesEveryCloseExitAndCrash) {
    unsigned seed = 20261216;
    int count = 400;
    if (const char* s = std::getenv("KESTRUN_RANDOM_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
    if (const char* s = std::getenv("KESTRUN_RANDOM_STEPS")) count = std::atoi(s);
    random.seed(seed);
    for (steps = 0; steps < count && !HasFailure(); ++steps) {
        lastStep.clear();
        otherThisStep.clear();
        const std::size_t givenFrom = answers.given.size(), shownFrom = answers.shown.size();
        const TSnapshot before = Snap(folder);
        bool mayWrite = false;
        answers.meanwhile = [this] {
            if (random() % 4 == 0) OtherWrites();
        };
        const int roll = int(random() % 100);
        if (roll < 34) {
            Type();
        } else if (roll < 46) {
            Save(), mayWrite = true;
        } else if (roll < 54) {
            OtherWrites();
        } else if (roll < 57) {
            Create();
        } else if (roll < 60) {
            Rename();
        } else if (roll < 64) {
            Delete();
        } else if (roll < 72) {
            CloseWindow();
        } else if (roll < 80) {
            CloseProject(), mayWrite = true;
        } else if (roll < 88) {
            lastStep = "read again";
            main->CheckFilesOnDisk();
            // What the program has read again is no longer another's change.
            if (const TProject* p = P())
                for (const TProjectItem* m : p->Modules())
                    if (m->HoldsDiskText() && fs::exists(m->disk.path) && LoadLinesFromFile(m->disk.path) == m->lines)
                        otherWrote.erase(fs::path(m->disk.path).string());
        } else if (roll < 94) {
            CrashAndStart();
        } else {
            ExitAndStart(), mayWrite = true;
        }
        answers.meanwhile = nullptr;
        std::string step = std::to_string(steps) + ": " + lastStep;
        for (std::size_t k = givenFrom; k < answers.given.size(); ++k)
            step += " | " + answers.given[k].first + " - " + AnswerName(answers.given[k].second);
        for (std::size_t k = shownFrom; k < answers.shown.size(); ++k) step += " | " + answers.shown[k];
        trail.push_back(step);

        // Files: changed only by a step that saves; another's bytes only after a «Да».
        for (const auto& [path, bytes] : Snap(folder)) {
            const auto was = before.find(path);
            const auto other = otherWrote.find(path);
            const auto now = otherThisStep.find(path);
            if ((was != before.end() && was->second == bytes) ||
                (other != otherWrote.end() && other->second == bytes) ||
                (now != otherThisStep.end() && now->second == bytes))
                continue;
            EXPECT_TRUE(mayWrite) << "step " << steps << ": " << path << " changed in a step that saves nothing";
            if (other != otherWrote.end()) {
                EXPECT_TRUE(agreed.count(path))
                    << "step " << steps << ": another program's " << path << " was replaced unasked: it wrote \""
                    << other->second << "\", the file holds \"" << bytes << "\"";
                otherWrote.erase(other);
                agreed.erase(path);
            }
        }
        // Typed text that reached its file is saved: what becomes of the
        // file later is the other program's doing.
        if (mayWrite)
            for (auto it = typed.begin(); it != typed.end();) {
                const TProject* p = P();
                const TProjectItem* m = p ? p->Module(it->first) : nullptr;
                it = m && m->HoldsDiskText() && m->lines == it->second ? typed.erase(it) : std::next(it);
            }
        for (auto it = typed.begin(); it != typed.end();) {
            const bool there = InProgramOrFile(it->first, it->second);
            EXPECT_TRUE(there) << "step " << steps << ": the text typed into " << it->first << " is gone";
            it = there ? std::next(it) : typed.erase(it);
        }
    }
    RecordProperty("steps", steps);
    if (HasFailure() || std::getenv("KESTRUN_RANDOM_TRAIL")) {
        std::string all;
        for (const std::string& t : trail) all += t + "\n";
        if (HasFailure())
            ADD_FAILURE() << "seed " << seed << ", " << steps << " steps:\n" << all;
        else
            std::printf("%s", all.c_str());
    }
}

}  // namespace
