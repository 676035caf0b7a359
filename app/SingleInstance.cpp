#include "app/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// One path a line, an empty line at the end: the receiver knows it has all.
QByteArray Message(const QStringList& files) {
    QByteArray out;
    for (const QString& f : files) out += f.toUtf8() + '\n';
    return out + '\n';
}

}  // namespace

TSingleInstance::TSingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

QString TSingleInstance::SocketPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/kestrunide-") + QString::number(::getuid());
    QDir().mkpath(dir);
    return dir + QStringLiteral("/kestrunide.socket");
}

bool TSingleInstance::HandOver(const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(Message(files));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool TSingleInstance::Listen() {
    // Only this user may connect.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    // A socket file that nobody answers on is what a crashed program left.
    if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            QByteArray all = socket->property("received").toByteArray() + socket->readAll();
            socket->setProperty("received", all);
            // Whole once it ends with the empty line; nothing is opened from
            // a message cut short.
            if (!(all == "\n" || all.endsWith("\n\n"))) return;
            socket->setProperty("received", QByteArray());
            QStringList files;
            for (const QByteArray& line : all.split('\n'))
                if (!line.isEmpty()) files << QString::fromUtf8(line);
            emit filesReceived(files);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0) read();
    }
}
