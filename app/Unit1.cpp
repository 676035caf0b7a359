/*
 * Main window: builds the project tree and the editor area beside it, the menus and the tree's
 * pop-up, and runs every handler under Guard with the window's dialogs. Handlers refuse to run
 * while the vocabulary is scanning. The constructor fills host_ and stateHost_ with callbacks, so
 * the workspace commands and the state-file reader and writer can reach the editor windows, the
 * tree and the window's geometry. The state file is read at the first activation. A close writes
 * it, confirms editor changes and asks about each modified project.
 */
#include "app/Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include "dialogs/Unit3.h"
#include "editor/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/DialogsQt.h"
#include "platform/CodePageQt.h"
#include "platform/ErrorGuard.h"
#include "workspace/ProjectFile.h"

namespace {

// "%s" of a message filled with one text, all in the code page.
std::string Format(std::string_view pattern, std::string_view arg) {
    // Only the first "%s" is replaced, and the search runs once, so a "%s" inside arg stays as
    // typed. A pattern without "%s" comes back unchanged. Example: "Save \"%s\"?" with "A" gives
    // "Save \"A\"?".
    std::string out(pattern);
    auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

// In-place editing of tree labels: the main window decides, when the edit
// ends, whether the typed label stands (and what it becomes).
class TTreeLabelDelegate : public QStyledItemDelegate {
public:
    // Parented to the form, so the form deletes the delegate.
    TTreeLabelDelegate(TForm1* form) : QStyledItemDelegate(form), form_(form) {}
    // The model is never written directly: an accepted label reaches the node through
    // TProjectList::SetNodeLabel.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = form_->RzTreeView1->itemFromIndex(index);
        if (!line || !node) return;
        // Both labels are compared in the code page, the typed text converted from Qt first.
        const std::string oldLabel = TProjectList::NodeLabel(node);
        std::string label = FromQt(line->text());
        // An unchanged label runs no rename command at all.
        if (label == oldLabel) return;
        // The command receives label by reference and may rewrite it, either back to oldLabel to
        // refuse the edit or to the name it actually chose.
        Guard(form_->Dialogs(), [&] { form_->RzTreeView1Edited(node, oldLabel, label); });
        // A refused edit leaves the node with its old label.
        if (label == oldLabel) return;
        TProjectList::SetNodeLabel(node, label);
        // A changed label can change the node's place among its siblings, so they are sorted
        // again.
        form_->list.SortSiblings(node);
    }

private:
    TForm1* form_;
};

}  // namespace

