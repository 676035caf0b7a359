#include "app/MainWindow.h"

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
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <utility>

#include "app/WindowPlacement.h"
#include "dialogs/PropertiesDialog.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/FontQt.h"
#include "platform/CodePage.h"
#include "platform/DialogsQt.h"
#include "platform/CodePageQt.h"
#include "platform/ErrorGuard.h"
#include "workspace/ProjectFile.h"

namespace {

const QString kCaption = QStringLiteral("KESTRUNIDE");

// In-place editing of tree labels: the main window decides, when the edit
// ends, whether the typed label stands (and what it becomes).
class TTreeLabelDelegate : public QStyledItemDelegate {
public:
    TTreeLabelDelegate(TMainWindow* form) : QStyledItemDelegate(form), form_(form) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = form_->projectTree->itemFromIndex(index);
        if (!line || !node) return;
        const std::string oldLabel = TProjectTree::Label(node);
        std::string label = FromQt(line->text());
        if (label == oldLabel) return;
        const TNode n = form_->NodeOf(node);
        Guard(form_->Dialogs(), [&] { form_->TreeLabelEdited(node, oldLabel, label); });
        if (label == oldLabel) return;
        // The new label stands: it moves among its siblings.
        if (n.kind == TNode::Root) form_->workspace.SortProjects();
        else if (n.kind == TNode::File) form_->workspace.SortGroup(n.project, n.group);
    }

private:
    TMainWindow* form_;
};

}  // namespace

