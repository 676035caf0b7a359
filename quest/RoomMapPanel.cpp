/*
 * Turns a quest index into a room graph and pipes the graph's DOT text to a Graphviz child
 * process. It reads back the "plain" layout and draws it as boxes and spline arrows in a graphics
 * scene. ShowIndex stores the index and marks it dirty; Fill, run at once or when the dock is next
 * shown, builds the graph and the warning list and calls Lay. Lay stops any earlier process and
 * starts a new one with dot or the simpler engine. Only the process held in process_ counts: its
 * handlers ignore signals from any other, and a single-shot deadline first falls back from dot to
 * the simpler engine, then gives up. Clicks on a box and activated warnings open the module at the
 * room's or the warning's line.
 */
#include "quest/RoomMapPanel.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <map>

#include "platform/CodePageQt.h"
#include "quest/QuestNavigation.h"

namespace {
// Set on each room or location box so eventFilter can tell which node a click hit; captions carry
// no such data and are traced to their parent box.
constexpr int kNodeKey = 0;  // item data: the graph node a box stands for
}  // namespace

// m11 is the current scale. It is checked before scaling, so one step can pass a bound: at 7.9,
// zooming in by 1.25 gives 9.875, and only the next step in is refused.
void TRoomMapView::Zoom(double factor) {
    const double now = transform().m11();
    if ((factor > 1 && now > 8) || (factor < 1 && now < 0.05)) return;
    scale(factor, factor);
}

void TRoomMapView::wheelEvent(QWheelEvent* event) {
    // Without Ctrl the wheel scrolls as usual. With Ctrl, 0.8 is the inverse of 1.25, so one notch
    // in and one out return to the same scale.
    if (!(event->modifiers() & Qt::ControlModifier)) return QGraphicsView::wheelEvent(event);
    Zoom(event->angleDelta().y() > 0 ? 1.25 : 0.8);
    zoomed_ = true;
    event->accept();
}

// Once the user has zoomed, later maps keep the user's scale. When fitting would enlarge a small
// map past 1:1, the identity transform is restored instead.
void TRoomMapView::FitMap() {
    if (zoomed_ || !scene()) return;
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    if (transform().m11() > 1) resetTransform();
}

// Lays out the note above a vertical splitter, with the map over the warning list at 4:1.
TRoomMapPanel::TRoomMapPanel(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent)
    : QDockWidget(QStringLiteral("Карта комнат"), parent),
      view(new TRoomMapView()),
      layoutNote(new QLabel()),
      warningList(new QListWidget()),
      workspace_(workspace),
      windows_(windows),
      ticker_(new QTimer(this)),
      deadline_(new QTimer(this)) {
    setObjectName(QStringLiteral("roomMapPanel"));
    auto* split = new QSplitter(Qt::Vertical);
    // The scene is a child of the view and is reused for every map; Draw and ShowMessage only
    // clear it.
    view->setScene(new QGraphicsScene(view));
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setRenderHint(QPainter::Antialiasing);
    // The panel watches the scene's mouse events, so clicks on boxes reach eventFilter without
    // subclassing the scene.
    view->scene()->installEventFilter(this);
    split->addWidget(view);
    split->addWidget(warningList);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    split->setSizes({400, 100});
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    layoutNote->setWordWrap(true);
    layoutNote->hide();
    column->addWidget(layoutNote);
    column->addWidget(split, 1);
    setWidget(body);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &TRoomMapPanel::ShowTime);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &TRoomMapPanel::TimeIsUp);
    // Each item carries its position in index_.warnings. ShowIndex can replace index_ while the
    // list still shows older items, so the number is checked against the current warnings before
    // use.
    connect(warningList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int w = item->data(Qt::UserRole).toInt();
        if (w < 0 || std::size_t(w) >= index_.warnings.size()) return;
        const TQuestWarning warning = index_.warnings[std::size_t(w)];
        OpenModuleAt(workspace_, windows_, number_, index_.modules[std::size_t(warning.module)], warning.line);
    });
    // A map deferred while the dock was hidden is built the moment it becomes visible.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && dirty_) Fill();
    });
}

