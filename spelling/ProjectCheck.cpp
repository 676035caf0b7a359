/*
 * Runs the check without a window: RunCheckCommand turns the arguments into TCheckOptions and
 * passes them to RunProjectCheck. RunProjectCheck reads the project file and loads each module
 * that is not content. It builds the quest index for its warnings, sets up a spell checker with
 * the vocabulary, quest names, project dictionary and user's list, and proofreads every loaded
 * module. Warnings and flagged words become one list of findings, sorted by module, line and
 * column, then printed. The return value is one of the check's exit codes, and a module that could
 * not be read outweighs any finding.
 */
#include "spelling/ProjectCheck.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>

#include "completion/ModuleScan.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/HostPath.h"
#include "platform/LineNumbers.h"
#include "platform/ModuleName.h"
#include "platform/StringList.h"
#include "quest/QuestIndex.h"
#include "spelling/ProjectDictionary.h"
#include "spelling/Proofreading.h"
#include "spelling/SpellChecker.h"
#include "spelling/UserDictionary.h"
#include "workspace/ProjectFormat.h"
#include "workspace/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Any verdict other than the two named here reads "spelling" in the report.
const char* KindOf(TSpelling spelling) {
    switch (spelling) {
        case TSpelling::MixedAlphabets:
            return "mixed";
        case TSpelling::Name:
            return "name";
        default:
            return "spelling";
    }
}

// Where the program keeps the user's word list (Qt's application data
// folder, which this mode does without).
fs::path UserDictionaryPath() {
    // XDG_DATA_HOME counts only when it is an absolute path starting with '/'; otherwise HOME's
    // .local/share is used, and with neither the path is empty, which RunProjectCheck takes as no
    // user dictionary.
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (data && *data == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return base / "KESTRUNIDE" / "dictionary.txt";
}

}  // namespace

