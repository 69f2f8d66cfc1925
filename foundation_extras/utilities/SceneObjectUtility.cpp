/*
 * Numbers threads on first request and reports calls made off the main one.
 */
#include "foundation_extras/utilities/SceneObjectUtility.h"

#include "foundation/CompositeFormat.h"
#include "foundation/EngineBridge.h"

namespace QuarnCommon {

int ThreadingUtility::CurrentThreadId() {
    static std::atomic<int> next{1};
    thread_local const int id = next.fetch_add(1);
    return id;
}

int ThreadingUtility::ManagedMainThreadId() {
    // The first thread to reach this line is fixed as the main one for the rest of the run, so the
    // real main thread must get here before others.
    static const int mainId = CurrentThreadId();
    return mainId;
}

void ThreadingUtility::AssertMainThread() {
    if (IsMainThread()) return;
    Quarn::Bridge::ConsoleWrite(Quarn::Bridge::ConsoleEntry::Error,
                                Quarn::FormatComposite("异常,当前线程不是主线程;当前线程ID:{0} 主线程ID{1}",
                                                       {std::to_string(CurrentThreadId()), std::to_string(ManagedMainThreadId())}));
}

}  // namespace QuarnCommon
