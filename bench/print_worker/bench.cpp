// Median wall time of one list_printers exchange with the simulated worker,
// next to a bare spawn-write-read-wait of the same worker.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/print_worker/commands.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy, so the caller's samples keep their order. The vector must not be empty. An
// even count averages the two middle values: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Spawn, write the request, read everything, reap: the least any bridge does.
bool bare_exchange(const std::string& worker) {
    int in[2], out[2];
    if (pipe(in) || pipe(out)) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 1, 0);
    // File actions run in the order they were added, so this closes the original pipe ends only
    // after they have been copied to 0 and 1. If the child kept its copy of in[1], it would never
    // see the end of its own input.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    char* argv[] = {const_cast<char*>(worker.c_str()), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, worker.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up the child's ends: while it held out[1], the read loop below could
    // not reach end of file.
    close(in[0]);
    close(out[1]);
    if (rc) return false;
    const char line[] = "{\"cmd\":\"printers.list\"}\n";
    // sizeof counts the terminating NUL, which is not part of the request.
    bool ok = write(in[1], line, sizeof line - 1) == static_cast<ssize_t>(sizeof line - 1);
    // Closing the pipe tells the worker that no more requests follow; the read loop then runs
    // until the worker closes its output.
    close(in[1]);
    char buf[8192];
    std::size_t total = 0;
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
    close(out[0]);
    int status;
    // Reaps the child so that no zombies pile up over the rounds. The exit status is not examined:
    // success means a fully written request and at least one byte of reply.
    waitpid(pid, &status, 0);
    return ok && total > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <print-worker.exe> [rounds]\n", argv[0]);
        return 2;
    }
    std::string worker = argv[1];
    int rounds = argc > 2 ? std::atoi(argv[2]) : 60;
    kalvo::PrintWorkerSlot slot;
    slot.state = kalvo::PrintWorkerState{worker};
    kalvo::AppHandle app;
    std::vector<double> bridge, bare;
    // Three extra rounds are run and left out of the samples, so the default of 60 makes 63
    // exchanges and 60 samples for each side.
    for (int i = 0; i < rounds + 3; ++i) {
        // Alternate so that both see the same machine load; the first few warm up.
        auto t0 = Clock::now();
        auto listed = kalvo::list_printers(app, slot);
        auto t1 = Clock::now();
        bool ok = bare_exchange(worker);
        auto t2 = Clock::now();
        // A failure in any round, warm-up included, ends the run without printing medians.
        if (!listed || !ok) {
            std::fprintf(stderr, "exchange failed: %s\n", listed ? "bare" : listed.error.c_str());
            return 1;
        }
        if (i < 3) continue;
        bridge.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bare.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    double b = median(bridge), s = median(bare);
    std::printf("rounds                 %d\n", rounds);
    std::printf("list_printers median   %.3f ms\n", b);
    std::printf("bare spawn median      %.3f ms\n", s);
    // With medians of 5.25 ms and 5.00 ms the ratio is 1.050 and the bridge adds 5.0 %.
    std::printf("ratio to a bare spawn: list_printers %.3f ms / bare %.3f ms = %.3f (bridge adds %.1f %%; target under 10 %%)\n",
                b, s, b / s, (b / s - 1) * 100);
    return 0;
}
