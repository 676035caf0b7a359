#pragma once
// The user's own dictionary: a plain UTF-8 word list, one word a line, in
// the user's data folder, shared by every project. "Добавить в словарь"
// appends to it; the file is written as every file of the program is (a
// temporary file renamed over it), so a failure leaves the old list whole.
//
// Plain C++; words are code-page bytes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TUserDictionary {
public:
    explicit TUserDictionary(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& File() const { return file_; }

    // The words of the file as it is now, in the code page; blank lines and
    // words the code page cannot write are passed over. No file: no words. A
    // file that cannot be read fails with the file helpers' message.
    std::vector<std::string> Read() const;
    // Appends a word unless the list has it, keeping every other line as it
    // is (another program, or another KESTRUNIDE, may have added words since
    // this one read it). Fails with the message of the write that failed.
    void Add(std::string_view word) const;

private:
    std::filesystem::path file_;  // where the list lives
};
