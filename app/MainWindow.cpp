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

#include "app/LayoutMnemonics.h"
#include "app/WindowPlacement.h"
#include "completion/CompletionActions.h"
#include "dialogs/PropertiesDialog.h"
#include "editor/EditorActions.h"
#include "find/FindActions.h"
#include "highlight/SynGeneralLexer.h"
#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/DialogsQt.h"
#include "platform/ErrorGuard.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FontQt.h"
#include "platform/LineNumbers.h"
#include "quest/QuestActions.h"
#include "quest/QuestNavigation.h"
#include "spelling/ProjectDictionary.h"
#include "spelling/SpellingActions.h"
#include "workspace/ProjectActions.h"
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
    // With nothing open, the empty frame says how to begin.
    startHint_ = new QLabel(QStringLiteral("Ctrl+N — новый проект\nCtrl+O — открыть проект или модуль\n"
                                           "Проект → Недавние проекты — открыть один из последних"),
                            editorArea_->viewport());
    startHint_->setAlignment(Qt::AlignCenter);
    editorArea_->viewport()->installEventFilter(this);
    splitter_->addWidget(projectTree_);
    splitter_->addWidget(editorArea_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(1, false);  // the tree may shrink to nothing, the editors not
    splitter_->setSizes({201, 870 - 201});
    setCentralWidget(splitter_);

    completion_ = std::make_unique<TSynCompletionProposal>(vocabulary_, Dialogs());
    proofreader_ = new TProofreader(highlighter_, DefaultDictionaryFolders(), this);
    proofreader_->failed = [this](const std::string& message) { Dialogs().ShowError(message); };
    proofreader_->busy = [this] { return vocabulary_.Scanning(); };
    proofreader_->UseWorkspace(&workspace_);
    proofreader_->UseUserDictionary(
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) /
        "dictionary.txt");
    TEditorContext context;
    context.completionTarget = [this](TEditorWindow* w) { completion_->SetEditor(w ? w->editor : nullptr); };
    context.workspace = &workspace_;
    context.dialogs = dialogs_;
    context.makeLexer = [this](QsciScintilla* editor) -> QsciLexer* {
        return new TSynGeneralLexer(highlighter_, editor);
    };
    context.setUpEditor = [this](TSynEdit* editor) {
        proofreader_->Attach(editor);
        editor->makeContextMenu = [this](TSynEdit* target) {
            editors_->menuEditor = target;
            auto* menu = new QMenu(target);
            FillMenu(menu, "editor");
            UpdateMenuItems();
            return menu;
        };
    };
    context.refreshVocabulary = [this](TEditorWindow* window) { RefreshVocabulary(window); };
    context.changed = [this](TEditorWindow* window) {
        if (journal_) journal_->TextChanged(window);
        // The panels follow the text once typing pauses (Replace All and
        // every other edit too), not only at Enter.
        if (outlinePanel_) outlinePanel_->RefreshAfterTyping();
    };
    // Its recovery copy moves to the module's new name.
    context.renamed = [this](TEditorWindow* window) {
        if (journal_) journal_->TextChanged(window);
    };
    context.answered = [this](TEditorWindow* window, bool kept) {
        if (journal_) journal_->Answered(window, kept);
    };
    editors_ = std::make_unique<TEditorWindows>(editorArea_, std::move(context));
    findReplace_ = std::make_unique<TFindReplace>(workspace_, *editors_, *dialogs_, this);
    BuildQuestPanels();
    AddActions();
    BuildMenus();
    new TLayoutMnemonics(menuBar(), this);
    SetSpelling(true);  // on where a dictionary is, until the state file says otherwise
    captionFollower_.window = this;
    workspace_.AddListener(&captionFollower_);

    host_.workspace = &workspace_;
    host_.dialogs = dialogs_;
    host_.openDialog = &openDialog_;
    host_.saveDialog = &saveDialog_;
    host_.editors = editors_.get();
    host_.showProject = [this](int number) { projectTree_->setCurrentItem(tree_.RootNode(number)); };
    host_.writeState = [this] { WriteStateFile(stateFile_); };
    host_.projectSaved = [this](int number, const std::string& fileBefore) {
        // Where the journal keeps a project's copies: its file and folder; a
        // save changes the file alone.
        const TProject* p = workspace_.Find(number);
        journal_->ProjectSaved(TJournalKeeper::TProjectId{fileBefore, p ? p->dir : std::string()}, number);
        CarryDictionary(fileBefore, number);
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
        m.panels = saveState().toBase64().toStdString();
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
        // The panels where the user left them; bytes that are no such state
        // leave them as they are.
        if (!m.panels.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(m.panels)));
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