TMainWindow::TMainWindow(TDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent),
      splitter(new QSplitter(Qt::Horizontal)),
      projectTree(new QTreeWidget()),
      editorArea(new QMdiArea()),
      mainMenu(nullptr),
      treeMenu(nullptr),
      treeImages(MakeTreeImages()),
      tree(workspace, projectTree, treeImages),
      vocabulary(highlighter, workspace),
      dialogs_(dialogs) {
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<TQtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    setWindowTitle(kCaption);
    setWindowIcon(ProgramIcon());
    setGeometry(192, 125, 870, 640);
    setFont(WindowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    statefile = StateFilePath(QCoreApplication::applicationDirPath().toStdString(),
                              QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());

    openDialog.filter = Cp("TAVELIN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp);
    saveDialog.filter = Cp("KESTRUN Проект|*.xml"_cp);
    saveDialog.save = true;

    BuildTree();
    editorArea->setViewMode(QMdiArea::SubWindowView);
    splitter->addWidget(projectTree);
    splitter->addWidget(editorArea);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(1, false);  // the tree may shrink to nothing, the editors not
    splitter->setSizes({201, 870 - 201});
    setCentralWidget(splitter);
    BuildMenus();

    completion = std::make_unique<TSynCompletionProposal>(vocabulary, Dialogs());
    TEditorContext context;
    context.completionTarget = [this](TEditorWindow* w) { completion->SetEditor(w ? w->editor : nullptr); };
    context.workspace = &workspace;
    context.dialogs = dialogs_;
    context.makeLexer = [this](QsciScintilla* editor) -> QsciLexer* {
        return new TSynGeneralLexer(highlighter, editor);
    };
    context.refreshVocabulary = [this](TEditorWindow* window) { RefreshVocabulary(window); };
    context.changed = [this](TEditorWindow* window) { if (Journal) Journal->TextChanged(window); };
    context.answered = [this](TEditorWindow* window, bool kept) { if (Journal) Journal->Answered(window, kept); };
    Editors = std::make_unique<TEditorWindows>(editorArea, std::move(context));
    FindReplace = std::make_unique<TFindReplace>(workspace, *Editors, findpos, *dialogs_, this);
    BuildQuestPanels();

    host_.workspace = &workspace;
    host_.dialogs = dialogs_;
    host_.openDialog = &openDialog;
    host_.saveDialog = &saveDialog;
    host_.openModuleMaximized = [this](std::string_view name, int number) {
        OpenModule(name, number);
        if (TEditorWindow* w = FindEditorWindow(name, number, true)) w->showMaximized();
    };
    host_.takeEditorTexts = [this](int number) {
        for (TEditorWindow* w : Editors->Windows())
            if (w->Tag() == number) w->TakeText();
    };
    host_.editorTextsSaved = [this](int number) {
        for (TEditorWindow* w : Editors->Windows())
            if (w->Tag() == number && w->Module()) w->edited = false;
    };
    host_.openModule = [this](std::string_view name, int number) { OpenModule(name, number); };
    host_.openNewModule = [this](std::string_view name, int number) {
        if (TEditorWindow* w = FindEditorWindow(name, number, true)) w->showMaximized();
    };
    host_.renameEditor = [this](std::string_view oldName, int number, std::string_view newName) {
        if (TEditorWindow* w = FindEditorWindow(oldName, number, false)) {
            w->SetCaption(newName);
            Journal->TextChanged(w);  // its copy moves to the new name
        }
    };
    host_.closeProjectEditors = [this](int number) { return CloseProjectEditors(number); };
    host_.orphanProjectEditors = [this](int number) {
        for (TEditorWindow* w : Editors->Windows())
            if (w->Tag() == number) w->SetTag(0);
    };
    Journal = std::make_unique<TJournalKeeper>(
        workspace, *Editors, host_, *dialogs_,
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) / "journal");
    stateHost_.commands = &host_;
    stateHost_.editors = Editors.get();
    stateHost_.mainWindow = [this] {
        TMainWindowState m;
        // The inside of the window, as setGeometry takes it back: the frame
        // is the window manager's and differs between desktops.
        const QRect r = isMaximized() || isMinimized() || isFullScreen() ? normalGeometry() : geometry();
        m.leftside = splitter->sizes().value(0);
        m.width = r.width();
        m.height = r.height();
        m.top = r.top();
        m.left = r.left();
        m.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        return m;
    };
    stateHost_.setMainWindow = [this](const TMainWindowState& m) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
        // The frame as the window manager draws it now (none before it has
        // framed us) must fit too, title bar included.
        const QRect inside = geometry(), outside = frameGeometry();
        QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                       outside.right() - inside.right(), outside.bottom() - inside.bottom());
        // The restore runs right after the first show, often before the
        // window manager has framed us: then a title bar's height is kept
        // free above the window, so it can still be grabbed.
        if (frame.isNull() && QGuiApplication::platformName() != QStringLiteral("offscreen"))
            frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight));
        const QRect stored(m.left, m.top, m.width, m.height);
        setGeometry(FitOntoScreens(stored.marginsAdded(frame), screens).marginsRemoved(frame));
        if (m.state == 1) showMinimized();
        else if (m.state == 2) showMaximized();
        else if (isMaximized() || isMinimized()) showNormal();
        const int total = splitter->width();
        splitter->setSizes({m.leftside, std::max(0, total - m.leftside)});
    };
    host_.parseModuleText = [this](const TStringList& lines) { vocabulary.ParseModuleText(lines); };
    // The program's users read dates the Russian way, whatever the system's
    // language: "14.12.2026".
    host_.today = [] { return FromQt(RussianShortDate(QDate::currentDate())); };

    Initialize();
}

QIcon TMainWindow::ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kestrunide-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString TMainWindow::RussianShortDate(const QDate& date) {
    return QLocale(QLocale::Russian, QLocale::Russia).toString(date, QLocale::ShortFormat);
}

TMainWindow::~TMainWindow() {
    // The editor windows' lexers use the highlighter, a member of ours that
    // dies before Qt deletes our child widgets: the windows go first.
    for (QMdiSubWindow* sub : editorArea->subWindowList()) delete sub;
}