// Disconnecting first keeps the finished and error handlers from running on a panel being
// destroyed; the kill is then waited for up to one second.
TRoomMapPanel::~TRoomMapPanel() {
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

// True from Start until Stop clears process_.
bool TRoomMapPanel::Laying() const { return process_ != nullptr; }

void TRoomMapPanel::ShowIndex(const TQuestIndex& index, int number) {
    index_ = index;
    number_ = number;
    dirty_ = true;
    // A hidden map is drawn when it is shown: its graph and warning list are
    // made then, not on every Enter.
    if (isVisible()) Fill();
}

// Each warning is listed in red and keeps its index so an activated item can open its module and
// line.
void TRoomMapPanel::Fill() {
    graph_ = MakeRoomGraph(index_);
    warningList->clear();
    for (std::size_t w = 0; w < index_.warnings.size(); ++w) {
        auto* item = new QListWidgetItem(ToQt(index_.WarningLine(index_.warnings[w])), warningList);
        item->setForeground(Qt::red);
        item->setData(Qt::UserRole, int(w));
    }
    Lay();
}

void TRoomMapPanel::ShowMessage(const QString& text) {
    view->scene()->clear();
    view->scene()->addSimpleText(text);
}

// process_ is cleared before anything else, so any signal the old process still sends fails the
// `process != process_` test in Start's handlers.
void TRoomMapPanel::Stop() {
    ticker_->stop();
    deadline_->stop();
    if (!process_) return;
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    // Deleted once it has ended: a process deleted while it runs is waited for.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

// An empty graph shows a message and starts no process.
void TRoomMapPanel::Lay() {
    dirty_ = false;
    Stop();  // an older layout is of no use any more
    layoutNote->hide();
    if (graph_.nodes.empty()) {
        ShowMessage(QStringLiteral("Нет комнат"));
        return;
    }
    // Past kDotLargestMap arrows, the simpler engine is used from the start, and the note gives
    // the limit as the reason.
    if (NeedsSimpleLayout(graph_))
        Start(true, QStringLiteral("больше %1 переходов").arg(kDotLargestMap));
    else
        Start(false, {});
}

// process_, simple_ and why_ are set before the handlers connect, because the handlers, ShowTime
// and TimeIsUp read them.
void TRoomMapPanel::Start(bool simple, const QString& why) {
    auto* process = new QProcess(this);
    process_ = process;
    simple_ = simple;
    why_ = why;
    // Only a failure to start is handled here; a program that starts and then fails is reported
    // through finished.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (process != process_ || error != QProcess::FailedToStart) return;
        Stop();
        layoutNote->hide();
        ShowMessage(QStringLiteral("Не удалось запустить программу \"%1\" (пакет graphviz)").arg(layoutProgram));
    });
    // Both outputs are read before Stop, which disconnects the process and schedules its deletion.
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process != process_) return;
        const QByteArray out = process->readAllStandardOutput();
        const QString errors = QString::fromUtf8(process->readAllStandardError()).trimmed();
        Stop();
        TPlainLayout layout;
        // A crash, a non-zero exit code or output that is not valid plain format all end in the
        // error message with dot's stderr text.
        if (status != QProcess::NormalExit || code != 0 || !ParsePlainLayout(out.toStdString(), layout)) {
            layoutNote->hide();
            ShowMessage(QStringLiteral("Ошибка раскладки карты: %1").arg(errors));
            return;
        }
        Draw(layout);
        // After a successful layout, the note stays visible only for the simpler engine and says
        // why it was used.
        layoutNote->setText(QStringLiteral("Упрощённая раскладка: %1").arg(why_));
        layoutNote->setVisible(simple_);
    });
    QStringList arguments;
    for (const std::string& a : LayoutArguments(simple)) arguments << QString::fromStdString(a);
    // The clock starts, ShowTime shows "0 s" at once, and the ticker then refreshes the note every
    // second until Stop.
    clock_.start();
    ShowTime();
    layoutNote->show();
    ticker_->start();
    deadline_->start(layoutTimeLimitMs);
    // The DOT text is written after start, and closing the write channel gives the program the end
    // of its input; without it, the layout would wait for more and never finish.
    process->start(layoutProgram, arguments);
    process->write(QByteArray::fromStdString(graph_.dot));
    process->closeWriteChannel();
}

