#include "app/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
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

QString TSingleInstance::SocketPath(const QString& stateFile, const QString& root) {
    const QString dir = root + QStringLiteral("/kestrunide-") + QString::number(::getuid());
    const QByteArray folder = QFile::encodeName(dir);
    ::mkdir(folder.constData(), 0700);
    // Another user's folder, or a link someone put there, is never used: the
    // hand-over would give our files to their program.
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return QString();
    if ((st.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0) return QString();
    const QByteArray key =
        QCryptographicHash::hash(QFileInfo(stateFile).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return dir + QStringLiteral("/") + QString::fromLatin1(key) + QStringLiteral(".socket");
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
    // Qt's listen puts its socket in place by renaming over the path: only a
    // socket may be replaced so, never a file someone put there.
    struct stat st {};
    if (::lstat(QFile::encodeName(name_).constData(), &st) == 0 && !S_ISSOCK(st.st_mode)) return false;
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
