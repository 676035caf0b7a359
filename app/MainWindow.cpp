#include "app/MainWindow.h"

#include <Qsci/qsciglobal.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <utility>

#include "app/WindowPlacement.h"
#include "dialogs/PropertiesDialog.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/DialogsQt.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FontQt.h"
#include "platform/LineNumbers.h"
#include "quest/QuestNavigation.h"
#include "workspace/ProjectFile.h"

namespace fs = std::filesystem;

namespace {

const QString kCaption = QStringLiteral("KESTRUNIDE");

// A lone Alt opens the menu bar, as on the desktops the users come from; the
// styles of Qt on Linux leave it off.
class TMenuKeysStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// In-place editing of tree labels: the main window decides, when the edit
// ends, whether the typed label stands (and what it becomes).
class TTreeLabelDelegate : public QStyledItemDelegate {
public:
    explicit TTreeLabelDelegate(TMainWindow* window) : QStyledItemDelegate(window), window_(window) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = window_->ProjectTreeWidget()->itemFromIndex(index);
        if (!line || !node) return;
        const std::string oldLabel = TProjectTree::Label(node);
        std::string label = FromQt(line->text());
        if (label == oldLabel) return;
        const TNode n = window_->NodeOf(node);
        Guard(window_->Dialogs(), [&] { window_->TreeLabelEdited(node, oldLabel, label); });
        if (label == oldLabel) return;
        // The new label stands: it moves among its siblings.
        if (n.kind == TNode::Root)
            window_->Workspace().SortProjects();
        else if (n.kind == TNode::File)
            window_->Workspace().SortGroup(n.project, n.group);
    }

private:
    TMainWindow* window_;
};

}  // namespace

