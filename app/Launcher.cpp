// kestrunide: starts the program (kestrunide-main, beside this one) with
// transparent huge pages asked of glibc.
//
// The program copies a big module whole now and then (opening it, the
// editor's buffers, a whole recovery copy): megabytes that live for a
// moment. It maps such blocks apart so they go back to the system when
// freed; each new one then costs a page fault per 4 KB, which on a 10 MB
// module costs more than the copy itself. With huge pages it is a handful.
// glibc asks for them only when its tunable says so when the process starts,
// and the program itself cannot set it without starting twice (loading Qt
// twice: a third of its start-up); this launcher links nothing but the C
// library. The user's own setting of the tunable is kept.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool HugePagesOffered() {
    std::string mode;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), mode);
    return mode.find("[madvise]") != std::string::npos || mode.find("[always]") != std::string::npos;
}

}  // namespace

int main(int, char** argv) {
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0) {
        std::fprintf(stderr, "kestrunide: cannot find itself: %s\n", std::strerror(errno));
        return 127;
    }
    self.resize(std::size_t(n));
    const std::string program = self.substr(0, self.rfind('/') + 1) + "kestrunide-main";
    const char* set = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = set ? set : "";
    if (tunables.find("glibc.malloc.hugetlb") == std::string::npos && HugePagesOffered()) {
        const std::string value = tunables.empty() ? "glibc.malloc.hugetlb=1" : tunables + ":glibc.malloc.hugetlb=1";
        ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
    }
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "kestrunide: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
