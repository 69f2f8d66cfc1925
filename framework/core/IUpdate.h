// The four update passes. A member takes part in a pass by implementing its
// interface; Enabled() false keeps it listed but silent.
//
// Every interface shares one virtual IPassMember base, so a class that
// implements several passes, or inherits Enabled() from a base component,
// has a single Enabled().
#pragma once

class IPassMember {
public:
    virtual ~IPassMember() = default;
    virtual bool Enabled() const = 0;
};

class IUpdate : public virtual IPassMember {
public:
    virtual void OnUpdate(float delta) = 0;
};

class ILateUpdate : public virtual IPassMember {
public:
    virtual void OnLateUpdate(float delta) = 0;
};

class IFixedUpdate : public virtual IPassMember {
public:
    virtual void OnFixedUpdate(float delta) = 0;
};

class ILateFixedUpdate : public virtual IPassMember {
public:
    virtual void OnLateFixedUpdate(float delta) = 0;
};