TMainWindow::TMainWindow(TDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent),
      splitter_(new QSplitter(Qt::Horizontal)),
      projectTree_(new QTreeWidget()),
      editorArea_(new QMdiArea()),
      mainMenu_(nullptr),
      treeMenu_(nullptr),
      treeImages_(MakeTreeImages()),
      tree_(workspace_, projectTree_, treeImages_),
      vocabulary_(highlighter_, workspace_),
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

    stateFile_ = ::StateFilePath(QCoreApplication::applicationDirPath().toStdString(),
                                 QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());

    openDialog_.filter = Cp("KESTRUN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp);
    saveDialog_.filter = Cp("KESTRUN Проект|*.xml"_cp);
    saveDialog_.save = true;

    BuildTree();
    editorArea_->setViewMode(QMdiArea::SubWindowView);
    splitter_->addWidget(projectTree_);
    splitter_->addWidget(editorArea_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(1, false);  // the tree may shrink to nothing, the editors not
    splitter_->setSizes({201, 870 - 201});
    setCentralWidget(splitter_);
    BuildMenus();

    completion_ = std::make_unique<TSynCompletionProposal>(vocabulary_, Dialogs());
    proofreader_ = new TProofreader(highlighter_, DefaultDictionaryFolders(), this);
    proofreader_->failed = [this](const std::string& message) { Dialogs().ShowError(message); };
    proofreader_->busy = [this] { return vocabulary_.Scanning(); };
    proofreader_->UseUserDictionary(
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) /
        "dictionary.txt");
    TEditorContext context;
    context.completionTarget = [this](TEditorWindow* w) { completion_->SetEditor(w ? w->editor : nullptr); };
    context.workspace = &workspace_;
    context.dialogs = dialogs_;
    context.makeLexer = [this](QsciScintilla* editor) -> QsciLexer* {
        // Made once for every new editor: it gets its proofreading here too.
        proofreader_->Attach(qobject_cast<TSynEdit*>(editor));
        return new TSynGeneralLexer(highlighter_, editor);
    };
    context.refreshVocabulary = [this](TEditorWindow* window) { RefreshVocabulary(window); };
    context.changed = [this](TEditorWindow* window) {
        if (journal_) journal_->TextChanged(window);
        // The panels follow the text once typing pauses (Replace All and
        // every other edit too), not only at Enter.
        if (outlinePanel_) outlinePanel_->RefreshAfterTyping();
    };
    context.answered = [this](TEditorWindow* window, bool kept) {
        if (journal_) journal_->Answered(window, kept);
    };
    editors_ = std::make_unique<TEditorWindows>(editorArea_, std::move(context));
    findReplace_ = std::make_unique<TFindReplace>(workspace_, *editors_, *dialogs_, this);
    BuildQuestPanels();
    BuildViewMenus();
    SetSpelling(true);  // on where a dictionary is, until the state file says otherwise
    captionFollower_.window = this;
    workspace_.AddListener(&captionFollower_);

    host_.workspace = &workspace_;
    host_.dialogs = dialogs_;
    host_.openDialog = &openDialog_;
    host_.saveDialog = &saveDialog_;
    host_.openModuleMaximized = [this](std::string_view name, int number) {
        OpenModule(name, number);
        if (TEditorWindow* w = FindEditorWindow(name, number, true)) w->showMaximized();
    };
    host_.takeEditorTexts = [this](int number) {
        for (TEditorWindow* w : editors_->Windows())
            if (w->Tag() == number) w->TakeText();
    };
    host_.editorTextsSaved = [this](int number) {
        for (TEditorWindow* w : editors_->Windows())
            if (w->Tag() == number && w->Module()) w->edited = false;
    };
    host_.openModule = [this](std::string_view name, int number) { OpenModule(name, number); };
    host_.openNewModule = [this](std::string_view name, int number) {
        if (TEditorWindow* w = FindEditorWindow(name, number, true)) w->showMaximized();
    };
    host_.renameEditor = [this](std::string_view oldName, int number, std::string_view newName) {
        // Renamed where it stands: a rename in the tree brings no window forward.
        for (TEditorWindow* w : editors_->Windows()) {
            if (w->Caption() != oldName || w->Tag() != number) continue;
            w->SetCaption(newName);
            journal_->TextChanged(w);  // its copy moves to the new name
            break;
        }
    };
    host_.closeProjectEditors = [this](int number) { return CloseProjectEditors(number); };
    host_.closeRemovedModule = [this](std::string_view name, int number) {
        TEditorWindow* w = nullptr;
        for (TEditorWindow* candidate : editors_->Windows())
            if (!w && candidate->Caption() == name && candidate->Tag() == number) w = candidate;
        if (!w) return true;
        if (w->edited && Dialogs().Confirm(FillIn("Текст \"%s\" изменен. Удалить модуль вместе с изменениями?"_cp,
                                                  name)) != TAnswer::Yes)
            return false;
        // The text goes with the module: nothing is left to ask about or to
        // recover.
        if (w->edited) journal_->Answered(w, false);
        w->edited = false;
        w->close();
        return true;
    };
    host_.orphanProjectEditors = [this](int number) {
        for (TEditorWindow* w : editors_->Windows())
            if (w->Tag() == number) w->SetTag(0);
    };
    host_.editorHoldsUnsavedText = [this](std::string_view name, int number) {
        TEditorWindow* w = nullptr;
        for (TEditorWindow* candidate : editors_->Windows())
            if (candidate->Tag() == number && candidate->Caption() == name) w = candidate;
        return w && w->edited;
    };
    host_.refillEditor = [this](std::string_view name, int number) {
        TEditorWindow* w = nullptr;
        for (TEditorWindow* candidate : editors_->Windows())
            if (candidate->Tag() == number && candidate->Caption() == name) w = candidate;
        if (!w) return;
        int line = 0, index = 0;
        w->editor->getCursorPosition(&line, &index);
        const int top = w->editor->firstVisibleLine();
        w->FillFromModule();
        w->edited = false;
        line = std::min(line, std::max(0, w->editor->lines() - 1));
        w->editor->setCursorPosition(line, std::min(index, w->editor->lineLength(line)));
        w->editor->setFirstVisibleLine(top);
    };
    host_.showProject = [this](int number) { projectTree_->setCurrentItem(tree_.RootNode(number)); };
    host_.frontProjectEditor = [this](int number) {
        for (TEditorWindow* w : editors_->Windows())
            if (w->Tag() == number) {
                FindEditorWindow(w->Caption(), number, false);
                return true;
            }
        return false;
    };
    host_.writeState = [this] { WriteStateFile(stateFile_); };
    host_.confirmEditorChanges = [this] { return ConfirmEditorChanges(); };
    host_.closeAllEditors = [this] {
        for (TEditorWindow* w : editors_->Windows()) w->edited = false;
        CloseAllEditors();
    };
    host_.projectSaved = [this](int number, const std::string& fileBefore) {
        // Where the journal keeps a project's copies: its file and folder; a
        // save changes the file alone.
        const TProject* p = workspace_.Find(number);
        journal_->ProjectSaved(TJournalKeeper::TProjectId{fileBefore, p ? p->dir : std::string()}, number);
    };
    journal_ = std::make_unique<TJournalKeeper>(
        workspace_, *editors_, host_, *dialogs_,
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) /
            "journal");
    stateHost_.commands = &host_;
    stateHost_.editors = editors_.get();
    stateHost_.mainWindow = [this] {
        TMainWindowState m;
        // The inside of the window, as setGeometry takes it back: the frame
        // is the window manager's and differs between desktops.
        const QRect r = isMaximized() || isMinimized() || isFullScreen() ? normalGeometry() : geometry();
        m.leftside = splitter_->sizes().value(0);
        m.width = r.width();
        m.height = r.height();
        m.top = r.top();
        m.left = r.left();
        m.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        m.firstLine = FirstLineNumber();
        m.tabs = editorArea_->viewMode() == QMdiArea::TabbedView;
        m.spelling = spellingWanted_;
        return m;
    };
    stateHost_.setMainWindow = [this](const TMainWindowState& m) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
        // The frame as the window manager draws it now (none before it has
        // framed us) must fit too, title bar included.
        const QRect inside = geometry(), outside = frameGeometry();
        QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(), outside.right() - inside.right(),
                       outside.bottom() - inside.bottom());
        // The restore runs right after the first show, often before the
        // window manager has framed us: then a title bar's height is kept
        // free above the window, so it can still be grabbed.
        if (frame.isNull() && QGuiApplication::platformName() != QStringLiteral("offscreen"))
            frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight));
        const QRect stored(m.left, m.top, m.width, m.height);
        setGeometry(FitOntoScreens(stored.marginsAdded(frame), screens).marginsRemoved(frame));
        if (m.state == 1)
            showMinimized();
        else if (m.state == 2)
            showMaximized();
        else if (isMaximized() || isMinimized())
            showNormal();
        const int total = splitter_->width();
        splitter_->setSizes({m.leftside, std::max(0, total - m.leftside)});
        SetLinesFromOne(m.firstLine == 1);
        SetTabs(m.tabs);
        SetSpelling(m.spelling);
    };
    host_.parseModuleText = [this](const TStringList& lines) { vocabulary_.ParseModuleText(lines); };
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
    workspace_.RemoveListener(&captionFollower_);
    // The editor windows' lexers use the highlighter, a member of ours that
    // dies before Qt deletes our child widgets: the windows go first.
    for (QMdiSubWindow* sub : editorArea_->subWindowList()) delete sub;
}

void TMainWindow::BuildTree() {
    projectTree_->setHeaderHidden(true);
    projectTree_->setColumnCount(1);
    projectTree_->setIndentation(19);
    projectTree_->setIconSize(QSize(16, 16));
    projectTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    projectTree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    projectTree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    projectTree_->setSortingEnabled(false);  // sorted only at the moments the commands choose
    // The selection stays visible while the tree has no focus.
    QPalette pal = projectTree_->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    projectTree_->setPalette(pal);
    projectTree_->setItemDelegate(new TTreeLabelDelegate(this));
    projectTree_->installEventFilter(this);
    connect(projectTree_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!vocabulary_.Scanning()) Guard(Dialogs(), [&] { TreeDoubleClicked(); });
    });
    projectTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(projectTree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Guard(Dialogs(), [&] { ShowTreePopup(pos); }); });
    // Nodes come and go with every command; the five items follow at once so
    // their shortcuts are right too, not only when the menu opens.
    auto changed = [this] { Guard(Dialogs(), [&] { UpdateMenuItems(); }); };
    connect(projectTree_->model(), &QAbstractItemModel::rowsInserted, this, changed, Qt::QueuedConnection);
    connect(projectTree_->model(), &QAbstractItemModel::rowsRemoved, this, changed, Qt::QueuedConnection);
}