void TMainWindow::BuildQuestPanels() {
    editorStatus_ = new TEditorStatus(statusBar(), editorArea_);
    outlinePanel_ = new TOutlinePanel(workspace_, *editors_, this);
    outlinePanel_->busy = [this] { return vocabulary_.Scanning(); };
    // The panels share the right side as tabs, so that the editor keeps a
    // readable width beside the tree; the user's layout is kept in the
    // state file.
    outlinePanel_->setObjectName(QStringLiteral("outline"));
    addDockWidget(Qt::RightDockWidgetArea, outlinePanel_);
    projectSearch_ = new TProjectSearch(workspace_, *editors_, this);
    projectSearch_->busy = [this] { return vocabulary_.Scanning(); };
    projectSearch_->setObjectName(QStringLiteral("projectSearch"));
    addDockWidget(Qt::BottomDockWidgetArea, projectSearch_);
    projectSearch_->hide();
    declarationJump_ = new TDeclarationJump(workspace_, *editors_, editorArea_, Dialogs(), this);
    roomMap_ = new TRoomMapPanel(workspace_, *editors_, this);
    roomMap_->setObjectName(QStringLiteral("roomMap"));
    addDockWidget(Qt::RightDockWidgetArea, roomMap_);
    tabifyDockWidget(outlinePanel_, roomMap_);
    roomMap_->hide();
    outlinePanel_->raise();
    resizeDocks({outlinePanel_}, {190}, Qt::Horizontal);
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
}

void TMainWindow::AddActions() {
    actions_.SetDialogs(dialogs_);
    actions_.hasProject = [this] { return !workspace_.Projects().empty(); };
    actions_.hasFrontWindow = [this] { return qobject_cast<TEditorWindow*>(editorArea_->currentSubWindow()); };
    actions_.busy = [this] { return vocabulary_.Scanning(); };
    actions_.afterCommand = [this] {
        editorStatus_->Update();  // a save or a close changes what the front editor's flag says
        UpdateCaption();          // and a rename or new properties what the caption says
        UpdateMenuItems();
    };
    actions_.showStatus = [this](const std::string& text) {
        statusBar()->showMessage(QString::fromStdString(text), 5000);
    };
    findReplace_->status = [this](const QString& text) { statusBar()->showMessage(text, 5000); };

    TProjectActions project;
    project.host = &host_;
    project.selection = [this] { return NodeOf(SelectedNode()); };
    project.openFile = [this](const std::string& path) { OpenFile(path); };
    project.saveProject = [this](std::int32_t number, const std::string& path) { return SaveProject(number, path); };
    project.closeProject = [this](std::int32_t number) { CloseProject(number); };
    project.showProperties = [this] { ShowProperties(); };
    AddProjectActions(actions_, std::move(project));
    AddEditorActions(actions_, *editors_, workspace_);
    AddFindActions(actions_, *findReplace_, *projectSearch_, *editors_);
    AddQuestActions(actions_, workspace_, *editors_, *declarationJump_, *outlinePanel_, *roomMap_, Dialogs());
    AddSpellingActions(actions_, *proofreader_,
                       {[this](bool on) { SetSpelling(on); }, [this] { CheckProjectSpelling(); }});
    AddCompletionKeys(actions_);
    AddWindowActions();
}

