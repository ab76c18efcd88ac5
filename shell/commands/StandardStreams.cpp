// SPDX-License-Identifier: MIT
#include "shell/commands/StandardStreams.h"

#include "shell/core/ExitStatus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void holdClosedStandardStreams()
{
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened the other way round, so that using it fails; it gets the
        // lowest free number, which is this one.
        open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
}

int writeStandardOutput(std::string_view text)
{
    errno = 0;
    bool failed = std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0
        || std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed)
        return ExitSuccess;
    std::fprintf(stderr, "coingrab: cannot write to standard output: %s\n",
                 std::strerror(error != 0 ? error : EIO));
    return ExitOutputError;
}