void TMainWindow::Wire(QAction* item, void (TMainWindow::*handler)()) {
    connect(item, &QAction::triggered, this, [this, handler] {
        // A running scan holds user input back; this covers what slips through.
        if (vocabulary_.Scanning()) return;
        Guard(Dialogs(), [&] { (this->*handler)(); });
        editorStatus_->Update();  // a save or a close changes what the front editor's flag says
        UpdateCaption();          // and a rename or new properties what the caption says
    });
}

void TMainWindow::BuildQuestPanels() {
    editorStatus_ = new TEditorStatus(statusBar(), editorArea_);
    outlinePanel_ = new TOutlinePanel(workspace_, *editors_, this);
    outlinePanel_->busy = [this] { return vocabulary_.Scanning(); };
    addDockWidget(Qt::LeftDockWidgetArea, outlinePanel_);
    projectSearch_ = new TProjectSearch(workspace_, *editors_, this);
    projectSearch_->busy = [this] { return vocabulary_.Scanning(); };
    addDockWidget(Qt::BottomDockWidgetArea, projectSearch_);
    projectSearch_->hide();
    declarationJump_ = new TDeclarationJump(workspace_, *editors_, editorArea_, Dialogs(), this);
    roomMap_ = new TRoomMapPanel(workspace_, *editors_, this);
    addDockWidget(Qt::RightDockWidgetArea, roomMap_);
    roomMap_->hide();
    outlinePanel_->refreshed = [this] {
        roomMap_->ShowIndex(outlinePanel_->Index(), outlinePanel_->ProjectNumber());
        proofreader_->FollowIndex(outlinePanel_->Index(), outlinePanel_->ProjectNumber(), *editors_,
                                  highlighter_.KeywordsFingerprint());
    };
    proofreader_->projectChecked = [this](const TProjectSpelling& result) {
        std::vector<TProjectSearch::TListedGroup> groups;
        for (const TFlaggedWord& word : result.words) {
            TProjectSearch::TListedGroup group;
            group.heading = QStringLiteral("%1 (%2)").arg(ToQt(word.word)).arg(word.places.size());
            if (word.spelling == TSpelling::MixedAlphabets) group.heading += QStringLiteral(" — смешанные алфавиты");
            for (const TFlaggedPlace& place : word.places) {
                const TStringList& text = result.texts[std::size_t(place.module)];
                group.places.push_back({result.modules[std::size_t(place.module)], place.line, place.column,
                                        place.length, text[std::size_t(place.line)]});
            }
            groups.push_back(std::move(group));
        }
        QString summary;
        if (!result.problem.empty())
            summary = QStringLiteral("Проверка орфографии невозможна: ") + ToQt(result.problem);
        else if (result.words.empty())
            summary = QStringLiteral("Ошибок не найдено");
        else
            summary = QStringLiteral("Слов с ошибками: %1, мест: %2").arg(result.words.size()).arg(result.places);
        projectSearch_->ShowList(result.number, groups, summary);
    };
    // Projects opened, closed, renamed or made current: the outline follows.
    auto follow = [this] { outlinePanel_->RefreshSoon(); };
    connect(projectTree_->model(), &QAbstractItemModel::rowsInserted, this, follow);
    connect(projectTree_->model(), &QAbstractItemModel::rowsRemoved, this, follow);
    connect(projectTree_->model(), &QAbstractItemModel::dataChanged, this, follow);
    // Window shortcuts only: the editor's key table stays as it is.
    menuItems_.goToDeclaration = new QAction(QStringLiteral("Перейти к объявлению"), this);
    menuItems_.goToDeclaration->setShortcut(QKeySequence(Qt::Key_F12));
    menuItems_.findInProject = new QAction(QStringLiteral("Найти в проекте"), this);
    menuItems_.findInProject->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    menuItems_.roomMap = roomMap_->toggleViewAction();
    menuItems_.roomMap->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    addActions({menuItems_.goToDeclaration, menuItems_.findInProject, menuItems_.roomMap});
    Wire(menuItems_.goToDeclaration, &TMainWindow::GoToDeclaration);
    Wire(menuItems_.findInProject, &TMainWindow::FindInProject);
}

