#pragma once
// One program per user session. A second start hands the files it was given
// to the running program, which opens them and comes to the front, and ends:
// two programs would each write the workspace file and the same projects.
// The two speak over a local socket keyed to the user and to the workspace
// file both would write, in a folder of the user's own; a socket left by a
// program that crashed is taken over.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // `name`: the socket's path (SocketPath() for the program).
    explicit TSingleInstance(QString name, QObject* parent = nullptr);

    // The socket of the programs that write the workspace file `stateFile`:
    // in `root`/kestrunide-<user id>, a folder only this user may enter,
    // whatever runtime folder each program was given. Empty when that folder
    // cannot be made ours (it belongs to another user, or is a link).
    static QString SocketPath(const QString& stateFile, const QString& root = QStringLiteral("/tmp"));

    // Gives the files (absolute paths) to a running program; true when one
    // took them, and this program should end.
    bool HandOver(const QStringList& files, int timeoutMs = 3000);
    // Becomes the running program; false when the socket cannot be made (the
    // program then runs alone, without hand-over). Only a socket is taken
    // over: any other file in its place stays.
    bool Listen();

signals:
    // A later start handed these files over (possibly none: it only wants
    // the running program in front).
    void filesReceived(const QStringList& files);

private:
    void Accept();

    QString name_;
    QLocalServer server_;
};
