#pragma once
// The room map: the rooms of the current project as boxes, calls with a
// literal location as arrows, laid out by Graphviz's "dot" program (run as a
// child process on our own DOT text, under a time limit; a big map or one dot
// cannot lay out in time gets the simpler sfdp engine). Red: locations that name no room, also
// listed with module:line; grey: rooms nothing reaches. Ctrl+wheel zooms; a
// click on a room opens it.

#include <QDockWidget>
#include <QElapsedTimer>
#include <QGraphicsView>

#include "quest/QuestIndex.h"
#include "quest/RoomGraph.h"

class QLabel;
class QListWidget;
class QProcess;
class QTimer;
class TEditorWindows;
class TWorkspace;

class TRoomMapView : public QGraphicsView {
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;
    // Scales the view by `factor`, within sensible bounds.
    void Zoom(double factor);
    // Shows the whole map, not larger than drawn, unless the user has zoomed.
    void FitMap();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool zoomed_ = false;  // the user chose a scale: maps drawn later keep it
};

class TRoomMapPanel : public QDockWidget {
    Q_OBJECT
public:
    TRoomMapPanel(TWorkspace& workspace, TEditorWindows& windows, QWidget* parent = nullptr);
    ~TRoomMapPanel() override;

    // Draws a project's index (laid out in the background while visible;
    // a hidden map waits until it is shown).
    void ShowIndex(const TQuestIndex& index, int number);
    // True while Graphviz lays the map out.
    bool Laying() const;
    // Opens the room of a node of the graph.
    void OpenNode(int node);

    // The program that lays the graph out ("dot"; tests may point elsewhere).
    QString layoutProgram = QStringLiteral("dot");
    // How long one layout may run before it is stopped (tests shorten it).
    int layoutTimeLimitMs = 30000;

    TRoomMapView* view;        // the drawn map
    QLabel* layoutNote;        // how long the layout runs, or how it ended; hidden when there is nothing to say
    QListWidget* warningList;  // "module:line: Нет комнаты …"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the graph and the warning list from the index, then lays it out.
    void Fill();
    void Lay();
    // Starts the layout program with one engine; `why` says why the simpler one.
    void Start(bool simple, const QString& why);
    // Stops the running layout, if any; it reports nothing.
    void Stop();
    void TimeIsUp();
    void ShowTime();
    void Draw(const TPlainLayout& layout);
    void ShowMessage(const QString& text);

    TWorkspace& workspace_;
    TEditorWindows& windows_;
    TQuestIndex index_;            // what is drawn
    TRoomGraph graph_;             // its graph
    int number_ = 0;               // its project
    bool dirty_ = false;           // the index changed since the map was made from it
    QProcess* process_ = nullptr;  // the running layout, or nullptr
    bool simple_ = false;          // it runs the simpler engine
    QString why_;                  // why it does, as the note says
    QElapsedTimer clock_;          // since it started
    QTimer* ticker_;               // updates the note while it runs
    QTimer* deadline_;             // stops it at the time limit
};
