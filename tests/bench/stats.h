#pragma once
// Order statistics for the benchmarks' samples; -1 when there are none.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vela::bench {

// The sample at fraction p (0 to 1) of the sorted samples.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}

inline double Median(std::vector<double> v)
{
    return Percentile(std::move(v), 0.5);
}

} // namespace vela::bench
