// How a channel asks for a share without a server round trip and reports its
// outcome. The constructor publishes the adapter as the current instance.
// ShareTimeOut judges the share by how long the player stayed away.
#pragma once

#include <functional>

#include "foundation/DateTime.h"
#include "foundation/Singleton.h"

namespace Quarn::Channel {

class ShareAdapter : public Quarn::InstanceClass<ShareAdapter> {
public:
    using Callback = std::function<void()>;

    // Stores both callbacks (replacing those of a pending share) and starts
    // the channel's share.
    void ShareNoServer(Callback onSuccess, Callback onFail);
    // Report the outcome once: the callbacks are forgotten before the one
    // chosen runs, so a share it starts keeps its own callbacks.
    void Success();
    void Fail();

    bool IsPending() const { return static_cast<bool>(onSuccess) || static_cast<bool>(onFail); }

protected:
    virtual void ShareNoServer() = 0;

    Callback onSuccess;
    Callback onFail;
};

class ShareTimeOut : public ShareAdapter {
public:
    using ShareAdapter::ShareNoServer;
    // When the game shows again: more than 3 seconds away is a success, else
    // a failure. The callbacks stay set.
    void OnShow();

protected:
    void ShareNoServer() override;
    virtual void Share() = 0;

    Quarn::DateTime startShareTime;
};

}  // namespace Quarn::Channel
