// bellory_kill_shim: an LD_PRELOAD library that watches the file operations SQLite
// makes on the settings store (any file whose name holds "settings.sqlite": the
// store, its -wal and -shm) and can kill the process with SIGKILL right before one
// of them, the moment a crash is most likely to break something. tools/kill_check.sh
// aims its kills at the result's save with it. Configured by the environment:
//
//   BELLORY_STORE_OPS_LOG=FILE      appends "index ms op file" per operation
//   BELLORY_STORE_OPS_AFTER_MS=T    counts only operations from T ms after start
//   BELLORY_STORE_KILL_AT=K         SIGKILL before the K-th counted operation (1 = first)
//
// Operations: pwrite, pwrite64, write, fsync, fdatasync, ftruncate, ftruncate64 and
// unlink. Nothing else of the process changes.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

struct Config {
    long long afterMs = 0;
    long long killAt = 0;
    int logFd = -1;
    timespec start{};
};

std::atomic<long long> gCounted{0};

double elapsedMs(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) * 1000.0 +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e6;
}

Config& config() {
    static Config c = [] {
        Config made;
        clock_gettime(CLOCK_MONOTONIC, &made.start);
        if (const char* v = std::getenv("BELLORY_STORE_OPS_AFTER_MS")) made.afterMs = std::atoll(v);
        if (const char* v = std::getenv("BELLORY_STORE_KILL_AT")) made.killAt = std::atoll(v);
        if (const char* v = std::getenv("BELLORY_STORE_OPS_LOG"))
            made.logFd = ::open(v, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        return made;
    }();
    return c;
}

// Starts the clock when the library loads, not at the first operation.
[[gnu::constructor]] void startClock() { config(); }

bool isStoreFile(const char* path) { return path && std::strstr(path, "settings.sqlite"); }

bool isStoreFd(int fd, char* path, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, size - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return isStoreFile(path);
}

WriteFn realWrite() {
    static const auto fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}

// Called before every operation on a store file.
void before(const char* op, const char* path) {
    Config& c = config();
    const double ms = elapsedMs(c.start);
    long long index = 0;
    if (ms >= static_cast<double>(c.afterMs)) index = ++gCounted;
    if (c.logFd >= 0) {
        const char* base = std::strrchr(path, '/');
        char line[512];
        const int n = std::snprintf(line, sizeof line, "%lld %.3f %s %s\n", index, ms, op,
                                    base ? base + 1 : path);
        if (n > 0) realWrite()(c.logFd, line, static_cast<size_t>(n));
    }
    if (index > 0 && index == c.killAt) ::raise(SIGKILL);
}

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void watchFd(const char* op, int fd) {
    char path[4096];
    if (isStoreFd(fd, path, sizeof path)) before(op, path);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    if (fd > 2) watchFd("write", fd);
    return realWrite()(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static const auto fn = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    watchFd("pwrite", fd);
    return fn(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    static const auto fn = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    watchFd("pwrite64", fd);
    return fn(fd, buf, count, offset);
}

int fsync(int fd) {
    static const auto fn = next<int (*)(int)>("fsync");
    watchFd("fsync", fd);
    return fn(fd);
}

int fdatasync(int fd) {
    static const auto fn = next<int (*)(int)>("fdatasync");
    watchFd("fdatasync", fd);
    return fn(fd);
}

int ftruncate(int fd, off_t length) {
    static const auto fn = next<int (*)(int, off_t)>("ftruncate");
    watchFd("ftruncate", fd);
    return fn(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    static const auto fn = next<int (*)(int, off64_t)>("ftruncate64");
    watchFd("ftruncate64", fd);
    return fn(fd, length);
}

int unlink(const char* path) {
    static const auto fn = next<int (*)(const char*)>("unlink");
    if (isStoreFile(path)) before("unlink", path);
    return fn(path);
}

}  // extern "C"
