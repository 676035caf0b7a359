#pragma once
// TSynGeneralLexer: colours a QScintilla editor with the shared highlighter.
//
// QsciLexerCustom follows exactly one editor (it listens to that editor's
// style requests), so every editor gets its own small lexer object, while all
// of them tokenize with the one TSynGeneralSyn and its keyword list:
//
//     auto* lexer = new TSynGeneralLexer(mainWindow.highlighter, editor);
//     editor->setLexer(lexer);
//
// The editor holds UTF-8; each line is turned into code-page bytes before it
// is tokenized and the token lengths are mapped back to UTF-8 bytes.
//
// A line's Scintilla line state holds the range state it ends in (bit 0) and
// the keyword generation it was coloured with (the bits above), so a change
// of the keyword list recolours only what is shown and marks the rest stale.

#include <Qsci/qscilexercustom.h>

#include <cstdint>
#include <string>
#include <vector>

#include "highlight/SynHighlighterGeneral.h"

class TSynGeneralLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    explicit TSynGeneralLexer(TSynGeneralSyn& syn, QObject* parent = nullptr);
    ~TSynGeneralLexer() override;

    const char* language() const override { return "KESTRUN"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    void setEditor(QsciScintilla* editor) override;

    TSynGeneralSyn& Highlighter() const { return *syn_; }

    // Shows the editor's text with the current keyword list: the lines in view
    // at once, the other lines as they come into view.
    void Recolour();

    // Recolours every editor coloured with `syn` whose colouring predates the
    // current keyword list. Also run on its own, once per burst of changes,
    // from the event loop after the list changes.
    static void RecolourEditors(const TSynGeneralSyn& syn);

    // The range state line `line` of `editor` ends in, as its colouring
    // found it: valid for the lines before the one SCI_GETENDSTYLED falls on.
    static TRangeState LineEndState(const QsciScintilla& editor, long line);

private:
    void StyleLines(long line, long from, long to);
    void RestyleStaleLinesInView();
    void OnUpdateUi(int updated);

    TSynGeneralSyn* syn_;                 // the shared highlighter; outlives the editors
    std::uint64_t styledFingerprint_;     // keyword list the colours were made with
    std::uint32_t generation_ = 0;        // bumped per recolour, kept in line states
    std::vector<char> styles_;            // style bytes of the lines being styled
    std::string cpLine_;                  // the current line in code-page bytes
    std::vector<std::uint32_t> offsets_;  // UTF-8 offset of each byte of cpLine_
    QMetaObject::Connection updateUi_;    // our listener on the attached editor
};
