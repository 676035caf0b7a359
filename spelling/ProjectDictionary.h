#pragma once
// A project's own dictionary: the words of one quest (its heroes' names,
// its places) that are no error there and need not be in every project.
// A plain UTF-8 file beside the project file, named after it ("квест.xml":
// "квест.dic"), one word a line, sorted, written as every file of the
// program is (a temporary file renamed over it), so a quest carries its
// names to another machine.
//
// Plain C++; words are code-page bytes.

#include <filesystem>
#include <string>
#include <vector>

// Where the dictionary of the project file `projectFile` lives; empty for a
// project not saved yet.
std::filesystem::path ProjectDictionaryPath(const std::filesystem::path& projectFile);

class TProjectDictionary {
public:
    explicit TProjectDictionary(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& File() const { return file_; }

    // The words of the file as it is now, in the code page; blank lines and
    // words the code page cannot write are passed over. No file: no words. A
    // file that cannot be read fails with the file helpers' message.
    std::vector<std::string> Read() const;
    // Adds words the list lacks (those another program added since stay),
    // and writes the list sorted when anything was added. Fails with the
    // message of the write that failed.
    void Add(const std::vector<std::string>& words) const;

private:
    std::filesystem::path file_;
};

// The project file was saved under another name: its dictionary's words go
// to the dictionary beside the new one too (the old file stays, as the old
// project file does). Nothing is written when the old one has no words.
void CarryProjectDictionary(const std::filesystem::path& oldProjectFile, const std::filesystem::path& newProjectFile);
