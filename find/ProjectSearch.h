#pragma once
// Find in project: the find text (with the find dialog's whole-word option)
// looked for in every module of the current project, the editors' text where
// a window is open. The results fill the panel as they come, module by
// module, from the event loop, so the search can be cancelled; activating a
// result selects the hit in its module.

#include <QDockWidget>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TEditorWindows;
class TSearchResultModel;
class TWorkspace;

// One line of the results: a hit, or (with an empty module) a heading that
// only shows its text.
struct TSearchResult {
    QString module;   // the module's name; empty: a heading
    int line = 0;     // 0-based
    long column = 0;  // of the hit, 0-based
    int length = 0;   // of the hit
    QString text;     // the hit's line, or the heading
};

class TProjectSearch : public QDockWidget {
    Q_OBJECT
public:
    TProjectSearch(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent = nullptr);

    // Shows the panel with the find text ready to be typed; `text`, when not
    // empty, becomes the find text.
    void Prompt(const QString& text);
    // Starts a search of the current project (a running one ends first).
    void Start();
    // The results' line numbers again, after the first line number changed.
    void Renumber();
    // Ends the running search; what was found stays.
    void Cancel();
    bool Running() const { return running_; }
    // Selects a result's hit in its module.
    void ActivateResult(int row);
    // The results as the list shows them ("module:line:text").
    int ResultCount() const;
    QString ResultText(int row) const;
    // A list found by another command (the project's spelling), shown as
    // the results are: each group a heading with its places under it, each
    // place "module:line:text"; activating a place selects it in its module.
    struct TListedPlace {
        std::string module;  // code page
        int line = 0;        // 0-based
        std::size_t column = 0, length = 0;
        std::string text;  // the line, code page
    };
    struct TListedGroup {
        QString heading;
        std::vector<TListedPlace> places;
    };
    void ShowList(int number, const std::vector<TListedGroup>& groups, const QString& summary);

    // True while the module texts must not be read (a scan is running).
    std::function<bool()> busy;

    QLineEdit* findEdit;        // the find text
    QCheckBox* wholeWordBox;    // the whole-word option, as in the find dialog
    QPushButton* findButton;    // "Найти"
    QPushButton* cancelButton;  // "Отменить", while a search runs
    QListView* resultList;      // "module:line:text"
    QLabel* summaryLabel;       // how many lines were found, or that the search was cancelled

private:
    // Searches modules for a while, then hands back to the event loop.
    void Step();
    void Finish(const QString& summary);

    TWorkspace& workspace_;
    TEditorWindows& windows_;
    TSearchResultModel* results_;
    bool running_ = false;
    std::string find_;                  // what is looked for (code page, blanks added for whole words)
    int number_ = 0;                    // the project searched
    std::vector<std::string> modules_;  // its modules, in tree order
    std::size_t next_ = 0;              // the module to search next
    int found_ = 0;                     // result lines so far
    unsigned generation_ = 0;           // which search a queued step belongs to
};
