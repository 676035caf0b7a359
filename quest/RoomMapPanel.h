#pragma once
// The room map: the rooms of the current project as boxes, calls with a
// literal location as arrows, laid out by Graphviz's "dot" program (run as a
// child process on our own DOT text). Red: locations that name no room, also
// listed with module:line; grey: rooms nothing reaches. Ctrl+wheel zooms; a
// click on a room opens it.

#include <QDockWidget>
#include <QGraphicsView>

#include "quest/QuestIndex.h"
#include "quest/RoomGraph.h"

class QListWidget;
class QProcess;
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

    TRoomMapView* view;        // the drawn map
    QListWidget* warningList;  // "module:line: Нет комнаты …"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the graph and the warning list from the index, then lays it out.
    void Fill();
    void Lay();
    void Draw(const TPlainLayout& layout);
    void ShowMessage(const QString& text);

    TWorkspace& workspace_;
    TEditorWindows& windows_;
    TQuestIndex index_;            // what is drawn
    TRoomGraph graph_;             // its graph
    int number_ = 0;               // its project
    bool dirty_ = false;           // the index changed since the map was made from it
    QProcess* process_ = nullptr;  // the running layout, or nullptr
};
