// SPDX-License-Identifier: MIT
#include "shell/commands/PasswordInput.h"

#include <poll.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

constexpr size_t LongestLine = 1024;

// The signals that would stop or end the program while echo is off, the
// ones readpassphrase catches.
constexpr std::array CaughtSignals{SIGALRM, SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                   SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t caught[NSIG];

void noteSignal(int signal)
{
    caught[signal] = 1;
}

bool anyCaught()
{
    for (const int signal : CaughtSignals)
        if (caught[signal])
            return true;
    return false;
}

// Echo off at the terminal on standard input, with the prompt shown, and
// the signals above held back until the terminal is as it was. They are
// blocked but while waiting for input (waitMask), so that one that comes
// between the prompt and the wait is not lost. The destructor gives the
// terminal back and then raises each held signal.
class QuietTerminal {
public:
    QuietTerminal(const termios &original, const char *prompt)
        : m_original(original)
    {
        // The terminal first: started in the background, the program
        // stops here, by SIGTTOU's default, until it is in the foreground.
        termios quiet = original;
        quiet.c_lflag &= ~tcflag_t(ECHO | ECHONL);
        // TCSAFLUSH drops what was typed before the prompt.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : CaughtSignals)
            sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &m_waitMask);
        struct sigaction catcher = {};
        catcher.sa_handler = noteSignal; // no SA_RESTART: an interrupted call returns
        sigemptyset(&catcher.sa_mask);
        for (size_t i = 0; i < CaughtSignals.size(); ++i) {
            caught[CaughtSignals[i]] = 0;
            sigaction(CaughtSignals[i], nullptr, &m_saved[i]);
            if (m_saved[i].sa_handler != SIG_IGN)
                sigaction(CaughtSignals[i], &catcher, nullptr);
        }
        std::fputs(prompt, stderr);
    }
    ~QuietTerminal()
    {
        sigprocmask(SIG_SETMASK, &m_waitMask, nullptr);
        std::fputs("\n", stderr);
        // In the background the terminal cannot be set: SIGTTOU is held,
        // raised below, and the read starts over in the foreground.
        while (tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_original) != 0 && errno == EINTR && !caught[SIGTTOU]) { }
        for (size_t i = 0; i < CaughtSignals.size(); ++i)
            sigaction(CaughtSignals[i], &m_saved[i], nullptr);
        for (const int signal : CaughtSignals)
            if (caught[signal])
                std::raise(signal);
    }
    QuietTerminal(const QuietTerminal &) = delete;
    QuietTerminal &operator=(const QuietTerminal &) = delete;

    const sigset_t &waitMask() const { return m_waitMask; }

private:
    const termios m_original;
    sigset_t m_waitMask{};
    std::array<struct sigaction, CaughtSignals.size()> m_saved{};
};

// Waits for input with the signals of `waitMask` let through: false once
// one of them is caught. A wait that fails otherwise leaves it to the read.
bool awaitInput(const sigset_t &waitMask)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (ppoll(&input, 1, nullptr, &waitMask) < 0 && errno == EINTR)
        if (anyCaught())
            return false;
    return true;
}

// Reads up to the line end. At a terminal, the wait for each character
// lets the signals through (waitMask), and one of them ends the read.
PasswordLine readUntilLineEnd(std::string &line, const sigset_t *waitMask = nullptr)
{
    bool readAny = false;
    for (;;) {
        if (waitMask && !awaitInput(*waitMask))
            return PasswordLine::Ended;
        char c = 0;
        const ssize_t count = read(STDIN_FILENO, &c, 1);
        if (count < 0 && errno == EINTR) {
            if (anyCaught())
                return PasswordLine::Ended;
            continue;
        }
        if (count <= 0)
            break;
        readAny = true;
        if (c == '\n')
            break;
        if (line.size() == LongestLine)
            return PasswordLine::TooLong;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return readAny ? PasswordLine::Read : PasswordLine::Ended;
}

void forget(std::string &line)
{
    sodium_memzero(line.data(), line.size());
    line.clear();
}

} // namespace

PasswordLine readPasswordLine(const char *prompt, std::string &line)
{
    forget(line);
    line.reserve(LongestLine);
    termios original{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &original) != 0)
        return readUntilLineEnd(line);
    for (;;) {
        PasswordLine result;
        {
            QuietTerminal quiet(original, prompt);
            result = readUntilLineEnd(line, &quiet.waitMask());
        }
        // A held signal has now been raised: the program was stopped and
        // has been resumed, or it ignores the signal. Start over.
        if (!anyCaught())
            return result;
        forget(line);
    }
}