// list takes the tree and ImageList1, and memtexts, projects and current refer into list. Members
// initialize in their declaration order in the header, whatever the order written here.
TForm1::TForm1(TDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent),
      Splitter1(new QSplitter(Qt::Horizontal)),
      RzTreeView1(new QTreeWidget()),
      ClientArea(new QMdiArea()),
      MainMenu1(nullptr),
      PopupMenu1(nullptr),
      ImageList1(MakeTreeImages()),
      list(RzTreeView1, ImageList1),
      memtexts(list.memtexts),
      vocabulary(SynGeneralSyn1, list),
      projects(list.projects),
      current(list.current),
      dialogs_(dialogs) {
    // Without dialogs from the caller the window makes its own, so dialogs_ is never null after
    // this point.
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<TQtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    setWindowTitle(QStringLiteral("KESTRUNIDE"));
    setGeometry(192, 125, 870, 640);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    // The state file sits beside the executable, as last.xml.
    statefile = (QCoreApplication::applicationDirPath() + QStringLiteral("/last.xml")).toStdString();

    // Filters are pairs of label and pattern separated by "|", kept in the code page.
    OpenDialog1.filter = Cp("TAVELIN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp);
    SaveDialog1.filter = Cp("KESTRUN Проект|*.xml"_cp);
    SaveDialog1.save = true;

    BuildTree();
    ClientArea->setViewMode(QMdiArea::SubWindowView);
    Splitter1->addWidget(RzTreeView1);
    Splitter1->addWidget(ClientArea);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setCollapsible(1, false);  // the tree may shrink to nothing, the editors not
    // 201 for the tree and 669 for the editors, together the initial width of 870.
    Splitter1->setSizes({201, 870 - 201});
    setCentralWidget(Splitter1);
    BuildMenus();

    SynCompletionProposal1 = std::make_unique<TSynCompletionProposal>(vocabulary, Dialogs());
    TEditorContext context;
    // A null window clears the completion target.
    context.completionTarget = [this](TForm2* w) { SynCompletionProposal1->SetEditor(w ? w->SynEdit1 : nullptr); };
    context.list = &list;
    context.dialogs = dialogs_;
    context.makeLexer = [this](QsciScintilla* editor) -> QsciLexer* {
        return new TSynGeneralLexer(SynGeneralSyn1, editor);
    };
    context.refreshVocabulary = [this](TForm2* window) { RefreshVocabulary(window); };
    Editors = std::make_unique<TEditorWindows>(ClientArea, std::move(context));
    // Needs Editors, so it must follow its creation.
    FindReplace = std::make_unique<TFindReplace>(list, *Editors, findpos, *dialogs_, this);

    host_.list = &list;
    host_.dialogs = dialogs_;
    host_.openDialog = &OpenDialog1;
    host_.saveDialog = &SaveDialog1;
    host_.openModuleMaximized = [this](std::string_view name, int number) {
        OpenModule(name, number);
        if (TForm2* w = FindEditorWindow(name, number, true)) w->showMaximized();
    };
    // Copies each open editor of project number into its memtexts entry, found by caption, and
    // clears the edited flag. Windows with no matching text are skipped.
    host_.takeEditorTexts = [this](int number) {
        for (TForm2* w : Editors->Windows()) {
            if (w->Tag() != number) continue;
            const int e = list.FindModuleText(w->Caption(), number);
            if (e < 0) continue;
            memtexts[std::size_t(e)].lines = w->SynEdit1->Lines();
            w->edited = false;
        }
    };
    host_.openModule = [this](std::string_view name, int number) { OpenModule(name, number); };
    host_.openNewModule = [this](std::string_view name, int number) {
        if (TForm2* w = FindEditorWindow(name, number, true)) w->showMaximized();
    };
    host_.renameEditor = [this](std::string_view oldName, int number, std::string_view newName) {
        if (TForm2* w = FindEditorWindow(oldName, number, false)) w->SetCaption(newName);
    };
    host_.closeProjectEditors = [this](int number) { CloseProjectEditors(number); };
    // Tag 0 detaches the project's windows without closing them.
    host_.orphanProjectEditors = [this](int number) {
        for (TForm2* w : Editors->Windows())
            if (w->Tag() == number) w->SetTag(0);
    };
    stateHost_.commands = &host_;
    stateHost_.editors = Editors.get();
    stateHost_.mainWindow = [this] {
        TMainWindowState m;
        // While maximized or minimized, the normal geometry gives the size to restore, not the
        // full screen or the icon.
        const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
        m.leftside = Splitter1->sizes().value(0);
        m.width = r.width();
        m.height = r.height();
        m.top = pos().y();
        m.left = pos().x();
        // State code: 0 normal, 1 minimized, 2 maximized.
        m.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        return m;
    };
    stateHost_.setMainWindow = [this](const TMainWindowState& m) {
        resize(m.width, m.height);
        move(m.left, m.top);
        if (m.state == 1) showMinimized();
        else if (m.state == 2) showMaximized();
        else if (isMaximized() || isMinimized()) showNormal();
        // The editors get the rest of the splitter, clamped at 0 when the saved tree width exceeds
        // it.
        const int total = Splitter1->width();
        Splitter1->setSizes({m.leftside, std::max(0, total - m.leftside)});
    };
    host_.parseModuleText = [this](const TStringList& lines) { vocabulary.ParseModuleText(lines); };
    // Today's date in the system's short format, converted to the code page.
    host_.today = [] { return FromQt(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)); };

    // Runs last, once the vocabulary, editors and hosts exist.
    FormCreate();
}

TForm1::~TForm1() {
    // The editor windows' lexers use the highlighter, a member of ours that
    // dies before Qt deletes our child widgets: the windows go first.
    for (QMdiSubWindow* sub : ClientArea->subWindowList()) delete sub;
}