void TMainWindow::AddWindowActions() {
    // The close sequence with its questions, as the window's close button.
    actions_.Add({.id = "app.quit",
                  .text = "В&ыход",
                  .keys = {"Ctrl+Q"},
                  .place = "project",
                  .position = 110,
                  .needs = kNeedsNothing,
                  .help = "выход",
                  .run = [this] { close(); }});
    actions_.Add({.id = "view.tabs",
                  .text = "&Вкладки",
                  .place = "view",
                  .position = 110,
                  .needs = kNeedsNothing,
                  .checked = [this] { return editorArea_->viewMode() == QMdiArea::TabbedView; },
                  .set = [this](bool on) { SetTabs(on); }});
    actions_.Add({.id = "view.linesFromOne",
                  .text = "&Нумерация строк с 1",
                  .place = "view",
                  .position = 111,
                  .needs = kNeedsNothing,
                  .checked = [] { return FirstLineNumber() == 1; },
                  .set = [this](bool on) { SetLinesFromOne(on); }});
    actions_.AddMenu({"help", "&Справка", 50});
    actions_.Add(
        {.id = "help.keys", .text = "&Клавиши", .place = "help", .position = 10, .run = [this] { ShowKeys(); }});
    actions_.Add(
        {.id = "help.about", .text = "&О программе", .place = "help", .position = 11, .run = [this] { ShowAbout(); }});
    actions_.Add({.id = "app.nextPane",
                  .keys = {"F6"},
                  .needs = kNeedsNothing,
                  .help = "дерево, редактор и открытые панели по очереди",
                  .run = [this] { NextPane(); }});
    actions_.Add(
        {.id = "app.menuBar", .keys = {"F10"}, .needs = kNeedsNothing, .help = "строка меню (и Alt)", .run = [this] {
             mainMenu_->setFocus(Qt::ShortcutFocusReason);
             mainMenu_->setActiveAction(mainMenu_->actions().value(0));
         }});
    // The tree's own keys.
    actions_.AddKey({"Enter, двойной щелчок в дереве", "открыть модуль", "tree", {"Return", ""}});
    actions_.AddKey({"F2 в дереве", "переименовать", "tree", {"F2"}});
    actions_.AddKey({"Delete в дереве", "удалить модуль или файл из проекта", "tree", {""}});
}

QAction* TMainWindow::Action(std::string_view id) const {
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

QMenu* TMainWindow::Menu(std::string_view place) const {
    const auto it = menus_.find(place);
    return it == menus_.end() ? nullptr : it->second;
}

void TMainWindow::BuildMenus() {
    mainMenu_ = menuBar();
    auto* menuKeys = new TMenuKeysStyle(QApplication::style()->name());
    menuKeys->setParent(mainMenu_);
    mainMenu_->setStyle(menuKeys);

    for (const auto& a : actions_.Actions()) {
        QString text = QString::fromStdString(a->text);
        // The editor's own key for the same thing, shown but never taken.
        if (!a->editorKey.empty()) text += QLatin1Char('\t') + QString::fromStdString(a->editorKey);
        auto* item = new QAction(text, this);
        QList<QKeySequence> keys;
        for (const std::string& k : a->keys)
            keys.push_back(QKeySequence(QString::fromStdString(k), QKeySequence::PortableText));
        item->setShortcuts(keys);
        if (!a->tip.empty()) item->setStatusTip(QString::fromStdString(a->tip));
        item->setCheckable(bool(a->set));
        // Keys work wherever the keyboard is in the window, menu or not.
        if (!keys.isEmpty()) addAction(item);
        connect(item, &QAction::triggered, this, [this, item, id = a->id, check = bool(a->set)](bool on) {
            if (check)
                actions_.Set(id, on);
            else
                actions_.Run(id);
            UpdateMenuItems();  // a check item refused stays as it was
        });
        items_.emplace(a->id, item);
    }
    // The menus, each placed among its parent's items; the top ones in the
    // menu bar in their order.
    std::vector<const TMenuPlace*> places;
    for (const TMenuPlace& m : actions_.Menus()) places.push_back(&m);
    std::stable_sort(places.begin(), places.end(),
                     [](const TMenuPlace* x, const TMenuPlace* y) { return x->position < y->position; });
    for (const TMenuPlace* m : places) menus_.emplace(m->place, new QMenu(QString::fromStdString(m->text), this));
    treeMenu_ = Menu("tree");
    for (const TMenuPlace* m : places) {
        QMenu* menu = menus_[m->place];
        FillMenu(menu, m->place);
        if (m->place.find('/') == std::string::npos && !m->text.empty()) mainMenu_->addMenu(menu);
        // The menu reports a change whenever it is about to show its items;
        // one with a list makes the list anew.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, place = m->place] {
            Guard(Dialogs(), [&] {
                for (const TMenuList& list : actions_.Lists())
                    if (list.place == place) {
                        FillMenu(menu, place);
                        break;
                    }
                UpdateMenuItems();
            });
        });
    }

    // From the event loop: the signal also comes from a window's destructor,
    // when the window list still names a half-destroyed window.
    connect(editorArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        QTimer::singleShot(0, this, [this] { Guard(Dialogs(), [&] { FrontWindowChanged(); }); });
    });
    UpdateMenuItems();
}

