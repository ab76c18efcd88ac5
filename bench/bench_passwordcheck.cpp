// SPDX-License-Identifier: MIT
// How long the password check alone takes, with hashes of the cost that
// coingrab --hash-password uses: both are verified at once, each on a core.
#include "bench/Quantile.h"
#include "gate/PasswordCheck.h"

#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

double medianMilliseconds(const Settings &settings, const QString &typed, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        PasswordCheck(settings, typed);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main()
{
    const Settings settings{PasswordHash::make("GOLDCOINS"), PasswordHash::make("TREASURES")};
    constexpr int Runs = 21;
    std::printf("first password: %6.1f ms (median of %d)\n",
                medianMilliseconds(settings, QStringLiteral("GOLDCOINS"), Runs), Runs);
    std::printf("wrong password: %6.1f ms (median of %d)\n",
                medianMilliseconds(settings, QStringLiteral("WRONGPASS"), Runs), Runs);
}