void TMainWindow::BuildMenus() {
    mainMenu_ = menuBar();
    auto* menuKeys = new TMenuKeysStyle(QApplication::style()->name());
    menuKeys->setParent(mainMenu_);
    mainMenu_->setStyle(menuKeys);
    auto add = [](QMenu* menu, const char* caption) { return menu->addAction(QString::fromUtf8(caption)); };

    QMenu* project = mainMenu_->addMenu(QStringLiteral("&Проект"));
    menuItems_.project = project->menuAction();
    menuItems_.newProject = add(project, "&Новый");
    menuItems_.newProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    menuItems_.openProject = add(project, "&Открыть");
    menuItems_.openProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    menuItems_.saveProject = add(project, "&Сохранить");
    menuItems_.saveProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    menuItems_.saveProjectAs = add(project, "Сохранить &как");
    menuItems_.saveProjectAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QMenu* module = project->addMenu(QStringLiteral("&Модуль"));
    menuItems_.module = module->menuAction();
    menuItems_.createModule = add(module, "&Создать");
    menuItems_.addModule = add(module, "&Добавить");
    QMenu* content = project->addMenu(QStringLiteral("Ко&нтент"));
    menuItems_.content = content->menuAction();
    menuItems_.addContent = add(content, "&Добавить");
    menuItems_.properties = add(project, "Сво&йства");
    project->addSeparator();
    // The close sequence with its questions, as the window's close button.
    menuItems_.quit = add(project, "В&ыход");
    menuItems_.quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(menuItems_.quit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = mainMenu_->addMenu(QStringLiteral("П&равка"));
    menuItems_.edit = edit->menuAction();
    menuItems_.copy = add(edit, "&Копировать");
    menuItems_.cut = add(edit, "&Вырезать");
    menuItems_.paste = add(edit, "Вст&авить");
    edit->addSeparator();
    menuItems_.find = add(edit, "&Поиск");
    menuItems_.find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    menuItems_.replace = add(edit, "&Замена");
    menuItems_.replace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));

    // The menu reports a change whenever it is about to show its items.
    connect(project, &QMenu::aboutToShow, this, [this] { Guard(Dialogs(), [&] { UpdateMenuItems(); }); });

    treeMenu_ = new QMenu(this);
    menuItems_.treeAddContent = add(treeMenu_, "Добавить");
    menuItems_.treeCreateModule = add(treeMenu_, "Создать");
    menuItems_.treeAddModule = add(treeMenu_, "Добавить");
    menuItems_.treeCloseProject = add(treeMenu_, "Закрыть");

    Wire(menuItems_.newProject, &TMainWindow::NewProject);
    Wire(menuItems_.openProject, &TMainWindow::OpenProject);
    Wire(menuItems_.saveProject, &TMainWindow::SaveCurrentProject);
    Wire(menuItems_.saveProjectAs, &TMainWindow::SaveProjectAs);
    Wire(menuItems_.createModule, &TMainWindow::CreateModule);
    Wire(menuItems_.addModule, &TMainWindow::AddModule);
    Wire(menuItems_.addContent, &TMainWindow::AddContent);
    Wire(menuItems_.properties, &TMainWindow::ShowProperties);
    Wire(menuItems_.find, &TMainWindow::ShowFind);
    Wire(menuItems_.replace, &TMainWindow::ShowReplace);
    Wire(menuItems_.treeAddContent, &TMainWindow::AddContent);
    Wire(menuItems_.treeCreateModule, &TMainWindow::CreateModule);
    Wire(menuItems_.treeAddModule, &TMainWindow::AddModule);
    Wire(menuItems_.treeCloseProject, &TMainWindow::CloseProject);
    // Copying, cutting and pasting are the editor's own keys; the items do
    // the same in the front editor window, so that they are not dead.
    const std::pair<QAction*, void (QsciScintilla::*)()> editItems[] = {{menuItems_.copy, &QsciScintilla::copy},
                                                                        {menuItems_.cut, &QsciScintilla::cut},
                                                                        {menuItems_.paste, &QsciScintilla::paste}};
    for (const auto& [item, command] : editItems) {
        // A named copy: clang 14 cannot capture a structured binding.
        connect(item, &QAction::triggered, this, [this, command = command] {
            if (vocabulary_.Scanning()) return;
            Guard(Dialogs(), [&] {
                const std::vector<TEditorWindow*> windows = editors_->Windows();
                if (!windows.empty()) (windows.front()->editor->*command)();
            });
        });
    }
}

