// SPDX-License-Identifier: MIT
// How long the game window takes to answer a "Spin" and a "Grab" click,
// from the click until its repaint is done, on Qt's offscreen platform.
#include "bench/Quantile.h"
#include "game/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A draw of 0, so that "Grab" on the left pile takes it.
constexpr quint32 DrawOfZero = 0x20000000u;

std::unique_ptr<Form1> shownGameWindow()
{
    auto window = std::make_unique<Form1>(Form1::coinPicturePath(),
                                          [] { return CoinGame([] { return DrawOfZero; }); });
    window->load();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        std::abort();
    return window;
}

double clickMicroseconds(Form1 &window, const char *button)
{
    auto *target = window.findChild<QPushButton *>(QString::fromLatin1(button));
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(target, Qt::LeftButton);
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e3;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    constexpr int Runs = 301;

    std::vector<double> spin, grabTaking, grabMissing;
    const auto window = shownGameWindow();
    for (int i = 0; i < Runs; ++i) {
        spin.push_back(clickMicroseconds(*window, "Command4"));
        grabMissing.push_back(clickMicroseconds(*window, "Command2"));
    }
    for (int i = 0; i < Runs; ++i) {
        const auto fresh = shownGameWindow();
        clickMicroseconds(*fresh, "Command4");
        grabTaking.push_back(clickMicroseconds(*fresh, "Command1"));
    }

    std::printf("Medians of %d clicks on the offscreen platform, until repainted:\n", Runs);
    std::printf("%-48s %20.3f ms   < 1 ms\n", "\"Spin\"", median(spin) / 1e3);
    std::printf("%-48s %20.3f ms   < 1 ms\n", "\"Grab\" that takes its pile", median(grabTaking) / 1e3);
    std::printf("%-48s %20.3f ms   < 1 ms\n", "\"Grab\" that takes nothing", median(grabMissing) / 1e3);
}
