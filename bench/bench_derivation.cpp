// SPDX-License-Identifier: MIT
// The key derivations that coingrab's two "Check" clicks wait for, in a
// process of their own as coingrab's are: a wrong password, then the first
// password, checked against the settings at PATH. Prints both in ms.
//
//   bench_derivation PATH
#include "gate/PasswordCheck.h"
#include "gate/Settings.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

double derivationMs(const Settings &settings, const QString &typed)
{
    QElapsedTimer clock;
    clock.start();
    PasswordCheck(settings, typed);
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_derivation PATH\n");
        return 2;
    }
    const Settings settings = loadSettings(QByteArray(argv[1]));
    const double wrong = derivationMs(settings, QStringLiteral("WRONGPASS"));
    const double first = derivationMs(settings, QStringLiteral("GOLDCOINS"));
    std::printf("%.3f %.3f\n", wrong, first);
}