void TMainWindow::BuildViewMenus() {
    auto add = [](QMenu* menu, const char* caption) { return menu->addAction(QString::fromUtf8(caption)); };
    QMenu* edit = qobject_cast<QMenu*>(menuItems_.edit->menu());
    edit->addSeparator();
    menuItems_.findInProject->setText(QStringLiteral("Найти в &проекте"));
    menuItems_.goToDeclaration->setText(QStringLiteral("Перейти к &объявлению"));
    edit->addAction(menuItems_.findInProject);
    edit->addAction(menuItems_.goToDeclaration);
    menuItems_.back = add(edit, "На&зад");
    menuItems_.back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    menuItems_.forward = add(edit, "Вп&еред");
    menuItems_.forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    auto travel = [this](bool back) {
        Guard(Dialogs(), [&] {
            const auto here = FrontPlace(*editors_);
            if (!here) return;
            // A place whose module is gone is passed over.
            for (;;) {
                auto to = back ? JumpHistory().Back(*here) : JumpHistory().Forward(*here);
                if (!to) {
                    statusBar()->showMessage(
                        back ? QStringLiteral("Назад идти некуда") : QStringLiteral("Вперед идти некуда"), 5000);
                    return;
                }
                if (GoToPlace(workspace_, *editors_, *to)) return;
            }
        });
    };
    connect(menuItems_.back, &QAction::triggered, this, [travel] { travel(true); });
    connect(menuItems_.forward, &QAction::triggered, this, [travel] { travel(false); });
    declarationJump_->notFound = [this](const QString& why) { statusBar()->showMessage(why, 5000); };
    menuItems_.findNext = add(edit, "Найти &далее");
    menuItems_.findNext->setShortcut(QKeySequence(Qt::Key_F3));
    menuItems_.findPrevious = add(edit, "Найти п&редыдущее");
    menuItems_.findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    menuItems_.checkSpelling = add(edit, "Проверить орфо&графию в проекте");
    menuItems_.checkSpelling->setShortcut(QKeySequence(Qt::Key_F7));
    Wire(menuItems_.checkSpelling, &TMainWindow::CheckProjectSpelling);
    menuItems_.goToLine = add(edit, "Перейти к &строке...");
    menuItems_.goToLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(menuItems_.findNext, &QAction::triggered, this,
            [this] { Guard(Dialogs(), [&] { findReplace_->FindAgain(false); }); });
    connect(menuItems_.findPrevious, &QAction::triggered, this,
            [this] { Guard(Dialogs(), [&] { findReplace_->FindAgain(true); }); });
    Wire(menuItems_.goToLine, &TMainWindow::GoToLine);
    menuItems_.nextPane = new QAction(this);
    menuItems_.nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    menuItems_.menuBar = new QAction(this);
    menuItems_.menuBar->setShortcut(QKeySequence(Qt::Key_F10));
    addActions({menuItems_.nextPane, menuItems_.menuBar});
    connect(menuItems_.nextPane, &QAction::triggered, this, [this] { NextPane(); });
    connect(menuItems_.menuBar, &QAction::triggered, this, [this] {
        mainMenu_->setFocus(Qt::ShortcutFocusReason);
        mainMenu_->setActiveAction(mainMenu_->actions().value(0));
    });
    findReplace_->status = [this](const QString& text) { statusBar()->showMessage(text, 5000); };

    QMenu* view = mainMenu_->addMenu(QStringLiteral("&Вид"));
    menuItems_.view = view->menuAction();
    menuItems_.outline = outlinePanel_->toggleViewAction();
    menuItems_.outline->setText(QStringLiteral("&Структура"));
    menuItems_.projectSearch = projectSearch_->toggleViewAction();
    menuItems_.projectSearch->setText(QStringLiteral("&Поиск в проекте"));
    menuItems_.roomMap->setText(QStringLiteral("&Карта комнат"));
    view->addActions({menuItems_.outline, menuItems_.roomMap, menuItems_.projectSearch});
    view->addSeparator();
    menuItems_.tabs = add(view, "&Вкладки");
    menuItems_.tabs->setCheckable(true);
    connect(menuItems_.tabs, &QAction::toggled, this, [this](bool on) { SetTabs(on); });
    menuItems_.linesFromOne = add(view, "&Нумерация строк с 1");
    menuItems_.linesFromOne->setCheckable(true);
    connect(menuItems_.linesFromOne, &QAction::toggled, this, [this](bool on) { SetLinesFromOne(on); });
    menuItems_.spelling = add(view, "Проверка орфо&графии");
    menuItems_.spelling->setCheckable(true);
    if (!proofreader_->Available()) {
        // Off, and says why: what to install.
        menuItems_.spelling->setEnabled(false);
        menuItems_.spelling->setText(QStringLiteral("Проверка орфо&графии (") + proofreader_->Problem() +
                                     QStringLiteral(")"));
        menuItems_.spelling->setStatusTip(proofreader_->Problem());
    }
    connect(menuItems_.spelling, &QAction::toggled, this, [this](bool on) { SetSpelling(on); });
    view->addSeparator();
    menuItems_.zoomIn = add(view, "К&рупнее");
    menuItems_.zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    menuItems_.zoomOut = add(view, "&Мельче");
    menuItems_.zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    menuItems_.zoomReset = add(view, "&Обычный размер");
    menuItems_.zoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(menuItems_.zoomIn, &QAction::triggered, this, [this] { Zoom(1); });
    connect(menuItems_.zoomOut, &QAction::triggered, this, [this] { Zoom(-1); });
    connect(menuItems_.zoomReset, &QAction::triggered, this, [this] { Zoom(0); });

    QMenu* windows = mainMenu_->addMenu(QStringLiteral("&Окна"));
    menuItems_.windows = windows->menuAction();
    menuItems_.cascade = new QAction(QStringLiteral("&Каскадом"), this);
    menuItems_.tile = new QAction(QStringLiteral("&Мозаикой"), this);
    menuItems_.nextWindow = new QAction(QStringLiteral("&Следующее окно"), this);
    menuItems_.nextWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    menuItems_.previousWindow = new QAction(QStringLiteral("&Предыдущее окно"), this);
    // Shown as Ctrl+Shift+Tab; X delivers it as Backtab.
    menuItems_.previousWindow->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    addActions({menuItems_.nextWindow, menuItems_.previousWindow});
    connect(menuItems_.cascade, &QAction::triggered, editorArea_, &QMdiArea::cascadeSubWindows);
    connect(menuItems_.tile, &QAction::triggered, editorArea_, &QMdiArea::tileSubWindows);
    connect(menuItems_.nextWindow, &QAction::triggered, editorArea_, &QMdiArea::activateNextSubWindow);
    connect(menuItems_.previousWindow, &QAction::triggered, editorArea_, &QMdiArea::activatePreviousSubWindow);
    // The open windows are listed as they are when the menu opens.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        windows->clear();
        windows->addActions({menuItems_.cascade, menuItems_.tile, menuItems_.nextWindow, menuItems_.previousWindow});
        const auto open = editors_->Windows();
        if (!open.empty()) windows->addSeparator();
        QMdiSubWindow* front = editorArea_->currentSubWindow();
        int n = 0;
        for (TEditorWindow* w : open) {
            const TProject* p = workspace_.Find(w->Tag());
            QString text = ToQt(w->Caption()) + (p ? QStringLiteral(" — ") + ToQt(p->title) : QString());
            // An "&" of a name is a letter, not the item's mnemonic.
            text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            // The first nine are reached by their digit.
            if (++n <= 9) text = QStringLiteral("&%1 ").arg(n) + text;
            QAction* item = windows->addAction(text);
            item->setCheckable(true);
            item->setChecked(w == front);
            connect(item, &QAction::triggered, this, [this, w = QPointer<TEditorWindow>(w)] {
                if (w) editorArea_->setActiveSubWindow(w);
            });
        }
    });

    QMenu* help = mainMenu_->addMenu(QStringLiteral("&Справка"));
    menuItems_.keys = add(help, "&Клавиши");
    menuItems_.about = add(help, "&О программе");
    Wire(menuItems_.keys, &TMainWindow::ShowKeys);
    Wire(menuItems_.about, &TMainWindow::ShowAbout);

    // From the event loop: the signal also comes from a window's destructor,
    // when the window list still names a half-destroyed window.
    connect(editorArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        QTimer::singleShot(0, this, [this] { Guard(Dialogs(), [&] { FrontWindowChanged(); }); });
    });
}

QString TMainWindow::Caption() const {
    if (!editorArea_) return kCaption;  // still being built
    auto* w = qobject_cast<TEditorWindow*>(editorArea_->currentSubWindow());
    if (!w || !editorArea_->subWindowList().contains(w)) return kCaption;
    const TProject* p = workspace_.Find(w->Tag());
    QString caption = ToQt(w->Caption());
    if (p) caption += QStringLiteral(" — ") + ToQt(p->title);
    return caption + QStringLiteral(" — ") + kCaption;
}