void TMainWindow::BuildTree() {
    projectTree->setHeaderHidden(true);
    projectTree->setColumnCount(1);
    projectTree->setIndentation(19);
    projectTree->setIconSize(QSize(16, 16));
    projectTree->setSelectionMode(QAbstractItemView::SingleSelection);
    projectTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    projectTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    projectTree->setSortingEnabled(false);  // sorted only at the moments the commands choose
    // The selection stays visible while the tree has no focus.
    QPalette pal = projectTree->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    projectTree->setPalette(pal);
    projectTree->setItemDelegate(new TTreeLabelDelegate(this));
    projectTree->installEventFilter(this);
    connect(projectTree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!vocabulary.Scanning()) Guard(Dialogs(), [&] { TreeDoubleClicked(); });
    });
    projectTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(projectTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guard(Dialogs(), [&] { ShowTreePopup(pos); });
    });
    // Nodes come and go with every command; the five items follow at once so
    // their shortcuts are right too, not only when the menu opens.
    auto changed = [this] { Guard(Dialogs(), [&] { UpdateMenuItems(); }); };
    connect(projectTree->model(), &QAbstractItemModel::rowsInserted, this, changed, Qt::QueuedConnection);
    connect(projectTree->model(), &QAbstractItemModel::rowsRemoved, this, changed, Qt::QueuedConnection);
}

void TMainWindow::Wire(QAction* item, void (TMainWindow::*handler)()) {
    connect(item, &QAction::triggered, this, [this, handler] {
        // A running scan holds user input back; this covers what slips through.
        if (vocabulary.Scanning()) return;
        Guard(Dialogs(), [&] { (this->*handler)(); });
        editorStatus->Update();  // a save or a close changes what the front editor's flag says
    });
}

void TMainWindow::BuildQuestPanels() {
    editorStatus = new TEditorStatus(statusBar(), editorArea);
    outlinePanel = new TOutlinePanel(workspace, *Editors, this);
    outlinePanel->busy = [this] { return vocabulary.Scanning(); };
    addDockWidget(Qt::LeftDockWidgetArea, outlinePanel);
    projectSearch = new TProjectSearch(workspace, *Editors, this);
    projectSearch->busy = [this] { return vocabulary.Scanning(); };
    addDockWidget(Qt::BottomDockWidgetArea, projectSearch);
    projectSearch->hide();
    declarationJump = new TDeclarationJump(workspace, *Editors, editorArea, Dialogs(), this);
    roomMap = new TRoomMapPanel(workspace, *Editors, this);
    addDockWidget(Qt::RightDockWidgetArea, roomMap);
    roomMap->hide();
    outlinePanel->refreshed = [this] { roomMap->ShowIndex(outlinePanel->Index(), outlinePanel->ProjectNumber()); };
    // Projects opened, closed, renamed or made current: the outline follows.
    auto follow = [this] { outlinePanel->RefreshSoon(); };
    connect(projectTree->model(), &QAbstractItemModel::rowsInserted, this, follow);
    connect(projectTree->model(), &QAbstractItemModel::rowsRemoved, this, follow);
    connect(projectTree->model(), &QAbstractItemModel::dataChanged, this, follow);
    // Window shortcuts only: the editor's key table stays as it is.
    goToDeclarationAction = new QAction(QStringLiteral("Перейти к объявлению"), this);
    goToDeclarationAction->setShortcut(QKeySequence(Qt::Key_F12));
    findInProjectAction = new QAction(QStringLiteral("Найти в проекте"), this);
    findInProjectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    roomMapAction = roomMap->toggleViewAction();
    roomMapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    addActions({goToDeclarationAction, findInProjectAction, roomMapAction});
    Wire(goToDeclarationAction, &TMainWindow::GoToDeclaration);
    Wire(findInProjectAction, &TMainWindow::FindInProject);
}

