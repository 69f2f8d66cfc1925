/*
 * Carries a share from its start to its outcome: the callbacks are stored, the channel's own
 * ShareNoServer starts the share, and the outcome arrives through Success or Fail, or through
 * OnShow, which judges by elapsed time.
 */
#include "foundation_extras/patterns/ShareAdapter.h"

#include <utility>

namespace Quarn::Channel {

void ShareAdapter::ShareNoServer(Callback success, Callback fail) {
    onSuccess = std::move(success);
    onFail = std::move(fail);
    ShareNoServer();
}

void ShareAdapter::Success() {
    Callback cb = std::move(onSuccess);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly for
    // IsPending.
    onSuccess = nullptr;
    onFail = nullptr;
    if (cb) cb();
}

void ShareAdapter::Fail() {
    Callback cb = std::move(onFail);
    onSuccess = nullptr;
    onFail = nullptr;
    if (cb) cb();
}

void ShareTimeOut::ShareNoServer() {
    // Stamped before Share runs, because OnShow measures from this moment.
    startShareTime = DateClock::LocalNow();
    Share();
}

void ShareTimeOut::OnShow() {
    const double away = (DateClock::LocalNow() - startShareTime).TotalSeconds();
    if (away > 3.0) {
        if (onSuccess) onSuccess();
    } else {
        if (onFail) onFail();
    }
}

}  // namespace Quarn::Channel
