// SPDX-License-Identifier: MIT
// WCAG 2's contrast between two colours, as a test measures what is drawn.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// The relative luminance of an sRGB colour.
inline double luminance(const QColor &colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

// The contrast ratio, from 1 to 21.
inline double contrast(const QColor &one, const QColor &other)
{
    const auto [darker, lighter] = std::minmax({luminance(one), luminance(other)});
    return (lighter + 0.05) / (darker + 0.05);
}
