#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/linux/engines/process_exec.hpp"

namespace kalvo {
namespace {

// Runs replace_process in a child; gives the new program's exit status.
int replaced_exit(const std::string& program, const std::vector<std::string>& argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        host::replace_process(program, argv);
        ::_exit(99);  // only reached when the exec failed
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Process, TheNewProgramStartsWithoutTheOldDescriptors) {
    const int inherited = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(inherited, 3);
    const std::string check = "test -e /proc/self/fd/" + std::to_string(inherited) + " && exit 1; exit 7";
    EXPECT_EQ(replaced_exit("/bin/sh", {"sh", "-c", check}), 7);
    ::close(inherited);
}

TEST(Process, AFailedRestartIsReportedAsText) {
    EXPECT_EQ(replaced_exit("/nonexistent/Kalvo", {"Kalvo"}), 99);
    EXPECT_EQ(host::replace_process("/nonexistent/Kalvo", {"Kalvo"}),
              "could not restart the program: No such file or directory");
}

}  // namespace
}  // namespace kalvo
