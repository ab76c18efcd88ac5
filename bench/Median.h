// The figure each benchmark reports of its samples.
#pragma once

#include <algorithm>
#include <vector>

inline double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