// Whole seconds, truncated: 2,500 ms shows as 2.
void TRoomMapPanel::ShowTime() {
    const QString seconds = QString::number(clock_.elapsed() / 1000);
    if (simple_)
        layoutNote->setText(QStringLiteral("Упрощённая раскладка карты (%1)… %2 с").arg(why_, seconds));
    else
        layoutNote->setText(QStringLiteral("Раскладка карты… %1 с").arg(seconds));
}

// A deadline that fires after Stop finds no process and does nothing.
void TRoomMapPanel::TimeIsUp() {
    if (!process_) return;
    const bool wasSimple = simple_;
    Stop();
    // With the default 30,000 ms, this gives "30".
    const QString limit = QString::number(layoutTimeLimitMs / 1000.0);
    // The dot run is replaced by the simpler engine, which gets a full new time limit; only a
    // timeout of that engine ends the layout.
    if (!wasSimple) {
        // dot's time can explode below the guard too; sfdp still draws a map.
        Start(true, QStringLiteral("dot не уложился в %1 с").arg(limit));
        return;
    }
    const QString text = QStringLiteral("Раскладка карты остановлена: не уложилась в %1 с").arg(limit);
    layoutNote->setText(text);
    layoutNote->show();
    ShowMessage(text);
}

// Nodes come first, so their centres are known when the arrowheads are drawn.
void TRoomMapPanel::Draw(const TPlainLayout& layout) {
    QGraphicsScene* scene = view->scene();
    scene->clear();
    std::map<std::string, QPointF> centres;
    for (const TPlainNode& n : layout.nodes) {
        // Node names are "n<k>", and atoi reads the digits after the first character: "n12" gives
        // node 12. Names without a leading 'n' and numbers outside graph_.nodes are skipped.
        const int k = std::atoi(n.name.c_str() + (n.name.empty() ? 0 : 1));
        if (n.name.empty() || n.name[0] != 'n' || k < 0 || std::size_t(k) >= graph_.nodes.size()) continue;
        const TRoomGraph::TNode& node = graph_.nodes[std::size_t(k)];
        centres[n.name] = QPointF(n.x, n.y);
        QColor border = Qt::black, fill = Qt::white, text = Qt::black;
        QString label;
        if (node.room < 0) {
            border = text = Qt::red;
            label = ToQt(node.location);
        } else {
            // A room box shows the name of the room's declaration, and it is grey when nothing
            // reaches the room.
            label = ToQt(index_.declarations[std::size_t(index_.rooms[std::size_t(node.room)])].name);
            if (!index_.reached[std::size_t(node.room)]) {
                fill = Qt::lightGray;
                border = Qt::darkGray;
            }
        }
        // Plain output gives centres, so the rectangle starts half a width and half a height back.
        auto* box = scene->addRect(n.x - n.width / 2, n.y - n.height / 2, n.width, n.height, QPen(border, 1.5), fill);
        box->setData(kNodeKey, k);
        box->setToolTip(label);
        // Only real rooms get the hand cursor, because OpenNode ignores location nodes.
        box->setCursor(node.room >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto* caption = new QGraphicsSimpleTextItem(label, box);
        caption->setBrush(text);
        const QRectF r = caption->boundingRect();
        // The caption is a child of the box and is centred on the node's centre.
        caption->setPos(n.x - r.width() / 2, n.y - r.height() / 2);
    }
    for (const TPlainEdge& e : layout.edges) {
        if (e.points.empty()) continue;
        // An arrow into a location node that names no room is drawn red and two points wide.
        const int head = std::atoi(e.head.c_str() + (e.head.empty() ? 0 : 1));
        const bool broken =
            head >= 0 && std::size_t(head) < graph_.nodes.size() && graph_.nodes[std::size_t(head)].room < 0;
        const QPen pen(broken ? Qt::red : Qt::black, broken ? 2 : 1);
        QPainterPath path(QPointF(e.points[0].first, e.points[0].second));
        // The control points are a start point followed by groups of three for each cubic segment:
        // 7 points give two segments, at k = 1 and k = 4. Trailing points that do not fill a group
        // are not drawn.
        for (std::size_t k = 1; k + 2 < e.points.size(); k += 3)
            path.cubicTo(QPointF(e.points[k].first, e.points[k].second),
                         QPointF(e.points[k + 1].first, e.points[k + 1].second),
                         QPointF(e.points[k + 2].first, e.points[k + 2].second));
        auto* line = scene->addPath(path, pen);
        // Lines lie beneath the boxes, so they disappear under the box they enter.
        line->setZValue(-1);
        // The arrowhead: from the spline's end to the head's box.
        const QPointF end(e.points.back().first, e.points.back().second);
        // The tip is pushed at most 10 points past the spline's end, toward the head's centre.
        // When the head is unknown or the end sits on the centre, the tip stays at the end.
        auto centre = centres.find(e.head);
        QPointF tip = end;
        if (centre != centres.end()) {
            QLineF towards(end, centre->second);
            if (towards.length() > 0) {
                towards.setLength(std::min(10.0, towards.length()));
                tip = towards.p2();
            }
        }
        // The arrowhead is two 10-point sides turned 25° either way from the tip, and it is filled
        // in the arrow's colour.
        QLineF back(tip, end);
        if (back.length() > 0) {
            back.setLength(10);
            QLineF left = back, right = back;
            left.setAngle(back.angle() + 25);
            right.setAngle(back.angle() - 25);
            scene->addPolygon(QPolygonF({tip, left.p2(), right.p2()}), pen, pen.color());
        }
    }
    // The scene rect gets a 10-point margin around everything drawn, and FitMap fits it.
    scene->setSceneRect(scene->itemsBoundingRect().adjusted(-10, -10, 10, 10));
    view->FitMap();
}

bool TRoomMapPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view->scene() && event->type() == QEvent::GraphicsSceneMouseRelease) {
        auto* mouse = static_cast<QGraphicsSceneMouseEvent*>(event);
        // A release at the same scene point as the press counts as a click; a hand-drag scrolls
        // the view and moves the point, so dragging opens nothing.
        if (mouse->button() == Qt::LeftButton && mouse->buttonDownScenePos(Qt::LeftButton) == mouse->scenePos()) {
            // Items come topmost first, and a click on a caption is traced to the box that owns
            // it.
            for (QGraphicsItem* item : view->scene()->items(mouse->scenePos())) {
                if (!item->data(kNodeKey).isValid() && item->parentItem()) item = item->parentItem();
                if (item->data(kNodeKey).isValid()) {
                    OpenNode(item->data(kNodeKey).toInt());
                    break;
                }
            }
        }
    }
    // The event always goes on, so dragging and selection still work.
    return QDockWidget::eventFilter(watched, event);
}

// Out-of-range nodes and location nodes open nothing; a room opens its declaration's module at its
// line.
void TRoomMapPanel::OpenNode(int node) {
    if (node < 0 || std::size_t(node) >= graph_.nodes.size() || graph_.nodes[std::size_t(node)].room < 0) return;
    const TQuestDeclaration& room =
        index_.declarations[std::size_t(index_.rooms[std::size_t(graph_.nodes[std::size_t(node)].room)])];
    const std::string module = index_.modules[std::size_t(room.module)];
    OpenModuleAt(workspace_, windows_, number_, module, room.line);
}
