// SPDX-License-Identifier: MIT
// Loaded with LD_PRELOAD into a program under measurement, it stops the
// program at the first full frame it sends to the X server, without
// changing the program. It wraps the three calls with which Qt's xcb
// backing store sends a frame; the xcb plugin loads libxcb in a local
// scope, so the real functions are found through dlopen, not RTLD_NEXT.
//
// Under callgrind each image and each SIGUSR1 ends a part of the profile
// (CALLGRIND_DUMP_STATS_AT), so that a run splits into what came before a
// click, announced by SIGUSR1, and the click itself.
//
//   BENCH_STOP_WIDTH   the least width of the image that stops the program
//   BENCH_STOP_CLICKS  how many SIGUSR1 come before that image (0)
//   BENCH_REPORT       a file to write the process's figures to at the stop:
//                      minor faults, VmHWM KiB, VmPeak KiB, CPU µs,
//                      CLOCK_MONOTONIC ns
// An image stops the program only when it goes to a window that had no
// image before the last SIGUSR1: the answer of a click is a new window.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

// From xcb/shm.h, whose package the benchmark need not install.
using xcb_shm_seg_t = uint32_t;

namespace {

std::atomic<int> clicks{0};
int clicksSeen = 0;
std::set<xcb_drawable_t> drawnBeforeClick;
std::set<xcb_drawable_t> drawn;

void onClickSignal(int)
{
    CALLGRIND_DUMP_STATS_AT("click");
    clicks.fetch_add(1);
}

int numberFromEnvironment(const char *name, int otherwise)
{
    const char *value = std::getenv(name);
    return value && *value ? std::atoi(value) : otherwise;
}

__attribute__((constructor)) void installClickSignal()
{
    struct sigaction action { };
    action.sa_handler = onClickSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

void *realFunction(const char *library, const char *name)
{
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen(library, RTLD_LAZY);
    void *function = handle ? dlsym(handle, name) : nullptr;
    if (!function) {
        std::fprintf(stderr, "FrameStop: no %s in %s\n", name, library);
        _exit(127);
    }
    return function;
}

long kibFromStatus(const char *status, const char *key)
{
    const char *line = std::strstr(status, key);
    return line ? std::atol(line + std::strlen(key)) : -1;
}

void report()
{
    const char *path = std::getenv("BENCH_REPORT");
    if (!path || !*path)
        return;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char status[8192] = {};
    if (const int fd = open("/proc/self/status", O_RDONLY); fd >= 0) {
        const ssize_t got = read(fd, status, sizeof status - 1);
        status[got > 0 ? got : 0] = 0;
        close(fd);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long cpuUs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL
        + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    if (FILE *file = std::fopen(path, "w")) {
        // Not ru_maxrss: it keeps the peak of the process before its exec.
        std::fprintf(file, "%ld %ld %ld %lld %lld\n", usage.ru_minflt, kibFromStatus(status, "VmHWM:"),
                     kibFromStatus(status, "VmPeak:"), cpuUs, now.tv_sec * 1000000000LL + now.tv_nsec);
        std::fclose(file);
    }
}

// Ends a part of the profile at each image; stops at the first one at
// least BENCH_STOP_WIDTH wide that goes to a new window after the clicks.
void sent(xcb_connection_t *connection, xcb_drawable_t window, int width)
{
    CALLGRIND_DUMP_STATS_AT("image");
    static const int stopWidth = numberFromEnvironment("BENCH_STOP_WIDTH", 1);
    static const int stopClicks = numberFromEnvironment("BENCH_STOP_CLICKS", 0);
    const int clicksNow = clicks.load();
    if (clicksNow != clicksSeen) {
        clicksSeen = clicksNow;
        drawnBeforeClick.insert(drawn.begin(), drawn.end());
    }
    drawn.insert(window);
    if (clicksNow < stopClicks || width < stopWidth || drawnBeforeClick.count(window))
        return;
    using Flush = int (*)(xcb_connection_t *);
    static const auto flush = reinterpret_cast<Flush>(realFunction("libxcb.so.1", "xcb_flush"));
    flush(connection);
    report();
    CALLGRIND_DUMP_STATS_AT("stop");
    _exit(0);
}

} // namespace

extern "C" {

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t *c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                    uint16_t total_width, uint16_t total_height, uint16_t src_x,
                                    uint16_t src_y, uint16_t src_width, uint16_t src_height, int16_t dst_x,
                                    int16_t dst_y, uint8_t depth, uint8_t format, uint8_t send_event,
                                    xcb_shm_seg_t shmseg, uint32_t offset)
{
    using Real = xcb_void_cookie_t (*)(xcb_connection_t *, xcb_drawable_t, xcb_gcontext_t, uint16_t, uint16_t,
                                       uint16_t, uint16_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t,
                                       uint8_t, uint8_t, xcb_shm_seg_t, uint32_t);
    static const auto real = reinterpret_cast<Real>(realFunction("libxcb-shm.so.0", "xcb_shm_put_image"));
    const xcb_void_cookie_t cookie = real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width,
                                          src_height, dst_x, dst_y, depth, format, send_event, shmseg,
                                          offset);
    sent(c, drawable, src_width);
    return cookie;
}

xcb_void_cookie_t xcb_put_image(xcb_connection_t *c, uint8_t format, xcb_drawable_t drawable,
                                xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t dst_x,
                                int16_t dst_y, uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                const uint8_t *data)
{
    using Real = decltype(&xcb_put_image);
    static const auto real = reinterpret_cast<Real>(realFunction("libxcb.so.1", "xcb_put_image"));
    const xcb_void_cookie_t cookie = real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad,
                                          depth, data_len, data);
    sent(c, drawable, width);
    return cookie;
}

xcb_void_cookie_t xcb_copy_area(xcb_connection_t *c, xcb_drawable_t src_drawable, xcb_drawable_t dst_drawable,
                                xcb_gcontext_t gc, int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y,
                                uint16_t width, uint16_t height)
{
    using Real = decltype(&xcb_copy_area);
    static const auto real = reinterpret_cast<Real>(realFunction("libxcb.so.1", "xcb_copy_area"));
    const xcb_void_cookie_t cookie = real(c, src_drawable, dst_drawable, gc, src_x, src_y, dst_x, dst_y,
                                          width, height);
    sent(c, dst_drawable, width);
    return cookie;
}

} // extern "C"
