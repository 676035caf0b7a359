#pragma once
// The floor under reading files: read() of each whole file onto the end of
// one buffer, nothing split or converted. Benchmarks that read many files
// show it beside their peers as a reference.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline void AppendFileBytes(const std::string& path, std::string& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
    const std::size_t at = buffer.size();
    buffer.resize(at + std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < std::size_t(st.st_size)) {
        const ssize_t got = ::read(fd, buffer.data() + at + done, std::size_t(st.st_size) - done);
        if (got <= 0) break;
        done += std::size_t(got);
    }
    buffer.resize(at + done);
    ::close(fd);
}
