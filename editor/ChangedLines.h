#pragma once
// TChangedLines: which lines of an editor changed since its text was last
// taken, so that taking it again (the vocabulary refresh on Enter) copies and
// scans those lines alone instead of the whole module.
//
// Kept as two counts that edits anywhere else cannot disturb: the lines at
// the start and the lines at the end that no edit has touched. Between the
// two lies everything that may differ from the text last taken, and from any
// copy made of the editor's text since.

#include <QObject>
#include <cstddef>
#include <cstdint>

class TSynEdit;

class TChangedLines : public QObject {
    Q_OBJECT
public:
    explicit TChangedLines(TSynEdit* editor);

    // Whether the text must be taken whole: never taken yet, or it holds a
    // CR, which ends an editor line but not a line of the module.
    bool Whole() const;
    // Nothing changed since the text was last taken.
    bool Clean() const;
    // Lines at the start and at the end untouched since the text was taken.
    std::size_t Head() const;
    std::size_t Tail() const;

    // The text has just been taken: nothing has changed since.
    void Taken();

    // The mark the taker left on its record of the text when it last took
    // it; 0 before the first time. Lets the taker tell its own record apart
    // from one made since by someone else.
    std::uint64_t takenAs = 0;

private:
    void Modified(int position, int type, const char* text, int length, int linesAdded);

    TSynEdit* editor_;
    bool whole_ = true;     // take it whole next time
    bool crSeen_ = false;   // a CR came in once: always whole from then on
    bool clean_ = false;    // no edit since the text was taken
    std::size_t head_ = 0;  // untouched lines at the start
    std::size_t tail_ = 0;  // untouched lines at the end
};