void TMainWindow::UpdateWindowTitles() {
    if (!editors_) return;  // still being built
    // Each window's title (and tab) names its project too: two projects'
    // "новый.pua" must be told apart.
    for (TEditorWindow* w : editors_->Windows()) {
        const TProject* p = workspace_.Find(w->Tag());
        const QString title = ToQt(w->Caption()) + (p ? QStringLiteral(" — ") + ToQt(p->title) : QString());
        if (w->windowTitle() != title) w->setWindowTitle(title);
    }
    // The tabs show the titles as labels, where an "&" would become an
    // underlined letter.
    if (editorArea_->viewMode() == QMdiArea::TabbedView)
        if (auto* tabs = editorArea_->findChild<QTabBar*>())
            for (int i = 0; i < tabs->count(); ++i) {
                QString text = tabs->tabText(i);
                if (text.contains(QLatin1Char('&')) && !text.contains(QStringLiteral("&&")))
                    tabs->setTabText(i, text.replace(QLatin1Char('&'), QStringLiteral("&&")));
            }
    UpdateCaption();
}

void TMainWindow::UpdateCaption() {
    const QString caption = Caption();
    if (windowTitle() != caption) setWindowTitle(caption);
}

void TMainWindow::FrontWindowChanged() {
    UpdateWindowTitles();
    // Another window, or one closed: its project, or the text its module
    // went back to, is what the panels show now.
    outlinePanel_->RefreshSoon();
    auto* w = qobject_cast<TEditorWindow*>(editorArea_->currentSubWindow());
    if (!w) return;
    if (zoom_ != int(w->editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM))) w->editor->zoomTo(zoom_);
    // The tree shows where the user is, without taking the keyboard.
    if (const TProjectItem* module = w->Module())
        if (QTreeWidgetItem* node = tree_.FileNode(module); node && projectTree_->currentItem() != node) {
            // Never by expanding a branch: what is expanded is the user's.
            bool shown = true;
            for (QTreeWidgetItem* a = node->parent(); a; a = a->parent()) shown = shown && a->isExpanded();
            {
                const QSignalBlocker quiet(projectTree_->selectionModel());
                projectTree_->clearSelection();
                projectTree_->setCurrentItem(node);
                node->setSelected(true);
            }
            projectTree_->viewport()->update();
            if (shown) projectTree_->scrollToItem(node);
        }
}

void TMainWindow::SetTabs(bool tabs) {
    if (menuItems_.tabs->isChecked() != tabs) menuItems_.tabs->setChecked(tabs);
    editorArea_->setViewMode(tabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (!tabs) return;
    editorArea_->setTabsClosable(true);
    editorArea_->setTabsMovable(true);
    editorArea_->setDocumentMode(true);
    UpdateWindowTitles();
}

void TMainWindow::SetLinesFromOne(bool fromOne) {
    if (menuItems_.linesFromOne->isChecked() != fromOne) menuItems_.linesFromOne->setChecked(fromOne);
    if (FirstLineNumber() == (fromOne ? 1 : 0)) return;
    SetFirstLineNumber(fromOne ? 1 : 0);
    // Every number on screen at once: the gutters, the status bar, the
    // warnings and the results.
    for (TEditorWindow* w : editors_->Windows()) w->editor->RefreshGutter();
    editorStatus_->Update();
    outlinePanel_->RefreshSoon();
    projectSearch_->Renumber();
}

void TMainWindow::SetSpelling(bool on) {
    spellingWanted_ = on;
    proofreader_->SetEnabled(on);
    if (menuItems_.spelling->isChecked() != proofreader_->Enabled())
        menuItems_.spelling->setChecked(proofreader_->Enabled());
}

void TMainWindow::CheckProjectSpelling() {
    projectSearch_->summaryLabel->setText(QStringLiteral("Проверка орфографии…"));
    projectSearch_->show();
    proofreader_->CheckProject(workspace_, *editors_, workspace_.CurrentNumber());
}

void TMainWindow::Zoom(int step) {
    zoom_ = step == 0 ? 0 : std::clamp(zoom_ + step, -10, 20);
    for (TEditorWindow* w : editors_->Windows()) w->editor->zoomTo(zoom_);
}

void TMainWindow::ShowKeys() {
    static const char* const keys[][2] = {
        {"Ctrl+N / Ctrl+O / Ctrl+S", "новый проект / открыть / сохранить"},
        {"Ctrl+Shift+S", "сохранить как"},
        {"Ctrl+Q", "выход"},
        {"Ctrl+F / Ctrl+H", "поиск / замена"},
        {"Ctrl+Shift+F", "найти в проекте"},
        {"F12, Ctrl+щелчок", "перейти к объявлению"},
        {"Ctrl+Shift+M", "карта комнат"},
        {"F7", "проверить орфографию в проекте"},
        {"Ctrl+Space", "список завершения"},
        {"Ctrl+Tab / Ctrl+Shift+Tab", "следующее / предыдущее окно"},
        {"Ctrl++ / Ctrl+- / Ctrl+0", "крупнее / мельче / обычный размер"},
        {"Ctrl+Shift+L", "выделение строками"},
        {"Ctrl+Shift+0…9, Ctrl+0…9", "поставить закладку, перейти к закладке"},
        {"Двойной щелчок в дереве", "открыть модуль"},
        {"Delete в дереве", "удалить модуль или файл из проекта"},
        {"Alt, F10", "строка меню"},
    };
    QString text = QStringLiteral("<table cellspacing=\"4\">");
    for (const auto& row : keys)
        text += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(QString::fromUtf8(row[0]).toHtmlEscaped(), QString::fromUtf8(row[1]).toHtmlEscaped());
    text += QStringLiteral("</table>");
    ShowRichTextBox(this, QStringLiteral("Клавиши"), text);
}

void TMainWindow::ShowAbout() {
    ShowRichTextBox(this, QStringLiteral("О программе"),
                    QStringLiteral("<p><b>KESTRUNIDE %1</b><br>Среда разработки проектов KESTRUN.</p>"
                                   "<p>Программа распространяется на условиях GNU GPL версии 3.</p>"
                                   "<p>Использует библиотеки:<br>Qt %2 (LGPL 3)<br>QScintilla %3 (GPL 3)<br>"
                                   "Hunspell (LGPL 2.1, MPL 1.1) со словарями hunspell-ru и hunspell-en-us<br>"
                                   "и программу Graphviz dot для карты комнат (EPL 1.0).</p>")
                        .arg(QStringLiteral(KESTRUN_VERSION), QString::fromLatin1(qVersion()),
                             QStringLiteral(QSCINTILLA_VERSION_STR)));
}

void TMainWindow::GoToLine() {
    auto* w = qobject_cast<TEditorWindow*>(editorArea_->currentSubWindow());
    if (!w) return;
    const int first = FirstLineNumber(), last = w->editor->lines() - 1 + first;
    std::string value;
    const std::string prompt = Cp("Номер строки ("_cp) + std::to_string(first) + "-" + std::to_string(last) + "):";
    if (!Dialogs().InputQuery(Cp("Перейти к строке"_cp), prompt, value)) return;
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < first || number > last) {
        Dialogs().ShowError(Cp("Нет строки с номером \""_cp) + value + "\".");
        return;
    }
    if (auto here = FrontPlace(*editors_)) JumpHistory().Leaving(std::move(*here));
    w->editor->SetCaretXY(number - first, 0);
    w->editor->ensureLineVisible(number - first);
    w->editor->setFocus();
}

