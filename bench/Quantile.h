// SPDX-License-Identifier: MIT
// The figures the benchmarks report of their samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The q-quantile, 0 ≤ q ≤ 1, between the two nearest samples.
inline double quantile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    const double at = q * double(samples.size() - 1);
    const size_t below = size_t(std::floor(at));
    const size_t above = std::min(below + 1, samples.size() - 1);
    return samples[below] + (at - double(below)) * (samples[above] - samples[below]);
}

inline double median(const std::vector<double> &samples)
{
    return quantile(samples, 0.5);
}

// Noise only ever adds to a time, so the lower quartile is the figure of a
// time measured on a machine that does other things.
inline double lowerQuartile(const std::vector<double> &samples)
{
    return quantile(samples, 0.25);
}

inline double upperQuartile(const std::vector<double> &samples)
{
    return quantile(samples, 0.75);
}
