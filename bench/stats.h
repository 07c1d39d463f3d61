#ifndef DRAGNDROP_BENCH_STATS_H
#define DRAGNDROP_BENCH_STATS_H

#include <algorithm>
#include <vector>

namespace bench {

// The median of the values; the mean of the two middle values for an even
// count, 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2.0;
}

inline double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

} // namespace bench

#endif
