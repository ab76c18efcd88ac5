// SPDX-License-Identifier: MIT
#include "shell/Windows.h"

#include "game/Form1.h"
#include "gate/Form2.h"

// Creates each window when first asked for and shows that same one again later; the password
// window gets a callback that shows the game window.
Windows::Windows(Settings settings, std::function<CoinGame()> makeGame)
    : m_settings(std::move(settings))
    , m_makeGame(std::move(makeGame))
{
}

// Defined here, where both form types are complete, because unique_ptr must be able to delete
// them.
Windows::~Windows() = default;

void Windows::showPasswordWindow()
{
    if (!m_form2)
        m_form2 = std::make_unique<Form2>(m_settings, [this] { showGameWindow(); });
    m_form2->show();
}

void Windows::showGameWindow()
{
    if (!m_form1) {
        m_form1 = std::make_unique<Form1>(Form1::coinPicturePath(), m_makeGame);
        m_form1->load();
    }
    m_form1->show();
}
