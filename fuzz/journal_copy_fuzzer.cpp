// libFuzzer target, in two parts.
// - Arbitrary bytes as a recovery copy: decoding either fails with the
//   program's exception or gives a key and text that encode to a copy which
//   decodes to the very same again.
// - The same bytes as a recipe: a text and a few patch records, written by
//   the journal as a run does, then cut and damaged as a crash or a bad disk
//   would, and found by the start-up's own reading of the journal's folder.
//   A copy cut or damaged before its patches is never offered; otherwise it
//   is offered with the text of the whole, undamaged records before the cut
//   or the damage, applied in order.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "journal/Journal.h"
#include "platform/Exception.h"

namespace {

// Takes the recipe's numbers and words from the input, one byte at a time.
class TRecipe {
public:
    explicit TRecipe(std::string_view bytes) : bytes_(bytes) {}
    unsigned Byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0u; }
    // Lines of a few letters each, every one followed by CR LF.
    std::vector<std::string> Lines(unsigned most) {
        std::vector<std::string> lines(Byte() % (most + 1));
        for (std::string& line : lines)
            for (unsigned n = Byte() % 6; n > 0; --n) line += char('a' + Byte() % 26);
        return lines;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void CutAndFind(std::string_view bytes) {
    TRecipe recipe(bytes);
    std::vector<std::string> text = recipe.Lines(6);
    const TRecoveryKey key{"/q/p.xml", "/q", "m.pua"};
    const std::string base = EncodeRecoveryCopy(key, Joined(text));
    // The records, and the text after each of them.
    std::vector<std::string> records;
    std::vector<std::string> after{Joined(text)};
    for (unsigned n = recipe.Byte() % 4; n > 0; --n) {
        const std::size_t head = recipe.Byte() % (text.size() + 1);
        const std::size_t tail = recipe.Byte() % (text.size() - head + 1);
        const std::vector<std::string> middle = recipe.Lines(3);
        records.push_back(EncodeRecoveryPatch(head, tail, Joined(middle)));
        std::vector<std::string> next(text.begin(), text.begin() + std::ptrdiff_t(head));
        next.insert(next.end(), middle.begin(), middle.end());
        next.insert(next.end(), text.end() - std::ptrdiff_t(tail), text.end());
        text = std::move(next);
        after.push_back(Joined(text));
    }
    std::string whole = base;
    for (const std::string& r : records) whole += r;
    // Cut somewhere, or not at all; one byte damaged, or none.
    const std::size_t length =
        whole.size() - (recipe.Byte() % 2 ? 0 : (recipe.Byte() * 7 + recipe.Byte()) % (whole.size() + 1));
    const bool damage = recipe.Byte() % 3 == 0;
    const std::size_t damaged = damage ? (recipe.Byte() * 131 + recipe.Byte()) % std::max<std::size_t>(length, 1) : 0;
    const unsigned char flip = static_cast<unsigned char>(1u << (recipe.Byte() % 8));

    static const std::filesystem::path root = fuzz::Folder() / "journal";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::path file;
    {
        TJournal run(root);
        run.Write(key, after.front());
        for (const std::string& r : records) run.Append(key, r);
        file = run.RunFolder() / RecoveryFileName(key);
    }  // the run ends without its clean exit: the folder stays
    std::string written;
    {
        std::ifstream in(file, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    fuzz::Check(written == whole, "the journal wrote other bytes than the copy and its records");
    written.resize(length);
    if (damage && length > 0) written[damaged] = char(static_cast<unsigned char>(written[damaged]) ^ flip);
    fuzz::WriteFile(file, written);

    // What the copy must give: nothing when its base is cut or damaged, else
    // the text after the last whole, undamaged record.
    std::optional<std::string> expected;
    if (length >= base.size() && !(damage && length > 0 && damaged < base.size())) {
        std::size_t end = base.size(), k = 0;
        while (k < records.size() && end + records[k].size() <= length &&
               !(damage && damaged >= end && damaged < end + records[k].size())) {
            end += records[k].size();
            ++k;
        }
        expected = after[k];
    }
    TJournal start(root);
    const std::vector<TFoundCopy> found = start.ClaimCopiesOfEndedRuns();
    fuzz::Check(found.size() == 1, "the crashed run's copy was not found once");
    if (expected) {
        fuzz::Check(found[0].copy.has_value(), "a copy whose base is whole was not offered");
        fuzz::Check(found[0].copy->text == *expected, "the offered text is not the text of the whole records");
        fuzz::Check(found[0].copy->key == key, "the offered copy names another module");
    } else {
        fuzz::Check(!found[0].copy.has_value(), "a copy cut or damaged in its base was offered");
    }
    start.ReleaseEndedRuns();
    std::filesystem::remove_all(root, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    CutAndFind(bytes);
    TRecoveryCopy copy;
    try {
        copy = DecodeRecoveryCopy(bytes, "copy.recovery");
    } catch (const Exception&) {
        return 0;
    }
    const std::string again = EncodeRecoveryCopy(copy.key, copy.text, copy.saved);
    TRecoveryCopy back;
    try {
        back = DecodeRecoveryCopy(again, "again.recovery");
    } catch (const Exception&) {
        fuzz::Broken("an encoded copy does not decode");
    }
    fuzz::Check(back.key == copy.key && back.text == copy.text && back.saved == copy.saved,
                "a copy changed on its way back");
    fuzz::Check(RecoveryFileName(copy.key).find('/') == std::string::npos, "a copy's file name holds a slash");
    return 0;
}
