// Whether this build runs in the publisher's test mode, as its configuration
// server answered at start-up. The publisher's services ask and set it; the
// pages below them (the report button) read it. Main thread only.
#pragma once

namespace Quarn {

class PublisherTestMode {
public:
    // Whether the answer is in (or the asking gave up).
    static bool Known() { return s_known; }
    static bool IsTest() { return s_isTest; }
    static void Set(bool isTest) {
        s_isTest = isTest;
        s_known = true;
    }
    // Asked again from the start: not known, not a test build.
    static void Reset() {
        s_known = false;
        s_isTest = false;
    }

private:
    static inline bool s_known = false;
    static inline bool s_isTest = false;
};

}  // namespace Quarn