int RunProjectCheck(const TCheckOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    // The error code keeps fs::absolute from throwing; on failure it yields an empty path.
    const fs::path project = fs::absolute(options.project, ec);
    std::optional<TProjectFileContents> contents;
    // An exception means the file could not be read, while a null result means it was read but
    // holds no project; both give kCheckUnreadable before anything is checked.
    try {
        contents = ReadProjectFileContents(project.string());
    } catch (const std::exception& e) {
        err << codepage::ToUtf8(e.what()) << '\n';
        return kCheckUnreadable;
    }
    if (!contents) {
        err << project.string() << ": " << codepage::ToUtf8(Cp("нет проекта в файле"_cp)) << '\n';
        return kCheckUnreadable;
    }

    // The modules as the program lists them: each file once (the first
    // entry the project file has for it), the main module first (its first
    // room is where the quest starts), each group as the tree orders it, as
    // the outline reads them (which of two rooms of one name is the repeat
    // depends on it).
    std::vector<TProjectFileEntry> entries;
    // Entries are compared by ModuleNameKey, so two names that map to one key count as one file;
    // insert's second is false for the repeat, and that entry is dropped.
    std::set<std::string> keys;
    for (const TProjectFileEntry& entry : contents->files)
        if (keys.insert(ModuleNameKey(entry.name)).second) entries.push_back(entry);
    // Main modules go before all others, the rest by CompareLabels; stable_sort keeps entries that
    // compare equal in project-file order.
    std::stable_sort(entries.begin(), entries.end(), [](const TProjectFileEntry& a, const TProjectFileEntry& b) {
        if ((a.group == TGroup::Main) != (b.group == TGroup::Main)) return a.group == TGroup::Main;
        return CompareLabels(a.name, b.name) < 0;
    });
    const std::string dir = project.parent_path().string();
    std::vector<std::string> names, files;
    std::vector<TStringList> texts;
    bool unreadable = false;
    for (const TProjectFileEntry& entry : entries) {
        // files, which the index is given, lists every entry including content ones; names and
        // texts get only the modules that loaded, so their indices stay paired and serve as the
        // findings' module numbers.
        files.push_back(entry.name);
        if (entry.group == TGroup::Content) continue;
        try {
            texts.push_back(LoadLinesFromFile(HostPath(dir, entry.name)));
            names.push_back(entry.name);
        } catch (const std::exception& e) {
            err << codepage::ToUtf8(e.what()) << '\n';
            unreadable = true;
        }
    }

    // Lines count from 1 in the report, and so in the warnings' own texts
    // ("также аптека.pua:1"), as with "Нумерация строк с 1".
    struct TFromOne {
        // RAII guard: the first line number is 1 for the rest of the function and goes back to its
        // earlier value whichever way the function leaves.
        int before = FirstLineNumber();
        TFromOne() { SetFirstLineNumber(1); }
        ~TFromOne() { SetFirstLineNumber(before); }
    } fromOne;

    // The vocabulary and the quest's names, as the editors have them.
    TSynGeneralSyn syn;
    TModuleScan scan(syn);
    scan.LoadFixedVocabulary();
    std::vector<TQuestModule> modules;
    for (std::size_t m = 0; m < names.size(); ++m) {
        scan.ParseModuleText(texts[m]);
        // modules holds pointers into texts, which is complete by now and no longer grows, so the
        // pointers stay valid.
        modules.push_back({names[m], &texts[m]});
    }
    const TQuestIndex index = BuildQuestIndex(modules, &files);

    std::vector<TCheckFinding> findings;
    // Quest warnings become findings of kind "quest" with the index's own module numbers.
    for (const TQuestWarning& w : index.warnings) findings.push_back({w.module, w.line, w.column, "quest", w.text});

    TSpellChecker checker(LoadDictionaries(options.dictionaryFolders));
    // A checker problem is reported, but the check goes on.
    if (!checker.Available()) err << codepage::ToUtf8(checker.Problem()) << '\n';
    checker.SetVocabulary([&syn](std::string_view word) { return syn.IsKeyword(word); });
    TWordSet questNames;
    for (const TQuestDeclaration& d : index.declarations) AddNameWords(questNames, d.name);
    checker.SetNames(std::move(questNames));
    try {
        // A project dictionary that fails to read is reported and skipped; unlike a module, it
        // does not make the exit code kCheckUnreadable.
        checker.SetProjectWords(TProjectDictionary(ProjectDictionaryPath(project)).Read());
    } catch (const std::exception& e) {
        err << codepage::ToUtf8(e.what()) << '\n';
    }
    if (!options.userDictionary.empty()) {
        try {
            for (const std::string& word : TUserDictionary(options.userDictionary).Read()) checker.Accept(word);
        } catch (const std::exception& e) {
            err << codepage::ToUtf8(e.what()) << '\n';
        }
    }
    // Each module starts from a fresh TProseState, so no prose state carries over from one module
    // to the next; the index m matches names, which the report prints.
    TProjectProofreading reading(checker, options.names);
    for (std::size_t m = 0; m < texts.size(); ++m) {
        TProseState state;
        reading.CheckLines(int(m), texts[m], 0, texts[m].size(), state);
    }
    for (const TFlaggedWord& word : reading.Result())
        for (const TFlaggedPlace& place : word.places)
            findings.push_back({place.module, place.line, place.column, KindOf(place.spelling), word.word});

    std::stable_sort(findings.begin(), findings.end(), [](const TCheckFinding& a, const TCheckFinding& b) {
        if (a.module != b.module) return a.module < b.module;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
    for (const TCheckFinding& f : findings)
        out << codepage::ToUtf8(names[std::size_t(f.module)]) << ':' << f.line + 1 << ':' << f.column + 1 << ": "
            << f.kind << ": \xC2\xAB" << codepage::ToUtf8(f.text) << "\xC2\xBB\n";
    out.flush();
    // An unreadable module wins over findings: one failed module plus three findings still returns
    // kCheckUnreadable.
    if (unreadable) return kCheckUnreadable;
    return findings.empty() ? kCheckClean : kCheckFound;
}

int RunCheckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    TCheckOptions options;
    options.dictionaryFolders = DefaultDictionaryFolders();
    options.userDictionary = UserDictionaryPath();
    bool haveProject = false;
    // Each argument either sets --names, becomes the project (the first argument not starting with
    // '-'), or ends the loop with haveProject cleared; a second project or any other option
    // therefore gives the usage line, and --names may come before or after the project.
    for (const std::string& a : arguments) {
        if (a == "--names") {
            options.names = true;
        } else if (!haveProject && !a.empty() && a[0] != '-') {
            options.project = a;
            haveProject = true;
        } else {
            haveProject = false;
            break;
        }
    }
    if (!haveProject) {
        err << "usage: kestrunide --check PROJECT.xml [--names]\n";
        return kCheckUnreadable;
    }
    return RunProjectCheck(options, out, err);
}