void TMainWindow::BuildMenus() {
    mainMenu = menuBar();
    auto add = [](QMenu* menu, const char* caption) { return menu->addAction(QString::fromUtf8(caption)); };

    QMenu* project = mainMenu->addMenu(QStringLiteral("Проект"));
    projectMenuAction = project->menuAction();
    newProjectAction = add(project, "Н&овый");
    newProjectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openProjectAction = add(project, "&Открыть");
    openProjectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveProjectAction = add(project, "С&охранить");
    saveProjectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveProjectAsAction = add(project, "С&охранить как");
    QMenu* module = project->addMenu(QStringLiteral("Модуль"));
    moduleMenuAction = module->menuAction();
    createModuleAction = add(module, "Создать");
    addModuleAction = add(module, "Добавить");
    QMenu* content = project->addMenu(QStringLiteral("Контент"));
    contentMenuAction = content->menuAction();
    addContentAction = add(content, "Добавить");
    propertiesAction = add(project, "Свойства");

    QMenu* edit = mainMenu->addMenu(QStringLiteral("Правка"));
    editMenuAction = edit->menuAction();
    copyAction = add(edit, "Копировать");
    cutAction = add(edit, "Вырезать");
    pasteAction = add(edit, "Вставить");
    findAction = add(edit, "Поиск");
    replaceAction = add(edit, "Замена");

    // The menu reports a change whenever it is about to show its items.
    connect(project, &QMenu::aboutToShow, this, [this] { Guard(Dialogs(), [&] { UpdateMenuItems(); }); });

    treeMenu = new QMenu(this);
    treeAddContentAction = add(treeMenu, "Добавить");
    treeCreateModuleAction = add(treeMenu, "Создать");
    treeAddModuleAction = add(treeMenu, "Добавить");
    treeCloseProjectAction = add(treeMenu, "Закрыть");

    Wire(newProjectAction, &TMainWindow::NewProject);
    Wire(openProjectAction, &TMainWindow::OpenProject);
    Wire(saveProjectAction, &TMainWindow::SaveCurrentProject);
    Wire(saveProjectAsAction, &TMainWindow::SaveProjectAs);
    Wire(createModuleAction, &TMainWindow::CreateModule);
    Wire(addModuleAction, &TMainWindow::AddModule);
    Wire(addContentAction, &TMainWindow::AddContent);
    Wire(propertiesAction, &TMainWindow::ShowProperties);
    Wire(findAction, &TMainWindow::ShowFind);
    Wire(replaceAction, &TMainWindow::ShowReplace);
    Wire(treeAddContentAction, &TMainWindow::AddContent);
    Wire(treeCreateModuleAction, &TMainWindow::CreateModule);
    Wire(treeAddModuleAction, &TMainWindow::AddModule);
    Wire(treeCloseProjectAction, &TMainWindow::CloseProject);
    // Copying, cutting and pasting are the editor's own keys; the items do
    // the same in the front editor window, so that they are not dead.
    const std::pair<QAction*, void (QsciScintilla::*)()> editItems[] = {
        {copyAction, &QsciScintilla::copy}, {cutAction, &QsciScintilla::cut}, {pasteAction, &QsciScintilla::paste}};
    for (const auto& [item, command] : editItems) {
        connect(item, &QAction::triggered, this, [this, command] {
            if (vocabulary.Scanning()) return;
            Guard(Dialogs(), [&] {
                const std::vector<TEditorWindow*> windows = Editors->Windows();
                if (!windows.empty()) (windows.front()->editor->*command)();
            });
        });
    }
}

void TMainWindow::Initialize() {
    vocabulary.LoadFixedVocabulary();
    baseitems = vocabulary.Items();
    baseinserts = vocabulary.Inserts();
    basekeywords = highlighter.KeywordList();
    firstactivate = true;
}

void TMainWindow::WindowActivated() {
    if (!firstactivate || restoring_) return;
    // Error boxes of the restore activate this window again; that activation
    // must not start a second restore on top of the first.
    restoring_ = true;
    try {
        ReadStateFile(statefile);
        firstactivate = false;
    } catch (...) {
        // A state file that fails at every activation shows its message once.
        std::string message = ErrorMessage(std::current_exception());
        if (message != lastRestoreError_) {
            lastRestoreError_ = message;
            Dialogs().ShowError(message);
        }
    }
    // After the restore, whether it worked or not; only the first time.
    Guard(Dialogs(), [&] { Journal->OfferRecovery(); });
    restoring_ = false;
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Without a window manager no activation may ever be reported; the first
    // show stands in for it (WindowActivated runs its restore only once).
    if (firstactivate) QTimer::singleShot(0, this, [this] { Guard(Dialogs(), [&] { WindowActivated(); }); });
}

void TMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A maximised QMdiSubWindow writes "KESTRUNIDE - [name]" into our
    // caption; the caption is the program's name and stays so.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != kCaption) setWindowTitle(kCaption);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guard(Dialogs(), [&] { WindowActivated(); });
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // The window manager's close request is no user input, so it can arrive
    // while a scan lets messages run: the close waits for the scan to end.
    if (vocabulary.Scanning()) {
        event->ignore();
        vocabulary.AfterScan([this] { close(); });
        return;
    }
    bool canClose = false;
    if (Guard(Dialogs(), [&] { ConfirmClose(canClose); }) && canClose) {
        // The modeless properties dialog ends with the program.
        if (propertiesDialog) propertiesDialog->hide();
        Journal->EndCleanly();
        event->accept();
    } else
        event->ignore();
}

void TMainWindow::ConfirmClose(bool& canClose) {
    canClose = false;
    // The state is written before any question; its failure does not keep
    // the user from ending the program.
    Guard(Dialogs(), [&] { WriteStateFile(statefile); });
    // Every question comes before anything is closed or saved, so that Cancel
    // in any of them leaves the windows and projects as they are.
    if (!ConfirmEditorChanges()) return;
    std::vector<std::int32_t> toSave;
    for (std::size_t i = 0; i < workspace.Projects().size(); ++i) {
        const TProject& p = *workspace.Projects()[i];
        SetCurrentProject(p.number);
        if (!p.modified) continue;
        TAnswer a = Dialogs().Confirm(FillIn("Сохранить проект \"%s\"?"_cp, p.title));
        if (a == TAnswer::Cancel) return;
        if (a == TAnswer::Yes) toSave.push_back(p.number);
    }
    {
        // What the user kept is in the modules' entries now; a window he
        // declined must give nothing to the save, and stays changed until
        // the program really ends (a later Cancel may keep it open).
        struct TRestore {
            TCommandHost& host;
            decltype(TCommandHost::takeEditorTexts) take = std::exchange(host.takeEditorTexts, nullptr);
            decltype(TCommandHost::editorTextsSaved) saved = std::exchange(host.editorTextsSaved, nullptr);
            ~TRestore() {
                host.takeEditorTexts = std::move(take);
                host.editorTextsSaved = std::move(saved);
            }
        } restore{host_};
        for (std::int32_t number : toSave) {
            const TProject* p = workspace.Find(number);
            if (!p) continue;
            SetCurrentProject(number);
            // A save that fails or whose dialog is cancelled keeps the
            // program running, every window open, the project modified.
            if (!SaveProject(p->filename)) return;
        }
    }
    for (TEditorWindow* w : Editors->Windows()) w->edited = false;
    CloseAllEditors();
    canClose = true;
}

void TMainWindow::UpdateMenuItems() {
    const bool any = !workspace.Projects().empty();
    for (QAction* item : {moduleMenuAction, contentMenuAction, saveProjectAction, saveProjectAsAction, propertiesAction}) item->setEnabled(any);
}

QTreeWidgetItem* TMainWindow::SelectedNode() const {
    const auto selected = projectTree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TMainWindow::PrepareTreeMenu() {
    const TNode s = NodeOf(SelectedNode());
    auto show = [this](bool addContent, bool createModule, bool addModule, bool closeProject) {
        treeAddContentAction->setVisible(addContent);
        treeCreateModuleAction->setVisible(createModule);
        treeAddModuleAction->setVisible(addModule);
        treeCloseProjectAction->setVisible(closeProject);
    };
    if (s.kind == TNode::None) {
        show(false, false, false, false);
        return;
    }
    if (s.kind != TNode::Root && s.project == workspace.CurrentNumber()) {
        if (s.group == TGroup::Modules) return show(false, true, true, false);
        if (s.group == TGroup::Content) return show(true, false, false, false);
        return show(false, false, false, false);
    }
    if (s.kind == TNode::Root) show(false, false, false, true);
    // Group and file nodes of another project keep what the last pop-up showed.
}

void TMainWindow::ShowTreePopup(const QPoint& pos) {
    if (QTreeWidgetItem* hit = projectTree->itemAt(pos)) projectTree->setCurrentItem(hit);
    PrepareTreeMenu();
    bool anyVisible = false;
    for (QAction* a : treeMenu->actions()) anyVisible = anyVisible || a->isVisible();
    if (anyVisible) treeMenu->popup(projectTree->viewport()->mapToGlobal(pos));
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == projectTree && event->type() == QEvent::KeyRelease && !vocabulary.Scanning()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) Guard(Dialogs(), [&] { TreeKeyReleased(key->key()); });
    }
    return QMainWindow::eventFilter(watched, event);
}

