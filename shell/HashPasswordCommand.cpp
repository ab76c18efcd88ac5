#include "HashPasswordCommand.h"

#include "toolkit/Lifecycle.h"
#include "gate/PasswordHash.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr size_t LongestLine = 1024;

termios savedTerminal;

void restoreTerminal()
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
}

void restoreTerminalAndDie(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Turns off echo while a password is typed at a terminal.
class QuietTerminal {
public:
    QuietTerminal()
        : m_active(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0)
    {
        if (!m_active)
            return;
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(signal, restoreTerminalAndDie);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs("Password: ", stderr);
    }
    ~QuietTerminal()
    {
        if (!m_active)
            return;
        restoreTerminal();
        std::fputs("\n", stderr);
    }
    QuietTerminal(const QuietTerminal &) = delete;
    QuietTerminal &operator=(const QuietTerminal &) = delete;

private:
    const bool m_active;
};

// The first line of standard input, without its line end; false when it
// is longer than LongestLine.
bool readLine(std::string &line)
{
    QuietTerminal quiet;
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        if (line.size() == LongestLine)
            return false;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace

int runHashPassword()
{
    std::string password;
    password.reserve(LongestLine);
    const bool read = readLine(password);
    const bool accepted = read && isPasswordForm(password);
    std::string hash;
    try {
        if (accepted)
            hash = PasswordHash::make(password).text();
    } catch (const std::exception &error) {
        sodium_memzero(password.data(), password.size());
        std::fprintf(stderr, "coingrab: %s\n", error.what());
        return Toolkit::ExitToolkitFailure;
    }
    sodium_memzero(password.data(), password.size());
    if (!accepted) {
        std::fputs("coingrab: a password must be exactly nine capital letters A to Z; "
                   "nothing was hashed\n",
                   stderr);
        return Toolkit::ExitUsage;
    }
    std::printf("%s\n", hash.c_str());
    return Toolkit::ExitSuccess;
}
