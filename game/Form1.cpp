// SPDX-License-Identifier: MIT
#include "game/Form1.h"

#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/Announcer.h"
#include "shell/toolkit/HiddenTextBox.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/PictureFrame.h"
#include "shell/toolkit/Toolkit.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>

namespace {

// Where the three picture frames are, piles 0 to 2.
constexpr std::array<QRect, 3> PileFrames{QRect(104, 144, 145, 137), QRect(248, 144, 153, 137),
                                          QRect(400, 144, 187, 131)};

// The label, as the window shows it and as it is drawn ahead of time.
constexpr QRect LabelFrame(224, 32, 297, 41);
constexpr Qt::Alignment LabelAlignment = Qt::AlignLeft | Qt::AlignVCenter;

QString labelText()
{
    return QStringLiteral("Get the money!");
}

// Used by both the label and the drawing ahead of time, so the glyphs cached early are those the
// window needs. The style hint steers Qt to another sans-serif face where the named one is not
// installed.
QFont labelFont()
{
    QFont font(QStringLiteral("MS Sans Serif"), 24);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The window is the button's parent and so deletes it. The three pile buttons share the caption
// "Grab"; the accessible name is what tells them apart for a screen reader.
QPushButton *makeButton(const QString &name, const QString &caption, const QString &accessibleName,
                        const QRect &geometry, QWidget *window)
{
    auto *button = new QPushButton(caption, window);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

Toolkit::PictureFrame *makePicture(const QString &name, const QString &accessibleName,
                                   const Toolkit::Picture &picture, const QRect &geometry, QWidget *window)
{
    auto *frame = new Toolkit::PictureFrame(picture, window);
    frame->setObjectName(name);
    frame->setAccessibleName(accessibleName);
    frame->setGeometry(geometry);
    return frame;
}

// What a screen reader says as `pile` goes: what a sighted player sees,
// which pile went and how many are left.
QString pileTakenMessage(int pile, const std::array<bool, 3> &taken)
{
    const std::array<QString, 3> went{QStringLiteral("Left coin pile taken."),
                                      QStringLiteral("Middle coin pile taken."),
                                      QStringLiteral("Right coin pile taken.")};
    // Counts the piles still standing, so `taken` must already include the pile that just went:
    // {true, false, false} gives "2 piles left.", while flags read before the grab would give 3.
    const auto left = std::count(taken.begin(), taken.end(), false);
    const QString rest = left == 0 ? QStringLiteral("No piles left.")
        : left == 1                ? QStringLiteral("1 pile left.")
                                   : QStringLiteral("%1 piles left.").arg(left);
    return went[pile] + u' ' + rest;
}

} // namespace

// The ":/" prefix names a Qt resource built into the program, not a file on disk. The preparation
// renders this picture even if a window is later constructed with another path.
QString Form1::coinPicturePath()
{
    return QStringLiteral(":/assets/coins.svg");
}

// Members initialize in the order the header declares them: m_picture comes before the frames
// built from it, and the frames before m_images, which copies their pointers. An empty makeGame is
// replaced here because calling an empty std::function throws. No game exists yet when the
// constructor ends; load() makes it.
Form1::Form1(const QString &picturePath, GameMaker makeGame)
    : m_picture(Toolkit::loadPicture(picturePath, QStringLiteral("the coin picture")))
    , m_makeGame(makeGame ? std::move(makeGame) : [] { return CoinGame(); })
    , Label1(Toolkit::makeHeading(labelText(), this))
    , Image1(makePicture(QStringLiteral("Image1"), QStringLiteral("left coin pile"), m_picture, PileFrames[0],
                         this))
    , Image2(makePicture(QStringLiteral("Image2"), QStringLiteral("middle coin pile"), m_picture,
                         PileFrames[1], this))
    , Image3(makePicture(QStringLiteral("Image3"), QStringLiteral("right coin pile"), m_picture,
                         PileFrames[2], this))
    , Command1(makeButton(QStringLiteral("Command1"), QStringLiteral("Grab"),
                          QStringLiteral("Grab the left coin pile"), {136, 280, 81, 33}, this))
    , Command2(makeButton(QStringLiteral("Command2"), QStringLiteral("Grab"),
                          QStringLiteral("Grab the middle coin pile"), {288, 280, 81, 33}, this))
    , Command3(makeButton(QStringLiteral("Command3"), QStringLiteral("Grab"),
                          QStringLiteral("Grab the right coin pile"), {440, 280, 81, 33}, this))
    , Text1(new Toolkit::HiddenTextBox(QStringLiteral("9999"), this))
    , Command4(makeButton(QStringLiteral("Command4"), QStringLiteral("Spin"), QStringLiteral("Spin"),
                          {288, 312, 81, 33}, this))
    , m_announcer(new Toolkit::Announcer(this))
    , m_images{Image1, Image2, Image3}
{
    setObjectName(QStringLiteral("Form1"));
    Toolkit::showOnlyShownControls(this);
    setWindowTitle(QStringLiteral("Form1"));
    resize(657, 379);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(LabelFrame);
    Label1->setFont(labelFont());
    Label1->setAlignment(LabelAlignment);
    // Said by a screen reader with the caption as the window opens.
    Toolkit::labelWindow(this, Label1);

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(560, 352, 81, 33);

    // The calls form a chain, as setTabOrder puts its second widget after its first: left, middle,
    // right, then "Spin".
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);

    Toolkit::onSignal(Command1, &QPushButton::clicked, this, &Form1::onCommand1Clicked);
    Toolkit::onSignal(Command2, &QPushButton::clicked, this, &Form1::onCommand2Clicked);
    Toolkit::onSignal(Command3, &QPushButton::clicked, this, &Form1::onCommand3Clicked);
    Toolkit::onSignal(Command4, &QPushButton::clicked, this, &Form1::onCommand4Clicked);
}

// Returns five steps: load the picture, draw the label, and render one picture size per frame.
// They run after this function has returned, so what they share is held by shared pointers, and
// `beside`, a plain pointer, must still be alive when the picture steps run.
std::vector<Toolkit::WorkStep> Form1::preparation(const QWidget *beside)
{
    // Empty until the first step fills it, so that step has to run before the picture steps.
    // Copies of a step share this one object.
    auto picture = std::make_shared<std::optional<Toolkit::Picture>>();
    std::vector<Toolkit::WorkStep> steps{
        [picture] {
            picture->emplace(Toolkit::loadPicture(coinPicturePath(), QStringLiteral("the coin picture")));
            return false;
        },
        [] {
            // Finds the face, shapes the text and renders its glyphs into
            // the caches.
            QImage image(LabelFrame.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            painter.setFont(labelFont());
            painter.drawText(image.rect(), int(LabelAlignment), labelText());
            return false;
        }};
    // The frames differ in size (145x137, 153x137, 187x131), so one rendering cannot serve all
    // three. `ahead` belongs to a single frame's step and keeps its progress between calls;
    // without a loaded picture the step returns false and renders nothing.
    for (const QRect &frame : PileFrames)
        steps.push_back(
            [picture, beside, size = frame.size(), ahead = std::make_shared<Toolkit::PictureAhead>()] {
                // Read when the step runs, not when it is made, so a change of pixel density in
                // between is taken into account.
                const qreal ratio = beside->devicePixelRatioF();
                return picture->has_value()
                    && ahead->renderNext(**picture, Toolkit::devicePixels(size, ratio), ratio);
            });
    return steps;
}

// Must run before any button is clicked, since the handlers dereference m_game. A second call
// would start a fresh game with no pile taken but would not show the hidden pictures again.
void Form1::load()
{
    m_game.emplace(m_makeGame());
}

// Piles are numbered from the left, and the same index selects the frame in PileFrames, the
// picture in m_images and the flag in the game.
void Form1::onCommand1Clicked()
{
    grabPile(0);
}

void Form1::onCommand2Clicked()
{
    grabPile(1);
}

void Form1::onCommand3Clicked()
{
    grabPile(2);
}

void Form1::onCommand4Clicked()
{
    assert(m_game && "the load step makes the game");
    // The number stays in the box until the next spin; a grab reads it without clearing it, so one
    // spin can be tried on every pile.
    Text1->setText(m_game->Spin());
}

// Passes the hidden number to the game, then updates the window from the answer. With "1" in the
// box, grabbing pile 1 hides the middle picture; grabbing it again still matches, but `taken` is
// now true, so nothing is hidden or announced.
void Form1::grabPile(int pile)
{
    assert(m_game && "the load step makes the game");
    // Only a pile that goes is told: a match on a pile already taken
    // changes nothing.
    const bool taken = m_game->Taken(pile);
    // Grab sets the very flag that Taken reads, so `taken` has to be fetched before this call;
    // read afterwards, it would be true for every match and no picture would ever go.
    if (m_game->Grab(pile, Text1->text()) && !taken) {
        m_images[pile]->hide();
        m_announcer->announce(pileTakenMessage(pile, m_game->PileTaken()));
    }
    // Reached after misses too, but it first holds on the grab that takes the last pile, whose
    // picture is by then hidden and announced. The message comes before EndProgram so that the
    // player is told of the win.
    if (m_game->AllTaken()) {
        Toolkit::showMessage(this, QStringLiteral("congrats! you won!"));
        Toolkit::EndProgram();
    }
}
