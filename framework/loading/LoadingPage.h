// The loading page's state: the bar's fill, its percentage text, and, when a
// step failed, the error naming what failed with a retry. A view draws it
// (LoadingPageView); tests read it.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

struct LoadingPage {
    float fillAmount = 0.0f;
    std::string progressText = "0%";
    std::string errorText;  // empty while nothing failed
    bool retryOffered = false;

    // The standard percent format "P0": value x 100 without decimals and "%".
    static std::string FormatP0(float value) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f%%", std::nearbyint(static_cast<double>(value) * 100.0));
        return buf;
    }
    void SetProgress(float p) {
        fillAmount = p;
        progressText = FormatP0(p);
    }
};
