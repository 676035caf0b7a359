// kestrun-save-trial PROJECT.xml HASHLOG [ROUNDS]: opens a project and saves
// it again and again (ROUNDS times, 0: until killed), every round with a new
// first line in each module. Before each save it appends the hash of every
// file the save will write to HASHLOG and syncs it, so that a checker can
// tell whether a file on disk is one whole version, old or new. The kill -9
// trial in kill-save-stress.sh drives it.

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/ErrorGuard.h"
#include "platform/HostPath.h"
#include "platform/StringList.h"
#include "tests/support/ScriptedDialogs.h"
#include "workspace/Commands.h"
#include "workspace/ProjectFile.h"
#include "workspace/Workspace.h"

namespace {

std::string Sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

void AppendSynced(const std::string& log, const std::string& text) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()) || ::fsync(fd) != 0) {
        std::cerr << "cannot write " << log << "\n";
        std::exit(2);
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: kestrun-save-trial PROJECT.xml HASHLOG [ROUNDS]\n";
        return 2;
    }
    const std::string path = std::filesystem::absolute(argv[1]).string();
    const std::string log = argv[2];
    const long rounds = argc > 3 ? std::stol(argv[3]) : 0;

    TWorkspace ws;
    TScriptedDialogs dialogs;
    TCommandHost host;
    host.workspace = &ws;
    host.dialogs = &dialogs;
    try {
        ReadProjectFile(host, path, false);
        const std::string folder = std::filesystem::path(path).parent_path().string();
        for (long round = 1; rounds == 0 || round <= rounds; ++round) {
            std::string hashes;
            const TProject* project = ws.Current();
            if (!project) throw std::runtime_error("the project did not open: " + path);
            for (const TProjectItem* m : project->Modules()) {
                const std::string mark = "-- save " + std::to_string(::getpid()) + "/" + std::to_string(round);
                if (m->lines.empty())
                    ws.SpliceText(*m, 0, 0, {mark});
                else
                    ws.SpliceText(*m, 0, 1, {mark});
                hashes += HostPath(folder, m->name).string() + " " + Sha256(JoinLines(m->lines)) + "\n";
            }
            hashes += path + " " + Sha256(JoinLines(ProjectFileLines(*project))) + "\n";
            AppendSynced(log, hashes);
            WriteProjectFile(host, project->number, path);
        }
    } catch (...) {
        std::cerr << ErrorMessage(std::current_exception()) << "\n";
        return 1;
    }
    return 0;
}