void TForm1::BuildTree() {
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setColumnCount(1);
    RzTreeView1->setIndentation(19);
    RzTreeView1->setIconSize(QSize(16, 16));
    RzTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    RzTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts by clicking an already selected node or by the platform's edit key.
    RzTreeView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    RzTreeView1->setSortingEnabled(false);  // sorted only at the moments the commands choose
    // The selection stays visible while the tree has no focus.
    QPalette pal = RzTreeView1->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    RzTreeView1->setPalette(pal);
    RzTreeView1->setItemDelegate(new TTreeLabelDelegate(this));
    // Lets eventFilter see the tree's key releases.
    RzTreeView1->installEventFilter(this);
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!vocabulary.Scanning()) Guard(Dialogs(), [&] { RzTreeView1DblClick(); });
    });
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guard(Dialogs(), [&] { ShowTreePopup(pos); });
    });
    // Nodes come and go with every command; the five items follow at once so
    // their shortcuts are right too, not only when the menu opens.
    auto changed = [this] { Guard(Dialogs(), [&] { MainMenu1Change(); }); };
    // Queued, so MainMenu1Change runs after the model has finished inserting or removing and the
    // top-level count is current.
    connect(RzTreeView1->model(), &QAbstractItemModel::rowsInserted, this, changed, Qt::QueuedConnection);
    connect(RzTreeView1->model(), &QAbstractItemModel::rowsRemoved, this, changed, Qt::QueuedConnection);
}

// Every menu item goes through this: refused during a scan, and errors handled by Guard.
void TForm1::Wire(QAction* item, void (TForm1::*handler)()) {
    connect(item, &QAction::triggered, this, [this, handler] {
        // A running scan holds user input back; this covers what slips through.
        if (vocabulary.Scanning()) return;
        Guard(Dialogs(), [&] { (this->*handler)(); });
    });
}

void TForm1::BuildMenus() {
    MainMenu1 = menuBar();
    // Captions are UTF-8 literals of this source.
    auto add = [](QMenu* menu, const char* caption) { return menu->addAction(QString::fromUtf8(caption)); };

    QMenu* project = MainMenu1->addMenu(QStringLiteral("Проект"));
    N4 = project->menuAction();
    N10 = add(project, "Н&овый");
    N10->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    N2 = add(project, "&Открыть");
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N3 = add(project, "С&охранить");
    N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    N13 = add(project, "С&охранить как");
    QMenu* module = project->addMenu(QStringLiteral("Модуль"));
    N7 = module->menuAction();
    N8 = add(module, "Создать");
    N5 = add(module, "Добавить");
    QMenu* content = project->addMenu(QStringLiteral("Контент"));
    N6 = content->menuAction();
    N9 = add(content, "Добавить");
    N14 = add(project, "Свойства");

    QMenu* edit = MainMenu1->addMenu(QStringLiteral("Правка"));
    N16 = edit->menuAction();
    N17 = add(edit, "Копировать");  // copying, cutting and pasting are the editor's own keys
    N18 = add(edit, "Вырезать");
    N19 = add(edit, "Вставить");
    N20 = add(edit, "Поиск");
    N21 = add(edit, "Замена");

    // The menu reports a change whenever it is about to show its items.
    connect(project, &QMenu::aboutToShow, this, [this] { Guard(Dialogs(), [&] { MainMenu1Change(); }); });

    PopupMenu1 = new QMenu(this);
    N1 = add(PopupMenu1, "Добавить");
    N11 = add(PopupMenu1, "Создать");
    N12 = add(PopupMenu1, "Добавить");
    N15 = add(PopupMenu1, "Закрыть");

    Wire(N10, &TForm1::N10Click);
    Wire(N2, &TForm1::N2Click);
    Wire(N3, &TForm1::N3Click);
    Wire(N13, &TForm1::N13Click);
    Wire(N8, &TForm1::N8Click);
    Wire(N5, &TForm1::N5Click);
    Wire(N9, &TForm1::N9Click);
    Wire(N14, &TForm1::N14Click);
    Wire(N20, &TForm1::N20Click);
    Wire(N21, &TForm1::N21Click);
    // The pop-up's items reuse the main menu's handlers: add content, create module, add module,
    // close project.
    Wire(N1, &TForm1::N9Click);
    Wire(N11, &TForm1::N8Click);
    Wire(N12, &TForm1::N5Click);
    Wire(N15, &TForm1::N15Click);
}

