// The keyed event manager and the enumeration-keyed messager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation_extras/patterns/EventManager.h"
#include "foundation_extras/patterns/Messager.h"
#include "tests/foundation/FoundationTestSupport.h"

using namespace Quarn;

namespace {

// Listeners write short strings to a shared log, and the expected logs then show which were
// called, in what order and how often. The first tests drive the keyed event manager, where a key
// accepts delegates of one signature, sends work on the list as it stood at the start, and an
// emptied key disappears. The later ones drive the messager, which reports payload type mismatches
// through the log system and keeps a key's type after its last listener has gone. Console checks
// follow a Flush, so that logged lines have arrived before they are counted.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void OnNone() { log->push_back(name); }
    void OnInt(int v) { log->push_back(name + std::to_string(v)); }
    void OnText(std::string s) { log->push_back(name + s); }
};

TEST(EventManagerTest, OneSignaturePerKeyAndLastOccurrenceRemoved) {
    std::vector<std::string> log;
    Listener a{&log, "a"};
    EventManager<std::string> em;
    auto onInt = Delegate<int>::Bind<&Listener::OnInt>(&a);
    em.OnEvent("k", onInt);
    em.OnEvent("k", onInt);
    // The key was fixed to int by its first registration, so neither this delegate nor the two
    // sends after it, one without a payload and one with a string, reach a listener. Sending 5
    // calls the twice-registered delegate twice.
    em.OnEvent("k", Delegate<>::Bind<&Listener::OnNone>(&a));  // other signature: ignored
    em.SendEvent("k");
    em.SendEvent("k", std::string("x"));
    em.SendEvent("k", 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a5", "a5"}));
    log.clear();
    // Takes away one of the two equal registrations, which is why sending 6 logs "a6" once.
    em.OffEvent("k", onInt);
    em.SendEvent("k", 6);
    EXPECT_EQ(log, (std::vector<std::string>{"a6"}));
    em.OffEvent("k", onInt);  // emptied: as if never registered
    EXPECT_FALSE(em.HasKey("k"));
    em.OnEvent("k", Delegate<std::string>::Bind<&Listener::OnText>(&a));
    em.SendEvent("k", std::string("t"));
    EXPECT_EQ(log.back(), "at");
    // Removing an unknown key, or clearing everything, must be accepted without an error.
    em.OffEvent("absent");
    em.OffEvent();
    EXPECT_FALSE(em.HasKey("k"));
}

TEST(EventManagerTest, SendsWalkTheListAsItStoodWhenTheyBegan) {
    std::vector<std::string> log;
    Listener late{&log, "late"}, b{&log, "b"};
    EventManager<int> em;
    const auto lateD = Delegate<>::Bind<&Listener::OnNone>(&late);
    const auto bD = Delegate<>::Bind<&Listener::OnNone>(&b);
    // The second send runs this handler again and adds lateD a second time, yet "late" is logged
    // once because that send had already begun.
    em.OnEvent(1, Delegate<>::Make(&em, 1, [&] {
                   log.push_back("first");
                   em.OnEvent(1, lateD);  // from the next send
                   em.OffEvent(1, bD);    // still called in this send
               }));
    em.OnEvent(1, bD);
    em.SendEvent(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "b"}));
    log.clear();
    em.SendEvent(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));  // b removed, late once
}

TEST(EventManagerTest, AnExceptionEndsTheSend) {
    std::vector<std::string> log;
    Listener b{&log, "b"};
    EventManager<int> em;
    em.OnEvent(1, Delegate<>::Make(&em, 1, [] { throw std::runtime_error("x"); }));
    em.OnEvent(1, Delegate<>::Bind<&Listener::OnNone>(&b));
    EXPECT_THROW(em.SendEvent(1), std::runtime_error);
    EXPECT_TRUE(log.empty());
    // The throwing send stops before b but leaves the registrations in place.
    EXPECT_TRUE(em.HasKey(1));
}

enum class Msg { Start = 0, Data = 1 };

class MessagerTest : public foundation_test::LoggerFixture {
protected:
    void SetUp() override {
        LoggerFixture::SetUp();
        // Supplies the enumerator names that the expected error text "[Data]" is built from.
        QuarnCommon::EnumInfo<Msg>::Register({{Msg::Start, "Start", {}}, {Msg::Data, "Data", {}}});
    }
};

TEST_F(MessagerTest, PayloadTypesMustMatchExactly) {
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Messager<Msg> bus;
    const auto text = Delegate<std::string>::Bind<&Listener::OnText>(&a);
    const auto num = Delegate<int>::Bind<&Listener::OnInt>(&a);
    bus.AddListener(Msg::Data, text);
    bus.Send(Msg::Data);  // only data listeners: nothing
    bus.Send(Msg::Data, 3);
    bus.AddListener(Msg::Data, num);
    bus.RemoveListener(Msg::Data, num);  // silently nothing
    Flush();
    // The int send and the int AddListener account for the two errors; the mismatched
    // RemoveListener adds none.
    EXPECT_EQ(console.CountContaining("消息参数类型错误 [Data]"), 2u);
    EXPECT_TRUE(log.empty());
    bus.Send(Msg::Data, std::string("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"ax"}));
    bus.RemoveListener(Msg::Data, text);
    console.Clear();
    bus.AddListener(Msg::Data, num);  // the emptied entry keeps its type
    Flush();
    EXPECT_TRUE(console.Contains("消息参数类型错误 [Data]"));
    // Clearing the dictionary also forgets the string type, so the int listener is now accepted.
    bus.ClearEventDict();
    bus.AddListener(Msg::Data, num);
    bus.Send(Msg::Data, 4);
    EXPECT_EQ(log.back(), "a4");
}

TEST_F(MessagerTest, PlainListenersRunInOrderOncePerOccurrence) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    Messager<Msg> bus;
    const Action aAct = Action::Bind(&a, &Listener::OnNone);
    bus.AddListener(Msg::Start, aAct);
    bus.AddListener(Msg::Start, Action::Make(&bus, 1, [&] {
                        log.push_back("adder");
                        bus.AddListener(Msg::Start, Action::Bind(&b, &Listener::OnNone));
                    }));
    bus.AddListener(Msg::Start, aAct);
    bus.Send(Msg::Start);
    bus.Send(Msg::Data, 1);  // only plain listeners: nothing, no log
    EXPECT_EQ(log, (std::vector<std::string>{"a", "adder", "a"}));
    log.clear();
    // Drops the later of the two aAct entries. The list was a, adder, a, b and becomes a, adder,
    // b; the b that adder appends during the next send waits for the one after it.
    bus.RemoveListener(Msg::Start, aAct);
    bus.Send(Msg::Start);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "adder", "b"}));
    Flush();
    EXPECT_EQ(console.Count(), 0u);
}

}  // namespace
