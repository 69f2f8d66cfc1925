// The four update passes. A member takes part in a pass by implementing its
// interface; Enabled() false keeps it listed but silent.
#pragma once

class IUpdate {
public:
    virtual ~IUpdate() = default;
    virtual bool Enabled() const = 0;
    virtual void OnUpdate(float delta) = 0;
};

class ILateUpdate {
public:
    virtual ~ILateUpdate() = default;
    virtual bool Enabled() const = 0;
    virtual void OnLateUpdate(float delta) = 0;
};

class IFixedUpdate {
public:
    virtual ~IFixedUpdate() = default;
    virtual bool Enabled() const = 0;
    virtual void OnFixedUpdate(float delta) = 0;
};

class ILateFixedUpdate {
public:
    virtual ~ILateFixedUpdate() = default;
    virtual bool Enabled() const = 0;
    virtual void OnLateFixedUpdate(float delta) = 0;
};