void TMainWindow::FillMenu(QMenu* menu, const std::string& place) {
    // Items, submenus and lists, by position; a separator between hundreds.
    struct TEntry {
        int position;
        QAction* item;          // an item or a submenu's
        const TMenuList* list;  // or a list
    };
    std::vector<TEntry> entries;
    for (const auto& a : actions_.Actions())
        if (a->place == place && !a->text.empty()) entries.push_back({a->position, Action(a->id), nullptr});
    const std::string prefix = place + "/";
    for (const TMenuPlace& m : actions_.Menus())
        if (m.place.rfind(prefix, 0) == 0 && m.place.find('/', prefix.size()) == std::string::npos)
            entries.push_back({m.position, Menu(m.place)->menuAction(), nullptr});
    for (const TMenuList& list : actions_.Lists())
        if (list.place == place) entries.push_back({list.position, nullptr, &list});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& x, const TEntry& y) { return x.position < y.position; });
    menu->clear();
    int group = entries.empty() ? 0 : entries.front().position / 100;
    for (const TEntry& e : entries) {
        std::vector<TMenuListItem> items;
        if (e.list) items = e.list->items();
        if (e.list && items.empty()) continue;
        if (e.position / 100 != group && !menu->isEmpty()) menu->addSeparator();
        group = e.position / 100;
        if (e.item) {
            menu->addAction(e.item);
            continue;
        }
        for (TMenuListItem& i : items) {
            QAction* item = menu->addAction(QString::fromStdString(i.text));
            item->setCheckable(i.checkable);
            item->setChecked(i.checked);
            connect(item, &QAction::triggered, this, [this, run = std::move(i.run)] { Guard(Dialogs(), run); });
        }
    }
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

bool TMainWindow::StartHintShown() const { return !startHint_->isHidden(); }

