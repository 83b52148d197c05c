#pragma once
// The machine's load average, printed beside every figure: on a shared machine a stall or a
// slow stop can be the other processes', not ours.

#include <cstdio>

namespace vt::bench {

struct LoadAverage {
    double one = 0;
    double five = 0;
};

inline LoadAverage ReadLoadAverage() {
    LoadAverage load;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf", &load.one, &load.five) != 2) load = {};
        std::fclose(file);
    }
    return load;
}

}  // namespace vt::bench
