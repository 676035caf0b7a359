/*
 * Records, for one editor, how many lines at the start and at the end of its text no edit has
 * touched since the text was last taken. The constructor passes each finished change to Modified,
 * which only ever shrinks those two counts. Whole, Clean, Head, Tail and Taken each call
 * FinishChange first, so any pending change is counted before the state is read or reset.
 */
#include "editor/ChangedLines.h"

#include <algorithm>
#include <cstring>

#include "editor/SynEdit.h"

TChangedLines::TChangedLines(TSynEdit* editor) : QObject(editor), editor_(editor) {
    connect(editor, &TSynEdit::ChangeFinished, this, [this](int position, int type, int length, int linesAdded) {
        // For an insert, the inserted bytes are read straight from Scintilla's buffer so that
        // Modified can look for a CR; a deletion passes nullptr and is never scanned.
        const char* text = type & QsciScintillaBase::SC_MOD_INSERTTEXT
                               ? reinterpret_cast<const char*>(
                                     editor_->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, position, length))
                               : nullptr;
        Modified(position, type, text, length, linesAdded);
    });
}

bool TChangedLines::Whole() const {
    editor_->FinishChange();
    return whole_;
}

bool TChangedLines::Clean() const {
    editor_->FinishChange();
    return clean_;
}

std::size_t TChangedLines::Head() const {
    editor_->FinishChange();
    return head_;
}

std::size_t TChangedLines::Tail() const {
    editor_->FinishChange();
    return tail_;
}

void TChangedLines::Taken() {
    editor_->FinishChange();
    // After a take, the text has to be taken whole again only if a CR has come in since the editor
    // was last emptied.
    whole_ = crSeen_;
    clean_ = true;
    head_ = tail_ = 0;
}

void TChangedLines::Modified(int position, int type, const char* text, int length, int linesAdded) {
    if (!(type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))) return;
    if ((type & QsciScintillaBase::SC_MOD_INSERTTEXT) && text && length > 0 &&
        std::memchr(text, '\r', std::size_t(length))) {
        crSeen_ = true;
        whole_ = true;
    }
    // Emptied (as filling the editor anew does first): no CR left in it.
    if ((type & QsciScintillaBase::SC_MOD_DELETETEXT) && editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == 0)
        crSeen_ = false;
    // Once the text must be taken whole, the line counts are not kept up to date; Taken sets them
    // again.
    if (whole_) {
        // Taken whole next time, but changed all the same.
        clean_ = false;
        return;
    }
    // Sent after the change: the lines below are the document's new lines.
    const long count = editor_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    const long first = editor_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long last = first + std::max(linesAdded, 0);  // an insert's lines; a deletion leaves one
    const std::size_t head = std::size_t(first);
    const std::size_t tail = std::size_t(std::max(count - last - 1, 0L));
    if (clean_) {
        head_ = head;
        tail_ = tail;
        clean_ = false;
    } else {
        // A later edit can only widen the changed span, so the smaller untouched count wins and
        // the span still covers every edit since Taken.
        head_ = std::min(head_, head);
        tail_ = std::min(tail_, tail);
    }
}