void TMainWindow::NextPane() {
    std::vector<QWidget*> panes{projectTree_};
    if (auto* w = qobject_cast<TEditorWindow*>(editorArea_->currentSubWindow())) panes.push_back(w->editor);
    for (QDockWidget* dock : {static_cast<QDockWidget*>(outlinePanel_), static_cast<QDockWidget*>(projectSearch_),
                              static_cast<QDockWidget*>(roomMap_)})
        if (dock->isVisible()) panes.push_back(dock);
    std::size_t at = panes.size() - 1;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == panes[i] || panes[i]->isAncestorOf(focus))) at = i;
    }
    QWidget* next = panes[(at + 1) % panes.size()];
    // A panel takes the keyboard in its first field.
    if (auto* dock = qobject_cast<QDockWidget*>(next); dock && dock->widget()) {
        for (QWidget* field : dock->widget()->findChildren<QWidget*>())
            if (field->isVisible() && field->isEnabled() && (field->focusPolicy() & Qt::TabFocus)) {
                field->setFocus(Qt::TabFocusReason);
                break;
            }
    } else {
        next->setFocus(Qt::TabFocusReason);
    }
}

void TMainWindow::Initialize() {
    vocabulary_.LoadFixedVocabulary();
    baseItems_ = vocabulary_.Items();
    baseInserts_ = vocabulary_.Inserts();
    baseKeywords_ = highlighter_.KeywordList();
    restorePending_ = true;
}

void TMainWindow::CheckFilesOnDisk() { ReloadChangedFiles(host_); }

void TMainWindow::WindowActivated() {
    // Another program may have written a module while this one was away.
    if (!restoring_) CheckFilesOnDisk();
    if (!restorePending_ || restoring_) return;
    // Error boxes of the restore activate this window again; that activation
    // must not start a second restore on top of the first.
    restoring_ = true;
    try {
        ReadStateFile(stateFile_);
        restorePending_ = false;
    } catch (...) {
        // A state file that fails at every activation shows its message once.
        std::string message = ErrorMessage(std::current_exception());
        if (message != lastRestoreError_) {
            lastRestoreError_ = message;
            Dialogs().ShowError(message);
        }
    }
    // After the restore, whether it worked or not; only the first time.
    Guard(Dialogs(), [&] { journal_->OfferRecovery(); });
    restoring_ = false;
    if (!restorePending_ && !pendingFiles_.empty()) OpenFiles(std::exchange(pendingFiles_, {}));
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Without a window manager no activation may ever be reported; the first
    // show stands in for it (WindowActivated runs its restore only once).
    if (restorePending_) QTimer::singleShot(0, this, [this] { Guard(Dialogs(), [&] { WindowActivated(); }); });
}

void TMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A maximised QMdiSubWindow writes "KESTRUNIDE - [name]" into our
    // caption; the caption names the front module and its project.
    if (event->type() == QEvent::WindowTitleChange) UpdateCaption();
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Guard(Dialogs(), [&] { WindowActivated(); });
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // The window manager's close request is no user input, so it can arrive
    // while a scan lets messages run: the close waits for the scan to end.
    if (vocabulary_.Scanning()) {
        event->ignore();
        vocabulary_.AfterScan([this] { close(); });
        return;
    }
    bool canClose = false;
    if (Guard(Dialogs(), [&] { ConfirmClose(canClose); }) && canClose) {
        // The modeless properties dialog ends with the program.
        if (propertiesDialog_) propertiesDialog_->hide();
        journal_->EndCleanly();
        event->accept();
    } else
        event->ignore();
}

void TMainWindow::ConfirmClose(bool& canClose) {
    canClose = false;  // stays so when a save fails
    canClose = ConfirmExit(host_);
}

void TMainWindow::UpdateMenuItems() {
    const bool any = !workspace_.Projects().empty();
    for (QAction* item : {menuItems_.module, menuItems_.content, menuItems_.saveProject, menuItems_.saveProjectAs,
                          menuItems_.properties})
        item->setEnabled(any);
}

