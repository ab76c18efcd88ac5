// SPDX-License-Identifier: MIT
#include "shell/toolkit/FocusIndication.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace Toolkit {
namespace {

// Watches every object's events, and so sees the user's last action
// before the widget that takes it does.
class FocusIndicator : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (event->spontaneous())
                m_afterKey = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            if (event->spontaneous())
                m_afterKey = false;
            break;
        case QEvent::Show:
            // What Qt sets on a window at the first Tab in it.
            if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow() && m_afterKey)
                window->setAttribute(Qt::WA_KeyboardFocusChange);
            break;
        case QEvent::FocusIn:
            // Newer Qt (6.11, not 6.8) takes that back at a focus that
            // comes for any reason but Tab or a shortcut, as the one a
            // window gets when it is activated after it is shown, just
            // before the widget hears of it: set again after a key, before
            // the widget draws itself with the focus.
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && m_afterKey && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
                widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Whether the last action was a key rather than the pointer.
    bool m_afterKey = false;
};

// WCAG 2's contrast ratio of two colours, 1 to 21.
double contrast(const QColor &one, const QColor &other)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
    };
    const auto [darker, lighter] = std::minmax({luminance(one), luminance(other)});
    return (lighter + 0.05) / (darker + 0.05);
}

// The least contrast with the window for a focus indication to be seen.
constexpr double SeenContrast = 3;

// Fusion's own ring: the highlight a quarter darker, no lighter than 160.
QColor fusionRing(const QPalette &palette)
{
    QColor ring = palette.color(QPalette::Highlight).darker(125);
    if (ring.value() > 160)
        ring.setHsl(ring.hslHue(), ring.hslSaturation(), 160);
    return ring;
}

// The colour of the focus ring on `palette`: Fusion's own where it stands
// out from the window, else the first of the palette's colours that does.
QColor focusRingColour(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor own = fusionRing(palette);
    if (contrast(own, window) >= SeenContrast)
        return own;
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::Link, QPalette::WindowText})
        if (contrast(palette.color(role), window) >= SeenContrast)
            return palette.color(role);
    return palette.color(QPalette::WindowText);
}

// Fusion with its focus ring drawn again, over its own, in
// focusRingColour where its own does not stand out.
class FocusRingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!ringsOn(element, option))
            return;
        const QColor ring = focusRingColour(option->palette);
        if (ring == fusionRing(option->palette))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(ring, 1));
        painter->translate(0.5, 0.5);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0, 0, -1, -1), 2, 2);
        painter->restore();
    }

private:
    // Where Fusion draws its ring: around a text box with the focus, and a
    // button with the focus shown, or the default one.
    static bool ringsOn(PrimitiveElement element, const QStyleOption *option)
    {
        if (element == PE_FrameLineEdit)
            return option->state & State_HasFocus;
        if (element != PE_PanelButtonCommand)
            return false;
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton)
            && (option->state & State_Enabled);
        return isDefault || ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange));
    }
};

} // namespace

void installFocusIndication()
{
    qApp->installEventFilter(new FocusIndicator(qApp));
    // Fusion itself, or under a platform theme's own proxy, as qt6ct's.
    QStyle *style = QApplication::style();
    const QStyle *drawing = style;
    while (const auto *proxy = qobject_cast<const QProxyStyle *>(drawing))
        drawing = proxy->baseStyle();
    // The proxy takes the style over, which Qt then keeps.
    if (drawing->name().compare(u"fusion", Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new FocusRingStyle(style));
}

} // namespace Toolkit