void TMainWindow::FrontWindowChanged() {
    startHint_->setVisible(editorArea_->subWindowList().isEmpty());
    UpdateWindowTitles();
    // Another window, or one closed: its project, or the text its module
    // went back to, is what the panels show now.
    outlinePanel_->RefreshSoon();
    auto* w = qobject_cast<TEditorWindow*>(editorArea_->currentSubWindow());
    if (!w) return;
    editors_->ApplyZoom(w);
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
    editorArea_->setViewMode(tabs ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    UpdateMenuItems();
    if (!tabs) return;
    editorArea_->setTabsClosable(true);
    editorArea_->setTabsMovable(true);
    editorArea_->setDocumentMode(true);
    UpdateWindowTitles();
}

void TMainWindow::SetLinesFromOne(bool fromOne) {
    UpdateMenuItems();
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
    UpdateMenuItems();
}

void TMainWindow::CheckProjectSpelling() {
    projectSearch_->summaryLabel->setText(QStringLiteral("Проверка орфографии…"));
    projectSearch_->show();
    proofreader_->CheckProject(workspace_, *editors_, workspace_.CurrentNumber());
}

namespace {

// Keys as the menus show them ("Alt+Влево" with Qt's Russian texts); what is
// no single key ("Ctrl+0…9", "F2 в дереве") stays as written. X's Backtab is
// Shift+Tab to the user.
QString KeysShown(const std::string& keys) {
    QStringList shown;
    for (const QString& key : QString::fromStdString(keys).split(QStringLiteral(", "))) {
        const QKeySequence sequence(QString(key).replace(QStringLiteral("Backtab"), QStringLiteral("Tab")),
                                    QKeySequence::PortableText);
        QString text = key;
        if (sequence.count() == 1 && sequence.toString(QKeySequence::PortableText) ==
                                         QString(key).replace(QStringLiteral("Backtab"), QStringLiteral("Tab")))
            text = sequence.toString(QKeySequence::NativeText);
        if (!shown.contains(text)) shown.push_back(text);
    }
    return shown.join(QStringLiteral(", "));
}

}  // namespace

void TMainWindow::ShowKeys() {
    // Every key the program answers to: the commands', the widgets' own and
    // the editor's key table.
    QString text = QStringLiteral("<table cellspacing=\"4\">");
    for (const TKeyRow& row : KeyRows(actions_, TSynEdit::KeyTable()))
        text += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(KeysShown(row.keys).toHtmlEscaped(), QString::fromStdString(row.help).toHtmlEscaped());
    text += QStringLiteral("</table>");
    ShowLongRichText(this, QStringLiteral("Клавиши"), text);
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
    for (const auto& a : actions_.Actions()) {
        QAction* item = Action(a->id);
        if (!item) continue;
        item->setEnabled(actions_.Enabled(*a));
        if (a->checked && item->isChecked() != a->checked()) item->setChecked(a->checked());
    }
    for (const TMenuPlace& m : actions_.Menus())
        if (QMenu* menu = Menu(m.place)) menu->menuAction()->setEnabled(actions_.Ready(m.needs));
}

QTreeWidgetItem* TMainWindow::SelectedNode() const {
    const auto selected = projectTree_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TMainWindow::PrepareTreeMenu() {
    for (const auto& a : actions_.Actions())
        if (a->place == "tree" && a->shown)
            if (const std::optional<bool> shown = a->shown()) Action(a->id)->setVisible(*shown);
}

void TMainWindow::ShowTreePopup(const QPoint& pos) {
    if (QTreeWidgetItem* hit = projectTree_->itemAt(pos)) projectTree_->setCurrentItem(hit);
    PrepareTreeMenu();
    bool anyVisible = false;
    for (QAction* a : treeMenu_->actions()) anyVisible = anyVisible || a->isVisible();
    if (anyVisible) treeMenu_->popup(projectTree_->viewport()->mapToGlobal(pos));
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editorArea_->viewport() && event->type() == QEvent::Resize)
        startHint_->setGeometry(editorArea_->viewport()->rect());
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

void TMainWindow::ShowProperties() {
    const TProject* p = workspace_.Current();
    if (!p || !propertiesDialog_) return;
    propertiesDialog_->ShowProject(p->title, p->author, p->created);
}

void TMainWindow::CloseProject(std::int32_t number) {
    const auto id = journal_->ProjectId(number);
    ::CloseProject(host_, number);
    if (!workspace_.Exists(number)) journal_->ForgetProject(id);
}
void TMainWindow::TreeDoubleClicked() { OpenNode(host_, NodeOf(SelectedNode())); }

void TMainWindow::TreeLabelEdited(QTreeWidgetItem* node, const std::string& oldLabel, std::string& label) {
    RenameNode(host_, NodeOf(node), oldLabel, label);
    UpdateCaption();
}

void TMainWindow::TreeKeyReleased(int key) {
    if (key == Qt::Key_Delete) RemoveNode(host_, NodeOf(SelectedNode()));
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
    if (before) CarryDictionary(before->first, number);
    return true;
}

void TMainWindow::CarryDictionary(const std::string& fileBefore, std::int32_t number) {
    // The project's own words follow it to its new name, as its file does.
    const TProject* p = workspace_.Find(number);
    if (!p || fileBefore.empty() || p->filename.empty() || p->filename == fileBefore) return;
    Guard(Dialogs(), [&] { CarryProjectDictionary(fileBefore, p->filename); });
}
