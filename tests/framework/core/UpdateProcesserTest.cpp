/*
 * Tests how UpdateProcesser sorts members into its four passes by the interfaces they implement,
 * and how a pass copes with its list changing underneath it. Members write their names to a
 * journal local to each test, so the order of entries is the order of calls. A member can also
 * carry an action that runs inside its OnUpdate, which is how the last test adds and removes
 * members in the middle of a pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/UpdateProcesser.h"

namespace {

using Journal = std::vector<std::string>;

// A member of every pass that records its calls and can run an action.
struct Member : IUpdate, ILateUpdate, IFixedUpdate, ILateFixedUpdate {
    Member(std::string n, Journal* j) : name(std::move(n)), journal(j) {}
    std::string name;
    // Not owned. The tests declare the journal before the members so that it outlives them.
    Journal* journal;
    bool enabled = true;
    std::function<void()> onUpdate;
    bool Enabled() const override { return enabled; }
    void OnUpdate(float) override {
        // The name is recorded before the action runs, so a member that removes itself still
        // appears in that pass.
        journal->push_back(name);
        if (onUpdate) onUpdate();
    }
    void OnLateUpdate(float) override { journal->push_back(name + ".late"); }
    void OnFixedUpdate(float) override { journal->push_back(name + ".fixed"); }
    void OnLateFixedUpdate(float) override { journal->push_back(name + ".latefixed"); }
};

// Implements a single interface, so it must appear in the update list and in none of the other
// three.
struct OnlyUpdate : IUpdate {
    Journal* journal;
    float lastDelta = 0;
    explicit OnlyUpdate(Journal* j) : journal(j) {}
    bool Enabled() const override { return true; }
    void OnUpdate(float d) override {
        lastDelta = d;
        journal->push_back("only");
    }
};

struct NotAMember {
    virtual ~NotAMember() = default;
};

TEST(UpdateProcesser, RegistersByInterfaceInOrder) {
    Journal j;
    UpdateProcesser p;
    Member a("a", &j), b("b", &j);
    OnlyUpdate o(&j);
    NotAMember n;
    p.AddUpdater(&a);
    p.AddUpdater(&o);
    p.AddUpdater(&b);
    p.AddUpdater(&n);  // ignored
    // The update list holds a, o and b. The others hold only a and b, as o has no part in those
    // passes.
    EXPECT_EQ(p.UpdateList().Count(), 3u);
    EXPECT_EQ(p.LateUpdateList().Count(), 2u);
    EXPECT_EQ(p.FixedUpdateList().Count(), 2u);
    EXPECT_EQ(p.LateFixedUpdateList().Count(), 2u);
    p.OnUpdate(0.5f);
    p.OnLateUpdate(0.5f);
    p.OnFixedUpdate(0.02f);
    p.OnLateFixedUpdate(0.02f);
    EXPECT_EQ(j, (Journal{"a", "only", "b", "a.late", "b.late", "a.fixed", "b.fixed", "a.latefixed", "b.latefixed"}));
    EXPECT_FLOAT_EQ(o.lastDelta, 0.5f);
}

TEST(UpdateProcesser, DuplicatesRunTwiceAndRemoveTakesOne) {
    Journal j;
    UpdateProcesser p;
    Member a("a", &j);
    p.AddUpdater(&a);
    p.AddUpdater(&a);
    p.OnUpdate(0);
    EXPECT_EQ(j, (Journal{"a", "a"}));
    j.clear();
    // Takes out one of the two registrations, so a still runs once per pass.
    p.RemoveUpdater(&a);
    p.OnUpdate(0);
    EXPECT_EQ(j, (Journal{"a"}));
    Member never("never", &j);
    p.RemoveUpdater(&never);  // never registered: nothing changes
    EXPECT_EQ(p.UpdateList().Count(), 1u);
}

TEST(UpdateProcesser, DisabledMemberStaysListedButSilent) {
    Journal j;
    UpdateProcesser p;
    Member a("a", &j), b("b", &j);
    p.AddUpdater(&a);
    p.AddUpdater(&b);
    // Switched off after registration, which shows that Enabled() is asked during the pass and not
    // when the member is added.
    a.enabled = false;
    p.OnUpdate(0);
    EXPECT_EQ(j, (Journal{"b"}));
    EXPECT_TRUE(p.UpdateList().Contains(&a));
}

// Changes made by members during a pass, as a table of cases.
TEST(UpdateProcesser, MembersChangedDuringAPass) {
    struct Case {
        const char* what;
        // Sets up the actions for one case. The arguments after the processer are a, b, c and d,
        // where a, b and c are already registered and d is not.
        std::function<void(UpdateProcesser&, Member&, Member&, Member&, Member&)> arrange;
        Journal firstPass, secondPass;
    };
    const Case cases[] = {
        {"a member added during the pass runs in that pass",
         [](UpdateProcesser& p, Member& a, Member&, Member&, Member& d) { a.onUpdate = [&p, &d] { p.AddUpdater(&d); }; },
         {"a", "b", "c", "d"},
         {"a", "b", "c", "d"}},
        {"a member that removes itself does not make the next one wait",
         [](UpdateProcesser& p, Member& a, Member&, Member&, Member&) { a.onUpdate = [&p, &a] { p.RemoveUpdater(&a); }; },
         {"a", "b", "c"},
         {"b", "c"}},
        {"a member removed later in the list is not called",
         [](UpdateProcesser& p, Member& a, Member&, Member& c, Member&) { a.onUpdate = [&p, &c] { p.RemoveUpdater(&c); }; },
         {"a", "b"},
         {"a", "b"}},
        {"removing an earlier member skips nobody",
         [](UpdateProcesser& p, Member& a, Member& b, Member&, Member&) { b.onUpdate = [&p, &a] { p.RemoveUpdater(&a); }; },
         {"a", "b", "c"},
         {"b", "c"}},
        {"remove and add back during the pass",
         [](UpdateProcesser& p, Member& a, Member& b, Member&, Member&) {
             // Limits the swap to the first pass. The flag is shared because the action lives on
             // after arrange has returned.
             auto done = std::make_shared<bool>(false);
             b.onUpdate = [&p, &a, done] {
                 if (*done) return;
                 *done = true;
                 // With b running, the list a, b, c becomes b, c, a. The pass goes on with c and
                 // then reaches a at the end, so a runs twice in it.
                 p.RemoveUpdater(&a);
                 p.AddUpdater(&a);
             };
         },
         {"a", "b", "c", "a"},
         {"b", "c", "a"}},
    };
    for (const Case& k : cases) {
        Journal j;
        UpdateProcesser p;
        // Created anew for each case, so no action or registration carries over.
        Member a("a", &j), b("b", &j), c("c", &j), d("d", &j);
        p.AddUpdater(&a);
        p.AddUpdater(&b);
        p.AddUpdater(&c);
        k.arrange(p, a, b, c, d);
        p.OnUpdate(0);
        EXPECT_EQ(j, k.firstPass) << k.what;
        j.clear();
        // Without this the first case would add d again and the second pass would run it twice.
        // The action of b may stay: removing an a that is already gone changes nothing.
        a.onUpdate = nullptr;
        p.OnUpdate(0);
        EXPECT_EQ(j, k.secondPass) << k.what;
    }
}

}  // namespace