// Keeps a copy of the fixed vocabulary's items, inserts and keywords; RefreshVocabulary starts
// from these each time. firstactivate makes the next activation restore the state file.
void TForm1::FormCreate() {
    vocabulary.LoadFixedVocabulary();
    baseitems = vocabulary.Items();
    baseinserts = vocabulary.Inserts();
    basekeywords = SynGeneralSyn1.KeywordList();
    firstactivate = true;
}

void TForm1::FormActivate() {
    // Runs only until a restore succeeds, and never while a restore is under way.
    if (!firstactivate || restoring_) return;
    // Error boxes of the restore activate this window again; that activation
    // must not start a second restore on top of the first.
    restoring_ = true;
    try {
        ReadStateFile(statefile);
        // Cleared only on success, so a failed restore is tried again at the next activation.
        firstactivate = false;
    } catch (...) {
        // A state file that fails at every activation shows its message once.
        std::string message = ErrorMessage(std::current_exception());
        if (message != lastRestoreError_) {
            lastRestoreError_ = message;
            Dialogs().ShowError(message);
        }
    }
    // Reset after failure too, since every exception is caught above.
    restoring_ = false;
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Without a window manager no activation may ever be reported; the first
    // show stands in for it (FormActivate runs its restore only once).
    if (firstactivate) QTimer::singleShot(0, this, [this] { Guard(Dialogs(), [&] { FormActivate(); }); });
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only a change that leaves this window active counts as an activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guard(Dialogs(), [&] { FormActivate(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The window manager's close request is no user input, so it can arrive
    // while a scan lets messages run: the close waits for the scan to end.
    if (vocabulary.Scanning()) {
        event->ignore();
        // The deferred close() comes back through closeEvent, which checks the scan again.
        vocabulary.AfterScan([this] { close(); });
        return;
    }
    bool canClose = false;
    // The window closes only when Guard reports success and FormClose allowed it; an exception
    // leaves canClose false.
    if (Guard(Dialogs(), [&] { FormClose(canClose); }) && canClose)
        event->accept();
    else
        event->ignore();
}

void TForm1::FormClose(bool& canClose) {
    canClose = false;
    // The state is written before any question; its failure does not keep
    // the user from ending the program.
    Guard(Dialogs(), [&] { WriteStateFile(statefile); });
    ConfirmEditorChanges();
    CloseAllEditors();
    // Projects are asked about only while the tree holds any project nodes.
    if (RzTreeView1->topLevelItemCount() > 0) {
        for (std::size_t i = 0; i < projects.size(); ++i) {
            // Each project becomes current before its question.
            SetCurrentProject(projects[i].number);
            if (!projects[i].modified) continue;
            TAnswer a = Dialogs().Confirm(Format("Сохранить проект \"%s\"?"_cp, projects[i].title));
            // Cancel stops the close with canClose false. Editors already closed and projects
            // already saved stay so.
            if (a == TAnswer::Cancel) return;
            if (a == TAnswer::Yes) SaveProject(projects[i].filename);
        }
    }
    canClose = true;
}

void TForm1::MainMenu1Change() {
    const bool any = RzTreeView1->topLevelItemCount() > 0;
    // Module, content, save, save-as and properties need an open project.
    for (QAction* item : {N7, N6, N3, N13, N14}) item->setEnabled(any);
}

QTreeWidgetItem* TForm1::SelectedNode() const {
    const auto selected = RzTreeView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TForm1::PopupMenu1Popup() {
    QTreeWidgetItem* s = SelectedNode();
    auto show = [this](bool n1, bool n11, bool n12, bool n15) {
        N1->setVisible(n1);
        N11->setVisible(n11);
        N12->setVisible(n12);
        N15->setVisible(n15);
    };
    if (!s) {
        show(false, false, false, false);
        return;
    }
    // A group node itself or one of its direct children, the file nodes; deeper nodes and other
    // groups do not match.
    auto within = [s](QTreeWidgetItem* group) { return group && (s == group || s->parent() == group); };
    if (const project* c = list.Current()) {
        // Modules group: create and add a module. Content group: add content. Main group: nothing.
        if (within(c->modulesnode)) return show(false, true, true, false);
        if (within(c->contentnode)) return show(true, false, false, false);
        if (within(c->mainnode)) return show(false, false, false, false);
    }
    // A project root, the current one included, offers only closing.
    if (!s->parent()) show(false, false, false, true);
    // Group and file nodes of another project keep what the last pop-up showed.
}

void TForm1::ShowTreePopup(const QPoint& pos) {
    // A right-click on a node selects it, so the pop-up refers to it. A click on empty space keeps
    // the old selection.
    if (QTreeWidgetItem* hit = RzTreeView1->itemAt(pos)) RzTreeView1->setCurrentItem(hit);
    PopupMenu1Popup();
    bool anyVisible = false;
    for (QAction* a : PopupMenu1->actions()) anyVisible = anyVisible || a->isVisible();
    // No menu appears when every item is hidden. The position is in viewport coordinates, hence
    // the viewport's mapping.
    if (anyVisible) PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Auto-repeats are skipped, so holding Delete removes a single node. The filter never consumes
    // the event.
    if (watched == RzTreeView1 && event->type() == QEvent::KeyRelease && !vocabulary.Scanning()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) Guard(Dialogs(), [&] { RzTreeView1KeyUp(key->key()); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// Until this is called Form3 is null, and N14Click does nothing.
void TForm1::AttachForm3(TForm3* form3) {
    Form3 = form3;
    Form3->onOk = [this](const std::string& title, const std::string& author) {
        Guard(Dialogs(), [&] { ApplyProperties(host_, title, author); });
    };
}

void TForm1::N10Click() {
    if (auto folder = Dialogs().BrowseFolder()) NewProject(host_, *folder);
}

void TForm1::N14Click() {
    const project* p = list.Current();
    if (!p || !Form3) return;
    // The dialog's OK reports back through onOk, which applies the properties.
    Form3->ShowProject(p->title, p->author, p->created);
}

void TForm1::N15Click() { CloseProject(host_); }
void TForm1::N8Click() { CreateModule(host_); }
void TForm1::N5Click() { AddModule(host_); }
void TForm1::N9Click() { AddContent(host_); }
void TForm1::RzTreeView1DblClick() { OpenNode(host_, SelectedNode()); }

void TForm1::RzTreeView1Edited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label) {
    RenameNode(host_, node, oldLabel, label);
}

void TForm1::RzTreeView1KeyUp(int key) {
    // The selection may be null; RemoveNode receives it as is.
    if (key == Qt::Key_Delete) RemoveNode(host_, SelectedNode());
}

void TForm1::N2Click() {
    if (Dialogs().Execute(OpenDialog1)) ReadProjectFile(host_, OpenDialog1.fileName, true);
}

void TForm1::N3Click() {
    if (const project* p = list.Current()) SaveProject(p->filename);
}

void TForm1::N13Click() {
    if (list.Current()) SaveProject(std::string());
}

void TForm1::N20Click() { FindReplace->N20Click(); }
void TForm1::N21Click() { FindReplace->N21Click(); }

// The scope operator reaches the free functions that these members' names hide. The state
// functions take stateHost_, the save function host_.
void TForm1::WriteStateFile(const std::string& path) { ::WriteStateFile(stateHost_, path); }
void TForm1::ReadStateFile(const std::string& path) { ::ReadStateFile(stateHost_, path); }
void TForm1::ConfirmEditorChanges() { Editors->ConfirmEditorChanges(); }
void TForm1::CloseAllEditors() { Editors->CloseAllEditors(); }
void TForm1::RefreshVocabulary(TForm2* window) {
    vocabulary.RefreshVocabulary(window, baseitems, baseinserts, basekeywords);
}
void TForm1::SaveProject(const std::string& filename) { ::SaveProject(host_, filename); }