QTreeWidgetItem* TMainWindow::SelectedNode() const {
    const auto selected = projectTree_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TMainWindow::PrepareTreeMenu() {
    const TNode s = NodeOf(SelectedNode());
    auto show = [this](bool addContent, bool createModule, bool addModule, bool closeProject) {
        menuItems_.treeAddContent->setVisible(addContent);
        menuItems_.treeCreateModule->setVisible(createModule);
        menuItems_.treeAddModule->setVisible(addModule);
        menuItems_.treeCloseProject->setVisible(closeProject);
    };
    if (s.kind == TNode::None) {
        show(false, false, false, false);
        return;
    }
    if (s.kind != TNode::Root && s.project == workspace_.CurrentNumber()) {
        if (s.group == TGroup::Modules) return show(false, true, true, false);
        if (s.group == TGroup::Content) return show(true, false, false, false);
        return show(false, false, false, false);
    }
    if (s.kind == TNode::Root) show(false, false, false, true);
    // Group and file nodes of another project keep what the last pop-up showed.
}

void TMainWindow::ShowTreePopup(const QPoint& pos) {
    if (QTreeWidgetItem* hit = projectTree_->itemAt(pos)) projectTree_->setCurrentItem(hit);
    PrepareTreeMenu();
    bool anyVisible = false;
    for (QAction* a : treeMenu_->actions()) anyVisible = anyVisible || a->isVisible();
    if (anyVisible) treeMenu_->popup(projectTree_->viewport()->mapToGlobal(pos));
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a module opens it, as a double click does (while a label is
    // being edited, Enter goes to the edit field and ends the edit).
    if (watched == projectTree_ && event->type() == QEvent::KeyPress && !vocabulary_.Scanning()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            Guard(Dialogs(), [&] { TreeDoubleClicked(); });
            return true;
        }
    }
    if (watched == projectTree_ && event->type() == QEvent::KeyRelease && !vocabulary_.Scanning()) {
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
    propertiesDialog_ = dialog;
    propertiesDialog_->onOk = [this](const std::string& title, const std::string& author) {
        Guard(Dialogs(), [&] { ApplyProperties(host_, title, author); });
    };
}

void TMainWindow::NewProject() {
    if (auto folder = Dialogs().BrowseFolder()) ::NewProject(host_, *folder);
}

void TMainWindow::ShowProperties() {
    const TProject* p = workspace_.Current();
    if (!p || !propertiesDialog_) return;
    propertiesDialog_->ShowProject(p->title, p->author, p->created);
}

void TMainWindow::CloseProject() {
    // The pop-up offers "Закрыть" on a project's root: that project goes,
    // whichever is current.
    std::int32_t number = workspace_.CurrentNumber();
    if (const TNode s = NodeOf(SelectedNode()); s.kind == TNode::Root) number = s.project;
    const auto id = journal_->ProjectId(number);
    ::CloseProject(host_, number);
    if (!workspace_.Exists(number)) journal_->ForgetProject(id);
}
void TMainWindow::CreateModule() { ::CreateModule(host_); }
void TMainWindow::AddModule() { ::AddModule(host_); }
void TMainWindow::AddContent() { ::AddContent(host_); }
void TMainWindow::TreeDoubleClicked() { OpenNode(host_, NodeOf(SelectedNode())); }

void TMainWindow::TreeLabelEdited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label) {
    RenameNode(host_, NodeOf(node), oldLabel, label);
    UpdateCaption();
}

void TMainWindow::TreeKeyReleased(int key) {
    if (key == Qt::Key_Delete) RemoveNode(host_, NodeOf(SelectedNode()));
}

void TMainWindow::OpenProject() {
    // Project files, in the folder of the project the user works in.
    openDialog_.filterIndex = 0;
    if (const TProject* p = workspace_.Current()) openDialog_.initialDir = p->dir;
    if (!Dialogs().Execute(openDialog_)) return;
    OpenProjectFile(openDialog_.fileName);
}

void TMainWindow::OpenProjectFile(const std::string& path) { ::OpenProjectFile(host_, path); }

void TMainWindow::OpenFiles(const std::vector<std::string>& paths) {
    // Given at start: after the workspace is back, so that a project of the
    // workspace is not opened twice.
    if (restorePending_ || restoring_) {
        pendingFiles_.insert(pendingFiles_.end(), paths.begin(), paths.end());
        return;
    }
    ::OpenFiles(host_, paths);
}

void TMainWindow::OpenFile(const std::string& path) { ::OpenFile(host_, path); }

void TMainWindow::SaveCurrentProject() {
    if (const TProject* p = workspace_.Current()) SaveProject(p->number, p->filename);
}

void TMainWindow::SaveProjectAs() {
    if (const TProject* p = workspace_.Current()) SaveProject(p->number, std::string());
}

void TMainWindow::ShowFind() { findReplace_->ShowFind(); }
void TMainWindow::ShowReplace() { findReplace_->ShowReplace(); }
void TMainWindow::GoToDeclaration() { declarationJump_->GoToDeclaration(); }

void TMainWindow::FindInProject() {
    // The selection of the front editor, when it is a part of one line, is
    // what the user wants to find.
    QString text;
    if (auto* w = qobject_cast<TEditorWindow*>(editorArea_->currentSubWindow()))
        if (w->editor->hasSelectedText() && !w->editor->selectedText().contains(QLatin1Char('\n')))
            text = w->editor->selectedText();
    projectSearch_->Prompt(text);
}

void TMainWindow::WriteStateFile(const std::string& path) { ::WriteStateFile(stateHost_, path); }
void TMainWindow::ReadStateFile(const std::string& path) { ::ReadStateFile(stateHost_, path); }
bool TMainWindow::ConfirmEditorChanges() { return editors_->ConfirmEditorChanges(); }
void TMainWindow::CloseAllEditors() { editors_->CloseAllEditors(); }
void TMainWindow::RefreshVocabulary(TEditorWindow* window) {
    vocabulary_.RefreshVocabulary(window, baseItems_, baseInserts_, baseKeywords_);
    outlinePanel_->RefreshAfterTyping();
}
bool TMainWindow::SaveProject(std::int32_t number, const std::string& filename) {
    const auto before = journal_->ProjectId(number);
    if (!::SaveProject(host_, number, filename)) return false;
    journal_->ProjectSaved(before, number);
    return true;
}