TPropertiesDialog* TMainWindow::CreatePropertiesDialog() {
    // Ours, so that it belongs to the main window on the desktop and does
    // not keep the program alive once the main window is closed.
    auto* dialog = new TPropertiesDialog(this);
    AttachPropertiesDialog(dialog);
    return dialog;
}

void TMainWindow::AttachPropertiesDialog(TPropertiesDialog* dialog) {
    propertiesDialog = dialog;
    propertiesDialog->onOk = [this](const std::string& title, const std::string& author) {
        Guard(Dialogs(), [&] { ApplyProperties(host_, title, author); });
    };
}

void TMainWindow::NewProject() {
    if (auto folder = Dialogs().BrowseFolder()) ::NewProject(host_, *folder);
}

void TMainWindow::ShowProperties() {
    const TProject* p = workspace.Current();
    if (!p || !propertiesDialog) return;
    propertiesDialog->ShowProject(p->title, p->author, p->created);
}

void TMainWindow::CloseProject() {
    // The pop-up offers "Закрыть" on a project's root: that project goes,
    // whichever is current.
    std::int32_t number = workspace.CurrentNumber();
    if (const TNode s = NodeOf(SelectedNode()); s.kind == TNode::Root) number = s.project;
    const auto id = Journal->ProjectId(number);
    ::CloseProject(host_, number);
    if (!workspace.Exists(number)) Journal->ForgetProject(id);
}
void TMainWindow::CreateModule() { ::CreateModule(host_); }
void TMainWindow::AddModule() { ::AddModule(host_); }
void TMainWindow::AddContent() { ::AddContent(host_); }
void TMainWindow::TreeDoubleClicked() { OpenNode(host_, NodeOf(SelectedNode())); }

void TMainWindow::TreeLabelEdited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label) {
    RenameNode(host_, NodeOf(node), oldLabel, label);
}

void TMainWindow::TreeKeyReleased(int key) {
    if (key == Qt::Key_Delete) RemoveNode(host_, NodeOf(SelectedNode()));
}

void TMainWindow::OpenProject() {
    if (Dialogs().Execute(openDialog)) ReadProjectFile(host_, openDialog.fileName, true);
}

void TMainWindow::SaveCurrentProject() {
    if (const TProject* p = workspace.Current()) SaveProject(p->filename);
}

void TMainWindow::SaveProjectAs() {
    if (workspace.Current()) SaveProject(std::string());
}

void TMainWindow::ShowFind() { FindReplace->ShowFind(); }
void TMainWindow::ShowReplace() { FindReplace->ShowReplace(); }
void TMainWindow::GoToDeclaration() { declarationJump->GoToDeclaration(); }

void TMainWindow::FindInProject() {
    // The selection of the front editor, when it is a part of one line, is
    // what the user wants to find.
    QString text;
    if (auto* w = qobject_cast<TEditorWindow*>(editorArea->currentSubWindow()))
        if (w->editor->hasSelectedText() && !w->editor->selectedText().contains(QLatin1Char('\n')))
            text = w->editor->selectedText();
    projectSearch->Prompt(text);
}

void TMainWindow::WriteStateFile(const std::string& path) { ::WriteStateFile(stateHost_, path); }
void TMainWindow::ReadStateFile(const std::string& path) { ::ReadStateFile(stateHost_, path); }
bool TMainWindow::ConfirmEditorChanges() { return Editors->ConfirmEditorChanges(); }
void TMainWindow::CloseAllEditors() { Editors->CloseAllEditors(); }
void TMainWindow::RefreshVocabulary(TEditorWindow* window) {
    vocabulary.RefreshVocabulary(window, baseitems, baseinserts, basekeywords);
    outlinePanel->RefreshAfterTyping();
}
bool TMainWindow::SaveProject(const std::string& filename) {
    const int number = workspace.CurrentNumber();
    const auto before = Journal->ProjectId(number);
    if (!::SaveProject(host_, filename)) return false;
    Journal->ProjectSaved(before, number);
    return true;
}
